// shards: 3 tables
// Every single fault of the line, from an instrument that starts sending, on
// every simulated instrument with a two-step clear (see clear_fault_table.h).
#include "link/clear_fault_table.h"

namespace {

TEST(MemoryClearTable, EverySingleFaultFromSendingIsToldWhatHappened) {
    // Deaf, buffered and acted on at once while busy.
    cleartable::RunSingleFaultTable(devsim::ClearStart::Sending, false,
                                    {{28612, 1380, 414}, {28612, 1380, 414}, {28612, 1380, 414}});
}

}  // namespace
