// labels: thread
// links: orvik_mainwindow
// "Чтение из файла": memory records back to their converters, survey data
// files back into survey windows, and damaged files refused with the reason.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../survey/survey_support.h"
#include "base/globals.h"
#include "base/progressform.h"
#include "base/recordfile3.h"
#include "base/recordfileread.h"
#include "common/dialog_script.h"
#include "common/first_show.h"
#include "common/support.h"
#include "grafon/canvaswidget.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/datafloatvis.h"
#include "grafon/legendflt.h"
#include "grafon/obj.h"
#include "grafon/planshetwindows98hnd.h"
#include "grafon/windowcanvas.h"
#include "record_files.h"
#include "recorddialog/savedatsetup.h"
#include "records/dump_fixture.h"
#include "records/memoryreadout.h"
#include "records/recordglobals.h"
#include "survey/coilcolumn.h"
#include "survey/dumpconverters.h"
#include "survey/plancommand.h"
#include "survey/presets.h"
#include "survey/readfromfile.h"
#include "survey/realtime_survey_tool.h"
#include "viewers/visform.h"

namespace fs = std::filesystem;
using namespace recordtest;

namespace {

using surveytest::CloseSurveyWindows;
using surveytest::PlanSeries;
using surveytest::Root;
using surveytest::SurveyWindows;

// Index and first value of every record.
std::vector<std::pair<float, float>> Points(DATA* c) {
    std::vector<std::pair<float, float>> out;
    for (unsigned long i = 1; c && i < c->NumbElements(); ++i)
        out.emplace_back(c->GetIndex(i, 1), *static_cast<float*>(c->GetData(i, 1)));
    return out;
}

std::vector<std::string> Captions(const std::string& plan) {
    std::vector<std::string> out;
    for (OBJ* o : Root()->SearchAll(plan.c_str(), DATAFLOAT::kClassName, 2)) {
        const std::string n = o->Name();
        out.push_back(n.substr(0, n.find('&')));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Objects of the tree whose name holds text.
size_t ObjectsNaming(const std::string& text) {
    size_t n = 0;
    for (long i = 0;; ++i) {
        OBJ* o = Root()->SearchObj(i);
        if (!o) break;
        n += std::string(o->Name()).find(text) != std::string::npos;
    }
    return n;
}

// The same records, extremes and start, and for a coil series the same look
// of every row.
void ExpectSameSeries(DATA* got, DATA* want, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_NE(got, nullptr);
    ASSERT_NE(want, nullptr);
    ASSERT_EQ(got->NumbElements(), want->NumbElements());
    ASSERT_EQ(got->SizeOfElement(), want->SizeOfElement());
    EXPECT_EQ(std::memcmp(got->GetDataPointer(), want->GetDataPointer(),
                          got->NumbElements() * got->SizeOfElement()),
              0);
    EXPECT_EQ(got->MaxValueRecord(), want->MaxValueRecord());
    EXPECT_EQ(got->MinValueRecord(), want->MinValueRecord());
    EXPECT_EQ(got->MaxIndexRecord(), want->MaxIndexRecord());
    EXPECT_EQ(got->MinIndexRecord(), want->MinIndexRecord());
    EXPECT_EQ(got->Ordered(), want->Ordered());
    EXPECT_EQ(got->GetStartIndex(), want->GetStartIndex());
    auto* a = dynamic_cast<DATAFLOATDIM*>(got);
    auto* b = dynamic_cast<DATAFLOATDIM*>(want);
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a) return;
    EXPECT_EQ(a->ValueMaximum(), b->ValueMaximum());
    EXPECT_EQ(a->ValueMinimum(), b->ValueMinimum());
    EXPECT_EQ(a->RangeMaximum(), b->RangeMaximum());
    EXPECT_EQ(a->RangeMinimum(), b->RangeMinimum());
    EXPECT_EQ(a->PositionMaximum(), b->PositionMaximum());
    EXPECT_EQ(a->LastChannelMaximum(), b->LastChannelMaximum());
    EXPECT_EQ(a->FirstChannelMinimum(), b->FirstChannelMinimum());
    for (unsigned long r = 0; r < a->NumbElements(); ++r)
        if (!(a->RowLook(r) == b->RowLook(r))) {
            ADD_FAILURE() << "look of row " << r;
            break;
        }
}

// Presses "Прервать" of every progress window as soon as it is shown: the
// press is queued then, so it is served by the window's thread while the
// work behind the window goes on.
class BreakAtProgress : public QObject {
  public:
    BreakAtProgress() { qApp->installEventFilter(this); }
    ~BreakAtProgress() override { qApp->removeEventFilter(this); }
    std::vector<std::string> shown;
    bool couldBreak = false;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* form = qobject_cast<TProgressForm*>(o);
        if (!form || e->type() != QEvent::Show) return false;
        shown.push_back(form->windowTitle().toStdString());
        couldBreak = !form->ButtonBreak->isHidden() && form->ButtonBreak->isEnabled();
        QMetaObject::invokeMethod(form->ButtonBreak, &QPushButton::click, Qt::QueuedConnection);
        return false;
    }
};

class ReadFromFile : public ::testing::Test {
  protected:
    void SetUp() override {
        Root();
        model_ = DeviceModelName;
    }
    void TearDown() override {
        DeviceModelName = model_;
        CloseSurveyWindows(dir_.path().string());
    }
    fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path p = dir_ / name;
        testsupport::WriteFileBytes(p, std::string(bytes.begin(), bytes.end()));
        return p;
    }
    testsupport::TempDir dir_;
    std::string model_;
};

}  // namespace

TEST_F(ReadFromFile, MemoryRecordGivesTheSameConversionAsTheReadOut) {
    RegisterDumpConverters();
    using namespace dumptest;
    std::vector<uint8_t> dump;
    Header h;
    h.device = 12, h.periods[0] = 30, h.counts[0] = 100;
    AppendHeader(dump, DumpFamily::Keb7, h);
    for (int i = 0; i < 5; ++i) AppendRecord(dump, DumpFamily::Keb7, Numbered(i));

    const std::string direct = (dir_ / "direct").string();
    ConvertKeb7Dump(nullptr, dump, direct, 0);
    const fs::path file = Write("keb7.dev", BuildMemoryRecord("КЕБ7", dump));
    DialogScript script({[](QDialog&) {}});  // the window the converter opens
    ASSERT_TRUE(OpenRecordFile(nullptr, file));
    EXPECT_TRUE(script.messages.empty());

    const auto a = SurveyWindows(direct), b = SurveyWindows(file.string());
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0]->WindowDeviceNumber(), b[0]->WindowDeviceNumber());
    const auto captions = Captions(a[0]->PlotPlanName());
    EXPECT_EQ(Captions(b[0]->PlotPlanName()), captions);
    for (const std::string& c : captions)
        EXPECT_EQ(Points(PlanSeries(b[0]->PlotPlanName(), c)),
                  Points(PlanSeries(a[0]->PlotPlanName(), c)))
            << c;
    EXPECT_EQ(DeviceModelName, "КЕБ7");
    EXPECT_EQ(DeviceRecordSize, 18u);
    EXPECT_EQ(DeviceMemorySize, 8650752u);
}

TEST_F(ReadFromFile, ConvertersGetTheDumpImageAndNumberAsStored) {
    struct Seen {
        size_t length = 0;
        uint16_t number = 0;
        std::vector<uint8_t> dump, calibration;
        std::string caption;
    };
    Seen seen;
    auto capture = [&seen](const ConvertRequest& r) {
        seen.length = r.length;
        seen.number = r.deviceNumber;
        seen.dump.assign(r.dump->begin(), r.dump->begin() + r.length);
        seen.calibration = r.calibration ? *r.calibration : std::vector<uint8_t>{};
        seen.caption = r.recordPath.string();
    };
    SetReadoutConverter("ВЕРОН", capture);
    SetReadoutConverter("ДИЭЛЬКОМЕТР", capture);

    std::vector<uint8_t> dump(3000), image(1024);
    for (size_t i = 0; i < dump.size(); ++i) dump[i] = uint8_t(i * 7);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(255 - i);
    const fs::path veron = Write("veron.dev", BuildMemoryRecord("ВЕРОН", dump, image));
    ASSERT_TRUE(OpenRecordFile(nullptr, veron));
    EXPECT_EQ(seen.length, dump.size());
    EXPECT_EQ(seen.dump, dump);
    EXPECT_EQ(seen.calibration, image);
    EXPECT_EQ(seen.number, 0);
    EXPECT_EQ(seen.caption, veron.string());
    EXPECT_EQ(DeviceRecordSize, 128u);

    const fs::path meter = Write("meter.dev", BuildDielectricRecord("ДИЭЛЬКОМЕТР", 77, dump));
    ASSERT_TRUE(OpenRecordFile(nullptr, meter));
    EXPECT_EQ(seen.number, 77);
    EXPECT_EQ(seen.dump, dump);
    EXPECT_TRUE(seen.calibration.empty());
    EXPECT_EQ(DeviceModelName, "ДИЭЛЬКОМЕТР");
    EXPECT_EQ(DeviceMemorySize, 2162688u);
}

TEST_F(ReadFromFile, SurveyFileStartsAtZeroWithTheFirstTimeAsStartIndex) {
    const int32_t t0 = 1700000040;
    const fs::path file = Write(
        "survey.dev", SurveyFile("КЕБ6", "ВремяДата U,В P,МПа ", "Индекс время", ThreeRows(t0)));
    DialogScript script({[](QDialog&) {}});
    ASSERT_TRUE(OpenRecordFile(nullptr, file));
    TREALTIME_SURVEY_TOOL* w = REALTIME_SURVEY_TOOL;
    EXPECT_EQ(w->windowTitle().toStdString(), file.string());
    EXPECT_EQ(Captions(w->PlotPlanName()), (std::vector<std::string>{"P,МПа", "U,В", "Время"}));
    DATA* u = PlanSeries(w->PlotPlanName(), "U,В");
    EXPECT_EQ(Points(u), (std::vector<std::pair<float, float>>{{0, 3}, {1, 4}, {2, 5}}));
    EXPECT_EQ(u->GetStartIndex(), static_cast<long double>(t0) / 60);
    EXPECT_EQ(Points(PlanSeries(w->PlotPlanName(), "Время")),
              (std::vector<std::pair<float, float>>{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(std::string(u->TypeIndex()), "время");
    // КЕБ6 surveys opened from a file cannot be depth-linked or written as LAS.
    EXPECT_TRUE(w->SAVE2LAS->isHidden());
    EXPECT_EQ(DeviceModelName, "КЕБ6");
}

TEST_F(ReadFromFile, VeronCoilRowsOfAllOnesAreSkipped) {
    std::vector<uint8_t> rows;
    for (int i = 0; i < 3; ++i) {
        PutI32(rows, 600 + 60 * i);
        for (int c = 0; c < 27; ++c) {
            if (i == 1)
                PutI32(rows, -1);
            else
                PutF32(rows, float(100 * i + c));
        }
        PutF32(rows, float(i));
    }
    const fs::path file = Write(
        "veron-survey.dev", SurveyFile("ВЕРОН", "ВремяДата ЛМкатушка U,В ", "Индекс время", rows));
    DialogScript script({[](QDialog&) {}});
    ASSERT_TRUE(OpenRecordFile(nullptr, file));
    TREALTIME_SURVEY_TOOL* w = REALTIME_SURVEY_TOOL;
    ASSERT_FALSE(w->DecayPlanName().empty());
    EXPECT_TRUE(w->SAVE2DAT->isVisibleTo(w));
    auto* coil = static_cast<DATAFLOATDIM*>(PlanSeries(w->DecayPlanName(), "ЛМкатушка"));
    ASSERT_NE(coil, nullptr);
    ASSERT_EQ(coil->NumbElements(), 3u);  // the null record and rows 0 and 2
    EXPECT_EQ(coil->GetIndex(2UL, 1), 2.0f);
    EXPECT_EQ(static_cast<float*>(coil->GetData(2UL, 1))[26], 226.0f);
    EXPECT_EQ(Points(PlanSeries(w->PlotPlanName(), "U,В")),
              (std::vector<std::pair<float, float>>{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(DeviceModelName, "ВЕРОН");
}

// The column of a ВЕРОН file's first coil channel comes with its points made
// where the rows were read, so the window's thread copies none of them when
// it paints; drawn from them, the window looks as it does when the column
// reads its rows itself, and they go when the channel shown changes.
TEST_F(ReadFromFile, VeronColumnIsDrawnFromPointsMadeWhereTheRowsWereRead) {
    std::vector<uint8_t> rows;
    for (int i = 0; i < 5000; ++i) {
        PutI32(rows, 600 + i);
        for (int c = 0; c < 27; ++c)
            PutF32(rows, i >= 2000 && i < 2300 && c == 0
                             ? std::numeric_limits<float>::quiet_NaN()
                             : float(1000 * std::sin(0.013 * i + c) + c));
        PutF32(rows, float(i % 7));
        PutF32(rows, float(i));
    }
    const fs::path file =
        Write("veron-column.dev",
              SurveyFile("ВЕРОН", "ВремяДата ЛМкатушка ЛМ U,В ", "Индекс время", rows));
    DialogScript script({[](QDialog&) {}});
    ASSERT_TRUE(OpenRecordFile(nullptr, file));
    TREALTIME_SURVEY_TOOL* w = REALTIME_SURVEY_TOOL;
    auto* column = static_cast<DATAFLOAT*>(PlanSeries(w->PlotPlanName(), "ЛМ"));
    auto* coil = static_cast<DATAFLOATDIM*>(PlanSeries(w->DecayPlanName(), "ЛМкатушка"));
    ASSERT_TRUE(column && coil);
    ASSERT_EQ(CoilColumnSource(column), coil);
    ASSERT_EQ(coil->NumbElements(), 5001u);
    const POSITIONPHYS* kept = column->KeptPoints();
    ASSERT_NE(kept, nullptr);
    for (unsigned long i = 1; i < coil->NumbElements(); i += 997) {
        EXPECT_EQ(std::bit_cast<uint32_t>(kept[i].x),
                  std::bit_cast<uint32_t>(column->GetIndex(i, 1)))
            << i;
        EXPECT_EQ(std::bit_cast<uint32_t>(kept[i].y),
                  *static_cast<const uint32_t*>(column->GetData(i, 1)))
            << i;
    }
    auto picture = [&] {
        w->Paint();
        return w->GRAPH_BOX->Canvas()->Image().copy();
    };
    const QImage fromKept = picture();
    ASSERT_NE(column->KeptPoints(), nullptr);
    column->KeepPoints({});
    ASSERT_EQ(column->KeptPoints(), nullptr);
    EXPECT_TRUE(fromKept == picture());
    // Points kept for one channel are not drawn for another.
    auto pointsOf = [&](int channel) {
        std::vector<POSITIONPHYS> points(1);
        AppendCoilColumnPoints(
            static_cast<const unsigned char*>(coil->GetDataPointer()) + coil->SizeOfElement(),
            (coil->NumbElements() - 1) * coil->SizeOfElement(), coil->SizeOfElement(), channel,
            points);
        return points;
    };
    ASSERT_TRUE(KeepCoilColumnPoints(column, 0, pointsOf(0)));
    EXPECT_FALSE(KeepCoilColumnPoints(column, 5, pointsOf(5)));
    ASSERT_NE(column->KeptPoints(), nullptr);
    w->SetSurveyChannel(5);
    EXPECT_EQ(column->KeptPoints(), nullptr);
    EXPECT_FALSE(fromKept == picture());
}

// What the window of a survey file offers follows its type's family: the
// depth buttons and the LAS save for the runs along depth, the decay panel
// with its AGL and DAT saves for the tool with coil rows.
TEST_F(ReadFromFile, SurveyFileWindowOffersWhatItsFamilyDoes) {
    std::vector<uint8_t> coilRows;
    for (int i = 0; i < 3; ++i) {
        PutI32(coilRows, 600 + 60 * i);
        for (int c = 0; c < 27; ++c) PutF32(coilRows, float(c));
        PutF32(coilRows, float(i));
    }
    const std::string plain = "ВремяДата U,В P,МПа ";
    const struct {
        const char* type;
        std::string names;
        std::vector<uint8_t> rows;
        bool depthAndLas;
        bool decayPanel;
    } cases[] = {
        {"КЕБ6", plain, ThreeRows(600), false, false},
        {"КЕБ7", plain, ThreeRows(600), false, false},
        {"ЛОФ3-С", plain, ThreeRows(600), false, false},
        {"ЛОФ3-Т", plain, ThreeRows(600), false, false},
        {"ДИЭЛЬКОМЕТР", plain, ThreeRows(600), true, false},
        {"ВЕРОН", "ВремяДата ЛМкатушка U,В ", coilRows, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const fs::path file = Write(std::string(c.type) + ".dev",
                                    SurveyFile(c.type, c.names, "Индекс время", c.rows));
        DialogScript script({[](QDialog&) {}});
        ASSERT_TRUE(OpenRecordFile(nullptr, file));
        TREALTIME_SURVEY_TOOL* w = REALTIME_SURVEY_TOOL;
        ASSERT_NE(w, nullptr);
        for (QWidget* x :
             {static_cast<QWidget*>(w->AddDepthAction), static_cast<QWidget*>(w->LinkDepthAction),
              static_cast<QWidget*>(w->SAVE2LAS)})
            EXPECT_EQ(x->isVisibleTo(w), c.depthAndLas) << x->objectName().toStdString();
        for (QWidget* x : {w->SPAD_GroupBox, static_cast<QWidget*>(w->SAVE2AGL),
                           static_cast<QWidget*>(w->SAVE2DAT)})
            EXPECT_EQ(x->isVisibleTo(w), c.decayPanel) << x->objectName().toStdString();
        EXPECT_EQ(w->DecayPlanName().empty(), !c.decayPanel);
        CloseSurveyWindows(dir_.path().string());
    }
}

namespace {

// Counts the full drawings of a survey window's plot from the moment the
// window is shown until Stop, and tells when the plot box has shown a
// picture on screen. A full drawing ends by showing the plot's region on the
// box's canvas in one piece; the box's paint only copies the canvas.
class PlotDrawings : public QObject {
  public:
    PlotDrawings() { qApp->installEventFilter(this); }
    ~PlotDrawings() override {
        qApp->removeEventFilter(this);
        Stop();
    }
    int Drawn() const { return *drawn_; }
    bool Shown() const { return shown_; }
    // Puts the canvas' own listener back (on a window still alive).
    void Stop() {
        if (canvas_ && box_) canvas_->onChanged = std::move(told_);
        canvas_ = nullptr;
    }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && !box_)
            if (auto* w = qobject_cast<TREALTIME_SURVEY_TOOL*>(o)) {
                box_ = w->GRAPH_BOX;
                canvas_ = w->GRAPH_BOX->Canvas();
                told_ = canvas_->onChanged;
                canvas_->onChanged = [drawn = drawn_, told = told_](const QRect& r) {
                    ++*drawn;
                    if (told) told(r);
                };
            }
        if (e->type() == QEvent::Paint && o == box_) shown_ = true;
        return false;
    }

  private:
    QPointer<QWidget> box_;
    grafon::WindowCanvas* canvas_ = nullptr;
    std::function<void(const QRect&)> told_;
    std::shared_ptr<int> drawn_ = std::make_shared<int>(0);
    bool shown_ = false;
};

// The pixels the window shows now, as its last paint left them on screen.
QImage Shown(QWidget* w) {
    return w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

int DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// The window, once shown and active (the focus it takes draws nothing
// again), was drawn once, and that picture is what a full redraw draws
// (after a refit where refit is set). The pictures are kept on a failure as
// <kept>once.png and <kept>redrawn.png. stopToo stops another watch of
// the drawing once the count is taken.
void ExpectDrawnOnceAsARedrawDraws(TREALTIME_SURVEY_TOOL* w, PlotDrawings& drawings, bool refit,
                                   const std::string& kept,
                                   const std::function<void()>& stopToo = {}) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawings.Shown(); }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(drawings.Drawn(), 1);
    drawings.Stop();
    if (stopToo) stopToo();
    const QImage once = Shown(w);
    testsupport::PictureOnFailure keptOnce(once, kept + "once.png");
    w->Plot().SetMode(kPlanRelayout);
    w->Paint();
    if (refit) {
        w->Plot().Command(PlotCommand::FitIndexCommon);
        w->Paint();
    }
    w->repaint();
    const QImage redrawn = Shown(w);
    testsupport::PictureOnFailure keptRedrawn(redrawn, kept + "redrawn.png");
    EXPECT_EQ(DifferingPixels(once, redrawn), 0);
}

}  // namespace

// A survey file's window is laid out at the size it shows at and fitted
// before its record is drawn, and is then drawn once, by the paint its
// showing brings: the picture is the one a full redraw of the shown window
// (paint, fit, paint, as the window was once shown) gives.
TEST_F(ReadFromFile, SurveyFileWindowIsDrawnOnceFittedAtItsShownSize) {
    std::vector<uint8_t> floatRows, coilRows;
    for (int i = 0; i < 400; ++i) {
        PutI32(floatRows, 1700000000 + 30 * i);
        PutF32(floatRows, float(100 * std::sin(0.05 * i)));
        PutF32(floatRows, float(i % 37));
        PutI32(coilRows, 1700000000 + 30 * i);
        for (int c = 0; c < 27; ++c) PutF32(coilRows, float(1000 * std::cos(0.03 * i + c)));
        PutF32(coilRows, float(i % 23));
    }
    const struct {
        const char* type;
        std::string names;
        std::vector<uint8_t> rows;
        // The coil column takes its channel from the coil rows after the
        // fit, so that a refit of a ВЕРОН window fits another column.
        bool refit;
    } cases[] = {
        {"КЕБ7", "ВремяДата U,В P,МПа ", floatRows, true},
        {"ВЕРОН", "ВремяДата ЛМкатушка U,В ", coilRows, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const fs::path file = Write(std::string(c.type) + "-once.dev",
                                    SurveyFile(c.type, c.names, "Индекс время", c.rows));
        DialogScript script({[](QDialog&) {}});
        PlotDrawings drawings;
        ASSERT_TRUE(OpenRecordFile(nullptr, file));
        TREALTIME_SURVEY_TOOL* w = REALTIME_SURVEY_TOOL;
        ExpectDrawnOnceAsARedrawDraws(w, drawings, c.refit, std::string(c.type) + "-");
        CloseSurveyWindows(dir_.path().string());
    }
}

TEST_F(ReadFromFile, DamagedFilesAreRefusedWithTheReason) {
    int converted = 0;
    SetReadoutConverter("КЕБ6", [&converted](const ConvertRequest&) { ++converted; });
    const std::vector<uint8_t> good =
        SurveyFile("КЕБ6", "ВремяДата U,В P,МПа ", "Индекс время", ThreeRows(0));
    auto cut = [](std::vector<uint8_t> b, size_t n) {
        b.resize(n);
        return b;
    };
    auto patched = [](std::vector<uint8_t> b, size_t at, uint8_t v) {
        b[at] = v;
        return b;
    };
    std::vector<uint8_t> flash = BuildMemoryRecord("КЕБ6", std::vector<uint8_t>(100, 1));
    const size_t flashLength = 11 + 5;  // after the signature and "КЕБ6"
    std::vector<uint8_t> longType = Bytes(std::string("Version3.0") + '\0' + std::string(60, 'A'));
    longType.push_back(0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"unknown type", SurveyFile("ПРИБОР", "ВремяДата U,В ", "Индекс время", {})},
        {"type too long", longType},
        {"no first section", cut(good, 11 + 5 + 2)},
        {"names cut", cut(good, 11 + 5 + 4 + 14 + 5)},
        {"marker unknown", SurveyFile("КЕБ6", "ВремяДата U,В P,МПа ", "Индекс ?", ThreeRows(0))},
        {"names without time", SurveyFile("КЕБ6", "U,В P,МПа ", "Индекс время", {})},
        {"no data section", SurveyFile("КЕБ6", "ВремяДата U,В P,МПа ", "Индекс время", {})},
        {"rows cut", cut(good, good.size() - 5)},
        {"partial row",
         SurveyFile("КЕБ6", "ВремяДата U,В P,МПа ", "Индекс время", cut(ThreeRows(0), 30))},
        {"memory cut", cut(flash, flash.size() - 1)},
        {"length below the name", patched(flash, flashLength, 3)},
        {"length past the end", patched(flash, flashLength + 3, 0x7F)},
        {"empty memory", BuildMemoryRecord("КЕБ6", {})},
        {"ВЕРОН without its image", BuildMemoryRecord("ВЕРОН", std::vector<uint8_t>(10, 1))},
        {"ВЕРОН image short",
         BuildMemoryRecord("ВЕРОН", std::vector<uint8_t>(10, 1), std::vector<uint8_t>(1000))},
        {"first section unknown",
         [] {
             std::vector<uint8_t> f =
                 Bytes(std::string("Version3.0") + '\0' + grafon::ToCp1251("КЕБ6") + '\0');
             AppendRecordSection(f, "SOMETHING", std::vector<uint8_t>(4));
             return f;
         }()},
    };
    // "no data section" is made by cutting the data section off a file
    // without rows.
    std::vector<uint8_t> noData = cases[6].bytes;
    noData.resize(noData.size() - 11);
    int i = 0;
    for (Case c : cases) {
        if (std::string(c.what) == "no data section") c.bytes = noData;
        DialogScript script;
        const fs::path file = Write("bad" + std::to_string(i++) + ".dev", c.bytes);
        EXPECT_FALSE(OpenRecordFile(nullptr, file)) << c.what;
        ASSERT_EQ(script.messages.size(), 1u) << c.what;
        EXPECT_NE(script.messages[0].find(file.string()), std::string::npos) << c.what;
    }
    EXPECT_EQ(converted, 0);
    EXPECT_TRUE(SurveyWindows(dir_.path().string()).empty());

    // Another format is not read, and the user is told so.
    DialogScript script;
    const fs::path old = Write("old.dev", Bytes(std::string("Version2.0") + '\0'));
    EXPECT_FALSE(OpenRecordFile(nullptr, old));
    EXPECT_EQ(script.messages, std::vector<std::string>{"Файл " + old.string() +
                                                        " не прочитан: записи других форматов, "
                                                        "кроме Version3.0, программа не читает"});
}

TEST_F(ReadFromFile, ButtonOpensTheChosenFileThroughTheRecordDialog) {
    testsupport::Restore delay(RecordDialogStartDelayMs, 0);
    testsupport::Restore data(DataFolder, dir_ / "Данные");
    const fs::path file = Write(
        "button.dev", SurveyFile("ДИЭЛЬКОМЕТР", "ВремяДата Показания_прибора ", "Индекс время", [] {
            std::vector<uint8_t> r;
            PutI32(r, 0);
            PutF32(r, 5);
            return r;
        }()));
    auto choose = [file](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Чтение данных из файла");
        ChooseFile(file)(d);
    };
    {
        DialogScript script({choose, [](QDialog&) {}});
        ReadRecordFromFile(nullptr);
        EXPECT_EQ(script.shown.size(), 2u);
    }
    EXPECT_EQ(RecordSource, 2);
    EXPECT_EQ(SAVEDATSETUP, nullptr);
    EXPECT_EQ(DeviceModelName, "ДИЭЛЬКОМЕТР");
    ASSERT_EQ(SurveyWindows(file.string()).size(), 1u);
    {
        DialogScript script({Press("CancelBtn")});
        ReadRecordFromFile(nullptr);
    }
    EXPECT_EQ(SurveyWindows(file.string()).size(), 1u);
    {
        // A LAS file opens in the curves viewer (empty without its sections),
        // and nothing is said about it afterwards.
        RegisterConvertedCurvesViewer();
        const fs::path las = Write("кривые.las", Bytes("~Version information\r\n"));
        DialogScript script({ChooseFile(las)});
        ReadRecordFromFile(nullptr);
        EXPECT_TRUE(script.messages.empty());
        ASSERT_NE(VISFORM, nullptr);
        EXPECT_EQ(VISFORM->windowTitle().toStdString().rfind(las.string(), 0), 0u);
        VISFORM->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RegisterViewerMaker(ViewerFamily::ConvertedCurves, {});
    }
    {
        // A DAT file too short to hold a frame.
        const fs::path dat = Write("кривые.dat", Bytes("DAT"));
        DialogScript script({ChooseFile(dat)});
        ReadRecordFromFile(nullptr);
        EXPECT_EQ(script.messages, std::vector<std::string>{"Файл " + dat.string() +
                                                            " не загружен: в нём нет ни "
                                                            "одного полного кадра"});
    }
}

TEST_F(ReadFromFile, SurveyRowsGiveTheSeriesThatStoringThemOneByOneGives) {
    // Enough rows for several pieces; times out of order, repeated extremes,
    // NaN, both zeros and the no-value marker among the values, a second
    // entry of the index series, a time entry of its own and coil rows of
    // all ones.
    const std::string names = "ВремяДата ЛМкатушка U,В Время2 P,МПа ДатаВремя ";
    const float special[] = {
        std::numeric_limits<float>::quiet_NaN(), 0.0f, -0.0f, DATA::NoValue(), 7.0f, -7.0f};
    struct Row {
        int32_t t[3];
        bool coilSkipped;
        float coil[27];
        float u, p;
    };
    std::vector<Row> rows(5000);
    for (size_t i = 0; i < rows.size(); ++i) {
        Row& r = rows[i];
        const int32_t t = 1700000000 + int32_t((i * 37) % 4999) * 30;
        r.t[0] = t;
        r.t[1] = t + int32_t(i % 3) * 60;
        r.t[2] = t - 120;
        r.coilSkipped = i % 11 == 3;
        for (int c = 0; c < 27; ++c) r.coil[c] = float((i * 13 + size_t(c) * 7) % 101) - 50.0f;
        if (i % 17 == 0) r.coil[i % 27] = DATA::NoValue();
        r.u = special[i % 6];
        r.p = float((i * 7919) % 23);
    }
    std::vector<uint8_t> bytes;
    for (const Row& r : rows) {
        PutI32(bytes, r.t[0]);
        for (int c = 0; c < 27; ++c) {
            if (r.coilSkipped)
                PutI32(bytes, -1);
            else
                PutF32(bytes, r.coil[c]);
        }
        PutF32(bytes, r.u);
        PutI32(bytes, r.t[1]);
        PutF32(bytes, r.p);
        PutI32(bytes, r.t[2]);
    }
    const fs::path file =
        Write("one-by-one.dev", SurveyFile("ВЕРОН", names, "Индекс время", bytes));
    DialogScript script({[](QDialog&) {}});
    ASSERT_TRUE(OpenRecordFile(nullptr, file));
    TREALTIME_SURVEY_TOOL* w = REALTIME_SURVEY_TOOL;

    // The same series made apart and filled record by record.
    const std::string plan = "one-by-one(oracle)";
    const make_plan planRecord = SurveyPlanRecord(plan);
    ASSERT_NE(Make_Plan(&planRecord), nullptr);
    auto curve = [&](const std::string& name) {
        make_datafloat r = SurveyCurveRecord(plan, "время", 0.02f, 1, 2);
        r.pencilPrefix = "Pen";
        r.series = name;
        return Make_DataFloatVis(&r);
    };
    DATAFLOAT* index = curve("Время");
    DATAFLOAT* time2 = curve("Время2");
    DATAFLOAT* u = curve("U,В");
    DATAFLOAT* p = curve("P,МПа");
    DATAFLOATDIM* coil = MakeSurveyCoilSeries(plan);
    const int32_t t0 = rows[0].t[0];
    for (const Row& r : rows) {
        auto minutes = [t0](int32_t t) {
            return static_cast<float>((double(t) - double(t0)) / 60.0);
        };
        float x = minutes(r.t[0]);
        float v = x;
        index->SetData(&v, x);
        if (!r.coilSkipped) coil->SetData(r.coil, x);
        v = r.u;
        u->SetData(&v, x);
        x = minutes(r.t[1]);
        v = x;
        time2->SetData(&v, x);
        v = r.p;
        p->SetData(&v, x);
        x = minutes(r.t[2]);
        v = x;
        index->SetData(&v, x);
    }
    for (DATA* s : std::initializer_list<DATA*>{index, time2, u, p, coil})
        s->SetStartIndex(static_cast<long double>(t0) / 60.0L);

    ExpectSameSeries(PlanSeries(w->PlotPlanName(), "Время"), index, "Время");
    ExpectSameSeries(PlanSeries(w->PlotPlanName(), "Время2"), time2, "Время2");
    ExpectSameSeries(PlanSeries(w->PlotPlanName(), "U,В"), u, "U,В");
    ExpectSameSeries(PlanSeries(w->PlotPlanName(), "P,МПа"), p, "P,МПа");
    ExpectSameSeries(PlanSeries(w->DecayPlanName(), "ЛМкатушка"), coil, "ЛМкатушка");
    for (DATA* s : std::initializer_list<DATA*>{index, time2, u, p, coil}) delete_OBJ(s);
    if (OBJ* s = FindNamed(plan, PLANSHETWINDOWS98HND::kClassName)) delete_OBJ(s);
}

TEST_F(ReadFromFile, SurveyFileIsReadBehindTheProgressWindowAndBreakOpensNothing) {
    // Several pieces of rows, so that the reading is still going on when
    // the press is served.
    std::vector<uint8_t> rows;
    for (int i = 0; i < 100000; ++i) {
        PutI32(rows, 1700000000 + 60 * i);
        PutF32(rows, float(i));
        PutF32(rows, float(-i));
    }
    const fs::path file =
        Write("stopped.dev", SurveyFile("КЕБ6", "ВремяДата U,В P,МПа ", "Индекс время", rows));
    const size_t objects = ObjectsNaming("");
    REALTIME_SURVEY_TOOL = nullptr;
    DeviceModelName = "ВЕРОН";
    DialogScript script;
    BreakAtProgress press;
    EXPECT_FALSE(OpenRecordFile(nullptr, file));
    EXPECT_EQ(press.shown, std::vector<std::string>{"Чтение данных"});
    EXPECT_TRUE(press.couldBreak);
    EXPECT_TRUE(script.messages.empty());
    QApplication::processEvents();
    EXPECT_TRUE(SurveyWindows(file.string()).empty());
    EXPECT_EQ(REALTIME_SURVEY_TOOL, nullptr);
    EXPECT_EQ(ObjectsNaming(file.string()), 0u);
    EXPECT_EQ(ObjectsNaming(""), objects);
    EXPECT_EQ(DeviceModelName, "ВЕРОН");
}

// A survey file is shown whole at the size its window gets: every curve's
// legend spans its smallest and largest value, so a plateau at the maximum
// is drawn inside the plot.
TEST_F(ReadFromFile, SurveyFileCurvesAreShownWholeAtTheSizeTheWindowGets) {
    std::vector<uint8_t> rows;
    for (int i = 0; i < 300; ++i) {
        PutI32(rows, 1700000000 + 30 * i);
        PutF32(rows, float(4 + 0.002 * i));
        PutF32(rows, float(16 + std::min(i, 150) * 0.5));
    }
    const fs::path file =
        Write("КЕБ7-plateau.dev", SurveyFile("КЕБ7", "ВремяДата U,В P,МПа ", "Индекс время", rows));
    // The desktop's room comes as the window shows, or once it has been
    // drawn at the size it asked for.
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "late" : "at show");
        DialogScript script({[](QDialog&) {}});
        testsupport::ShownSmaller smaller([late](QWidget* w) {
            return !late && dynamic_cast<TREALTIME_SURVEY_TOOL*>(w) != nullptr;
        });
        ASSERT_TRUE(OpenRecordFile(nullptr, file));
        TREALTIME_SURVEY_TOOL* w = REALTIME_SURVEY_TOOL;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        QCoreApplication::processEvents();
        if (late) {
            const QSize asked = w->size();
            testsupport::GiveLessRoom(w);
            ASSERT_TRUE(QTest::qWaitFor([&] { return w->size() != asked; }));
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(testsupport::ExpectCurvesShownWhole(surveytest::PlanCurves(w->PlotPlanName())),
                  2);
        CloseSurveyWindows(dir_.path().string());
    }
}

namespace {

// Watches the survey window an opening makes from the moment it is made:
// when its plot is first laid out (the plan's layout shows its frames on the
// plot box's canvas), an event is posted to the window's thread; when the
// window is shown, whether that event was served first, that is, whether
// the layout ran in a turn of the event loop before the one that shows the
// window.
class LaidOutBeforeShowing : public QObject {
  public:
    LaidOutBeforeShowing() { qApp->installEventFilter(this); }
    ~LaidOutBeforeShowing() override {
        qApp->removeEventFilter(this);
        Stop();
    }
    bool LaidOut() const { return *laidOut_; }
    bool shown = false, servedBeforeShown = false;
    // Puts the canvas' own listener back (on a window still alive).
    void Stop() {
        if (canvas_ && box_) canvas_->onChanged = std::move(told_);
        canvas_ = nullptr;
    }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<TREALTIME_SURVEY_TOOL*>(o);
        if (!w) return false;
        // Its title is given again once the window is made.
        if (e->type() == QEvent::WindowTitleChange && !box_ && w->GRAPH_BOX) {
            box_ = w->GRAPH_BOX;
            canvas_ = w->GRAPH_BOX->Canvas();
            told_ = canvas_->onChanged;
            canvas_->onChanged = [laidOut = laidOut_, served = served_,
                                  told = told_](const QRect& r) {
                if (!*laidOut) {
                    *laidOut = true;
                    QMetaObject::invokeMethod(
                        qApp, [served] { *served = true; }, Qt::QueuedConnection);
                }
                if (told) told(r);
            };
        }
        if (e->type() == QEvent::Show && !shown) {
            shown = true;
            servedBeforeShown = *served_;
        }
        return false;
    }

  private:
    QPointer<QWidget> box_;
    grafon::WindowCanvas* canvas_ = nullptr;
    std::function<void(const QRect&)> told_;
    std::shared_ptr<bool> laidOut_ = std::make_shared<bool>(false);
    std::shared_ptr<bool> served_ = std::make_shared<bool>(false);
};

}  // namespace

// A large survey file's window is arranged and its plot laid out at the
// size it shows at in turns of the window's thread before the one that
// shows it, the events posted meanwhile served between them, so that the
// first use of the layout's fonts and pictures does not lengthen the
// stretch that shows the window; shown, it holds every row of the file and
// is drawn once, as a full redraw draws it.
TEST_F(ReadFromFile, LargeSurveyFileIsLaidOutBeforeTheTurnThatShowsItAndShowsEveryRow) {
    constexpr int kRows = 30000;  // pieces of rows enough for many turns
    std::vector<uint8_t> floatRows, coilRows;
    for (int i = 0; i < kRows; ++i) {
        PutI32(floatRows, 1700000000 + 10 * i);
        PutF32(floatRows, float(100 * std::sin(0.001 * i)));
        PutF32(floatRows, float(i % 101));
        PutI32(coilRows, 1700000000 + 10 * i);
        for (int c = 0; c < 27; ++c) PutF32(coilRows, float(1000 * std::cos(0.002 * i + c)));
        PutF32(coilRows, float(i % 101));
    }
    const struct {
        const char* type;
        std::string names;
        const std::vector<uint8_t>* rows;
        const char* curve;  // the curve whose values are the last float of each row
        bool refit;         // as in SurveyFileWindowIsDrawnOnceFittedAtItsShownSize
    } cases[] = {
        {"КЕБ7", "ВремяДата U,В P,МПа ", &floatRows, "P,МПа", true},
        {"ВЕРОН", "ВремяДата ЛМкатушка U,В ", &coilRows, "U,В", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const fs::path file = Write(std::string(c.type) + "-large.dev",
                                    SurveyFile(c.type, c.names, "Индекс время", *c.rows));
        DialogScript script({[](QDialog&) {}});
        LaidOutBeforeShowing steps;
        PlotDrawings drawings;
        ASSERT_TRUE(OpenRecordFile(nullptr, file));
        TREALTIME_SURVEY_TOOL* w = REALTIME_SURVEY_TOOL;
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(steps.LaidOut());
        EXPECT_TRUE(steps.shown);
        EXPECT_TRUE(steps.servedBeforeShown);

        DATA* index = PlanSeries(w->PlotPlanName(), "Время");
        DATA* curve = PlanSeries(w->PlotPlanName(), c.curve);
        ASSERT_NE(index, nullptr);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(index->NumbElements(), static_cast<unsigned long>(kRows) + 1);
        const std::vector<std::pair<float, float>> points = Points(curve);
        ASSERT_EQ(points.size(), size_t(kRows));
        int wrong = 0;
        for (int i = 0; i < kRows; ++i)
            wrong += points[size_t(i)].first != float(10 * i / 60.0) ||
                     points[size_t(i)].second != float(i % 101);
        EXPECT_EQ(wrong, 0);
        if (DATA* coil = PlanSeries(w->DecayPlanName(), "ЛМкатушка"))
            EXPECT_EQ(coil->NumbElements(), static_cast<unsigned long>(kRows) + 1);
        else
            EXPECT_STRNE(c.type, "ВЕРОН");

        ExpectDrawnOnceAsARedrawDraws(w, drawings, c.refit, std::string(c.type) + "-large-",
                                      [&] { steps.Stop(); });
        CloseSurveyWindows(dir_.path().string());
    }
}
