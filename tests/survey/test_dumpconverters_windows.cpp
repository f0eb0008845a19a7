// labels: memory
// The converters open one survey window per run and fill its curves; the
// windows they and "Чтение из файла" open belong to the user.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../survey/survey_support.h"
#include "base/globals.h"
#include "base/userio.h"
#include "common/support.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "record_files.h"
#include "records/dielectricdump.h"
#include "records/dump_fixture.h"
#include "records/memoryreadout.h"
#include "records/veron_fixture.h"
#include "records/verondump.h"
#include "survey/dumpconverters.h"
#include "survey/readfromfile.h"
#include "survey/realtime_survey_tool.h"

using namespace dumptest;

namespace {

using surveytest::CloseSurveyWindows;
using surveytest::CurvePoints;
using surveytest::PlanCurve;
using surveytest::Root;
using surveytest::SurveyWindows;

// Builds memory dumps from run headers and numbered records, converts them directly or through
// ConvertReadout, and checks the survey windows that result. Windows are looked up by the caption
// given to the converter, and their curves are compared with values worked out from the record
// numbers, while Row reads the table of values beside the plot. The windows outlive the
// conversion, so a test closes its own by the same caption. The last test instead opens them from
// the event loop and follows one window at a time until it is destroyed.
QString Row(TREALTIME_SURVEY_TOOL* w, const char* name) {
    QTableWidget* t = w->ValueListEditor;
    for (int i = 0; i < t->rowCount(); ++i)
        if (t->item(i, 0) && t->item(i, 0)->text() == QString::fromUtf8(name))
            return t->item(i, 1) ? t->item(i, 1)->text() : QString();
    // Differs from the empty string given for a row that has no value cell, so a test can tell a
    // missing row from a blank one.
    return "<none>";
}

}  // namespace

TEST(DumpConverterWindows, OneWindowPerRunWithFilledCurvesAndNoEmptyOnes) {
    Root();
    testsupport::Restore options(CommandLineOptions, "/all");
    const DumpFamily f = DumpFamily::Keb6;
    std::vector<uint8_t> d;
    Header h;
    // The run time is in minutes: 1440 is one day and 61 is an hour and a minute, shown as
    // 1:01:01. The period is in seconds, so records lie 30/60 = 0.5 apart on the time axis.
    h.device = 41, h.periods[0] = 30, h.counts[0] = 100, h.runTime = 1440 + 61;
    AppendHeader(d, f, h);
    for (int i = 0; i < 3; ++i) AppendRecord(d, f, Numbered(i));
    // A second header in the same dump begins a new run and so a second window. The period, count
    // and run time carry over from the first header; the device number alone changes.
    h.device = 42;
    AppendHeader(d, f, h);
    AppendRecord(d, f, Numbered(7));
    const std::string base = "/tmp/КЕБ6 record";
    ConvertKeb6Dump(nullptr, d, base, 0);

    const auto windows = SurveyWindows(base);
    ASSERT_EQ(windows.size(), 2u);
    // Each run's window is titled by the instrument and its number, as the
    // other records' viewers are (the record here has no file: no time).
    EXPECT_EQ(windows[0]->windowTitle().toStdString(), "Прибор КЕБ6 №41 (1)");
    EXPECT_EQ(windows[1]->windowTitle().toStdString(), "Прибор КЕБ6 №42 (2)");
    EXPECT_EQ(windows[0]->WindowDeviceNumber(), 41);
    EXPECT_EQ(windows[1]->WindowDeviceNumber(), 42);
    EXPECT_EQ(Row(windows[0], "Номер прибора"), "41");
    // The window adds the length of its run to the header's run time. Three records of half a
    // minute make 1501 + 1.5 = 1502.5, shown as 1502 minutes; the single record of the other run
    // makes 1501.5, which still shows as 1501.
    EXPECT_EQ(Row(windows[0], "Время наработки прибора"), "1:01:02");  // 1501 + 1.5
    EXPECT_EQ(Row(windows[1], "Время наработки прибора"), "1:01:01");
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_TRUE(windows[0]->AddDepthAction->isEnabled());
    EXPECT_FALSE(windows[0]->CALIBRPROG->isEnabled());

    // Numbered(i) carries pressure 10 + i and code 0x010000 + i, so each point can be traced to
    // its record.
    const std::vector<std::pair<float, float>> pressure = {{0, 10}, {0.5f, 11}, {1, 12}};
    const std::vector<std::pair<float, float>> code = {
        {0, 0x010000}, {0.5f, 0x010001}, {1, 0x010002}};
    ASSERT_NE(PlanCurve(windows[0]->PlotPlanName(), "P,МПа"), nullptr);
    EXPECT_EQ(CurvePoints(PlanCurve(windows[0]->PlotPlanName(), "P,МПа")), pressure);
    EXPECT_EQ(CurvePoints(PlanCurve(windows[0]->PlotPlanName(), "P,ед.ацп")), code);
    ASSERT_NE(PlanCurve(windows[0]->PlotPlanName(), "Время"), nullptr);
    // The time curve holds its own index as the value, so the third record, at one minute, is the
    // point (1, 1).
    EXPECT_EQ(CurvePoints(PlanCurve(windows[0]->PlotPlanName(), "Время")).back(),
              std::make_pair(1.0f, 1.0f));
    // The escapes spell Cyrillic letters; the Latin T and C look the same but would not match the
    // curve's name.
    ASSERT_NE(PlanCurve(windows[1]->PlotPlanName(), "\u0422,\u0421"), nullptr);
    EXPECT_EQ(CurvePoints(PlanCurve(windows[1]->PlotPlanName(), "\u0422,\u0421")),
              (std::vector<std::pair<float, float>>{{0, 23.5f}}));
    // No record feeds the pressure sensor's temperature in degrees: deleted
    // in both windows.
    EXPECT_EQ(PlanCurve(windows[0]->PlotPlanName(), "\u0422p,\u0421"), nullptr);
    EXPECT_EQ(PlanCurve(windows[1]->PlotPlanName(), "\u0422p,\u0421"), nullptr);
    CloseSurveyWindows(base);
}

// A ЛОФ3 record has no reading of the instrument's clock: its window drops
// that row of the live preset, and every key and value shows whole.
TEST(DumpConverterWindows, Lof3WindowsListOnlyWhatTheRecordHoldsAndShowItWhole) {
    Root();
    const DumpFamily f = DumpFamily::Lof3S;
    std::vector<uint8_t> d;
    Header h;
    h.device = 41, h.periods[0] = 30, h.counts[0] = 100, h.runTime = 1440 + 61;
    AppendHeader(d, f, h);
    for (int i = 0; i < 3; ++i) AppendRecord(d, f, Numbered(i));
    const std::string base = "/tmp/ЛОФ3-С record";
    ConvertLof3SDump(nullptr, d, base, 0);
    const auto windows = SurveyWindows(base);
    ASSERT_EQ(windows.size(), 1u);
    QTableWidget* list = windows[0]->ValueListEditor;
    // Lets pending layout work finish before the picture is taken and the column widths are
    // measured.
    QApplication::processEvents();
    testsupport::PictureOnFailure picture(windows[0]->grab(), "lof3_record_values.png");
    EXPECT_EQ(Row(windows[0], "Время прибора"), "<none>");
    EXPECT_EQ(Row(windows[0], "Номер прибора"), "41");
    for (int r = 0; r < list->rowCount(); ++r)
        for (int c = 0; c < 2; ++c)
            if (const QTableWidgetItem* item = list->item(r, c)) {
                // An item without a font of its own returns a default QFont, not the one the table
                // draws it with, so the list's font is measured in that case.
                const QFont font = item->data(Qt::FontRole).isValid() ? item->font() : list->font();
                EXPECT_GT(list->columnWidth(c), QFontMetrics(font).horizontalAdvance(item->text()))
                    << item->text().toStdString();
            }
    CloseSurveyWindows(base);
}

TEST(DumpConverterWindows, ReadOutOfARegisteredToolOpensItsWindow) {
    Root();
    RegisterDumpConverters();
    MemoryReadout readout;
    readout.profile = FindReadoutProfile("КЕБ7");
    ASSERT_NE(readout.profile, nullptr);
    readout.status = ReadoutStatus::Complete;
    Header h;
    h.device = 9, h.periods[0] = 60, h.counts[0] = 10;
    // The read-out's own deviceNumber is left unset here; the 9 expected of the window comes from
    // this run header.
    AppendHeader(readout.dump, DumpFamily::Keb7, h);
    AppendRecord(readout.dump, DumpFamily::Keb7, Numbered(3));
    AppendRecord(readout.dump, DumpFamily::Keb7, Numbered(4));
    ASSERT_TRUE(ConvertReadout("/tmp/КЕБ7 read-out", readout));
    const auto windows = SurveyWindows("/tmp/КЕБ7 read-out");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->WindowDeviceNumber(), 9);
    ASSERT_NE(PlanCurve(windows[0]->PlotPlanName(), "ЛМ"), nullptr);
    // Numbered(3) and Numbered(4) carry 503 and 504, and a period of 60 seconds puts them one
    // minute apart.
    EXPECT_EQ(CurvePoints(PlanCurve(windows[0]->PlotPlanName(), "ЛМ")),
              (std::vector<std::pair<float, float>>{{0, 503}, {1, 504}}));
    CloseSurveyWindows("/tmp/КЕБ7 read-out");
}

// A survey window the program opens without waiting for it is the user's:
// closing it deletes it, and the program forgets it as its latest window.
// Each opener runs from an event, as a click runs it, so that under the leak
// checker a window left alive is reported with Qt's frames on the stack of
// its allocation.
TEST(DumpConverterWindows, ClosingAWindowOpenedFromAnEventDeletesIt) {
    Root();
    testsupport::TempDir dir;
    std::vector<std::string> messages;
    Io().message = [&](QWidget*, const std::string&, const std::string& text, MessageKind) {
        messages.push_back(text);
    };
    std::vector<uint8_t> keb6;
    AppendHeader(keb6, DumpFamily::Keb6, Header{});
    AppendRecord(keb6, DumpFamily::Keb6, Numbered(1));
    std::vector<uint8_t> veron;
    verontest::AppendHeader(veron, 7);
    verontest::AppendRecord(veron, verontest::Numbered(1));
    const std::vector<uint8_t> meter = {0, 0, 0, 0, 0, 5, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<uint8_t> file = recordtest::SurveyFile(
        "КЕБ6", "ВремяДата U,В P,МПа ", "Индекс время", recordtest::ThreeRows(100));
    testsupport::WriteFileBytes(dir / "survey.dev", std::string(file.begin(), file.end()));

    // Pairs each opener with the caption its window is found by; for the survey file that is the
    // path itself. The openers hold the byte vectors above by reference, so those must live as
    // long as the table.
    const struct {
        const char* what;
        std::string caption;
        std::function<void(const std::string&)> open;
    } cases[] = {
        {"КЕБ6 dump", "/tmp/owned КЕБ6",
         [&](const std::string& c) { ConvertKeb6Dump(nullptr, keb6, c, 0); }},
        {"ВЕРОН dump", "/tmp/owned ВЕРОН",
         [&](const std::string& c) { ConvertVeronDump(nullptr, veron, c, 0, {}); }},
        {"dielectric dump", "/tmp/owned meter",
         [&](const std::string& c) { ConvertDielectricDump(nullptr, meter, c, 0); }},
        {"survey data file", (dir / "survey.dev").string(),
         [&](const std::string& c) { EXPECT_TRUE(OpenRecordFile(nullptr, c)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool opened = false;
        // Runs inside the event loop that qWaitFor turns below. The flag is set once the opener
        // has returned, so an opener that waited for its window to be closed would fail the wait.
        // The references to locals hold because the wait stays in this scope.
        QTimer::singleShot(0, qApp, [&] {
            c.open(c.caption);
            opened = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }));
        const auto windows = SurveyWindows(c.caption);
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(REALTIME_SURVEY_TOOL, windows[0]);
        // A QPointer turns null when its object is destroyed, so the window can be asked about
        // after its deletion.
        const QPointer<TREALTIME_SURVEY_TOOL> window = windows[0];
        window->close();
        // Qt carries out a deferred deletion through a posted event that processEvents leaves in
        // the queue, so that kind of event is sent by name before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << "closed, hidden and alive";
        // Were the global kept, it would point at a destroyed window until the next one opened.
        EXPECT_EQ(REALTIME_SURVEY_TOOL, nullptr);
    }
    ResetIo();
}
