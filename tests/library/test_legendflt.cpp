// The legend of a float curve: its layout pass, its drawing on a real window
// surface, its tick label texts and its hit zones.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <ctime>
#include <limits>

#include "common/support.h"
#include "grafon/label.h"
#include "grafon/pencil.h"
#include "grafon/legendparts.h"
#include "legend_plot.h"

namespace {

constexpr int kRed = 0x0000FF;  // COLORREF 0x00BBGGRR
constexpr int kStripColour = 0xF0E0D0;
constexpr int kGridGrey = 0x909090;
constexpr int kTimeAxis = 1, kDateAxis = 2;

// A plot with both strips shown: the ordinate strip with a bracket and the
// range values, a numeric abscissa, a grid of 100 (major) and 50 (minor)
// units on both axes.
struct Legend : ::testing::Test {
    LegendPlot plot{"plan&legend", DATAFLOAT::kClippedCurve, "Время", "Давление"};

    void SetUp() override {
        plot.Flat(200);
        plot.Set("TYPEDRAWO", char(1));
        plot.Set("BGCOLORO", int32_t(kStripColour));
        plot.Set("WIDTHFRAME", int32_t(2));
        plot.Set("WIDTHA", int32_t(1));
        plot.Set("TYPEA", int32_t(1));
        for (const char* key : {"TYPEAB", "TYPEOB", "TYPEAS", "TYPEOS"}) plot.Set(key, int32_t(1));
        for (const char* key : {"WIDTHAB", "WIDTHOB", "WIDTHAS", "WIDTHOS"})
            plot.Set(key, int32_t(1));
        plot.Set("COLORAB", int32_t(kGridGrey));
        plot.Set("COLOROB", int32_t(kGridGrey));
        plot.Set("COLORAS", int32_t(0xD0D0D0));
        plot.Set("COLOROS", int32_t(0xD0D0D0));
        Steps(100, 50);
    }
    void Steps(float big, float small) {
        const float ra = plot.s->ResolutionA(), ro = plot.s->ResolutionO();
        plot.Set("DELTAB", big * ra);
        plot.Set("DELTAS", small * ra);
        plot.Set("DELTOB", big * ro);
        plot.Set("DELTOS", small * ro);
    }
    LEGENDFLT* legend() { return plot.Legend(); }
    // Device point of a plot-frame axis point, once laid out.
    QPoint InPlot(int a, int o) {
        return LegendPlot::At(legend()->LeftMargin + a, legend()->BottomMargin + o);
    }
};

TEST_F(Legend, FirstDrawLaysOutAndTheSecondDraws) {
    plot.canvas.Image().fill(Qt::black);
    EXPECT_EQ(plot.c->Draw(0, 0), 0);
    EXPECT_EQ(legend()->LayoutSurface, plot.s);
    // The plot area is cleared and nothing else drawn: no grid, no curve.
    EXPECT_EQ(plot.Count(QRect(11, 11, 598, 398), [](QColor c) { return c != Qt::white; }), 0);
    const int left = legend()->LeftMargin, bottom = legend()->BottomMargin;
    EXPECT_GT(left, 20);
    EXPECT_GT(bottom, 20);
    EXPECT_EQ(plot.s->Absciss(), (REGIONPOINT{left, 400 - bottom, 600, 400 - bottom}));
    EXPECT_EQ(plot.s->Ordinat(), (REGIONPOINT{left, 400 - bottom, left, 0}));
    EXPECT_EQ(plot.c->LegParam().FONTO->ESCAPEMENT, 900);  // ordinate texts run upward
    EXPECT_EQ(plot.c->LegParam().FONTA->ESCAPEMENT, 0);

    EXPECT_EQ(plot.c->Draw(0, 0), 1);
    EXPECT_EQ(plot.s->Absciss().x1, left);  // the frames stay
    EXPECT_NEAR(legend()->UpperValue - legend()->LowerValue, 400 - bottom, 0.01);
    EXPECT_TRUE(plot.Dark(QRect(InPlot(300, 200) - QPoint(0, 1), QSize(1, 3))));  // the curve

    // Tune lays out again at the next drawing.
    EXPECT_EQ(legend()->Tune(nullptr), 0);
    EXPECT_EQ(plot.c->Draw(0, 0), 0);
}

TEST_F(Legend, MarginsFollowTheTitlesAndLabelRows) {
    const auto margins = [&](const char* titleA, const char* titleO, char drawA, char drawO) {
        DataFloatLegParam(plot.c, "TITLEA", titleA);
        DataFloatLegParam(plot.c, "TITLEO", titleO);
        plot.Set("TYPEDRAWA", drawA);
        plot.Set("TYPEDRAWO", drawO);
        plot.s->Absciss(0, 400, 600, 400);
        plot.s->Ordinat(0, 400, 0, 0);
        legend()->Tune(nullptr);
        plot.c->Draw(0, 0);
        return std::pair(legend()->LeftMargin, legend()->BottomMargin);
    };
    const auto [left, bottom] = margins("A", "O", 0, 1);
    const int hO = legend()->OrdinatParts[2], hA = legend()->AbscissParts[2];
    EXPECT_EQ(margins("A", "~O", 0, 1).first, 0);
    EXPECT_EQ(margins("~A", "O", 0, 1).second, 0);
    EXPECT_EQ(margins("A", "O", 0, 2).first, left - hO);
    EXPECT_EQ(margins("A", "O", kDateAxis, 1).second, bottom + hA);
}

TEST(LegendTicks, TimeLabels) {
    const struct {
        double minutes;
        const char* text;
    } cases[] = {
        {1500.5, " 01:01:00:30"}, {0, " 00:00:00:00"},    {59.75, " 00:00:59:45"},
        {2880, " 02:00:00:00"},   {-90, " 00:-1:-30:00"},
    };
    for (const auto& t : cases) EXPECT_EQ(TimeTickText(t.minutes), t.text) << t.minutes;
    // Far beyond any record the days are pinned instead of overflowing.
    EXPECT_EQ(TimeTickText(1e30).rfind(" 1000000000000000:", 0), 0u);
}

TEST(LegendTicks, DateLabelsInLocalTime) {
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 14;
    tm.tm_min = 7;
    tm.tm_sec = 9;
    tm.tm_isdst = -1;
    std::string date, time;
    ASSERT_TRUE(DateTickText(double(std::mktime(&tm)), date, time));
    EXPECT_EQ(date, " 05.03.2024");
    EXPECT_EQ(time, " 14:07:09");
    EXPECT_FALSE(DateTickText(std::numeric_limits<double>::infinity(), date, time));
    EXPECT_FALSE(DateTickText(1e300, date, time));
}

// Ticks closer than what the plain label shows (a zoomed time axis, 0.3 s
// apart) get as many more decimals as it takes for neighbours to differ;
// steps the plain label tells apart keep it.
TEST(LegendTicks, NeighbouringLabelsNeverReadTheSame) {
    const double second = 1.0 / 60;  // in minutes
    const struct {
        int kind;
        double from, step;  // minutes (numbers for kind 0)
        const char* firstPlain;  // the first label when no decimal is added, else ""
        const char* first;
    } cases[] = {
        {kTimeAxis, 4 * second, 0.3 * second, "", " 00:00:00:04.0"},
        {kTimeAxis, 59.9 * second, 0.05 * second, "", " 00:00:00:59.90"},
        {kTimeAxis, 1439 + 59 * second, 0.1 * second, "", " 00:23:59:59.0"},
        {kTimeAxis, 12.7, 0.001 * second, "", " 00:00:12:42.000"},
        {kTimeAxis, 3 + 4 * second, second, " 00:00:03:04", ""},
        {kTimeAxis, 0, 10, " 00:00:00:00", " 00:00:00:00"},
        {kDateAxis, 1e-9, 0.25 * second, "", ""},
        {kDateAxis, 0, 30 * second, "", ""},
        {0, 100, 0.001, "", " 100.000"},
        {0, -1, 0.5, "-1.00", "-1.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.from) + " " +
                     std::to_string(c.step));
        std::vector<double> values;
        for (int k = 0; k < 30; ++k) values.push_back(c.from + k * c.step);
        const long double start = c.kind == kDateAxis ? 28000000.0L : 0;
        const std::vector<legendparts::TickText> texts =
            legendparts::AbscissTickTexts(char(c.kind), values, start);
        ASSERT_EQ(texts.size(), values.size());
        for (size_t k = 1; k < texts.size(); ++k)
            EXPECT_FALSE(texts[k].first == texts[k - 1].first &&
                         texts[k].second == texts[k - 1].second)
                << texts[k].first << texts[k].second;
        if (*c.first) {
            EXPECT_EQ(texts[0].first, c.first);
        }
        if (*c.firstPlain) {
            std::string plain, second;
            legendparts::AbscissTickText(char(c.kind), values[0], start, plain, second);
            EXPECT_EQ(texts[0].first, plain);
        }
    }
}

TEST_F(Legend, StepsThatNeverAdvanceLeaveTheGridOut) {
    for (float step : {0.0f, -5.0f, 1e-6f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(step);
        Steps(step, step);
        legend()->Tune(nullptr);
        plot.c->Draw(0, 0);
        EXPECT_EQ(plot.c->Draw(0, 0), 1);
        const QPoint p = InPlot(100, 100);
        EXPECT_EQ(plot.Count(QRect(p.x(), 10, 1, p.y() - 20),
                             [](QColor c) { return c.rgb() == QColor(0x90, 0x90, 0x90).rgb(); }),
                  0);
    }
}

TEST_F(Legend, UnsetTitlesAndFontsDrawWithDefaults) {
    DataFloatLegParams& p = plot.c->LegParam();
    p.TITLEA.reset();
    p.TITLEO.reset();
    p.FONTA.reset();
    p.FONTO.reset();
    EXPECT_EQ(plot.c->Draw(0, 0), 0);
    EXPECT_EQ(plot.c->Draw(0, 0), 1);
    EXPECT_GT(legend()->LeftMargin, 0);  // an empty title keeps its strip
    EXPECT_GT(plot.Dark(QRect(LegendPlot::At(legend()->LeftMargin, legend()->BottomMargin),
                              QSize(500, legend()->BottomMargin))),
              100);  // the axis and its tick labels
}

TEST_F(Legend, DateAxisPrintsTheDateUnderTheTime) {
    plot.Set("TYPEDRAWA", char(kDateAxis));
    plot.c->Draw(0, 0);
    plot.c->Draw(0, 0);
    testsupport::PictureOnFailure picture(plot.canvas.Image(), "legend_dates.png");
    const int h = legend()->AbscissParts[2] / 2, left = legend()->LeftMargin;
    // Rows of one text height: the date from the bottom, the time above it.
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        const QPoint p = LegendPlot::At(left + 10, (row + 1) * h);
        EXPECT_GT(plot.Dark(QRect(p.x(), p.y() + 3, 500, h - 6)), 100);
    }
}

TEST_F(Legend, HitZones) {
    plot.c->Draw(0, 0);
    plot.c->Draw(0, 0);
    const LEGENDFLT* l = legend();
    const int hO = l->OrdinatParts[2], g = l->Gap, oy = l->BottomMargin;
    const struct {
        int a, o;  // axis point of the whole region
        int zone;
    } cases[] = {
        {hO + g, 200, LEGENDFLT::kBracket},
        {1, oy + g + 1, LEGENDFLT::kLowerValue},
        {1, 400 - g - 1, LEGENDFLT::kUpperValue},
        {l->LeftMargin - 1, 200, LEGENDFLT::kOrdinatStrip},
        {300, oy / 2, LEGENDFLT::kAbscissStrip},
        {300, 200, LEGENDFLT::kNone},  // the plot
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << t.a << "," << t.o);
        HitQuery q;
        q.kind = 1;
        const QPoint p = LegendPlot::At(t.a, t.o);
        q.x = p.x();
        q.y = p.y();
        EXPECT_EQ(plot.Legend()->FindObj("LEGENDFLT", &q), legend());
        EXPECT_EQ(q.zone, t.zone);
    }
    HitQuery q;
    q.kind = 1;
    EXPECT_EQ(plot.Legend()->FindObj("LEGEND", &q), nullptr);
    EXPECT_EQ(q.zone, LEGENDFLT::kNone);
    q.kind = 2;
    EXPECT_EQ(plot.Legend()->FindObj("LEGENDFLT", &q), nullptr);
}

TEST_F(Legend, HiddenOrdinatTitleAnswersOnlyTheAbscissaStrip) {
    DataFloatLegParam(plot.c, "TITLEO", "~");
    plot.c->Draw(0, 0);
    plot.c->Draw(0, 0);
    ASSERT_EQ(legend()->LeftMargin, 0);
    EXPECT_EQ(plot.Count(QRect(10, 10, 40, 400),
                         [](QColor c) { return (c.rgb() & 0xFFFFFF) == 0xD0E0F0; }),
              0);
    HitQuery q;
    q.kind = 1;
    for (int o : {200, 50}) {
        const QPoint p = LegendPlot::At(2, o);
        q.x = p.x();
        q.y = p.y();
        plot.Legend()->FindObj("LEGENDFLT", &q);
        EXPECT_EQ(q.zone, LEGENDFLT::kNone);
    }
    const QPoint p = LegendPlot::At(300, legend()->BottomMargin / 2);
    q.x = p.x();
    q.y = p.y();
    plot.Legend()->FindObj("LEGENDFLT", &q);
    EXPECT_EQ(q.zone, LEGENDFLT::kAbscissStrip);

    DataFloatLegParam(plot.c, "TITLEA", "~");
    EXPECT_EQ(plot.Legend()->FindObj("LEGENDFLT", &q), nullptr);
}

TEST_F(Legend, GridIsMaskedOntoThePicture) {
    plot.c->Draw(0, 0);
    const QPoint a = InPlot(0, 400 - legend()->BottomMargin), b = InPlot(600, 0);
    const QRect plotArea(a, b);
    plot.canvas.Image().fill(QColor(0x00, 0xFF, 0xFF));  // cyan under the grid
    plot.c->Draw(0, 0);
    // 0x909090 AND cyan leaves 0x009090 on the major lines.
    const QPoint top = InPlot(102, 290);
    EXPECT_GT(plot.Count(QRect(top.x(), top.y(), 1, 80),
                         [](QColor c) { return (c.rgb() & 0xFFFFFF) == 0x009090; }),
              75);
    EXPECT_EQ(plot.Count(plotArea, [](QColor c) { return (c.rgb() & 0xFFFFFF) == 0x909090; }), 0);
}

TEST_F(Legend, GridKeepsItsPlaceOnTheAbscissaWhenTheViewScrolls) {
    plot.c->Draw(0, 0);
    plot.c->Draw(0, 0);
    const auto grey = [](QColor c) { return (c.rgb() & 0xFFFFFF) == 0x909090; };
    const auto greyColumn = [&](int a) {
        return plot.Count(QRect(InPlot(a, 290), QSize(1, 80)), grey) > 75;
    };
    ASSERT_TRUE(greyColumn(102));
    // 30 points on: the line of the value 102 is now at 72.
    plot.s->ScrollPoint(30, 0, 0, 0, plot.s->LengthAbsciss(), plot.s->LengthOrdinat());
    plot.canvas.Image().fill(Qt::white);
    EXPECT_EQ(plot.c->Draw(0, 0), 1);
    EXPECT_TRUE(greyColumn(72));
    EXPECT_TRUE(greyColumn(172));
    EXPECT_FALSE(greyColumn(102));
    EXPECT_EQ(legend()->ScrollMarkA, 30);
}

// The whole picture: strips, ticks, grid, the curve and two interval labels.
TEST_F(Legend, PictureOfACurveWithItsLegendAndLabels) {
    Make_LabX("from", plot.c, kRed, 1, 1, 150, 3, "", nullptr, 0, 0);
    Make_LabX("to", plot.c, kRed, 1, 1, 420, 3, "", nullptr, 0, 0);
    plot.c->Draw(0, 0);
    plot.c->Draw(0, 0);
    const QImage& img = plot.canvas.Image();
    testsupport::PictureOnFailure picture(img, "legend_picture.png");

    const LEGENDFLT* l = legend();
    const int left = l->LeftMargin, bottom = l->BottomMargin, row = l->AbscissParts[2];
    // The ordinate strip in its background colour, the bracket in the
    // curve's colour (black) inside it.
    EXPECT_GT(plot.Count(QRect(10, 10, left, 380 - bottom),
                         [](QColor c) { return (c.rgb() & 0xFFFFFF) == 0xD0E0F0; }),
              left * (380 - bottom) / 3);
    const QPoint bracket = LegendPlot::At(l->OrdinatParts[2] + l->Gap, 200);
    EXPECT_GT(plot.Dark(QRect(bracket.x() - 1, bracket.y() - 50, 3, 100)), 90);
    // The abscissa line just above the tick labels, and the labels' text.
    const QPoint axis = LegendPlot::At(left + 10, row + 1);
    EXPECT_GT(plot.Dark(QRect(axis.x(), axis.y(), 500, 1)), 490);
    const QPoint labels = LegendPlot::At(left, row);
    EXPECT_GT(plot.Dark(QRect(labels.x(), labels.y(), 560 - left, row)), 100);
    // Major grid lines every 100 points from the gap on, masked onto white.
    const auto grey = [](QColor c) { return (c.rgb() & 0xFFFFFF) == 0x909090; };
    // (Checked between the horizontal major lines at 200 and 300.)
    for (int a : {2, 102, 202}) {
        const QPoint top = InPlot(a, 290);
        EXPECT_GT(plot.Count(QRect(top.x(), top.y(), 1, 80), grey), 75) << a;
    }
    EXPECT_EQ(plot.Count(QRect(InPlot(52, 290), QSize(1, 80)), grey), 0);
    // The label lines at their positions over the plot's height.
    for (int a : {150, 420}) {
        const QPoint top = InPlot(a, 400 - bottom);
        EXPECT_GT(plot.Count(QRect(top.x(), top.y(), 1, 400 - bottom), LegendPlot::Red),
                  380 - bottom)
            << a;
    }
    EXPECT_TRUE(plot.Dark(QRect(InPlot(300, 200) - QPoint(0, 1), QSize(1, 3))));
}

}  // namespace
