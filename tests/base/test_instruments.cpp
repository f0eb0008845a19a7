// The table of instrument facts: lookups by either spelling, and rows that
// agree with themselves, since search, read-out and file reading trust them.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "base/instruments.h"
#include "base/recordfile2.h"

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

namespace {

bool Keeps(Version2Layout layout, Version2Block block) {
    return std::ranges::find(Version2Blocks(layout), block) != Version2Blocks(layout).end();
}

}  // namespace

// Every text that names a model in any file names only one: the names, the
// Latin twins and the older files' spellings.
TEST(Instruments, OlderRecordSpellingsNameOneModel) {
    std::map<std::string_view, std::string_view> owner;
    for (const Instrument& i : Instruments()) {
        if (!i.legacy) continue;
        for (std::string_view t : i.legacy->spellings) {
            if (t.empty()) continue;
            EXPECT_FALSE(IsInstrument(t)) << t;
            EXPECT_TRUE(owner.emplace(t, i.name).second) << t;
        }
        // A part of an older record saves as the model's own parts do.
        EXPECT_NE(i.partKind, 0) << i.name;
        if (i.legacy->layout == LegacyLayout::Defectoscope) {
            const Instrument* bare = FindInstrument(i.legacy->bare);
            ASSERT_NE(bare, nullptr) << i.name;
            EXPECT_TRUE(IsDefectoscopeWalk(*bare));
            EXPECT_TRUE(LoadRecordSize(*bare).has_value());
            EXPECT_NE(i.legacy->barePartKind, 0);
        }
    }
}

// The search: every later probe, every 'V' reply and every Modbus answer
// names exactly one model, and a Modbus model is probed at its own rate.
TEST(Instruments, EverySearchAnswerNamesOneModel) {
    for (SearchStep step : {SearchStep::Stream24, SearchStep::Stream69, SearchStep::Reply16,
                            SearchStep::ClockT, SearchStep::Counter2, SearchStep::Counter1,
                            SearchStep::Depth2, SearchStep::WakeUp, SearchStep::ReaderU})
        EXPECT_EQ(std::ranges::count(Instruments(), step, &Instrument::searchStep), 1) << int(step);

    std::vector<IdentReply> replies;
    for (const Instrument& i : Instruments())
        for (const IdentReply& r : i.ident)
            if (r.length) {
                EXPECT_LE(r.prefix.size(), r.length) << i.name;
                replies.push_back(r);
            }
    // A reply of one length starts with at most one prefix, so the order
    // the rows are asked in does not matter.
    for (size_t a = 0; a < replies.size(); ++a)
        for (size_t b = a + 1; b < replies.size(); ++b)
            if (replies[a].length == replies[b].length) {
                EXPECT_FALSE(replies[a].prefix.starts_with(replies[b].prefix) ||
                             replies[b].prefix.starts_with(replies[a].prefix))
                    << replies[a].prefix << " " << replies[b].prefix;
            }

    std::set<uint8_t> orders;
    for (const Instrument& i : Instruments()) {
        SCOPED_TRACE(std::string(i.name));
        if (i.modbusIdent.order == 0) continue;
        EXPECT_TRUE(orders.insert(i.modbusIdent.order).second);
        EXPECT_EQ(i.link, InstrumentLink::Modbus);
        EXPECT_FALSE(i.modbusIdent.text.empty());
    }
    for (const Instrument& i : Instruments())
        if (i.link == InstrumentLink::Modbus) {
            SCOPED_TRACE(std::string(i.name));
            // Found by its identification, at its rate, and its memory read out.
            EXPECT_NE(i.modbusIdent.order, 0);
            EXPECT_GT(i.baud, 0);
            EXPECT_EQ(i.readout.kind, ReadoutKind::ModbusMemory);
            EXPECT_TRUE(i.family.has_value());
        }
    // Probed one after another from the first.
    EXPECT_EQ(orders.size(), size_t(*orders.rbegin()));
}

// The single-byte memory read: what it reads, the file it writes keeps, and
// the parts it cuts have a kind, a size and a title.
TEST(Instruments, EveryByteMemoryReadKeepsWhatItReads) {
    for (const Instrument& i : Instruments()) {
        if (i.memoryRead != MemoryRead::Bytes) continue;
        SCOPED_TRACE(std::string(i.name));
        const ByteRead& r = i.byteRead;
        EXPECT_EQ(i.link, InstrumentLink::Command);
        // The dump buffer is one of the three the read allocates.
        ASSERT_TRUE(i.memorySize.has_value());
        EXPECT_TRUE(*i.memorySize == kByteMemoryBufferA || *i.memorySize == kByteMemoryBufferB ||
                    *i.memorySize == kByteMemoryBufferC);
        // A record size, or size 0 with a separator looked for at every byte.
        ASSERT_TRUE(i.recordSize.has_value());
        if (*i.recordSize == 0) {
            EXPECT_EQ(i.separator.step, 1u);
        }
        EXPECT_NE(i.partKind, 0);
        EXPECT_GT(i.separator.step, 0u);
        EXPECT_LE(i.separator.cutStart, i.separator.start);
        // The record file the read writes holds what the read got.
        ASSERT_NE(i.version2, Version2Layout::None);
        EXPECT_EQ(r.calibration, Keeps(i.version2, Version2Block::Calibration));
        if (r.Has(ByteReplyTarget::Periods) || r.periodsOnesBeforeRead) {
            EXPECT_TRUE(Keeps(i.version2, Version2Block::Periods));
        }
        EXPECT_EQ(r.Has(ByteReplyTarget::Setup), Keeps(i.version2, Version2Block::Setup));
        if (r.Has(ByteReplyTarget::Counts)) {
            const bool flags = Keeps(i.version2, Version2Block::CountsWithFlags);
            const bool extra = Keeps(i.version2, Version2Block::Extra);
            EXPECT_EQ(r.CountReplyBytes(), flags || extra ? 25u : 24u);
            EXPECT_EQ(extra, KeepsCountExtraByte(i));
        }
        // The gamma tools' records carry no periods: one second a record.
        EXPECT_EQ(r.periodsOnesAfterRead, IsGammaWalk(i));
        if (IsGammaWalk(i)) {
            EXPECT_TRUE(r.recordSizeBeforeRead);
            EXPECT_EQ(i.load.serial, LoadSerial::TitleByte);
        }
        // A title the read writes names the byte the file load names, so a
        // record keeps its number when it is opened again.
        if (r.title == ByteTitle::ModelAndByte && i.load.titleByte) {
            EXPECT_EQ(r.titleByte, i.load.titleByte);
        }
    }
}

// What the file load and the conversion take from a row agrees with the
// record's layout and the walk.
TEST(Instruments, RecordLayoutsAgreeWithTheLoadAndTheWalk) {
    for (const Instrument& i : Instruments()) {
        SCOPED_TRACE(std::string(i.name));
        EXPECT_EQ(i.walk == RecordWalk::Gauge, i.gauge.has_value());
        EXPECT_FALSE(i.recordSize && i.fileRecordSize);
        if (i.version2 != Version2Layout::None && i.walk != RecordWalk::ReaderImage) {
            // The load knows the record size, or keeps the one the read set.
            EXPECT_TRUE(LoadRecordSize(i).has_value() || i.load.keepsRecordSize);
            // Depth recordings are never cut into parts; every other one is.
            EXPECT_EQ(i.separator.step == 0, i.walk == RecordWalk::DepthRecorder);
            EXPECT_EQ(i.partKind == 0, i.walk == RecordWalk::DepthRecorder);
        }
        if (i.walk == RecordWalk::DepthRecorder) {
            EXPECT_EQ(i.version2, Version2Layout::PulseStep);
        }
        if (IsGammaWalk(i)) {
            EXPECT_EQ(i.version2, Version2Layout::CountsWithFlags);
        }
        if (IsDefectoscopeWalk(i)) {
            EXPECT_TRUE(i.version2 == Version2Layout::Setup ||
                        i.version2 == Version2Layout::DumpOnly);
        }
        if (i.walk == RecordWalk::Donk52) {
            EXPECT_EQ(i.version2, Version2Layout::RawTime);
        }
        // The viewer each walk fills.
        const std::optional<ViewerFamily> family =
            i.walk == RecordWalk::Flowmeter      ? ViewerFamily::Flowmeter
            : i.walk == RecordWalk::NoiseMeter   ? ViewerFamily::NoiseMeter
            : i.walk == RecordWalk::Defectoscope ? ViewerFamily::Defectoscope
            : i.walk == RecordWalk::FelNmAd      ? std::optional<ViewerFamily>()
                                                 : ViewerFamily::DeviceData;
        EXPECT_EQ(i.viewerFamily, family);
        // The head the conversion cuts is the head an excerpt keeps, and the
        // start clock lies inside it.
        if (i.headCut) {
            EXPECT_EQ(i.excerpt.head, i.headCut);
            EXPECT_EQ(i.excerpt.cut, i.headCut - 8);
            if (i.startClock) {
                EXPECT_LE(*i.startClock + 7, i.headCut);
            }
        } else {
            EXPECT_EQ(i.excerpt.cut, 0);
        }
        if (i.excerpt.stampsClock) {
            EXPECT_TRUE(i.startClock.has_value());
        }
        // A text export of gauge rows needs the gauge's curves.
        if (i.textLayout == TextLayout::Gauge || i.textLayout == TextLayout::GaugeClock) {
            EXPECT_EQ(i.walk, RecordWalk::Gauge);
        }
        if (i.textLayout == TextLayout::GaugeClock) {
            EXPECT_TRUE(i.startClock.has_value());
        }
        if (i.textLayout == TextLayout::FelA || i.textLayout == TextLayout::FelOrp) {
            EXPECT_EQ(i.walk, RecordWalk::Defectoscope);
        }
        if (i.curves == ViewerCurves::Tevo42) {
            EXPECT_EQ(i.walk, RecordWalk::Tevo42);
        }
        if (i.curves == ViewerCurves::Gamma) {
            EXPECT_TRUE(IsGammaWalk(i));
        }
    }
    // The reader's tools are handed on in parts of their own kinds.
    EXPECT_EQ(FindReaderTool(ReaderTool::LofI)->partKind, kPartLofI);
    EXPECT_EQ(FindReaderTool(ReaderTool::LofI2)->partKind, kPartLofI2);
    EXPECT_EQ(FindByPartKind(kPartLofI), FindReaderTool(ReaderTool::LofI));
    EXPECT_EQ(FindByPartKind(kPartLofI2), FindReaderTool(ReaderTool::LofI2));
    EXPECT_EQ(FindByMemoryRead(MemoryRead::Reader)->walk, RecordWalk::ReaderImage);
}

// The type box: every model it lists has its service action, but for the
// three that have none; the gauges' live test, schedule and branch go
// together; the box's items come once each, but ЛОФ3-С twice.
TEST(Instruments, EveryModelOfTheTypeBoxHasItsAction) {
    const std::set<std::string_view> withoutAction = {"КЕБ", "ЛОФ", "ПРИВЯЗЧИК"};
    for (const Instrument& i : Instruments()) {
        SCOPED_TRACE(std::string(i.name));
        if (i.typeBox)
            EXPECT_EQ(i.branch == DeviceBranch::None, withoutAction.contains(i.name));
        else
            EXPECT_EQ(i.branch, DeviceBranch::None);
        if (i.typeBox)
            EXPECT_TRUE(i.formItem || i.appendedItem != 0);
        else
            EXPECT_EQ(i.appendedItem, 0);
        EXPECT_EQ(i.liveTest.has_value(), i.branch == DeviceBranch::Gauge);
        if (i.branch == DeviceBranch::Gauge || i.branch == DeviceBranch::Gamma ||
            i.branch == DeviceBranch::Flowmeter || i.branch == DeviceBranch::Tevo42) {
            EXPECT_NE(i.schedule, ScheduleKind::None);
        }
        if (i.schedule == ScheduleKind::Modbus || i.schedule == ScheduleKind::PollingPeriod) {
            EXPECT_EQ(i.link, InstrumentLink::Modbus);
        }
        if (i.liveTest && i.liveTest->locator) {
            EXPECT_EQ(i.curves, ViewerCurves::GaugeLocator);
        }
        if (i.photomultiplier) {
            EXPECT_EQ(i.branch, DeviceBranch::Gamma);
        }
        // The defectoscopes' set-up windows compute the free memory from it.
        if (i.branch == DeviceBranch::FelA || i.branch == DeviceBranch::FelNmAd) {
            EXPECT_TRUE(i.memorySize.has_value());
        }
    }
    const std::vector<std::string_view> items = TypeBoxItems();
    std::map<std::string_view, int> seen;
    for (std::string_view t : items) ++seen[t];
    // ЛОФ3-С is both a form item and an appended one: listed once all the same.
    for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
    EXPECT_EQ(seen.size(), size_t(std::ranges::count(Instruments(), true, &Instrument::typeBox)));
}
