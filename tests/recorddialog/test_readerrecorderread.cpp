// labels: memory
// links: orvik_viewers
// "Чтение из прибора" of the infrared reader and the depth recorder against
// their simulated instruments: the bytes sent, the record files, the
// recordings handed to nested dialogs, the depth viewer and its record copy,
// the step asked when the recorder does not tell it, and every way the reads
// fail without leaving a file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <set>

#include "base/bcdclock.h"
#include "base/globals.h"
#include "base/inputnumber.h"
#include "base/progressform.h"
#include "base/recordfile2.h"
#include "base/userio.h"
#include "common/support.h"
#include "devsim/models_actions.h"
#include "devsim/models_bytememory.h"
#include "devsim/reader_images.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "link/comport.h"
#include "link/simulated_port.h"
#include "recorddialog/savedatsetup.h"
#include "recorddialog_fixture.h"
#include "records/bytememoryread.h"
#include "records/depthrecorderread.h"
#include "records/devreadtables.h"
#include "records/recordglobals.h"
#include "records/recordhandover.h"
#include "viewers/datadevvis.h"
#include "viewers/depthvis.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using devsim::ReaderCopy;

constexpr std::array<uint8_t, 7> kStart = {0x30, 0x15, 0x12, 0x00, 0x05, 0x03, 0x21};

// What one nested dialog was given.
struct PartSeen {
    uint8_t kind = 0;
    uint32_t length = 0;
    std::string model;
    std::string number;
    uint8_t source = 0;
    long double start = 0;
};

ProgressChannel* VisibleProgress() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TProgressForm*>(w); f && f->isVisible())
            return f->Channel().get();
    return nullptr;
}

template <class W>
std::vector<W*> Visible() {
    std::vector<W*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<W*>(w); v && v->isVisible()) out.push_back(v);
    return out;
}

Bytes FileBytes(const fs::path& file) {
    const std::string s = testsupport::ReadFileBytes(file);
    return Bytes(s.begin(), s.end());
}

class ReaderRecorderRead : public RecordDialogTest {
  protected:
    void SetUp() override {
        RecordDialogTest::SetUp();
        answer = true;
        RegisterDeviceDataViewer();
        RegisterDepthRecorderViewer();
        RecordInHand.RecordSerialNumber = 0;
    }
    void CloseWindows() override {
        for (TDATADEVVIS* v : Visible<TDATADEVVIS>()) v->close();
        for (TDEPTH* v : Visible<TDEPTH>()) delete v;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string Question(const std::string& caption, const std::string& text) override {
        return caption + ": " + text;
    }

    // Saves every nested part dialog as "partN"; answers the step question
    // with stepAnswer (or closes it when empty); runs `during`.
    void Drive() override {
        if (during) during();
        // A dialog handled once is handled again when it shows again.
        std::set<QWidget*> visible;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) visible.insert(w);
        std::erase_if(handled_, [&](QWidget* w) { return !visible.count(w); });
        for (TInputNumber* d : Visible<TInputNumber>()) {
            if (handled_.count(d)) continue;
            handled_.insert(d);
            stepAsked.push_back(d->windowTitle().toStdString() + " " +
                                d->NUMBER->text().toStdString());
            if (stepAnswer.empty()) {
                d->CancelBtn->click();
            } else {
                d->NUMBER->setText(QString::fromStdString(stepAnswer));
                d->OKBtn->click();
            }
        }
        for (TSAVEDATSETUP* d : Visible<TSAVEDATSETUP>()) {
            if (d->Mode() == kRecordModeReadDevice || !d->StartUpDone() || handled_.count(d))
                continue;
            handled_.insert(d);
            QObject::connect(d, &QObject::destroyed, [this, d] { handled_.erase(d); });
            parts.push_back({d->Mode(), RecordInHand.RecordDumpLength, DeviceModelName,
                             RecordNumberText, RecordSource, RecordInHand.RecordStartMinutes});
            d->AREA->setText("А");
            d->BOREHOLE->setText("С");
            d->RECORD->setText(QString("part%1").arg(parts.size()));
            d->OKBtnClick();
        }
    }

    fs::path Record(const std::string& name) const {
        return DataFolder / "База" / "А" / "С" / (name + ".dev");
    }
    bool NoRecordFiles() const {
        return !fs::exists(DataFolder / "База" / "А") ||
               fs::is_empty(DataFolder / "База" / "А" / "С");
    }
    // The bytes sent after the dialog's start-up (17 and 19).
    static Bytes AfterStartUp(const Bytes& sent) {
        EXPECT_GE(sent.size(), 2u);
        EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 2), (Bytes{17, 19}));
        return Bytes(sent.begin() + 2, sent.end());
    }

    std::vector<std::string> stepAsked;
    std::string stepAnswer;
    std::vector<PartSeen> parts;
    std::function<void()> during;

  private:
    std::set<QWidget*> handled_;
};

std::unique_ptr<devsim::ByteMemoryModel> Reader(Bytes memory) {
    return devsim::MakeByteMemoryModel("ir-reader-memory", std::move(memory));
}

// Two tool copies at 0 and 1024 (700 bytes of a ЛОФ-И, 300 of a ЛОФ-И2 whose
// head the reader holds past them), a marked place at 100 off the grid and
// one whose length is 3,000,000: the file keeps the whole memory, and one
// nested dialog per copy gets it with its model, number and start; the
// dialogs send nothing.
TEST_F(ReaderRecorderRead, ReaderHandsEveryToolCopyToItsDialog) {
    const Bytes memory = devsim::ReaderMemory(
        4096, {{.position = 0, .tool = devsim::ReaderToolMemory(false, 17, 700)},
               {.position = 1024,
                .lofI2 = true,
                .tool = devsim::ReaderToolMemory(true, 23, 300, kStart),
                .lengthField = 300},
               {.position = 2048 + 100, .tool = devsim::ReaderToolMemory(false, 5, 400)},
               {.position = 2560,
                .tool = devsim::ReaderToolMemory(false, 6, 400),
                .lengthField = 3000000}});
    SimulatedPort port(Reader(memory), kLineFormat8N1);
    EXPECT_EQ(Read("ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ"), "filenew&" + Record("r1").string());
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(AfterStartUp(port.sim().Received()), Bytes{'r'});

    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].kind, 5);
    EXPECT_EQ(parts[0].length, 700u);
    EXPECT_EQ(parts[0].model, "ЛОФ-И");
    EXPECT_EQ(parts[0].number, "№17");
    EXPECT_EQ(parts[1].kind, 6);
    EXPECT_EQ(parts[1].length, 300u);
    EXPECT_EQ(parts[1].model, "ЛОФ-И2");
    EXPECT_EQ(parts[1].number, "№23");
    EXPECT_EQ(parts[1].start, BcdStartMinutes(kStart));
    for (const PartSeen& p : parts) EXPECT_EQ(p.source, kRecordFromFile);
    EXPECT_EQ(DeviceModelName, "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ");
    EXPECT_TRUE(RecordInHand.RecordDump.empty());

    // The reader's file: model, empty text, time block, the memory.
    const Bytes file = FileBytes(Record("r1"));
    const Version2Parse parsed = ParseVersion2Record(file);
    ASSERT_EQ(parsed.status, Version2Parse::Status::Read) << parsed.error;
    EXPECT_EQ(parsed.head.model, "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ");
    EXPECT_EQ(parsed.head.info, "");
    EXPECT_EQ(Bytes(file.begin() + ptrdiff_t(parsed.dumpOffset), file.end()), memory);
    // Each copy saved as its tool's record.
    for (auto [name, model] : {std::pair{"part1", "ЛОФ-И"}, {"part2", "ЛОФ-И2"}}) {
        const Version2Parse p = ParseVersion2Record(FileBytes(Record(name)));
        ASSERT_EQ(p.status, Version2Parse::Status::Read) << name;
        EXPECT_EQ(p.head.model, model);
        EXPECT_EQ(p.head.periods, (std::array<uint8_t, 8>{10, 1, 1, 1, 1, 1, 1, 1}));
        EXPECT_EQ(p.head.calibration, devsim::DefaultCalibrationTable());
    }
}

// A tool copy holding two recordings: asked once; Yes gives a part per
// recording, each numbered from its own byte 7; No gives the whole copy.
TEST_F(ReaderRecorderRead, ReaderCopyOfTwoRecordingsIsSplitOnYes) {
    Bytes tool = devsim::ReaderToolMemory(false, 17, 1000);
    std::fill_n(tool.begin() + 600, 7, uint8_t(0x11));
    tool[607] = 31;
    const Bytes memory = devsim::ReaderMemory(2048, {{.position = 512, .tool = tool}});
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        SimulatedPort port(Reader(memory), kLineFormat8N1);
        fs::remove_all(DataFolder / "База" / "А");
        parts.clear();
        questions.clear();
        answer = yes;
        Read("ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ");
        EXPECT_EQ(questions, (std::vector<std::string>{
                                 "Предупреждение: В приборе обнаружено более одной записи. "
                                 "Разделить записи ?"}));
        std::vector<std::pair<uint32_t, std::string>> got;
        for (const PartSeen& p : parts) got.push_back({p.length, p.number});
        if (yes)
            EXPECT_EQ(got,
                      (std::vector<std::pair<uint32_t, std::string>>{{600, "№17"}, {400, "№31"}}));
        else
            EXPECT_EQ(got, (std::vector<std::pair<uint32_t, std::string>>{{1000, "№17"}}));
    }
}

// A reader cut short, one announcing more than its memory, and one that is
// silent: a message naming the failure, no file, no dialog.
TEST_F(ReaderRecorderRead, ReaderReadThatFailsWritesNothing) {
    struct Case {
        const char* what;
        std::function<void(devsim::ByteMemoryModel&)> spoil;
        std::optional<devsim::Fault> fault;
        const char* message;
    };
    const Case cases[] = {
        {"cut", [](auto& m) { m.streamStopsAfter = 1000; }, {}, "прочитано 1000 из 4096"},
        {"too long", [](auto& m) { m.announcedLength = 12582913; }, {}, "12582913"},
        {"silent", nullptr, devsim::Fault{.kind = devsim::FaultKind::NoReply, .code = 'r'},
         "длина памяти не получена"},
    };
    const Bytes memory = devsim::ReaderMemory(
        4096, {{.position = 0, .tool = devsim::ReaderToolMemory(false, 17, 700)}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = Reader(memory);
        if (c.spoil) c.spoil(*model);
        SimulatedPort port(std::move(model), kLineFormat8N1);
        if (c.fault) port.sim().AddFault(*c.fault);
        messages.clear();
        EXPECT_EQ(Read("ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ"),
                  "filenew&" + (DataFolder / "База" / "А" / "С" / "r1").string());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
        EXPECT_TRUE(parts.empty());
        EXPECT_TRUE(NoRecordFiles());
        EXPECT_TRUE(RecordInHand.RecordDump.empty());
    }
}

// Depths of a recorder going down 0.25 m a sample: 246 samples make a
// memory of 1000 bytes, read as 400 + 400 + 200.
std::vector<double> Descent(size_t samples) {
    std::vector<double> metres;
    for (size_t k = 0; k < samples; ++k) metres.push_back(0.25 * double(k));
    return metres;
}

std::unique_ptr<devsim::ActionModel> Recorder(const Bytes& memory) {
    auto m = devsim::MakeActionModel("depth-recorder");
    m->memory = memory;
    return m;
}

const Bytes kWake = {'d', 'e', 'p', 't'};

Bytes Exchange(bool withStep) {
    Bytes b = kWake;
    if (withStep) b.push_back('S');
    b.insert(b.end(), kWake.begin(), kWake.end());
    b.push_back(0xAA);
    return b;
}

// The recorder of 1000 bytes: the exchange, the file with its pulse step, the
// viewer "Глубина" with the depths put in and its own copy of the record.
TEST_F(ReaderRecorderRead, RecorderIsReadStoredAndShown) {
    const Bytes memory = devsim::DepthRecorderMemory(Descent(246), 10);
    ASSERT_EQ(memory.size(), 1000u);
    SimulatedPort port(Recorder(memory), kLineFormat8N1);
    RecordInHand.RecordTitle = "";
    EXPECT_EQ(Read("ПРИВЯЗЧИК"), "filenew&" + Record("r1").string());
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(stepAsked.empty());
    EXPECT_EQ(readStatus, "Чтение окончено");
    EXPECT_EQ(AfterStartUp(port.sim().Received()), Exchange(true));

    const Bytes file = FileBytes(Record("r1"));
    const Version2Parse parsed = ParseVersion2Record(file);
    ASSERT_EQ(parsed.status, Version2Parse::Status::Read) << parsed.error;
    EXPECT_EQ(parsed.head.model, "ПРИВЯЗЧИК");
    EXPECT_FLOAT_EQ(parsed.head.pulseStep, 1.0f);
    EXPECT_EQ(Bytes(file.begin() + ptrdiff_t(parsed.dumpOffset), file.end()), memory);
    EXPECT_EQ(RecordInHand.RecordTitle, "Блок импульсов глубины");

    const std::vector<TDEPTH*> shown = Visible<TDEPTH>();
    ASSERT_EQ(shown.size(), 1u);
    TDEPTH& v = *shown[0];
    DATAFLOAT* depth = v.Curve("Глубина");
    ASSERT_NE(depth, nullptr);
    ASSERT_EQ(depth->NumbElements(), 247u);
    EXPECT_NEAR(depth->Value(100 * 2.0f / 60, 1), 25.0f, 1e-4);  // sample 100
    EXPECT_EQ(v.Record().ModelName, "ПРИВЯЗЧИК");
    EXPECT_EQ(v.Record().RecordName, "r1");
    EXPECT_FLOAT_EQ(v.Record().PulseStep, 1.0f);
    EXPECT_EQ(v.Record().RecordDump, memory);
    EXPECT_EQ(v.Record().RecordDumpLength, 1000u);
    EXPECT_TRUE(RecordInHand.RecordDump.empty());
}

// A recorder that gives no step at the first wake-up: the user is asked for
// it with the last step known; his step goes into the file and the depths;
// declining ends the read with nothing written.
TEST_F(ReaderRecorderRead, RecorderWithoutStepAsksForIt) {
    const Bytes memory = devsim::DepthRecorderMemory(Descent(10), 10);
    for (const char* typed : {"2,5", ""}) {
        SCOPED_TRACE(typed);
        auto model = Recorder(memory);
        model->firstWakeAnswer = 'x';
        SimulatedPort port(std::move(model), kLineFormat8N1);
        stepAsked.clear();
        messages.clear();
        stepAnswer = typed;
        Read("БИХ");
        ASSERT_EQ(stepAsked.size(), 1u);
        EXPECT_EQ(AfterStartUp(port.sim().Received()), Exchange(false));
        if (*typed) {
            const Version2Parse parsed = ParseVersion2Record(FileBytes(Record("r1")));
            ASSERT_EQ(parsed.status, Version2Parse::Status::Read) << parsed.error;
            EXPECT_FLOAT_EQ(parsed.head.pulseStep, 2.5f);
            ASSERT_EQ(Visible<TDEPTH>().size(), 1u);
            EXPECT_NEAR(Visible<TDEPTH>()[0]->Curve("Глубина")->Value(2 * 2.0f / 60, 1),
                        0.5f * 2.5f, 1e-4);
            for (TDEPTH* v : Visible<TDEPTH>()) delete v;
        } else {
            // The step of the read before is proposed.
            EXPECT_NE(stepAsked[0].find("2.5"), std::string::npos) << stepAsked[0];
            EXPECT_TRUE(NoRecordFiles());
            EXPECT_TRUE(Visible<TDEPTH>().empty());
        }
        fs::remove_all(DataFolder / "База" / "А");
    }
}

// Every way the recorder's read fails, and a memory that holds no sample (as
// its clear leaves it, or no sample word at all): a message naming the step
// or the empty memory, the dialog's status line left at the step that
// failed, no file and no viewer.
TEST_F(ReaderRecorderRead, RecorderReadThatFailsWritesNothing) {
    using devsim::Fault;
    using devsim::FaultKind;
    struct Case {
        const char* what;
        std::function<void(devsim::ActionModel&)> spoil;
        std::optional<Fault> fault;
        const char* message;
        const char* status;
    };
    const Case cases[] = {
        {"silent at the second wake-up", nullptr,
         Fault{.kind = FaultKind::NoReply, .code = 't', .skip = 1}, "не ответил на вызов",
         "Подготовка к чтению ..."},
        {"wrong answer to 0xAA", nullptr,
         Fault{.kind = FaultKind::Replace, .code = 0xAA, .bytes = {0x55}}, "ответил 85",
         "Подготовка к чтению ..."},
        {"no length", [](auto& m) { m.announcedLength = 0; },
         Fault{.kind = FaultKind::ShortReply, .code = 0xAA, .keepBytes = 2},
         "длина памяти не получена", "Подготовка к чтению ..."},
        {"cut",
         [](auto& m) { m.streamStopsAfter = 600; },
         {},
         "прочитано 600 из 1000",
         "Ошибка чтения"},
        {"longer than the memory",
         [](auto& m) { m.announcedLength = 2162689; },
         {},
         "2162689",
         "Ошибка чтения"},
        {"erased",
         [](auto& m) { m.memory.assign(m.memory.size(), 0xFF); },
         {},
         "Память прибора пуста",
         "Чтение окончено"},
        {"header only",
         [](auto& m) { m.memory.resize(19); },
         {},
         "Память прибора пуста",
         "Чтение окончено"},
    };
    const Bytes memory = devsim::DepthRecorderMemory(Descent(246), 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = Recorder(memory);
        if (c.spoil) c.spoil(*model);
        SimulatedPort port(std::move(model), kLineFormat8N1);
        if (c.fault) port.sim().AddFault(*c.fault);
        messages.clear();
        Read("ПРИВЯЗЧИК");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
        EXPECT_EQ(readStatus, c.status);
        EXPECT_TRUE(NoRecordFiles());
        EXPECT_TRUE(Visible<TDEPTH>().empty());
        EXPECT_TRUE(RecordInHand.RecordDump.empty());
    }
}

// "Прервать" while the recorder streams: the read stops, nothing is written.
TEST_F(ReaderRecorderRead, BreakStopsTheRecorderRead) {
    SimulatedPort port(Recorder(devsim::DepthRecorderMemory(Descent(50000), 10)), kLineFormat8N1);
    port.sim().SetPacing(460800, 10);
    bool pressed = false;
    during = [&] {
        ProgressChannel* c = VisibleProgress();
        if (!pressed && c && c->Text().starts_with("Из прибора прочитано 4")) {
            pressed = true;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<TProgressForm*>(w); f && f->isVisible())
                    QTest::mouseClick(f->ButtonBreak, Qt::LeftButton);
        }
    };
    Read("ПРИВЯЗЧИК");
    during = nullptr;
    EXPECT_TRUE(pressed);
    EXPECT_LT(port.sim().Line().sent, 4u + 16u + 4u * 50000u);
    EXPECT_TRUE(NoRecordFiles());
    EXPECT_TRUE(Visible<TDEPTH>().empty());
}

}  // namespace
