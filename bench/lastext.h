#pragma once
// The text of a LAS file of one-second rows on 8 curves (TIME and C0 … C7,
// CR LF line ends), the values drifting in steps of 0.001 and repeating
// every 997 rows, as the LAS load benchmarks read it.

#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>

// Rows are added while there are fewer than `rows` of them and the text is
// shorter than `bytes`.
inline std::string OneSecondLasText(size_t rows, size_t bytes) {
    std::string las =
        "~VERSION INFORMATION\r\n~WELL INFORMATION\r\n  NULL.   -9999.99  :   NULL VALUE\r\n"
        "~CURVE INFORMATION\r\n  TIME.SEC\r\n";
    for (int c = 0; c < 8; ++c) las += "  C" + std::to_string(c) + ".\r\n";
    las += "~A\r\n";
    if (bytes != std::numeric_limits<size_t>::max()) las.reserve(bytes + 256);
    char row[256];
    for (size_t s = 0; s < rows && las.size() < bytes; ++s) {
        int n = std::snprintf(row, sizeof row, "%zu", s);
        for (int c = 0; c < 8; ++c)
            n += std::snprintf(row + n, sizeof row - size_t(n), "     %.3f",
                               20.0 + c + double(s % 997) * 0.001);
        las.append(row, size_t(n));
        las += "\r\n";
    }
    return las;
}

// That many rows.
inline std::string OneSecondLasRows(size_t rows) {
    return OneSecondLasText(rows, std::numeric_limits<size_t>::max());
}

// Whole rows until the text reaches `bytes` (the last row may pass it).
inline std::string OneSecondLasOfBytes(size_t bytes) {
    return OneSecondLasText(std::numeric_limits<size_t>::max(), bytes);
}
