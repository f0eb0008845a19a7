#pragma once
// Calibration files for the tests: paragraphs of (value, code) points
// written as the ".klb" format has them (codes with their fractions, as
// the dielectric table's ratios need).

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/support.h"
#include "grafon/cp1251.h"

namespace klbtest {

struct Paragraph {
    std::string name;
    std::vector<std::pair<double, double>> points;  // value, code
};

inline std::string KlbText(const std::string& chapter, const std::vector<Paragraph>& paragraphs) {
    std::string text = "################" + chapter + "################\r\n";
    for (const Paragraph& p : paragraphs) {
        text += "[" + p.name + "]\r\n";
        for (const auto& [value, code] : p.points) {
            char line[64];
            std::snprintf(line, sizeof line, "%.3f %.9g\r\n", value, code);
            text += line;
        }
    }
    return text;
}

inline void WriteKlb(const std::filesystem::path& file, const std::string& text) {
    testsupport::WriteFileBytes(file, grafon::ToCp1251(text));
}

// m pressure points: values 0, 2.5, 5 ... MPa, codes base + 1000 j.
inline Paragraph PressureParagraph(const std::string& name, int m, double base) {
    Paragraph p{name, {}};
    for (int j = 0; j < m; ++j) p.points.push_back({2.5 * j, base + 1000.0 * j});
    return p;
}

// A pressure calibration of q temperatures (codes 1000, 2000, ... at 20,
// 50, 80 ... °C) of m points each, keyed by the raw codes.
inline std::vector<Paragraph> PressureCalibration(int q, int m) {
    std::vector<Paragraph> out;
    Paragraph t{"ТемператураДавления", {}};
    for (int k = 0; k < q; ++k) {
        const double code = 1000.0 * (k + 1);
        out.push_back(PressureParagraph("Давление" + std::to_string(int(code)) + "ед", m,
                                        10000.0 + 100.0 * k));
        t.points.push_back({20.0 + 30.0 * k, code});
    }
    out.push_back(t);
    return out;
}

}  // namespace klbtest
