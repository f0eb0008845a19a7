#include "survey/coilcolumn.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "grafon/data.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/memory.h"

namespace {

// The view's own block: the four words a column view carries (the channel in
// the third) and one cell per pointer-returning hook. The hooks answer into
// a copy of the block each thread keeps for the view (Cell), not the view's.
struct ColumnBlock {
    int32_t word0 = -1, word1 = -1;
    int32_t channel = 0;
    int32_t word3 = 200;
    uint32_t minValue = 0, maxValue = 0, data = 0, dataAt = 0, minIndex = 0, maxIndex = 0;
};

ColumnBlock* BlockOf(DATA* view) {
    return view ? reinterpret_cast<ColumnBlock*>(view->Hooks.Owner[2]) : nullptr;
}

DATAFLOATDIM* SourceOf(DATA* view) {
    return view ? reinterpret_cast<DATAFLOATDIM*>(view->Hooks.Owner[1]) : nullptr;
}

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float FromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// The source when it has a record besides the null one.
DATAFLOATDIM* Usable(DATA* view) {
    DATAFLOATDIM* s = SourceOf(view);
    return s && s->NumbElements() >= 2 ? s : nullptr;
}

// Channel c of row i, or the unset word.
uint32_t Word(DATAFLOATDIM* s, unsigned long i, int channel) {
    if (channel < 0 || static_cast<unsigned long>(channel) >= s->NumbFltEl()) return kUnsetWord;
    const auto* row = static_cast<const unsigned char*>(s->GetData(i, 1));
    if (!row) return kUnsetWord;
    uint32_t w;
    std::memcpy(&w, row + 4 * channel, 4);
    return w;
}

float Extreme(DATA* view, bool max) {
    float cell = max ? -3.4e38f : 3.4e38f;
    DATAFLOATDIM* s = Usable(view);
    if (!s) return FromBits(kUnsetWord);
    const int c = CoilColumnChannel(view);
    // The count is read again at every step: the poll thread appends rows.
    for (unsigned long i = 1; i < s->NumbElements(); ++i) {
        const uint32_t w = Word(s, i, c);
        if (w == kUnsetWord) continue;
        const float v = FromBits(w);
        if (max ? v > cell : v < cell) cell = v;
    }
    return cell;
}

// Hook thunks: the library wants pointers, so each answer goes into a cell
// of the view's, one set of cells a thread: the window draws a view while a
// save reads it on a worker, and neither may overwrite the other's answer
// before it is read. A thread reads one view for long stretches (a strip, a
// file's column), so the cells of the view it read last are found with one
// comparison; the others wait in a map of the thread's (whose nodes stay
// where they are as it grows).
struct LastCells {
    const DATA* view;
    ColumnBlock* cells;
};
thread_local constinit LastCells tLastCells{nullptr, nullptr};

ColumnBlock* CellsOf(const DATA* view) {
    thread_local std::unordered_map<const DATA*, ColumnBlock> cells;
    ColumnBlock* c = &cells[view];
    tLastCells = {view, c};
    return c;
}

uint32_t* Cell(DATA* view, uint32_t ColumnBlock::*member) {
    ColumnBlock* c = tLastCells.view == view ? tLastCells.cells : CellsOf(view);
    return &(c->*member);
}

void* HookMinValue(DATA* v) {
    uint32_t* c = Cell(v, &ColumnBlock::minValue);
    *c = Bits(ChannelMinValue(v));
    return c;
}
void* HookMaxValue(DATA* v) {
    uint32_t* c = Cell(v, &ColumnBlock::maxValue);
    *c = Bits(ChannelMaxValue(v));
    return c;
}
float* HookMinIndex(DATA* v) {
    uint32_t* c = Cell(v, &ColumnBlock::minIndex);
    *c = Bits(ChannelMinIndex(v));
    return reinterpret_cast<float*>(c);
}
float* HookMaxIndex(DATA* v) {
    uint32_t* c = Cell(v, &ColumnBlock::maxIndex);
    *c = Bits(ChannelMaxIndex(v));
    return reinterpret_cast<float*>(c);
}
void* HookGetDataAt(DATA* v, float x) {
    uint32_t* c = Cell(v, &ColumnBlock::dataAt);
    *c = ChannelGetDataAt(v, x);
    return c;
}
void* HookGetData(DATA* v, unsigned long i) {
    uint32_t* c = Cell(v, &ColumnBlock::data);
    *c = ChannelGetData(v, i);
    return c;
}

// The source when the column's points can be read straight from its rows:
// the view's hooks are these, the source has no hooks of its own for them,
// and the channel lies inside its rows.
DATAFLOATDIM* DirectSource(DATA* view) {
    DATAFLOATDIM* s = Usable(view);
    const int c = CoilColumnChannel(view);
    if (!s || !s->GetDataPointer() || c < 0 || static_cast<unsigned long>(c) >= s->NumbFltEl() ||
        8 + 4 * static_cast<unsigned long>(c) > s->SizeOfElement() ||
        view->Hooks.GetIndex != ChannelGetIndex || view->Hooks.GetData != HookGetData ||
        s->Hooks.GetIndex || s->Hooks.GetData)
        return nullptr;
    return s;
}

// What the view's GetIndex and GetData give for records first .. first + n
// - 1, read from the source's rows in one pass where nothing stands between
// them and the rows: a strip of the whole survey costs two loads a row
// instead of a dozen calls through both series' hooks.
void HookReadPoints(DATA* view, unsigned long first, unsigned long n, POSITIONPHYS* out) {
    DATAFLOATDIM* s = DirectSource(view);
    ReadCurvePoints(view, s, s ? static_cast<unsigned long>(CoilColumnChannel(view)) : 0, first, n,
                    out);
}

// What the view's hooks give now, for points kept ahead: its source's edit
// stamp (which every change of the rows renews) and its channel. 0 while the
// points are not read straight from the rows.
uint64_t HookPointsKey(DATA* view) {
    const DATAFLOATDIM* s = DirectSource(view);
    const auto c = static_cast<uint64_t>(CoilColumnChannel(view));
    return s ? (s->EditStamp() << 8 | (c + 1)) : 0;
}

}  // namespace

void InstallCoilColumn(DATA* view, DATAFLOATDIM* source) {
    if (!view) return;
    auto* block = static_cast<ColumnBlock*>(mem_alloc(sizeof(ColumnBlock)));
    *block = ColumnBlock{};
    if (view->Hooks.Owner[2]) mem_free(reinterpret_cast<void*>(view->Hooks.Owner[2]));
    view->Hooks.Owner[1] = reinterpret_cast<uintptr_t>(source);
    view->Hooks.Owner[2] = reinterpret_cast<uintptr_t>(block);
    view->Hooks.NumbElements = ChannelNumbElements;
    view->Hooks.MinValue = HookMinValue;
    view->Hooks.MaxValue = HookMaxValue;
    view->Hooks.MinIndex = HookMinIndex;
    view->Hooks.MaxIndex = HookMaxIndex;
    view->Hooks.GetDataAt = HookGetDataAt;
    view->Hooks.GetData = HookGetData;
    view->Hooks.GetIndexOf = ChannelGetIndexOf;
    view->Hooks.GetIndex = ChannelGetIndex;
    view->Hooks.ReadPoints = HookReadPoints;
    view->Hooks.PointsKey = HookPointsKey;
}

void AppendCoilColumnPoints(const unsigned char* rows, size_t bytes, unsigned long rowBytes,
                            int channel, std::vector<POSITIONPHYS>& points) {
    if (!rows || channel < 0 || 8 + 4 * static_cast<unsigned long>(channel) > rowBytes) return;
    const size_t n = bytes / rowBytes, from = points.size();
    points.resize(from + n);
    ReadChannelPoints(rows, rowBytes, static_cast<unsigned long>(channel), n, points.data() + from);
}

bool KeepCoilColumnPoints(DATAFLOAT* view, int channel, std::vector<POSITIONPHYS>&& points) {
    if (!view || !DirectSource(view) || CoilColumnChannel(view) != channel) return false;
    return view->KeepPoints(std::move(points));
}

DATAFLOATDIM* CoilColumnSource(DATA* view) {
    if (!view || view->Hooks.NumbElements != ChannelNumbElements) return nullptr;
    return SourceOf(view);
}

int CoilColumnChannel(DATA* view) {
    ColumnBlock* b = BlockOf(view);
    return b ? b->channel : 0;
}

void SetCoilColumnChannel(DATA* view, int channel) {
    if (ColumnBlock* b = BlockOf(view)) b->channel = channel;
}

unsigned long ChannelNumbElements(DATA* view) {
    DATAFLOATDIM* s = SourceOf(view);
    return s ? s->NumbElements() : kUnsetWord;
}

float ChannelMinValue(DATA* view) {
    return Extreme(view, false);
}

float ChannelMaxValue(DATA* view) {
    return Extreme(view, true);
}

float ChannelMinIndex(DATA* view) {
    DATAFLOATDIM* s = Usable(view);
    const float* p = s ? s->MinIndex() : nullptr;
    return p ? *p : FromBits(kUnsetWord);
}

float ChannelMaxIndex(DATA* view) {
    DATAFLOATDIM* s = Usable(view);
    const float* p = s ? s->MaxIndex() : nullptr;
    return p ? *p : FromBits(kUnsetWord);
}

uint32_t ChannelGetDataAt(DATA* view, float x) {
    DATAFLOATDIM* s = Usable(view);
    const int c = CoilColumnChannel(view);
    if (!s || c < 0 || static_cast<unsigned long>(c) >= s->NumbFltEl()) return kUnsetWord;
    const auto* row = static_cast<const unsigned char*>(s->GetData(x, 1));
    if (!row) return kUnsetWord;
    uint32_t w;
    std::memcpy(&w, row + 4 * c, 4);
    return w;
}

uint32_t ChannelGetData(DATA* view, unsigned long i) {
    DATAFLOATDIM* s = Usable(view);
    if (!s || i >= s->NumbElements()) return kUnsetWord;
    return Word(s, i, CoilColumnChannel(view));
}

unsigned long ChannelGetIndexOf(DATA* view, float x) {
    DATAFLOATDIM* s = Usable(view);
    return s ? s->GetIndex(x, 1) : kUnsetWord;
}

float ChannelGetIndex(DATA* view, unsigned long i) {
    DATAFLOATDIM* s = Usable(view);
    if (!s || i >= s->NumbElements()) return FromBits(kUnsetWord);
    return s->GetIndex(i, 1);
}
