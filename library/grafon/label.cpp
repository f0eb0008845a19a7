/*
 * Draws the line and text marks kept in a series' label list, and creates, finds and moves them by
 * name. A label holds no pointer to its series: Prepare reads the series name from the pen's block
 * and searches for it at each draw, so a label without a pen draws nothing. Make_LabX, Make_LabY
 * and SetBorder build a label with its pen and add it to the sorted list. The list draws through
 * the LINK::DrawLabel hook, which leads to the virtual Draw. Each drawing subclass keeps a scroll
 * mark that Prepare compares with the surface's offset and then updates.
 */
#include "grafon/label.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "grafon/data.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/link.h"
#include "grafon/memory.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"

namespace {

constexpr int kCopyPen = 13;
constexpr unsigned kSeriesBlock = 1024;
// Multi-channel series drawn as a map of rows (value labels become columns).
constexpr int32_t kRowMap = 13;

// The begin index a multi-channel series' rows start from at index x: its
// own plus its begin-index companion's value there, when it has one.
float DimBegin(DATAFLOATDIM& d, float x) {
    float beg = d.BegIndex();
    // A companion with fewer than two elements is ignored, as is one that is not a DATAFLOAT.
    if (auto* c = dynamic_cast<DATAFLOAT*>(d.BegIndexSeries()); c && c->NumbElements() > 1) {
        const float v = c->Value(x, 1);
        // A null or non-finite value would spoil the sum, so the series' own begin index then
        // stands alone.
        if (!c->IsNullFloat(v) && std::isfinite(v)) beg += v;
    }
    return beg;
}

// The block of a label pen holding the series name; a longer name gets a
// block large enough to keep it whole.
void* SeriesNameBlock(const std::string& series, unsigned& size) {
    // The extra byte holds the terminating zero: a 2000-byte name gets a block of 2001 bytes, a
    // short one 1024.
    size = std::max<unsigned>(kSeriesBlock, unsigned(series.size() + 1));
    void* block = mem_alloc(size);
    std::memcpy(block, series.c_str(), series.size() + 1);
    return block;
}

// The series name put into the block is what Prepare later searches for. The pen is created
// without a parent; the label becomes its owner through PencilCurrent.
PENCIL* MakeLabelPen(const std::string& label, const std::string& series, int colour, int width,
                     int style) {
    PENCIL* pen = new_PENCIL(label + "&pencil", nullptr);
    pen->COLOR = colour;
    pen->WIDTH = width;
    pen->STYLE = style;
    unsigned size = 0;
    void* block = SeriesNameBlock(series, size);
    pen->Block(block, size);
    return pen;
}

void Line(PLANSHET* s, PENCIL* pen, float a1, float o1, float a2, float o2) {
    const POSITIONPHYS p[2] = {{a1, o1}, {a2, o2}};
    s->LinePhys(p, 2, pen, kCopyPen);
}

// Accepts the bounds in either order, because a negative ordinate scale puts the axis end below
// its start. A NaN is never within.
bool Within(float v, float a, float b) {
    return v >= std::min(a, b) && v <= std::max(a, b);
}

// The first object of that name under the root that is of class T (or
// derived from it); objects of other classes bearing the name are passed by.
template <class T>
T* FindFirst(const std::string& name) {
    OBJ* root = GetHeadObj();
    if (!root) return nullptr;
    for (OBJ* o : root->SearchAll(name.c_str(), nullptr, 0))
        if (T* label = dynamic_cast<T*>(o)) return label;
    return nullptr;
}

// Positions of an interval or value label, whichever it is.
std::pair<float*, float*> Positions(const std::string& name) {
    // The pointers lead into the label itself and last only as long as it does. Either both are
    // set or both are null, so callers test just one.
    OBJ* root = GetHeadObj();
    if (!root) return {nullptr, nullptr};
    for (OBJ* o : root->SearchAll(name.c_str(), nullptr, 0)) {
        if (auto* x = dynamic_cast<LABELINTERV*>(o)) return {&x->First, &x->Second};
        if (auto* y = dynamic_cast<LABELYINTERV*>(o)) return {&y->First, &y->Second};
    }
    return {nullptr, nullptr};
}

bool DrawAnyLabel(OBJ* label) {
    auto* l = dynamic_cast<LABEL*>(label);
    return l ? l->Draw() : false;
}

// The label list draws its labels through this hook.
const bool kHooked = (LINK::DrawLabel = DrawAnyLabel, true);

}  // namespace

// As FontFromLF reads these values, the positive height is a whole cell of 21 pixels, the width
// sets the stretch, and "courier" in the face name selects DejaVu Sans Mono.
LF DefaultLabelFont() {
    LF f;
    f.HEIGHT = 21;
    f.WIDTH = 7;
    f.WEIGHT = 40;
    f.UNDERLINE = 1;
    std::strcpy(f.FACENAME, "courier new cyr");
    return f;
}

// Text and font are copied, so the caller may drop its own. Mentioning kHooked only marks the
// constant as used; its initialiser is what installs the hook.
LABEL::LABEL(const std::string& name, OBJ* parent, const char* text, const LF* font, int colour,
             char drawType)
    : OBJ(name, parent),
      text_(text ? text : ""),
      colour_(colour),
      font_(font ? *font : DefaultLabelFont()),
      drawType_(drawType) {
    (void)kHooked;
    TypeObj(kClassName);
}

LABEL::~LABEL() {
    delete_PENCIL(pen_);
}

void LABEL::PencilCurrent(PENCIL* pen) {
    if (pen == pen_) return;
    // The destructor deletes the pen, so sharing one between two labels would delete it twice. The
    // refusal is silent: the label keeps the pen it had.
    if (pen && pen->Owner() && pen->Owner() != this) return;
    // Clearing the owner lets another label adopt the old pen later. Passing null just detaches
    // it.
    if (pen_) pen_->Owner(nullptr);
    pen_ = pen;
    if (pen_) pen_->Owner(this);
}

// A null leaves the present text alone, unlike in the constructor, where it means an empty one.
void LABEL::SetText(const char* text) {
    if (text) text_ = text;
}

void LABEL::SetTypeFontText(const LF* font) {
    if (font) font_ = *font;
}

bool LABEL::Prepare(int32_t& scrollMark, Frame& f) {
    if (!pen_ || !pen_->Block()) return false;
    const char* block = static_cast<const char*>(pen_->Block());
    // The length is capped at the block size, so a block without a terminating zero is not read
    // past its end.
    const std::string seriesName(block, strnlen(block, pen_->BlockSize()));
    auto* series = FindFirst<DATA>(seriesName);
    if (!series) return false;
    PLANSHET* s = series->PlanshetCurrent();
    // The scales and the draw type lead both the float curve's block and
    // the multi-channel one, laid out alike.
    const DrawBlockFltDim* b = DrawBlockDimOf(series->PencilCurrent());
    if (!s || !b) return false;

    const int w = s->LengthAbsciss(), h = s->LengthOrdinat();
    const float a0 = s->BegAGren(), o0 = s->BegOGren();
    const double ra = double(s->ResolutionA()) * b->SCALEA;
    const double ro = double(s->ResolutionO()) * b->SCALEO;

    // After a scroll smaller than the window only the strip it exposed at
    // the far end is drawn again.
    const long scrolled = long(s->ScrollOffsetA()) - scrollMark;
    // With w = 800 and 50 pixels scrolled since the last draw, d is 50 and k is 750, so the strip
    // starts at pixel 750. A backward scroll, no scroll, or one of w or more leaves k at 0 and the
    // strip covers the whole window. Testing w first avoids a remainder by zero.
    long d = w > 0 ? scrolled % w : 0;
    if (std::labs(scrolled) > w) d = 0;
    const long k = d > 0 ? w - d : 0;
    double from = a0 + k * ra, to = from + w * ra;
    // A negative abscissa scale runs the axis backwards; the range tests in Draw rely on from <=
    // to. The ordinates are left unswapped, since o0 must stay the axis start.
    if (from > to) std::swap(from, to);
    // Reached only when drawing can go ahead: after an early return the old mark stays, and the
    // next draw still counts the whole scroll.
    scrollMark = s->ScrollOffsetA();

    f = {series, s, b->TYPEDRAW, o0, float(o0 + h * ro), float(from), float(to)};
    return true;
}

LABELINTERV::LABELINTERV(const std::string& name, OBJ* parent, char drawType, const char* text,
                         const LF* font, int colour)
    : LABEL(name, parent, text, font, colour, drawType),
      First(DATA::NoValue()),
      Second(DATA::NoValue()),
      TextOrdinat(DATA::NoValue()) {
    TypeObj(kClassName);
}

bool LABELINTERV::Draw() {
    const char type = GetTypeDraw();
    if (type < 3 || type > 6) return false;
    Frame f;
    if (!Prepare(ScrollMark, f)) return false;
    PLANSHET* s = f.surface;
    // Over channel curves the positions count along the channel axis from
    // the rows' begin index.
    float first = First, second = Second;
    // Only the local copies are shifted: with a begin index of 5, a First of 2 is drawn at 7 and
    // stays 2 in the label. TextOrdinat serves here as the index at which the companion is read.
    if (auto* d = dynamic_cast<DATAFLOATDIM*>(f.series); d && f.typeDraw == kRowMap) {
        const float beg = DimBegin(*d, TextOrdinat);
        first += beg;
        second += beg;
    }

    const bool lineFirst = type == 3 || type == 4 || type == 6;
    const bool text = type >= 4;
    // Testing against the strip keeps a mark outside it from being drawn again after a small
    // scroll.
    if (first >= f.from && first <= f.to) {
        if (lineFirst) Line(s, PencilCurrent(), first, f.o0, first, f.oEnd);
        if (text) {
            float t = f.o0;
            if (type == 6) {
                const LF font = Font();
                const double ro = double(f.oEnd - f.o0) / std::max(1, s->LengthOrdinat());
                // Works in pixels, then converts: on an axis 400 pixels long, text 20 pixels high
                // is placed 380 pixels from the start. TextOrdinat is not used for type 6.
                t = float(f.o0 + (s->LengthOrdinat() - s->HeightSymbols(GetText(), &font)) * ro);
            } else if (std::bit_cast<uint32_t>(TextOrdinat) != kAtOrdinateStart) {
                // The marker is compared by its bits because as a float it is a NaN, which never
                // equals itself.
                t = TextOrdinat;
            }
            const LF font = Font();
            s->PrintText(GetText(), s->Phys2PointA(first), s->Phys2PointO(t), GetColorText(), &font,
                         0xFFFFFF, 0);
        }
    }
    if ((type == 3 || type == 4) && second >= f.from && second <= f.to)
        Line(s, PencilCurrent(), second, f.o0, second, f.oEnd);
    return false;
}

// The base class gets draw type 0, with which Draw would do nothing, so type 3 is set here. The
// width and centre markers make the lines span the visible strip until a caller narrows them.
LABELYINTERV::LABELYINTERV(const std::string& name, OBJ* parent)
    : LABEL(name, parent, nullptr, nullptr, 0, 0),
      First(DATA::NoValue()),
      Second(DATA::NoValue()),
      Width(std::bit_cast<float>(kWholeWidth)),
      Centre(std::bit_cast<float>(kWholeCentre)) {
    TypeObj(kClassName);
    SetTypeDraw(3);
}

bool LABELYINTERV::Draw() {
    if (GetTypeDraw() < 3) return false;
    Frame f;
    if (!Prepare(ScrollMark, f)) return false;
    PLANSHET* s = f.surface;
    // Not null here, since Prepare fails for a label without a pen.
    PENCIL* own = PencilCurrent();
    float first = First, second = Second;
    auto* dim = dynamic_cast<DATAFLOATDIM*>(f.series);
    if (dim) {
        // Centre doubles as the index at which the begin index is read. The shift applies to any
        // multi-channel series, whatever its draw type.
        const float beg = DimBegin(*dim, Centre);
        first += beg;
        second += beg;
    }

    // Channels lie along the abscissa in a row map, so a value becomes a vertical line. Only the
    // first position is drawn.
    if (f.typeDraw == kRowMap) {
        // A local pen takes the row's look, so the label's own pen keeps its colour, width and
        // style.
        PENCIL pen("PenLabel", this);
        pen.COLOR = own->COLOR;
        pen.WIDTH = own->WIDTH;
        pen.STYLE = own->STYLE;
        // Over channel curves the line takes the look of the row it marks.
        if (dim) {
            const DimRowLook look = dim->RowLook(dim->GetIndex(Centre, 1));
            // The mark of a hidden row is hidden with it.
            if (!look.visible) return false;
            pen.COLOR = int(look.colour);
            pen.WIDTH = look.width;
            pen.STYLE = look.style;
        }
        Line(s, &pen, first, f.o0, first, f.oEnd);
        return false;
    }
    float from = f.from, to = f.to;
    // Both fields must differ from their markers, otherwise the lines span the strip. Centre 100
    // and Width 20 give a line from 90 to 110.
    if (std::bit_cast<uint32_t>(Centre) != kWholeCentre &&
        std::bit_cast<uint32_t>(Width) != kWholeWidth) {
        from = Centre - Width / 2;
        to = Centre + Width / 2;
    }
    for (float y : {first, second})
        if (Within(y, f.o0, f.oEnd)) Line(s, own, from, y, to, y);
    return false;
}

LABELINTERV* new_LABELINTERV(const std::string& name, OBJ* parent, char drawType, const char* text,
                             const LF* font, int colour) {
    return new LABELINTERV(name, parent, drawType, text, font, colour);
}

void delete_LABELINTERV(LABELINTERV* label) {
    delete label;
}

void* new_DATADRAWLABELINTERV() {
    return mem_alloc(kSeriesBlock);
}

namespace {

// Puts the label into the series' list at its position and keeps the list
// sorted.
void Insert(LINK* list, OBJ* label, float position) {
    // The count before the addition is the new entry's place, and both setters need it. Sorting
    // comes last because it may move the entry away from n.
    const unsigned long n = list->NumbElements();
    list->SetLabel(label, n);
    list->SetIndex(position, n);
    list->Sorting(nullptr);
}

}  // namespace

// The checks come before any allocation, so a null result leaves nothing behind. First and Second
// start equal; SetValue_LabY can move them apart later.
LABELINTERV* Make_LabX(const std::string& name, DATA* series, int colour, int width, int style,
                       float position, char drawType, const char* text, const LF* font,
                       int textColour, float textOrdinat) {
    if (!series || !series->LinkCurrent()) return nullptr;
    const std::string labelName = name + "&" + series->NameStr();
    auto* label = new LABELINTERV(labelName, nullptr, drawType, text, font, textColour);
    PENCIL* pen = MakeLabelPen(labelName, series->NameStr(), colour, width, style);
    label->First = label->Second = position;
    label->TextOrdinat = textOrdinat;
    Insert(series->LinkCurrent(), label, position);
    label->PencilCurrent(pen);
    return label;
}

LABELYINTERV* Make_LabY(const std::string& name, DATA* series, int colour, int width, int style,
                        float value, char drawType, const char*, const LF*, int, float spare,
                        float width_, float centre) {
    if (!series || !series->LinkCurrent()) return nullptr;
    const std::string labelName = name + "&" + series->NameStr();
    auto* label = new LABELYINTERV(labelName, nullptr);
    PENCIL* pen = MakeLabelPen(labelName, series->NameStr(), colour, width, style);
    label->First = label->Second = value;
    label->Spare = spare;
    label->Width = width_;
    label->Centre = centre;
    Insert(series->LinkCurrent(), label, value);
    // Replaces the type 3 set by the constructor; a type below 3 gives a label that is listed but
    // not drawn.
    label->SetTypeDraw(drawType);
    label->PencilCurrent(pen);
    return label;
}

void SetTypeDraw(const std::string& name, char drawType) {
    if (LABEL* l = FindFirst<LABEL>(name)) l->SetTypeDraw(drawType);
}

char GetTypeDraw(const std::string& name) {
    LABEL* l = FindFirst<LABEL>(name);
    return l ? l->GetTypeDraw() : 0;
}

// Despite its name it also moves interval labels, through Positions. The first matching label
// found is the one changed.
void SetValue_LabY(const std::string& name, float first, float second) {
    auto [a, b] = Positions(name);
    if (!a) return;
    *a = first;
    *b = second;
}

void GetValue_LabY(const std::string& name, float& first, float& second) {
    auto [a, b] = Positions(name);
    if (!a) return;
    first = *a;
    second = *b;
}

// The counter rises only once the series and its list are found, and it keeps successive labels of
// one series apart by name.
LABELINTERV* SetBorder(const std::string& seriesName, float position) {
    static unsigned long counter = 0;
    auto* series = FindFirst<DATA>(seriesName);
    if (!series || !series->LinkCurrent()) return nullptr;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%lu", counter++);
    const std::string labelName = seriesName + "&интервал" + suffix;
    auto* label = new LABELINTERV(labelName, nullptr, 4, "", nullptr, 0);
    label->First = label->Second = position;
    // A series without a pen gives its border labels black lines.
    const int colour = series->PencilCurrent() ? series->PencilCurrent()->COLOR : 0;
    // A dashed line one pixel wide, going by PenFromPencil's styles. The label's type 4 draws
    // lines at both positions, which coincide until they are moved.
    PENCIL* pen = MakeLabelPen(labelName, seriesName, colour, 1, 2);
    const unsigned long n = series->LinkCurrent()->NumbElements();
    series->LinkCurrent()->SetLabel(label, n);
    series->LinkCurrent()->SetIndex(position, n);
    label->PencilCurrent(pen);
    series->LinkCurrent()->Sorting(nullptr);
    return label;
}
