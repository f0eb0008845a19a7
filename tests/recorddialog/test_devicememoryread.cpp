// labels: memory
// links: orvik_viewers
// "Чтение из прибора" in the record dialog against the simulated instruments
// of the single-byte protocol: the bytes sent, the record file, the curves,
// the question about several recordings and the parts saved through nested
// dialogs, and every way the read can fail.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/progressform.h"
#include "base/recordfile2.h"
#include "base/userio.h"
#include "common/support.h"
#include "devsim/models_bytememory.h"
#include "devsim/record_images.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "link/comport.h"
#include "link/simulated_port.h"
#include "recorddialog/dialoghost.h"
#include "recorddialog/savedatsetup.h"
#include "recorddialog_fixture.h"
#include "records/bytememoryread.h"
#include "records/devreadtables.h"
#include "records/recordglobals.h"
#include "records/recordparts.h"
#include "viewers/datadevvis.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A viewer of the families whose windows are not built here: it only keeps
// what the conversion hands it.
class KeptViewer : public RecordViewerWindow {
  public:
    std::string Caption() const override { return "kept"; }
    void ShowRecord() override { shown = true; }
    bool shown = false;
};
std::vector<std::unique_ptr<KeptViewer>> keptViewers;

// Bytes of a signal with no 0x11, and separators of run bytes 0x11 at the
// positions given.
Bytes Image(size_t size, std::initializer_list<std::pair<size_t, size_t>> separators = {}) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = uint8_t(0x20 + (i * 13) % 0xD0);
    for (auto [at, run] : separators) std::fill_n(b.begin() + ptrdiff_t(at), run, uint8_t(0x11));
    return b;
}

std::vector<TDATADEVVIS*> DataViewers() {
    std::vector<TDATADEVVIS*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<TDATADEVVIS*>(w); v && v->isVisible()) out.push_back(v);
    return out;
}

std::vector<float> Values(DATAFLOAT* curve) {
    std::vector<float> out;
    if (!curve) return out;
    for (unsigned long i = 1; i < curve->NumbElements(); ++i)
        out.push_back(DATAFLOAT::ReadValue(curve->GetData(i, 1)));
    return out;
}

uint32_t U32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

Bytes FileBytes(const fs::path& file) {
    const std::string s = testsupport::ReadFileBytes(file);
    return Bytes(s.begin(), s.end());
}

// What one nested part dialog was given, and what the test did with it.
struct PartSeen {
    uint8_t kind = 0;
    uint32_t length = 0;
    Bytes head;  // its first bytes
    uint8_t calibration0 = 0;
};

class MemoryRead : public RecordDialogTest {
  protected:
    void SetUp() override {
        RecordDialogTest::SetUp();
        answer = true;
        RegisterDeviceDataViewer();
        for (ViewerFamily f : {ViewerFamily::Flowmeter, ViewerFamily::Defectoscope})
            RegisterViewerMaker(f, [](const DeviceRecord&) {
                keptViewers.push_back(std::make_unique<KeptViewer>());
                return keptViewers.back().get();
            });
        RecordInHand.RecordSerialNumber = 0;
        RecordInHand.RecordTitle = "до чтения";
    }
    void CloseWindows() override {
        for (TDATADEVVIS* v : DataViewers()) v->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        keptViewers.clear();
        for (ViewerFamily f : {ViewerFamily::Flowmeter, ViewerFamily::Defectoscope})
            RegisterViewerMaker(f, {});
    }
    std::string Question(const std::string& caption, const std::string& text) override {
        return caption + ": " + text;
    }
    void Told() override {
        statusAtMessage.push_back(SAVEDATSETUP ? SAVEDATSETUP->PERCENTSAVE->text().toStdString()
                                               : std::string());
    }

    // Answers the nested part dialogs: the next of partAnswers (true saves
    // the part as "partN", false closes its dialog; saves when none is
    // left), and runs the actions the test queued in `during`.
    void Drive() override {
        if (during) during();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<TSAVEDATSETUP*>(w);
            if (!d || !d->isVisible() || d->Mode() == kRecordModeReadDevice || !d->StartUpDone() ||
                handled_.count(d))
                continue;
            handled_.insert(d);
            QObject::connect(d, &QObject::destroyed, [this, d] { handled_.erase(d); });
            PartSeen seen{d->Mode(), RecordInHand.RecordDumpLength,
                          Bytes(RecordInHand.RecordDump.begin(),
                                RecordInHand.RecordDump.begin() +
                                    std::min<ptrdiff_t>(RecordInHand.RecordDumpLength, 8)),
                          RecordInHand.DeviceCalibrationBlock[0]};
            parts.push_back(seen);
            const bool save = parts.size() > partAnswers.size() || partAnswers[parts.size() - 1];
            if (save) {
                d->AREA->setText("А");
                d->BOREHOLE->setText("С");
                d->RECORD->setText(QString("part%1").arg(parts.size()));
                d->OKBtnClick();
            } else {
                d->CancelBtnClick();
            }
        }
    }

    fs::path Record(const std::string& name) const {
        return DataFolder / "База" / "А" / "С" / (name + ".dev");
    }
    bool NoRecordFiles() const {
        return !fs::exists(DataFolder / "База" / "А") ||
               fs::is_empty(DataFolder / "База" / "А" / "С");
    }

    std::vector<std::string> statusAtMessage;
    std::vector<bool> partAnswers;
    std::vector<PartSeen> parts;
    std::function<void()> during;

  private:
    std::set<QWidget*> handled_;
};

// Where a block of the record file before the dump comes from: the clock at
// the read, the instrument's replies (calibration table, periods, counts,
// set-up), or bytes the program writes itself.
enum class From { Clock, Table, Periods, Counts, Setup, Written };

// One block: length bytes of its source from offset (or the bytes written),
// after a length word or not.
struct FileBlock {
    From from;
    size_t length;
    size_t offset = 0;
    bool lengthWord = true;
    Bytes written = {};
};

// The window a read record opens in: "Данные", a viewer of its own family,
// or none.
// Scenario: the viewers ФЕЛ-НМ-АД's converter opens, one per scenario, with
// no copy of the record.
enum class Window { Data, Own, Scenario, None };

// The record's title after the read: "Прибор <model> №<n>" with n the dump's
// byte at the offset given, or not checked.
constexpr int kTitleUnchecked = -1;

struct InstrumentRead {
    const char* model;
    Bytes sent;  // by the program, in order
    std::vector<FileBlock> blocks;
    Window window;
    int titleByte = kTitleUnchecked;
};

const FileBlock kClock{From::Clock, 4};
const FileBlock kTable{From::Table, 256};
const FileBlock kPeriods{From::Periods, 8};
const FileBlock kCounts{From::Counts, 24};

// The start-up asks for the link test's table (17) and the number (19, or
// 110); then come the model's own replies, the length and the stream (4),
// and the table again (17).
const InstrumentRead kInstrumentReads[] = {
    {"ГОЗ", {17, 19, 11, 9, 4, 17}, {kClock, kTable, kPeriods, kCounts}, Window::Data, 5},
    {"КЕБ4", {17, 19, 11, 9, 4, 17}, {kClock, kTable, kPeriods, kCounts}, Window::Data, 7},
    {"КЕБ3", {17, 19, 11, 9, 4, 17}, {kClock, kTable, kPeriods, kCounts}, Window::Data},
    {"КЕБ3-150", {17, 19, 11, 9, 4, 17}, {kClock, kTable, kPeriods, kCounts}, Window::Data},
    {"ЛОФ-И", {17, 19, 11, 9, 4, 17}, {kClock, kTable, kPeriods, kCounts}, Window::Data},
    {"ЛОФ-И2", {17, 19, 11, 9, 4, 17}, {kClock, kTable, kPeriods, kCounts}, Window::Data, 7},
    // The 25th count byte in a block of its own.
    {"ДОНК-5",
     {17, 19, 11, 9, 4, 17},
     {kClock, kTable, kPeriods, kCounts, {From::Counts, 1, 24}},
     Window::Data,
     9},
    {"ДОНК-3",
     {17, 19, 11, 9, 4, 17},
     {kClock, kTable, kPeriods, kCounts, {From::Counts, 1, 24}},
     Window::Data},
    // ДОНК-5.2 keeps its table in its memory; its time has no length word.
    {"ДОНК-5.2", {17, 19, 4}, {{From::Clock, 4, 0, false}}, Window::Data},
    {"ПЕЛ-32", {17, 19, 9, 4, 17}, {kClock, kTable, {From::Counts, 25}}, Window::Data},
    {"ПЕЛ-32М", {17, 19, 9, 4, 17}, {kClock, kTable, {From::Counts, 25}}, Window::Data},
    {"ГК", {17, 19, 9, 4, 17}, {kClock, kTable, {From::Counts, 25}}, Window::Data, 3},
    // ТЕВО-42 is asked no periods: the file holds eight ones.
    {"ТЕВО-42",
     {17, 19, 9, 4, 17},
     {kClock, kTable, {From::Written, 8, 0, true, Bytes(8, 1)}, kCounts},
     Window::Data,
     21},
    {"РАСХОДОМЕР",
     {17, 19, 24, 22, 11, 9, 4, 17},
     {kClock, kTable, kPeriods, kCounts},
     Window::Own},
    {"ФЕЛ-А", {17, 19, 't', 4}, {kClock, {From::Setup, 14}}, Window::Own},
    {"ФЕЛ-НМ-АС", {17, 19, 't', 4}, {kClock, {From::Setup, 14}}, Window::Own},
    {"ФЕЛ-ОРП1", {17, 19, 4}, {kClock}, Window::Own},
    {"ФЕЛ-НМ-АД", {17, 110, 4}, {kClock}, Window::Scenario},
};

// Every profile: the bytes the program sent in order, the record file block
// by block, the title, and the window the record opens in.
TEST_F(MemoryRead, EveryInstrumentIsReadStoredAndShown) {
    for (const devsim::ByteMemoryProfile& p : devsim::ByteMemoryProfiles()) {
        const std::string model = p.instrument;
        SCOPED_TRACE(model);
        const auto c = std::find_if(std::begin(kInstrumentReads), std::end(kInstrumentReads),
                                    [&](const InstrumentRead& r) { return r.model == model; });
        ASSERT_NE(c, std::end(kInstrumentReads)) << "no expected read of " << model;
        auto sim = devsim::MakeByteMemoryModel(p.name);
        sim->counts[24] = 0x07;
        const Bytes memory = sim->memory;
        const Bytes table(sim->calibrationTable.begin(), sim->calibrationTable.end());
        const Bytes periods(sim->periods.begin(), sim->periods.end());
        const Bytes counts(sim->counts.begin(), sim->counts.end());
        const Bytes setup(sim->setup.begin(), sim->setup.end());
        SimulatedPort port(std::move(sim), kLineFormat8N1);
        messages.clear();
        questions.clear();
        RecordInHand.RecordTitle = "до чтения";

        const auto before = uint32_t(std::time(nullptr));
        const std::string result = Read(model);
        const auto after = uint32_t(std::time(nullptr));
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_TRUE(questions.empty());
        EXPECT_EQ(result, "filenew&" + Record("r1").string());
        EXPECT_EQ(port.sim().Received(), c->sent);

        // The file: signature, model in Windows-1251, empty text, the blocks,
        // the dump.
        const Bytes file = FileBytes(Record("r1"));
        size_t at = 0;
        auto next = [&](size_t n) {
            const size_t from = std::min(at, file.size()), to = std::min(at + n, file.size());
            at += n;
            return Bytes(file.begin() + ptrdiff_t(from), file.begin() + ptrdiff_t(to));
        };
        auto word = [&] {
            const Bytes w = next(4);
            return w.size() == 4 ? U32(w, 0) : ~0u;
        };
        Bytes head(std::begin("Version2.0"), std::end("Version2.0"));
        const std::string cp = grafon::ToCp1251(model);
        head.insert(head.end(), cp.begin(), cp.end());
        head.insert(head.end(), {0, 0});
        EXPECT_EQ(next(head.size()), head);
        for (size_t k = 0; k < c->blocks.size(); ++k) {
            SCOPED_TRACE("block " + std::to_string(k));
            const FileBlock& b = c->blocks[k];
            if (b.lengthWord) {
                EXPECT_EQ(word(), b.length);
            }
            if (b.from == From::Clock) {
                ASSERT_EQ(b.length, 4u);
                const uint32_t time = word();
                EXPECT_GE(time, before);
                EXPECT_LE(time, after);
                continue;
            }
            const Bytes& source = b.from == From::Table     ? table
                                  : b.from == From::Periods ? periods
                                  : b.from == From::Counts  ? counts
                                  : b.from == From::Setup   ? setup
                                                            : b.written;
            ASSERT_LE(b.offset + b.length, source.size());
            EXPECT_EQ(next(b.length), Bytes(source.begin() + ptrdiff_t(b.offset),
                                            source.begin() + ptrdiff_t(b.offset + b.length)));
        }
        EXPECT_EQ(word(), memory.size());
        EXPECT_EQ(next(memory.size()), memory);
        EXPECT_EQ(at, file.size()) << "nothing after the dump";

        // Each window keeps the dump as read.
        const std::vector<TDATADEVVIS*> data = DataViewers();
        EXPECT_EQ(data.size(), c->window == Window::Data ? 1u : 0u);
        EXPECT_EQ(keptViewers.size(), c->window == Window::None   ? 0u
                                      : c->window == Window::Data ? 0u
                                                                  : 1u);
        if (c->window == Window::Scenario && !keptViewers.empty()) {
            EXPECT_TRUE(keptViewers[0]->Record().RecordDump.empty());
        }
        const DeviceRecord* copy = !data.empty() ? &data[0]->Record()
                                   : !keptViewers.empty() && c->window == Window::Own
                                       ? &keptViewers[0]->Record()
                                       : nullptr;
        if (copy) {
            EXPECT_EQ(copy->RecordDump, memory);
            EXPECT_EQ(copy->ModelName, model);
            EXPECT_EQ(copy->RecordArea, "А");
        }
        // The gauges' codes come out as the instrument recorded them.
        if (!data.empty() && FindInstrument(model)->gauge) {
            const std::vector<devsim::GaugeSample>& put =
                devsim::GaugeSurveys(model == "ГОЗ").samples;
            const std::vector<float> codes = Values(data[0]->Curve("TАЦП"));
            // The cut heads of ЛОФ-И and ЛОФ-И2 take the last record with them.
            ASSERT_EQ(codes.size(), put.size() - (model.starts_with("ЛОФ-И") ? 1 : 0));
            for (size_t k = 0; k < codes.size(); ++k)
                EXPECT_EQ(codes[k], put[k].temperatureCode) << k;
        }
        // ТЕВО-42 converts every record; the gamma tools all but the last.
        if (model == "ТЕВО-42") {
            ASSERT_EQ(data.size(), 1u);
            const std::vector<devsim::TevoSample>& put = devsim::TevoWellSurvey().samples;
            const std::vector<float> codes = Values(data[0]->Curve("ГКАЦП"));
            ASSERT_EQ(codes.size(), put.size());
            for (size_t k = 0; k < codes.size(); ++k) EXPECT_EQ(codes[k], put[k].gammaCode) << k;
        }
        if (model == "ГК" || model.starts_with("ПЕЛ-32")) {
            ASSERT_EQ(data.size(), 1u);
            const std::vector<float> codes = Values(data[0]->Curve("ГКАЦП"));
            ASSERT_EQ(codes.size(), 199u);
            for (size_t k = 0; k < codes.size(); ++k) EXPECT_EQ(codes[k], 500 + k) << k;
        }
        // ДОНК-5.2: the pressure of every second its schedule takes one.
        if (model == "ДОНК-5.2") {
            ASSERT_EQ(data.size(), 1u);
            DATAFLOAT* curve = data[0]->Curve("PАЦП");
            ASSERT_NE(curve, nullptr);
            ASSERT_GT(curve->NumbElements(), 200u);
            for (unsigned long e = 1; e < curve->NumbElements(); ++e) {
                const float minute = curve->GetIndex(e, 1);
                ASSERT_EQ(DATAFLOAT::ReadValue(curve->GetData(e, 1)),
                          devsim::GaugeSurveySampleAt(minute).pressureCode)
                    << minute;
            }
        }
        if (c->titleByte != kTitleUnchecked) {
            EXPECT_EQ(RecordInHand.RecordTitle,
                      "Прибор " + model + " №" + std::to_string(memory[c->titleByte]));
        }
        EXPECT_TRUE(RecordInHand.RecordDump.empty());
        for (TDATADEVVIS* v : data) v->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        keptViewers.clear();
        fs::remove(Record("r1"));
    }
}

// What a gauge's memory shows in "Данные": the two well surveys it
// recorded, ten hours of them, the pressure and the temperatures as the
// instrument's own calibration table gives them, and every code inside that
// table's points.
TEST_F(MemoryRead, GaugeMemoryShowsTwoWellSurveys) {
    for (const devsim::ByteMemoryProfile& p : devsim::ByteMemoryProfiles()) {
        const std::string model = p.instrument;
        const Instrument* row = FindInstrument(model);
        if (!row || !row->gauge) continue;
        SCOPED_TRACE(model);
        const bool goz = model == "ГОЗ";
        const devsim::GaugeSurvey& survey = devsim::GaugeSurveys(goz);
        SimulatedPort port(devsim::MakeByteMemoryModel(p.name), kLineFormat8N1);
        Read(model);
        EXPECT_TRUE(messages.empty()) << messages.front();
        const std::vector<TDATADEVVIS*> data = DataViewers();
        ASSERT_EQ(data.size(), 1u);
        const std::vector<float> time = Values(data[0]->Curve("Время"));
        const std::vector<float> t = Values(data[0]->Curve("T"));
        const std::vector<float> pressure = Values(data[0]->Curve("P"));
        ASSERT_GT(time.size(), 100u);
        EXPECT_GT(time.back(), 9 * 60.0f);
        ASSERT_EQ(t.size(), time.size());
        ASSERT_EQ(pressure.size(), goz ? 0u : time.size());
        // Up to the deepest bottom twice: once to 2000 m, then to 1200 m.
        int descents = 0;
        float deepest = 0;
        for (size_t k = 0; k < time.size(); ++k) {
            const devsim::GaugeSurveyPoint& s = survey.stated[k];
            ASSERT_NEAR(time[k], s.minute, 1e-3) << k;
            ASSERT_NEAR(t[k], s.temperature, 0.06) << k;
            if (!goz) {
                ASSERT_NEAR(pressure[k], s.pressure, 0.01) << k;
            }
            if (k > 0 && s.depth > 0 && survey.stated[k - 1].depth == 0) ++descents;
            deepest = std::max(deepest, s.depth);
        }
        EXPECT_EQ(descents, 2);
        EXPECT_EQ(deepest, 2000.0f);
        if (!goz) {
            EXPECT_GT(*std::max_element(pressure.begin(), pressure.end()), 20.0f);
        }
        for (const devsim::GaugeSample& s : survey.samples) {
            EXPECT_GE(s.temperatureCode, 1000);
            EXPECT_LE(s.temperatureCode, 2000);
            EXPECT_GE(s.pressureCode, 10000u);
            EXPECT_LE(s.pressureCode, 30000u);
        }
        CloseWindows();
        RegisterDeviceDataViewer();
    }
}

// What ТЕВО-42's memory shows in "Данные": its well survey, every curve as
// the instrument's own table gives the codes recorded: down to 1500 m, the
// pressure building up during the hour at the bottom, the temperature
// between the surface's and the bottom's, gamma in the shale beds, oil and
// water told apart by the resistivity and the dielectric ratio; and every
// code inside that table's points.
TEST_F(MemoryRead, TevoMemoryShowsItsWellSurvey) {
    const devsim::TevoSurvey& survey = devsim::TevoWellSurvey();
    SimulatedPort port(devsim::MakeByteMemoryModel("tevo42-memory"), kLineFormat8N1);
    Read("ТЕВО-42");
    EXPECT_TRUE(messages.empty()) << messages.front();
    const std::vector<TDATADEVVIS*> data = DataViewers();
    ASSERT_EQ(data.size(), 1u);
    using Point = devsim::TevoSurveyPoint;
    const struct {
        const char* curve;
        float Point::*stated;
        float tolerance;
    } channels[] = {
        {"Время", &Point::minute, 1e-3f},   {"P", &Point::pressure, 0.01f},
        {"T", &Point::temperature, 0.06f},  {"TP", &Point::pressureTemperature, 0.06f},
        {"ГК", &Point::gamma, 1e-3f},       {"РЕЗ", &Point::resistivity, 0.02f},
        {"Д", &Point::permittivity, 0.01f},
    };
    std::map<std::string, std::vector<float>> shown;
    for (const auto& c : channels) {
        SCOPED_TRACE(c.curve);
        const std::vector<float> values = Values(data[0]->Curve(c.curve));
        ASSERT_EQ(values.size(), survey.stated.size());
        for (size_t k = 0; k < values.size(); ++k)
            ASSERT_NEAR(values[k], survey.stated[k].*c.stated, c.tolerance) << k;
        shown[c.curve] = values;
    }
    auto range = [&](const char* curve) {
        const auto [low, high] = std::minmax_element(shown[curve].begin(), shown[curve].end());
        return std::pair{*low, *high};
    };
    // Two and a half hours and more, a record a second.
    EXPECT_GT(shown["Время"].back(), 150.0f);
    // At the bottom: 1500 m of water and the build-up, 1.8 MPa at most.
    const auto [pLow, pHigh] = range("P");
    EXPECT_NEAR(pLow, 0.1f, 0.01f);
    EXPECT_GT(pHigh, 0.1f + 0.00981f * 1500 + 1.5f);
    EXPECT_LT(pHigh, 0.1f + 0.00981f * 1500 + 1.8f + 0.01f);
    const auto [tLow, tHigh] = range("T");
    EXPECT_NEAR(tLow, 15.0f, 0.1f);
    EXPECT_GT(tHigh, 50.0f);
    EXPECT_LT(tHigh, 15.0f + 0.025f * 1500 + 0.1f);
    const auto [gLow, gHigh] = range("ГК");
    EXPECT_LT(gLow, 5.5f);
    EXPECT_GT(gHigh, 13.0f);
    // Oil above the water: high resistance and a low ratio, then the other way.
    const auto [rLow, rHigh] = range("РЕЗ");
    EXPECT_LT(rLow, 3.0f);
    EXPECT_GT(rHigh, 55.0f);
    const auto [dLow, dHigh] = range("Д");
    EXPECT_LT(dLow, 7.0f);
    EXPECT_GT(dHigh, 70.0f);
    for (const devsim::TevoSample& s : survey.samples) {
        EXPECT_GE(s.temperatureCode, 1000);
        EXPECT_LE(s.temperatureCode, 2000);
        EXPECT_GE(s.pressureTemperatureCode, 1000);
        EXPECT_LE(s.pressureTemperatureCode, 2000);
        EXPECT_GE(s.pressureCode, 10000u);
        EXPECT_LE(s.pressureCode, 30000u);
        EXPECT_LE(s.gammaCode, 60000u);
        EXPECT_GE(s.resistivityCode, 100);
        EXPECT_LE(s.resistivityCode, 4100);
        EXPECT_GE(s.dielectric2, s.dielectric1);
        EXPECT_LE(s.dielectric2, 3 * s.dielectric1);
    }
}

// The Latin spellings read as their Cyrillic twins, and keep their name.
TEST_F(MemoryRead, LatinNamesReadLikeTheirTwins) {
    const struct {
        const char* profile;
        const char* model;
        Bytes sent;
    } cases[] = {{"fel-a-memory", "FEL-A", {17, 19, 't', 4}},
                 {"fel-nm-ad-memory", "FEL-NM-AD", {17, 110, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        SimulatedPort port(devsim::MakeByteMemoryModel(c.profile), kLineFormat8N1);
        messages.clear();
        Read(c.model);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(port.sim().Received(), c.sent);
        const Version2Parse parsed = ParseVersion2Record(FileBytes(Record("r1")));
        EXPECT_EQ(parsed.status, Version2Parse::Status::Read);
        EXPECT_EQ(parsed.head.model, c.model);
        fs::remove(Record("r1"));
        keptViewers.clear();
    }
}

TEST_F(MemoryRead, FlowmeterCountersAreNeverWrittenBack) {
    SimulatedPort port(devsim::MakeByteMemoryModel("flowmeter-memory"), kLineFormat8N1);
    // The total starts from 0 with every read, whatever it was.
    RecordInHand.FlowmeterTimeTotal = 77;
    Read("РАСХОДОМЕР");
    const uint32_t total = RecordInHand.FlowmeterTimeTotal;
    RecordInHand.FlowmeterTimeTotal = 1000000;
    Read("РАСХОДОМЕР");
    EXPECT_EQ(RecordInHand.FlowmeterTimeTotal, total);
    EXPECT_LT(total, 1000000u);
    const Bytes sent = port.sim().Received();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 23), 0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 21), 0);
    EXPECT_TRUE(port.sim().WithModel([](devsim::Model& m) {
        return static_cast<devsim::ByteMemoryModel&>(m).received.empty();
    }));
}

// The ЛОФ-И dump converted whole loses its head while the viewer keeps it.
TEST_F(MemoryRead, LofIConvertsWithoutItsHeadAndTheViewerKeepsTheDumpAsRead) {
    auto sim = devsim::MakeByteMemoryModel("lof-i-memory");
    const Bytes memory = sim->memory;
    SimulatedPort port(std::move(sim), kLineFormat8N1);
    Read("ЛОФ-И");
    EXPECT_EQ(RecordInHand.RecordTitle, "Прибор ЛОФ-И №42");
    const std::vector<TDATADEVVIS*> data = DataViewers();
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0]->Record().RecordDumpLength, memory.size());
    EXPECT_EQ(data[0]->Record().RecordDump, memory);
}

TEST_F(MemoryRead, ModelWithoutARowIsToldAndReadsNothing) {
    for (const char* model : {"ШУМОМЕР", "ЛОФ", "КЕБ", "ФЕЛ-ОРП"}) {
        SCOPED_TRACE(model);
        messages.clear();
        Read(model);
        // After the start-up's "Ошибка связи": no instrument is there.
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(),
                  std::string("Память прибора ") + model + " не читается из прибора");
        EXPECT_TRUE(NoRecordFiles());
    }
}

// Failures before and during the stream: a message that says which step and
// how much came, no file, nothing converted, the dialog closed.
TEST_F(MemoryRead, FailedReadsWriteNothingAndSayWhy) {
    using devsim::Fault;
    using devsim::FaultKind;
    struct Case {
        const char* what;
        std::function<void(devsim::ByteMemoryModel&)> model;
        std::optional<Fault> fault;
        std::string message;
        std::string status;
    };
    const auto keep = [](devsim::ByteMemoryModel&) {};
    const Case cases[] = {
        {"silence to 11", keep, Fault{FaultKind::NoReply, 11},
         "Ошибка связи: на команду 11 прибор ответил 0 байт из 8", kStatusPreparing},
        {"short reply to 9", keep, Fault{.kind = FaultKind::ShortReply, .code = 9, .keepBytes = 10},
         "Ошибка связи: на команду 9 прибор ответил 10 байт из 24", kStatusPreparing},
        {"short length", keep, Fault{.kind = FaultKind::ShortReply, .code = 4, .keepBytes = 2},
         "Ошибка связи: длина памяти не получена (получено 2 байт из 3)", kStatusPreparing},
        {"length 0", [](devsim::ByteMemoryModel& m) { m.announcedLength = 0; }, std::nullopt,
         "Память прибора пуста: прибор сообщил длину 0", kStatusDone},
        {"stream stops after 1000 of 2000",
         [](devsim::ByteMemoryModel& m) {
             m.memory = Image(2000);
             m.streamStopsAfter = 1000;
         },
         std::nullopt, "Ошибка чтения: из прибора прочитано 1000 из 2000 байт", kStatusReadError},
        {"length above the buffer",
         [](devsim::ByteMemoryModel& m) { m.announcedLength = kByteMemoryBufferA + 1; },
         std::nullopt,
         "Ошибка чтения: прибор сообщил длину памяти 2162689 байт, больше 2162688 байт, которые "
         "он может хранить; память не прочитана",
         kStatusReadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto sim = devsim::MakeByteMemoryModel("keb4-memory");
        c.model(*sim);
        SimulatedPort port(std::move(sim), kLineFormat8N1);
        if (c.fault) port.sim().AddFault(*c.fault);
        messages.clear();
        statusAtMessage.clear();
        Read("КЕБ4");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.message);
        EXPECT_EQ(statusAtMessage[0], c.status);
        EXPECT_TRUE(NoRecordFiles());
        EXPECT_TRUE(DataViewers().empty());
        EXPECT_TRUE(RecordInHand.RecordDump.empty());
    }
}

// An instrument that prepares a while answers all the same.
TEST_F(MemoryRead, LateLengthIsWaitedFor) {
    auto sim = devsim::MakeByteMemoryModel("keb4-memory");
    sim->preparingMs = 1500;
    SimulatedPort port(std::move(sim), kLineFormat8N1);
    Read("КЕБ4");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(fs::exists(Record("r1")));
}

// A record file that cannot be written is told; the memory read is still
// converted and shown.
TEST_F(MemoryRead, UnwritableRecordIsToldAndStillShown) {
    auto sim = devsim::MakeByteMemoryModel("keb4-memory");
    const Bytes memory = sim->memory;
    SimulatedPort port(std::move(sim), kLineFormat8N1);
    {
        testsupport::FileSizeLimit limit(100);
        Read("КЕБ4");
    }
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(fs::exists(Record("r1")));
    const std::vector<TDATADEVVIS*> data = DataViewers();
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0]->Record().RecordDump, memory);
}

// A short calibration table is not mixed with the previous record's.
TEST_F(MemoryRead, ShortCalibrationIsClearedAndTold) {
    auto sim = devsim::MakeByteMemoryModel("keb4-memory");
    const std::array<uint8_t, 256> table = sim->calibrationTable;
    SimulatedPort port(std::move(sim), kLineFormat8N1);
    // The link test's table is whole; the one after the read is cut.
    port.sim().AddFault(
        {.kind = devsim::FaultKind::ShortReply, .code = 17, .skip = 1, .keepBytes = 100});
    RecordInHand.DeviceCalibrationBlock.fill(0xEE);
    Read("КЕБ4");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "Калибровка прибора прочитана не полностью: 100 байт из 256; остальные байты "
              "таблицы нулевые");
    const Version2Parse parsed = ParseVersion2Record(FileBytes(Record("r1")));
    ASSERT_EQ(parsed.status, Version2Parse::Status::Read);
    EXPECT_TRUE(std::equal(table.begin(), table.begin() + 100, parsed.head.calibration.begin()));
    EXPECT_TRUE(std::all_of(parsed.head.calibration.begin() + 100, parsed.head.calibration.end(),
                            [](uint8_t b) { return b == 0; }));
}

ProgressChannel* VisibleProgress() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TProgressForm*>(w); f && f->isVisible())
            return f->Channel().get();
    return nullptr;
}

void PressBreak() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TProgressForm*>(w); f && f->isVisible())
            QTest::mouseClick(f->ButtonBreak, Qt::LeftButton);
}

// "Прервать" while the instrument prepares and while it streams: the read
// stops there, and nothing is written.
TEST_F(MemoryRead, BreakStopsTheReadInTheWaitAndInTheStream) {
    {
        SCOPED_TRACE("the wait for the length");
        SimulatedPort port(devsim::MakeByteMemoryModel("keb4-memory"), kLineFormat8N1);
        port.sim().AddFault({.kind = devsim::FaultKind::Hold, .code = 4});
        bool pressed = false;
        during = [&] {
            const Bytes got = port.sim().Received();
            if (!pressed && std::count(got.begin(), got.end(), 4) && VisibleProgress()) {
                pressed = true;
                PressBreak();
            }
        };
        Read("КЕБ4");
        during = nullptr;
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(NoRecordFiles());
        port.sim().Release();
    }
    {
        SCOPED_TRACE("the stream");
        auto sim = devsim::MakeByteMemoryModel("keb4-memory", Image(200000));
        SimulatedPort port(std::move(sim), kLineFormat8N1);
        port.sim().SetPacing(460800, 10);
        bool pressed = false;
        during = [&] {
            ProgressChannel* c = VisibleProgress();
            if (!pressed && c && c->Text().starts_with("Из прибора прочитано")) {
                pressed = true;
                PressBreak();
            }
        };
        Read("КЕБ4");
        during = nullptr;
        EXPECT_TRUE(pressed);
        EXPECT_LT(port.sim().Line().sent, 3u + 200000u);
        EXPECT_TRUE(NoRecordFiles());
        EXPECT_TRUE(DataViewers().empty());
    }
}

Bytes PartDump(const fs::path& file) {
    const Bytes bytes = FileBytes(file);
    const Version2Parse parsed = ParseVersion2Record(bytes);
    EXPECT_EQ(parsed.status, Version2Parse::Status::Read) << file;
    return Bytes(bytes.begin() + ptrdiff_t(parsed.dumpOffset),
                 bytes.begin() + ptrdiff_t(parsed.dumpOffset + parsed.dumpLength));
}

std::vector<uint32_t> Lengths(const std::vector<PartSeen>& parts) {
    std::vector<uint32_t> out;
    for (const PartSeen& p : parts) out.push_back(p.length);
    return out;
}

// ГОЗ with five 0x11 at 300 of 600 bytes: split on Yes into two parts of
// 300, the second starting with the separator; whole on No; a part closed
// saves nothing and the next one follows; a separator off the record
// positions is not seen.
TEST_F(MemoryRead, GozMemoryOfTwoRecordingsIsSplitOnYes) {
    const std::string question =
        "Предупреждение: В приборе обнаружено более одной записи. Разделить записи ?";
    struct Case {
        const char* what;
        size_t separatorAt;
        bool answer;
        std::vector<bool> partAnswers;
        std::vector<uint32_t> parts;  // lengths of the parts offered
        std::vector<int> saved;       // the part files written (1-based)
    };
    const Case cases[] = {
        {"Yes", 300, true, {}, {300, 300}, {1, 2}},
        {"No", 300, false, {}, {}, {}},
        {"Yes, the first part closed", 300, true, {false, true}, {300, 300}, {2}},
        {"separator at 301", 301, true, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes memory = Image(600, {{c.separatorAt, 5}});
        SimulatedPort port(devsim::MakeByteMemoryModel("goz-memory", memory), kLineFormat8N1);
        questions.clear();
        parts.clear();
        answer = c.answer;
        partAnswers = c.partAnswers;
        Read("ГОЗ");
        EXPECT_EQ(questions, c.separatorAt == 300 ? std::vector<std::string>{question}
                                                  : std::vector<std::string>{});
        EXPECT_EQ(Lengths(parts), c.parts);
        for (const PartSeen& p : parts) EXPECT_EQ(p.kind, kPartGoz);
        for (int k : {1, 2}) {
            const fs::path file = Record("part" + std::to_string(k));
            const bool saved = std::count(c.saved.begin(), c.saved.end(), k) > 0;
            ASSERT_EQ(fs::exists(file), saved) << k;
            if (saved) {
                EXPECT_EQ(PartDump(file),
                          Bytes(memory.begin() + 300 * (k - 1), memory.begin() + 300 * k));
            }
        }
        if (c.parts.size() == 2) {
            EXPECT_EQ(parts[1].head, Bytes({0x11, 0x11, 0x11, 0x11, 0x11, 0x2D, 0x3A, 0x47}));
        }
        // The read memory is stored whole either way.
        EXPECT_EQ(PartDump(Record("r1")), memory);
        const std::vector<TDATADEVVIS*> viewers = DataViewers();
        ASSERT_EQ(viewers.size(), c.saved.size() + (c.parts.empty() ? 1 : 0));
        if (c.parts.empty()) {
            EXPECT_EQ(viewers[0]->Record().RecordDumpLength, 600u);
        }
        for (TDATADEVVIS* v : viewers) v->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fs::remove_all(DataFolder / "База" / "А");
    }
}

// ТЕВО-42: a separator right after the first record drops that record; the
// parts begin with their separator. ФЕЛ-НМ-АД: told, never asked, always split.
TEST_F(MemoryRead, TevoDropsItsFirstRecordAndFelNmAdAlwaysSplits) {
    struct Case {
        const char* profile;
        const char* model;
        Bytes memory;
        std::vector<uint32_t> parts;
        uint8_t kind;
        std::vector<std::string> questions, messages;
    };
    const Case cases[] = {
        {"tevo42-memory",
         "ТЕВО-42",
         Image(220, {{22, 4}, {110, 4}}),
         {88, 110},
         kPartTevo42,
         {"Предупреждение: В приборе обнаружено более одной записи. Разделить записи ?"},
         {}},
        {"fel-nm-ad-memory",
         "ФЕЛ-НМ-АД",
         Image(3000, {{1000, 8}}),
         {1000, 2000},
         kPartFelNmAd,
         {},
         {"В приборе обнаружено более одной записи."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        SimulatedPort port(devsim::MakeByteMemoryModel(c.profile, c.memory), kLineFormat8N1);
        questions.clear();
        messages.clear();
        parts.clear();
        answer = true;
        Read(c.model);
        EXPECT_EQ(questions, c.questions);
        // ФЕЛ-НМ-АД's parts of a plain signal are converted as programs too,
        // and what that finds is told after the split.
        ASSERT_GE(messages.size(), c.messages.size());
        EXPECT_EQ(std::vector<std::string>(messages.begin(),
                                           messages.begin() + ptrdiff_t(c.messages.size())),
                  c.messages);
        if (c.kind != kPartFelNmAd) {
            EXPECT_EQ(messages.size(), c.messages.size());
        }
        EXPECT_EQ(Lengths(parts), c.parts);
        for (const PartSeen& p : parts) EXPECT_EQ(p.kind, c.kind);
        ASSERT_EQ(parts.size(), 2u);
        // ТЕВО-42's first part begins with the separator that ended the dropped record.
        EXPECT_EQ(parts[0].head[0] == 0x11, c.kind == kPartTevo42);
        EXPECT_EQ(parts[1].head[0], 0x11);
        EXPECT_EQ(PartDump(Record("part2")).size(), c.parts.back());
        fs::remove_all(DataFolder / "База" / "А");
    }
}

// The nested part dialogs of a read clear the first calibration byte when
// they start; every part file holds the table as the instrument gave it.
TEST_F(MemoryRead, PartFilesKeepTheInstrumentsCalibrationTable) {
    const struct {
        const char* profile;
        const char* model;
        size_t separatorAt, run;
    } cases[] = {{"lof-i-memory", "ЛОФ-И", 1000, 7},
                 {"lof-i2-memory", "ЛОФ-И2", 1000, 7},
                 {"tevo42-memory", "ТЕВО-42", 1100, 4},
                 {"keb4-memory", "КЕБ4", 1000, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        auto sim = devsim::MakeByteMemoryModel(c.profile);
        std::fill_n(sim->memory.begin() + ptrdiff_t(c.separatorAt), c.run, uint8_t(0x11));
        const std::array<uint8_t, 256> table = sim->calibrationTable;
        ASSERT_NE(table[0], 0);
        SimulatedPort port(std::move(sim), kLineFormat8N1);
        parts.clear();
        answer = true;
        Read(c.model);
        ASSERT_EQ(parts.size(), 2u);
        for (int k : {1, 2}) {
            const Version2Parse parsed =
                ParseVersion2Record(FileBytes(Record("part" + std::to_string(k))));
            EXPECT_EQ(parsed.head.calibration, table) << k;
        }
        for (TDATADEVVIS* v : DataViewers()) v->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fs::remove_all(DataFolder / "База" / "А");
    }
}

// One part saved from a record in hand (a file's): what each kind titles it,
// what reaches the converter and what the viewer keeps.
class PartSave : public MemoryRead {
  protected:
    // The part dump: a signal with the title bytes 3, 5, 7 and 9 marked.
    void Hold(const std::string& model, Bytes dump) {
        DeviceModelName = model;
        const Instrument* row = FindInstrument(model);
        DeviceRecordSize = row && row->recordSize ? *row->recordSize : 0;
        RecordSource = kRecordFromFile;
        RecordInHand.RecordDump = std::move(dump);
        RecordInHand.RecordDumpLength = uint32_t(RecordInHand.RecordDump.size());
        RecordInHand.RecordTitle = "до части";
        SAVEDATSETUP = nullptr;
    }
    static Bytes Marked(size_t size) {
        Bytes b = Image(size);
        b[3] = 55;
        b[5] = 66;
        b[7] = 33;
        b[9] = 44;
        return b;
    }
};

TEST_F(PartSave, KindsTitleTheirParts) {
    const struct {
        const char* model;
        uint8_t kind;
        const char* title;
    } cases[] = {
        {"КЕБ3-150", kPartKeb3, "Прибор КЕБ3 №33"},
        {"КЕБ3", kPartKeb3, "Прибор КЕБ3 №33"},
        {"ДОНК-3", kPartDonk, "Прибор ДОНК-3 №33"},
        {"ДОНК-5", kPartDonk, "Прибор ДОНК-5 №44"},
        {"ГК", kPartGk, "Прибор ГК №55"},
        {"ПЕЛ-32", kPartPel32, "Прибор ПЕЛ-32 №44"},
        {"РАСХОДОМЕР", kPartFlowmeter, "Расходомер №66"},
        {"КЕБ4", kPartKeb4, "Прибор КЕБ4 №33"},
        {"ГОЗ", kPartGoz, "до части"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Hold(c.model, Marked(800));
        parts.clear();
        ShowPartDialog(c.kind, nullptr);
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(RecordInHand.RecordTitle, c.title);
        EXPECT_EQ(PartDump(Record("part1")), Marked(800));
        fs::remove(Record("part1"));
        for (TDATADEVVIS* v : DataViewers()) v->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        keptViewers.clear();
    }
}

// The parts of a record that came from a file ask no instrument anything,
// whatever is plugged in.
TEST_F(PartSave, PartsOfAFileAskNoInstrument) {
    SimulatedPort port(devsim::MakeByteMemoryModel("keb4-memory"), kLineFormat8N1);
    RecordInHand.RecordSerialNumber = 12;
    Hold("КЕБ4", Marked(800));
    ShowPartDialog(kPartKeb4, nullptr);
    EXPECT_TRUE(port.sim().Received().empty());
    EXPECT_EQ(RecordNumberText, "№12");
}

TEST_F(PartSave, LofI2PartReachesTheConverterWithoutItsHead) {
    Hold("ЛОФ-И2", Marked(10000));
    RecordInHand.RecordStartMinutes = 123456;
    ShowPartDialog(kPartLofI2, nullptr);
    EXPECT_EQ(RecordInHand.RecordDumpLength, 9648u);
    EXPECT_EQ(RecordInHand.RecordTitle, "Прибор ЛОФ-И2 №33");
    const std::vector<TDATADEVVIS*> v = DataViewers();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]->Record().RecordDump, Marked(10000));
    EXPECT_EQ(v[0]->Record().RecordStartMinutes, 123456);
    // The converter's dump: the first 8 bytes, then everything from 352.
    const Bytes m = Marked(10000);
    EXPECT_TRUE(std::equal(m.begin() + 352, m.end(), RecordInHand.RecordDump.begin() + 8));
}

TEST_F(PartSave, LofKindsOfAnotherModelAreToldAndSaveNothing) {
    Hold("КЕБ4", Marked(800));
    ShowPartDialog(kPartLofI, nullptr);
    EXPECT_EQ(messages,
              std::vector<std::string>{"Часть записи для прибора ЛОФ-И не сохраняется как запись "
                                       "прибора КЕБ4"});
    EXPECT_FALSE(fs::exists(Record("part1")));
    EXPECT_TRUE(DataViewers().empty());
}

TEST_F(PartSave, TevoPartStartsAtItsClock) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "MSK-3", 1);
    tzset();
    Bytes dump = Marked(2200);
    const uint8_t clock[] = {0x30, 0x15, 0x12, 0x00, 0x05, 0x03, 0x21};
    std::copy(std::begin(clock), std::end(clock), dump.begin() + 12);
    Hold("ТЕВО-42", dump);
    ShowPartDialog(kPartTevo42, nullptr);
    using namespace std::chrono;
    const sys_seconds utc = sys_days{2021y / 3 / 5} + 9h + 15min + 30s;
    const long double minutes = utc.time_since_epoch().count() * (1.0L / 60.0L);
    EXPECT_EQ(RecordInHand.RecordStartMinutes, minutes);
    const std::vector<TDATADEVVIS*> v = DataViewers();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]->Record().RecordStartMinutes, minutes);
    EXPECT_EQ(v[0]->Record().RecordSize, 22);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// ДОНК-5.2: the time as four bare bytes, then the dump; the table and the
// schedule come from the dump.
TEST_F(PartSave, Donk52PartFileAndItsBlocks) {
    Bytes dump = Marked(1000);
    Hold("ДОНК-5.2", dump);
    ShowPartDialog(kPartDonk52, nullptr);
    const Bytes file = FileBytes(Record("part1"));
    Bytes head(std::begin("Version2.0"), std::end("Version2.0"));
    const std::string cp = grafon::ToCp1251("ДОНК-5.2");
    head.insert(head.end(), cp.begin(), cp.end());
    head.push_back(0);
    head.push_back(0);
    ASSERT_EQ(file.size(), head.size() + 4 + 4 + dump.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), file.begin()));
    EXPECT_EQ(U32(file, head.size() + 4), dump.size());
    EXPECT_TRUE(std::equal(dump.begin(), dump.end(), file.begin() + ptrdiff_t(head.size() + 8)));
    EXPECT_TRUE(std::equal(RecordInHand.DeviceCalibrationBlock.begin(),
                           RecordInHand.DeviceCalibrationBlock.end(), dump.begin() + 65));
    EXPECT_TRUE(std::equal(RecordInHand.RecordScheduleBlock.begin(),
                           RecordInHand.RecordScheduleBlock.end(), dump.begin() + 9));
    EXPECT_EQ(DeviceRecordSize, 0u);
}

}  // namespace
