// The window surface, drawn for real into a widget's canvas under the
// offscreen platform and checked on the pixels the widget shows.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <cstring>
#include <vector>

#include "grafon/canvaswidget.h"
#include "grafon/gdimap.h"
#include "grafon/lf.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"

namespace {

constexpr unsigned long kSrcCopy = 0x00CC0020;
constexpr int kCopyPen = 13;
constexpr int kXorPen = 7;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
// Surface calls take colours with red in the low byte (0x0000FF draws red, 0x00FFFF fills yellow),
// while pixels read back are 0xAARRGGBB. This grey has three equal bytes, so it reads the same
// both ways and shows as 0xFF808080.
constexpr int kGrey = 0x808080;

// The twelve expressions are three groups of four corners: entries 0 to 3 give the abscissa, 4 to
// 7 the ordinate, 8 to 11 the region. In the axis entries RIGHT comes out as 600 and BOTTOM as
// 400; the region comes out moved by left and top, as (10, 20) to (610, 420). The window may be
// null when a test looks at the layout alone.
make_plan ViewerPlan(grafon::WindowCanvas* window) {
    make_plan p;
    p.planshet = "plan&test";
    const char* e[] = {"0", "BOTTOM", "RIGHT", "BOTTOM", "0",     "BOTTOM",
                       "0", "0",      "0",     "0",      "RIGHT", "BOTTOM"};
    for (int i = 0; i < 12; ++i) p.expression[size_t(i)] = e[i];
    p.left = 10;
    p.top = 20;
    p.width = 600;
    p.height = 400;
    p.hwnd = window;
    return p;
}

// A 640 x 460 window with a 600 x 400 plan at (10, 20): axis point (a, o)
// shows at (10 + a, 420 - o).
struct Window : ::testing::Test {
    // The surface draws into this widget's canvas, so the widget has to outlive it; TearDown
    // deletes the surface before the fixture's members are destroyed.
    grafon::CanvasWidget widget;
    PLANSHETWINDOWS98HND* s = nullptr;
    PENCIL pen{"pen&window"};

    // The widget gets its size before the plan is made on its canvas. Each test starts with a
    // fresh fixture, so a test may change the pen freely.
    void SetUp() override {
        widget.resize(640, 460);
        widget.show();
        const make_plan plan = ViewerPlan(widget.Canvas());
        s = Make_Plan(&plan);
        pen.STYLE = 1;
        pen.COLOR = 0;
        pen.WIDTH = 1;
    }
    void TearDown() override { delete_PLANSHETWINDOWS98HND(s); }

    // Grabs what the widget paints, not the surface's own buffers, so drawing held back in an open
    // path doesn't show here. The conversion to RGB32 gives every pixel an alpha of 0xFF, which
    // the colour constants and whole-image comparisons count on.
    QImage Shown() { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    static int X(int a) { return 10 + a; }
    // The ordinate grows upward and device rows grow downward: ordinate 100 is row 320. Ordinate 0
    // is row 420, the first row below the region, whose own rows are 20 to 419.
    static int Y(int o) { return 420 - o; }
    // Builds a new array for every stroke because LinePoint overwrites the points it is given with
    // device points; reusing one would convert it twice.
    void Line(int a1, int o1, int a2, int o2, int rop = kCopyPen) {
        POSITIONPOINT p[2] = {{a1, o1}, {a2, o2}};
        s->LinePoint(p, 2, &pen, rop);
    }
    // One physical unit per point on both axes.
    void UnitScale() {
        // A resolution is millimetres per point, so its reciprocal as the scale makes the product
        // one. At 96 dots per inch that is about 0.265 mm per point and a scale of about 3.78.
        s->ScaleA(1.0f / s->ResolutionA());
        s->ScaleO(1.0f / s->ResolutionO());
    }
};

// Both ends of the range count, so x1 = 60 and x2 = 559 looks at 500 pixels.
int CountInRow(const QImage& img, int y, int x1, int x2, QRgb colour) {
    int n = 0;
    for (int x = x1; x <= x2; ++x) n += img.pixel(x, y) == colour;
    return n;
}

}  // namespace

// Two spellings of one layout, one with plain names and one with differences of names, must give
// the same region and axes. No canvas is needed for this.
TEST(MakePlan, LayoutFromExpressions) {
    const char* survey[] = {"0", "BOTTOM-TOP", "RIGHT-LEFT", "BOTTOM-TOP", "0",     "BOTTOM-TOP",
                            "0", "0",          "LEFT",       "TOP",        "RIGHT", "BOTTOM"};
    make_plan plans[2] = {ViewerPlan(nullptr), ViewerPlan(nullptr)};
    for (int i = 0; i < 12; ++i) plans[1].expression[size_t(i)] = survey[i];
    for (const make_plan& plan : plans) {
        PLANSHETWINDOWS98HND* s = Make_Plan(&plan);
        EXPECT_STREQ(s->TypeObj(), "PLANSHETWINDOWS98HND");
        EXPECT_EQ(s->AbsRegion(), (REGIONPOINT{10, 20, 610, 420}));
        EXPECT_EQ(s->Absciss(), (REGIONPOINT{0, 400, 600, 400}));
        EXPECT_EQ(s->Ordinat(), (REGIONPOINT{0, 400, 0, 0}));
        for (int i = 0; i < 12; ++i) EXPECT_EQ(s->LayoutExpression(i), plan.expression[size_t(i)]);
        delete_PLANSHETWINDOWS98HND(s);
    }
    // Expressions are kept whole, however long.
    make_plan plan = ViewerPlan(nullptr);
    // The leading blanks must not change the value, still 600, and the text must come back with
    // all 305 characters.
    plan.expression[2] = std::string(300, ' ') + "RIGHT";
    PLANSHETWINDOWS98HND* s = Make_Plan(&plan);
    EXPECT_EQ(s->Absciss().x2, 600);
    EXPECT_EQ(s->LayoutExpression(2), plan.expression[2]);
    delete_PLANSHETWINDOWS98HND(s);
}

// Draws one horizontal line per pen and counts the dark pixels in its row. From abscissa 50 to 550
// with the end left out is 500 pixels, which solid pens must fill exactly; the dashed ones get a
// range, so the test doesn't fix their pattern. Style 0 returns before the points are converted,
// while styles 6 and 9 convert them and still leave no ink.
TEST_F(Window, PenStyles) {
    const struct {
        int style, width;
        int minDark, maxDark;  // dark pixels on the line's row, x 60..559
        bool converted;
    } cases[] = {
        {0, 1, 0, 0, false}, {1, 1, 500, 500, true}, {2, 1, 300, 420, true}, {3, 1, 200, 300, true},
        {6, 1, 0, 0, true},  {7, 1, 500, 500, true}, {9, 1, 0, 0, true},     {1, 3, 500, 500, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " width " << c.width);
        // Without this the previous pen's line would still be in the row and be counted.
        s->EraseRegion(0, 0, 600, 400, 0xFFFFFF);
        pen.STYLE = c.style;
        pen.WIDTH = c.width;
        POSITIONPOINT p[2] = {{50, 200}, {550, 200}};
        s->LinePoint(p, 2, &pen, kCopyPen);
        // The caller's array comes back in device points once drawing starts.
        EXPECT_EQ(p[0], c.converted ? (POSITIONPOINT{60, 220}) : (POSITIONPOINT{50, 200}));
        const QImage img = Shown();
        const int dark = CountInRow(img, 220, 60, 559, kBlack);
        EXPECT_GE(dark, c.minDark);
        EXPECT_LE(dark, c.maxDark);
        // A pen of width 3 covers its end point too, so x = 560 is dark although a one-pixel line
        // stops at 559.
        EXPECT_EQ(img.pixel(560, 220) == kBlack, c.width > 1);  // last point left out
        // One row above the line is inked when the pen is wide enough to reach it: width 3 covers
        // rows 219 to 221.
        EXPECT_EQ(img.pixel(300, 219) == kBlack, c.width > 1 && c.minDark > 0);
    }
}

// Each operation combines the pen with the white already there, bit by bit. Exclusive or (7) gives
// white ^ red = cyan, mask (9) gives white & red = red, merge (15) gives white | red = white, and
// 11 leaves the white alone. Code 0 is no operation of its own and must draw as a plain copy.
TEST_F(Window, RasterOperationsOfLines) {
    pen.COLOR = 0x0000FF;  // red
    const struct {
        int rop;
        QRgb on;  // what a red line leaves on white
    } cases[] = {
        {13, 0xFFFF0000}, {7, 0xFF00FFFF}, {4, 0xFF00FFFF},  {6, kBlack},
        {1, kBlack},      {16, kWhite},    {11, kWhite},     {9, 0xFFFF0000},
        {15, kWhite},     {3, 0xFF00FFFF}, {10, 0xFFFF0000}, {0, 0xFFFF0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rop);
        s->EraseRegion(0, 0, 600, 400, 0xFFFFFF);
        // The row is wiped before each case because most of these operations depend on the pixels
        // under the line.
        Line(100, 100, 300, 100, c.rop);
        EXPECT_EQ(Shown().pixel(X(200), Y(100)), c.on);
    }
}

TEST_F(Window, ColumnOfPointsDrawnAsItsExtremes) {
    UnitScale();
    std::vector<POSITIONPHYS> column;
    // All hundred abscissas, 300.5 to 300.599, fall on column 300. The halves keep the values away
    // from the borders between points, so float error can't push one into the next column.
    for (int i = 0; i < 100; ++i) column.push_back({300.5f + i * 0.001f, 200.5f});
    column[3].y = 350.5f;
    column[60].y = 50.5f;
    // The curve ends at 120, between its extremes of 50 and 350. The rule that a line's last point
    // is left out therefore takes nothing from the column, and all 301 pixels must be black.
    column[99].y = 120.5f;
    s->LinePhys(column.data(), int(column.size()), &pen, kCopyPen);
    const QImage img = Shown();
    for (int o = 0; o < 400; ++o) {
        SCOPED_TRACE(o);
        EXPECT_EQ(img.pixel(X(300), Y(o)) == kBlack, o >= 50 && o <= 350);
        EXPECT_EQ(img.pixel(X(301), Y(o)), kWhite);
    }
}

// EndPath returns the depth that remains, and the picture reaches the window when that gets to
// zero. Up to then the window keeps the grey from before the first BegPath.
TEST_F(Window, NestedPathsReachTheScreenOnce) {
    s->EraseRegion(0, 0, 600, 400, kGrey);
    s->BegPath(kSrcCopy);
    s->BegPath(kSrcCopy);
    EXPECT_EQ(s->PathDepth(), 2);
    Line(100, 100, 300, 100);
    EXPECT_EQ(Shown().pixel(X(200), Y(100)), 0xFF808080u);
    EXPECT_EQ(s->EndPath(kSrcCopy), 1);
    EXPECT_EQ(Shown().pixel(X(200), Y(100)), 0xFF808080u);
    EXPECT_EQ(s->EndPath(kSrcCopy), 0);
    const QImage img = Shown();
    EXPECT_EQ(img.pixel(X(200), Y(100)), kBlack);
    EXPECT_EQ(img.pixel(X(200), Y(150)), 0xFF808080u);  // what was there stays
    EXPECT_EQ(img.pixel(5, 5), kWhite);                 // outside the region
    // An EndPath with no path open must do no harm and again return 0.
    EXPECT_EQ(s->EndPath(kSrcCopy), 0);
}

// CopyPath's second argument picks the direction, 1 to save and 0 to restore, and the third is the
// slot. At depth 0 the copy is of the window, at depth 1 of the open path's picture. The
// cross-hair is removed by the restore, not by drawing it a second time.
TEST_F(Window, SnapshotRestoresPixelsExactly) {
    for (int depth : {0, 1}) {
        SCOPED_TRACE(depth);
        s->EraseRegion(0, 0, 600, 400, kGrey);
        Line(0, 0, 600, 400);
        Line(0, 300, 600, 20);
        const QImage before = Shown();
        if (depth) s->BegPath(kSrcCopy);
        EXPECT_TRUE(s->CopyPath(kSrcCopy, 1, 3));
        Line(0, 200, 600, 200, kXorPen);  // a cross-hair over the plot
        Line(300, 0, 300, 400, kXorPen);
        EXPECT_TRUE(s->CopyPath(kSrcCopy, 0, 3));
        if (depth) s->EndPath(kSrcCopy);
        EXPECT_EQ(Shown(), before);
    }
    // Slots outside 0..9 are refused; an empty slot restores nothing.
    const QImage before = Shown();
    EXPECT_FALSE(s->CopyPath(kSrcCopy, 1, 10));
    EXPECT_FALSE(s->CopyPath(kSrcCopy, 0, 65535));
    EXPECT_FALSE(s->CopyPath(kSrcCopy, 0, 5));
    EXPECT_EQ(Shown(), before);
}

// A path takes the picture buffer of an earlier one when no snapshot holds
// it any more; where the window does not reach, it must start white as a
// new one does, not keep the old picture.
TEST_F(Window, ReusedPictureStartsWhiteWhereTheWindowDoesNotReach) {
    // Two rounds are needed to free a full grey buffer. Slot 0 holds the first path's picture, so
    // the second path needs another one; saving that into slot 0 lets the first go. The path
    // opened after the resize can then pick up that old grey picture.
    for (int path = 0; path < 2; ++path) {
        s->BegPath(kSrcCopy);
        s->EraseRegion(0, 0, 600, 400, kGrey);
        EXPECT_TRUE(s->CopyPath(kSrcCopy, 1, 0));
        s->EndPath(kSrcCopy);
    }
    // From the region's corner at (10, 20) this window reaches 300 x 200 of the region's 600 x 400
    // points. In the snapshot (100, 100) lies inside that part, (400, 300) beyond both edges and
    // (100, 300) below it.
    widget.Canvas()->Resize(QSize(310, 220));  // the region reaches past it
    s->BegPath(kSrcCopy);
    EXPECT_TRUE(s->CopyPath(kSrcCopy, 1, 1));
    s->EndPath(kSrcCopy);
    const QImage shot = s->Snapshot(1);
    ASSERT_EQ(shot.size(), QSize(600, 400));
    EXPECT_EQ(shot.pixel(100, 100), 0xFF808080u);  // what the window shows
    EXPECT_EQ(shot.pixel(400, 300), kWhite);
    EXPECT_EQ(shot.pixel(100, 300), kWhite);
    // The earlier snapshot must still hold its grey there: clearing the reused buffer must not
    // touch a picture that a slot keeps.
    EXPECT_EQ(s->Snapshot(0).pixel(400, 300), 0xFF808080u);
}

// Putting a slot back and saving it into another gives what the two plain
// copies give, whether the window holds the whole region or has shrunk
// since the slot was saved (white where it does not reach); the two
// slots then share a picture, which a later save into either must not
// change in the other.
TEST_F(Window, RestoreIntoMatchesRestoreThenSave) {
    for (const QSize window : {QSize(640, 460), QSize(310, 220)}) {
        SCOPED_TRACE(window.width());
        // Goes back to the full size before saving, so slot 0 holds the whole region; the second
        // round then shrinks the window only after the save.
        widget.Canvas()->Resize(QSize(640, 460));
        s->EraseRegion(0, 0, 600, 400, kGrey);
        Line(0, 0, 600, 400);
        EXPECT_TRUE(s->CopyPath(kSrcCopy, 1, 0));
        widget.Canvas()->Resize(window);
        Line(0, 200, 600, 200);
        // Keeps the window as it is before the restore, so that RestoreInto can later start from
        // the same pixels as the two plain copies.
        const QImage drawn = widget.Canvas()->Image();
        EXPECT_TRUE(s->CopyPath(kSrcCopy, 0, 0));
        EXPECT_TRUE(s->CopyPath(kSrcCopy, 1, 1));
        const QImage shown = widget.Canvas()->Image(), saved = s->Snapshot(1);

        widget.Canvas()->Image() = drawn;
        EXPECT_TRUE(s->RestoreInto(0, 2));
        EXPECT_EQ(widget.Canvas()->Image(), shown);
        EXPECT_EQ(s->Snapshot(2), saved);
        // Overwrites one of the sharing slots and checks the other, which 2 - slot names (0 and 2
        // swap). The RestoreInto at the end makes both equal again, so the pass for slot 2 starts
        // where the pass for slot 0 did.
        for (const unsigned short slot : {0, 2}) {
            Line(100, 10, 100, 390);
            EXPECT_TRUE(s->CopyPath(kSrcCopy, 1, slot));
            EXPECT_NE(s->Snapshot(slot), saved);
            EXPECT_EQ(s->Snapshot(2 - slot), saved);
            EXPECT_TRUE(s->RestoreInto(2 - slot, slot));
            EXPECT_EQ(widget.Canvas()->Image(), shown);
            EXPECT_EQ(s->Snapshot(slot), saved);
        }
    }
    // An empty slot restores nothing; the other slot takes the window.
    const QImage before = widget.Canvas()->Image();
    EXPECT_FALSE(s->RestoreInto(5, 6));
    EXPECT_EQ(widget.Canvas()->Image(), before);
    EXPECT_FALSE(s->Snapshot(6).isNull());
}

// Scrolls once straight on the window and once inside a path; both must end in the same picture.
TEST_F(Window, ScrollWhitensTheUncoveredStrip) {
    QImage shown[2];
    for (int depth : {0, 1}) {
        SCOPED_TRACE(depth);
        std::vector<QRect> exposed;
        widget.Canvas()->onExposed = [&](const QRect& r) { exposed.push_back(r); };
        s->EraseRegion(0, 0, 600, 400, kGrey);
        Line(100, 0, 100, 400);
        // Sets the offset to zero in each round, so the 10 checked below comes from this round's
        // scroll alone.
        s->ScrollOffsetA(0);
        if (depth) {
            s->BegPath(kSrcCopy);
            s->ScrollRegion(0, 0, 0, 0, 600, 400);  // no shift: nothing
        }
        // A shift of 10 moves the picture left: the line drawn at abscissa 100 shows at 90, and
        // abscissas 590 to 599 lose their pixels and turn white. On the window that strip is
        // reported as device x 600 to 609 over the region's full height.
        s->ScrollPoint(10, 0, 0, 0, 600, 400);
        if (depth) s->EndPath(kSrcCopy);
        EXPECT_EQ(s->ScrollOffsetA(), 10);
        const QImage img = Shown();
        EXPECT_EQ(img.pixel(X(90), Y(200)), kBlack);
        EXPECT_EQ(img.pixel(X(100), Y(200)), 0xFF808080u);
        EXPECT_EQ(img.pixel(X(589), Y(200)), 0xFF808080u);
        for (int a = 590; a < 600; ++a) EXPECT_EQ(img.pixel(X(a), Y(200)), kWhite);
        if (depth == 0) {
            EXPECT_EQ(exposed, (std::vector<QRect>{QRect(600, 20, 10, 400)}));
        }
        shown[depth] = img;
    }
    EXPECT_EQ(shown[0], shown[1]);
}

TEST_F(Window, EraseCoversTheSpannedRectangle) {
    // The corners are given in reverse order and must span the same rectangle. Its far edges are
    // left out: columns 10 to 609 and rows 20 to 419 turn grey, column 610 and row 420 stay white.
    s->EraseRegion(600, 400, 0, 0, kGrey);
    const QImage img = Shown();
    EXPECT_EQ(img.pixel(10, 20), 0xFF808080u);
    EXPECT_EQ(img.pixel(609, 419), 0xFF808080u);
    EXPECT_EQ(img.pixel(9, 20), kWhite);
    EXPECT_EQ(img.pixel(610, 20), kWhite);
    EXPECT_EQ(img.pixel(10, 420), kWhite);
}

TEST_F(Window, TextAnchoring) {
    LF font;
    font.HEIGHT = -20;
    std::strcpy(font.FACENAME, "Arial");
    struct Box {
        // The starting values lie beyond any picture used here, so the first matching pixel
        // replaces them all. If no pixel matches, right stays -1, which the check for a missing
        // background box uses.
        int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    };
    auto bounds = [](const QImage& img, QRgb colour) {
        Box b;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == colour) {
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    b.top = std::min(b.top, y);
                    b.bottom = std::max(b.bottom, y);
                }
        return b;
    };
    const int h = s->HeightSymbols("W", &font);
    EXPECT_GT(h, 15);

    // Horizontal text stands on the axis point; its opaque box is the
    // background colour (yellow), and mode 1 has no box.
    s->PrintText("WWW", 300, 200, 0x000000, &font, 0x00FFFF, 0);
    QImage img = Shown();
    Box box = bounds(img, 0xFFFFFF00);
    EXPECT_EQ(box.left, X(300));
    // Horizontal text has its lower left corner at the point, so the box fills the h rows that end
    // just above row Y(200).
    EXPECT_EQ(box.bottom, Y(200) - 1);
    EXPECT_EQ(box.top, Y(200) - h);
    s->EraseRegion(0, 0, 600, 400, 0xFFFFFF);
    s->PrintText("WWW", 300, 200, 0x000000, &font, 0x00FFFF, 1);
    img = Shown();
    EXPECT_EQ(bounds(img, 0xFFFFFF00).right, -1);
    box = bounds(img, kBlack);
    EXPECT_GE(box.left, X(300));
    EXPECT_LT(box.bottom, Y(200));
    EXPECT_GE(box.top, Y(200) - h);

    // Text turned by 90 degrees starts at the point and reads upward.
    s->EraseRegion(0, 0, 600, 400, 0xFFFFFF);
    // These angles are in tenths of a degree, counted anticlockwise. The letters' height now runs
    // to the right of the point, within h pixels, and the text's length runs upward, which makes
    // the ink taller than it is wide.
    font.ESCAPEMENT = font.ORIENTATION = 900;
    s->PrintText("WWW", 300, 200, 0x000000, &font, 0x00FFFF, 1);
    box = bounds(Shown(), kBlack);
    EXPECT_GE(box.left, X(300));
    EXPECT_LE(box.right, X(300) + h);
    EXPECT_LE(box.bottom, Y(200));
    EXPECT_GT(box.bottom - box.top, box.right - box.left);
}

// The surface reports the size of the whole screen, not of the widget, and takes its resolutions
// from the screen's logical dots per inch. The text measures are checked against Qt's own metrics
// for the same font.
TEST_F(Window, Measures) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(s->WidthPoint(), screen->size().width());
    EXPECT_EQ(s->HightPoint(), screen->size().height());
    EXPECT_FLOAT_EQ(s->ResolutionA(), float(25.4 / screen->logicalDotsPerInchX()));
    EXPECT_FLOAT_EQ(s->ResolutionO(), float(25.4 / screen->logicalDotsPerInchY()));
    LF font;
    // A positive height is the full cell, ascent and descent together, so the metrics' height must
    // be 16 itself; a negative one would set the letter size instead.
    font.HEIGHT = 16;
    std::strcpy(font.FACENAME, "courier new cyr");
    const QFontMetrics fm(grafon::FontFromLF(&font, &widget.Canvas()->Image()),
                          &widget.Canvas()->Image());
    EXPECT_EQ(fm.height(), 16);
    // The width is the number of characters times the widest one. These seven Cyrillic letters
    // take 14 bytes in UTF-8, so counting bytes would double it.
    EXPECT_EQ(s->WidthSymbols("Глубина", &font), 7 * fm.maxWidth());
    EXPECT_EQ(s->HeightSymbols("", &font), fm.height());

    PLANSHETWINDOWS98HND* blind =
        new_PLANSHETWINDOWS98HND("blind", nullptr, nullptr, nullptr, 1, 1, nullptr);
    // With no canvas the page size is 1, not 0, and texts measure 0. Paths and lines may still be
    // called and do nothing, and deleting a null surface is allowed.
    EXPECT_EQ(blind->WidthPoint(), 1);
    EXPECT_EQ(blind->HightPoint(), 1);
    EXPECT_EQ(blind->WidthSymbols("abc", &font), 0);
    EXPECT_EQ(blind->HeightSymbols("abc", &font), 0);
    blind->BegPath(kSrcCopy);
    POSITIONPOINT p[2] = {{0, 0}, {5, 5}};
    blind->LinePoint(p, 2, &pen, kCopyPen);
    EXPECT_EQ(blind->EndPath(kSrcCopy), 0);
    delete_PLANSHETWINDOWS98HND(blind);
    delete_PLANSHETWINDOWS98HND(nullptr);
}

// Fonts that differ in one field each, measured in turn on one surface (and
// the first again, changed in place), measure as each font made afresh.
TEST_F(Window, EachFontMeasuresAsItsOwn) {
    LF base;
    base.HEIGHT = -12;
    std::strcpy(base.FACENAME, "Arial");
    std::vector<LF> fonts(7, base);
    fonts[1].HEIGHT = -20;
    fonts[2].HEIGHT = 18;  // a cell height
    fonts[3].WEIGHT = 700;
    fonts[4].ITALIC = 1;
    fonts[5].WIDTH = 11;
    std::strcpy(fonts[6].FACENAME, "courier new cyr");
    QImage* img = &widget.Canvas()->Image();
    const char* text = "Давление 1013.00";
    // The second round asks for fonts that were measured before with others in between, so a
    // result kept from another font would show up here.
    for (int round = 0; round < 2; ++round)
        for (size_t k = 0; k < fonts.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "font " << k << " round " << round);
            const QFontMetrics fm(grafon::FontFromLF(&fonts[k], img), img);
            EXPECT_EQ(s->HeightSymbols("W", &fonts[k]), fm.height());
            EXPECT_EQ(s->TextLength(text, &fonts[k]),
                      fm.horizontalAdvance(QString::fromUtf8(text)));
            // The text has 16 characters: eight letters, a space and seven signs of the number.
            EXPECT_EQ(s->WidthSymbols(text, &fonts[k]), 16 * fm.maxWidth());
        }
    LF changed = base;
    EXPECT_EQ(s->TextLength(text, &changed), s->TextLength(text, &fonts[0]));
    // The font stays at the same address while its height changes, so a measure remembered by
    // address alone would give the old length.
    changed.HEIGHT = -30;
    const QFontMetrics fm(grafon::FontFromLF(&changed, img), img);
    EXPECT_EQ(s->TextLength(text, &changed), fm.horizontalAdvance(QString::fromUtf8(text)));
}

// Each run after the first begins with the last point of the one before, so the stroke between
// them isn't lost: points 0 to 12499, then 12499 to 24999, then 24999 to 29999. The expected sizes
// fit limit / (8 * width) new points per run, here 100000 / 8 = 12500.
TEST(PolylineRuns, SplitsLongPolylines) {
    using Runs = std::vector<std::pair<int, int>>;
    auto runs = [](int count, int width, int limit) {
        Runs r;
        for (auto run : grafon::PolylineRuns(count, width, limit))
            r.push_back({run.first, run.count});
        return r;
    };
    EXPECT_EQ(runs(30000, 1, 100000), (Runs{{0, 12500}, {12499, 12501}, {24999, 5001}}));
    EXPECT_EQ(runs(30000, 1, 50000),
              (Runs{{0, 6250}, {6249, 6251}, {12499, 6251}, {18749, 6251}, {24999, 5001}}));
    // A polyline that exactly fills one run must not gain a second, empty one.
    EXPECT_EQ(runs(12500, 1, 100000), (Runs{{0, 12500}}));
    EXPECT_EQ(runs(10, 0, 100000), (Runs{{0, 10}}));  // width 0 counts as 1
    const Runs wide = runs(30000, 3, 100000);
    ASSERT_EQ(wide.size(), 8u);
    // At width 3 a run takes 100000 / 24 = 4166 new points, rounded down, plus the shared one
    // after the first run. Seven runs end at point 29161, which leaves 839 points for the last.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(wide[size_t(i)].second, i ? 4167 : 4166);
    EXPECT_EQ(wide[7], (std::pair<int, int>{29161, 839}));
}

TEST_F(Window, LongPolylineHasNoGapsBetweenRuns) {
    std::vector<POSITIONPOINT> pts;
    // Fifty points share each abscissa from 0 to 599. The end point at 599 is left out, so 599
    // pixels must be black; a white one would mean a lost stroke between two runs.
    for (int i = 0; i < 30000; ++i) pts.push_back({i / 50, 100});
    s->LinePoint(pts.data(), int(pts.size()), &pen, kCopyPen);
    EXPECT_EQ(CountInRow(Shown(), Y(100), X(0), X(598), kBlack), 599);
}

TEST_F(Window, StrokesReachingFarOutsideTheWindow) {
    // Far-off points are clipped, not stepped through.
    Line(100, 100, -1000000000, 100);
    Line(200, 300, 200, 1000000000);
    // This rises 1000000000 over 999999700 points, so near its start it is a 45 degree line and
    // must pass 10 right and 10 up.
    Line(300, 50, 1000000000, 1000000050);
    const QImage img = Shown();
    // The line goes on past the region's left edge at x = 10 to the window's own edge, so x = 0 to
    // 109 gives 110 black pixels, which equals X(100).
    EXPECT_EQ(CountInRow(img, Y(100), 0, X(99), kBlack), X(100));
    EXPECT_EQ(img.pixel(X(100), Y(100)), kBlack);
    for (int y = 0; y <= Y(300); ++y) EXPECT_EQ(img.pixel(X(200), y), kBlack) << y;
    EXPECT_EQ(img.pixel(X(300), Y(50)), kBlack);
    EXPECT_EQ(img.pixel(X(300) + 10, Y(50) - 10), kBlack);
}

// Unknown sans faces and an empty name all fall back to DejaVu Sans, and a family that is already
// DejaVu stays. The height of -12 must become a letter size of 12 pixels.
TEST(Fonts, WindowsFacesMapToDejaVu) {
    const struct {
        const char* face;
        const char* family;
    } cases[] = {
        {"courier new cyr", "DejaVu Sans Mono"},
        {"Times New Roman", "DejaVu Serif"},
        {"MS Sans Serif", "DejaVu Sans"},
        {"Arial", "DejaVu Sans"},
        {"", "DejaVu Sans"},
        {"DejaVu Serif", "DejaVu Serif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        LF lf;
        std::strcpy(lf.FACENAME, c.face);
        lf.HEIGHT = -12;
        const QFont font = grafon::FontFromLF(&lf, nullptr);
        EXPECT_EQ(font.family(), QString::fromUtf8(c.family));
        EXPECT_EQ(font.pixelSize(), 12);
    }
}

// The codes work on the colour bits and leave alpha at 0xFF. Exclusive or, for example, gives
// FF00F0 ^ 0F0F0F = F00FFF. The last code is unknown and must act as a plain copy.
TEST(CanvasPixels, BlitRasterCodes) {
    // One pixel of source 0x00FF00F0 onto destination 0x000F0F0F.
    const struct {
        unsigned long rop;
        QRgb result;
    } cases[] = {
        {0x00CC0020, 0xFFFF00F0}, {0x00660046, 0xFFF00FFF}, {0x008800C6, 0xFF0F0000},
        {0x00EE0086, 0xFFFF0FFF}, {0x00550009, 0xFFF0F0F0}, {0x00330008, 0xFF00FF0F},
        {0x00000042, 0xFF000000}, {0x00FF0062, 0xFFFFFFFF}, {0x12345678, 0xFFFF00F0},
    };
    QImage src(1, 1, QImage::Format_RGB32);
    src.fill(0xFFFF00F0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rop);
        QImage dst(3, 1, QImage::Format_RGB32);
        dst.fill(0xFF0F0F0F);
        // Copies into the middle of three pixels, so a write to either side would show.
        grafon::BlitImage(dst, QPoint(1, 0), src, src.rect(), c.rop);
        EXPECT_EQ(dst.pixel(1, 0), c.result);
        EXPECT_EQ(dst.pixel(0, 0), 0xFF0F0F0Fu);
        EXPECT_EQ(dst.pixel(2, 0), 0xFF0F0F0Fu);
    }
    // Parts outside either image are left out.
    QImage dst(2, 2, QImage::Format_RGB32);
    dst.fill(0xFF0F0F0F);
    // Source columns -1, 0 and 1 would land on the same destination columns. Column -1 exists in
    // neither image and column 1 is missing from the source, so just (0, 1) changes.
    grafon::BlitImage(dst, QPoint(-1, 1), src, QRect(-1, 0, 3, 1), 0x00CC0020);
    EXPECT_EQ(dst.pixel(0, 1), 0xFFFF00F0u);
    EXPECT_EQ(dst.pixel(1, 1), 0xFF0F0F0Fu);
}

TEST(CanvasPixels, ScrollInEveryDirection) {
    // A 6 x 4 image whose pixel (x, y) holds x + 10 y; the rectangle (1, 0)
    // to (5, 3) scrolls, column 0 never changes.
    const struct {
        int dx, dy;
        // The strips to repaint must not overlap: for (1, -1) they are the whole bottom row and
        // then the left column without that row. A shift by the full width of 5 uncovers
        // everything as one rectangle.
        std::vector<QRect> uncovered;
    } cases[] = {
        {2, 0, {QRect(1, 0, 2, 4)}},
        {-2, 0, {QRect(4, 0, 2, 4)}},
        {0, 1, {QRect(1, 0, 5, 1)}},
        {0, -3, {QRect(1, 1, 5, 3)}},
        {1, -1, {QRect(1, 3, 5, 1), QRect(1, 0, 1, 3)}},
        {5, 0, {QRect(1, 0, 5, 4)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        QImage img(6, 4, QImage::Format_RGB32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) img.setPixel(x, y, 0xFF000000u | uint32_t(x + 10 * y));
        const QRect rect(1, 0, 5, 4);
        EXPECT_EQ(grafon::ScrollImage(img, rect, c.dx, c.dy), c.uncovered);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                // The pixel now at (x, y) came from (x - dx, y - dy). If that lies outside the
                // rectangle the result must be white, even where the image has a pixel there:
                // column 0 must not be pulled in by a shift to the right.
                const int sx = x - c.dx, sy = y - c.dy;
                QRgb want;
                if (!rect.contains(x, y))
                    want = 0xFF000000u | uint32_t(x + 10 * y);
                else if (rect.contains(sx, sy))
                    want = 0xFF000000u | uint32_t(sx + 10 * sy);
                else
                    want = 0xFFFFFFFFu;
                EXPECT_EQ(img.pixel(x, y), want) << x << "," << y;
            }
    }
}

// A run of resizes with no drawing between them leaves the pixels each
// size taken in turn would leave: what every size covered is kept, the
// rest is white, and the size is told at once.
TEST(CanvasPixels, ResizesWithoutDrawingKeepWhatEverySizeCovered) {
    // The pixels kept are the corner common to the first 6 x 4 and every size in the run. For 8 x
    // 5 and then 2 x 6 that is 2 x 4, and the two rows below it are white.
    const std::vector<std::vector<QSize>> runs = {
        {QSize(6, 4)},
        {QSize(3, 2), QSize(6, 4)},  // shrunk and back: the far part is lost
        {QSize(8, 5), QSize(2, 6)},  // grown, then narrowed
        {QSize(0, 0), QSize(6, 4)},  // through nothing: all white
        {QSize(4, 4), QSize(6, 4), QSize(5, 3)},
    };
    auto paint = [](grafon::WindowCanvas& c) {
        QImage& img = c.Image();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, 0xFF000000u | uint32_t(x + 10 * y));
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.size());
        grafon::WindowCanvas stepwise(QSize(6, 4)), atOnce(QSize(6, 4));
        paint(stepwise);
        paint(atOnce);
        for (const QSize& size : run) {
            stepwise.Resize(size);
            (void)stepwise.Image();  // each size taken before the next
            atOnce.Resize(size);
            EXPECT_EQ(atOnce.Size(), size);
        }
        // This is the first time atOnce's picture is asked for since it was painted, so the whole
        // run of sizes is settled in one step here.
        EXPECT_EQ(atOnce.Image(), stepwise.Image());
    }
}
