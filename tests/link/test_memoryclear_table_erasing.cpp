// shards: 3 tables
// Every single fault of the line, from an instrument that starts erasing, on
// every simulated instrument with a two-step clear (see clear_fault_table.h).
#include "link/clear_fault_table.h"

namespace {

TEST(MemoryClearTable, EverySingleFaultFromErasingIsToldWhatHappened) {
    // Deaf, buffered and acted on at once while busy.
    cleartable::RunSingleFaultTable(devsim::ClearStart::Erasing, false,
                                    {{28612, 1426, 483}, {28612, 1334, 368}, {28612, 1265, 345}});
}

}  // namespace
