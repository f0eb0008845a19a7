// The interpreter's way to add an interval label to a series.
#include "grafon/label.h"
#include "grafon/slang.h"

namespace {

void SlSetBorder(char* series, float* position) {
    if (series && position) SetBorder(series, *position);
}

SlangContribution setBorder("DataTable", {".SetBorder",
                                          SlangFunction(SlSetBorder),
                                          kSlangVoid,
                                          {SLANG_STRING_TYPE, SLANG_FLOAT_TYPE}});

}  // namespace
