#include "base/curverecord.h"

#include <cmath>

FontDivisors FontDivisorsOf(int widthPoints, int heightPoints) {
    FontDivisors d;
    if (widthPoints >= 800 && widthPoints <= 1023) d.kx = 1.06f;
    if (heightPoints >= 600 && heightPoints <= 767) d.ky = 1.06f;
    return d;
}

void SetSharedCurveLegend(make_datafloat& r, FontDivisors d) {
    r.valueFont = {"courier new cyr", 21, 7, 0, 0};
    r.COLORA = 0x000000;
    r.COLORO = 0x0000FF;
    r.BGCOLORO = 0xC8C8C8;
    r.COLORAS = r.COLOROS = r.COLORAB = r.COLOROB = 0x7F7F7F;
    r.WIDTHA = 2, r.WIDTHO = 2, r.WIDTHAS = 1, r.WIDTHOS = 1, r.WIDTHAB = 2, r.WIDTHOB = 2;
    r.TYPEA = r.TYPEO = r.TYPEAS = r.TYPEOS = r.TYPEAB = r.TYPEOB = 1;
    r.DELTAB = 25.0f, r.DELTAS = 5.0f, r.DELTOB = 25.0f, r.DELTOS = 5.0f;
    const auto scaled = [](float size, float divisor) {
        return static_cast<int32_t>(std::trunc(size / divisor));
    };
    r.fontTITLEO = {"courier new cyr", scaled(14, d.kx), scaled(7, d.ky), 0, 0};
    r.fontTITLEA = {"courier new cyr", scaled(21, d.kx), scaled(7, d.ky), 0, 0};
    r.COLORFRAME = 0x000000, r.TYPEFRAME = 1, r.WIDTHFRAME = 1;
}

make_datafloat NewCurveRecord(const std::string& series, const std::string& plan,
                              const std::string& typeIndex, FontDivisors divisors) {
    make_datafloat r;
    r.series = series;
    r.planshet = plan;
    r.typeIndex = typeIndex;
    r.pencilPrefix = "Pen";
    r.penWIDTH = 1;
    r.penSTYLE = 1;
    r.BEGGRENA = 0.0f;
    r.SCALEA = 1.0f;
    r.SCALEO = 0.25f;
    SetSharedCurveLegend(r, divisors);
    r.TYPEDRAWA = 1;
    r.TYPEDRAWO = 1;
    return r;
}
