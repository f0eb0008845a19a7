#pragma once
// Helpers shared by the defectoscope viewer tests: windows built for a
// model, "БД"/"МД" rows and the scalar curves filled as the conversion fills
// them (by name, one row per sample), closing as the event loop would.

#include <QApplication>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "base/globals.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/obj.h"
#include "records/viewerregistry.h"
#include "toolviewers/defectoscopewindow.h"
#include "../viewers/viewer_support.h"

namespace deftest {

using viewertest::Root;

// A defectoscope window for a record of model titled title; all: "/all" on
// the command line.
inline QPointer<TDATVIS_DEFORP> MakeDefectoscope(const std::string& model = "ФЕЛ-А",
                                                 bool all = false, const std::string& title = "X") {
    Root();
    CommandLineOptions = all ? "/all" : "";
    DeviceRecord r;
    r.RecordTitle = title;
    r.ModelName = model;
    return new TDATVIS_DEFORP(nullptr, r);
}

// Registers the real window for the defectoscope family, as the program
// does at start-up, so that MakeRecordViewer(ViewerFamily::Defectoscope)
// makes one.
inline void RegisterDefectoscope() {
    Root();
    RegisterDefectoscopeViewer();
}

// Shows the viewer at a known size, its paint done.
inline void ShowAt(QWidget* w, int width = 900, int height = 600) {
    w->setWindowState(Qt::WindowNoState);
    w->resize(width, height);
    w->show();
    QApplication::processEvents();
}

// The value of channel c of sample i.
using RowValue = std::function<float(int i, int c)>;

// Appends samples 0..n-1 at indexes first + i * step to the viewer's
// multi-channel series name ("БД" or "МД").
inline void FillCoil(TDATVIS_DEFORP& v, const std::string& name, int n, const RowValue& value,
                     float first = 0, float step = 1) {
    DATAFLOATDIM* s = FindNamedAs<DATAFLOATDIM>(name + "&" + v.ViewPrefix());
    std::vector<float> row(s->NumbFltEl());
    for (int i = 0; i < n; ++i) {
        for (size_t c = 0; c < row.size(); ++c) row[c] = value(i, int(c));
        s->SetData(row.data(), first + i * step);
    }
}

// Both coils with the same rule, and the scalar curve name (when given)
// with value(i, 0).
inline void FillRecord(TDATVIS_DEFORP& v, int n, const RowValue& value, float first = 0,
                       float step = 1) {
    FillCoil(v, "БД", n, value, first, step);
    FillCoil(v, "МД", n, value, first, step);
    for (const char* name : {"Время", "T", "P", "TP"})
        if (DATAFLOAT* c = v.Curve(name))
            for (int i = 0; i < n; ++i) {
                const float y = value(i, 0);
                c->SetData(&y, first + i * step);
            }
}

using viewertest::CloseViewer;
using viewertest::CurveNames;

}  // namespace deftest
