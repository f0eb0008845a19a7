/*
 * Refreshes the live window on each redraw tick and deletes its library objects on closing. Both
 * find the objects afresh by plan name and keep no pointers between calls. A tick takes the
 * instrument's number, extends the time axis, writes the read-outs while "Авто" is checked, and
 * paints last so that the picture shows all of it. Deletion first gathers every object, then makes
 * the panels let go of theirs, and only then deletes.
 */
#include "survey/surveytimer.h"

#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/legendflt.h"
#include "grafon/obj.h"
#include "grafon/planshetwindows98hnd.h"
#include "link/surveyflags.h"
#include "survey/surveywindowparts.h"
#include "survey/valuelist.h"

namespace {

bool IsClass(OBJ* o, const char* name) {
    return std::strcmp(o->TypeObj(), name) == 0;
}

// Objects of one of the classes whose names contain piece, in creation order.
std::vector<OBJ*> Find(const std::string& piece, std::initializer_list<const char*> classes) {
    std::vector<OBJ*> out;
    OBJ* root = GetHeadObj();
    // An empty piece would match every name, and DeleteSurveyObjects would then delete objects of
    // other windows.
    if (!root || piece.empty()) return out;
    for (long i = 0;; ++i) {
        OBJ* o = root->SearchObj(i);
        if (!o) break;
        if (!std::strstr(o->Name(), piece.c_str())) continue;
        for (const char* c : classes)
            if (IsClass(o, c)) {
                out.push_back(o);
                break;
            }
    }
    return out;
}

// Text beyond 127 bytes is cut off; Cyrillic letters take two bytes each.
QString Printf(const char* format, auto... args) {
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return QString::fromUtf8(text);
}

// The name up to the first '&', or the whole name when it has none.
QString NamePiece(OBJ* o) {
    std::string n = o->Name();
    return QString::fromStdString(n.substr(0, n.find('&')));
}

bool IsTimeSeries(const char* name) {
    return std::strstr(name, "Время") && !std::strstr(name, "Время прибора");
}

// Extends the view past the newest sample and, with "Авто", scrolls to it.
void ExtendTimeAxis(SurveyWindowParts& w, DATAFLOAT* time) {
    PLANSHET* s = time->PlanshetCurrent();
    // Fewer than 3 elements means that the second point, which holds the newest time, is not there
    // yet.
    if (!s || time->NumbElements() < 3) return;
    const float L = time->Point2PhysA(0, s, 0);
    const float R = time->Point2PhysA(s->LengthAbsciss(), s, 0);
    const float newest = DATAFLOAT::ReadValue(time->GetData(2UL, 1));
    if (time->IsNullFloat(newest) || !(newest > R)) return;
    // Moves the second point half a view past the right edge: with a view of 0 to 10 and a newest
    // time of 10.2, its index becomes 15. The next extension comes only when the samples pass the
    // new edge of the view.
    time->SetIndex(R + (R - L) * 0.5f, 2UL);
    if (w.AUTOSCRL->isChecked() && R != 0) {
        SurveyPanel& plot = w.Plot();
        const double width = double(plot.ScrollMax()) - plot.ScrollMin();
        // Half a view as a share of the whole axis, taken back from the end: for a view of 90 to
        // 100 and a scroll width of 32000 that is 1600, so the plot is drawn at 30400. R is
        // checked above because it is the divisor.
        plot.SetScrollDrawn(int32_t(std::trunc(32000.0 - double(R - L) * 0.5 * width / R)));
        plot.SetScrollPos(32000);
        // Without the blocker the new range and value would emit the scroll bar's signals, as if
        // the user had scrolled.
        const QSignalBlocker quiet(w.SCROLL_GRAPH_BOX);
        w.SCROLL_GRAPH_BOX->setRange(0, 32000);
        w.SCROLL_GRAPH_BOX->setValue(32000);
    }
}

void WriteSeriesRows(SurveyWindowParts& w, DATAFLOAT* series) {
    QTableWidget* list = w.ValueListEditor;
    const unsigned long count = series->NumbElements();
    // The count is unsigned, so subtracting from 0 would wrap.
    const unsigned long points = count > 0 ? count - 1 : 0;
    QString value, step, recorded;
    if (points >= 1) {
        const float v = DATAFLOAT::ReadValue(series->GetData(count - 1, 1));
        // A null value leaves the text empty, which blanks the row instead of keeping the old
        // reading.
        if (!series->IsNullFloat(v)) value = Printf("%.4f", double(v));
        const float last = series->GetIndex(count - 1, 1);
        const auto s = static_cast<unsigned>(std::trunc(double(last) * 60.0));
        // Days, hours, minutes and seconds since the start: an index of 1501.5 minutes is 90090 s
        // and gives 1:01:01:30.
        recorded = Printf("%u:%02u:%02u:%02u", s / 86400, (s / 3600) % 24, (s / 60) % 60, s % 60);
        if (points >= 2) {
            const float before = series->GetIndex(count - 2, 1);
            step = Printf("%.0f сек", (double(last) - before) * 60.0);
        }
    }
    SetRowValue(list, NamePiece(series), value);
    // These three rows are shared by the plot's curves: each call overwrites them, so they end up
    // describing the last curve found.
    SetRowValue(list, "Измерений", Printf("%u", unsigned(points)));
    SetRowValue(list, "Шаг регистрации", step);
    SetRowValue(list, "Время записи", recorded);
}

void WriteTimeRow(SurveyWindowParts& w, DATAFLOAT* time) {
    if (time->LegParam().TYPEDRAWA != 2 || time->NumbElements() < 3) return;
    const float v = DATAFLOAT::ReadValue(time->GetData(2UL, 1));
    if (time->IsNullFloat(v)) return;
    // Undoes the conversion made when the sample was stored: minutes from the start plus the start
    // index, times 60, are seconds since 1970. The sum is in long double because a float would
    // lose whole minutes.
    const auto t =
        std::time_t(std::trunc((static_cast<long double>(v) + time->GetStartIndex()) * 60));
    std::tm tm{};
    localtime_r(&t, &tm);
    SetRowValue(w.ValueListEditor, NamePiece(time),
                Printf("%02d:%02d:%02d %02d.%02d.%04d ", tm.tm_hour, tm.tm_min, tm.tm_sec,
                       tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900));
}

void ShowNewestDecayRow(SurveyWindowParts& w) {
    for (OBJ* o : Find(w.DecayPlanName(), {DATAFLOATDIM::kClassName})) {
        if (!std::strstr(o->Name(), "ЛМкатушка")) continue;
        auto* coil = static_cast<DATAFLOATDIM*>(o);
        // One element means no row yet; otherwise the last element is the newest row.
        if (coil->NumbElements() < 2) continue;
        const unsigned long n = coil->NumbElements() - 1;
        w.SetShownDecayRow(int32_t(n));
        const auto* row = static_cast<const float*>(coil->GetData(n, 1));
        for (int i = 0; i < kCoilChannels; ++i) {
            // Channels beyond the width of the row are written as 0, so no value of an earlier row
            // stays in the list.
            const float v =
                row && static_cast<unsigned long>(i) < coil->NumbFltEl() ? row[i] : 0.0f;
            SetRowValue(w.SPAD_ValueListEditor, QString("A%1").arg(i),
                        QString::number(static_cast<long long>(std::trunc(double(v)))));
        }
        w.Decay().SetMode(kPlanRelayout);
    }
}

}  // namespace

void SurveyRedrawTick(SurveyWindowParts& w) {
    // Loaded once, so that the row, the window and DeviceNumber agree even if the poll thread
    // changes it meanwhile.
    const uint16_t number = SurveyDeviceNumber.load();
    SetRowValue(w.ValueListEditor, "Номер прибора", QString::number(number));
    w.SetWindowDeviceNumber(number);
    DeviceNumber = uint8_t(number);
    const bool autoScroll = w.AUTOSCRL->isChecked();
    for (OBJ* o : Find(w.PlotPlanName(), {DATAFLOAT::kClassName})) {
        auto* series = static_cast<DATAFLOAT*>(o);
        const bool time = IsTimeSeries(o->Name());
        // The axis grows even with "Авто" off; only the scrolling and the read-outs below stand
        // still then.
        if (time) ExtendTimeAxis(w, series);
        if (!autoScroll) continue;
        // Wider than IsTimeSeries: device time is shown as a date as well, though it does not
        // extend the axis.
        if (!std::strstr(o->Name(), "Время"))
            WriteSeriesRows(w, series);
        else
            WriteTimeRow(w, series);
    }
    if (SurveyInstrument(w.Family()).surveyWindow.decayPanel) ShowNewestDecayRow(w);
    w.Paint();
}

void DeleteSurveyObjects(SurveyWindowParts& w) {
    std::vector<OBJ*> doomed = Find(w.PlotPlanName(), {DATAFLOAT::kClassName});
    if (!w.PlotPlanName().empty())
        if (OBJ* s = FindNamed(w.PlotPlanName(), PLANSHETWINDOWS98HND::kClassName))
            doomed.push_back(s);
    for (OBJ* o : Find(w.DecayPlanName(), {DATAFLOATDIM::kClassName})) doomed.push_back(o);
    if (!w.DecayPlanName().empty())
        if (OBJ* s = FindNamed(w.DecayPlanName(), PLANSHETWINDOWS98HND::kClassName))
            doomed.push_back(s);
    // The ordering series of the pressure curves goes too: it holds their
    // addresses, which would dangle.
    for (OBJ* o : Find(w.KolibrPlanName(),
                       {DATAFLOAT::kClassName, DATAFLOATDIM::kClassName, DATA::kClassName}))
        doomed.push_back(o);
    // The panels must drop their objects before the deletion, or they would be left with dangling
    // pointers.
    w.Plot().DropObjects();
    w.Decay().DropObjects();
    // An object whose name matches several plans is listed more than once; only its first entry is
    // deleted. For A, B, A the third entry finds A at position 0 and is skipped. Only addresses
    // are compared, so deleted objects are not read.
    for (size_t i = 0; i < doomed.size(); ++i)
        if (std::find(doomed.begin(), doomed.begin() + long(i), doomed[i]) ==
            doomed.begin() + long(i))
            delete_OBJ(doomed[i]);
}
