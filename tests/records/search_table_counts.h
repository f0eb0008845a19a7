#pragma once
// What each of the search's virtual tables ends in, per instrument and way
// of listening while busy: rows, found under the instrument's own name, not
// found, and named wrongly by two forged answers. The tables assert these
// (search_fault_table.h, Tally::Expect); a change to the search or the
// simulator that moves them updates them in the same commit
// (ORVIK_SEARCH_COUNTS_PRINT=1 prints the rows of a run).

#include <cstddef>
#include <string_view>

struct TableCounts {
    const char* table;
    const char* model;
    const char* listening;
    size_t rows;
    size_t found;
    size_t notFound;
    size_t limit;
};

// clang-format off
inline constexpr TableCounts kSearchTableCounts[] = {
#include "records/search_table_counts.inc"
};
// clang-format on

inline const TableCounts* ExpectedCounts(std::string_view table, std::string_view model,
                                         std::string_view listening) {
    for (const TableCounts& c : kSearchTableCounts)
        if (c.table == table && c.model == model && c.listening == listening) return &c;
    return nullptr;
}
