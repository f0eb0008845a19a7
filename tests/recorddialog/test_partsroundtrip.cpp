// labels: memory
// links: orvik_viewers
// A memory holding several recordings, read over the simulator and split on
// "Да": every part file the nested dialogs write loads back through
// "Чтение из файла" to the curves and record copy its part showed.
#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../records/defectoscope_fixture.h"
#include "devsim/models_bytememory.h"
#include "devsim/reader_images.h"
#include "devsim/record_images.h"
#include "link/simulated_port.h"
#include "recordload_support.h"

namespace fs = std::filesystem;

namespace {

using namespace recordloadtest;
using devsim::BcdTime;
using devsim::GaugeLayout;
using defectoscopetest::TestViewer;

// What a viewer showed: its curves with the start of their time axis, and
// its record copy.
struct Shown {
    bool viewer = false;
    Curves curves;
    std::map<std::string, long double> starts;
    DeviceRecord copy;
};

Shown ShownBy(const RecordViewerWindow* v) {
    Shown s;
    if (!v) return s;
    s.viewer = true;
    s.curves = CurvesOf(*v);
    ForEachCurve(
        *v, [&](const std::string& name, DATAFLOAT& d) { s.starts[name] = d.GetStartIndex(); });
    s.copy = v->Record();
    return s;
}

// The same record but for its place: a loaded file is filed where the load
// dialog stood.
void ExpectSameRecord(const DeviceRecord& loaded, const DeviceRecord& part) {
    EXPECT_EQ(loaded.ModelName, part.ModelName);
    EXPECT_EQ(loaded.DeviceCalibrationBlock, part.DeviceCalibrationBlock);
    EXPECT_EQ(loaded.RecordPeriodBlock, part.RecordPeriodBlock);
    EXPECT_EQ(loaded.RecordCountBlock, part.RecordCountBlock);
    EXPECT_EQ(loaded.RecordCountExtraByte, part.RecordCountExtraByte);
    EXPECT_EQ(loaded.RecordScheduleBlock, part.RecordScheduleBlock);
    EXPECT_EQ(loaded.DefectoscopeSetupBlock, part.DefectoscopeSetupBlock);
    EXPECT_EQ(loaded.RecordSize, part.RecordSize);
    EXPECT_EQ(loaded.RecordStartMinutes, part.RecordStartMinutes);
    EXPECT_EQ(loaded.RecordDumpLength, part.RecordDumpLength);
    EXPECT_TRUE(loaded.RecordDump == part.RecordDump);
}

long double Minutes(const BcdTime& t) {
    std::tm tm{};
    tm.tm_sec = t.second, tm.tm_min = t.minute, tm.tm_hour = t.hour;
    tm.tm_mday = t.day, tm.tm_mon = t.month - 1, tm.tm_year = 100 + t.year % 100;
    tm.tm_isdst = -1;
    return static_cast<long double>(std::mktime(&tm)) * (1.0L / 60.0L);
}

constexpr BcdTime kStarts[] = {
    {24, 3, 14, 21, 10, 5}, {24, 3, 15, 8, 0, 30}, {24, 3, 16, 23, 59, 1}};

std::vector<devsim::GaugeSample> GaugeSamples(size_t n) {
    std::vector<devsim::GaugeSample> s;
    for (size_t k = 0; k < n; ++k)
        s.push_back({uint32_t(20000 + 37 * k), uint16_t(1500 + k % 300), uint16_t(1600 + k % 200),
                     uint8_t(100 + k % 50), uint16_t(k % 1000)});
    return s;
}

// A ЛОФ-И or ЛОФ-И2 head of the number, starting at the time.
Bytes LofHead(bool lofI2, uint8_t number, const BcdTime& start) {
    const std::array<uint8_t, 24> counts{200};
    return devsim::LofHead(lofI2, number, {10, 1, 1, 1, 1, 1, 1, 1}, counts,
                           devsim::DefaultCalibrationTable(), devsim::StartBytes(start));
}

// A gauge memory of one recording and one more for each block: before samples
// 80 and 160 (record positions that are multiples of 6 for ГОЗ), a separator
// record and the block after it.
Bytes GaugeMemory(GaugeLayout layout, size_t numberOffset, size_t headerExtra,
                  const std::vector<Bytes>& blocks, Bytes head = {}) {
    devsim::GaugeImage g;
    g.layout = layout;
    g.number = 42;
    g.numberOffset = numberOffset;
    g.headerExtra = headerExtra;
    g.head = std::move(head);
    g.samples = GaugeSamples(240);
    for (size_t k = 0; k < blocks.size(); ++k)
        g.separators.push_back({80 + 80 * k, blocks[k].size(), blocks[k]});
    return devsim::GaugeDump(g);
}

// The block a model writes after its separator record: filler the walk
// steps over.
Bytes Filler(size_t bytes) {
    Bytes b(bytes);
    for (size_t k = 0; k < bytes; ++k) b[k] = uint8_t(0x20 + k % 64);
    return b;
}

// A further ГОЗ recording's header after its first record.
Bytes GozBlock(uint8_t number) {
    const Bytes header = devsim::GozHeader(number);
    return Bytes(header.begin() + 3, header.end());
}

// A further ЛОФ-И2 recording's head after its first record.
Bytes LofI2Block(uint8_t number, const BcdTime& start) {
    const Bytes head = LofHead(true, number, start);
    return Bytes(head.begin() + 8, head.end());
}

Bytes LofI2Memory() {
    return GaugeMemory(GaugeLayout::Keb, 7, 0,
                       {LofI2Block(43, kStarts[1]), LofI2Block(44, kStarts[2])},
                       LofHead(true, 42, kStarts[0]));
}

Bytes TevoMemory() {
    devsim::TevoImage t;
    t.number = 42;
    t.start = devsim::StartBytes(kStarts[0]);
    for (uint32_t k = 0; k < 90; ++k)
        t.samples.push_back({20000 + 10 * k, uint16_t(1500 + k), uint16_t(1600 + k % 7),
                             int16_t(k % 50 - 25), 100 + k, 50, 500 + k, uint16_t(200 + k), 90});
    t.starts = {{30, devsim::StartBytes(kStarts[1]), 43}, {60, devsim::StartBytes(kStarts[2]), 44}};
    return devsim::TevoDump(t);
}

Bytes Donk52Memory() {
    std::vector<devsim::Donk52Recording> recordings(3);
    for (size_t r = 0; r < recordings.size(); ++r) {
        devsim::Donk52Recording& d = recordings[r];
        d.number = uint8_t(42 + r);
        d.schedule[0] = {uint32_t(40 + 10 * r), 1, 1, uint8_t(1 + r), 10};
        d.schedule[1] = {30, 2, 5, 0, 10};
        d.calibration = devsim::DefaultCalibrationTable();
        d.signal = [r](uint32_t second) {
            return devsim::GaugeSample{uint32_t(20000 + 100 * r + second), uint16_t(1500 + second),
                                       uint16_t(1600 + r), uint8_t(90 + r), uint16_t(second % 7)};
        };
    }
    recordings[1].seconds = 55;  // switched off in its second interval
    return devsim::Donk52Dump(recordings);
}

Bytes GammaMemory(bool gk) {
    devsim::GammaImage g;
    g.gk = gk;
    g.number = 42;
    g.titleNumber = 42;
    for (uint32_t k = 0; k < 150; ++k) g.samples.push_back({500 + 3 * k, uint8_t(120 + k % 9)});
    g.starts = {50, 100};
    return devsim::GammaDump(g);
}

Bytes FlowMemory() {
    devsim::FlowImage f;
    f.number = 42;
    f.titleNumber = 42;
    for (int k = 0; k < 150; ++k)
        f.samples.push_back({uint16_t(500 + k % 5), uint16_t(k), int16_t(k - 75)});
    f.starts = {50, 100};
    return devsim::FlowDump(f);
}

Bytes DefectoscopeMemory(size_t numberOffset, size_t run, std::vector<size_t> at) {
    devsim::SignalImage s;
    s.bytes = 170 * 30;
    s.number = 42;
    s.numberOffset = numberOffset;
    for (size_t a : at) s.separators.push_back({a, run});
    return devsim::SignalDump(s);
}

// The reader's copies of a ЛОФ-И2 tool that recorded twice and of a ЛОФ-И
// tool that recorded once.
Bytes ReaderMemory() {
    const Bytes lofI2 = GaugeMemory(GaugeLayout::Keb, 7, 0, {LofI2Block(43, kStarts[1])},
                                    LofHead(true, 42, kStarts[0]));
    return devsim::ReaderMemory(
        8192, {{.position = 0, .lofI2 = true, .tool = lofI2},
               {.position = 4096, .tool = devsim::ReaderToolMemory(false, 12, 900)}});
}

// Every memory holds three recordings.
constexpr size_t kParts = 3;

// ФЕЛ-НМ-АД's recordings as the tool writes them one after another: eight
// 0x11, the number, the program (one task of both coils and the codes, a
// different count of cycles in each) and the stuffed stream. The values
// hold no 0x11 or 0xFF but where cycle 1's codes are seven 0x11, and cycle
// 2 begins with a 0x00 right behind the stuffing byte that follows them.
Bytes FelNmAdMemory() {
    Bytes memory;
    for (uint32_t r = 0; r < kParts; ++r) {
        devsim::FelNmAdImage image;
        image.number = uint8_t(42 + r);
        image.program[0].cycles = 8 + 3 * r;
        image.program[0].scenarios[0] = {7, {0x01, 20, 1, 51, 0}, {0x10, 10, 1, 42, 0}};
        image.signal = [r](size_t, uint32_t n, size_t) {
            devsim::FelNmAdSample s;
            for (uint32_t p = 1; p <= 51; ++p)
                s.big.push_back(int32_t((1 + r) << 16 | (0x30 + n) << 8 | (0x20 + p)));
            for (uint32_t p = 1; p <= 42; ++p)
                s.small.push_back(int32_t((4 + r) << 16 | (0x40 + n) << 8 | (0x60 + p)));
            if (n == 2) s.big[0] &= 0xFFFF00;
            s.ib = 0x0203;
            s.h = uint16_t(0x0300 + n);
            s.is = 0x0405;
            s.pressureCode = n == 1 ? 0x111111 : 0x020030 | n << 8;
            s.pressureTemperatureCode = uint16_t(n == 1 ? 0x1111 : 0x0640 + n);
            s.temperatureCode = uint16_t(n == 1 ? 0x1111 : 0x0550 + n);
            return s;
        };
        Bytes dump = devsim::FelNmAdDump(image);
        std::fill_n(dump.begin(), 8, uint8_t(0x11));
        memory.insert(memory.end(), dump.begin(), dump.end());
    }
    return memory;
}

struct Case {
    const char* profile;
    std::string model;
    Bytes memory;
    // The start of each dated part.
    std::vector<std::optional<BcdTime>> starts{};
};

std::vector<Case> Cases() {
    const std::vector<Bytes> none = {Filler(0), Filler(0)};
    const std::vector<std::optional<BcdTime>> dated(std::begin(kStarts), std::end(kStarts));
    return {
        {"goz-memory", "ГОЗ",
         GaugeMemory(GaugeLayout::Goz, 5, 3, {GozBlock(43), GozBlock(44)}, devsim::GozHeader(42))},
        {"keb4-memory", "КЕБ4", GaugeMemory(GaugeLayout::Keb, 7, 0, none)},
        {"keb3-memory", "КЕБ3", GaugeMemory(GaugeLayout::Keb, 7, 0, none)},
        {"keb3-150-memory", "КЕБ3-150",
         GaugeMemory(GaugeLayout::Keb, 7, 8, {Filler(8), Filler(8)})},
        {"lof-i-memory", "ЛОФ-И",
         GaugeMemory(GaugeLayout::Keb, 7, 0, {Filler(336), Filler(336)}, LofHead(false, 42, {}))},
        {"lof-i2-memory", "ЛОФ-И2", LofI2Memory(), dated},
        {"donk5-memory", "ДОНК-5", GaugeMemory(GaugeLayout::Donk, 9, 0, {Filler(10), Filler(10)})},
        {"donk3-memory", "ДОНК-3", GaugeMemory(GaugeLayout::Donk, 7, 10, {Filler(20), Filler(20)})},
        {"donk52-memory", "ДОНК-5.2", Donk52Memory()},
        {"pel32-memory", "ПЕЛ-32", GammaMemory(false)},
        {"pel32m-memory", "ПЕЛ-32М", GammaMemory(false)},
        {"gk-memory", "ГК", GammaMemory(true)},
        {"tevo42-memory", "ТЕВО-42", TevoMemory(), dated},
        {"flowmeter-memory", "РАСХОДОМЕР", FlowMemory()},
        {"fel-a-memory", "ФЕЛ-А", DefectoscopeMemory(7, 7, {1600, 3200})},
        {"fel-nm-as-memory", "ФЕЛ-НМ-АС", DefectoscopeMemory(7, 7, {1600, 3200})},
        {"fel-orp1-memory", "ФЕЛ-ОРП1", DefectoscopeMemory(7, 7, {1600, 3200})},
        {"fel-nm-ad-memory", "ФЕЛ-НМ-АД", FelNmAdMemory()},
        {"ir-reader-memory",
         "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ",
         ReaderMemory(),
         {kStarts[0], kStarts[1], std::nullopt}},
    };
}

// What another record left in hand: a part file loaded later, in another
// session perhaps, shows what it holds and nothing of this.
void OtherRecordInHand() {
    RecordInHand.DeviceCalibrationBlock.fill(0x5A);
    RecordInHand.RecordPeriodBlock.fill(7);
    RecordInHand.RecordCountBlock.fill(0x33);
    RecordInHand.RecordCountExtraByte = 0x44;
    RecordInHand.DefectoscopeSetupBlock.fill(0x55);
    RecordInHand.RecordScheduleBlock.fill(0x66);
    RecordInHand.RecordStartMinutes = 1234;
}

class PartsRoundTrip : public RecordLoad {
  protected:
    // ФЕЛ-НМ-АД's scenario viewers make the curves its converter fills; the
    // other defectoscopes keep only what their conversion hands them.
    void SetUp() override {
        RecordLoad::SetUp();
        RegisterViewerMaker(ViewerFamily::Defectoscope,
                            [](const DeviceRecord& r) -> RecordViewerWindow* {
                                if (r.ModelName == "ФЕЛ-НМ-АД") return new TestViewer(r);
                                keptViewers.push_back(std::make_unique<KeptViewer>());
                                return keptViewers.back().get();
                            });
    }
    void CloseWindows() override {
        RecordLoad::CloseWindows();
        TestViewer::Clear();
    }
    void CloseAll() {
        CloseViewers();
        TestViewer::Clear();
    }
    std::vector<RecordViewerWindow*> Viewers() {
        const std::vector<TDATADEVVIS*> data = DataViewers();
        std::vector<RecordViewerWindow*> all(data.begin(), data.end());
        for (const std::unique_ptr<KeptViewer>& k : keptViewers) all.push_back(k.get());
        for (TestViewer* t : TestViewer::all()) all.push_back(t);
        return all;
    }
    // The viewer the last part opened: one not seen before.
    RecordViewerWindow* NewViewer() {
        RecordViewerWindow* fresh = nullptr;
        for (RecordViewerWindow* v : Viewers())
            if (known_.insert(v).second) fresh = v;
        return fresh;
    }
    // The one viewer open.
    RecordViewerWindow* Only() {
        const std::vector<RecordViewerWindow*> all = Viewers();
        return all.size() == 1 ? all[0] : nullptr;
    }
    std::set<RecordViewerWindow*> known_;
};

// Every model whose memory can hold several recordings, split on "Да" with
// each part saved as partN: each part file, loaded with other blocks in hand,
// shows the curves, times and record copy its part showed, the dated ones
// with their own start.
TEST_F(PartsRoundTrip, EveryPartFileLoadsBackToItsPart) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.model);
        std::vector<Shown> shown;
        known_.clear();
        partSaved = [&](size_t k) {
            shown.resize(k);
            shown[k - 1] = ShownBy(NewViewer());
        };
        parts.clear();
        questions.clear();
        messages.clear();
        answer = true;
        {
            SimulatedPort port(devsim::MakeByteMemoryModel(c.profile, c.memory), kLineFormat8N1);
            Read(c.model);
        }
        partSaved = nullptr;
        const bool felNmAd = c.model == "ФЕЛ-НМ-АД";
        EXPECT_EQ(questions.size(), felNmAd ? 0u : 1u);
        ASSERT_EQ(shown.size(), kParts);
        CloseAll();

        answer = false;
        for (size_t k = 1; k <= kParts; ++k) {
            SCOPED_TRACE("part" + std::to_string(k));
            const Shown& part = shown[k - 1];
            EXPECT_TRUE(part.viewer);
            questions.clear();
            messages.clear();
            parts.clear();
            OtherRecordInHand();
            const fs::path file =
                DataFolder / "База" / "А" / "С" / ("part" + std::to_string(k) + ".dev");
            EXPECT_TRUE(Load(file));
            EXPECT_TRUE(messages.empty()) << messages.front();
            EXPECT_TRUE(questions.empty());
            EXPECT_TRUE(parts.empty());
            const Shown loaded = ShownBy(Only());
            ASSERT_EQ(loaded.viewer, part.viewer);
            EXPECT_TRUE(loaded.curves == part.curves);
            EXPECT_EQ(loaded.starts, part.starts);
            ExpectSameRecord(loaded.copy, part.copy);
            if (k <= c.starts.size() && c.starts[k - 1]) {
                EXPECT_EQ(loaded.copy.RecordStartMinutes, Minutes(*c.starts[k - 1]));
            }
            // Every cycle of the part's program, none cut short.
            if (felNmAd) {
                EXPECT_EQ(part.curves.count("Время") ? part.curves.at("Время").size() : 0,
                          8 + 3 * (k - 1));
            }
            CloseAll();
        }
        fs::remove_all(DataFolder / "База" / "А");
    }
}

// The same memories converted whole ("Нет"): a stretch across the
// separators between the recordings, and one that starts in a later
// recording, saved as excerpts and loaded again (converted whole once more)
// give their stretches back: an excerpt takes its bytes from where the
// conversion found the records. (ДОНК-5.2 finds its stretch by time in a
// stream of its own; its excerpts are checked within one recording.)
TEST_F(PartsRoundTrip, ExcerptsAcrossSeparatorsLoadBackToTheirStretch) {
    std::set<std::string> checked;
    for (const Case& c : Cases()) {
        if (c.model == "ДОНК-5.2") continue;
        SCOPED_TRACE(c.model);
        for (const auto& [from, to] : {std::pair{2, 6}, std::pair{5, 7}}) {
            SCOPED_TRACE(from);
            {
                SimulatedPort port(devsim::MakeByteMemoryModel(c.profile, c.memory),
                                   kLineFormat8N1);
                answer = false;
                Read(c.model);
            }
            fs::remove(DataFolder / "База" / "А" / "С" / "r1.dev");
            const std::vector<TDATADEVVIS*> data = DataViewers();
            if (data.size() != 1) {
                CloseAll();
                continue;
            }
            checked.insert(c.model);
            // Eighths of the record.
            const unsigned long elements = data[0]->Curve("Время")->NumbElements();
            ExpectExcerptLoadsBack(*data[0], elements * from / 8, elements * to / 8);
        }
    }
    EXPECT_EQ(checked.size(), 12u);
}

}  // namespace
