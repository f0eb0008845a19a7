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
    const double first = points.empty() ? 0.0 : double(points.front().first);
    const double last = points.empty() ? 0.0 : double(points.back().first);
    // The sweep steps evenly; a characteristic whose points are not evenly
    // spaced has no step, which LAS writes as 0.
    double step = points.size() > 1 ? double(points[1].first - points[0].first) : 0.0;
    for (size_t i = 1; i < points.size(); ++i)
        if (std::fabs(double(points[i].first - points[i - 1].first) - step) > 1e-3) step = 0.0;
    // LAS 2.0 takes only DEPT, DEPTH, TIME or INDEX for the first curve: the
    // voltage is the index, named Ufeu in its description.
    std::string text = FormatLasHeader(
        "V", first, last, step, kLasNullValue,
        LasCurveLine("INDEX.V", "Ufeu U FEU", 2) + LasCurveLine("  Nfeu.CPS", "COUNT"));
    char row[96];
    for (const auto& [volts, count] : points) {
        std::snprintf(row, sizeof row, "\r\n%.0f %.0f", double(volts), double(count));
        text += row;
    }
    return text + "\r\n";
}

bool WriteFeuLas(const std::filesystem::path& path, const FeuPoints& points) {
    const std::string bytes = grafon::ToCp1251(FeuLasText(points));
    return grafon::SaveWholeFile(path, bytes);
}
