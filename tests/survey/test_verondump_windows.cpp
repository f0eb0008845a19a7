// The ВЕРОН converter opens one survey window per run with its calibration
// tables, converted curves and coil rows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <functional>

#include "../survey/survey_support.h"
#include "base/globals.h"
#include "base/pressurecurves.h"
#include "base/progressform.h"
#include "base/userio.h"
#include "common/support.h"
#include "grafon/data.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/obj.h"
#include "records/dielectricdump.h"
#include "records/dump_fixture.h"
#include "records/memoryreadout.h"
#include "records/veron_fixture.h"
#include "records/verondump.h"
#include "survey/dumpconverters.h"
#include "survey/realtime_survey_tool.h"

using namespace verontest;

namespace {

using surveytest::CloseSurveyWindows;
using surveytest::PlanSeries;
using surveytest::Root;
using surveytest::SurveyWindows;

using P = std::vector<std::pair<float, float>>;

// Reads a curve back as (index, value) pairs so that whole series compare with one EXPECT_EQ. It
// reads through c without a null check, so where a curve may be missing the tests assert that it
// was found before passing it here.
P Points(DATA* c) {
    P out;
    // Elements are numbered from 1 and NumbElements() is one more than the last number: a curve of
    // two samples reports 3 and the loop visits 1 and 2.
    for (unsigned long i = 1; i < c->NumbElements(); ++i)
        out.emplace_back(c->GetIndex(i, 1), *static_cast<float*>(c->GetData(i, 1)));
    return out;
}

// Two runs of two and one records; Tp codes 150 and 200 against curves
// keyed 100, 200, 300 (pressure code 500 reads key / 200 MPa).
std::vector<uint8_t> TwoRuns() {
    std::vector<uint8_t> d;
    AppendHeader(d, 4321);
    for (int n = 0; n < 2; ++n) {
        Record r = Numbered(n);
        r.pressureCode = 500;
        r.pressureTemperatureCode = uint16_t(150 + 50 * n);
        // A negative coil value, looked for again in the first test as row[0] == -2, shows that
        // the sign survives the conversion.
        r.coil[0] = -2;
        AppendRecord(d, r);
    }
    // The second header starts the second run. Its number differs from 4321 so that the test can
    // tell which header a window's device number came from.
    AppendHeader(d, 1);
    Record r = Numbered(2);
    // 350 lies past the last key, 300, so the pressure must be extrapolated: the curves for 200
    // and 300 read 1.0 and 1.5 at code 500, and half a step further gives 1.75.
    r.pressureCode = 500, r.pressureTemperatureCode = 350;
    AppendRecord(d, r);
    return d;
}

// A calibration image with pressure curves and one more table but none for gamma, an absence the
// first test relies on.
std::vector<uint8_t> TheImage() {
    Image i = PressureImage({300, 100, 200});  // written out of order on purpose
    i.Tag('A').Point16(0, 0).Point16(100, 1000).Tag('E');
    return i.Bytes();
}

}  // namespace

TEST(VeronDumpWindows, OneWindowPerRunWithTablesCurvesAndCoilRows) {
    Root();
    const std::vector<uint8_t> d = TwoRuns();
    const std::vector<uint8_t> image = TheImage();
    const std::string base = "/tmp/ВЕРОН record";
    {
        // The option has to hold only while the converter builds its windows; the closing brace
        // puts the earlier options back before anything is checked.
        testsupport::Restore options(CommandLineOptions, "/all");  // the raw code curves too
        ConvertVeronDump(nullptr, d, base, 0, image);
    }

    const auto windows = SurveyWindows(base);
    // An assertion rather than an expectation, because both windows are indexed below.
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0]->windowTitle().toStdString(), "Прибор ВЕРОН №4321 (1)");
    EXPECT_EQ(windows[1]->windowTitle().toStdString(), "Прибор ВЕРОН №4321 (2)");
    for (auto* w : windows) {
        EXPECT_EQ(w->WindowDeviceNumber(), 4321);  // the first header's, for every window
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->AddDepthAction->isEnabled());
        EXPECT_FALSE(w->CALIBRREAD->isEnabled());
    }
    TREALTIME_SURVEY_TOOL* first = windows[0];

    // Each window has its own tables; the curve written third belongs to
    // the third temperature written, 200.
    DATA* set = FindPressureCurveSet(first->KolibrPlanName());
    ASSERT_NE(set, nullptr);
    // Three curves give a count of 4, for the same reason that Points starts at 1.
    ASSERT_EQ(set->NumbElements(), 4u);
    for (unsigned long i = 1; i <= 3; ++i) {
        const float key = float(100 * i);
        // The keys must come back ascending although the image lists 300 first, and each curve
        // must have moved with its key: the one for 200 ends at (1000, 2).
        EXPECT_EQ(set->GetIndex(i, 1), key);
        ASSERT_NE(PressureCurveAt(*set, i), nullptr);
        EXPECT_EQ(Points(PressureCurveAt(*set, i)), (P{{0, 0}, {1000, key / 100}}));
    }
    EXPECT_NE(FindPressureCurveSet(windows[1]->KolibrPlanName()), nullptr);
    EXPECT_NE(FindNamedAs<DATAFLOAT>(first->KolibrPlanName() + "&TKOLIBR"), nullptr);
    EXPECT_EQ(FindNamedAs<DATAFLOAT>(first->KolibrPlanName() + "&GKKOLIBR"), nullptr);

    // The index step between neighbouring records. It is compared with EXPECT_EQ below, so the
    // converter has to arrive at exactly this float.
    const float half = 1.0f / 120;
    ASSERT_NE(PlanSeries(first->PlotPlanName(), "P,МПа"), nullptr);
    const P pressure = Points(PlanSeries(first->PlotPlanName(), "P,МПа"));
    ASSERT_EQ(pressure.size(), 2u);
    EXPECT_NEAR(pressure[0].second, 0.75f, 1e-5f);  // Tp 150: midway
    EXPECT_NEAR(pressure[1].second, 1.0f, 1e-5f);   // Tp 200: exactly the curve
    EXPECT_EQ(pressure[1].first, half);
    const P beyond = Points(PlanSeries(windows[1]->PlotPlanName(), "P,МПа"));
    ASSERT_EQ(beyond.size(), 1u);
    EXPECT_NEAR(beyond[0].second, 1.75f, 1e-5f);  // Tp 350: along the last two
    ASSERT_NE(PlanSeries(first->PlotPlanName(), "Tp,ед.ацп"), nullptr);
    EXPECT_EQ(Points(PlanSeries(first->PlotPlanName(), "Tp,ед.ацп")), (P{{0, 150}, {half, 200}}));
    EXPECT_EQ(Points(PlanSeries(first->PlotPlanName(), "T,C")), (P{{0, 70}, {half, 70.1f}}));
    // The time curve repeats its own index as its value.
    EXPECT_EQ(Points(PlanSeries(first->PlotPlanName(), "Время")), (P{{0, 0}, {half, half}}));
    // No gamma table: its converted curve got nothing and is gone.
    EXPECT_EQ(PlanSeries(first->PlotPlanName(), "ГК,мкР/ч"), nullptr);
    // The raw gamma curve needs no table, so it stays although the converted one is dropped.
    EXPECT_NE(PlanSeries(first->PlotPlanName(), "ГК,ед"), nullptr);

    // The cast yields null both for a missing series and for one of another type, so the next
    // assertion covers both.
    auto* coil = dynamic_cast<DATAFLOATDIM*>(PlanSeries(first->DecayPlanName(), "ЛМкатушка"));
    ASSERT_NE(coil, nullptr);
    ASSERT_EQ(coil->NumbElements(), 3u);
    // With 0 as the second argument the row is looked up by its index value, here the second
    // record's; Points passes 1 to address elements by number.
    const float* row = static_cast<const float*>(coil->GetData(half, 0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[0], -2.0f);
    EXPECT_EQ(row[26], 1013.0f);
    CloseSurveyWindows(base);
}

TEST(VeronDumpWindows, ReadOutHandsTheImageToTheConverter) {
    Root();
    // ConvertReadout is given a caption and a read-out but no converter, so the converters have to
    // be registered beforehand.
    RegisterDumpConverters();
    MemoryReadout readout;
    readout.profile = FindReadoutProfile("ВЕРОН");
    ASSERT_NE(readout.profile, nullptr);
    readout.status = ReadoutStatus::Complete;
    readout.dump = TwoRuns();
    readout.calibration = TheImage();
    {
        // With this option the second header opens no window of its own: the same three records
        // that gave two windows above now share one.
        testsupport::Restore options(CommandLineOptions, "/nodiv");
        ASSERT_TRUE(ConvertReadout("/tmp/ВЕРОН read-out", readout));
    }
    const auto windows = SurveyWindows("/tmp/ВЕРОН read-out");
    ASSERT_EQ(windows.size(), 1u);
    const P pressure = Points(PlanSeries(windows[0]->PlotPlanName(), "P,МПа"));
    ASSERT_EQ(pressure.size(), 3u);
    // The third record follows on from the first run at two steps, instead of starting a new axis.
    EXPECT_EQ(pressure[2].first, 2.0f / 120);
    EXPECT_NEAR(pressure[2].second, 1.75f, 1e-5f);
    CloseSurveyWindows("/tmp/ВЕРОН read-out");
}

// The boundary case of a run without records and an empty image: the window must still open, while
// every curve that received nothing is absent, as are the pressure tables.
TEST(VeronDumpWindows, AHeaderAloneLeavesAnEmptyWindowAndNoTables) {
    Root();
    std::vector<uint8_t> d;
    AppendHeader(d, 3);
    const std::string base = "/tmp/ВЕРОН empty";
    ConvertVeronDump(nullptr, d, base, 0, {});
    const auto windows = SurveyWindows(base);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_TRUE(
        Root()->SearchAll(windows[0]->PlotPlanName().c_str(), "DATAFLOAT DATAFLOATDIM", 3).empty());
    EXPECT_EQ(PlanSeries(windows[0]->DecayPlanName(), "ЛМкатушка"), nullptr);
    EXPECT_EQ(FindPressureCurveSet(windows[0]->KolibrPlanName()), nullptr);
    CloseSurveyWindows(base);
}

namespace {

// Notes every progress window shown, with what it offered.
struct ProgressWatch : QObject {
    // Title and button state are copied at the moment of showing, so the checks after the
    // conversion don't depend on the form still existing.
    struct Shown {
        QString title;
        bool breakVisible;
    };
    std::vector<Shown> shown;
    // A filter on the application sees the events of its widgets, so the progress form is caught
    // without the converter handing it out.
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        // The button is asked with isVisibleTo(f), which tells whether it would show together with
        // the form and so doesn't depend on the form itself being visible already.
        if (e->type() == QEvent::Show)
            if (auto* f = qobject_cast<TProgressForm*>(o))
                shown.push_back({f->windowTitle(), f->ButtonBreak->isVisibleTo(f)});
        // Returning false lets the event go on to its receiver; the watch only observes.
        return false;
    }
};

}  // namespace

TEST(DumpConversionProgress, EveryConverterWalksBehindTheProgressWindow) {
    Root();
    // Messages are swallowed so that a converter with something to report, such as a dump without
    // records, can't halt the test on a dialog. ResetIo() at the end takes this handler out again.
    Io().message = [](QWidget*, const std::string&, const std::string&, MessageKind) {};
    std::vector<uint8_t> keb;
    dumptest::Header h;
    // One header serves all four counter-based families; only the КЕБ6 dump gets a record as well,
    // since a header alone is enough to open a window.
    h.periods[0] = 10, h.counts[0] = 5;
    dumptest::AppendHeader(keb, DumpFamily::Keb6, h);
    dumptest::AppendRecord(keb, DumpFamily::Keb6, dumptest::Numbered(1));
    std::vector<uint8_t> lof3s;
    dumptest::AppendHeader(lof3s, DumpFamily::Lof3S, h);
    std::vector<uint8_t> lof3t;
    dumptest::AppendHeader(lof3t, DumpFamily::Lof3T, h);
    std::vector<uint8_t> keb7;
    dumptest::AppendHeader(keb7, DumpFamily::Keb7, h);
    const std::vector<uint8_t> veron = TwoRuns();
    const std::vector<uint8_t> meter(16, 1);
    using Run = std::function<void(const std::string&)>;
    // The lambdas give converters of differing arguments one signature. They hold the dumps by
    // reference, so the vectors above must outlive the loop.
    const std::pair<const char*, Run> converters[] = {
        {"ЛОФ3-С", [&](const std::string& c) { ConvertLof3SDump(nullptr, lof3s, c, 0); }},
        {"ЛОФ3-Т", [&](const std::string& c) { ConvertLof3TDump(nullptr, lof3t, c, 0); }},
        {"КЕБ6", [&](const std::string& c) { ConvertKeb6Dump(nullptr, keb, c, 0); }},
        {"КЕБ7", [&](const std::string& c) { ConvertKeb7Dump(nullptr, keb7, c, 0); }},
        {"ВЕРОН", [&](const std::string& c) { ConvertVeronDump(nullptr, veron, c, 0, {}); }},
        {"ДИЭЛЬКОМЕТР", [&](const std::string& c) { ConvertDielectricDump(nullptr, meter, c, 0); }},
    };
    for (const auto& [model, run] : converters) {
        SCOPED_TRACE(model);
        // A new watch for each converter starts with an empty list, so the count below belongs to
        // this run alone.
        ProgressWatch watch;
        const std::string caption = std::string("/tmp/progress ") + model;
        run(caption);
        // Exactly one progress window per conversion, also for ВЕРОН with its two runs; the
        // assertion guards the shown[0] reads too.
        ASSERT_EQ(watch.shown.size(), 1u);
        EXPECT_EQ(watch.shown[0].title, "Чтение данных");
        EXPECT_FALSE(watch.shown[0].breakVisible);
        const auto windows = SurveyWindows(caption);
        EXPECT_EQ(windows.size(), std::string(model) == "ВЕРОН" ? 2u : 1u);  // two runs
        CloseSurveyWindows(caption);
    }
    ResetIo();
}
