/*
 * Sets the legend of a multi-channel series by key, adding a few keys to those of the float curve.
 * Its own keys are tried first, then the frame keys, and the rest goes to the setter shared with
 * the float curve. The overloads by name look the series up and forward it.
 */
#include "grafon/legendfltdim.h"

#include <cstring>

#include "grafon/datafloatdim.h"
#include "grafon/legendparts.h"

namespace {

bool Is(const char* a, const char* b) {
    return a && std::strcmp(a, b) == 0;
}

int32_t Int(const void* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

// Hides the base method rather than overriding it, so TITLELEG is found only through the derived
// type.
std::unique_ptr<LF>* DataFloatDimLegParams::Font(const char* title) {
    if (Is(title, "TITLELEG")) return &FONTLEG;
    return DataFloatLegParams::Font(title);
}

LEGENDFLTDIM::LEGENDFLTDIM(const std::string& name, DATAFLOATDIM* series)
    : LEGEND(name, nullptr), Series(series) {
    TypeObj(kClassName);
}

int LEGENDFLTDIM::Tune(void*) {
    LayoutSurface = nullptr;
    return 0;
}

void DataFloatDimLegParam(DATAFLOATDIM* series, const char* key, const void* value) {
    if (!series || !key || !value) return;
    DataFloatDimLegParams& p = series->LegParam();
    if (Is(key, "BGCOLORA")) {
        p.BGCOLORA = Int(value);
    } else if (Is(key, "COLORLEG")) {
        // A frame key that arrives before the legend object exists falls through to
        // SetLegParamKey, which accepts it without storing it.
        p.COLORLEG = Int(value);
    } else if (LEGENDFLTDIM* l = series->LegendFltDim();
               l &&
               legendparts::SetFrameKey(key, value, l->COLORFRAME, l->TYPEFRAME, l->WIDTHFRAME)) {
        // The frame settings live in the legend object.
    } else {
        legendparts::SetLegParamKey(p, key, value);
    }
}

void DataFloatDimLegParam(const std::string& series, const char* key, const void* value) {
    DataFloatDimLegParam(FindNamedAs<DATAFLOATDIM>(series), key, value);
}

void DataFloatDimLegParamTypeFont(DATAFLOATDIM* series, const char* title, const char* fontKey,
                                  const void* value) {
    if (!series) return;
    std::unique_ptr<LF>* font = series->LegParam().Font(title);
    if (!font) return;
    // Unlike for the float curve, the font is created before the value and font key are checked.
    if (!*font) *font = std::make_unique<LF>();
    if (value) SetFontKey(**font, fontKey, value);
}

void DataFloatDimLegParamTypeFont(const std::string& series, const char* title, const char* fontKey,
                                  const void* value) {
    DataFloatDimLegParamTypeFont(FindNamedAs<DATAFLOATDIM>(series), title, fontKey, value);
}
