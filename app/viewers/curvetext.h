#pragma once
// The curve text round trip of a viewer: one curve, or every curve of the
// view, is written as a text table into the work folder, shown in the
// program's text editor and, when the table carries the index column and the
// user agrees, read back into the curves; the file is deleted and the view
// refitted whatever happened.

#include <cstdint>

class CurveViewer;
class DATAFLOAT;

// Which elements the element-by-element table ("Шаг" 0) writes.
enum class TextElementRows : uint8_t {
    // From the element at the range's begin up to, not including, the
    // element at its end (the device-data viewer).
    BelowEndElement,
    // Every element; the range is not used (the converted-curves and
    // flowmeter viewers).
    AllElements,
    // From the element at or before the begin while its index is not above
    // the end (the defectoscope viewer).
    ThroughEnd,
};

struct CurveTextOptions {
    TextElementRows elementRows = TextElementRows::BelowEndElement;
};

// curve: the curve under the pointer, or null for every curve of the view.
void CurveTextRoundTrip(CurveViewer& viewer, DATAFLOAT* curve);
