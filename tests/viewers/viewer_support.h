#pragma once
// Helpers shared by the viewer tests.

#include <QApplication>
#include <string>
#include <vector>

#include "base/globals.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "records/recordglobals.h"
#include "viewers/datadevvis.h"

namespace viewertest {

// The object tree's root, made on first use.
inline OBJ* Root() {
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    return GetHeadObj();
}

// A viewer built for a record of the model titled title.
inline TDATADEVVIS* MakeViewer(const std::string& model, bool all, const std::string& title = "X",
                               QWidget* owner = nullptr) {
    Root();
    DeviceModelName = model;
    CommandLineOptions = all ? "/all" : "";
    RecordInHand.RecordTitle = title;
    return new TDATADEVVIS(owner);
}

// Changes the viewer's own record, as a conversion would have left it.
template <class Change>
void ChangeRecord(RecordViewerWindow& v, Change change) {
    DeviceRecord r = v.Record();
    change(r);
    v.SetRecord(std::move(r));
}

// Closes the viewer and lets it go as the event loop would.
inline void CloseViewer(QWidget* w) {
    if (!w) return;
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The names (the part before '&') of the curves the viewer owns, oldest first.
inline std::vector<std::string> CurveNames(const CurveViewer& v) {
    std::vector<std::string> out;
    for (OBJ* o : v.OwnObjects())
        if (std::string(o->TypeObj()) == DATAFLOAT::kClassName) {
            const std::string n = o->Name();
            out.push_back(n.substr(0, n.find('&')));
        }
    return out;
}

}  // namespace viewertest
