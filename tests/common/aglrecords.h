#pragma once
// An AGL curve, as the independent reader takes it from the files, against
// the records of the time curve it was written from: the index line's begin
// on the first record, its step the one expected, its end begin plus as many
// steps as the data file holds values less one, and each value the record
// standing at its step (the curve's null value where none stands), every
// record in the file. An empty step takes the one the index line gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "common/support.h"
#include "grafon/data.h"

namespace testsupport {

inline std::string Hundredths(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", std::fabs(v) < 0.005 ? 0.0 : v);
    return text;
}

// What an AGL data file holds where no record stands: the program's null.
inline float AglNull() {
    uint32_t bits = DATA::kNoValueBits;
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// The records of a time curve by their instant in hundredths of a second.
inline std::map<long long, float> RecordsByHundredth(DATA& curve) {
    std::map<long long, float> records;
    for (unsigned long i = 1; i < curve.NumbElements(); ++i) {
        float v;
        std::memcpy(&v, curve.GetData(i, 1), 4);
        records.emplace(std::llround(double(curve.GetIndex(i, 1)) * 6000.0), v);
    }
    return records;
}

inline void ExpectAglRecords(const AglCurve& agl, const std::map<long long, float>& records,
                             const std::string& step) {
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(agl.kind, 44);
    if (!step.empty()) {
        EXPECT_EQ(agl.step, step);
    }
    EXPECT_EQ(agl.begin, Hundredths(double(records.begin()->first) / 100));
    const double begin = std::stod(agl.begin), end = std::stod(agl.end), st = std::stod(agl.step);
    ASSERT_GT(st, 0);
    ASSERT_FALSE(agl.samples.empty());
    // The index line and the data file agree, and the newest record is in.
    EXPECT_EQ(agl.end, Hundredths(begin + double(agl.samples.size() - 1) * st));
    EXPECT_NEAR(end, double(records.rbegin()->first) / 100, st / 2);
    size_t held = 0;
    for (size_t c = 0; c < agl.samples.size(); ++c) {
        const auto at = records.find(std::llround((begin + double(c) * st) * 100));
        if (at == records.end()) {
            EXPECT_EQ(agl.samples[c], AglNull()) << "value " << c << ", where no record stands";
            continue;
        }
        ++held;
        EXPECT_EQ(agl.samples[c], at->second) << "value " << c << " at " << begin + double(c) * st;
    }
    EXPECT_EQ(held, records.size()) << "every record is in the file";
}

inline void ExpectAglRecords(const AglCurve& agl, DATA& curve, const std::string& step) {
    ExpectAglRecords(agl, RecordsByHundredth(curve), step);
}

// What a depth AGL curve read back holds of its records.
struct AglDepthCount {
    size_t records = 0;
    size_t held = 0;    // records whose value stands at their own depth
    size_t shared = 0;  // records at a depth step that other records share
    size_t groups = 0;  // the steps they share
};

// A depth AGL curve, as the independent reader takes it, against the depth
// curve it was written from: each record stands at a step within half the
// index line's hundredth of its depth, the first at begin and the deepest at
// end; a step holds the last record measured there (the highest element),
// and a step no record stands at the null value. Records sharing a step with
// others are counted, for the export's message to be checked against.
inline AglDepthCount ExpectAglDepthRecords(const AglCurve& agl, DATA& curve) {
    AglDepthCount n;
    EXPECT_EQ(agl.kind, 11);
    const double begin = std::stod(agl.begin), st = std::stod(agl.step);
    EXPECT_GT(st, 0);
    if (!(st > 0) || agl.samples.empty()) return n;
    EXPECT_EQ(agl.end, Hundredths(begin + double(agl.samples.size() - 1) * st));
    // By step: the last record measured there, and how many stand there.
    std::map<long long, std::pair<unsigned long, size_t>> at;
    double least = HUGE_VAL, greatest = -HUGE_VAL;
    for (unsigned long i = 1; i < curve.NumbElements(); ++i) {
        const double x = double(curve.GetIndex(i, 1));
        least = std::min(least, x), greatest = std::max(greatest, x);
        const long long c = std::llround((x - begin) / st);
        EXPECT_NEAR(begin + double(c) * st, x, 0.0051) << "record " << i << " off its step";
        auto& slot = at[c];
        slot.first = std::max(slot.first, i);
        ++slot.second;
        ++n.records;
    }
    EXPECT_NEAR(begin, least, 0.0051) << "the file starts at the least depth";
    EXPECT_NEAR(begin + double(agl.samples.size() - 1) * st, greatest, 0.0051)
        << "the file ends at the greatest depth";
    for (size_t c = 0; c < agl.samples.size(); ++c) {
        const auto slot = at.find((long long)c);
        if (slot == at.end()) {
            EXPECT_EQ(agl.samples[c], AglNull()) << "value " << c << ", where no record stands";
            continue;
        }
        float v;
        std::memcpy(&v, curve.GetData(slot->second.first, 1), 4);
        EXPECT_EQ(agl.samples[c], v) << "value " << c << " at " << begin + double(c) * st;
        ++n.held;
        if (slot->second.second > 1) n.shared += slot->second.second, ++n.groups;
    }
    EXPECT_EQ(n.held, at.size()) << "a step past the file's end";
    return n;
}

}  // namespace testsupport
