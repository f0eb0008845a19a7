// shards: 3 tables
// Every single fault of the line on the instruments whose clear is
// confirmed by their length read, from an instrument that starts idle and
// from one that starts erasing (see clear_fault_table.h). An instrument that
// acts on bytes while it erases answers the read during the erase the
// second half began, and the end of that erase comes beside its length.
#include "link/clear_fault_table.h"

namespace {

TEST(MemoryClearTable, EverySingleFaultOnAConfirmedClearFromIdleIsToldWhatHappened) {
    cleartable::RunSingleFaultTable(devsim::ClearStart::Idle, true,
                                    {{26124, 3150, 0}, {26124, 3024, 0}, {26124, 3024, 0}});
}

TEST(MemoryClearTable, EverySingleFaultOnAConfirmedClearFromErasingIsToldWhatHappened) {
    cleartable::RunSingleFaultTable(devsim::ClearStart::Erasing, true,
                                    {devsim::Listening::Deaf, devsim::Listening::Buffered},
                                    {{26124, 3318, 0}, {26124, 2940, 0}});
}

TEST(MemoryClearTable, EverySingleFaultOnAConfirmedClearFromErasingActedOnAtOnceIsToldWhatHappened) {
    cleartable::RunSingleFaultTable(devsim::ClearStart::Erasing, true,
                                    {devsim::Listening::Immediate}, {{26124, 3320, 0}});
}

}  // namespace
