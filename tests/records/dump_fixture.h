#pragma once
// Builds memory dumps of the pressure-temperature tools with the simulator's
// builders, which write the layout independently of the program's walk.

#include <cstdint>
#include <vector>

#include "devsim/memory_images.h"
#include "records/modbusdump.h"

namespace dumptest {

// The simulator's tool of each family: the dumps are built as the
// instruments' side writes them, not as the walk reads them.
inline devsim::ModbusTool ToolOf(DumpFamily f) {
    switch (f) {
        case DumpFamily::Lof3S:
            return devsim::ModbusTool::Lof3S;
        case DumpFamily::Lof3T:
            return devsim::ModbusTool::Lof3T;
        case DumpFamily::Keb6:
            return devsim::ModbusTool::Keb6;
        default:
            return devsim::ModbusTool::Keb7;
    }
}

struct Shape {
    size_t record, header, marker;
};

inline Shape ShapeOf(DumpFamily f) {
    const devsim::ModbusTool t = ToolOf(f);
    return {devsim::PtRecordBytes(t), devsim::PtHeaderBytes(t), devsim::PtMarkerBytes(t)};
}

using Header = devsim::PtHeader;
using Record = devsim::PtRecord;

inline void AppendHeader(std::vector<uint8_t>& d, DumpFamily f, const Header& h) {
    devsim::AppendPtHeader(d, ToolOf(f), h);
}

inline void AppendRecord(std::vector<uint8_t>& d, DumpFamily f, const Record& r) {
    devsim::AppendPtRecord(d, ToolOf(f), r);
}

// A record whose every field tells which one it is.
inline Record Numbered(int n) {
    Record r;
    r.pressureCode = 0x010000u + uint32_t(n);
    r.pressureTemperatureCode = uint16_t(1000 + n);
    r.voltage = uint8_t(30 + n);
    r.pressure = 10.0f + float(n);
    r.temperatureCode = uint16_t(2000 + n);
    r.temperature = 20.0f + float(n) / 2;
    r.locator = uint16_t(500 + n);
    return r;
}

inline constexpr DumpFamily kFamilies[] = {DumpFamily::Lof3S, DumpFamily::Lof3T, DumpFamily::Keb6,
                                           DumpFamily::Keb7};

}  // namespace dumptest
