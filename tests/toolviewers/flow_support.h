#pragma once
// Helpers shared by the flowmeter and noise-meter viewer tests: windows
// built for a title, curves filled with known points, closing as the event
// loop would.

#include <QApplication>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "base/curverecord.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatvis.h"
#include "grafon/obj.h"
#include "records/recordglobals.h"
#include "toolviewers/flowmakers.h"
#include "toolviewers/flowviewer.h"
#include "toolviewers/noiseviewer.h"
#include "../viewers/viewer_support.h"

namespace flowtest {

// The object tree's root, made on first use.
inline OBJ* Root() {
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    return GetHeadObj();
}

inline QPointer<TDATADEVVISVUR> MakeFlowViewer(const std::string& title = "X") {
    Root();
    DeviceRecord r;
    r.RecordTitle = title;
    r.ModelName = "РАСХОДОМЕР";
    return new TDATADEVVISVUR(nullptr, r);
}

inline QPointer<TDATADEVVISNOISE> MakeNoiseViewer(const std::string& title = "X") {
    Root();
    DeviceRecord r;
    r.RecordTitle = title;
    r.ModelName = "ШУМОМЕР";
    return new TDATADEVVISNOISE(nullptr, r);
}

// Shows the viewer at a known size, its paint done.
inline void ShowAt(QWidget* w, int width = 900, int height = 600) {
    w->setWindowState(Qt::WindowNoState);
    w->resize(width, height);
    w->show();
    QApplication::processEvents();
}

// Appends (index, value(index)) for each index to the viewer's curve name.
inline void Fill(CurveView& v, const std::string& name, const std::vector<float>& indexes,
                 const std::function<float(float)>& value) {
    DATAFLOAT* c = v.Curve(name);
    for (float i : indexes) {
        const float y = value(i);
        c->SetData(&y, i);
    }
}

// The indexes first, first + 1, ..., last.
inline std::vector<float> Minutes(int first, int last) {
    std::vector<float> out;
    for (int i = first; i <= last; ++i) out.push_back(float(i));
    return out;
}

// Sets every curve's abscissa to start at 0 with scale minutes a millimetre
// and each curve's ordinate to show its values from low at scaleO.
inline void Frame(CurveView& v, float scaleA, float low, float scaleO) {
    for (OBJ* o : v.OwnObjects())
        if (std::string(o->TypeObj()) == DATAFLOAT::kClassName)
            if (DrawBlockFlt* b = static_cast<DATAFLOAT*>(o)->Block()) {
                b->BEGGRENA = 0;
                b->SCALEA = scaleA;
                b->BEGGRENO = low;
                b->SCALEO = scaleO;
            }
}

// A depth curve "Глубина" of the viewer over time, as a depth load leaves it:
// depth[i] at minute i.
inline DATAFLOAT* AddDepthCurve(CurveView& v, const std::vector<float>& depth) {
    make_datafloat r = NewCurveRecord("Глубина", v.ViewPrefix(), "время");
    r.penCOLOR = 0x000000;
    r.TYPEDRAW = 7;
    r.SCALEO = 1.0f;
    r.TITLEA = "~";
    r.TITLEO = "Глубина";
    DATAFLOAT* c = Make_DataFloatVis(&r);
    for (size_t i = 0; i < depth.size(); ++i) c->SetData(&depth[i], float(i));
    return c;
}

using viewertest::CloseViewer;
using viewertest::CurveNames;

}  // namespace flowtest
