// The plot commands on a laid-out plan.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "grafon/datafloatvis.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "grafon/planshetwindows98hnd.h"
#include "grafon/windowcanvas.h"
#include "survey/plancommand.h"
#include "survey/presets.h"
#include "survey_support.h"

using namespace surveytest;

namespace {

// A 600 x 400 plan with curves built as the presets build them.
class Plan {
  public:
    // A title that already carries its number is taken as it is.
    explicit Plan(const std::string& title = "cmd") : canvas_(QSize(600, 400)) {
        Root();
        make_plan p;
        // Only the last character decides: "cmd" gets the next free number in brackets, while
        // "A(12)" passes unchanged. The title must not be empty, because back() reads its last
        // character.
        p.planshet = title.back() == ')'
                         ? title
                         : title + "(" + std::to_string(NextSurveyPlanNumber()) + ")";
        p.expression = {"0", "BOTTOM-TOP", "RIGHT-LEFT", "BOTTOM-TOP", "0",     "BOTTOM-TOP",
                        "0", "0",          "LEFT",       "TOP",        "RIGHT", "BOTTOM"};
        p.height = 400;
        p.width = 600;
        p.hwnd = &canvas_;
        surface_ = Make_Plan(&p);
        // The name is read back from the surface, so curves and commands address the plan by the
        // name it really carries.
        name = surface_->Name();
    }
    // The plan owns the curves handed out by Curve and deletes them before the surface they were
    // drawn on. The canvas is a member, so it outlives both.
    ~Plan() {
        for (DATAFLOAT* c : curves) delete_OBJ(c);
        delete_OBJ(surface_);
    }
    // Each record is a pair of index and value, in that order. An empty list gives a curve without
    // records. The returned pointer stays valid only as long as this Plan.
    DATAFLOAT* Curve(const std::string& caption, std::vector<std::pair<float, float>> records) {
        make_datafloat r;
        r.series = caption;
        r.planshet = name;
        r.capacity = 4096;
        r.pencilPrefix = "Pen";
        r.penWIDTH = 2;
        r.penSTYLE = 1;
        r.TYPEDRAW = 7;
        r.SCALEA = 1.0f;
        r.SCALEO = 1.0f;
        r.DELTAB = 25.0f;
        DATAFLOAT* c = Make_DataFloatVis(&r);
        // SetData takes the value first and the index second, the reverse of the pair.
        for (auto [x, v] : records) c->SetData(&v, x);
        curves.push_back(c);
        return c;
    }
    float Value(DATAFLOAT* c, int p) { return c->Point2PhysO(p, surface_, 0); }
    // Value shown at the bottom and at the top of the value axis.
    std::pair<float, float> Axis(DATAFLOAT* c) {
        return {Value(c, 0), Value(c, surface_->LengthOrdinat())};
    }
    // Length of the value axis in the unit SCALEO is counted in: a span of values divided by this
    // length gives the scale that shows just that span.
    double LengthO() { return double(surface_->LengthOrdinat()) * surface_->ResolutionO(); }
    // Elements are numbered from 1 and NumbElements is one more than the last number, hence the
    // strict comparison. Types are compared by name, so anything else in the link is not counted.
    int Labels(DATAFLOAT* c) {
        int n = 0;
        LINK* link = c->LinkCurrent();
        for (unsigned long i = 1; i < link->NumbElements(); ++i)
            if (std::string((*link->GetLabel(i))->TypeObj()) == LABELINTERV::kClassName) ++n;
        return n;
    }
    // The mode is cleared first, so a 1 seen afterwards was set by this very command and not left
    // by an earlier one. A null object is passed for commands that concern the whole plan.
    void Run(PlotCommand command, OBJ* object, void* param, const float* xWindow = nullptr) {
        mode = 0;
        PlanCommand(command, name, &mode, object, param, xWindow);
    }

    std::string name;
    uint8_t mode = 0;
    // In order of creation, so curves[0] is the first curve a case made.
    std::vector<DATAFLOAT*> curves;

  private:
    grafon::WindowCanvas canvas_;
    PLANSHETWINDOWS98HND* surface_ = nullptr;
};

// Indices run from 0 to n - 1, all at the value v: Flat(5) gives (0, 5) to (4, 5).
std::vector<std::pair<float, float>> Flat(float v, int n = 5) {
    std::vector<std::pair<float, float>> out;
    for (int i = 0; i < n; ++i) out.push_back({float(i), v});
    return out;
}

// Only the position, an index on the curve, differs between bundles; the rest is fixed so that
// cases compare labels by place alone.
LabelBundle Bundle(float position) {
    LabelBundle b;
    b.name = "Метка";
    b.colour = 0x0000FF;
    b.width = 1;
    b.style = 1;
    b.position = position;
    b.drawType = 3;
    b.text = "";
    return b;
}

// The text is shown with any failure; the function gets a plan that no other case has touched.
struct CommandCase {
    const char* what;
    std::function<void(Plan&)> run;
};

const std::vector<CommandCase> kCases = {
    {"FitCurveValues on a flat curve widens its axis by 10 either side",
     [](Plan& p) {
         DATAFLOAT* c = p.Curve("F", Flat(5.0f));
         p.Run(PlotCommand::FitCurveValues, c->LegendFlt(), nullptr);
         auto [lo, hi] = p.Axis(c);
         // The flat value 5 less 10 is -5, and 10 on either side makes a span of 20, so the top is
         // 15.
         EXPECT_NEAR(lo, -5.0f, 1e-4);
         EXPECT_NEAR(hi - lo, 20.0f, 1e-3);
     }},
    {"FitValues staggers three flat curves",
     [](Plan& p) {
         DATAFLOAT* a = p.Curve("A", Flat(1.0f));
         DATAFLOAT* b = p.Curve("B", Flat(2.0f));
         DATAFLOAT* c = p.Curve("C", Flat(3.0f));
         p.Run(PlotCommand::FitValues, nullptr, nullptr);
         std::vector<float> spans;
         for (DATAFLOAT* d : {a, b, c}) {
             auto [lo, hi] = p.Axis(d);
             // Every low end lies 10 below its curve's value, so only the spans set the curves
             // apart: with 20, 30 and 40 the lines run at a half, a third and a quarter of the
             // height.
             EXPECT_NEAR(lo, DATAFLOAT::ReadValue(d->MinValue()) - 10.0f, 1e-4);
             spans.push_back(std::round(hi - lo));
         }
         // Sorted because the case does not fix which curve gets which span.
         std::sort(spans.begin(), spans.end());
         EXPECT_EQ(spans, (std::vector<float>{20, 30, 40}));
     }},
    {"ValueAxisLow moves the low end and keeps the high end",
     [](Plan& p) {
         DATAFLOAT* c = p.Curve("L", Flat(1.0f));
         c->Block()->BEGGRENO = 0;
         // Sets the axis to run from 0 to 10, so after the low end moves to 2 the high end must
         // still read 10.
         c->Block()->SCALEO = float(10.0 / p.LengthO());
         float v = 2;
         p.Run(PlotCommand::ValueAxisLow, c->LegendFlt(), &v);
         auto [lo, hi] = p.Axis(c);
         EXPECT_NEAR(lo, 2.0f, 1e-4);
         EXPECT_NEAR(hi, 10.0f, 1e-3);
     }},
    {"ToggleLabel twice at one index adds a label and takes it away",
     [](Plan& p) {
         DATAFLOAT* c = p.Curve("M", Flat(1.0f, 100));
         LabelBundle b = Bundle(40);
         p.Run(PlotCommand::ToggleLabel, c, &b);
         EXPECT_EQ(p.Labels(c), 1);
         EXPECT_EQ(p.mode, 1);
         p.Run(PlotCommand::ToggleLabel, c, &b);
         EXPECT_EQ(p.Labels(c), 0);
     }},
    {"ReplaceLabels leaves one label at the bundle's position",
     [](Plan& p) {
         DATAFLOAT* c = p.Curve("N", Flat(1.0f, 100));
         for (float x : {10.0f, 30.0f, 60.0f}) {
             LabelBundle b = Bundle(x);
             p.Run(PlotCommand::AddLabel, c, &b);
         }
         // Without three labels beforehand, the single one found later would not show that the
         // others were replaced.
         ASSERT_EQ(p.Labels(c), 3);
         LabelBundle b = Bundle(45);
         p.Run(PlotCommand::ReplaceLabels, c, &b);
         ASSERT_EQ(p.Labels(c), 1);
         auto* label = static_cast<LABELINTERV*>(*c->LinkCurrent()->GetLabel(1UL));
         EXPECT_FLOAT_EQ(label->First, 45.0f);
     }},
    {"StretchIndices with b = a changes no index",
     [](Plan& p) {
         // The records are given out of order, yet they read back as 1, 2, 3: the curve keeps them
         // sorted by index. NumbElements is 4 for three records.
         DATAFLOAT* c = p.Curve("S", {{3, 1}, {1, 2}, {2, 3}});
         StretchRecord r{1, 1.0f, 1, 7};
         p.Run(PlotCommand::StretchIndices, c, &r);
         EXPECT_EQ(p.mode, 1);
         ASSERT_EQ(c->NumbElements(), 4u);
         for (unsigned long i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(c->GetIndex(i, 1), float(i));
     }},
    {"StretchIndices as a shift moves the indices from a on by c - b",
     [](Plan& p) {
         DATAFLOAT* c = p.Curve("T", {{1, 1}, {2, 2}, {3, 3}});
         // The shift is 2: index 1 lies before the start and stays, 2 becomes 4 and 3 becomes 5.
         StretchRecord r{2, 2.0f, 4, 6};
         p.Run(PlotCommand::StretchIndices, c, &r);
         EXPECT_FLOAT_EQ(c->GetIndex(1UL, 1), 1.0f);
         EXPECT_FLOAT_EQ(c->GetIndex(2UL, 1), 4.0f);
         EXPECT_FLOAT_EQ(c->GetIndex(3UL, 1), 5.0f);
         p.Run(PlotCommand::StretchIndices, p.curves[0]->LegendFlt(),
               &r);  // not a curve: the mode stays
         EXPECT_EQ(p.mode, 0);
     }},
    {"FitIndexCommon with curves without records changes no scale",
     [](Plan& p) {
         DATAFLOAT* c = p.Curve("O", {});
         // Compared exactly below, since a fit with nothing to fit must leave both scales
         // untouched, though the mode still becomes 1.
         const float a = c->Block()->SCALEA, o = c->Block()->SCALEO;
         p.Run(PlotCommand::FitIndexCommon, nullptr, nullptr);
         EXPECT_EQ(c->Block()->SCALEA, a);
         EXPECT_EQ(c->Block()->SCALEO, o);
         EXPECT_EQ(p.mode, 1);
     }},
    {"FitIndexCommon with a single record keeps a usable index scale",
     [](Plan& p) {
         // One record spans no index range, so the scale must stay at the 1.0 that Curve gave it
         // and not shrink to zero.
         DATAFLOAT* c = p.Curve("Q", {{1, 5}});
         p.Run(PlotCommand::FitIndexCommon, nullptr, nullptr);
         EXPECT_EQ(c->Block()->SCALEA, 1.0f);
     }},
    {"FitIndexCommon with an empty curve fits the index to the other curves",
     [](Plan& p) {
         DATAFLOAT* c = p.Curve("R", {{10, 1}, {50, 2}});
         // The empty curve has no range of its own and must not widen the common one, which stays
         // 10 to 50.
         p.Curve("E", {});
         p.Run(PlotCommand::FitIndexCommon, nullptr, nullptr);
         EXPECT_FLOAT_EQ(c->Block()->BEGGRENA, 10.0f);
         EXPECT_NEAR(c->Point2PhysA(p.curves[0]->PlanshetCurrent()->LengthAbsciss(),
                                    c->PlanshetCurrent(), 0),
                     50.0f, 0.1f);
     }},
    {"ZoomIndex with a zero-width drag keeps the index scale",
     [](Plan& p) {
         DATAFLOAT* c = p.Curve("Z", Flat(1.0f, 50));
         const float a = c->Block()->SCALEA;
         // The drag begins and ends at the same 100, so it picks out no index range to zoom to.
         ZoomRecord z{100, 50, 100, 200, 32000, 0, -1, 49, 0};
         p.Run(PlotCommand::ZoomIndex, nullptr, &z);
         EXPECT_EQ(c->Block()->SCALEA, a);
         EXPECT_NE(c->Block()->SCALEA, 0.0f);
         EXPECT_EQ(c->PlanshetCurrent()->ScrollOffsetA(), 0);
     }},
    {"AlignIndex without any index length leaves the scale finite",
     [](Plan& p) {
         DATAFLOAT* c = p.Curve("D", Flat(1.0f));
         // Takes away the length of the index axis, which leaves nothing to fit a scale to.
         c->PlanshetCurrent()->Absciss(0, 0, 0, 0);
         p.Run(PlotCommand::AlignIndex, nullptr, nullptr);
         EXPECT_GT(c->Block()->SCALEA, 0.0f);
     }},
    {"a plan without curves runs nothing and keeps the mode",
     [](Plan& p) {
         p.mode = 7;
         // Called directly because Run would clear the mode, and the 7 set above has to survive.
         PlanCommand(PlotCommand::Repaint, p.name, &p.mode, nullptr, nullptr);
         EXPECT_EQ(p.mode, 7);
     }},
    {"IndexScales halve and double every index scale; ToggleHidden toggles the hidden bit",
     [](Plan& p) {
         DATAFLOAT* a = p.Curve("H1", Flat(1));
         DATAFLOAT* b = p.Curve("H2", Flat(1));
         p.Run(PlotCommand::IndexScalesHalve, nullptr, nullptr);
         EXPECT_FLOAT_EQ(a->Block()->SCALEA, 0.5f);
         EXPECT_FLOAT_EQ(b->Block()->SCALEA, 0.5f);
         p.Run(PlotCommand::IndexScalesDouble, nullptr, nullptr);
         EXPECT_FLOAT_EQ(a->Block()->SCALEA, 1.0f);
         p.Run(PlotCommand::ToggleHidden, a->LegendFlt(), nullptr);
         // The hidden bit is added on top of the drawing type 7, giving 0x8007, so the second
         // toggle can bring back the same type.
         EXPECT_EQ(a->Block()->TYPEDRAW, 7 | 0x8000);
         p.Run(PlotCommand::ToggleHidden, a->LegendFlt(), nullptr);
         EXPECT_EQ(a->Block()->TYPEDRAW, 7);
     }},
};

}  // namespace

TEST(PlanCommands, Cases) {
    for (const CommandCase& c : kCases) {
        SCOPED_TRACE(c.what);
        Plan plan;
        // A failed ASSERT leaves only the case's own function, so the remaining cases still run,
        // each on a new plan.
        c.run(plan);
    }
}

// Plans are found by substring: "A(1)" must not reach the curves of "A(12)".
TEST(PlanCommands, PlansWhoseNamesShareAPrefixStaySeparate) {
    Plan a("A(1)");
    Plan b("A(12)");
    // Both curves share caption and records, so the plan name alone can tell them apart.
    DATAFLOAT* ca = a.Curve("X", Flat(5.0f));
    DATAFLOAT* cb = b.Curve("X", Flat(5.0f));
    // Taken from the second plan but used for both: the two curves are built alike and start from
    // the same low end.
    const float before = cb->Block()->BEGGRENO;
    a.Run(PlotCommand::FitValues, nullptr, nullptr);
    EXPECT_NE(ca->Block()->BEGGRENO, before);
    EXPECT_EQ(cb->Block()->BEGGRENO, before);
    const auto picks = PlanCurves("X&" + a.name);
    EXPECT_EQ(picks.size(), 1u);
}
