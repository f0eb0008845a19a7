// The depth-and-speed viewer of a depth recorder: its curves made from the
// dump, the window's differences from the device-data viewer, its close and
// its print.

#include <gtest/gtest.h>

#include <QPointer>
#include <QScrollBar>
#include <cmath>

#include "base/printjob.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "editing_support.h"
#include "grafon/cp1251.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "records/depthrecordercurves.h"
#include "viewers/depthvis.h"

using namespace editingtest;

namespace {

// Lays out a recorder dump: 16 header bytes, then each word with its low byte first, so 0x00000100
// becomes 00 01 00 00. A tail of 1 to 3 bytes leaves a last word that is not whole.
std::vector<uint8_t> Dump(std::vector<uint32_t> words, size_t tail = 0) {
    std::vector<uint8_t> d(16, 0xEE);
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) d.push_back(uint8_t(w >> (8 * i)));
    d.insert(d.end(), tail, 0x7F);
    return d;
}

// The pulse count sits in the upper 24 bits as two's complement. The cast to unsigned comes before
// the shift, so -1 packs as 0xFFFFFF5A. The nonzero low byte must not leak into the depth: the
// viewer tests expect exact values from the count alone.
uint32_t Word(int32_t pulses) {
    return uint32_t(pulses) << 8 | 0x5A;
}

// A viewer built from a dump of these pulse counts, at 900 x 600.
QPointer<TDEPTH> Built(const std::vector<int32_t>& pulses, float step = 5, float period = 2) {
    viewertest::Root();
    // The viewer is registered before the build, because the build opens the window that is picked
    // up from the global DEPTH below.
    RegisterDepthRecorderViewer();
    std::vector<uint32_t> words;
    for (int32_t p : pulses) words.push_back(Word(p));
    RecordInHand.RecordDump = Dump(words);
    RecordInHand.RecordDumpLength = uint32_t(RecordInHand.RecordDump.size());
    RecordInHand.RecordTitle = "Привязчик №7";
    BuildDepthRecorderCurves(RecordInHand, step, period);
    QPointer<TDEPTH> v = DEPTH;
    // A maximized window would not keep the requested size, so its state is reset first. Pending
    // events then settle the layout before the redraw, since the mouse tests turn curve points
    // into pixels of this window.
    v->setWindowState(Qt::WindowNoState);
    v->resize(900, 600);
    QApplication::processEvents();
    v->FullRedraw();
    return v;
}

void Delete(QPointer<TDEPTH>& v) {
    delete v.data();
}

}  // namespace

// At 5 cm a pulse and 2 s a sample, sample i lies at 2i/60 minutes. Speed is the absolute change
// of depth from the sample before: 0.05 m to -0.05 m is 0.1 / 2 * 3600 = 180 m/h. The first sample
// has no predecessor and gets 0.
TEST(DepthRecorderCurves, PointsOfTheDump) {
    struct Case {
        const char* what;
        std::vector<uint8_t> dump;
        std::vector<DepthRecorderPoint> points;
    };
    // The bounds of the signed count are 0x7FFFFF = 8388607 and 0x800000 = -8388608, which lie
    // 16777215 pulses apart. A dump shorter than its 16-byte header must give no points, just like
    // one that ends right after it.
    const Case cases[] = {
        {"one pulse up, one down at 5 cm",
         Dump({0x00000100, 0xFFFFFF00}),
         {{0, 0.05f, 0}, {2.0f / 60, -0.05f, 180}}},
        {"the largest counts of 24 bits",
         Dump({0x7FFFFF00, 0x80000000}),
         {{0, 0.05f * 8388607, 0}, {2.0f / 60, -0.05f * 8388608, 0.05f * 16777215 / 2 * 3600}}},
        {"a word the dump does not hold whole is dropped", Dump({0x100}, 3), {{0, 0.05f, 0}}},
        {"the header only", Dump({}), {}},
        {"less than the header", std::vector<uint8_t>(7, 1), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = DepthRecorderPoints(c.dump, 5, 2);
        ASSERT_EQ(got.size(), c.points.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].minutes, c.points[i].minutes);
            EXPECT_FLOAT_EQ(got[i].metres, c.points[i].metres);
            // The tolerance is relative, so an expected speed of 0 must be met exactly.
            EXPECT_NEAR(got[i].metresPerHour, c.points[i].metresPerHour,
                        std::fabs(c.points[i].metresPerHour) * 1e-6);
        }
    }
}

TEST(DepthViewer, BuiltFromTheRecordDump) {
    std::vector<int32_t> pulses;
    // Squares make the depth step differ from sample to sample, so a speed taken from the wrong
    // pair of samples shows. The 31 samples at 2 s end at exactly one minute.
    for (int i = 0; i <= 30; ++i) pulses.push_back(i * i);
    QPointer<TDEPTH> v = Built(pulses);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->windowTitle().toStdString(), v->Caption());
    EXPECT_EQ(v->ViewPrefix(), "DEPTHVIS" + v->Caption());
    EXPECT_EQ(CurveNames(*v), (std::vector<std::string>{"TIME", "Глубина", "Скорость"}));
    DATAFLOAT* time = v->Curve("TIME");
    DATAFLOAT* depth = v->Curve("Глубина");
    DATAFLOAT* speed = v->Curve("Скорость");
    // The count is one more than the samples, and an empty curve counts 1. Sample i is therefore
    // element i + 1.
    ASSERT_EQ(depth->NumbElements(), 32u);
    EXPECT_FLOAT_EQ(depth->GetIndex(31UL, 1), 1.0f);  // sample 30 at one minute
    EXPECT_FLOAT_EQ(depth->Value(1.0f, 1), 900 * 0.05f);
    // 59 pulses are 2.95 m in 2 s, or 5310 m/h.
    EXPECT_FLOAT_EQ(speed->Value(1.0f, 1), (900 - 841) * 0.05f / 2 * 3600);
    EXPECT_FLOAT_EQ(time->Value(0.5f, 1), 0.5f);
    struct Look {
        DATAFLOAT* c;
        int32_t colour, typeDraw;
        const char *titleA, *titleO;
    };
    for (const Look& l :
         {Look{time, 0xFFFF, 2, "Время", "~"}, Look{depth, 0xFF0000, 7, "~ ", "Глубина, м"},
          Look{speed, 0xFF, 7, "~ ", "Скорость, м/ч"}}) {
        SCOPED_TRACE(l.c->NameStr());
        EXPECT_EQ(l.c->PencilCurrent()->COLOR, l.colour);
        EXPECT_EQ(l.c->Block()->TYPEDRAW, l.typeDraw);
        EXPECT_EQ(l.c->LegParam().TITLEA, l.titleA);
        EXPECT_EQ(l.c->LegParam().TITLEO, l.titleO);
        // The three curves share one time scale, so a moment falls on the same place along the
        // axis in each.
        EXPECT_EQ(l.c->Block()->SCALEA, v->AbscissaScale());
    }
    EXPECT_FLOAT_EQ(depth->Block()->BEGGRENO, 0);
    Delete(v);
}

// A flat record still draws (scales of 0.1); a dump without samples makes
// three empty curves and a window that paints.
TEST(DepthViewer, FlatAndEmptyRecords) {
    // Equal counts give a constant 0.2 m and zero speed, so neither curve has a span from which a
    // scale could be derived.
    QPointer<TDEPTH> flat = Built({4, 4, 4, 4});
    EXPECT_EQ(flat->Curve("Глубина")->Block()->SCALEO, 0.1f);
    EXPECT_EQ(flat->Curve("Скорость")->Block()->SCALEO, 0.1f);
    Delete(flat);

    QPointer<TDEPTH> empty = Built({});
    for (const char* name : {"TIME", "Глубина", "Скорость"})
        EXPECT_EQ(empty->Curve(name)->NumbElements(), 1u) << name;
    // Grabbing renders the widget, which runs the painting with no samples to draw.
    EXPECT_FALSE(empty->grab().isNull());
    Delete(empty);
}

// No marks: a right click outside the legends changes nothing. A band to
// the right zooms in; one to the left restores the full view and puts the
// scroll bar back at 0. The read-out names depth, time and step.
TEST(DepthViewer, MouseOfTheDepthView) {
    // Ten pulses a sample are 0.5 m every 2 s: a steady 900 m/h, 15 m a minute, for almost 20
    // minutes. The read-out check at the end relies on this speed.
    std::vector<int32_t> pulses;
    for (int i = 0; i < 600; ++i) pulses.push_back(i * 10);
    QPointer<TDEPTH> v = Built(pulses);
    DATAFLOAT* depth = v->Curve("Глубина");
    // A copy of the block, not a pointer to it, so the later comparisons see the state before the
    // mouse acted.
    const DrawBlockFlt before = *depth->Block();
    const QPoint inside = At(depth, 5, depth->Value(5, 1));
    Click(v, inside + QPoint(0, -40), Qt::RightButton);
    EXPECT_EQ(depth->LinkCurrent() ? depth->LinkCurrent()->NumbElements() : 1u, 1u);
    EXPECT_EQ(depth->Block()->SCALEA, before.SCALEA);
    EXPECT_EQ(depth->Block()->BEGGRENO, before.BEGGRENO);

    Drag(v, At(depth, 5, 50), At(depth, 10, 200), Qt::LeftButton, Qt::NoModifier, Qt::NoModifier);
    EXPECT_EQ(v->WindowZoomed(), 1);
    EXPECT_LT(depth->Block()->SCALEA, before.SCALEA);
    // The bar is moved off 0 first, otherwise its return to 0 would prove nothing.
    v->ScrollDepthVis->setValue(5000);
    Drag(v, At(depth, 8, 50), At(depth, 6, 200), Qt::LeftButton, Qt::NoModifier, Qt::NoModifier);
    EXPECT_EQ(v->WindowZoomed(), 0);
    EXPECT_EQ(v->ScrollDepthVis->value(), 0);
    EXPECT_EQ(depth->Block()->BEGGRENA, 0);

    // Shift and a left press take the curve under it for a value drag.
    const float begO = depth->Block()->BEGGRENO;
    Drag(v, At(depth, 3, depth->Value(3, 1)), At(depth, 3, depth->Value(3, 1)) + QPoint(0, -30),
         Qt::LeftButton, Qt::ShiftModifier, Qt::ShiftModifier);
    // Dragging the curve 30 pixels up lowers the value at which its axis begins.
    EXPECT_LT(depth->Block()->BEGGRENO, begO);
    EXPECT_EQ(depth->Block()->TYPEDRAW, 7);
    EXPECT_EQ(v->Edit().ValueDragArmed, 0);

    // Moving without a button only reads out. The point is rounded to a whole pixel, so the time
    // is checked to the minute.
    Mouse(v, QEvent::MouseMove, At(depth, 1.5f, depth->Value(1.5f, 1)), Qt::NoButton);
    const std::string text = v->SBDEPTHVIS->currentMessage().toStdString();
    EXPECT_NE(text.find("Скорость=900.000 "), std::string::npos) << text;
    EXPECT_NE(text.find("Глубина="), std::string::npos) << text;
    EXPECT_NE(text.find(" время:00д:00ч:01м:"), std::string::npos) << text;
    EXPECT_NE(text.find(" шаг=2c"), std::string::npos) << text;
    Delete(v);
}

// Closing frees the dump copy and hides the window; its curves and surface
// stay until the window itself goes.
TEST(DepthViewer, CloseHidesAndKeepsTheCurves) {
    QPointer<TDEPTH> v = Built({1, 2, 3});
    // The viewer's record gets its own copy of the dump, so that finding it empty after the close
    // means something.
    ChangeRecord(*v, [](DeviceRecord& r) {
        r.RecordDump = RecordInHand.RecordDump;
        r.RecordDumpLength = RecordInHand.RecordDumpLength;
    });
    // Kept by value, because the lookups after the deletion can no longer ask the window.
    const std::string prefix = v->ViewPrefix();
    v->close();
    // Runs any deletion the close may have posted; without this a window about to be deleted would
    // still look alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(v.isNull());
    EXPECT_FALSE(v->isVisible());
    EXPECT_TRUE(v->Record().RecordDump.empty());
    EXPECT_NE(FindNamedAs<DATAFLOAT>("Глубина&" + prefix), nullptr);
    EXPECT_NE(FindSurface(prefix), nullptr);
    Delete(v);
    EXPECT_EQ(FindNamedAs<DATAFLOAT>("Глубина&" + prefix), nullptr);
    EXPECT_EQ(DEPTH, nullptr);
}

// A title too long for the name fields is cut; the viewer's number stays.
TEST(DepthViewer, LongTitleKeepsTheNumber) {
    viewertest::Root();
    RecordInHand.RecordTitle.clear();
    // Each letter takes two bytes in UTF-8, while the limit of 127 below is counted in characters.
    for (int i = 0; i < 300; ++i) RecordInHand.RecordTitle += "Ж";
    QPointer<TDEPTH> v = new TDEPTH;
    // Creating a viewer advances the counter, so its own number is one less than the counter now.
    const std::string number = " (" + std::to_string(ViewerCaptionCounter - 1) + ")";
    EXPECT_LE(grafon::Utf8Length(v->ViewPrefix()), 127u);
    EXPECT_TRUE(v->ViewPrefix().ends_with(number)) << v->ViewPrefix();
    EXPECT_NE(v->Curve("Глубина"), nullptr);
    Delete(v);
}

// "Печать": page after page, the header dialog filled with the place.
TEST(DepthViewer, PrintsWithThePlaceInTheHeader) {
    std::vector<int32_t> pulses;
    for (int i = 0; i < 2000; ++i) pulses.push_back(i);
    QPointer<TDEPTH> v = Built(pulses);
    ChangeRecord(*v, [](DeviceRecord& r) {
        r.RecordArea = "Самотлор";
        r.RecordBorehole = "1024";
        r.RecordName = "спуск";
    });
    testsupport::TempDir dir;
    const std::string file = (dir / "print.pdf").string();
    // Hands the viewer a job that prints to a PDF file, so no printer has to be chosen.
    Io().choosePrinter = [&](QWidget*) -> std::unique_ptr<PrintJob> {
        return std::make_unique<PdfJob>(QString::fromStdString(file), 100);
    };
    std::vector<QString> place;
    DialogScript script({[&](QDialog& d) {
        // The fields are read while the header dialog is still open, before the click accepts it.
        // The record's name is what fills DATE.
        for (const char* name : {"FIELD", "BOREHOLE", "DATE"})
            place.push_back(Edit(d, name)->text());
        Click(d, "OKBtn");
    }});
    v->PRINT->click();
    EXPECT_EQ(place, (std::vector<QString>{"Самотлор", "1024", "спуск"}));
    const std::string pdf = testsupport::ReadFileBytes(file);
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_NE(pdf.find("/Type /Page"), std::string::npos);
    Delete(v);
}
