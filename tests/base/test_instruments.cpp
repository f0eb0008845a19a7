// The table of instrument facts: lookups by either spelling, and rows that
// agree with themselves, since search, read-out and file reading trust them.

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "base/instruments.h"

TEST(Instruments, EachSpellingNamesOneModel) {
    std::set<std::string_view> seen;
    for (const Instrument& i : Instruments()) {
        EXPECT_TRUE(seen.insert(i.name).second) << i.name;
        EXPECT_EQ(FindInstrument(i.name), &i);
        if (!i.latin.empty()) {
            EXPECT_TRUE(seen.insert(i.latin).second) << i.latin;
            EXPECT_EQ(FindInstrument(i.latin), &i);
        }
    }
    EXPECT_EQ(FindInstrument(""), nullptr);
    EXPECT_EQ(FindInstrument("ВЕРОН "), nullptr);
    EXPECT_EQ(FindInstrument("FEL-NM-AD")->name, "ФЕЛ-НМ-АД");
}

TEST(Instruments, RowsAgreeWithThemselves) {
    for (const Instrument& i : Instruments()) {
        SCOPED_TRACE(std::string(i.name));
        EXPECT_EQ(i.link == InstrumentLink::Modbus, i.baud > 0);
        EXPECT_EQ(i.recordSize.has_value(), i.memorySize.has_value());
        const ReadoutBlocks& r = i.readout;
        if (r.kind == ReadoutKind::ModbusMemory) {
            EXPECT_EQ(i.link, InstrumentLink::Modbus);
            EXPECT_GT(r.blockRegisters, 0);
            EXPECT_GT(r.markerLength, 0);
        }
        if (r.kind != ReadoutKind::None) {
            // The read-out reads up to the memory size and hands the dump on.
            EXPECT_TRUE(i.memorySize.has_value());
            EXPECT_NE(i.converter, RecordConverter::None);
        }
        EXPECT_EQ(i.converter != RecordConverter::None, i.viewer != RecordViewer::None);
    }
    EXPECT_EQ(FindInstrument("ВЕРОН")->channels, kVeronCoilChannels);
}
