#pragma once
// A flowmeter or noise-meter window of known curves shown as a conversion
// shows it, in a work folder of its own, for the tests of its depth, save,
// export and print commands.

#include <QApplication>
#include <QPointer>
#include <QRadioButton>
#include <filesystem>
#include <string>
#include <vector>

#include "base/globals.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "grafon/datafloat.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "grafon/obj.h"
#include "grafon/planshetwindows98hnd.h"
#include "plot/intervalmarks.h"
#include "records/recordglobals.h"
#include "flow_support.h"

namespace flowtest {

struct Points {
    std::vector<float> index, value;
    bool operator==(const Points&) const = default;
};
inline Points PointsOf(DATAFLOAT* c) {
    Points p;
    for (unsigned long e = 1; c && e < c->NumbElements(); ++e) {
        p.index.push_back(c->GetIndex(e, 1));
        p.value.push_back(DATAFLOAT::ReadValue(c->GetData(e, 1)));
    }
    return p;
}

// A flowmeter window ("Данные расходомера") or a noise-meter window at
// 900 x 600, its curves holding one point a minute from minute 0 to last:
// "Время" the minute, every other curve 10 + the minute; the work folder a
// fresh folder. The window is shown as a conversion shows it.
struct FlowWindow {
    QPointer<TDATADEVVISVUR> v;
    testsupport::TempDir dir;
    testsupport::Restore<std::filesystem::path> data{DataFolder, dir.path()};

    explicit FlowWindow(bool noise = false, int last = 100, const std::string& title = "F") {
        Root();
        DeviceRecord record;
        record.ModelName = noise ? "ШУМОМЕР" : "РАСХОДОМЕР";
        record.RecordTitle = title;
        record.RecordArea = "Площадь-1";
        record.RecordBorehole = "17";
        record.RecordName = title;
        if (noise)
            v = new TDATADEVVISNOISE(nullptr, record);
        else
            v = new TDATADEVVISVUR(nullptr, record);
        v->SetRecord(record);
        std::vector<float> minutes;
        for (int m = 0; m <= last; ++m) minutes.push_back(float(m));
        Fill(minutes);
        v->ShowRecord();
        v->setWindowState(Qt::WindowNoState);
        v->resize(900, 600);
        QApplication::processEvents();
        v->FullRedraw();
    }
    ~FlowWindow() { CloseViewer(v); }
    DATAFLOAT* Curve(const std::string& name) const { return v->Curve(name); }
    // Every curve's points: "Время" the minute, the others 10 + the minute.
    void Fill(const std::vector<float>& minutes) {
        for (DATAFLOAT* c : ViewCurves(*v, false)) {
            if (c->NumbElements() > 1) c->DelData(1UL, c->NumbElements() - 1);
            const bool time = c == v->Curve("Время");
            for (float x : minutes) {
                const float value = time ? x : 10 + x;
                c->SetData(&value, x);
            }
        }
    }
    // A mark on the time curve at the minute.
    void Mark(float minute) {
        DATAFLOAT* time = v->Curve("Время");
        static uint32_t counter = 2000000;
        ToggleMark(*time, *time->PlanshetCurrent(), -100000, true, counter);
        LINK* link = time->LinkCurrent();
        auto* m = static_cast<LABELINTERV*>(*link->GetLabel(link->NumbElements() - 1));
        m->First = m->Second = minute;
        link->SetIndex(minute, link->NumbElements() - 1);
    }
    std::filesystem::path operator/(const std::string& name) const { return dir / name; }
};

// Answers the record dialog of a depth load with the file.
inline DialogScript::Step LoadFile(const std::filesystem::path& file) {
    return [file](QDialog& d) {
        d.findChild<QRadioButton*>("RadioButtonFile")->click();
        Edit(d, "PATHOFFILE")->setText(QString::fromStdString(file.string()));
        Click(d, "OKBtn");
    };
}

}  // namespace flowtest
