#pragma once
// The font record of labels, legend titles, value labels and surface text:
// the fields of a Windows LOGFONT with a longer face name. Heights and widths
// are in device points; escapement and orientation in tenths of a degree,
// counter-clockwise.

#include <cstdint>

struct LF {
    int32_t HEIGHT = 0;  // > 0: cell height, < 0: character height, 0: default
    int32_t WIDTH = 0;   // average character width, 0: the face's own
    int32_t ESCAPEMENT = 0;
    int32_t ORIENTATION = 0;
    int32_t WEIGHT = 0;  // 0 or 400 normal, 700 bold
    uint8_t ITALIC = 0;
    uint8_t UNDERLINE = 0;
    uint8_t STRIKEOUT = 0;
    uint8_t CHARSET = 0;
    uint8_t OUTPRECISION = 0;
    uint8_t CLIPPRECISION = 0;
    uint8_t QUALITY = 0;
    uint8_t PITCHANDFAMILY = 0;
    char FACENAME[1024] = {};
};
