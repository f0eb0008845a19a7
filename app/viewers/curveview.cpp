/*
 * Ties a viewer to its plot pane and to its objects in the global object tree. Ownership is
 * decided by name alone: an object belongs to the viewer whose prefix ends its name, and both the
 * listing and the curve lookup depend on that. The tree is searched afresh on each call, so
 * nothing here has to be updated when curves come or go.
 */
#include "viewers/curveview.h"

#include <cstring>
#include <string_view>

#include "base/recordnames.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "plot/intervalmarks.h"

uint32_t MarkCounter = 0;
uint32_t ConvertedMarkCounter = 0;

namespace {

// The viewer's pane: its own objects (by suffix), scrolled in index units,
// two clean pictures kept at each relayout, and no cross-hair of its own.
PlotPaneOptions ViewerPaneOptions(const CurveViewerOptions& o) {
    PlotPaneOptions p;
    p.ownBySuffix = true;
    p.indexRange = o.indexRange;
    p.scrollByIndex = true;
    p.eraseOrigin = o.eraseOrigin;
    p.drawnFrom = 2;
    p.snapshots = 2;
    p.snapshotOnRelayout = true;
    p.restoreUnderPointer = false;
    return p;
}

}  // namespace

// The pane is built from options_, not from the moved-from parameter, which works because options_
// is declared before pane_.
CurveView::CurveView(CurveViewerOptions options)
    : options_(std::move(options)), pane_(ViewerPaneOptions(options_)) {
    pane_.SetMode(kPlanIdle);
}

bool CurveView::Owns(const OBJ* o) const {
    // With an empty prefix, any name ending in '&' would count as owned.
    if (!o || ViewPrefix().empty()) return false;
    const std::string_view name = const_cast<OBJ*>(o)->Name();
    if (name == ViewPrefix()) return true;
    // The '&' must stand right before the prefix: for prefix "X1", "P&X1" is owned but "P&AX1" is
    // not.
    return name.size() > ViewPrefix().size() && name.ends_with(ViewPrefix()) &&
           name[name.size() - ViewPrefix().size() - 1] == '&';
}

std::vector<OBJ*> CurveView::OwnObjects() const {
    std::vector<OBJ*> out;
    OBJ* root = GetHeadObj();
    if (!root) return out;
    for (long i = 0;; ++i) {
        OBJ* o = root->SearchObj(i);
        if (!o) break;
        const char* type = o->TypeObj();
        if ((Contains(type, "DATAFLOAT") || Contains(type, "PLANSHETWINDOWS98HND")) && Owns(o))
            out.push_back(o);
    }
    return out;
}

DATAFLOAT* CurveView::Curve(const std::string& name) const {
    return FindNamedAs<DATAFLOAT>(name + "&" + ViewPrefix());
}

DATAFLOAT* AxisCurve(const CurveView& viewer) {
    if (DATAFLOAT* time = viewer.Curve("Время")) return time;
    return viewer.Curve("Глубина");
}

std::vector<DATAFLOAT*> ViewCurves(const CurveView& viewer, bool ownOnly) {
    std::vector<DATAFLOAT*> out;
    for (OBJ* o : viewer.OwnObjects()) {
        if (!std::strstr(o->TypeObj(), "DATAFLOAT") || std::strstr(o->Name(), "NULL")) continue;
        // The substring test above lets longer type names through; the cast needs exactly this
        // type.
        if (std::strcmp(o->TypeObj(), DATAFLOAT::kClassName) != 0) continue;
        auto* c = static_cast<DATAFLOAT*>(o);
        if (!ownOnly || IsOwnCurve(*c)) out.push_back(c);
    }
    return out;
}

uint64_t TimeCurveDigest(DATAFLOAT& time) {
    // FNV-1a over the count and the indices' bytes.
    uint64_t h = 14695981039346656037ULL;
    auto mix = [&h](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ULL;
    };
    const unsigned long n = time.NumbElements();
    mix(&n, sizeof n);
    for (unsigned long e = 1; e < n; ++e) {
        const float x = time.GetIndex(e, 1);
        mix(&x, sizeof x);
    }
    // 0 stands for a digest not taken yet, so a hash of 0 becomes 1.
    return h ? h : 1;
}
