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
#include <filesystem>
#include <functional>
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
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "link/comport.h"
#include "link/simulated_port.h"
#include "records/bytememoryread.h"
#include "records/devreadtables.h"
#include "records/recordglobals.h"
#include "records/recordparts.h"
#include "records/savedatsetup.h"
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

class MemoryRead : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!GetHeadObj()) new OBJ("PARENT", nullptr);
        RegisterDeviceDataViewer();
        for (ViewerFamily f : {ViewerFamily::Flowmeter, ViewerFamily::Defectoscope})
            RegisterViewerMaker(f, [] {
                keptViewers.push_back(std::make_unique<KeptViewer>());
                return keptViewers.back().get();
            });
        oldData_ = DataFolder;
        DataFolder = dir_ / "Данные";
        KlbBaseFolder = dir_ / "klb";
        fs::create_directories(DataFolder / "База");
        CommandLineOptions = "/all";
        delay_ = RecordDialogStartDelayMs;
        RecordDialogStartDelayMs = 0;
        show_ = ByteReadStatusShowMs;
        ByteReadStatusShowMs = 0;
        RecordSerialNumber = 0;
        RecordTitle = "до чтения";
        Io().askYesNo = [this](QWidget*, const std::string& caption, const std::string& text) {
            questions.push_back(caption + ": " + text);
            return answer;
        };
        Io().message = [this](QWidget*, const std::string&, const std::string& text, MessageKind) {
            messages.push_back(text);
            statusAtMessage.push_back(SAVEDATSETUP ? SAVEDATSETUP->PERCENTSAVE->text().toStdString()
                                                   : std::string());
        };
        driver_.setInterval(5);
        QObject::connect(&driver_, &QTimer::timeout, [this] { Drive(); });
        driver_.start();
    }
    void TearDown() override {
        driver_.stop();
        for (TDATADEVVIS* v : DataViewers()) v->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        keptViewers.clear();
        for (ViewerFamily f : {ViewerFamily::Flowmeter, ViewerFamily::Defectoscope})
            RegisterViewerMaker(f, {});
        DeleteDevReadTables();
        ResetIo();
        PortClose();
        DataFolder = oldData_;
        RecordDialogStartDelayMs = delay_;
        ByteReadStatusShowMs = show_;
    }

    // Answers the nested part dialogs: the next of partAnswers (true saves
    // the part as "partN", false closes its dialog; saves when none is
    // left), and runs the actions the test queued in `during`.
    void Drive() {
        if (during) during();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<TSAVEDATSETUP*>(w);
            if (!d || !d->isVisible() || d->Mode() == kRecordModeReadDevice || !d->StartUpDone() ||
                handled_.count(d))
                continue;
            handled_.insert(d);
            PartSeen seen{d->Mode(), RecordDumpLength,
                          Bytes(RecordDump.begin(),
                                RecordDump.begin() + std::min<ptrdiff_t>(RecordDumpLength, 8)),
                          DeviceCalibrationBlock[0]};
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

    // What search leaves for a model, then "Чтение из прибора" with the
    // place А/С/r1.
    std::string Read(const std::string& model) {
        DeviceModelName = model;
        const Instrument* row = FindInstrument(model);
        DeviceRecordSize = row && row->recordSize ? *row->recordSize : 0;
        RecordSource = kRecordFromDevice;
        TSAVEDATSETUP d(kRecordModeReadDevice);
        SAVEDATSETUP = &d;
        d.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.StartUpDone(); }, 30000));
        d.AREA->setText("А");
        d.BOREHOLE->setText("С");
        d.RECORD->setText("r1");
        d.OKBtnClick();
        EXPECT_FALSE(d.isVisible());
        SAVEDATSETUP = nullptr;
        return d.ResultPath;
    }

    fs::path Record(const std::string& name) const {
        return DataFolder / "База" / "А" / "С" / (name + ".dev");
    }
    bool NoRecordFiles() const {
        return !fs::exists(DataFolder / "База" / "А") ||
               fs::is_empty(DataFolder / "База" / "А" / "С");
    }

    testsupport::TempDir dir_;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    std::vector<std::string> statusAtMessage;
    bool answer = true;
    std::vector<bool> partAnswers;
    std::vector<PartSeen> parts;
    std::function<void()> during;

  private:
    fs::path oldData_;
    int delay_ = 0;
    int show_ = 0;
    QTimer driver_;
    std::set<QWidget*> handled_;
};

// The blocks a record file of the model holds before the dump, as the
// instrument gave them: {length word or not, bytes}; the time block is
// checked apart.
struct Block {
    bool lengthWord;
    Bytes bytes;
};

// Every profile: the bytes the program sent in order, the record file byte
// for byte, the title, and the window the record opens in.
TEST_F(MemoryRead, EveryInstrumentIsReadStoredAndShown) {
    for (const devsim::ByteMemoryProfile& p : devsim::ByteMemoryProfiles()) {
        const std::string model = p.instrument;
        SCOPED_TRACE(model);
        auto sim = devsim::MakeByteMemoryModel(p.name);
        sim->counts[24] = 0x07;
        const Bytes memory = sim->memory;
        const std::array<uint8_t, 256> table = sim->calibrationTable;
        const Bytes periods(sim->periods.begin(), sim->periods.end());
        const Bytes counts(sim->counts.begin(), sim->counts.end());
        const Bytes setup(sim->setup.begin(), sim->setup.end());
        SimulatedPort port(std::move(sim), kLineFormat8N1);
        messages.clear();
        questions.clear();
        RecordTitle = "до чтения";

        const auto before = uint32_t(std::time(nullptr));
        const std::string result = Read(model);
        const auto after = uint32_t(std::time(nullptr));
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_TRUE(questions.empty());
        EXPECT_EQ(result, "filenew&" + Record("r1").string());

        // Start-up (link test, number), the replies, 4, the calibration.
        const bool felNmAd = model == "ФЕЛ-НМ-АД";
        Bytes sent = {17, uint8_t(felNmAd ? 110 : 19)};
        Bytes exchanges;
        if (p.flowmeter) exchanges = {24, 22};
        if (p.periods) exchanges.push_back(11);
        if (p.countBytes) exchanges.push_back(9);
        if (p.setup) exchanges.push_back('t');
        sent.insert(sent.end(), exchanges.begin(), exchanges.end());
        sent.push_back(4);
        // ДОНК-5.2 keeps its table in its memory.
        if (p.calibration && model != "ДОНК-5.2") sent.push_back(17);
        EXPECT_EQ(port.sim().Received(), sent);

        // The file: signature, model in Windows-1251, empty text, blocks, dump.
        const Bytes file = FileBytes(Record("r1"));
        Bytes expected(std::begin("Version2.0"), std::end("Version2.0"));
        const std::string cp = grafon::ToCp1251(model);
        expected.insert(expected.end(), cp.begin(), cp.end());
        expected.push_back(0);
        expected.push_back(0);
        const size_t timeAt = expected.size() + (model == "ДОНК-5.2" ? 0 : 4);
        std::vector<Block> blocks = {{model != "ДОНК-5.2", Bytes(4)}};
        const Bytes tableBytes(table.begin(), table.end());
        const bool gamma = p.countBytes == 25 && !p.periods;
        if (p.calibration && gamma) {
            blocks.push_back({true, tableBytes});
            blocks.push_back({true, counts});
        } else if (p.calibration && model != "ДОНК-5.2") {
            blocks.push_back({true, tableBytes});
            blocks.push_back({true, model == "ТЕВО-42" ? Bytes(8, 1) : periods});
            blocks.push_back({true, Bytes(counts.begin(), counts.begin() + 24)});
            if (p.countBytes == 25) blocks.push_back({true, {counts[24]}});
        } else if (p.setup) {
            blocks.push_back({true, setup});
        }
        for (const Block& b : blocks) {
            if (b.lengthWord)
                for (int i = 0; i < 4; ++i) expected.push_back(uint8_t(b.bytes.size() >> (8 * i)));
            expected.insert(expected.end(), b.bytes.begin(), b.bytes.end());
        }
        for (int i = 0; i < 4; ++i) expected.push_back(uint8_t(memory.size() >> (8 * i)));
        expected.insert(expected.end(), memory.begin(), memory.end());
        ASSERT_EQ(file.size(), expected.size());
        EXPECT_GE(U32(file, timeAt), before);
        EXPECT_LE(U32(file, timeAt), after);
        std::copy_n(file.begin() + ptrdiff_t(timeAt), 4, expected.begin() + ptrdiff_t(timeAt));
        EXPECT_EQ(file, expected);

        // The window: "Данные" for the gauges, ТЕВО-42, ДОНК-5.2 and the
        // gamma tools, a viewer of its own for the flowmeter and the
        // defectoscopes, none for ФЕЛ-НМ-АД. Each keeps the dump as read.
        const std::vector<TDATADEVVIS*> data = DataViewers();
        const bool ownViewer = p.flowmeter || (model.starts_with("ФЕЛ") && !felNmAd);
        EXPECT_EQ(data.size(), ownViewer || felNmAd ? 0u : 1u);
        EXPECT_EQ(keptViewers.size(), ownViewer ? 1u : 0u);
        const ViewerRecordCopy* copy = !data.empty()          ? &data[0]->Record
                                       : !keptViewers.empty() ? &keptViewers[0]->Record
                                                              : nullptr;
        if (copy) {
            EXPECT_EQ(copy->ViewerDump, memory);
            EXPECT_EQ(copy->ViewerModelName, model);
            EXPECT_EQ(copy->ViewerArea, "А");
        }
        // The gauges' codes come out as the instrument recorded them.
        if (!data.empty() && FindInstrument(model)->gauge) {
            const std::vector<float> codes = Values(data[0]->Curve("TАЦП"));
            // The cut heads of ЛОФ-И and ЛОФ-И2 take the last record with them.
            ASSERT_EQ(codes.size(), model.starts_with("ЛОФ-И") ? 199u : 200u);
            for (size_t k = 0; k < codes.size(); ++k) {
                // ГОЗ keeps its number in the low byte of the first code.
                const float code = model == "ГОЗ" && k == 0 ? (1500 & 0xFF00) | 42 : 1500 + k % 300;
                EXPECT_EQ(codes[k], code) << k;
            }
        }
        if (model == "ГОЗ" || model == "КЕБ4" || model == "ДОНК-5" || model == "ГК")
            EXPECT_EQ(RecordTitle, "Прибор " + model + " №" +
                                       std::to_string(memory[model == "ГОЗ"    ? 7
                                                             : model == "ГК"   ? 3
                                                             : model == "КЕБ4" ? 7
                                                                               : 9]));
        if (model == "ЛОФ-И2") EXPECT_EQ(RecordTitle, "до чтения");
        EXPECT_TRUE(RecordDump.empty());
        for (TDATADEVVIS* v : data) v->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        keptViewers.clear();
        fs::remove(Record("r1"));
    }
}

TEST_F(MemoryRead, FlowmeterCountersAreNeverWrittenBack) {
    SimulatedPort port(devsim::MakeByteMemoryModel("flowmeter-memory"), kLineFormat8N1);
    FlowmeterTimeTotal = 77;
    Read("РАСХОДОМЕР");
    EXPECT_EQ(FlowmeterTimeTotal, 0u);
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
    EXPECT_EQ(RecordTitle, "Прибор ЛОФ-И №42");
    const std::vector<TDATADEVVIS*> data = DataViewers();
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0]->Record.ViewerDumpLength, memory.size());
    EXPECT_EQ(data[0]->Record.ViewerDump, memory);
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
        EXPECT_TRUE(RecordDump.empty());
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

// A short calibration table is not mixed with the previous record's.
TEST_F(MemoryRead, ShortCalibrationIsClearedAndTold) {
    auto sim = devsim::MakeByteMemoryModel("keb4-memory");
    const std::array<uint8_t, 256> table = sim->calibrationTable;
    SimulatedPort port(std::move(sim), kLineFormat8N1);
    // The link test's table is whole; the one after the read is cut.
    port.sim().AddFault(
        {.kind = devsim::FaultKind::ShortReply, .code = 17, .skip = 1, .keepBytes = 100});
    DeviceCalibrationBlock.fill(0xEE);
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

}  // namespace
