// shards: 3 tables
// Every single fault of the line, from an instrument that starts armed, on
// every simulated instrument with a two-step clear (see clear_fault_table.h).
#include "link/clear_fault_table.h"

namespace {

TEST(MemoryClearTable, EverySingleFaultFromArmedIsToldWhatHappened) {
    // Deaf, buffered and acted on at once while busy.
    cleartable::RunSingleFaultTable(devsim::ClearStart::Armed, false,
                                    {{28612, 2116, 460}, {28612, 2116, 460}, {28612, 2116, 460}});
}

}  // namespace
