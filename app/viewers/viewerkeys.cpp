/*
 * Runs the keyboard edits of a curve viewer and refits the gauge curves to the window when the
 * temperature curve is hidden or shown. ViewerKeyDown turns a key code into one command; the
 * commands take their stretches or texts from the marks set on the curves and work directly on the
 * curve objects of the view. The averages are first gathered as one text, then converted and saved
 * in the work folder, and shown to the user only if a value was found. The commands that change
 * curves end in a full redraw, so that the picture follows the data.
 */
#include "viewers/viewerkeys.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <optional>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/numberdialog.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/filereplace.h"
#include "grafon/label.h"
#include "grafon/legendflt.h"
#include "grafon/planshet.h"
#include "plot/intervalmarks.h"
#include "viewers/curveview.h"
#include "viewers/viewermouse.h"

namespace {

constexpr int kKeyC = 'C', kKeyS = 'S', kKeyN = 'N', kKeyK = 'K';
// Takes the place of a scale that came out as 0, as it does for a flat curve whose lowest and
// highest values are equal.
constexpr float kZeroScale = 0.1f;

void Cut(CurveView& v) {
    // The curves fed by a source series follow their source.
    std::vector<DATA*> rows;
    // A series with "NULL" in its name is not handed on to the cut.
    if (v.Options().edit.multiChannelSeries)
        for (OBJ* o : v.OwnObjects())
            if (std::strcmp(o->TypeObj(), DATAFLOATDIM::kClassName) == 0 &&
                !std::strstr(o->Name(), "NULL"))
                rows.push_back(static_cast<DATA*>(o));
    // The marks of the axis curve say what is cut. Without that curve nothing is removed and only
    // the redraw follows.
    if (DATAFLOAT* axis = AxisCurve(v)) CutMarkedPairs(*axis, ViewCurves(v, true), rows);
    v.FullRedraw();
}

// Marks are taken in pairs, so an even number of at least 2 is needed: 4 marks give two stretches,
// while with 3 the question is not even asked.
void Smooth(CurveView& v) {
    DATAFLOAT* axis = AxisCurve(v);
    DATAFLOAT* curve = v.Edit().HighlightedCurve;
    const size_t marks = axis ? SortedMarks(*axis).size() : 0;
    if (curve && marks >= 2 && marks % 2 == 0) {
        if (std::optional<std::string> text =
                AskText(v.Widget(), "Количество точек сглаживания", "2")) {
            const std::optional<unsigned> n = SmoothingCount(*text);
            // A valid count still changes nothing when the highlighted curve is not one of the
            // view's own.
            if (!n)
                ShowWarning(v.Widget(),
                            "Количество точек сглаживания — целое число больше 0, а введено \"" +
                                *text + "\"");
            else if (IsOwnCurve(*curve) && v.Owns(curve))
                SmoothMarkedPairs(*axis, *curve, *n);
        }
    }
    v.FullRedraw();
}

void MarkText(CurveView& v) {
    DATAFLOAT* curve = v.Edit().HighlightedCurve;
    const DrawBlockFlt* b = curve ? curve->Block() : nullptr;
    PLANSHET* s = curve ? curve->PlanshetCurrent() : nullptr;
    // A draw type below 3 is passed over here as it is in the hit test of the mouse handling.
    if (b && s && b->TYPEDRAW >= 3) {
        const int x = s->ConvertRel2AO(v.Pane().Pointer().x, v.Pane().Pointer().y).x;
        for (LABELINTERV* mark : SortedMarks(*curve)) {
            // The distance is measured in plot points and not in index units, so the reach is the
            // same at every zoom: a mark at 103 answers to a pointer from 99 to 107.
            if (std::fabs(double(curve->Phys2PointA(mark->First, s, 0)) - x) > 4.0) continue;
            if (std::optional<std::string> text = AskText(v.Widget(), "Метка", mark->GetText())) {
                // The first word only.
                const size_t from = text->find_first_not_of(" \t");
                // For a word that ends the text, find_first_of gives npos; the length is then far
                // too large and substr cuts it at the end. Blank input clears the mark's text.
                const std::string word =
                    from == std::string::npos
                        ? ""
                        : text->substr(from, text->find_first_of(" \t", from) - from);
                mark->SetText(word.c_str());
            }
            // One key press edits one mark at most, and the search ends here even when the
            // question was cancelled.
            break;
        }
    }
    v.FullRedraw();
}

// The "T" curve's start index and abscissa labelling follow the record.
void SetAxisKind(CurveView& v, DATAFLOAT& c, bool depth) {
    c.SetStartIndex(v.Record().RecordStartMinutes);
    const Instrument* model = FindInstrument(v.Record().ModelName);
    // Depth gives 3; otherwise a model with startClock gives 2, and all others, a model that is
    // not found included, give 1.
    const char kind = depth ? 3 : (model && model->startClock) ? 2 : 1;
    DataFloatLegParam(&c, "TYPEDRAWA", &kind);
}

}  // namespace

std::filesystem::path MarkAveragesFile(const CurveView& v, const std::string& dateStamp) {
    std::string name = v.Record().ModelName + "(" + std::to_string(v.ViewerDeviceNumber()) +
                       ")(" + dateStamp + ").klb";
    // A model name read from a file stays inside the work folder.
    std::replace(name.begin(), name.end(), '/', '_');
    if (name.starts_with('.')) name.insert(0, "_");
    return DataFolder / name;
}

bool WriteMarkAverages(CurveView& v, bool threeDecimals, const std::string& dateStamp) {
    const std::string model = v.Record().ModelName;
    // The heading goes in before any average, so a file is written even when no curve has one; it
    // is then just not opened.
    std::string text = "################" + model + "(" + std::to_string(v.ViewerDeviceNumber()) +
                       ")################\n";
    bool wrote = false;
    // The |= runs the call for each curve, so later curves still add their text after one has
    // reported a value; a short-circuiting || would skip them.
    for (DATAFLOAT* c : ViewCurves(v, false)) wrote |= AppendMarkAverages(*c, threeDecimals, text);
    return SaveMarkAveragesFile(v, text, wrote, dateStamp);
}

bool SaveMarkAveragesFile(CurveView& v, const std::string& text, bool wrote,
                          const std::string& dateStamp) {
    std::string bytes;
    for (char ch : grafon::ToCp1251(text)) {
        // The text must come with bare LF line ends: a CR already there would be doubled.
        if (ch == '\n') bytes += '\r';
        bytes += ch;
    }
    const std::filesystem::path file = MarkAveragesFile(v, dateStamp);
    std::error_code ec;
    // An error here is not reported by itself, as the write below fails without the folder and
    // tells the user.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!grafon::SaveWholeFile(file, bytes)) {
        ShowError(v.Widget(), "Не удалось записать файл " + file.string());
        return false;
    }
    // A failure to open the editor is told but still returns true, because the result speaks of
    // the written file alone.
    if (wrote && !Io().editText(v.Widget(), file, true))
        ShowError(v.Widget(), "Не удалось открыть файл " + file.string());
    return true;
}

void TemperatureSwitch(CurveView& v) {
    DATAFLOAT* t = v.Curve("T");
    DrawBlockFlt* tb = t ? t->Block() : nullptr;
    if (!tb) return;
    std::string title = t->LegParam().TITLEO.value_or("");
    // An empty title counts as shown, so the first switch hides the curve and leaves "~" as the
    // title.
    const bool hide = title.empty() || title[0] != '~';
    // The first character, whole: a letter may take more than one byte.
    size_t first = 1;
    // Bytes of the form 10xxxxxx continue a UTF-8 letter, so for a two-byte letter first ends at
    // 2.
    while (first < title.size() && (static_cast<unsigned char>(title[first]) & 0xC0) == 0x80)
        ++first;
    // The marker replaces the first character, so " T" turns into "~T" and back without growing at
    // each switch.
    title = (hide ? "~" : " ") + (title.empty() ? std::string() : title.substr(first));
    DataFloatLegParam(t, "TITLEO", title.c_str());
    tb->TYPEDRAW = hide ? 1 : 7;
    v.FullRedraw();

    DATAFLOAT* axis = AxisCurve(v);
    if (!axis) return;
    const bool depth = axis == v.Curve("Глубина");
    SetAxisKind(v, *axis, depth);
    // In a zoom mode the scales the user has chosen stay; only the title, the draw type and the
    // axis labelling change.
    if (v.OrdinateZoomMode() || v.AbscissaZoomMode()) {
        v.FullRedraw();
        return;
    }
    PLANSHET* as = axis->PlanshetCurrent();
    DrawBlockFlt* ab = axis->Block();
    if (!as || !ab) return;
    // The index span that fits per unit of scale, with 5 of the length kept free: resolution 2 and
    // length 105 give 200, so a last index of 400 needs a scale of 2.
    const double perAxisA = double(as->ResolutionA()) * (as->LengthAbsciss() - 5);
    if (axis->NumbElements() > 1 && perAxisA != 0)
        v.SetAbscissaScale(float(*axis->MaxIndex() / perAxisA));
    if (v.AbscissaScale() == 0) v.SetAbscissaScale(kZeroScale);
    if (ab->SCALEO == 0) ab->SCALEO = kZeroScale;
    for (const char* name : {"TАЦП", "TPАЦП", "PАЦП", "TP", "T", "P", "U"}) {
        DATAFLOAT* g = v.Curve(name);
        DrawBlockFlt* b = g ? g->Block() : nullptr;
        PLANSHET* s = g ? g->PlanshetCurrent() : nullptr;
        if (!b || !s) continue;
        if (g->NumbElements() > 1) {
            const float low = DATAFLOAT::ReadValue(g->MinValue());
            const float high = DATAFLOAT::ReadValue(g->MaxValue());
            b->BEGGRENO = low;
            b->SCALEO = float((high - low) / (double(s->ResolutionO()) * (s->LengthOrdinat() - 5)));
        }
        if (b->SCALEO == 0) b->SCALEO = kZeroScale;
        SetAxisKind(v, *g, depth);
    }
    const std::vector<DATAFLOAT*> curves = ViewCurves(v, false);
    float begin = v.IndexMin();
    if (hide) {
        // Only curves that hold points say where the view begins and ends.
        float lo = FLT_MAX, widest = -FLT_MAX;
        for (DATAFLOAT* c : curves)
            if (c->NumbElements() > 1) lo = std::min(lo, *c->MinIndex());
        // The largest scale needed wins so that the longest curve fits: spans of 100 and 300 over
        // 200 need 0.5 and 1.5, and all get 1.5.
        for (DATAFLOAT* c : curves) {
            PLANSHET* s = c->PlanshetCurrent();
            if (c->NumbElements() <= 1 || !s) continue;
            widest = std::max(widest, float((*c->MaxIndex() - lo) /
                                            (double(s->ResolutionA()) * (s->LengthAbsciss() - 5))));
        }
        if (lo != FLT_MAX) {
            begin = lo;
            v.SetAbscissaScale(widest == 0 ? kZeroScale : widest);
        }
    }
    // One origin and one scale for all curves keep them aligned along the index.
    for (DATAFLOAT* c : curves)
        if (DrawBlockFlt* b = c->Block()) {
            b->BEGGRENA = begin;
            b->SCALEA = v.AbscissaScale();
        }
    v.FullRedraw();
}

void ViewerKeyDown(CurveView& v, int key, Qt::KeyboardModifiers shift) {
    v.Edit().LastKey = key;
    const bool more = v.Options().edit.markTextAndAverages;
    if (key == kKeyC) {
        // Cleared before the command runs, as are S and N below, so the key is not still held in
        // LastKey while a dialog waits.
        v.Edit().LastKey = 0;
        Cut(v);
    } else if (key == kKeyS) {
        v.Edit().LastKey = 0;
        Smooth(v);
    } else if (key == kKeyN && more) {
        v.Edit().LastKey = 0;
        MarkText(v);
    } else if (key == kKeyK && more) {
        WriteMarkAverages(v, shift & Qt::ControlModifier, CurrentDateStamp());
    }
}
