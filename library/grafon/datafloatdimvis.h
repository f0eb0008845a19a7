#pragma once
// Building a drawn multi-channel series from one parameter record, and the
// key setter of its pen's draw block.

#include <cstdint>
#include <string>

#include "grafon/datafloatdim.h"
#include "grafon/datafloatvis.h"

class PENCIL;

// The parameter block of a multi-channel series' pen, set key by key with
// DataDrawFltDimPencil. Its first five fields are those of a float curve's
// block. Colours are 0x00BBGGRR.
struct DrawBlockFltDim {
    float SCALEO;
    float SCALEA;
    float BEGGRENO;
    float BEGGRENA;
    int32_t TYPEDRAW;  // drawing style (low 16 bits); a second byte 0xFF hides the series
    float SCALE;       // value to abscissa of the traces
    uint32_t CMAX;     // colour at VMAX
    uint32_t CMIN;     // colour at VMIN
    uint32_t COMPARECOLOR;
    float VMAX;
    float VMIN;
    float CONTRAST;  // kept for scripts
    float LEVELCOMPARE;
    float LEVELCOMPARECOLOR;
    float BEGGRENRO;  // value at the polar centre
    float BASE;       // base of the traces around a level; no key sets it
    float ZEROPOL;    // polar zero direction, degrees
    float DIRECTPOL;  // polar direction, degrees
    float INDEXFORALL;
    uint8_t COMPARECOLORON;
};

// The pen's multi-channel draw block, or null when the pen has none.
DrawBlockFltDim* DrawBlockDimOf(PENCIL* pen);

// The builder's record: the float curve's fields and those of the channels.
struct make_datafloatdim : make_datafloat {
    uint32_t channels = 0;
    uint32_t packs = 0;
    uint32_t growthDim = 0;  // the series' growth step
    make_font fontTITLELEG;
    int32_t COLORLEG = 0;
    float SCALE = 0;
    float BEGGRENRO = 0;
    uint32_t CMAX = 0, CMIN = 0, COMPARECOLOR = 0;
    float VMAX = 0, VMIN = 0, CONTRAST = 0, LEVELCOMPARE = 0, LEVELCOMPARECOLOR = 0;
    float ZEROPOL = 0, DIRECTPOL = 0, INDEXFORALL = 0;
    int32_t COMPARECOLORON = 0;
    std::string typeIndexData;
};

// Creates the series "series&planshet" with its pen (prefix and the
// series' name), draw block, surface and legend settings; the flags make the
// begin-index, gain, shift and channel-step companion series.
DATAFLOATDIM* Make_DataFloatDimVis(const make_datafloatdim* record, bool begIndexSeries,
                                   bool gainSeries, bool shiftSeries, bool stepSeries);
// Applies the pen, draw block, surface and legend settings again; a new pen
// replaces the current one, which stays under the root. Returns the series.
DATAFLOATDIM* Set_DataFloatDimVisParam(DATAFLOATDIM* series, const make_datafloatdim* record);

// Sets one field of the draw block of the pen of that exact name, creating
// a zero-filled block when the pen has none. value points to a 32-bit word
// (float or integer as the field is); "COMPARECOLORON" stores 1 for any
// word but 0. Returns the word stored, 0 when no pen or key matched.
int32_t DataDrawFltDimPencil(const std::string& pen, const char* key, const void* value);
int32_t DataDrawFltDimPencil(PENCIL* pen, const char* key, const void* value);
