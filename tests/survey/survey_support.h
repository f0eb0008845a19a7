#pragma once
// Helpers shared by the survey window tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "grafon/data.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "survey/realtime_survey_tool.h"

namespace surveytest {

// The object tree's root, made on first use.
inline OBJ* Root() {
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    return GetHeadObj();
}

// The curves of a plan in creation order.
inline std::vector<DATAFLOAT*> PlanCurves(const std::string& plan) {
    std::vector<DATAFLOAT*> out;
    for (long i = 0;; ++i) {
        OBJ* o = Root()->SearchObj(i);
        if (!o) break;
        if (std::string(o->TypeObj()) == DATAFLOAT::kClassName &&
            std::string(o->Name()).find(plan) != std::string::npos)
            out.push_back(static_cast<DATAFLOAT*>(o));
    }
    return out;
}

// The caption: the part of the name before '&'.
inline std::string Caption(OBJ* o) {
    std::string n = o->Name();
    return n.substr(0, n.find('&'));
}

// Pixels of the image whose colour is rgb (0xRRGGBB).
inline int CountColour(const QImage& image, unsigned rgb) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == rgb) ++n;
    return n;
}

// The open survey windows whose plot plan's name starts with prefix, in the
// order of those names. A window's plans are named after what it was made
// for (the record's path, the live survey's caption), whatever its title
// says; the runs of a record are numbered in order.
inline std::vector<TREALTIME_SURVEY_TOOL*> SurveyWindows(const std::string& prefix) {
    std::vector<TREALTIME_SURVEY_TOOL*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = dynamic_cast<TREALTIME_SURVEY_TOOL*>(w))
            if (s->PlotPlanName().starts_with(prefix)) out.push_back(s);
    std::sort(out.begin(), out.end(),
              [](auto* a, auto* b) { return a->PlotPlanName() < b->PlotPlanName(); });
    return out;
}

// Closes the survey windows whose plot plan's name starts with prefix, as
// the user does. A window the program opened without waiting for it belongs to the
// user: closing deletes it, which this checks.
inline void CloseSurveyWindows(const std::string& prefix) {
    std::vector<QPointer<TREALTIME_SURVEY_TOOL>> closed;
    for (TREALTIME_SURVEY_TOOL* w : SurveyWindows(prefix)) {
        closed.emplace_back(w);
        w->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& w : closed)
        if (w) {
            ADD_FAILURE() << "closed survey window still alive: " << w->windowTitle().toStdString();
            delete w.data();
        }
}

// The float curve of a plan with this caption.
inline DATAFLOAT* PlanCurve(const std::string& plan, const std::string& caption) {
    for (OBJ* o : Root()->SearchAll(plan.c_str(), DATAFLOAT::kClassName, 2))
        if (Caption(o) == caption) return static_cast<DATAFLOAT*>(o);
    return nullptr;
}

// The float or multi-channel series of a plan with this caption.
inline DATA* PlanSeries(const std::string& plan, const std::string& caption) {
    for (OBJ* o : Root()->SearchAll(plan.c_str(), "DATAFLOAT DATAFLOATDIM", 3))
        if (Caption(o) == caption) return static_cast<DATA*>(o);
    return nullptr;
}

// The (index, value) points of a float curve, the null record left out.
inline std::vector<std::pair<float, float>> CurvePoints(DATAFLOAT* c) {
    std::vector<std::pair<float, float>> out;
    for (unsigned long i = 1; i < c->NumbElements(); ++i)
        out.emplace_back(c->GetIndex(i, 1), *static_cast<float*>(c->GetData(i, 1)));
    return out;
}

}  // namespace surveytest
