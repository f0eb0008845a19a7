#pragma once
// The counting characteristic of the photomultiplier and what is made of
// it: the sweep's parameters as the user typed them, checked as the sweep
// uses them; the table text; the LAS file.

#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// (voltage in volts, mean count in pulses per second), in voltage order.
using FeuPoints = std::vector<std::pair<float, float>>;

// The sweep's parameters as the sweep uses them: the integer parts of the
// typed voltages and step, and the number of readings per step.
struct FeuSweepParams {
    int u1 = 0;
    int u2 = 0;
    int du = 0;
    int readings = 0;
    bool operator==(const FeuSweepParams&) const = default;
};

// The highest voltage the photomultiplier may be swept to.
inline constexpr int kFeuMaxVolts = 1900;
inline constexpr int kFeuMaxStep = 100;

// The typed texts (',' taken for '.'): accepted when U1 < U2, U1 < 1900,
// U2 <= 1900, 0 < dU <= 100 and at least one reading, all on the integer
// values the sweep steps by, so that a step below 1 volt (which would repeat
// U1 for ever) and no readings (a mean of nothing) are refused too.
std::optional<FeuSweepParams> ParseFeuSweep(const QString& u1, const QString& u2, const QString& du,
                                            const QString& readings);

// "Uфэу=%.0f(В) Счёт=%.0f(имп/сек)\r\n" for each point.
std::string FormatFeuTable(const FeuPoints& points);

// The characteristic as a LAS 2.0 text (UTF-8; the file is Windows-1251),
// indexed by the voltage: STRT and STOP the first and last voltage, STEP the
// sweep's step (0 when the points are not evenly spaced), the curves
// "INDEX.V" (described "Ufeu") and "Nfeu.CPS" and one row "U N" per point.
std::string FeuLasText(const FeuPoints& points);
// Writes it into a temporary file renamed over path; false when path was
// left as it was.
bool WriteFeuLas(const std::filesystem::path& path, const FeuPoints& points);
