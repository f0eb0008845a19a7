#pragma once
// Rows of a multi-channel series on the interpreter's stack. A script gets
// its own copy of a row as a float array, which lives as long as the
// script keeps it; nothing the library does later changes or frees it.

#include <vector>

// Pushes count floats from row as a new Float_Type array; false when the
// interpreter is not running or the array cannot be made.
bool PushFloatRow(const void* row, unsigned long count);
// Pops an array of exactly count numbers (converted to float) into out;
// false, with out unchanged, for anything else.
bool PopFloatRow(std::vector<float>& out, unsigned long count);

// Registers "ObjfloatdimTable".
void RegisterFloatDimTable();
