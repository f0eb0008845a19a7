// labels: memory
// links: orvik_viewers
// "Чтение из файла" of "Version2.0" records in the record dialog: every
// record the memory read writes loads back to the same curves, the rows'
// titles, questions and parts, and the files it refuses with a reason.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/globals.h"
#include "base/recordfile2.h"
#include "devsim/models_bytememory.h"
#include "devsim/reader_images.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/label.h"
#include "grafon/obj.h"
#include "link/simulated_port.h"
#include "recordload_support.h"
#include "records/recordglobals.h"
#include "records/recordload.h"
#include "records/recordparts.h"
#include "viewers/datadevvis.h"

namespace fs = std::filesystem;

namespace {

using namespace recordloadtest;

Bytes Signal(size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = uint8_t(0x20 + (i * 13) % 0xD0);
    return b;
}

void Put(Bytes& b, size_t at, size_t run) {
    std::fill_n(b.begin() + ptrdiff_t(at), run, uint8_t(0x11));
}

// A record file of the model with the blocks of the profile's instrument.
Bytes RecordFile(const std::string& model, const Bytes& dump, const std::string& info = {}) {
    Version2Head head;
    head.model = model;
    head.info = info;
    head.calibration = devsim::DefaultCalibrationTable();
    head.periods = {10, 20, 1, 1, 1, 1, 1, 1};
    head.counts = {3, 0, 0, 2};
    return *BuildVersion2Record(head, dump);
}

// Every instrument read over the simulator, its record file loaded again:
// the same curves, start and record copy as right after the read.
TEST_F(RecordLoad, EveryReadRecordLoadsBackToTheSameCurves) {
    for (const devsim::ByteMemoryProfile& p : devsim::ByteMemoryProfiles()) {
        const std::string model = p.instrument;
        SCOPED_TRACE(model);
        messages.clear();
        questions.clear();
        Curves read;
        DeviceRecord readCopy;
        {
            SimulatedPort port(devsim::MakeByteMemoryModel(p.name), kLineFormat8N1);
            Read(model);
        }
        const fs::path file = DataFolder / "База" / "А" / "С" / "r1.dev";
        ASSERT_TRUE(fs::exists(file));
        if (RecordViewerWindow* v = OnlyViewer()) {
            read = CurvesOf(*v);
            readCopy = v->Record();
        }
        const std::string readTitle = RecordInHand.RecordTitle;
        CloseViewers();

        RecordInHand.RecordTitle = "до загрузки";
        EXPECT_TRUE(Load(file));
        EXPECT_EQ(loadedPath, "filestat&" + file.string());
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_TRUE(questions.empty());
        EXPECT_TRUE(RecordInHand.RecordDump.empty());
        EXPECT_EQ(DeviceModelName, model);
        if (model == "ФЕЛ-НМ-АД") {
            // A viewer per scenario, made by its converter, keeps no copy.
            ASSERT_NE(OnlyViewer(), nullptr);
            EXPECT_TRUE(OnlyViewer()->Record().RecordDump.empty());
        } else {
            RecordViewerWindow* v = OnlyViewer();
            ASSERT_NE(v, nullptr);
            const Curves loaded = CurvesOf(*v);
            EXPECT_EQ(loaded.size(), read.size());
            for (const auto& [name, curve] : read) {
                SCOPED_TRACE(name);
                ASSERT_TRUE(loaded.count(name));
                EXPECT_TRUE(loaded.at(name) == curve);
            }
            EXPECT_EQ(v->Record().RecordDump, readCopy.RecordDump);
            EXPECT_EQ(v->Record().DeviceCalibrationBlock, readCopy.DeviceCalibrationBlock);
            EXPECT_EQ(v->Record().RecordStartMinutes, readCopy.RecordStartMinutes);
            EXPECT_EQ(v->Record().RecordSize, readCopy.RecordSize);
        }
        // The record reads the title its read gave it, never its path; the
        // flowmeter's window names it itself.
        if (model == "РАСХОДОМЕР" || model == "ФЕЛ-НМ-АД") {
            EXPECT_EQ(RecordInHand.RecordTitle, file.string());
        } else {
            EXPECT_TRUE(readTitle.starts_with("Прибор " + model + " №")) << readTitle;
            EXPECT_EQ(RecordInHand.RecordTitle, readTitle);
        }
        CloseViewers();
        fs::remove(file);
    }
}

// A marked stretch of every record shown in "Данные" saved as an excerpt
// and loaded again gives the stretch back. The stretch starts in the
// schedule's second interval and runs into its third, so the excerpt's
// interval accounting must go on where the stretch began.
TEST_F(RecordLoad, ExcerptsLoadBackToTheirStretch) {
    std::vector<std::string> checked;
    for (const devsim::ByteMemoryProfile& p : devsim::ByteMemoryProfiles()) {
        const std::string model = p.instrument;
        {
            SimulatedPort port(devsim::MakeByteMemoryModel(p.name), kLineFormat8N1);
            Read(model);
        }
        fs::remove(DataFolder / "База" / "А" / "С" / "r1.dev");
        const std::vector<TDATADEVVIS*> data = DataViewers();
        if (data.size() != 1) {
            CloseViewers();
            continue;
        }
        SCOPED_TRACE(model);
        checked.push_back(model);
        ExpectExcerptLoadsBack(*data[0], 5, 40);
    }
    EXPECT_EQ(checked, (std::vector<std::string>{"ГОЗ", "КЕБ4", "КЕБ3", "КЕБ3-150", "ЛОФ-И",
                                                 "ЛОФ-И2", "ДОНК-5", "ДОНК-3", "ДОНК-5.2", "ПЕЛ-32",
                                                 "ПЕЛ-32М", "ГК", "ТЕВО-42"}));
}

// The rows' questions and parts: where each scan starts, the kind of every
// nested dialog, the lengths cut, and the start of each dated part.
TEST_F(RecordLoad, SeveralRecordingsAreAskedAboutAndSplit) {
    Bytes tevo = Signal(6000);
    for (size_t at : {0, 2200, 4400}) {
        Put(tevo, at, 4);
        const uint8_t clock[7] = {0x05, 0x10, uint8_t(at / 2200 + 1), 0, 0x14, 0x03, 0x24};
        std::copy_n(clock, 7, tevo.begin() + ptrdiff_t(at + 12));
    }
    Bytes felNmAd = Signal(3000);
    Put(felNmAd, 1001, 8);
    Bytes donk3Early = Signal(3000);
    Put(donk3Early, 10, 9);
    Bytes donk3 = donk3Early;
    Put(donk3, 30, 9);
    Bytes keb = Signal(800);
    keb[400] = keb[408] = 0x11;  // a pair whose tails differ: no separator
    Bytes kebPair = keb;
    kebPair[407] = kebPair[415];
    struct Case {
        const char* what;
        std::string model;
        Bytes dump;
        bool answer;
        size_t questions;
        std::vector<uint8_t> kinds;
        std::vector<uint32_t> lengths;
    } cases[] = {
        {"ТЕВО-42, Да", "ТЕВО-42", tevo, true, 1, {15, 15, 15}, {2200, 2200, 1600}},
        {"ТЕВО-42, Нет", "ТЕВО-42", tevo, false, 1, {}, {}},
        {"ФЕЛ-НМ-АД always", "ФЕЛ-НМ-АД", felNmAd, false, 0, {26, 26}, {1001, 1999}},
        {"ДОНК-3 before 20", "ДОНК-3", donk3Early, true, 0, {}, {}},
        {"ДОНК-3 cuts from 10", "ДОНК-3", donk3, true, 1, {17, 17, 17}, {10, 20, 2970}},
        {"КЕБ pair, tails differ", "КЕБ", keb, true, 0, {}, {}},
        {"КЕБ pair, tails agree", "КЕБ", kebPair, true, 1, {12, 12}, {400, 400}},
        {"ЛОФ kind 13", "ЛОФ", kebPair, true, 1, {13, 13}, {400, 400}},
        {"КЕБ3 kind 9", "КЕБ3", kebPair, true, 1, {9, 9}, {400, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        questions.clear();
        messages.clear();
        parts.clear();
        answer = c.answer;
        EXPECT_TRUE(Load(Write("split.dev", RecordFile(c.model, c.dump))));
        EXPECT_EQ(questions.size(), c.questions);
        if (c.model == "ФЕЛ-НМ-АД") {
            EXPECT_EQ(messages,
                      std::vector<std::string>{"В приборе обнаружено более одной записи."});
        }
        std::vector<uint8_t> kinds;
        std::vector<uint32_t> lengths;
        for (const PartSeen& s : parts) {
            kinds.push_back(s.kind);
            lengths.push_back(s.length);
        }
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(lengths, c.lengths);
        // Not split: converted once (ФЕЛ-НМ-АД has no viewer here).
        if (c.kinds.empty()) {
            EXPECT_NE(OnlyViewer(), nullptr);
        }
        if (c.model == "ТЕВО-42" && c.answer) {
            ASSERT_EQ(parts.size(), 3u);
            EXPECT_EQ(parts[1].start - parts[0].start, 60);
            EXPECT_EQ(parts[2].start - parts[1].start, 60);
        }
        CloseViewers();
    }
}

// The excerpt start puts the records on the time axis of the whole
// recording; the title is the number byte's.
TEST_F(RecordLoad, ExcerptStartAndTitleOfTheRow) {
    const devsim::ByteMemoryProfile goz = [] {
        for (const devsim::ByteMemoryProfile& p : devsim::ByteMemoryProfiles())
            if (std::string(p.instrument) == "ГОЗ") return p;
        return devsim::ByteMemoryProfile{};
    }();
    const Bytes dump = devsim::DefaultByteMemoryImage(goz, 42);
    std::map<std::string, Curves> seen;
    for (const std::string info : {"", "Вырезка=120"}) {
        SCOPED_TRACE(info);
        EXPECT_TRUE(Load(Write("goz.dev", RecordFile("ГОЗ", dump, info))));
        EXPECT_TRUE(questions.empty());
        EXPECT_EQ(RecordInHand.RecordTitle, "Прибор ГОЗ №" + std::to_string(dump[5]));
        ASSERT_NE(OnlyViewer(), nullptr);
        seen[info] = CurvesOf(*OnlyViewer());
        CloseViewers();
    }
    const auto& whole = seen[""].at("TАЦП");
    const auto& excerpt = seen["Вырезка=120"].at("TАЦП");
    ASSERT_EQ(whole.size(), excerpt.size());
    ASSERT_FALSE(whole.empty());
    // The same values on the time of records 120 on.
    bool moved = false;
    for (size_t k = 0; k < whole.size(); ++k) {
        EXPECT_EQ(excerpt[k].second, whole[k].second);
        moved = moved || excerpt[k].first != whole[k].first;
    }
    EXPECT_TRUE(moved);

    // A skip no memory of the instrument could hold is refused at once.
    messages.clear();
    EXPECT_TRUE(Load(Write("goz.dev", RecordFile("ГОЗ", dump, "Вырезка=4000000000"))));
    EXPECT_EQ(messages, std::vector<std::string>{
                            "Запись не преобразована: вырезка начинается после 4000000000 записей "
                            "прибора, больше, чем вмещает его память"});
    EXPECT_EQ(OnlyViewer(), nullptr);
}

// ЛОФ-И2 converts without its head and last 8 bytes; its viewer keeps the
// dump as stored. An excerpt's head clock is the time of its first record,
// which its curves start at as the whole record's do; an excerpt that
// starts beyond any memory of the tool is refused before its clock is
// stepped through the records before it.
TEST_F(RecordLoad, LofI2ViewerKeepsTheStoredDump) {
    const devsim::ByteMemoryProfile lofI2 = [] {
        for (const devsim::ByteMemoryProfile& p : devsim::ByteMemoryProfiles())
            if (std::string(p.instrument) == "ЛОФ-И2") return p;
        return devsim::ByteMemoryProfile{};
    }();
    const Bytes dump = devsim::DefaultByteMemoryImage(lofI2, 42);
    std::map<std::string, std::map<std::string, long double>> starts;
    for (const std::string info : {"", "Вырезка=5"}) {
        SCOPED_TRACE(info);
        messages.clear();
        EXPECT_TRUE(Load(Write("lof.dev", RecordFile("ЛОФ-И2", dump, info))));
        EXPECT_TRUE(messages.empty());
        RecordViewerWindow* v = OnlyViewer();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Record().RecordDump, dump);
        EXPECT_EQ(v->Record().RecordDumpLength, dump.size());
        EXPECT_NE(v->Record().RecordStartMinutes, 0);
        starts[info]["record"] = v->Record().RecordStartMinutes;
        ForEachCurve(*v, [&](const std::string& name, DATAFLOAT& d) {
            starts[info][name] = d.GetStartIndex();
        });
        CloseViewers();
    }
    ASSERT_EQ(starts[""].size(), starts["Вырезка=5"].size());
    EXPECT_GT(starts[""].size(), 1u);
    for (const auto& [name, start] : starts[""]) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(double(starts["Вырезка=5"][name] - start), 0.0, 1e-6);
    }

    messages.clear();
    EXPECT_TRUE(Load(Write("lof.dev", RecordFile("ЛОФ-И2", dump, "Вырезка=4000000000"))));
    EXPECT_EQ(messages, std::vector<std::string>{
                            "Запись не преобразована: вырезка начинается после 4000000000 записей "
                            "прибора, больше, чем вмещает его память"});
    EXPECT_EQ(OnlyViewer(), nullptr);
}

// Files that give no record: each is told with its name and what is wrong,
// nothing is shown, and only a file that cannot be opened keeps the dialog.
TEST_F(RecordLoad, RefusedFilesSayWhy) {
    Bytes good = RecordFile("КЕБ4", Signal(400));
    Bytes damaged = good;
    damaged.resize(damaged.size() - 10);
    Bytes reader = RecordFile("ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", Signal(100));
    Bytes bigReader = RecordFile("ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", Bytes(12582913, 0));
    Version2Head keb6;
    keb6.model = "КЕБ6";
    Bytes keb6File(std::begin("Version2.0"), std::end("Version2.0"));
    for (char ch : std::string("\xCA\xC5\xC1"
                               "6"))
        keb6File.push_back(uint8_t(ch));
    keb6File.insert(keb6File.end(), {0, 0, 4, 0, 0, 0, 1, 2, 3, 4});
    const struct {
        std::string name;
        Bytes bytes;
        bool write;
        std::string said;  // after "Файл <path>"
        bool closes;
    } cases[] = {
        {"missing.dev", {}, false, " не открывается", false},
        {"empty.dev", {}, true, " пуст", true},
        {"cut.dev", damaged, true, " повреждён: блок «память» длиной 400 выходит за конец файла",
         true},
        {"keb6.dev", keb6File, true, " не загружен: неизвестный прибор «КЕБ6»", true},
        {"reader.dev", reader, true,
         " не загружен: в образе памяти считывателя нет записей приборов ЛОФ-И и ЛОФ-И2", true},
        {"big-reader.dev", bigReader, true,
         " не загружен: образ памяти считывателя длиной 12582913 байт больше памяти считывателя "
         "(12582912 байт)",
         true},
        {"no-measurements.dev", RecordFile("КЕБ4", {}), true,
         " не загружен: в записи нет ни одного измерения", true},
        {"empty-reader.dev", RecordFile("ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", {}), true,
         " не загружен: в записи нет ни одного измерения", true},
        {"plain.txt", Signal(50), true,
         " не загружен: это не запись прибора, не файл LAS и не файл глубины .bih", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const fs::path file = c.write ? Write(c.name, c.bytes) : dir_ / c.name;
        EXPECT_EQ(Load(file), c.closes);
        EXPECT_EQ(messages, std::vector<std::string>{"Файл " + file.string() + c.said});
        EXPECT_EQ(OnlyViewer(), nullptr);
        EXPECT_TRUE(RecordInHand.RecordDump.empty());
    }
    // A folder's name does not make a record a LAS file.
    messages.clear();
    EXPECT_TRUE(Load(Write("x.las/r.dev", good)));
    EXPECT_TRUE(messages.empty());
    EXPECT_NE(OnlyViewer(), nullptr);
}

// A reader's memory image: tools at 0 and 1024, a candidate off the grid at
// 600 and one whose length no tool holds at 2048; the ЛОФ-И2 gets its start.
TEST_F(RecordLoad, ReaderImageHandsOnEveryToolRecording) {
    const std::array<uint8_t, 7> clock = {0x05, 0x10, 0x21, 0, 0x14, 0x03, 0x24};
    const Bytes image =
        devsim::ReaderMemory(4096, {{0, false, devsim::ReaderToolMemory(false, 11, 900)},
                                    {600, false, devsim::ReaderToolMemory(false, 12, 500)},
                                    {1024, true, devsim::ReaderToolMemory(true, 13, 800, clock)},
                                    {2048, false, devsim::ReaderToolMemory(false, 14, 500),
                                     devsim::ReaderDecoy::None, 0x210001}});
    std::vector<long double> starts;
    EXPECT_TRUE(Load(Write("reader.dev", RecordFile("ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", image))));
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].kind, kPartLofI);
    EXPECT_EQ(parts[0].length, 900u);
    EXPECT_EQ(parts[1].kind, kPartLofI2);
    EXPECT_EQ(parts[1].length, 800u);
    std::tm t{};
    t.tm_sec = 5, t.tm_min = 10, t.tm_hour = 21, t.tm_mday = 14, t.tm_mon = 2, t.tm_year = 124;
    t.tm_isdst = -1;
    EXPECT_EQ(parts[1].start, static_cast<long double>(std::mktime(&t)) / 60);
    EXPECT_EQ(DeviceModelName, "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ");
}

// Each tool of an image is numbered by its own byte 7, as when the reader is
// read: the nested dialog proposes its name from that number, not from the
// number of whatever record was in hand before, whole or part by part.
TEST_F(RecordLoad, ReaderImageToolsAreNumberedByTheirOwnByte) {
    Bytes split = devsim::ReaderToolMemory(false, 12, 1000);
    std::fill_n(split.begin() + 600, 7, uint8_t(0x11));
    split[600 + 7] = 21;
    const Bytes image = devsim::ReaderMemory(
        4096, {{0, false, devsim::ReaderToolMemory(false, 11, 900)}, {2048, false, split}});
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "split" : "whole");
        RecordInHand.RecordSerialNumber = 99;
        answer = yes;
        parts.clear();
        EXPECT_TRUE(Load(Write("reader.dev", RecordFile("ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", image))));
        std::vector<std::string> numbers;
        for (const PartSeen& p : parts) {
            const size_t at = p.proposed.find("№");
            numbers.push_back(at == std::string::npos
                                  ? p.proposed
                                  : p.proposed.substr(at, p.proposed.find('(') - at));
        }
        const std::vector<std::string> own = {"№11", "№12", "№21"};
        EXPECT_EQ(numbers, std::vector<std::string>(own.begin(), own.begin() + (yes ? 3 : 2)));
        EXPECT_EQ(RecordInHand.RecordSerialNumber, yes ? 21u : 12u);
    }
}

// An older record file: the model text, the length n, the blocks at their
// offsets and the dump (at 132 for the defectoscopes).
Bytes LegacyFile(const std::string& model, const Bytes& dump, uint32_t n, uint8_t extra = 0,
                 uint16_t recordSize = 0) {
    const bool fel = model.starts_with("ФЕЛ") || model.starts_with("FEL");
    Bytes b(fel ? 132 : 431, 0);
    const std::string cp = grafon::ToCp1251(model);
    std::copy(cp.begin(), cp.end(), b.begin());
    for (int i = 0; i < 4; ++i) b[128 + i] = uint8_t(n >> (8 * i));
    if (!fel) {
        const std::array<uint8_t, 256> table = devsim::DefaultCalibrationTable();
        std::copy(table.begin(), table.end(), b.begin() + 132);
        for (int i = 0; i < 8; ++i) b[388 + i] = 1;
        for (int i = 0; i < 8; ++i) b[396 + 4 * i] = uint8_t(i + 1), b[399 + 4 * i] = 0x77;
        b[428] = extra;
        b[429] = uint8_t(recordSize);
        b[430] = uint8_t(recordSize >> 8);
    }
    b.insert(b.end(), dump.begin(), dump.end());
    return b;
}

// Older record files: the fields at their offsets, the model the dump
// decides, the question asked again for ГК, a cut file converted as far as
// it goes, and short defectoscope parts counted.
TEST_F(RecordLoad, OlderRecordFiles) {
    Bytes donk = Signal(2000);
    Put(donk, 1000, 9);
    Bytes gk = Signal(2000);
    Put(gk, 400, 3);
    Put(gk, 800, 3);
    Bytes felOrp = Signal(152 * 10);
    felOrp[176] = 0;
    Bytes felA = felOrp;
    felA[24] = 0;
    Bytes felParts = felA;
    Put(felParts, 152 * 3, 7);
    const struct {
        const char* what;
        Bytes file;
        bool answer;
        size_t questions;
        std::vector<uint8_t> kinds;
        std::string model;
        uint32_t recordSize;
        std::vector<std::string> told;  // after "Файл <path>" or alone
    } cases[] = {
        {"ДОНК", LegacyFile("ДОНК", donk, 2000, 0x5A, 10), true, 1, {17, 17}, "ДОНК", 10, {}},
        {"ГК, Нет twice", LegacyFile("ГК", gk, 2000, 0x03, 4), false, 2, {}, "ГК", 4, {}},
        {"FEL-A with byte 24",
         LegacyFile("FEL-A", felOrp, uint32_t(felOrp.size())),
         false,
         0,
         {},
         "ФЕЛ-ОРП",
         170,
         {}},
        {"FEL-NM-AS plain",
         LegacyFile("FEL-NM-AS", felA, uint32_t(felA.size())),
         false,
         0,
         {},
         "ФЕЛ-НМ-АС",
         152,
         {}},
        {"short defectoscope part",
         LegacyFile("ФЕЛ-А", felParts, uint32_t(felParts.size())),
         true,
         1,
         {18},
         "ФЕЛ-А",
         152,
         {"Пропущено частей записи не длиннее 4 записей прибора: 1"}},
        {"cut",
         LegacyFile("КЕБ4", Signal(800), 5000, 0, 8),
         false,
         0,
         {},
         "КЕБ4",
         8,
         {" обрезана: в нём 800 байт памяти из 5000; показано, что есть"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        questions.clear();
        messages.clear();
        parts.clear();
        answer = c.answer;
        const fs::path file = Write("old.dev", c.file);
        EXPECT_TRUE(Load(file));
        EXPECT_EQ(questions.size(), c.questions);
        std::vector<uint8_t> kinds;
        for (const PartSeen& s : parts) kinds.push_back(s.kind);
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(DeviceModelName, c.model);
        EXPECT_EQ(DeviceRecordSize, c.recordSize);
        std::vector<std::string> told;
        for (const std::string& t : c.told)
            told.push_back(t[0] == ' ' ? "Запись в файле " + file.string() + t : t);
        EXPECT_EQ(messages, told);
        if (c.kinds.empty()) {
            EXPECT_NE(OnlyViewer(), nullptr);
        }
        if (c.model == "ДОНК") {
            EXPECT_EQ(RecordInHand.RecordCountExtraByte, 0x5A);
        }
        if (c.model == "ГК") {
            ASSERT_NE(OnlyViewer(), nullptr);
            const DeviceRecord& r = OnlyViewer()->Record();
            EXPECT_EQ(Bytes(r.RecordCountBlock.begin(), r.RecordCountBlock.begin() + 7),
                      (Bytes{1, 0, 0, 2, 0, 0, 3}));
            EXPECT_EQ(r.RecordCountBlock[24], 0x03);
            EXPECT_EQ(r.RecordPeriodBlock, (std::array<uint8_t, 8>{1, 1, 1, 1, 1, 1, 1, 1}));
        }
        CloseViewers();
    }
    // A record without a single measurement is told and opens no window.
    messages.clear();
    const fs::path empty = Write("empty-old.dev", LegacyFile("КЕБ4", {}, 0, 0, 8));
    EXPECT_TRUE(Load(empty));
    EXPECT_EQ(messages, std::vector<std::string>{"Файл " + empty.string() +
                                                 " не загружен: в записи нет ни одного измерения"});
    EXPECT_EQ(OnlyViewer(), nullptr);
}

// Cut and randomly damaged record files: refused or loaded, never read past
// either end (ASan watches).
TEST_F(RecordLoad, CutAndDamagedFilesNeverReadOutside) {
    std::mt19937 random(2512);
    std::vector<Bytes> files;
    for (const devsim::ByteMemoryProfile& p : devsim::ByteMemoryProfiles())
        files.push_back(RecordFile(p.instrument, devsim::DefaultByteMemoryImage(p, 7)));
    for (const char* model : {"ДОНК", "ГК", "FEL-A", "ЛОФ-И", "ШУМОМЕР"})
        files.push_back(LegacyFile(model, Signal(1200), 1200, 1, 8));
    files.push_back(RecordFile(
        "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ",
        devsim::ReaderMemory(2048, {{0, false, devsim::ReaderToolMemory(false, 3, 600)}})));
    answer = false;
    for (const Bytes& whole : files) {
        for (int k = 0; k < 6; ++k) {
            Bytes b = whole;
            if (k < 3) {
                b.resize(std::uniform_int_distribution<size_t>(0, b.size())(random));
            } else {
                for (int n = 0; n < 8; ++n)
                    b[std::uniform_int_distribution<size_t>(
                        0, std::min<size_t>(b.size() - 1, 400))(random)] = uint8_t(random());
            }
            messages.clear();
            Load(Write("random.dev", b));
            EXPECT_TRUE(RecordInHand.RecordDump.empty());
            CloseViewers();
        }
    }
}

}  // namespace
