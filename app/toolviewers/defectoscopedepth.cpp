#include "toolviewers/defectoscopedepth.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/curverecord.h"
#include "base/progressform.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/datafloatvis.h"
#include "grafon/label.h"
#include "grafon/legendflt.h"
#include "grafon/legendfltdim.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"
#include "plot/intervalmarks.h"
#include "toolviewers/defectoscopechannels.h"
#include "toolviewers/defectoscopewindow.h"
#include "viewers/depthlinking.h"
#include "viewers/tuneinterval.h"

namespace {

constexpr float kCopyOrigin = 32153.0f;
constexpr uint32_t kMapGrowth = 1048576;

std::string ShortName(const OBJ& o) {
    const std::string& name = o.NameStr();
    return name.substr(0, name.find('&'));
}

bool IsFloat(const OBJ& o) {
    return std::strcmp(o.TypeObj(), DATAFLOAT::kClassName) == 0;
}
bool IsMap(const OBJ& o) {
    return std::strcmp(o.TypeObj(), DATAFLOATDIM::kClassName) == 0;
}

// The drawn series of the view of either class.
std::vector<DATA*> DrawnSeries(const TDATVIS_DEFORP& v) {
    std::vector<DATA*> out;
    for (OBJ* o : v.OwnObjects())
        if ((IsFloat(*o) || IsMap(*o)) && !Contains(o->NameStr(), "NULL"))
            if (auto* d = static_cast<DATA*>(o); d->PencilCurrent()) out.push_back(d);
    return out;
}

// What a binding copies: the drawn series indexed by time, neither the
// time nor the depth curve.
std::vector<DATA*> Sources(const TDATVIS_DEFORP& v) {
    std::vector<DATA*> out;
    for (DATA* d : DrawnSeries(v)) {
        const std::string& name = d->NameStr();
        if (Contains(d->TypeIndex(), "время") && !Contains(name, "Время") &&
            !Contains(name, "Глубина") && !Contains(name, "Depth"))
            out.push_back(d);
    }
    return out;
}

// The copy's ordinate title: the source's, without the leading '~' of a
// hidden curve, and the pair's number.
std::string CopyTitle(const std::optional<std::string>& title, int32_t type, int k) {
    std::string t = title.value_or("");
    if (type == 1 && !t.empty() && t[0] == '~') t.erase(0, 1);
    return t + "(" + std::to_string(k) + ")";
}

void SmallFonts(make_datafloat& r) {
    for (make_font* f : {&r.fontTITLEA, &r.fontTITLEO}) {
        f->HEIGHT = 14;
        f->WIDTH = 7;
    }
}

DATAFLOAT* FloatCopy(const TDATVIS_DEFORP& v, DATAFLOAT& s, int k) {
    make_datafloat r =
        NewCurveRecord("(" + std::to_string(k) + ")" + ShortName(s), v.ViewPrefix(), "глубина");
    r.capacity = 2 * sizeof(float);
    r.growth = 1024;
    const PENCIL* pen = s.PencilCurrent();
    r.penWIDTH = 1;
    r.penCOLOR = pen ? pen->COLOR : 0;
    r.penSTYLE = pen ? pen->STYLE : 1;
    r.COLORA = 0;
    r.COLORO = r.penCOLOR;
    const DrawBlockFlt* b = s.Block();
    const int32_t type = b ? b->TYPEDRAW : 7;
    r.TYPEDRAW = type == 1 ? 7 : type;
    r.BEGGRENO = kCopyOrigin;
    r.valueFont.HEIGHT = 14;
    r.valueFont.WIDTH = 7;
    r.TITLEA = "~ ";
    r.TITLEO = CopyTitle(s.LegParam().TITLEO, type, k);
    SmallFonts(r);
    return Make_DataFloatVis(&r);
}

DATAFLOATDIM* MapCopy(const TDATVIS_DEFORP& v, DATAFLOATDIM& s, int k) {
    make_datafloatdim m;
    static_cast<make_datafloat&>(m) =
        NewCurveRecord("(" + std::to_string(k) + ")" + ShortName(s), v.ViewPrefix(), "глубина");
    m.capacity = 0;
    m.growthDim = kMapGrowth;
    m.packs = 1;
    m.channels = uint32_t(s.NumbFltEl());
    const PENCIL* pen = s.PencilCurrent();
    m.penWIDTH = 1;
    m.penCOLOR = 0xFF0000;
    m.penSTYLE = pen ? pen->STYLE : 1;
    m.TYPEDRAW = 263;
    m.BEGGRENO = kCopyOrigin;
    m.valueFont.HEIGHT = 21;
    m.valueFont.WIDTH = 7;
    m.COLORA = 0;
    m.COLORO = 255;
    m.BGCOLORA = 0;
    m.TITLEA = "~";
    m.TITLEO = CopyTitle(s.LegParam().TITLEO, 263, k);
    m.TYPEDRAWA = 1;
    m.TYPEDRAWO = 1;
    SmallFonts(m);
    m.fontTITLELEG = m.fontTITLEO;
    m.COLORLEG = 0xFF0000;
    m.SCALE = 0.1f;
    m.CMAX = 0xFF0000;
    m.CMIN = 0x00FF00;
    m.VMAX = 1000000.0f;
    m.VMIN = -100.0f;
    m.CONTRAST = 1.0f;
    return Make_DataFloatDimVis(&m, false, false, false, false);
}

// The element of a series at the begin of a pair: element 1 when the pair
// begins before the series' first element.
unsigned long BeginElement(DATA& s, float x) {
    return std::max(s.GetIndex(x, 1), 1UL);
}
// At the end: the last element when the pair ends after the series' last.
unsigned long EndElement(DATA& s, float x) {
    const unsigned long n = s.NumbElements();
    if (n < 2) return 0;
    if (x > *s.MaxIndex()) return n - 1;
    return std::min(s.GetIndex(x, 1), n - 1);
}

// What one binding made, to keep or to take back.
struct Binding {
    std::vector<DATA*> copies;
    // A channel curve's copy and the curve and pair it came from.
    struct ChannelCopy {
        DATAFLOAT* copy;
        DATA* original;
        size_t pair;
    };
    std::vector<ChannelCopy> channels;
    // Per pair: each colour map and its copy.
    std::vector<std::map<DATA*, DATAFLOATDIM*>> maps;
    std::vector<float> axis;  // the depths of the first series copied
    bool axisFed = false;
    struct Moved {
        LABELINTERV* mark;
        float first, second;
    };
    std::vector<Moved> moved;

    void TakeBack() {
        for (DATA* c : copies) delete_DATA(c);
        for (const Moved& m : moved) {
            m.mark->First = m.first;
            m.mark->Second = m.second;
        }
    }
};

// The samples of s between the elements, as records of w (the depth, then
// the row), d the depth curve; nothing when the user stopped. Reads only, so
// it runs on a worker while the view stays still.
std::optional<std::vector<unsigned char>> DepthRecords(DATA& s, DATAFLOAT& d, unsigned long from,
                                                       unsigned long to, WindowChannel& channel,
                                                       std::vector<float>* axis) {
    const size_t rowBytes = s.SizeOfElement() - sizeof(float);
    std::vector<unsigned char> records;
    const unsigned long n = s.NumbElements();
    bool any = false;
    float last = 0;
    const bool map = IsMap(s);
    channel.SetPosition(0);
    for (unsigned long j = from; j && j <= to && j < n; ++j) {
        if (channel.BreakRequested()) return std::nullopt;
        channel.SetPosition(to == from ? 0 : int((j - from) * 100 / (to - from)));
        const float t = s.GetIndex(j, 1);
        const float depth = d.Value(t, 1);
        if (d.IsNullFloat(depth) || (any && depth == last)) continue;
        const size_t at = records.size();
        records.resize(at + sizeof(float) + rowBytes);
        std::memcpy(records.data() + at, &depth, sizeof(float));
        std::memcpy(records.data() + at + sizeof(float), s.GetData(j, 1), map ? rowBytes : 4);
        if (axis) axis->push_back(depth);
        last = depth;
        any = true;
    }
    if (channel.BreakRequested()) return std::nullopt;
    return records;
}

void AddRecords(DATA& w, const std::vector<unsigned char>& records, size_t recordBytes) {
    const unsigned long count = records.size() / recordBytes;
    if (count) w.AddDataBuf(records.data(), count);
    w.ReallocDataBuffer(w.NumbElements() * w.SizeOfElement());
}

// The depth-axis series: named like the depth curve, indexed by depth, one
// point (d, d) per depth of the first series copied.
void MakeDepthAxisSeries(TDATVIS_DEFORP& v, const std::vector<float>& depths) {
    make_datafloat r = NewCurveRecord("Глубина", v.ViewPrefix(), "глубина");
    r.capacity = uint32_t((depths.size() + 1) * 2 * sizeof(float));
    r.penWIDTH = 0;
    r.penCOLOR = 0xFF;
    r.COLORA = 0;
    r.COLORO = 0xFF;
    r.TYPEDRAW = 2;
    r.BEGGRENO = 0;
    r.valueFont.HEIGHT = 14;
    r.valueFont.WIDTH = 7;
    r.TITLEA = "Глубина";
    r.TITLEO = "~";
    r.TYPEDRAWA = 3;
    SmallFonts(r);
    DATAFLOAT* DepthAxisSeries = Make_DataFloatVis(&r);
    if (!DepthAxisSeries || depths.empty()) return;
    std::vector<float> records;
    records.reserve(depths.size() * 2);
    for (float d : depths) {
        records.push_back(d);
        records.push_back(d);
    }
    DepthAxisSeries->AddDataBuf(records.data(), depths.size());
    DepthAxisSeries->ReallocDataBuffer(DepthAxisSeries->NumbElements() *
                                       DepthAxisSeries->SizeOfElement());
}

// Runs the pairs; false when a dialog was cancelled or the copy stopped.
bool RunPairs(TDATVIS_DEFORP& v, DATAFLOAT& depth, const std::vector<LABELINTERV*>& marks,
              Binding& made) {
    const std::vector<DATA*> sources = Sources(v);
    const unsigned long n = depth.NumbElements();
    for (size_t u = 0; u + 1 < marks.size(); u += 2) {
        const int k = int(u / 2 + 1);
        LABELINTERV* p = marks[u];
        LABELINTERV* q = marks[u + 1];
        {
            TTUNEINTERVAL dialog(nullptr);
            dialog.setWindowTitle(QString::fromStdString("Интервал " + std::to_string(k)));
            dialog.DepthCurve = &depth;
            dialog.BeginElement = BeginElement(depth, p->First);
            dialog.EndElement = EndElement(depth, q->Second);
            dialog.ShowElements();
            if (dialog.ShowModal() != kModalOk) return false;
            made.moved.push_back({p, p->First, p->Second});
            made.moved.push_back({q, q->First, q->Second});
            p->First = depth.GetIndex(std::clamp(dialog.BeginElement, 1UL, n - 1), 1);
            q->Second = depth.GetIndex(std::clamp(dialog.EndElement, 1UL, n - 1), 1);
        }
        // The copies are made and filled on the window's thread; the samples
        // are gathered on a worker behind the pair's progress window.
        TProgressForm form;
        form.setWindowTitle(QString::fromStdString("Интервал " + std::to_string(k)));
        form.setWindowModality(Qt::ApplicationModal);
        form.ProgressBar->setRange(0, 100);
        made.maps.emplace_back();
        bool stopped = false;
        RunWithProgressOn(form, [&](WindowChannel& channel) {
            for (DATA* s : sources) {
                // The first series with points of its own in the first pair
                // gives the depth axis its depths.
                std::vector<float>* axis = k == 1 && !made.axisFed ? &made.axis : nullptr;
                DATA* w = nullptr;
                bool copies = true;
                channel.OnWindowThread([&] {
                    form.setWindowTitle(QString::fromStdString(ShortName(*s)));
                    if (IsFloat(*s)) {
                        auto* c = static_cast<DATAFLOAT*>(s);
                        w = FloatCopy(v, *c, k);
                        if (w && !IsOwnCurve(*c)) {
                            // A channel curve's copy reads its channel; it
                            // copies nothing.
                            made.copies.push_back(w);
                            made.channels.push_back(
                                {static_cast<DATAFLOAT*>(w), s, made.maps.size() - 1});
                            copies = false;
                        }
                    } else {
                        auto* m = static_cast<DATAFLOATDIM*>(s);
                        DATAFLOATDIM* copy = MapCopy(v, *m, k);
                        made.maps.back()[s] = copy;
                        w = copy;
                    }
                    if (w && copies) made.copies.push_back(w);
                });
                if (!w || !copies) continue;
                const ElementSpan span = ElementsWithin(*s, p->First, q->Second);
                std::optional<std::vector<unsigned char>> records =
                    DepthRecords(*s, depth, span.first, span.last, channel, axis);
                if (!records) {
                    stopped = true;
                    return;
                }
                channel.OnWindowThread([&] { AddRecords(*w, *records, s->SizeOfElement()); });
                if (axis) made.axisFed = true;
            }
        });
        if (stopped) return false;
    }
    return true;
}

}  // namespace

void BindDefectoscopeToDepth(TDATVIS_DEFORP& v) {
    // While a binding (or a depth link) runs, the view is busy and takes no
    // second one.
    if (v.Edit().ViewerBusy) return;
    DATAFLOAT* depth = v.Curve("Глубина");
    DATAFLOAT* time = v.Curve("Время");
    const std::vector<LABELINTERV*> marks = time ? SortedMarks(*time) : std::vector<LABELINTERV*>{};
    if (depth && !Contains(depth->TypeIndex(), "время")) {
        ShowWarning(&v, "Кривые уже привязаны к глубине");
        return;
    }
    if (!depth || depth->NumbElements() < 2) {
        ShowWarning(&v, "Глубина не загружена. Сначала загрузите её кнопкой «Добавить глубину»");
        return;
    }
    if (!time || marks.size() < 2) {
        ShowWarning(&v,
                    "Нет интервала для привязки. Поставьте на кривой времени две "
                    "метки: начало и конец интервала");
        return;
    }
    v.SetPaintEnabled(0);
    v.Edit().ViewerBusy = 1;
    if (v.SETDEPTH) v.SETDEPTH->setEnabled(false);
    v.Edit().HighlightedCurve = v.Edit().DraggedCurve = nullptr;
    Binding made;
    if (!RunPairs(v, *depth, marks, made)) {
        made.TakeBack();
    } else {
        for (const Binding::ChannelCopy& c : made.channels) {
            DATAFLOATDIM* source = ChannelCurveSource(c.original);
            const auto& maps = made.maps[c.pair];
            const auto it = maps.find(source);
            CopyChannelCurve(c.copy, c.original, it == maps.end() ? nullptr : it->second);
        }
        // The originals go: channel curves before the maps they read.
        std::vector<DATA*> gone;
        for (OBJ* o : v.OwnObjects())
            if ((IsFloat(*o) || IsMap(*o)) &&
                Contains(static_cast<DATA*>(o)->TypeIndex(), "время") &&
                !Contains(o->NameStr(), "Глубина") && !Contains(o->NameStr(), "Depth"))
                gone.push_back(static_cast<DATA*>(o));
        std::stable_partition(gone.begin(), gone.end(), [](DATA* d) {
            return IsFloat(*d) && !IsOwnCurve(*static_cast<DATAFLOAT*>(d));
        });
        for (DATA* d : gone) delete_DATA(d);
        delete_DATAFLOAT(depth);
        MakeDepthAxisSeries(v, made.axis);
        RedrawLinkedView(v, [&v] { return DrawnSeries(v); }, false);
    }
    v.Edit().HighlightedCurve = nullptr;
    v.SetPaintEnabled(1);
    v.Edit().ViewerBusy = 0;
    if (v.SETDEPTH) v.SETDEPTH->setEnabled(true);
    v.FullRedraw();
}
