// shards: 3 tables
// Every single fault of the line, from an instrument that starts sending, on
// every simulated instrument with a two-step clear (see clear_fault_table.h).
#include "link/clear_fault_table.h"

namespace {

TEST(MemoryClearTable, EverySingleFaultFromSendingIsToldWhatHappened) {
    cleartable::RunSingleFaultTable(devsim::ClearStart::Sending);
}

}  // namespace
