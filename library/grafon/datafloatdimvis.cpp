/*
 * Turns one parameter record into a multi-channel series ready to draw, or applies such a record
 * to a series that already exists. Both entry points meet in Apply, which gives the series a new
 * pen, then its surface, then its legend settings; a flag tells the first build from a later
 * application. Numeric settings travel as key and untyped address, and the pen's share ends as
 * 32-bit words in a draw block stored inside the pen. That block is made on the first key set and
 * found again by its size alone.
 */
#include "grafon/datafloatdimvis.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "grafon/legendfltdim.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"

namespace {

bool Is(const char* a, const char* b) {
    return a && std::strcmp(a, b) == 0;
}

// Reuses any block that is large enough, contents included, so keys set earlier survive; otherwise
// it asks the pen for one and starts it at zero. Null means the pen gave no memory.
DrawBlockFltDim* MakeDrawBlockDim(PENCIL& pen) {
    if (DrawBlockFltDim* b = DrawBlockDimOf(&pen)) return b;
    // Has to be read before the sized Block call below, after which a new block and an old one
    // look the same.
    const bool fresh = pen.Block() == nullptr;
    void* block = pen.Block(sizeof(DrawBlockFltDim));
    if (!block) return nullptr;
    // A block another owner left behind is cleared.
    if (!fresh) std::memset(block, 0, sizeof(DrawBlockFltDim));
    return new (block) DrawBlockFltDim{};
}

void ApplyPen(DATAFLOATDIM& series, const make_datafloatdim& r, bool full) {
    // Told apart from a series of the same name by its class.
    auto* pen = new PENCIL(r.pencilPrefix + series.Name(), nullptr);
    pen->WIDTH = r.penWIDTH;
    pen->COLOR = r.penCOLOR;
    pen->STYLE = r.penSTYLE;
    // Holds addresses into the record, not copies. The setter reads four bytes from each one, so a
    // field listed here must be 32 bits wide.
    const std::pair<const char*, const void*> keys[] = {
        {"TYPEDRAW", &r.TYPEDRAW},
        {"BEGGRENA", &r.BEGGRENA},
        {"BEGGRENO", &r.BEGGRENO},
        {"SCALEA", &r.SCALEA},
        {"SCALEO", &r.SCALEO},
        {"SCALE", &r.SCALE},
        {"LEVELCOMPARE", &r.LEVELCOMPARE},
        {"LEVELCOMPARECOLOR", &r.LEVELCOMPARECOLOR},
        {"COMPARECOLOR", &r.COMPARECOLOR},
        {"COMPARECOLORON", &r.COMPARECOLORON},
        {"VMAX", &r.VMAX},
        {"VMIN", &r.VMIN},
        {"CMIN", &r.CMIN},
        {"CMAX", &r.CMAX},
        {"CONTRAST", &r.CONTRAST},
        {"BEGGRENRO", &r.BEGGRENRO},
        {"ZEROPOL", &r.ZEROPOL},
        {"DIRECTPOL", &r.DIRECTPOL},
        {"INDEXFORALL", &r.INDEXFORALL},
    };
    for (const auto& [key, value] : keys)
        if (full || !Is(key, "INDEXFORALL")) DataDrawFltDimPencil(pen, key, value);
    series.PencilCurrent(pen);
    if (series.PencilCurrent() != pen) delete pen;  // refused: not left behind unowned
}

void ApplyLegend(DATAFLOATDIM& s, const make_datafloatdim& r, bool full) {
    // The legend setter takes a bare address, so these two are first narrowed to one-byte copies,
    // which must outlive the loop over the keys.
    const char typeDrawA = char(r.TYPEDRAWA), typeDrawO = char(r.TYPEDRAWO);
    const std::pair<const char*, const void*> keys[] = {
        {"COLORA", &r.COLORA},         {"COLORO", &r.COLORO},         {"BGCOLORO", &r.BGCOLORO},
        {"BGCOLORA", &r.BGCOLORA},     {"COLORAS", &r.COLORAS},       {"COLOROS", &r.COLOROS},
        {"COLORAB", &r.COLORAB},       {"COLOROB", &r.COLOROB},       {"WIDTHA", &r.WIDTHA},
        {"WIDTHO", &r.WIDTHO},         {"WIDTHAS", &r.WIDTHAS},       {"WIDTHOS", &r.WIDTHOS},
        {"WIDTHAB", &r.WIDTHAB},       {"WIDTHOB", &r.WIDTHOB},       {"TYPEA", &r.TYPEA},
        {"TYPEO", &r.TYPEO},           {"TYPEAS", &r.TYPEAS},         {"TYPEOS", &r.TYPEOS},
        {"TYPEAB", &r.TYPEAB},         {"TYPEOB", &r.TYPEOB},         {"DELTAB", &r.DELTAB},
        {"DELTAS", &r.DELTAS},         {"DELTOB", &r.DELTOB},         {"DELTOS", &r.DELTOS},
        {"COLORLEG", &r.COLORLEG},     {"COLORFRAME", &r.COLORFRAME}, {"TYPEFRAME", &r.TYPEFRAME},
        {"WIDTHFRAME", &r.WIDTHFRAME}, {"TITLEA", r.TITLEA.c_str()},  {"TITLEO", r.TITLEO.c_str()},
        {"TYPEDRAWA", &typeDrawA},     {"TYPEDRAWO", &typeDrawO},
    };
    // BGCOLORA is passed only on the first build; a later application does not touch it here.
    for (const auto& [key, value] : keys)
        if (full || !Is(key, "BGCOLORA")) DataFloatDimLegParam(&s, key, value);

    const std::pair<const char*, const make_font*> fonts[] = {
        {"TITLEO", &r.fontTITLEO},   {"TITLEA", &r.fontTITLEA},   {"TITLELEG", &r.fontTITLELEG},
        {"TITLEAB", &r.fontTITLEAB}, {"TITLEAS", &r.fontTITLEAS}, {"TITLEOB", &r.fontTITLEOB},
        {"TITLEOS", &r.fontTITLEOS},
    };
    for (const auto& [title, f] : fonts) {
        DataFloatDimLegParamTypeFont(&s, title, "FACENAME", f->FACENAME.c_str());
        DataFloatDimLegParamTypeFont(&s, title, "HEIGHT", &f->HEIGHT);
        DataFloatDimLegParamTypeFont(&s, title, "WIDTH", &f->WIDTH);
        // The TITLELEG font takes only face, height and width; the two angle settings are skipped
        // for it.
        if (Is(title, "TITLELEG")) continue;
        DataFloatDimLegParamTypeFont(&s, title, "ESCAPEMENT", &f->ESCAPEMENT);
        DataFloatDimLegParamTypeFont(&s, title, "ORIENTATION", &f->ORIENTATION);
    }
}

// A null series or record changes nothing, and the series comes back as given.
DATAFLOATDIM* Apply(DATAFLOATDIM* series, const make_datafloatdim* r, bool full) {
    if (!series || !r) return series;
    ApplyPen(*series, *r, full);
    // A surface name that finds nothing leaves the series on its current surface.
    if (PLANSHET* s = FindSurface(r->planshet)) series->PlanshetCurrent(s);
    ApplyLegend(*series, *r, full);
    return series;
}

}  // namespace

// Only the size is checked, so a larger block, such as a float curve's, is accepted and read
// through this layout.
DrawBlockFltDim* DrawBlockDimOf(PENCIL* pen) {
    if (!pen || !pen->Block() || pen->BlockSize() < sizeof(DrawBlockFltDim)) return nullptr;
    return static_cast<DrawBlockFltDim*>(pen->Block());
}

DrawBlockFltDim* DATAFLOATDIM::Block() {
    return DrawBlockDimOf(PencilCurrent());
}

// The block is made before the key is looked up, so an unknown key returns 0 yet leaves a block
// behind. The result is the stored bit pattern, not a converted number: setting a float field to
// 1.0f returns 0x3F800000.
int32_t DataDrawFltDimPencil(PENCIL* pen, const char* key, const void* value) {
    if (!pen || !key || !value) return 0;
    DrawBlockFltDim* b = MakeDrawBlockDim(*pen);
    if (!b) return 0;
    int32_t word;
    std::memcpy(&word, value, sizeof word);
    // Runs parallel to keys below, so an entry must be added or moved in both at the same
    // position. The null entry marks COMPARECOLORON, a one-byte field that a four-byte copy would
    // overrun; it is stored as a test against 0, so a word of 256 gives 1 where its low byte alone
    // would give 0.
    void* fields[] = {
        &b->SCALEO,    &b->SCALEA,       &b->BEGGRENO,          &b->BEGGRENA,   &b->SCALE,
        &b->CMAX,      &b->CMIN,         &b->COMPARECOLOR,      &b->VMAX,       &b->VMIN,
        &b->CONTRAST,  &b->LEVELCOMPARE, &b->LEVELCOMPARECOLOR, nullptr,        &b->TYPEDRAW,
        &b->BEGGRENRO, &b->ZEROPOL,      &b->DIRECTPOL,         &b->INDEXFORALL};
    const char* keys[] = {
        "SCALEO",    "SCALEA",       "BEGGRENO",          "BEGGRENA",       "SCALE",
        "CMAX",      "CMIN",         "COMPARECOLOR",      "VMAX",           "VMIN",
        "CONTRAST",  "LEVELCOMPARE", "LEVELCOMPARECOLOR", "COMPARECOLORON", "TYPEDRAW",
        "BEGGRENRO", "ZEROPOL",      "DIRECTPOL",         "INDEXFORALL"};
    for (size_t i = 0; i < std::size(keys); ++i) {
        if (!Is(key, keys[i])) continue;
        if (!fields[i]) {
            b->COMPARECOLORON = word != 0;
            return b->COMPARECOLORON;
        }
        std::memcpy(fields[i], &word, sizeof word);
        return word;
    }
    return 0;
}

int32_t DataDrawFltDimPencil(const std::string& pen, const char* key, const void* value) {
    return DataDrawFltDimPencil(FindNamedAs<PENCIL>(pen), key, value);
}

DATAFLOATDIM* Set_DataFloatDimVisParam(DATAFLOATDIM* series, const make_datafloatdim* r) {
    return Apply(series, r, false);
}

DATAFLOATDIM* Make_DataFloatDimVis(const make_datafloatdim* r, bool begIndexSeries, bool gainSeries,
                                   bool shiftSeries, bool stepSeries) {
    if (!r) return nullptr;
    auto* s = new_DATAFLOATDIM(r->series + "&" + r->planshet, r->channels, 0, nullptr, r->packs,
                               begIndexSeries, gainSeries, shiftSeries, stepSeries);
    // Capacity is compared in bytes and only ever raises the buffer: with 100 elements of 44
    // bytes, 4400 are held, so 4000 is ignored and 8000 reallocates.
    const unsigned long held = s->NumbElements() * s->SizeOfElement();
    if (r->capacity > held) s->ReallocDataBuffer(r->capacity);
    s->GrowthStep(r->growthDim);
    s->TypeIndex(r->typeIndex.c_str());
    s->TypeData(r->typeData.c_str());
    s->TypeIndexData(r->typeIndexData.c_str());
    return Apply(s, r, true);
}

// DrawBlockDimOf tells blocks apart by size alone, so a float curve's block can be read as this
// one; reordering the leading fields of either struct would make TYPEDRAW or SCALEA read some
// other field.
static_assert(offsetof(DrawBlockFltDim, TYPEDRAW) == offsetof(DrawBlockFlt, TYPEDRAW) &&
                  offsetof(DrawBlockFltDim, SCALEA) == offsetof(DrawBlockFlt, SCALEA) &&
                  sizeof(DrawBlockFlt) >= sizeof(DrawBlockFltDim),
              "the two draw blocks share their leading fields");
