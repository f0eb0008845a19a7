#pragma once
// Helpers shared by the survey window tests.

#include <QImage>
#include <string>
#include <vector>

#include "grafon/datafloat.h"
#include "grafon/obj.h"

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

}  // namespace surveytest
