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
    std::vector<std::string> curves;  // names (NameOfLasMnemonic), UTF-8, the index first
    std::vector<std::vector<double>> rows;
};

// A LAS mnemonic ends at its first '.', so a name's own dots ("P,ед.ацп")
// are written as middle dots '·' (Windows-1251 0xB7), which every LAS reader
// keeps inside the mnemonic, and read back as dots. Blanks, which would end
// the mnemonic too, are written as '_' and read back as they are.
std::string LasMnemonic(std::string_view name);
std::string NameOfLasMnemonic(std::string_view mnemonic);

// text: the file's bytes (Windows-1251). The data section "~A" is the last:
// a section after it is an error.
LasLog ParseLas(std::string_view text);
LasLog ReadLasFile(const std::filesystem::path& file);
