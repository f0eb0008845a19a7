#pragma once
// An AGL curve, as the independent reader takes it from the files, against
// the records of the time curve it was written from: the index line's begin
// on the first record, its step the one expected, its end begin plus as many
// steps as the data file holds values less one, and each value the record
// standing at its step (the curve's null value where none stands), every
// record in the file. An empty step takes the one the index line gives.

#include <gtest/gtest.h>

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

}  // namespace testsupport
