#include "viewers/intervalmeans.h"

#include <cstdio>
#include <filesystem>

#include "base/userio.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/filereplace.h"
#include "grafon/label.h"
#include "plot/intervalmarks.h"
#include "viewers/curveview.h"
#include "viewers/viewerkeys.h"

namespace {

// The sections of the gauges' ADC curves (T and P Latin), else the name.
std::string SectionOf(const std::string& name) {
    if (name == "TАЦП" || name == "Температура_внешн") return "[Температура]\n";
    if (name == "TPАЦП" || name == "Температура_внутр") return "[ТемператураДавления]\n";
    if (name == "PАЦП") return "[Давление]\n";
    return "[" + name + "]\n";
}

}  // namespace

std::string IntervalMeansText(CurveView& v, bool threeDecimals, bool* wrote) {
    const std::string model = v.Record().ModelName;
    std::string text = "################" + model + "(" + std::to_string(v.ViewerDeviceNumber()) +
                       ")################\n";
    bool any = false;
    for (DATAFLOAT* c : ViewCurves(v, false)) {
        const std::vector<LABELINTERV*> marks = SortedMarks(*c);
        if (marks.empty()) continue;
        const std::string& name = c->NameStr();
        text += SectionOf(name.substr(0, name.find('&')));
        double previous = 0;
        for (size_t k = 1; k < marks.size(); k += 2) {
            const unsigned long i0 = c->GetIndex(marks[k - 1]->First, 1);
            const unsigned long i1 = c->GetIndex(marks[k]->First, 1);
            // Two marks on one element enclose no value.
            if (i1 <= i0) continue;
            double sum = 0;
            for (unsigned long e = i0 + 1; e <= i1 && e < c->NumbElements(); ++e)
                sum += DATAFLOAT::ReadValue(c->GetData(e, 1));
            const double mean = sum / double(i1 - i0);
            char line[128];
            std::snprintf(line, sizeof line, threeDecimals ? "%s%.3f\n" : "%s%.0f\n",
                          mean < previous ? "\n" : "", mean);
            text += line;
            previous = mean;
            any = true;
        }
    }
    if (wrote) *wrote = any;
    return text;
}

bool WriteIntervalMeans(CurveView& v, bool threeDecimals, const std::string& dateStamp) {
    bool wrote = false;
    const std::string text = IntervalMeansText(v, threeDecimals, &wrote);
    return SaveMarkAveragesFile(v, text, wrote, dateStamp);
}
