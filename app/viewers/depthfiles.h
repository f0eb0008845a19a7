#pragma once
// The depth files of the depth recorder's own program, made from a depth
// curve (depth in metres against time in minutes), in centimetres truncated
// toward zero:
//   "velt42": FE FE FE FE 01 00 00 00, then one 32-bit little-endian depth
//             per second of record time, the first at time 0;
//   "velt34": the low 16 bits, little-endian, of each stored point's depth,
//             no header.

#include <cstdint>
#include <string>

class DATAFLOAT;
class CurveView;

struct Velt42File {
    std::string bytes;
    // A second before the curve's first point took the first point's depth.
    bool startsBeforeData = false;
};
// Sample k lies at exactly k seconds, for every k whose time lies before the
// curve's last time.
Velt42File MakeVelt42(DATAFLOAT& depth);

struct Velt34File {
    std::string bytes;
    // A depth did not fit 16 bits and was written wrapped.
    bool wraps = false;
};
Velt34File MakeVelt34(DATAFLOAT& depth);

// "Экспорт": the place from the record dialog (the proposed name "Dep(%s)"
// of the date stamp), then P + "velt42" and P + "velt34" of the viewer's
// depth curve for the boxes ticked. A closed dialog ends it; replacing an
// existing file is asked about once.
void ExportDepthFiles(CurveView& viewer, bool velt42, bool velt34);
