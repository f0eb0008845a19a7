/*
 * Turns the base's records into a curve of single floats that can be read at any index, converted
 * to surface points and hit with the pointer. A read by index goes through Value, which finds the
 * record to the left, interpolates to its right neighbour and passes the result to the script hook
 * named in GetHookName. The conversions take origin and scale from the pen's draw block, and
 * length, resolution and scroll from the surface; with either missing they answer 0. The hit test
 * chains both: pointer to physical units, to a pair of records, and back to points to measure the
 * distance.
 */
#include "grafon/datafloat.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"
#include "grafon/slang.h"
#include "grafon/slang_tables.h"

// True until the first curve has registered the float table; a flag apart from the base's own, so
// each table is registered once.
bool DATAFLOAT::isAddFunc = true;

// A block smaller than DrawBlockFlt counts as none, since reading it as one would run past its
// end.
DrawBlockFlt* DrawBlockOf(PENCIL* pen) {
    if (!pen || !pen->Block() || pen->BlockSize() < sizeof(DrawBlockFlt)) return nullptr;
    return static_cast<DrawBlockFlt*>(pen->Block());
}

DrawBlockFlt* MakeDrawBlock(PENCIL& pen) {
    if (DrawBlockFlt* b = DrawBlockOf(&pen)) return b;
    // Must be read before the request below, after which Block() no longer tells whether the pen
    // had a block.
    const bool fresh = pen.Block() == nullptr;
    void* block = pen.Block(sizeof(DrawBlockFlt));
    // mem_alloc zero-fills; a block another owner left behind is cleared.
    if (!fresh) std::memset(block, 0, sizeof(DrawBlockFlt));
    return new (block) DrawBlockFlt{};
}

DATAFLOAT::DATAFLOAT(const std::string& name, unsigned long capacity, OBJ* parent)
    : DATA(name, capacity, parent) {
    // Four bytes of index and four of value. This has to come before NullValue, which creates
    // record 0 and so fixes the record size.
    SizeOfElement(8);
    const float null = NoValue();
    NullValue(&null);
    TypeObj(kClassName);
    if (isAddFunc) {
        RegisterFloatTable();
        isAddFunc = false;
    }
    Legend(new LEGENDFLT("LEGENDAFLT&" + name, this));
}

// The legend, the pen (with its draw block and value-label font) and the
// label list go with the series base.
DATAFLOAT::~DATAFLOAT() = default;

size_t DATAFLOAT::SummaryBytes() {
    const std::lock_guard hold(summaryLock_);
    return summary_.Bytes();
}

LEGENDFLT* DATAFLOAT::LegendFlt() const {
    return dynamic_cast<LEGENDFLT*>(Legend());
}

// Copies the bytes out, so p needs neither float alignment nor a float object behind it.
float DATAFLOAT::ReadValue(const void* p) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

// Null is a match of bits, not of numbers: with a null value of 0.0, a stored -0.0 is data, and a
// NaN null value still matches itself.
bool DATAFLOAT::IsNullFloat(float v) {
    return Compare(&v, NullValue()) == 0;
}

// With record 0 alone the base is not called, so an empty curve does not switch to ordered
// storing.
void DATAFLOAT::Sorting(const char* arg) {
    if (NumbElements() > 1) DATA::Sorting(arg);
}

void DATAFLOAT::MaxMinTune() {
    if (NumbElements() > 1 && !ExtremesCurrent()) RescanExtremes(true);
}

void DATAFLOAT::AddDataBuf(const void* src, unsigned long n) {
    DATA::AddDataBuf(src, n);
}

// The copied records may come in any order, while lookups search by index, hence the sort.
void DATAFLOAT::SetDataPointer(const void* src, unsigned long n) {
    DATA::SetDataPointer(src, n);
    Sorting(nullptr);
}

// Storing by record number does not run the script hook; the overload by index does.
unsigned long DATAFLOAT::SetData(const void* v, unsigned long i) {
    return DATA::SetData(v, i);
}

unsigned long DATAFLOAT::SetData(const void* v, float x) {
    // Null stores nothing and answers 0. When a set hook acts, v must point to writable memory
    // despite its const.
    if (!v) return 0;
    float value = ReadValue(v);
    if (SlangSetHook(SetHookName, value, x)) {
        // The hook's value goes back to the caller too.
        std::memcpy(const_cast<void*>(v), &value, sizeof value);
    }
    return DATA::SetData(&value, x);
}

// Bits are compared first, so identical NaNs are equal. The answer 2 means no order: a null
// pointer, a NaN against other bits, or 0.0 against -0.0.
int DATAFLOAT::Compare(const void* a, const void* b) {
    if (!a || !b) return 2;
    if (std::memcmp(a, b, 4) == 0) return 0;
    const float x = ReadValue(a), y = ReadValue(b);
    if (x > y) return 1;
    if (x < y) return -1;
    return 2;
}

float DATAFLOAT::Value(float x, int mode) {
    const float null = NullFloat();
    // Mode 2 clamps to an end pair, so the formula below extends its line: with records (1, 10)
    // and (3, 20), x = 4 gives 10 + 3 * 10 / 2 = 25. Other modes look up as mode 1.
    const unsigned long i = GetIndex(x, mode == 2 ? 2 : 1);
    if (i == 0) return null;
    const unsigned long count = NumbElements();
    if (i >= count) return null;
    float result;
    const float va = ReadValue(GetData(i, mode));
    if (i + 1 < count) {
        const float vb = ReadValue(GetData(i + 1, mode));
        // A null at either end makes the whole stretch a gap, its left end included.
        if (IsNullFloat(va) || IsNullFloat(vb)) return null;
        const float xa = GetIndex(i, mode);
        const float xb = GetIndex(i + 1, mode);
        // Two records with the same index would divide by zero below.
        if (x == xa || xb == xa)
            result = va;
        else
            result = float(va + (double(x) - xa) * (double(vb) - va) / (double(xb) - xa));
    } else {
        // The last record (with one record, also its extension to the left
        // in mode 2): its own value.
        if (IsNullFloat(va)) return null;
        result = va;
    }
    // The null answers returned above do not reach the hook.
    SlangGetHook(GetHookName, result, x);
    return result;
}

void* DATAFLOAT::GetData(float x, int mode) {
    // One cell per thread serves all curves: the next read by index on this thread overwrites it,
    // so copy the float before reading again.
    thread_local float cell;
    cell = Value(x, mode);
    return &cell;
}

void DATAFLOAT::GetSlang(float x) {
    SLang_push_float(Value(x, 1));
}

void DATAFLOAT::GetMinValueSlang() {
    SLang_push_float(ReadValue(MinValue()));
}

void DATAFLOAT::GetMaxValueSlang() {
    SLang_push_float(ReadValue(MaxValue()));
}

void DATAFLOAT::GetMinIndexSlang() {
    SLang_push_float(*MinIndex());
}

void DATAFLOAT::GetMaxIndexSlang() {
    SLang_push_float(*MaxIndex());
}

// Pushes the record's own value, without the interpolation and get hook of GetSlang.
void DATAFLOAT::GetVISlang(unsigned long i) {
    SLang_push_float(ReadValue(GetData(i, 1)));
}

// ---------------------------------------------------------------- conversions

// The resolution is always the surface's own getter (a window surface answers
// with its screen's, whatever was stored), so the curve and the surface
// convert alike.
DATAFLOAT::Axis DATAFLOAT::AxisA(PLANSHET* s, bool ignoreScroll) {
    const DrawBlockFlt* b = Block();
    if (!s || !b) return {0, 0, 0};
    // Physical units per point. With scale 0.25, resolution 2, start 5, scroll offset 20 and
    // length 200, a point is 0.5 units, the origin 15 and the span 100.
    const double perPoint = double(b->SCALEA) * s->ResolutionA();
    const double scroll = ignoreScroll ? 0.0 : s->ScrollOffsetA() * perPoint;
    const int length = s->LengthAbsciss();
    return {float(b->BEGGRENA + scroll), length * perPoint, length};
}

DATAFLOAT::Axis DATAFLOAT::AxisO(PLANSHET* s, bool ignoreScroll) {
    const DrawBlockFlt* b = Block();
    if (!s || !b) return {0, 0, 0};
    const double perPoint = double(b->SCALEO) * s->ResolutionO();
    const double scroll = ignoreScroll ? 0.0 : s->ScrollOffsetO() * perPoint;
    const int length = s->LengthOrdinat();
    return {float(b->BEGGRENO + scroll), length * perPoint, length};
}

namespace {

// With origin 15, span 100 and length 200, point 20 gives 15 + 100 * 20 / 200 = 25. A zero length
// or span, as an axis without surface or draw block has, answers 0.
float ToPhys(int p, float origin, double span, int length) {
    if (length == 0 || span == 0) return 0;
    return float(origin + span * p / length);
}

// The inverse of ToPhys, with the same zero rule: 25 gives (25 - 15) * 200 / 100 = 20. The zero
// test on span also prevents a division by zero.
int ToPoint(float v, float origin, double span, int length) {
    if (length == 0 || span == 0) return 0;
    return TruncToPoint((double(v) - origin) * length / span);
}

}  // namespace

float DATAFLOAT::Point2PhysA(int p, PLANSHET* s, char ignoreScroll) {
    const Axis a = AxisA(s, ignoreScroll != 0);
    return ToPhys(p, a.origin, a.span, a.length);
}

float DATAFLOAT::Point2PhysO(int p, PLANSHET* s, char ignoreScroll) {
    const Axis a = AxisO(s, ignoreScroll != 0);
    return ToPhys(p, a.origin, a.span, a.length);
}

int DATAFLOAT::Phys2PointA(float x, PLANSHET* s, char ignoreScroll) {
    const Axis a = AxisA(s, ignoreScroll != 0);
    return ToPoint(x, a.origin, a.span, a.length);
}

int DATAFLOAT::Phys2PointO(float y, PLANSHET* s, char ignoreScroll) {
    const Axis a = AxisO(s, ignoreScroll != 0);
    return ToPoint(y, a.origin, a.span, a.length);
}

// ---------------------------------------------------------------- hit test

OBJ* DATAFLOAT::FindObj(const char* type, void* query) {
    if (!type || !query || std::strcmp(type, TypeObj()) != 0) return nullptr;
    const auto* q = static_cast<const HitQuery*>(query);
    PLANSHET* s = PlanshetCurrent();
    const DrawBlockFlt* b = Block();
    // The surface and block are tested before the terms that use them, so the order of these
    // conditions matters.
    if (q->kind != 1 || !s || !b || b->TYPEDRAW <= 1 || !s->PointInRegion(q->x, q->y))
        return nullptr;
    const POSITIONPOINT p = s->ConvertRel2AO(q->x, q->y);
    const float px = Point2PhysA(p.x, s, 0);
    const float py = Point2PhysO(p.y, s, 0);
    const unsigned long i = GetIndex(px, 1);
    // A hit needs a segment, so a record with no right neighbour is refused.
    if (i == 0 || i + 1 >= NumbElements()) return nullptr;
    const float va = ReadValue(GetData(i, 1));
    const float vb = ReadValue(GetData(i + 1, 1));
    if (IsNullFloat(va) || IsNullFloat(vb)) return nullptr;
    // Value runs the get hook, so the vertical distance is measured to the value a reader would
    // get.
    const float v = Value(px, 1);
    if (std::abs(double(Phys2PointO(v, s, 0)) - p.y) <= kHitDistance) return this;
    // A steep segment: where it reaches the pointer's height.
    if (va != vb) {
        const float xa = GetIndex(i, 1), xb = GetIndex(i + 1, 1);
        // Solves the segment for the pointer's height: from (1, 10) to (3, 20), height 15 gives 1
        // + 5 * 2 / 10 = 2. The bounds below reject places on the line beyond the segment's ends.
        const double x = xa + (double(py) - va) * (double(xb) - xa) / (double(vb) - va);
        if (x >= xa && x <= xb &&
            std::abs(double(Phys2PointA(float(x), s, 0)) - p.x) <= kHitDistance)
            return this;
    }
    return nullptr;
}

DATAFLOAT* new_DATAFLOAT(const std::string& name, unsigned long capacity, OBJ* parent) {
    return new DATAFLOAT(name, capacity, parent);
}

void delete_DATAFLOAT(DATAFLOAT* curve) {
    delete curve;
}
