// labels: thread
// Which hooks of a series run is kept per thread: a series read through its
// hooks on one thread while another thread is inside one of them answers
// through the hooks on both, and a hook calling into another series and
// back gets the stored records only of the operation it runs itself.

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "float_series.h"
#include "grafon/data.h"

namespace {

float hookedValue = 99;

// A hook that stays inside until it is let go, once: the call of the first
// thread waits there while another thread reads the same series.
struct Held {
    std::promise<void> inside, letGo;
    std::shared_future<void> released{letGo.get_future().share()};
    std::thread::id holder;
};
Held* held = nullptr;

void* HoldingValue(DATA* s, unsigned long i) {
    if (std::this_thread::get_id() == held->holder) {
        held->inside.set_value();
        held->released.wait();
        return s->GetData(i, 1);  // its own operation: the stored record
    }
    return &hookedValue;
}

TEST(DataHookThreads, AHookRunningOnOneThreadLeavesTheOtherThreadsCallsHooked) {
    FloatSeries s{"held"};
    s.Add(1, 10);
    Held h;
    held = &h;
    s.Hooks.GetData = HoldingValue;
    std::future<float> first = std::async(std::launch::async, [&] {
        h.holder = std::this_thread::get_id();
        return FloatSeries::Float(s.GetData(1UL, 1));
    });
    h.inside.get_future().wait();
    // The first thread is inside the hook of this very slot and series.
    EXPECT_FALSE(s.Hooks.Running(SeriesHooks::kGetData));
    EXPECT_EQ(FloatSeries::Float(s.GetData(1UL, 1)), 99.0f);
    h.letGo.set_value();
    EXPECT_EQ(first.get(), 10.0f);
    EXPECT_FALSE(s.Hooks.Running(SeriesHooks::kGetData));
    held = nullptr;
}

FloatSeries* other = nullptr;

// The value hook of a series that reads the other series (through its
// hooks), which reads this one back.
void* ValueThroughOther(DATA*, unsigned long i) {
    return other->GetData(i, 1);
}
FloatSeries* backTo = nullptr;
void* ValueBack(DATA*, unsigned long i) {
    return backTo->GetData(i, 1);
}
float IndexHook(DATA*, unsigned long) {
    return -1;
}
void* ThrowingValue(DATA*, unsigned long) {
    throw std::runtime_error("no value");
}

TEST(DataHookThreads, AHookCallingBackThroughAnotherSeriesGetsOnlyItsOwnOperationStored) {
    FloatSeries a{"a"}, b{"b"};
    a.Add(1, 10);
    b.Add(1, 20);
    backTo = &a;
    other = &b;
    a.Hooks.GetData = ValueThroughOther;
    b.Hooks.GetData = ValueBack;
    a.Hooks.GetIndex = IndexHook;
    // a's hook reads b through b's hook, which reads a: a's value hook runs
    // already, so a's stored value comes back.
    EXPECT_EQ(FloatSeries::Float(a.GetData(1UL, 1)), 10.0f);
    // b first: b's hook reads a through a's hook, which reads b stored.
    EXPECT_EQ(FloatSeries::Float(b.GetData(1UL, 1)), 20.0f);
    // Another slot of the same series is not running.
    EXPECT_EQ(a.GetIndex(1UL, 1), -1.0f);

    // A hook that throws leaves nothing running behind.
    b.Hooks.GetData = ThrowingValue;
    EXPECT_THROW(a.GetData(1UL, 1), std::runtime_error);
    for (const FloatSeries* s : {&a, &b})
        for (int slot = SeriesHooks::kNumbElements; slot <= SeriesHooks::kGetIndex; ++slot)
            EXPECT_FALSE(s->Hooks.Running(SeriesHooks::Slot(slot))) << slot;
    b.Hooks.GetData = nullptr;
    EXPECT_EQ(FloatSeries::Float(a.GetData(1UL, 1)), 20.0f);
    backTo = other = nullptr;
}

}  // namespace
