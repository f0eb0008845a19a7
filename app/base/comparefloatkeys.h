#pragma once
// The sort comparison of tables whose entries begin with a float key (the
// pressure tables of a calibration, the pressure curves of a survey).

// Compares the floats at the start of the two entries exactly: -1 when a's key
// is below b's, 1 when above, 0 when equal. Keys that are not numbers sort
// after every number and equal one another, so the order is a strict weak
// ordering and keys a fraction apart keep their order.
int CompareFloatKeys(const void* a, const void* b);
