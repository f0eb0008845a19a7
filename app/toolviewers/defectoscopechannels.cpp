#include "toolviewers/defectoscopechannels.h"

#include <cstring>
#include <limits>

#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/memory.h"
#include "grafon/planshet.h"

namespace {

// The curve's own block: where its channel comes from, and one answer cell
// per hook that answers with a pointer.
struct ChannelBlock {
    DATAFLOATDIM* source = nullptr;
    const int* channel = nullptr;  // the owner's channel box, or null
    int fixed = 0;                 // the channel when there is no box
    float dataAt = 0, data = 0, minValue = 0, maxValue = 0, minIndex = 0, maxIndex = 0;
};

ChannelBlock* BlockOf(DATA* curve) {
    return reinterpret_cast<ChannelBlock*>(curve->Hooks.Owner[2]);
}

int ChannelOf(const ChannelBlock& b) {
    return b.channel ? *b.channel : b.fixed;
}

// The source when the channel lies inside its rows, else null.
DATAFLOATDIM* Readable(const ChannelBlock& b) {
    if (!b.source) return nullptr;
    const int c = ChannelOf(b);
    return c >= 0 && static_cast<unsigned long>(c) < b.source->NumbFltEl() ? b.source : nullptr;
}

float ChannelValue(const void* row, int channel) {
    float v;
    std::memcpy(&v, static_cast<const unsigned char*>(row) + 4 * size_t(channel), 4);
    return v;
}

float* Answer(float& cell, float value) {
    cell = value;
    return &cell;
}

unsigned long HookNumbElements(DATA* curve) {
    const ChannelBlock* b = BlockOf(curve);
    return b->source ? b->source->NumbElements() : 0;
}

void* HookGetDataAt(DATA* curve, float x) {
    ChannelBlock* b = BlockOf(curve);
    DATAFLOATDIM* s = Readable(*b);
    // Outside the source's range its null row answers, as the source does.
    const void* row = s ? s->GetData(x, 1) : nullptr;
    return Answer(b->dataAt, row ? ChannelValue(row, ChannelOf(*b)) : DATA::NoValue());
}

void* HookGetData(DATA* curve, unsigned long i) {
    ChannelBlock* b = BlockOf(curve);
    DATAFLOATDIM* s = Readable(*b);
    const void* row = s && i < s->NumbElements() ? s->GetData(i, 1) : nullptr;
    return Answer(b->data, row ? ChannelValue(row, ChannelOf(*b)) : DATA::NoValue());
}

unsigned long HookGetIndexOf(DATA* curve, float x) {
    const ChannelBlock* b = BlockOf(curve);
    return b->source ? b->source->GetIndex(x, 1) : 0;
}

float HookGetIndex(DATA* curve, unsigned long i) {
    const ChannelBlock* b = BlockOf(curve);
    if (!b->source || i >= b->source->NumbElements()) return DATA::NoValue();
    return b->source->GetIndex(i, 1);
}

float* HookIndexExtreme(DATA* curve, bool max) {
    ChannelBlock* b = BlockOf(curve);
    float& cell = max ? b->maxIndex : b->minIndex;
    if (!b->source) return Answer(cell, DATA::NoValue());
    return Answer(cell, *(max ? b->source->MaxIndex() : b->source->MinIndex()));
}

float* HookMinIndex(DATA* curve) {
    return HookIndexExtreme(curve, false);
}
float* HookMaxIndex(DATA* curve) {
    return HookIndexExtreme(curve, true);
}

// Over elements 1 … n − 1 of the channel; the null element never counts.
// No element besides it leaves the start value (the largest float for the
// minimum, the most negative for the maximum).
void* HookValueExtreme(DATA* curve, bool max) {
    ChannelBlock* b = BlockOf(curve);
    float& cell = max ? b->maxValue : b->minValue;
    DATAFLOATDIM* s = Readable(*b);
    if (!s) return Answer(cell, DATA::NoValue());
    // An infinity counts as a value here; the source's channel blocks
    // (made with its rows off the window's thread) answer for a long
    // series without a pass over its rows.
    const ChannelExtremes e = s->ChannelExtremesOver(unsigned(ChannelOf(*b)), 1, s->NumbElements());
    if (max) return Answer(cell, e.plusInfinity ? std::numeric_limits<float>::infinity() : e.max);
    return Answer(cell, e.minusInfinity ? -std::numeric_limits<float>::infinity() : e.min);
}

void* HookMinValue(DATA* curve) {
    return HookValueExtreme(curve, false);
}
void* HookMaxValue(DATA* curve) {
    return HookValueExtreme(curve, true);
}

// The source when its rows can be read where they lie for the curve: the
// curve's hooks are these, the source has none of its own and the channel
// lies inside its rows.
DATAFLOATDIM* DirectSource(DATA* curve) {
    const ChannelBlock* b = BlockOf(curve);
    DATAFLOATDIM* s = Readable(*b);
    if (!s || !s->GetDataPointer() || 8 + 4 * size_t(ChannelOf(*b)) > s->SizeOfElement() ||
        curve->Hooks.GetIndex != HookGetIndex || curve->Hooks.GetData != HookGetData ||
        s->Hooks.GetIndex || s->Hooks.GetData)
        return nullptr;
    return s;
}

// What HookGetIndex and HookGetData give for each record, read straight
// from the source's rows when nothing stands between them and the rows: a
// strip of a quarter of a million rows costs two loads a row instead of
// four calls through the hooks.
void HookReadPoints(DATA* curve, unsigned long first, unsigned long n, POSITIONPHYS* out) {
    DATAFLOATDIM* s = DirectSource(curve);
    ReadCurvePoints(curve, s, s ? unsigned(ChannelOf(*BlockOf(curve))) : 0, first, n, out);
}

// Whatever the curve's points depend on: its source, the source's edits and
// count, and the channel. 0 when its rows are not read directly.
uint64_t HookPointsKey(DATA* curve) {
    DATAFLOATDIM* s = DirectSource(curve);
    if (!s) return 0;
    uint64_t key = 0xcbf29ce484222325u;
    for (const uint64_t part :
         {uint64_t(reinterpret_cast<uintptr_t>(s)), s->EditStamp(), uint64_t(s->NumbElements()),
          uint64_t(ChannelOf(*BlockOf(curve))), uint64_t(s->SizeOfElement())})
        key = (key ^ part) * 0x100000001b3u;
    return key == 0 ? 1 : key;
}

void Install(DATAFLOAT* curve, DATAFLOATDIM* source, const int* channel, int fixed) {
    if (!curve) return;
    auto* block = static_cast<ChannelBlock*>(mem_alloc(sizeof(ChannelBlock)));
    *block = ChannelBlock{source, channel, fixed};
    // Points kept for what it showed before hold no longer.
    curve->KeepPoints({});
    SeriesHooks& h = curve->Hooks;
    if (h.Owner[2]) mem_free(reinterpret_cast<void*>(h.Owner[2]));
    h.Owner[0] = reinterpret_cast<uintptr_t>(source);
    h.Owner[2] = reinterpret_cast<uintptr_t>(block);
    h.NumbElements = HookNumbElements;
    h.MinValue = HookMinValue;
    h.MaxValue = HookMaxValue;
    h.MinIndex = HookMinIndex;
    h.MaxIndex = HookMaxIndex;
    h.GetDataAt = HookGetDataAt;
    h.GetData = HookGetData;
    h.GetIndexOf = HookGetIndexOf;
    h.GetIndex = HookGetIndex;
    h.ReadPoints = HookReadPoints;
    h.PointsKey = HookPointsKey;
}

}  // namespace

void InstallChannelCurve(DATAFLOAT* curve, DATAFLOATDIM* source, const int* channel) {
    Install(curve, source, channel, 0);
}

void InstallFixedChannelCurve(DATAFLOAT* curve, DATAFLOATDIM* source, int channel) {
    Install(curve, source, nullptr, channel);
}

bool CopyChannelCurve(DATAFLOAT* copy, DATA* original, DATAFLOATDIM* source) {
    if (!copy || !original || original->Hooks.NumbElements != HookNumbElements) return false;
    const ChannelBlock* b = BlockOf(original);
    Install(copy, source, b->channel, b->fixed);
    return true;
}

DATAFLOATDIM* ChannelCurveSource(DATA* curve) {
    if (!curve || curve->Hooks.NumbElements != HookNumbElements) return nullptr;
    return BlockOf(curve)->source;
}

int ChannelCurveChannel(DATA* curve) {
    if (!curve || curve->Hooks.NumbElements != HookNumbElements) return -1;
    return ChannelOf(*BlockOf(curve));
}
