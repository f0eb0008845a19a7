#pragma once
// Reading the LAS 2.0 files the program writes (and others that keep to
// one line per step): the well section's range, step and null value, the
// curve mnemonics and the rows of the data section.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct LasLog {
    std::string error;  // empty when read
    std::string version;
    std::string indexUnit;  // the unit of STRT
    double start = 0;
    double stop = 0;
    double step = 0;
    double null = 0;
    std::vector<std::string> curves;  // mnemonics, UTF-8, the index first
    std::vector<std::vector<double>> rows;
};

// text: the file's bytes (Windows-1251).
LasLog ParseLas(std::string_view text);
LasLog ReadLasFile(const std::filesystem::path& file);
