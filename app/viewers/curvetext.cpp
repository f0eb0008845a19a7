#include "viewers/curvetext.h"

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "base/globals.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/filereplace.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "grafon/planshet.h"
#include "grafon/planshetwindows98hnd.h"
#include "plot/intervalmarks.h"
#include "viewers/curvetextfile.h"
#include "viewers/curveview.h"
#include "viewers/stepvisual.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kAllCurvesFile = "AllCurves.txt";

bool IsFloatCurve(OBJ* o) {
    return std::string_view(o->TypeObj()) == DATAFLOAT::kClassName;
}

// The name a curve's columns carry: its object name without '&' and the
// viewer's prefix.
std::string ColumnName(const CurveView& v, DATAFLOAT& c) {
    const std::string name = c.Name();
    const std::string suffix = "&" + v.ViewPrefix();
    if (name.size() >= suffix.size() && name.ends_with(suffix))
        return name.substr(0, name.size() - suffix.size());
    return name.substr(0, name.find('&'));
}

// The file of one curve inside the work folder: the object name cut at its
// first '&' or blank, with nothing in it that could leave the folder.
fs::path CurveFile(DATAFLOAT& c) {
    std::string name = c.Name();
    name = name.substr(0, name.find_first_of("& "));
    for (char& ch : name)
        if (ch == '/' || ch == '\\' || (unsigned char)ch < 0x20) ch = '_';
    if (name.empty() || name == "." || name == "..") name = "_";
    return DataFolder / fs::path(std::u8string(name.begin(), name.end()) + u8".txt");
}

// The range proposed from the first two marks of the time curve, when it has
// them: the first mark's position to the second's, lowered to the curve's
// last index.
void MarkedRange(CurveView& v, float& begin, float& end) {
    DATAFLOAT* time = v.Curve("Время");
    if (!time || !time->LinkCurrent()) return;
    LINK* marks = time->LinkCurrent();
    marks->Sorting(nullptr);
    if (marks->NumbElements() < 3) return;
    auto position = [&](unsigned long i, bool second) {
        OBJ* label = *marks->GetLabel(i);
        if (label && std::string_view(label->TypeObj()) == LABELINTERV::kClassName) {
            auto* interval = static_cast<LABELINTERV*>(label);
            return second ? interval->Second : interval->First;
        }
        return marks->GetIndex(i);
    };
    begin = position(1, false);
    end = std::min(position(2, true), *time->MaxIndex());
}

QString Text(const QLineEdit* e) {
    return e->text().trimmed();
}

bool ReadNumber(CurveView& v, const QString& text, float& value) {
    const std::string utf8 = text.toStdString();
    if (ParseTextNumber(utf8, value)) return true;
    ShowWarning(v.Widget(), "Введено не число: \"" + utf8 + "\"");
    return false;
}

// The step dialog with the proposal; false (the user told why) when what was
// typed cannot make a table. An element table of every element takes no
// range, so what was typed for it does not matter.
bool AskTable(CurveView& v, float begin, float end, TextElementRows rows, TextTable& t) {
    TSTEPVISUAL dialog(nullptr);
    char text[64];
    dialog.STEPVISUALFIELD->setText("0");
    std::snprintf(text, sizeof text, "%.3f", begin);
    dialog.BEGINVISUALFIELD->setText(text);
    std::snprintf(text, sizeof text, "%.3f", end);
    dialog.ENDVISUALFIELD->setText(text);
    dialog.ShowModal();
    t.integers = dialog.INTFLAG->isChecked();
    t.index = dialog.INDEXFLAG->isChecked();
    t.begin = begin;
    t.end = end;
    const QString step = Text(dialog.STEPVISUALFIELD);
    t.elementRows = step == "0";
    if (t.elementRows && rows == TextElementRows::AllElements) return true;
    if (!ReadNumber(v, Text(dialog.BEGINVISUALFIELD), t.begin) ||
        !ReadNumber(v, Text(dialog.ENDVISUALFIELD), t.end))
        return false;
    if (t.elementRows) return true;
    if (!ReadNumber(v, step, t.step)) return false;
    if (!(t.step > 0)) {
        ShowWarning(v.Widget(), "Шаг должен быть больше нуля");
        return false;
    }
    if ((double(t.end) - t.begin) / t.step > kMaxTextRows) {
        ShowWarning(v.Widget(), "Слишком мелкий шаг: строк больше " +
                                    std::to_string(static_cast<long long>(kMaxTextRows)));
        return false;
    }
    return true;
}

bool ReadFile(const fs::path& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void Replace(DATAFLOAT& c, const TextPoints& points) {
    static_assert(sizeof(TextPoints::value_type) == 2 * sizeof(float));
    c.SetDataPointer(points.data(), points.size());
}

void ReadBackAll(CurveView& v, std::string_view bytes) {
    const AllCurvesRead read = ReadAllCurvesText(bytes);
    // A curve named by several columns takes the points of all of them; a
    // word that names no curve of the view leaves its column unused.
    std::map<DATAFLOAT*, TextPoints> points;
    for (size_t k = 0; k < read.names.size(); ++k) {
        DATAFLOAT* c = v.Curve(read.names[k]);
        // A curve that shows another series' values holds none to replace.
        if (!c || !v.Owns(c) || !IsOwnCurve(*c)) continue;
        TextPoints& p = points[c];
        p.insert(p.end(), read.columns[k].begin(), read.columns[k].end());
    }
    for (auto& [c, p] : points) Replace(*c, p);
}

// Every curve of the view over the common abscissa range from the smallest
// index, each over its own values.
void Refit(CurveView& v) {
    std::vector<DATAFLOAT*> curves;
    for (OBJ* o : v.OwnObjects()) {
        if (std::string_view(o->TypeObj()).find(DATAFLOAT::kClassName) == std::string_view::npos)
            continue;
        if (std::string_view(o->Name()).find("NULL") != std::string_view::npos) continue;
        auto* c = static_cast<DATAFLOAT*>(o);
        // An empty curve's extremes are the no-value marker: it takes no part.
        if (c->NumbElements() > 1) curves.push_back(c);
    }
    float lo = FLT_MAX;
    for (DATAFLOAT* c : curves) lo = std::min(lo, *c->MinIndex());
    float scale = -FLT_MAX;
    for (DATAFLOAT* c : curves) {
        PLANSHET* s = c->PlanshetCurrent();
        if (!s) continue;
        const double points = (s->LengthAbsciss() - 5) * double(s->ResolutionA());
        if (points != 0) scale = std::max(scale, float((*c->MaxIndex() - lo) / points));
    }
    if (scale == 0 || scale == -FLT_MAX) scale = 0.1f;
    PLANSHET* view = v.ViewPlanshet();
    for (DATAFLOAT* c : curves) {
        DrawBlockFlt* b = c->Block();
        if (!b) continue;
        b->BEGGRENA = lo;
        b->SCALEA = scale;
        const float minValue = DATAFLOAT::ReadValue(c->MinValue());
        const float maxValue = DATAFLOAT::ReadValue(c->MaxValue());
        float scaleO = 0;
        if (view) {
            const double span = double(view->ResolutionO()) * view->LengthOrdinat();
            if (span != 0) scaleO = float(std::fabs(maxValue - minValue) / span);
        }
        b->SCALEO = scaleO == 0 ? 0.1f : scaleO;
        b->BEGGRENO = minValue;
    }
    // The colour maps of multi-channel series follow the abscissa.
    if (v.Options().edit.multiChannelSeries && lo != FLT_MAX)
        for (OBJ* o : v.OwnObjects())
            if (std::string_view(o->TypeObj()) == DATAFLOATDIM::kClassName)
                if (DrawBlockFltDim* b = DrawBlockDimOf(static_cast<DATA*>(o)->PencilCurrent())) {
                    b->BEGGRENA = lo;
                    b->SCALEA = scale;
                }
    if (!curves.empty()) {
        v.Pane().SetIndexMin(lo);
        v.SetAbscissaScale(scale);
    }
    v.FullRedraw();
}

}  // namespace

void CurveTextRoundTrip(CurveView& v, DATAFLOAT* curve) {
    const TextElementRows rows = v.Options().text.elementRows;
    std::vector<TextColumn> columns;
    DATAFLOAT* reference = curve;
    if (!curve) {
        unsigned long most = 1;
        for (OBJ* o : v.OwnObjects()) {
            if (!IsFloatCurve(o)) continue;
            auto* c = static_cast<DATAFLOAT*>(o);
            columns.push_back({c, ColumnName(v, *c)});
            if (c->NumbElements() > most) {
                most = c->NumbElements();
                reference = c;
            }
        }
        if (!reference) {
            ShowWarning(v.Widget(), "Нет кривых с данными");
            return;
        }
    }
    float begin = *reference->MinIndex(), end = *reference->MaxIndex();
    MarkedRange(v, begin, end);
    TextTable table;
    if (!AskTable(v, begin, end, rows, table)) return;

    const fs::path file = curve ? CurveFile(*curve) : DataFolder / kAllCurvesFile;
    const std::string bytes = curve ? SingleCurveText(*curve, ColumnName(v, *curve), table, rows)
                                    : AllCurvesText(columns, reference, table, rows);
    if (!grafon::SaveWholeFile(file, bytes)) {
        ShowError(v.Widget(), "Не удалось записать файл " + file.string());
        Refit(v);
        return;
    }
    // The editor tells the user itself when it cannot open the file.
    const bool edited = Io().editText(v.Widget(), file, true);
    if (edited && table.index &&
        Io().askYesNo(v.Widget(), "Предупреждение", "Применить исправления ?", YesNoDefault::Yes)) {
        ViewerEditState& e = v.Edit();
        if (!ReadFile(file, e.ReadBackText)) {
            ShowError(v.Widget(), "Не удалось прочитать файл " + file.string());
        } else {
            e.ReadBackLength = uint32_t(e.ReadBackText.size());
            const std::string_view text(e.ReadBackText.data(), e.ReadBackLength);
            if (!curve)
                ReadBackAll(v, text);
            else if (IsOwnCurve(*curve))  // a curve fed by a source series takes nothing back
                Replace(*curve, ReadSingleCurveText(text));
        }
        e.ReadBackText.clear();
        e.ReadBackText.shrink_to_fit();
        e.ReadBackLength = 0;
    }
    std::error_code ignored;
    fs::remove(file, ignored);
    Refit(v);
}
