// labels: thread
// shards: 3
// Live surveys against simulated instruments: one sample a second with the
// converted values, the redraw tick's read-outs, closing at any moment and
// the question about samples not saved, the pause of the poll thread, saves
// and exports at one moment, and the conversions through ВЕРОН's tables.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QProcess>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/globals.h"
#include "base/lasfile.h"
#include "base/pressurecurves.h"
#include "base/recordfileread.h"
#include "base/recordnames.h"
#include "base/savagldlg.h"
#include "base/surveyfilerows.h"
#include "base/userio.h"
#include "common/aglrecords.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "devsim/memory_images.h"
#include "devsim/models_live.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/label.h"
#include "link/calibrationread.h"
#include "link/comport.h"
#include "link/modbus.h"
#include "link/simulated_port.h"
#include "link/surveyflags.h"
#include "recorddialog/savedatsetup.h"
#include "survey/livesurvey.h"
#include "survey/realtime_survey_tool.h"
#include "survey/surveypoll.h"
#include "survey/surveysession.h"
#include "survey_support.h"

using namespace surveytest;
using devsim::LiveSignalAt;

namespace {

// Values of records 1..n of a series.
std::vector<float> Values(DATA* s) {
    std::vector<float> out;
    for (unsigned long i = 1; i < s->NumbElements(); ++i)
        out.push_back(DATAFLOAT::ReadValue(s->GetData(i, 1)));
    return out;
}

std::vector<float> Indices(DATA* s) {
    std::vector<float> out;
    for (unsigned long i = 1; i < s->NumbElements(); ++i) out.push_back(s->GetIndex(i, 1));
    return out;
}

DATAFLOAT* Curve(TREALTIME_SURVEY_TOOL* w, const std::string& channel) {
    return FindNamedAs<DATAFLOAT>(channel + "&" + w->PlotPlanName());
}

QString Row(QTableWidget* list, const QString& key) {
    for (int r = 0; r < list->rowCount(); ++r) {
        const QTableWidgetItem* k = list->item(r, 0);
        const QTableWidgetItem* v = list->item(r, 1);
        if (k && k->text() == key) return v ? v->text() : QString();
    }
    return "<missing>";
}

QString Fixed4(float v) {
    return QString::asprintf("%.4f", double(v));
}

// The frames of a ВЕРОН DAT file: one for each element of the survey at
// indices x, from the first sample to the newest, each ending with its
// index.
void ExpectDatFrames(const std::filesystem::path& file, const std::vector<float>& x) {
    const std::string bytes = testsupport::ReadFileBytes(file);
    constexpr size_t kFrame = 232;
    ASSERT_EQ(bytes.size(), x.size() * kFrame);
    for (size_t k = 0; k < x.size(); ++k) {
        float frameX;
        std::memcpy(&frameX, bytes.data() + k * kFrame + kFrame - 4, 4);
        EXPECT_EQ(frameX, x[k]) << "frame " << k;
    }
}

// Waits (processing events) until the window has applied n samples.
bool WaitSamples(TREALTIME_SURVEY_TOOL* w, size_t n, int boundMs) {
    return QTest::qWaitFor([&] { return w->PollSession()->SamplesApplied() >= n; }, boundMs);
}

// A working tool's values lie inside the scales the window starts with, so
// every curve is drawn without the user rescaling it; the check leaves out
// except the channel a test made faulty.
void ExpectInsideTheirScales(TREALTIME_SURVEY_TOOL* w, const std::string& faulty = {}) {
    for (DATAFLOAT* curve : PlanCurves(w->PlotPlanName())) {
        if (Caption(curve) == "Время" || Caption(curve) == faulty) continue;
        PLANSHET* s = curve->PlanshetCurrent();
        ASSERT_NE(s, nullptr);
        const float lo = curve->Point2PhysO(0, s, 0);
        const float hi = curve->Point2PhysO(s->LengthOrdinat(), s, 0);
        for (float v : Values(curve))
            EXPECT_TRUE(v >= lo && v <= hi)
                << Caption(curve) << ": " << v << " outside " << lo << " .. " << hi;
    }
}

class LiveSurvey : public ::testing::Test {
  protected:
    void SetUp() override {
        Root();
        SurveyCalibrationRead = nullptr;
    }
    void TearDown() override { SurveyCalibrationRead = nullptr; }
    std::unique_ptr<TREALTIME_SURVEY_TOOL> Start(SurveyFamily family) {
        TREALTIME_SURVEY_TOOL* w = StartLiveSurvey(family);
        EXPECT_NE(w, nullptr);
        w->setWindowState(Qt::WindowNoState);
        w->resize(900, 600);
        w->show();
        return std::unique_ptr<TREALTIME_SURVEY_TOOL>(w);
    }
    // Closes the window, answering "Да" when it asks about samples not
    // saved (kept in closeQuestions); the time it took.
    long long Close(TREALTIME_SURVEY_TOOL* w) {
        closeQuestions.clear();
        Io().askYesNo = [this](QWidget*, const std::string&, const std::string& text) {
            closeQuestions.push_back(text);
            return true;
        };
        const long long ms = ElapsedMs([&] { w->close(); });
        ResetIo();
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(w->PollSession()->Running());
        EXPECT_EQ(SurveyStop.load(), 0) << "the thread acknowledges the stop";
        EXPECT_TRUE(PlanCurves(w->PlotPlanName()).empty()) << "closing deletes the curves";
        return ms;
    }
    std::vector<std::string> closeQuestions;

    // The survey's files go into a data folder of the test's own, with its base.
    struct TempData {
        testsupport::TempDir dir;
        testsupport::Restore<std::filesystem::path> data{DataFolder, dir / "Данные"};
        TempData() { std::filesystem::create_directories(DataFolder / "База"); }
    };
    // A survey with two samples in, its save set to the survey data file
    // at a step of a second.
    std::unique_ptr<TREALTIME_SURVEY_TOOL> StartToSaveDev(SurveyFamily family) {
        auto w = Start(family);
        EXPECT_TRUE(WaitSamples(w.get(), 2, 5000));
        SaveOnly(*w, w->SAVE2DEV);
        w->STEPSAVE->setText("1");
        return w;
    }
    // Ticks the one format a save writes.
    static void SaveOnly(TREALTIME_SURVEY_TOOL& w, QCheckBox* format) {
        for (QCheckBox* b : {w.SAVE2DEV, w.SAVE2LAS, w.SAVETOEXCEL, w.SAVE2AGL, w.SAVE2DAT})
            b->setChecked(b == format);
    }
    // A sample comes, and the window's thread looks for samples after it.
    static void SampleComesAndIsLookedFor(SurveyPollSession* session) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return session->SamplesWaiting() > 0; }, 5000));
        const size_t looks = session->HandOvers();
        EXPECT_TRUE(QTest::qWaitFor([&] { return session->HandOvers() > looks; }, 5000));
    }
    // With the thread paused: the samples it queued before are in, and the
    // window's thread has looked once more.
    static ::testing::AssertionResult QueuedSamplesIn(SurveyPollSession* session) {
        if (!QTest::qWaitFor([&] { return session->SamplesWaiting() == 0; }, 5000))
            return ::testing::AssertionFailure() << "queued samples never went in";
        const size_t looks = session->HandOvers();
        if (!QTest::qWaitFor([&] { return session->HandOvers() > looks; }, 5000))
            return ::testing::AssertionFailure() << "the window's thread stopped looking";
        return ::testing::AssertionSuccess();
    }

  private:
    testsupport::Restore<int> timeout_{ModbusReplyTimeoutMs};
    testsupport::Restore<std::chrono::milliseconds> ready_{VeronReadyBound};
};

struct FamilyCase {
    const char* model;
    SurveyFamily family;
    const char* options;
    const char* temperature;  // the temperature channel
    bool operatingTime;
};

class LiveSurveyFamily : public LiveSurvey, public ::testing::WithParamInterface<FamilyCase> {};

// Each family polls once a second; every curve gets the simulated signal
// converted, the time series keeps two points, and a tick shows the newest
// values. Closing stops the thread at once.
TEST_P(LiveSurveyFamily, OneSampleASecondWithConvertedValues) {
    const FamilyCase& c = GetParam();
    testsupport::Restore options(CommandLineOptions, c.options);
    const bool all = std::strstr(c.options, "/all") != nullptr;
    SimulatedPort port(devsim::MakeLiveModel(c.model));
    auto w = Start(c.family);
    ASSERT_TRUE(WaitSamples(w.get(), 3, 5000));
    w->TIMER_REDRAW_GRAPH_BOXTimer();
    const size_t n = w->PollSession()->SamplesApplied();

    DATAFLOAT* pressure = Curve(w.get(), "P,МПа");
    ASSERT_NE(pressure, nullptr);
    const std::vector<float> p = Values(pressure);
    ASSERT_EQ(p.size(), n);
    for (size_t k = 1; k <= n; ++k) {
        const float expected = all ? LiveSignalAt(uint32_t(k)).pressure
                                   : std::max(0.0f, LiveSignalAt(uint32_t(k)).pressure);
        EXPECT_FLOAT_EQ(p[k - 1], expected) << "sample " << k;
    }
    EXPECT_FLOAT_EQ(Values(Curve(w.get(), "U,В")).back(), LiveSignalAt(uint32_t(n)).voltage);
    if (c.temperature) {
        DATAFLOAT* t = Curve(w.get(), c.temperature);
        ASSERT_NE(t, nullptr) << c.temperature;
        EXPECT_FLOAT_EQ(Values(t).back(), LiveSignalAt(uint32_t(n)).temperature);
    }
    if (all) {
        EXPECT_FLOAT_EQ(Values(Curve(w.get(), "P,ед.ацп")).back(),
                        float(LiveSignalAt(uint32_t(n)).pressureCode));
        EXPECT_FLOAT_EQ(Values(Curve(w.get(), "Tp,ед.ацп")).back(),
                        float(LiveSignalAt(uint32_t(n)).tpCode));
    }
    if (c.family == SurveyFamily::Keb7) {
        EXPECT_FLOAT_EQ(Values(Curve(w.get(), "ЛМ")).back(),
                        float(LiveSignalAt(uint32_t(n)).collar));
    }

    // One second apart, as minutes from the start.
    const std::vector<float> x = Indices(pressure);
    for (size_t i = 1; i < x.size(); ++i)
        EXPECT_EQ(std::lround((x[i] - x[i - 1]) * 60.0), 1)
            << "between samples " << i << " and " << i + 1;

    DATAFLOAT* time = Curve(w.get(), "Время");
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->NumbElements(), 3u) << "the null record and two points";
    EXPECT_FLOAT_EQ(time->GetIndex(1UL, 1), x.front());
    EXPECT_FLOAT_EQ(DATAFLOAT::ReadValue(time->GetData(2UL, 1)), x.back());

    QTableWidget* list = w->ValueListEditor;
    EXPECT_EQ(Row(list, "Номер прибора"), "1234");
    EXPECT_EQ(Row(list, "U,В"), Fixed4(LiveSignalAt(uint32_t(n)).voltage));
    EXPECT_EQ(Row(list, "Измерений"), QString::number(n));
    EXPECT_EQ(Row(list, "Шаг регистрации"), "1 сек");
    EXPECT_EQ(w->WindowDeviceNumber(), devsim::kSimulatedDeviceNumber);
    EXPECT_EQ(Row(list, "Время наработки прибора"),
              c.operatingTime ? QString("1:02:03") : QString("<missing>"));
    ExpectInsideTheirScales(w.get());

    EXPECT_LT(Close(w.get()), BoundMs(1000));
}

INSTANTIATE_TEST_SUITE_P(
    Families, LiveSurveyFamily,
    ::testing::Values(FamilyCase{"lof3s-live", SurveyFamily::Lof3S, "", nullptr, false},
                      FamilyCase{"lof3t-live", SurveyFamily::Lof3T, "", "T,C", true},
                      FamilyCase{"keb6-live", SurveyFamily::Keb6, "/all", "\u0422,\u0421", true},
                      FamilyCase{"keb7-live", SurveyFamily::Keb7, "", "\u0422,\u0421", true}),
    [](const auto& info) {
        return std::string(info.param.model).substr(0, 4) + "_" + std::to_string(info.index);
    });

// The ЛОФ3 tools place their samples on the instrument's clock: the survey
// starts at the instrument's time and the clock row shows it.
TEST_F(LiveSurvey, Lof3SamplesFollowTheInstrumentClock) {
    auto model = devsim::MakeLiveModel("lof3t-live");
    model->clockOffsetSeconds = -3 * 3600;
    SimulatedPort port(std::move(model));
    const std::time_t before = std::time(nullptr);
    auto w = Start(SurveyFamily::Lof3T);
    const long double lag = (static_cast<long double>(before) / 60 - w->SurveyStartMinutes()) * 60;
    EXPECT_NEAR(double(lag), 3 * 3600.0, 2.0);
    ASSERT_TRUE(WaitSamples(w.get(), 2, 4000));
    const std::time_t clock = std::time(nullptr) - 3 * 3600;
    std::tm tm{};
    localtime_r(&clock, &tm);
    const QString row = Row(w->ValueListEditor, "Время прибора");
    EXPECT_TRUE(row.endsWith(
        QString::asprintf("%02d.%02d.%04d ", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900)))
        << row.toStdString();
    // Minutes since the survey's start, not since the computer's time.
    EXPECT_LT(Indices(Curve(w.get(), "P,МПа")).back(), 1.0f);
    Close(w.get());
}

struct StuckCase {
    const char* model;
    SurveyFamily family;
    bool silent;  // no answer at all; otherwise busy forever
    int closeAfterMs;
    bool afterBusyNotice = false;  // closed once ВЕРОН's busy notice shows instead
};

class LiveSurveyClosing : public LiveSurvey, public ::testing::WithParamInterface<StuckCase> {};

// Closing returns at once whatever the thread is waiting for: a silent line,
// an instrument that stays busy, or the very first cycle.
TEST_P(LiveSurveyClosing, ReturnsWithinABound) {
    const StuckCase& c = GetParam();
    auto model = devsim::MakeLiveModel(c.model);
    model->stuckBusy = !c.silent;
    SimulatedPort port(std::move(model));
    if (c.silent) port.sim().AddFault({.kind = devsim::FaultKind::NoReply, .times = -1});
    VeronReadyBound = std::chrono::milliseconds(400);
    auto w = Start(c.family);
    if (c.afterBusyNotice) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return w->SBRT->currentMessage().toStdString() == kVeronBusyNotice; }, 10000));
    } else {
        QTest::qWait(c.closeAfterMs);
    }
    EXPECT_LT(Close(w.get()), BoundMs(800));
}

INSTANTIATE_TEST_SUITE_P(
    Moments, LiveSurveyClosing,
    ::testing::Values(StuckCase{"veron-live", SurveyFamily::Veron, false, 0, true},
                      StuckCase{"veron-live", SurveyFamily::Veron, true, 700},
                      StuckCase{"keb6-live", SurveyFamily::Keb6, true, 500},
                      StuckCase{"lof3t-live", SurveyFamily::Lof3T, true, 0},
                      StuckCase{"lof3s-live", SurveyFamily::Lof3S, false, 0},
                      StuckCase{"keb7-live", SurveyFamily::Keb7, false, 1100}));

class LiveSurveyLostLink : public LiveSurvey, public ::testing::WithParamInterface<FamilyCase> {};

// A cycle whose reads fail measures nothing: no point on the curves, no
// count in "Измерений", and the status line says the link is gone until the
// instrument answers again; the survey then goes on by itself.
TEST_P(LiveSurveyLostLink, AddsNoPointAndGoesOnWhenTheLinkReturns) {
    const FamilyCase& c = GetParam();
    // A silent try ends at once (the simulator is the port's far end); the
    // time-out is slack for a busy machine.
    ModbusReplyTimeoutMs = 2000;
    SimulatedPort port(devsim::MakeLiveModel(c.model));
    auto w = Start(c.family);
    ASSERT_TRUE(WaitSamples(w.get(), 2, 5000));
    QStatusBar* status = w->SBRT;
    const QString noLink = QString::fromUtf8(kNoLinkNotice);
    port.sim().AddFault({.kind = devsim::FaultKind::NoReply, .times = -1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->currentMessage() == noLink; }, 5000));

    DATAFLOAT* pressure = Curve(w.get(), "P,МПа");
    ASSERT_NE(pressure, nullptr);
    w->TIMER_REDRAW_GRAPH_BOXTimer();
    const size_t points = Values(pressure).size();
    EXPECT_EQ(Row(w->ValueListEditor, "Измерений"), QString::number(points));
    // Two more cycles without a link.
    const size_t applied = w->PollSession()->SamplesApplied();
    ASSERT_TRUE(WaitSamples(w.get(), applied + 2, 6000));
    w->TIMER_REDRAW_GRAPH_BOXTimer();
    EXPECT_EQ(Values(pressure).size(), points) << "a cycle without a link added a point";
    EXPECT_EQ(Values(Curve(w.get(), "U,В")).size(), points);
    EXPECT_EQ(Row(w->ValueListEditor, "Измерений"), QString::number(points));
    EXPECT_EQ(status->currentMessage(), noLink);

    port.sim().ClearFaults();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Values(pressure).size() > points; }, 5000))
        << "the survey did not go on when the link returned";
    EXPECT_TRUE(status->currentMessage().isEmpty()) << status->currentMessage().toStdString();
    w->TIMER_REDRAW_GRAPH_BOXTimer();
    EXPECT_EQ(Row(w->ValueListEditor, "Измерений"), QString::number(Values(pressure).size()));
    Close(w.get());
}

INSTANTIATE_TEST_SUITE_P(
    Families, LiveSurveyLostLink,
    ::testing::Values(FamilyCase{"lof3t-live", SurveyFamily::Lof3T, "", "T,C", true},
                      FamilyCase{"keb7-live", SurveyFamily::Keb7, "", "\u0422,\u0421", true}),
    [](const auto& info) { return std::string(info.param.model).substr(0, 4); });

// A survey starts knowing no instrument number: a silent instrument never
// shows, nor gives a saved survey, the number of the one polled before.
TEST_F(LiveSurvey, SilentInstrumentCarriesNoPreviousNumber) {
    ModbusReplyTimeoutMs = 2000;
    SurveyDeviceNumber = 4321;
    SimulatedPort port(devsim::MakeLiveModel("keb6-live"));
    port.sim().AddFault({.kind = devsim::FaultKind::NoReply, .times = -1});
    auto w = Start(SurveyFamily::Keb6);
    ASSERT_TRUE(WaitSamples(w.get(), 1, 5000));
    w->TIMER_REDRAW_GRAPH_BOXTimer();
    EXPECT_EQ(Row(w->ValueListEditor, "Номер прибора"), "0");
    EXPECT_EQ(w->WindowDeviceNumber(), 0);
    Close(w.get());
    EXPECT_TRUE(closeQuestions.empty()) << "no sample came, nothing to lose";
}

// A pause keeps the thread off the line until it ends; polling then resumes.
TEST_F(LiveSurvey, PauseKeepsTheThreadOffThePort) {
    SimulatedPort port(devsim::MakeLiveModel("keb6-live"));
    auto w = Start(SurveyFamily::Keb6);
    ASSERT_TRUE(WaitSamples(w.get(), 1, 3000));
    {
        SurveyPauseScope pause;
        EXPECT_TRUE(pause.Acknowledged());
        port.sim().ClearReceived();
        SurveyPollSession* session = w->PollSession();
        const uint64_t cycles = session->Cycles(), held = session->HeldTurns();
        // Twenty turns held off the port take at least a second, in which
        // the thread would have polled once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return session->HeldTurns() >= held + 20; }, 60000));
        EXPECT_EQ(session->Cycles(), cycles);
        EXPECT_TRUE(port.sim().Received().empty()) << "bytes sent during a pause";
    }
    const size_t before = w->PollSession()->SamplesApplied();
    EXPECT_TRUE(WaitSamples(w.get(), before + 1, 3000));
    Close(w.get());
}

namespace {

// Runs a check once, from the event loop, when a progress window with this
// caption has been shown.
class WhenProgressShown : public QObject {
  public:
    WhenProgressShown(const char* caption, std::function<void()> check)
        : caption_(caption), check_(std::move(check)) {
        qApp->installEventFilter(this);
    }
    ~WhenProgressShown() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* form = qobject_cast<TProgressForm*>(o);
        if (e->type() == QEvent::Show && form && form->windowTitle() == caption_ && check_)
            QTimer::singleShot(0, form, std::exchange(check_, nullptr));
        return false;
    }

  private:
    QString caption_;
    std::function<void()> check_;
};

}  // namespace

// A save during a live survey reads the series at the moment it collected
// them: the samples that arrive while it writes wait, and go in afterwards.
TEST_F(LiveSurvey, SaveReadsTheSeriesAtOneMoment) {
    SimulatedPort port(devsim::MakeLiveModel("keb6-live"));
    TempData temp;
    const testsupport::TempDir& dir = temp.dir;
    testsupport::Restore delay(RecordDialogStartDelayMs, 0);
    auto w = StartToSaveDev(SurveyFamily::Keb6);

    SurveyPollSession* session = w->PollSession();
    size_t appliedAtSave = 0;
    bool checked = false;
    WhenProgressShown watch("Запись файла", [&] {
        appliedAtSave = session->SamplesApplied();
        SampleComesAndIsLookedFor(session);
        EXPECT_EQ(session->SamplesApplied(), appliedAtSave) << "a sample went in during the save";
        checked = true;
    });
    {
        const std::filesystem::path file = dir / "live";
        DialogScript script({ChooseFile(file)});
        w->SAVEDATA->click();
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_NE(script.messages.front().find((dir / "live.dev").string()), std::string::npos)
            << script.messages.front();
    }
    EXPECT_TRUE(checked);
    EXPECT_TRUE(std::filesystem::exists(dir / "live.dev"));
    EXPECT_TRUE(WaitSamples(w.get(), appliedAtSave + 1, 5000)) << "held samples go in afterwards";
    EXPECT_TRUE(w->TIMER_REDRAW_GRAPH_BOX->isActive());
    Close(w.get());
}

// ВЕРОН's DAT export holds the survey still from the click until its file is
// written, through the record dialog and the worker that writes: the samples
// that come meanwhile wait, and the file holds the frames of the samples
// taken when the export began, from the first to the newest. Only the
// samples that came after it are left unsaved.
TEST_F(LiveSurvey, DatExportWritesTheSamplesOfItsStart) {
    SimulatedPort port(devsim::MakeLiveModel("veron-live"));
    TempData temp;
    const testsupport::TempDir& dir = temp.dir;
    auto w = Start(SurveyFamily::Veron);
    ASSERT_TRUE(WaitSamples(w.get(), 4, 8000));
    SaveOnly(*w, w->SAVE2DAT);

    SurveyPollSession* session = w->PollSession();
    const size_t applied = session->SamplesApplied();
    const uint64_t taken = w->SamplesTaken();
    const std::vector<float> x = Indices(Curve(w.get(), "U,В"));
    ASSERT_GE(x.size(), 4u);
    // A sample comes and the window's thread looks for samples after it,
    // yet none goes in.
    int held = 0;
    auto stillHeld = [&] {
        SampleComesAndIsLookedFor(session);
        EXPECT_EQ(session->SamplesApplied(), applied) << "a sample went in during the export";
        ++held;
    };
    WhenProgressShown whileWriting("Сохранение данных в файл", stillHeld);
    const std::filesystem::path file = dir / "live";
    {
        DialogScript script({[&](QDialog& d) {
            stillHeld();
            ChooseFile(file)(d);
        }});
        w->SAVEDATA->click();
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_NE(script.messages.front().find((dir / "live.dat").string() +
                                               " (кадров: " + std::to_string(x.size()) + ")"),
                  std::string::npos)
            << script.messages.front();
    }
    EXPECT_EQ(held, 2) << "checked in the dialog and while the file was written";
    ExpectDatFrames(dir / "live.dat", x);
    EXPECT_TRUE(WaitSamples(w.get(), applied + 1, 5000)) << "held samples go in afterwards";
    EXPECT_TRUE(w->TIMER_REDRAW_GRAPH_BOX->isActive());
    EXPECT_EQ(w->UnsavedSamples(), w->SamplesTaken() - taken);
    Close(w.get());
}

struct CloseWay {
    const char* name;
    void (*close)(TREALTIME_SURVEY_TOOL&);
};

class LiveSurveyUnsaved : public LiveSurvey, public ::testing::WithParamInterface<CloseWay> {};

// Closing a survey whose samples are not saved asks first, however it is
// closed: "Нет", or Enter on the question, leaves it open and polling; "Да"
// closes it as before (the thread stopped and joined, the curves deleted).
TEST_P(LiveSurveyUnsaved, AsksBeforeTheSamplesGo) {
    SimulatedPort port(devsim::MakeLiveModel("keb6-live"));
    auto w = Start(SurveyFamily::Keb6);
    ASSERT_TRUE(WaitSamples(w.get(), 2, 5000));
    const std::string plan = w->PlotPlanName();
    {
        DialogScript user({}, {false});
        const size_t n = w->PollSession()->SamplesApplied();
        GetParam().close(*w);
        EXPECT_EQ(user.questions,
                  std::vector<std::string>{
                      "Предупреждение: Данные опроса не сохранены (несохранённых измерений: " +
                      std::to_string(n) + "). Закрыть окно без сохранения ?"});
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->PollSession()->Running());
    DATAFLOAT* pressure = Curve(w.get(), "P,МПа");
    ASSERT_NE(pressure, nullptr);
    const size_t points = Values(pressure).size();
    ASSERT_TRUE(WaitSamples(w.get(), w->PollSession()->SamplesApplied() + 1, 5000));
    EXPECT_GT(Values(pressure).size(), points) << "the survey goes on after \"Нет\"";
    // Enter on the real question is "Нет" too.
    {
        const auto user = ScriptWithAnswer(UserAnswer::Enter, "Данные опроса не сохранены");
        GetParam().close(*w);
        EXPECT_EQ(user->questions.size(), 1u);
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->PollSession()->Running());
    ASSERT_TRUE(WaitSamples(w.get(), w->PollSession()->SamplesApplied() + 1, 5000))
        << "the survey goes on after Enter";
    {
        DialogScript user({}, {true});
        GetParam().close(*w);
        EXPECT_EQ(user.questions.size(), 1u);
    }
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->PollSession()->Running());
    EXPECT_EQ(SurveyStop.load(), 0) << "the thread acknowledges the stop";
    EXPECT_TRUE(PlanCurves(plan).empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, LiveSurveyUnsaved,
                         ::testing::Values(CloseWay{"CloseBox",
                                                    [](TREALTIME_SURVEY_TOOL& w) { w.close(); }},
                                           CloseWay{"Esc",
                                                    [](TREALTIME_SURVEY_TOOL& w) {
                                                        QTest::keyClick(&w, Qt::Key_Escape);
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

// A save that wrote a file counts every sample it read: with nothing come
// since, the window closes without a question; a sample that came after the
// save is asked about.
TEST_F(LiveSurvey, SavedSurveyClosesWithoutAQuestion) {
    SimulatedPort port(devsim::MakeLiveModel("keb6-live"));
    TempData temp;
    const testsupport::TempDir& dir = temp.dir;
    auto w = Start(SurveyFamily::Keb6);
    ASSERT_TRUE(WaitSamples(w.get(), 2, 5000));
    SaveOnly(*w, w->SAVE2DEV);
    // A step of a second: a few seconds of survey always hold a whole step.
    w->STEPSAVE->setText("1");
    SurveyPollSession* session = w->PollSession();
    auto save = [&](const char* name) {
        DialogScript script({ChooseFile(dir / name)});
        w->SAVEDATA->click();
        EXPECT_EQ(script.messages.size(), 1u);
    };
    {
        // No sample comes while the thread idles, and those it queued before
        // are in.
        SurveyPauseScope pause;
        ASSERT_TRUE(pause.Acknowledged());
        ASSERT_TRUE(QueuedSamplesIn(session));
        ASSERT_GT(w->UnsavedSamples(), 0u);
        save("first");
        EXPECT_EQ(w->UnsavedSamples(), 0u);
    }
    ASSERT_TRUE(WaitSamples(w.get(), session->SamplesApplied() + 1, 5000));
    EXPECT_GT(w->UnsavedSamples(), 0u) << "a sample after the save is not saved";
    {
        DialogScript user({}, {false});
        w->close();
        EXPECT_EQ(user.questions.size(), 1u);
    }
    {
        SurveyPauseScope pause;
        ASSERT_TRUE(pause.Acknowledged());
        ASSERT_TRUE(QueuedSamplesIn(session));
        save("second");
        Close(w.get());
    }
    EXPECT_TRUE(closeQuestions.empty()) << closeQuestions.front();
}

// The calibration image is read while ВЕРОН's survey idles; the survey goes
// on afterwards.
TEST_F(LiveSurvey, CalibrationReadPausesTheSurvey) {
    SimulatedPort port(devsim::MakeLiveModel("veron-live"));
    auto w = Start(SurveyFamily::Veron);
    ASSERT_TRUE(WaitSamples(w.get(), 1, 4000));
    const CalibrationRead c = ReadCalibrationImage();
    EXPECT_TRUE(c.failedPages.empty());
    EXPECT_EQ(c.image, devsim::VeronCalibrationTables());
    EXPECT_EQ(SurveyPause.load(), 0);
    const size_t before = w->PollSession()->SamplesApplied();
    EXPECT_TRUE(WaitSamples(w.get(), before + 1, 4000));
    Close(w.get());
}

// ВЕРОН's calibration tables, as the calibration read leaves them.
void MakeTable(const std::string& name, std::vector<std::pair<float, float>> points) {
    if (DATAFLOAT* old = FindNamedAs<DATAFLOAT>(name)) delete_OBJ(old);
    DATAFLOAT* t = new_DATAFLOAT(name, 0, nullptr);
    for (auto [code, value] : points) t->SetData(&value, code);
}

void MakeVeronTables(TREALTIME_SURVEY_TOOL& w, float tpOffset) {
    const std::string k = w.KolibrPlanName();
    MakeTable(k + "&TPKOLIBR", {{45000, 10 + tpOffset}, {46000, 20 + tpOffset}});
    MakeTable(k + "&TKOLIBR", {{30000, 0}, {31000, 100}});
    MakeTable(k + "&GKKOLIBR", {{0, 0}, {100, 50}});
    MakeTable(k + "&DIELKOLIBR", {{0, 0}, {10, 100}});
    for (auto [key, base] : {std::pair{44000.0f, 1.0f}, std::pair{46000.0f, 3.0f}}) {
        DATAFLOAT* curve = AddPressureCurve(k, key);
        for (auto [code, value] : {std::pair{600000.0f, base}, std::pair{700000.0f, base + 10}})
            curve->SetData(&value, code);
    }
}

float Last(TREALTIME_SURVEY_TOOL* w, const char* channel) {
    DATAFLOAT* c = Curve(w, channel);
    EXPECT_NE(c, nullptr) << channel;
    return c ? Values(c).back() : NAN;
}

// ВЕРОН converts through the window's tables (snapshotted for the thread),
// fills the coil row and the decay read-out, and looks the tables up again
// after a pause.
TEST_F(LiveSurvey, VeronConvertsThroughItsTables) {
    testsupport::Restore options(CommandLineOptions, "/all");
    auto model = devsim::MakeLiveModel("veron-live");
    model->emptyCountEvery = 3;
    SimulatedPort port(std::move(model));
    int reads = 0;
    SurveyCalibrationRead = [&](TREALTIME_SURVEY_TOOL& w) {
        ++reads;
        MakeVeronTables(w, 0);
    };
    auto w = Start(SurveyFamily::Veron);
    EXPECT_EQ(reads, 1) << "ВЕРОН reads its calibration without /klb";
    ASSERT_TRUE(WaitSamples(w.get(), 3, 6000));
    w->TIMER_REDRAW_GRAPH_BOXTimer();
    const auto n = uint32_t(w->PollSession()->SamplesApplied());
    const devsim::LiveSignal s = LiveSignalAt(n);
    const float k = float(n);
    EXPECT_NEAR(Last(w.get(), "Tp,C"), 10 + 0.02f * k, 1e-3);
    EXPECT_NEAR(Last(w.get(), "T,C"), 0.1f * k, 1e-3);
    EXPECT_NEAR(Last(w.get(), "P,МПа"), 2 + 0.012f * k, 1e-3);
    EXPECT_NEAR(Last(w.get(), "ГК,мкР/ч"), (50 + k) / 2, 1e-3);
    EXPECT_FLOAT_EQ(Last(w.get(), "I,A"), s.current);
    EXPECT_FLOAT_EQ(Last(w.get(), "Nоп"), float(s.referenceCount));
    // Every third sample counts nothing: its ratio is 0, not a division by 0.
    const std::vector<float> ratio = Values(Curve(w.get(), "Диэлькометр,ед"));
    const std::vector<float> dielectric = Values(Curve(w.get(), "Диэлькометр"));
    ASSERT_GE(ratio.size(), 3u);
    for (uint32_t i = 1; i <= ratio.size(); ++i) {
        const devsim::LiveSignal si = LiveSignalAt(i);
        const float r = i % 3 == 2 ? 0 : float(si.referenceCount) / float(si.measuringCount);
        EXPECT_FLOAT_EQ(ratio[i - 1], r) << "sample " << i;
        EXPECT_NEAR(dielectric[i - 1], r * 10, 1e-3) << "sample " << i;
    }
    DATAFLOATDIM* coil = FindNamedAs<DATAFLOATDIM>("ЛМкатушка&" + w->DecayPlanName());
    ASSERT_NE(coil, nullptr);
    ASSERT_EQ(coil->NumbElements(), n + 1);
    const auto* row = static_cast<const float*>(coil->GetData(static_cast<unsigned long>(n), 1));
    EXPECT_FLOAT_EQ(row[0], float(s.coil[0]));
    EXPECT_EQ(Row(w->SPAD_ValueListEditor, "A0"), QString::number(s.coil[0]));
    EXPECT_EQ(Row(w->SPAD_ValueListEditor, "A26"), QString::number(s.coil[26]));
    // The coils decay: positive and falling from the first channel to the last.
    for (int i = 1; i < 27; ++i) EXPECT_LT(row[i], row[i - 1]) << "channel " << i;
    EXPECT_GT(row[26], 0.0f);
    ExpectInsideTheirScales(w.get(), "Nизм");
    EXPECT_EQ(Curve(w.get(), "Время")->NumbElements(), 3u);
    const std::vector<float> x = Indices(Curve(w.get(), "U,В"));
    for (size_t i = 1; i < x.size(); ++i)
        EXPECT_EQ(std::lround((x[i] - x[i - 1]) * 60.0), 1)
            << "between samples " << i << " and " << i + 1;

    // New tables during a pause are used from the next cycle on. Samples the
    // thread queued before the pause still have the old tables: they are in
    // before the count is taken.
    {
        SurveyPauseScope pause;
        EXPECT_TRUE(pause.Acknowledged());
        MakeVeronTables(*w, 100);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->PollSession()->SamplesWaiting() == 0; }));
    }
    const size_t before = w->PollSession()->SamplesApplied();
    ASSERT_TRUE(WaitSamples(w.get(), before + 1, 4000));
    const float m = float(w->PollSession()->SamplesApplied());
    EXPECT_NEAR(Last(w.get(), "Tp,C"), 110 + 0.02f * m, 1e-3);

    EXPECT_LT(Close(w.get()), BoundMs(1000));
    EXPECT_EQ(FindNamedAs<DATAFLOAT>(w->KolibrPlanName() + "&TPKOLIBR"), nullptr)
        << "closing deletes the calibration tables";
}

// The snapshot a thread converts through answers as the series it was taken
// from does, inside, at and beyond the ends.
TEST(SurveyTables, SnapshotAnswersAsTheSeries) {
    Root();
    DATAFLOAT* t = new_DATAFLOAT("snapshot&TKOLIBR", 0, nullptr);
    for (auto [x, v] : {std::pair{10.0f, 1.0f}, std::pair{20.0f, 3.0f}, std::pair{40.0f, 4.0f}})
        t->SetData(&v, x);
    SurveyTable s;
    s.nullValue = t->NullFloat();
    for (unsigned long i = 1; i < t->NumbElements(); ++i)
        s.points.emplace_back(t->GetIndex(i, 1), DATAFLOAT::ReadValue(t->GetData(i, 1)));
    for (float x : {-5.0f, 10.0f, 15.0f, 20.0f, 33.0f, 40.0f, 55.0f})
        EXPECT_FLOAT_EQ(s.ValueAt(x), t->Value(x, 2)) << "at " << x;
    delete_OBJ(t);
}

// Pressure between the curves of two Tp codes: at a key that key's curve
// alone, between keys interpolated, beyond either end extrapolated from the
// outer two; a record without a curve keeps the caller's previous value.
TEST(SurveyTables, VeronPressureAcrossTheCurves) {
    auto curve = [](float base) {
        SurveyTable t;
        t.points = {{0, base}, {100, base + 10}};
        return t;
    };
    SurveyTables tables;
    tables.hasPressure = true;
    tables.pressure = {{1000, curve(0)}, {2000, curve(20)}, {3000, curve(30)}};
    struct Case {
        float k, c, expected;
    } cases[] = {
        {2000, 50, 25},   // exact key: that curve
        {1500, 50, 15},   // between the first two
        {2500, 0, 25},    // between the last two
        {500, 50, -5},    // below the first key, along the first two
        {4000, 100, 50},  // above the last key, along the last two
        {3000, 100, 40},  // the last key itself
    };
    for (const Case& c : cases) {
        std::optional<float> p = VeronPressure(tables, c.k, c.c);
        ASSERT_TRUE(p) << c.k;
        EXPECT_FLOAT_EQ(*p, c.expected) << "Tp " << c.k << " P " << c.c;
    }
    tables.pressure[1].second.reset();
    EXPECT_FALSE(VeronPressure(tables, 1500, 50));
    tables.pressure.resize(1);
    EXPECT_FALSE(VeronPressure(tables, 1500, 50)) << "one curve and a code above it";
    EXPECT_FLOAT_EQ(*VeronPressure(tables, 1000, 50), 5);
}

// The samples of a curve at the moment of a click: its value at each second
// of its index.
struct SecondSamples {
    std::map<long long, float> at;
    explicit SecondSamples(DATAFLOAT* c) {
        for (unsigned long i = 1; i < c->NumbElements(); ++i)
            at[std::llround(double(c->GetIndex(i, 1)) * 60)] =
                DATAFLOAT::ReadValue(c->GetData(i, 1));
    }
    long long First() const { return at.begin()->first; }
    long long Last() const { return at.rbegin()->first; }
    // What a file wrote for second s of the index: the sample there; at a
    // second the poll skipped on a busy machine, no value (the null, which
    // an empty cell is read as); between two samples, a value between them.
    void Expect(double s, double got, const std::string& where) const {
        ASSERT_GE(s, double(First()) - 1e-3) << where;
        ASSERT_LE(s, double(Last()) + 1e-3) << where;
        const long long whole = std::llround(s);
        const auto on = at.find(whole);
        if (std::fabs(s - double(whole)) < 1e-3 && on != at.end()) {
            EXPECT_NEAR(got, on->second, 1e-5 * (1 + std::fabs(on->second))) << where;
            return;
        }
        if (std::fabs(s - double(whole)) < 1e-3) {
            EXPECT_EQ(got, 4294967296.0) << where << ": no sample at second " << whole;
            return;
        }
        const auto next = at.lower_bound(static_cast<long long>(std::ceil(s)));
        ASSERT_TRUE(next != at.end() && next != at.begin()) << where;
        const float a = std::prev(next)->second, b = next->second;
        EXPECT_GE(got, std::min(a, b) - 1e-5) << where;
        EXPECT_LE(got, std::max(a, b) + 1e-5) << where;
    }
};

// The values of a workbook's sheets, row after row: texts, numbers, null
// for an empty cell.
QJsonArray WorkbookRows(const std::filesystem::path& file) {
    constexpr const char* kReader = R"(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps([list(row) for ws in wb.worksheets for row in ws.iter_rows(values_only=True)]))
)";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", kReader, QString::fromStdString(file.string())});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// A survey data file read back: its rows, and each channel's value in them.
struct DevRows {
    std::string bytes;  // what the parse's rows point into
    RecordFileParse file;
    SurveyFileLayout layout;
    std::map<std::string, size_t> at;  // a channel's first byte in a row
    explicit DevRows(const std::filesystem::path& path) : bytes(testsupport::ReadFileBytes(path)) {
        file = ParseRecordFile3(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        EXPECT_EQ(file.status, RecordFileParse::Status::Read) << file.error;
        layout = SurveyFileLayoutOf(file.content.names, file.content.deviceType);
        for (size_t c = 0, b = 0; c < layout.channels.size(); b += layout.channels[c++].bytes)
            at[file.content.names[c]] = b;
    }
    DevRows(const DevRows&) = delete;
    DevRows& operator=(const DevRows&) = delete;
    size_t Rows() const { return layout.rowBytes ? file.content.rows.size() / layout.rowBytes : 0; }
    bool Has(const std::string& name) const { return at.count(name) > 0; }
    template <class T>
    T Read(size_t row, size_t offset) const {
        T v;
        std::memcpy(&v, file.content.rows.data() + row * layout.rowBytes + offset, sizeof v);
        return v;
    }
    int32_t Time(size_t row) const { return Read<int32_t>(row, 0); }
    float Value(size_t row, const std::string& name) const { return Read<float>(row, at.at(name)); }
};

// Ticks the curve named in the AGL curve list, then "Продолжить".
DialogScript::Step TickAgl(const std::string& name) {
    return [name](QDialog& d) {
        auto* list = d.findChild<QListWidget*>("LISTSAVAGL");
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            if (SplitAglLine(list->item(i)->text().toStdString()).at(0) == name)
                list->item(i)->setCheckState(Qt::Checked);
        Click(d, "OKBtn");
    };
}

struct SaveCase {
    const char* model;
    SurveyFamily family;
};

class LiveSurveySave : public LiveSurvey, public ::testing::WithParamInterface<SaveCase> {};

// One click saves the survey as it was at the click in every format its
// window offers, however long the dialogs stay open: each of them is
// answered only once another sample has come. At "Шаг" 1 the LAS, the
// survey data file and the workbook hold a row for each second from the
// first sample to the newest, none past it, at 10 one for every tenth; the
// DAT file holds the frames of the samples, the AGL file the pressure from
// the first sample to the newest; every file read back gives the samples of
// the click.
TEST_P(LiveSurveySave, EveryFormatHoldsTheSamplesOfTheClick) {
    namespace fs = std::filesystem;
    SimulatedPort port(devsim::MakeLiveModel(GetParam().model));
    TempData temp;
    const fs::path& dir = temp.dir.path();
    // ВЕРОН's pressure comes through its tables.
    SurveyCalibrationRead = [](TREALTIME_SURVEY_TOOL& t) { MakeVeronTables(t, 0); };
    auto w = Start(GetParam().family);
    SurveyPollSession* session = w->PollSession();
    auto come = [session] { return session->SamplesApplied() + session->SamplesWaiting(); };
    // A dialog answered once another sample has come and the window's thread
    // has looked for samples since.
    auto slowly = [&come, session](DialogScript::Step step) -> DialogScript::Step {
        return [&come, session, step](QDialog& d) {
            const size_t before = come();
            EXPECT_TRUE(QTest::qWaitFor([&] { return come() > before; }, 5000));
            const size_t looks = session->HandOvers();
            EXPECT_TRUE(QTest::qWaitFor([&] { return session->HandOvers() > looks; }, 5000));
            step(d);
        };
    };
    // The record name each record dialog proposes, and the clock when the
    // first of them opened.
    std::vector<std::string> proposed;
    std::time_t firstOpened = 0;
    auto named = [&](DialogScript::Step step) -> DialogScript::Step {
        return [&, step](QDialog& d) {
            if (proposed.empty()) firstOpened = std::time(nullptr);
            proposed.push_back(static_cast<TSAVEDATSETUP&>(d).RECORD->text().toStdString());
            step(d);
        };
    };
    const bool dat = w->SAVE2DAT->isVisibleTo(w.get());
    const bool agl = w->SAVE2AGL->isVisibleTo(w.get());
    const bool las = w->SAVE2LAS->isVisibleTo(w.get());
    const bool excel = w->SAVETOEXCEL->isVisibleTo(w.get());
    ASSERT_TRUE(w->SAVE2DEV->isVisibleTo(w.get()));
    for (QCheckBox* b : {w->SAVE2DEV, w->SAVE2LAS, w->SAVETOEXCEL, w->SAVE2AGL, w->SAVE2DAT})
        b->setChecked(b->isVisibleTo(w.get()));
    for (const long step : {1L, 10L}) {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_TRUE(WaitSamples(w.get(), step == 1 ? 3 : 12, 30000));
        w->STEPSAVE->setText(QString::number(step));
        const std::string name = "s" + std::to_string(step);
        std::vector<DialogScript::Step> steps;
        if (dat) steps.push_back(named(slowly(ChooseFile(dir / ("d" + name)))));
        if (agl) steps.push_back(slowly(TickAgl("P,МПа")));
        steps.push_back(named(slowly(ChooseFile(dir / name))));

        // The samples of the click.
        const SecondSamples p(Curve(w.get(), "P,МПа"));
        const SecondSamples u(Curve(w.get(), "U,В"));
        const std::vector<float> x = Indices(Curve(w.get(), "U,В"));
        ASSERT_GE(p.at.size(), 3u);
        ASSERT_EQ(u.at.size(), p.at.size());
        const long double start = Curve(w.get(), "P,МПа")->GetStartIndex();
        const uint64_t taken = w->SamplesTaken();
        proposed.clear();
        const std::time_t clicked = std::time(nullptr);
        {
            DialogScript script(steps);
            Io().openWithDesktop = [](const fs::path&) { return true; };
            w->SAVEDATA->click();
        }
        EXPECT_EQ(w->UnsavedSamples(), w->SamplesTaken() - taken);
        // Every record dialog of the click proposes the name of its moment,
        // though each opened only after samples had come.
        ASSERT_EQ(proposed.size(), dat ? 2u : 1u);
        bool ofTheClick = false;
        for (std::time_t t = clicked; t <= firstOpened; ++t)
            ofTheClick |=
                proposed[0] == ProposedRecordName(w->SurveyModel(), w->WindowDeviceNumber(), t);
        EXPECT_TRUE(ofTheClick) << proposed[0];
        for (const std::string& n : proposed) EXPECT_EQ(n, proposed[0]);
        const long long rows = (p.Last() - p.First()) / step + 1;
        const auto column = [](const std::vector<std::string>& names, const char* n) {
            return size_t(std::find(names.begin(), names.end(), n) - names.begin());
        };

        // LAS: the seconds from the first sample, a line end after the last.
        if (las) {
            const std::string lasText = testsupport::ReadFileBytes(dir / (name + ".las"));
            EXPECT_EQ(lasText.substr(lasText.size() - 2), "\r\n");
            const LasLog log = ReadLasFile(dir / (name + ".las"));
            ASSERT_EQ(log.error, "");
            ASSERT_EQ(log.rows.size(), size_t(rows));
            const size_t lasP = column(log.curves, "P,МПа"), lasU = column(log.curves, "U,В");
            ASSERT_LT(std::max(lasP, lasU), log.curves.size());
            for (long long k = 0; k < rows; ++k) {
                const std::vector<double>& r = log.rows[size_t(k)];
                const std::string where = "LAS row " + std::to_string(k);
                EXPECT_EQ(r[0], double(k * step)) << where;
                p.Expect(double(p.First() + k * step), r[lasP], where);
                u.Expect(double(u.First() + k * step), r[lasU], where);
            }
        }

        // The survey data file: the clock time of each sample.
        const DevRows dev(dir / (name + ".dev"));
        ASSERT_EQ(dev.Rows(), size_t(rows));
        ASSERT_EQ(dev.file.content.rows.size(), size_t(rows) * dev.layout.rowBytes);
        ASSERT_TRUE(dev.Has("P,МПа") && dev.Has("U,В"));
        const long long clock = std::llround(double(start * 60));
        for (long long k = 0; k < rows; ++k) {
            const std::string where = "DEV row " + std::to_string(k);
            EXPECT_EQ(dev.Time(size_t(k)), clock + p.First() + k * step) << where;
            p.Expect(double(p.First() + k * step), dev.Value(size_t(k), "P,МПа"), where);
            u.Expect(double(u.First() + k * step), dev.Value(size_t(k), "U,В"), where);
        }

        // The workbook: its header, then the rows.
        if (excel) {
            const QJsonArray book = WorkbookRows(dir / (name + ".xlsx"));
            ASSERT_EQ(book.size(), rows + 1);
            std::vector<std::string> head;
            for (const QJsonValue& v : book[0].toArray())
                head.push_back(v.toString().toStdString());
            const size_t bookSecond = column(head, "Время отн., сек");
            const size_t bookP = column(head, "P,МПа"), bookU = column(head, "U,В");
            ASSERT_LT(std::max({bookSecond, bookP, bookU}), head.size());
            for (long long k = 0; k < rows; ++k) {
                const QJsonArray r = book[qsizetype(k) + 1].toArray();
                const std::string where = "workbook row " + std::to_string(k);
                EXPECT_EQ(r[qsizetype(bookSecond)].toDouble(-1), double(k * step)) << where;
                p.Expect(double(p.First() + k * step), r[qsizetype(bookP)].toDouble(4294967296.0),
                         where);
                u.Expect(double(u.First() + k * step), r[qsizetype(bookU)].toDouble(4294967296.0),
                         where);
            }
        }

        // DAT: a frame of each sample.
        if (dat) ExpectDatFrames(dir / ("d" + name + ".dat"), x);
        // AGL: the pressure from the first sample to the newest.
        if (agl) {
            const std::string index =
                grafon::FromCp1251(testsupport::ReadFileBytes(DataFolder / "agl"));
            const std::string line = index.substr(index.rfind("P,МПа "));
            char file[64] = {};
            double begin = 0, end = 0, aglStep = 0;
            int kind = 0, type = 0;
            ASSERT_EQ(std::sscanf(line.c_str() + std::strlen("P,МПа "), "%lf %lf %63s %d %lf %d",
                                  &begin, &end, file, &kind, &aglStep, &type),
                      6)
                << line;
            ASSERT_GT(aglStep, 0.0);
            // Whole steps from the first sample: the last within a step of
            // the newest.
            EXPECT_EQ(std::llround(begin), p.First());
            EXPECT_LE(end, double(p.Last()) + 1e-3);
            EXPECT_GT(end, double(p.Last()) - aglStep);
            const std::string samples = testsupport::ReadFileBytes(DataFolder / file);
            ASSERT_EQ(samples.size(), size_t(std::llround((end - begin) / aglStep) + 1) * 4);
            for (size_t c = 0; c < samples.size() / 4; ++c) {
                float v;
                std::memcpy(&v, samples.data() + 4 * c, 4);
                p.Expect(begin + double(c) * aglStep, v, "AGL sample " + std::to_string(c));
            }
        }
    }
    Close(w.get());
}

INSTANTIATE_TEST_SUITE_P(Families, LiveSurveySave,
                         ::testing::Values(SaveCase{"veron-live", SurveyFamily::Veron},
                                           SaveCase{"lof3t-live", SurveyFamily::Lof3T}),
                         [](const auto& info) {
                             return std::string(info.param.model).substr(0, 4);
                         });

// One click on a live ВЕРОН survey with a pair of interval marks between
// samples: the DAT, the survey data file, the LAS (read by the strict
// reader) and the workbook hold the same rows, the samples inside the marks
// (at "Шаг" 3 every third from the first of them), every value of a row the
// sample of its instant, "ЛМ" and its coil row's channel 0 alike; a second
// the poll missed is a row of no values. The AGL holds every sample of the
// survey at its own step of 1.00 s, the newest too.
TEST_F(LiveSurvey, EveryFileOfAClickHoldsTheSamplesInsideItsMarks) {
    namespace fs = std::filesystem;
    SimulatedPort port(devsim::MakeLiveModel("veron-live"));
    TempData temp;
    const fs::path& dir = temp.dir.path();
    SurveyCalibrationRead = [](TREALTIME_SURVEY_TOOL& t) { MakeVeronTables(t, 0); };
    auto w = Start(SurveyFamily::Veron);
    ASSERT_TRUE(WaitSamples(w.get(), 12, 30000));
    auto* coil = static_cast<DATAFLOATDIM*>(
        FindNamed("ЛМкатушка&" + w->DecayPlanName(), DATAFLOATDIM::kClassName));
    ASSERT_NE(coil, nullptr);
    for (QCheckBox* b : {w->SAVE2DEV, w->SAVE2LAS, w->SAVETOEXCEL, w->SAVE2AGL, w->SAVE2DAT}) {
        ASSERT_TRUE(b->isVisibleTo(w.get()));
        b->setChecked(true);
    }
    // The marks, on the time series, 2.4 s and 9.6 s after the first sample.
    const long long first = SecondSamples(Curve(w.get(), "P,МПа")).First();
    const double a = double(first) + 2.4, b = double(first) + 9.6;
    for (double at : {a, b})
        Make_LabX("LABEL", Curve(w.get(), "Время"), 0, 1, 2, float(at / 60), 3, "", nullptr, 0,
                  0.0f);
    for (const long step : {1L, 3L}) {
        SCOPED_TRACE("step " + std::to_string(step));
        w->STEPSAVE->setText(QString::number(step));
        const std::string name = "m" + std::to_string(step);
        // The samples of the click.
        const SecondSamples p(Curve(w.get(), "P,МПа"));
        const SecondSamples lm(Curve(w.get(), "ЛМ"));
        const std::map<long long, float> pAgl =
            testsupport::RecordsByHundredth(*Curve(w.get(), "P,МПа"));
        std::map<long long, float> coil0;
        std::vector<float> inside;  // the indices of the samples inside the marks
        for (unsigned long i = 1; i < coil->NumbElements(); ++i)
            coil0[std::llround(double(coil->GetIndex(i, 1)) * 60)] =
                static_cast<const float*>(coil->GetData(i, 1))[0];
        for (const float x : Indices(Curve(w.get(), "P,МПа")))
            if (double(x) * 60 >= a && double(x) * 60 < b) inside.push_back(x);
        const long double start = Curve(w.get(), "P,МПа")->GetStartIndex();
        ASSERT_FALSE(inside.empty());
        // The rows: the seconds from the first sample inside the marks, a
        // step apart, up to the second mark.
        std::vector<long long> seconds;
        for (long long s = std::llround(double(inside.front()) * 60); double(s) <= b; s += step)
            seconds.push_back(s);
        // What a file wrote for second s: the sample there, or no value.
        auto expect = [](const SecondSamples& samples, long long s, double got,
                         const std::string& where) {
            const auto at = samples.at.find(s);
            if (at == samples.at.end())
                EXPECT_EQ(got, 4294967296.0) << where << ": no sample at second " << s;
            else
                EXPECT_NEAR(got, at->second, 1e-6 * (1 + std::fabs(at->second))) << where;
        };
        {
            DialogScript script(
                {ChooseFile(dir / ("d" + name)), TickAgl("P,МПа"), ChooseFile(dir / name)});
            Io().openWithDesktop = [](const fs::path&) { return true; };
            w->SAVEDATA->click();
            EXPECT_EQ(script.shown.size(), 3u);
        }
        const auto column = [](const std::vector<std::string>& names, const char* n) {
            return size_t(std::find(names.begin(), names.end(), n) - names.begin());
        };

        // DAT: a frame of each sample inside the marks.
        ExpectDatFrames(dir / ("d" + name + ".dat"), inside);

        // LAS: the strict reader takes it; a row per second of the rows.
        const fs::path lasFile = dir / (name + ".las");
        auto facts = testsupport::ReadLasFacts(lasFile);
        EXPECT_EQ(facts["STRICT"], "OK");
        const LasLog log = ReadLasFile(lasFile);
        ASSERT_EQ(log.error, "");
        EXPECT_EQ(log.step, double(step));
        ASSERT_EQ(log.rows.size(), seconds.size());
        const size_t lasP = column(log.curves, "P,МПа"), lasLm = column(log.curves, "ЛМ");
        ASSERT_LT(std::max(lasP, lasLm), log.curves.size());
        for (size_t k = 0; k < seconds.size(); ++k) {
            const std::string where = "LAS row " + std::to_string(k);
            EXPECT_EQ(log.rows[k][0], double(seconds[k] - seconds[0])) << where;
            expect(p, seconds[k], log.rows[k][lasP], where);
            expect(lm, seconds[k], log.rows[k][lasLm], where);
        }

        // The survey data file: the clock second of each row, its values,
        // and "ЛМ" the channel 0 of the row's coil row.
        const DevRows dev(dir / (name + ".dev"));
        ASSERT_EQ(dev.file.content.rows.size(), seconds.size() * dev.layout.rowBytes);
        ASSERT_TRUE(dev.Has("P,МПа") && dev.Has("ЛМ") && dev.Has("ЛМкатушка"));
        const long long clock = std::llround(double(start * 60));
        for (size_t k = 0; k < seconds.size(); ++k) {
            const std::string where = "DEV row " + std::to_string(k);
            const float lv = dev.Value(k, "ЛМ"), cv = dev.Value(k, "ЛМкатушка");
            EXPECT_EQ(dev.Time(k), clock + seconds[k]) << where;
            expect(p, seconds[k], dev.Value(k, "P,МПа"), where);
            expect(lm, seconds[k], lv, where);
            const auto c0 = coil0.find(seconds[k]);
            if (c0 != coil0.end()) {
                EXPECT_EQ(cv, c0->second) << where;
            }
            if (lm.at.count(seconds[k])) {
                EXPECT_EQ(lv, cv) << where << ": ЛМ and its coil row";
            }
        }

        // The workbook: the seconds from the first row, the values.
        const QJsonArray book = WorkbookRows(dir / (name + ".xlsx"));
        ASSERT_EQ(size_t(book.size()), seconds.size() + 1);
        std::vector<std::string> head;
        for (const QJsonValue& v : book[0].toArray()) head.push_back(v.toString().toStdString());
        const size_t bookSecond = column(head, "Время отн., сек"), bookP = column(head, "P,МПа");
        ASSERT_LT(std::max(bookSecond, bookP), head.size());
        for (size_t k = 0; k < seconds.size(); ++k) {
            const QJsonArray r = book[qsizetype(k) + 1].toArray();
            const std::string where = "workbook row " + std::to_string(k);
            EXPECT_EQ(r[qsizetype(bookSecond)].toDouble(-1), double(seconds[k] - seconds[0]))
                << where;
            if (p.at.count(seconds[k]))
                expect(p, seconds[k], r[qsizetype(bookP)].toDouble(), where);
            else
                EXPECT_TRUE(r[qsizetype(bookP)].isNull()) << where;
        }

        // AGL: every sample of the survey at its own step, read back by the
        // independent reader.
        const std::vector<testsupport::AglCurve> set = testsupport::ReadAglSet(DataFolder);
        ASSERT_FALSE(set.empty());
        ASSERT_EQ(set.back().name, "P,МПа");
        testsupport::ExpectAglRecords(set.back(), pAgl, "1.00");
    }
    Close(w.get());
}

// Samples that come while a save's dialog is open wait until the save is
// done; a close that comes before the window has taken them in asks about
// them, however the window is closed: "Нет" keeps the survey, with them.
TEST_P(LiveSurveyUnsaved, SamplesThatWaitedThroughASaveAreAskedAbout) {
    SimulatedPort port(devsim::MakeLiveModel("keb6-live"));
    TempData temp;
    testsupport::Restore delay(RecordDialogStartDelayMs, 0);
    auto w = StartToSaveDev(SurveyFamily::Keb6);
    SurveyPollSession* session = w->PollSession();
    {
        DialogScript script({[&](QDialog& d) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return session->SamplesWaiting() > 0; }, 5000));
            ChooseFile(temp.dir / "waited")(d);
        }});
        w->SAVEDATA->click();
        ASSERT_EQ(script.messages.size(), 1u);
    }
    EXPECT_EQ(w->UnsavedSamples(), 0u) << "the save wrote every sample it read";
    const size_t waiting = session->SamplesWaiting();
    ASSERT_GT(waiting, 0u) << "the samples of the dialog are still queued";
    {
        DialogScript user({}, {false});
        GetParam().close(*w);
        ASSERT_EQ(user.questions.size(), 1u);
        EXPECT_EQ(user.questions[0],
                  "Предупреждение: Данные опроса не сохранены (несохранённых измерений: " +
                      std::to_string(w->UnsavedSamples()) + "). Закрыть окно без сохранения ?");
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_GE(w->UnsavedSamples(), waiting) << "the waiting samples are in the survey";
    Close(w.get());
    EXPECT_EQ(closeQuestions.size(), 1u);
}

// A click saves a ВЕРОН survey only when its files together hold every
// series that has samples, each over all of them: a LAS takes no coil rows
// and the AGL list offers no coil, so either, or both, leave the survey
// unsaved, and the question on closing names what is in no file; the survey
// data file, or a LAS with the DAT frames, save it. The DAT frames take no
// counters (with "/all").
TEST_F(LiveSurvey, AClickSavesTheSurveyOnlyWithEverySeriesInItsFiles) {
    using W = TREALTIME_SURVEY_TOOL;
    struct Case {
        const char* name;
        const char* options;
        std::vector<QCheckBox * W::*> formats;
        const char* inNoFile;  // what the question names; null: the survey is saved
    };
    const Case cases[] = {
        {"LAS", "", {&W::SAVE2LAS}, "ЛМкатушка"},
        {"AGL of every curve", "", {&W::SAVE2AGL}, "ЛМкатушка"},
        {"LAS and AGL of every curve", "", {&W::SAVE2LAS, &W::SAVE2AGL}, "ЛМкатушка"},
        {"DEV", "", {&W::SAVE2DEV}, nullptr},
        {"LAS and DAT", "", {&W::SAVE2LAS, &W::SAVE2DAT}, nullptr},
        // In the order of the survey data file's columns.
        {"DAT with the counters", "/all", {&W::SAVE2DAT}, "Nоп, Nизм"},
    };
    SurveyCalibrationRead = [](TREALTIME_SURVEY_TOOL& t) { MakeVeronTables(t, 0); };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Restore options(CommandLineOptions, c.options);
        SimulatedPort port(devsim::MakeLiveModel("veron-live"));
        TempData temp;
        auto w = Start(SurveyFamily::Veron);
        ASSERT_TRUE(WaitSamples(w.get(), 2, 8000));
        SaveOnly(*w, nullptr);
        for (QCheckBox* W::*f : c.formats) ((*w).*f)->setChecked(true);
        w->STEPSAVE->setText("1");
        const std::string name = "part" + std::to_string(++n);
        std::vector<DialogScript::Step> steps;
        if (w->SAVE2DAT->isChecked()) steps.push_back(ChooseFile(temp.dir / ("d" + name)));
        if (w->SAVE2AGL->isChecked())
            steps.push_back([](QDialog& d) {
                auto* list = d.findChild<QListWidget*>("LISTSAVAGL");
                ASSERT_NE(list, nullptr);
                for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Checked);
                Click(d, "OKBtn");
            });
        if (w->SAVE2LAS->isChecked() || w->SAVE2DEV->isChecked())
            steps.push_back(ChooseFile(temp.dir / name));
        // No sample comes meanwhile, and those queued before are in.
        SurveyPauseScope pause;
        ASSERT_TRUE(pause.Acknowledged());
        ASSERT_TRUE(QueuedSamplesIn(w->PollSession()));
        {
            DialogScript script(steps);
            w->SAVEDATA->click();
            EXPECT_EQ(script.messages.size(), c.formats.size()) << "each format says what it wrote";
        }
        const uint64_t taken = w->SamplesTaken();
        EXPECT_EQ(w->UnsavedSamples(), c.inNoFile ? taken : 0u);
        Close(w.get());
        if (!c.inNoFile) {
            EXPECT_TRUE(closeQuestions.empty());
            continue;
        }
        EXPECT_EQ(closeQuestions,
                  std::vector<std::string>{"Данные опроса не сохранены (несохранённых измерений: " +
                                           std::to_string(taken) +
                                           "; ни в одном файле нет кривых: " + c.inNoFile +
                                           "). Закрыть окно без сохранения ?"});
    }
}

// With no format ticked the save says so, naming the formats its window
// offers, and opens no dialog.
TEST_F(LiveSurvey, NoFormatTickedNamesTheFormatsOfTheWindow) {
    struct Case {
        const char* model;
        SurveyFamily family;
        const char* said;
    };
    const Case cases[] = {
        {"veron-live", SurveyFamily::Veron,
         "Не выбран формат файла: отметьте DEV, EXCEL, LAS, AGL или DAT"},
        {"keb7-live", SurveyFamily::Keb7, "Не выбран формат файла: отметьте DEV, EXCEL или AGL"},
        {"lof3t-live", SurveyFamily::Lof3T, "Не выбран формат файла: отметьте DEV или EXCEL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        SimulatedPort port(devsim::MakeLiveModel(c.model));
        auto w = Start(c.family);
        SaveOnly(*w, nullptr);
        {
            DialogScript script;  // no dialog may open
            w->SAVEDATA->click();
            EXPECT_EQ(script.messages, std::vector<std::string>{c.said});
        }
        Close(w.get());
    }
}

}  // namespace
