#pragma once
// Surveys built in the object tree the way the survey window holds them, for
// the save and read-back tests: a plot plan with its time series and curves,
// and for ВЕРОН a decay plan with the coil series.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/label.h"
#include "grafon/obj.h"
#include "survey/presets.h"

namespace savetest {

inline OBJ* Root() {
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    return GetHeadObj();
}

// A plan whose name no other test's plan contains.
inline std::string NewPlan(const std::string& base) {
    Root();
    const std::string name = base + "(" + std::to_string(NextSurveyPlanNumber()) + ")";
    const make_plan p = SurveyPlanRecord(name);
    PLANSHETWINDOWS98HND* s = Make_Plan(&p);
    return s ? s->Name() : name;
}

inline DATAFLOAT* NewCurve(const std::string& plan, const std::string& caption,
                           const std::string& kind) {
    make_datafloat r = SurveyCurveRecord(plan, kind, 0.02f, 1, 2);
    r.series = caption;
    r.capacity = 1 << 16;
    r.penCOLOR = 0xFF;
    r.TYPEDRAW = 7;
    r.SCALEO = 1;
    return Make_DataFloatVis(&r);
}

inline void Put(DATA* s, float x, float v) {
    s->SetData(&v, x);
}

// The index a live survey started at the clock startSeconds gives its
// sample of the clock t: float minutes from the start, which read a hair
// off the whole second for most t.
inline float LiveMinutes(long long startSeconds, long long t) {
    return float(static_cast<long double>(t) / 60.0L -
                 static_cast<long double>(startSeconds) / 60.0L);
}

// An interval label at x on the series.
inline void Mark(DATA* s, float x) {
    Make_LabX("", s, 0xFF, 1, 1, x, 3, "", nullptr, 0, 0.0f);
}

}  // namespace savetest
