// shards: 3 tables
// Every single fault of the line, from an instrument that starts armed, on
// every simulated instrument with a two-step clear (see clear_fault_table.h).
#include "link/clear_fault_table.h"

namespace {

TEST(MemoryClearTable, EverySingleFaultFromArmedIsToldWhatHappened) {
    cleartable::RunSingleFaultTable(devsim::ClearStart::Armed);
}

}  // namespace
