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
// keeps inside the mnemonic, and read back as dots. A reader splits a header
// line at its last colon, so a name's colons (":PP1") are written as broken
// bars '¦' (0xA6), in the mnemonic and in the description alike, and read
// back as colons. Blanks, which would end the mnemonic too, are written as
// '_'; the description keeps them. A '~' begins a section and a line whose
// first character is '#' is a comment, so a name's tildes are written as
// not signs '¬' (0xAC), in the mnemonic and in the description alike (a
// loader looking for "~A" anywhere would take a curve line for the data
// section), and read back as tildes; a mnemonic's leading '#' is written
// as the number sign '№' (0xB9), and the description keeps the '#', which
// is what the name is read back from.
std::string LasMnemonic(std::string_view name);
std::string LasDescription(std::string_view name);
std::string NameOfLasMnemonic(std::string_view mnemonic);

// The name of a curve line's curve: its mnemonic (the text before the unit's
// full stop) read back, or the description when that is the exact name the
// mnemonic was made of (a name with blanks), as the program writes its
// curve lines.
std::string LasCurveName(std::string_view mnemonic, std::string_view description);

// text: the file's bytes (Windows-1251). The data section "~A" is the last:
// a section after it is an error.
LasLog ParseLas(std::string_view text);
LasLog ReadLasFile(const std::filesystem::path& file);
