#include "livetest/feucharacteristic.h"

#include <cmath>
#include <cstdio>

#include "base/lasheader.h"
#include "base/numberdialog.h"
#include "grafon/cp1251.h"
#include "grafon/filereplace.h"
#include "records/lasexport.h"

namespace {

std::optional<int> IntegerPart(const QString& text) {
    const std::optional<float> v = ParseUserNumber(text);
    if (!v || std::fabs(*v) > 1e9f) return std::nullopt;
    return int(std::trunc(*v));
}

}  // namespace

std::optional<FeuSweepParams> ParseFeuSweep(const QString& u1, const QString& u2, const QString& du,
                                            const QString& readings) {
    const std::optional<int> a = IntegerPart(u1), b = IntegerPart(u2), step = IntegerPart(du),
                             n = IntegerPart(readings);
    if (!a || !b || !step || !n) return std::nullopt;
    if (!(*a < *b && *a<kFeuMaxVolts&& * b <= kFeuMaxVolts&& * step> 0 && *step <= kFeuMaxStep &&
          *n >= 1))
        return std::nullopt;
    return FeuSweepParams{*a, *b, *step, *n};
}

std::string FormatFeuTable(const FeuPoints& points) {
    std::string text;
    char line[128];
    for (const auto& [volts, count] : points) {
        std::snprintf(line, sizeof line, "Uфэу=%.0f(В) Счёт=%.0f(имп/сек)\r\n", double(volts),
                      double(count));
        text += line;
    }
    return text;
}

std::string FeuLasText(const FeuPoints& points) {
    std::string text = FormatLasHeader("SEC", 1.0, double(points.size()), 1.0, kLasNullValue,
                                       "TIME.SEC\r\n   Ufeu\r\n   Nfeu\r\n") +
                       "\r\n";
    char row[96];
    unsigned k = 0;
    for (const auto& [volts, count] : points) {
        std::snprintf(row, sizeof row, "%u %.0f %.0f\r\n", ++k, double(volts), double(count));
        text += row;
    }
    return text;
}

bool WriteFeuLas(const std::filesystem::path& path, const FeuPoints& points) {
    const std::string bytes = grafon::ToCp1251(FeuLasText(points));
    return grafon::SaveWholeFile(path, bytes);
}
