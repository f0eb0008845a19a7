// labels: memory
// The ДОНК-5.2 replay on plain arrays: the channels read at the seconds the
// schedule gives, the change of interval after its bytes, stuffing dropped,
// a second start, empty intervals, the end after the eighth interval, an
// excerpt read in its phase, and random and cut memories (a fixed seed)
// that must never be read past their end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "devsim/record_images.h"
#include "records/donk52records.h"

namespace {

using devsim::Donk52Interval;
using devsim::Donk52Recording;
using devsim::GaugeSample;

constexpr size_t kHead = 8 + 313;  // marker and header of a recording

// Codes that tell the second they were measured at and never run to 0x11 or
// 0xFF.
GaugeSample Signal(uint32_t second) {
    return {0x020000u + second, uint16_t(0x2000 + second), uint16_t(0x3000 + second),
            uint8_t(20 + second % 50), uint16_t(0x4000 + second)};
}

Donk52Recording RecordingOf(std::initializer_list<Donk52Interval> intervals) {
    Donk52Recording r;
    r.number = 9;
    std::copy(intervals.begin(), intervals.end(), r.schedule.begin());
    r.signal = Signal;
    return r;
}

Donk52Samples Replay(const std::vector<uint8_t>& dump, const Donk52Recording& r,
                     Donk52ReplayStart e = {}) {
    const std::array<uint8_t, 56> schedule = devsim::Donk52ScheduleBytes(r.schedule);
    return WalkDonk52Dump(dump, schedule, e);
}

std::vector<float> Minutes(std::initializer_list<uint32_t> seconds) {
    std::vector<float> out;
    for (uint32_t s : seconds) out.push_back(float(double(s) / 60));
    return out;
}

// D 3600 s, pressure every 10 s, temperature every 60 s, voltage every
// 180 s: 1800 + 120 + 20 bytes. Every channel is read at its seconds; after
// the interval's bytes the next interval starts at its second 0, however
// far the seconds had come (here 3591: the last pressure sample was at
// 3590).
TEST(Donk52Records, ChannelsAtTheirSecondsAndTheNextInterval) {
    const Donk52Recording r =
        RecordingOf({{3600, 10, 60, 0, 180}, {100, 0, 0, 20, 0}, {0, 0, 0, 0, 0}});
    EXPECT_EQ(devsim::Donk52IntervalBytes(r.schedule[0]), 1940u);
    const std::vector<uint8_t> dump = devsim::Donk52Dump({r});
    ASSERT_EQ(dump.size(), kHead + 1940 + 10);
    EXPECT_EQ(dump[8], 9);
    const Donk52Samples s = Replay(dump, r);
    EXPECT_EQ(s.markers, 1u);
    EXPECT_EQ(s.stuffing, 0u);
    ASSERT_EQ(s.pressureCode.size(), 360u);
    ASSERT_EQ(s.temperatureCode.size(), 60u);
    ASSERT_EQ(s.voltage.size(), 20u);
    for (uint32_t k = 0; k < 360; ++k) {
        ASSERT_EQ(s.pressureCode[k], Signal(10 * k).pressureCode) << k;
        ASSERT_EQ(s.pressureTemperatureCode[k], Signal(10 * k).pressureTemperatureCode) << k;
        ASSERT_EQ(s.pressureMinutes[k], float(10.0 * k / 60)) << k;
    }
    for (uint32_t k = 0; k < 60; ++k) {
        ASSERT_EQ(s.temperatureCode[k], Signal(60 * k).temperatureCode) << k;
        ASSERT_EQ(s.temperatureMinutes[k], float(60.0 * k / 60)) << k;
    }
    for (uint32_t k = 0; k < 20; ++k)
        ASSERT_FLOAT_EQ(s.voltage[k], Signal(180 * k).voltage * 0.1f) << k;
    // Interval 1 from the replay's second 3591 on, with the values the tool
    // measured from its second 3600 on.
    EXPECT_EQ(s.locatorMinutes, Minutes({3591, 3611, 3631, 3651, 3671}));
    EXPECT_EQ(s.locator, (std::vector<uint16_t>{0x4000 + 3600, 0x4000 + 3620, 0x4000 + 3640,
                                                0x4000 + 3660, 0x4000 + 3680}));
    // One "Время" point a second, the last one in the second the data end.
    EXPECT_EQ(s.minutes.size(), 3591u + 81);
    EXPECT_EQ(s.minutes.back(), float(3671.0 / 60));
}

// Seven 0x11 or 0xFF at the start of a second were followed by a 0x00 the
// replay drops; an empty table in the header (all 0xFF) is stuffed too.
TEST(Donk52Records, StuffingIsDropped) {
    struct Case {
        const char* what;
        uint8_t run;
        bool emptyTable;
        uint32_t stuffing;
    };
    const Case cases[] = {{"0x11 in the data", 0x11, false, 1},
                          {"0xFF in the data", 0xFF, false, 1},
                          {"0xFF in the data and an empty table", 0xFF, true, 37}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Pressure and temperature every second: 7 bytes; second 2 is all
        // run bytes.
        Donk52Recording r = RecordingOf({{5, 1, 1, 0, 0}});
        const uint32_t p24 = c.run * 0x010101u;
        const uint16_t p16 = uint16_t(c.run * 0x0101);
        r.signal = [&](uint32_t second) {
            return second == 2 ? GaugeSample{p24, p16, p16, 0, 0} : Signal(second);
        };
        if (c.emptyTable) r.calibration.fill(0xFF);
        const std::vector<uint8_t> dump = devsim::Donk52Dump({r});
        ASSERT_EQ(dump.size(), kHead + 35 + c.stuffing);
        const std::vector<uint8_t> before = dump;
        const Donk52Samples s = Replay(dump, r);
        EXPECT_EQ(dump, before);
        EXPECT_EQ(s.stuffing, c.stuffing);
        ASSERT_EQ(s.pressureCode.size(), 5u);
        EXPECT_EQ(s.pressureCode[2], p24);
        EXPECT_EQ(s.pressureTemperatureCode[2], p16);
        EXPECT_EQ(s.temperatureCode[2], p16);
        for (uint32_t k : {0u, 1u, 3u, 4u}) {
            EXPECT_EQ(s.pressureCode[k], Signal(k).pressureCode) << k;
            EXPECT_EQ(s.temperatureCode[k], Signal(k).temperatureCode) << k;
        }
    }
}

// A second start restarts the schedule at interval 0, second 0, while the
// time runs on; an interval with no channel takes one second; the replay
// ends after the eighth interval, whatever follows.
TEST(Donk52Records, StartsEmptyIntervalsAndTheEnd) {
    const std::initializer_list<Donk52Interval> schedule = {
        {4, 2, 0, 0, 0}, {100, 0, 0, 0, 0}, {2, 1, 0, 0, 0}};
    Donk52Recording first = RecordingOf(schedule);
    first.seconds = 3;  // switched off after 3 s
    const Donk52Recording second = RecordingOf(schedule);
    const Donk52Samples s = Replay(devsim::Donk52Dump({first, second}), second);
    EXPECT_EQ(s.markers, 2u);
    // 0 and 2 of the first; the second from 3 s: 0 and 2 of interval 0, its
    // empty interval 1 at 6 s, interval 2 at 7 and 8 s.
    EXPECT_EQ(s.pressureMinutes, Minutes({0, 2, 3, 5, 7, 8}));
    EXPECT_EQ(s.pressureCode,
              (std::vector<uint32_t>{Signal(0).pressureCode, Signal(2).pressureCode,
                                     Signal(0).pressureCode, Signal(2).pressureCode,
                                     Signal(104).pressureCode, Signal(105).pressureCode}));
    EXPECT_EQ(s.minutes.size(), 9u);

    // Eight intervals of two pressure samples, then bytes the replay never
    // reads: sixteen samples and one second more, in which interval 8 opens.
    Donk52Recording eight = RecordingOf({});
    eight.schedule.fill({2, 1, 0, 0, 0});
    std::vector<uint8_t> dump = devsim::Donk52Dump({eight});
    dump.insert(dump.end(), 50, 0x22);
    const Donk52Samples e = Replay(dump, eight);
    EXPECT_EQ(e.pressureCode.size(), 16u);
    EXPECT_EQ(e.minutes.size(), 17u);
}

// An excerpt from the middle of interval 1 replays as the same stretch of
// the whole recording, from 0; the replay clears the excerpt values as it
// uses them.
TEST(Donk52Records, ExcerptKeepsItsPhase) {
    const Donk52Recording r =
        RecordingOf({{10, 1, 0, 0, 0}, {20, 2, 4, 0, 0}, {10, 0, 0, 1, 0}, {6, 3, 0, 0, 3}});
    const std::vector<uint8_t> dump = devsim::Donk52Dump({r});
    const Donk52Samples whole = Replay(dump, r);
    // Interval 1 from its second 6: 3 pressure and 2 temperature samples
    // gone (19 bytes); 10 + 6 = 16 s of the recording.
    std::vector<uint8_t> excerpt(dump.begin(), dump.begin() + kHead);
    excerpt.insert(excerpt.end(), dump.begin() + kHead + 50 + 19, dump.end());
    const Donk52Samples part = Replay(excerpt, r, {19, 1, 60, 6});
    // The whole's times from 16 s on, moved to start at 0.
    auto from = [](const std::vector<float>& minutes, long start) {
        std::vector<float> out;
        for (float m : minutes) {
            const long second = std::lround(double(m) * 60);
            if (second >= start) out.push_back(float(double(second - start) / 60));
        }
        return out;
    };
    const long start = 16;
    EXPECT_EQ(part.pressureMinutes, from(whole.pressureMinutes, start));
    EXPECT_EQ(part.temperatureMinutes, from(whole.temperatureMinutes, start));
    EXPECT_EQ(part.locatorMinutes, from(whole.locatorMinutes, start));
    EXPECT_EQ(part.voltageMinutes, from(whole.voltageMinutes, start));
    EXPECT_EQ(part.locator, whole.locator);
    EXPECT_EQ(part.voltage, whole.voltage);
    EXPECT_EQ(part.excerpt.interval, 0u);
    EXPECT_EQ(part.excerpt.second, 0u);
    EXPECT_EQ(part.excerpt.intervalBytes, 0u);
    EXPECT_FALSE(part.pressureCode.empty());
}

// A memory cut anywhere after its header replays as the first part of the
// whole; random memories with random schedules replay without reading past
// their end (each a buffer of its own size) and with every sample at a
// second of the replay.
TEST(Donk52Records, CutAndRandomMemories) {
    std::mt19937 rng(20261214);
    const Donk52Recording r = RecordingOf({{60, 1, 2, 3, 5}, {40, 4, 0, 1, 0}, {30, 0, 7, 0, 1}});
    const std::vector<uint8_t> dump = devsim::Donk52Dump({r});
    const Donk52Samples whole = Replay(dump, r);
    auto isPrefix = [](const auto& part, const auto& all) {
        return part.size() <= all.size() && std::equal(part.begin(), part.end(), all.begin());
    };
    for (int k = 0; k < 300; ++k) {
        const size_t cut = std::uniform_int_distribution<size_t>(kHead, dump.size())(rng);
        const std::vector<uint8_t> d(dump.begin(), dump.begin() + std::ptrdiff_t(cut));
        const Donk52Samples s = Replay(d, r);
        ASSERT_TRUE(isPrefix(s.pressureCode, whole.pressureCode)) << cut;
        ASSERT_TRUE(isPrefix(s.temperatureCode, whole.temperatureCode)) << cut;
        ASSERT_TRUE(isPrefix(s.locator, whole.locator)) << cut;
        ASSERT_TRUE(isPrefix(s.voltage, whole.voltage)) << cut;
        ASSERT_TRUE(isPrefix(s.minutes, whole.minutes)) << cut;
    }
    // Cut inside the marker and the header too.
    for (size_t cut = 0; cut <= kHead + 8; ++cut) {
        const std::vector<uint8_t> d(dump.begin(), dump.begin() + std::ptrdiff_t(cut));
        EXPECT_TRUE(Replay(d, r).pressureCode.size() <= 1) << cut;
    }

    std::uniform_int_distribution<int> byte(0, 255), pick(0, 9);
    for (int k = 0; k < 300; ++k) {
        std::vector<uint8_t> d;
        const size_t size = std::uniform_int_distribution<size_t>(0, 3000)(rng);
        while (d.size() < size) {
            switch (pick(rng)) {
                case 0:  // a start
                    d.insert(d.end(), 8, 0x11);
                    break;
                case 1:  // a stuffed run, whole or cut
                case 2: {
                    const uint8_t b = pick(rng) < 5 ? 0x11 : 0xFF;
                    d.insert(d.end(), size_t(pick(rng)), b);
                    if (pick(rng) < 7) d.push_back(0);
                    break;
                }
                default:
                    for (int n = 0; n < 20; ++n) d.push_back(uint8_t(byte(rng)));
            }
        }
        d.resize(size);
        std::array<uint8_t, 56> schedule{};
        for (uint8_t& b : schedule) b = uint8_t(byte(rng));
        for (size_t i = 0; i < 8; ++i) schedule[7 * i] = 0;  // durations below 65536 s
        const Donk52ReplayStart e = {uint32_t(pick(rng)), uint32_t(pick(rng) % 9),
                                 pick(rng) < 5 ? 0xFFFFFFFFu : uint32_t(byte(rng)),
                                 uint32_t(pick(rng))};
        const Donk52Samples s = WalkDonk52Dump(d, schedule, e);
        ASSERT_EQ(s.pressureCode.size(), s.pressureMinutes.size());
        ASSERT_EQ(s.pressureTemperatureCode.size(), s.pressureMinutes.size());
        ASSERT_EQ(s.temperatureCode.size(), s.temperatureMinutes.size());
        ASSERT_EQ(s.locator.size(), s.locatorMinutes.size());
        ASSERT_EQ(s.voltage.size(), s.voltageMinutes.size());
        ASSERT_TRUE(std::is_sorted(s.minutes.begin(), s.minutes.end()));
        const size_t read = 5 * s.pressureCode.size() + 2 * s.temperatureCode.size() +
                            2 * s.locator.size() + s.voltage.size();
        ASSERT_LE(read + s.stuffing, d.size());
        if (!s.pressureMinutes.empty()) {
            ASSERT_LE(s.pressureMinutes.back(), s.minutes.back());
        }
    }
}

}  // namespace
