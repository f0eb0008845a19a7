// labels: memory
// The defectoscope frame walks on plain arrays, over memories built by the
// simulator's frame builders: where every half-sample lands in time, which
// channels each interval records, separators, skipped records, the ОРП
// models' single frames, ФЕЛ-НМ-АС's H, and the time of the last frame of a
// full memory. Probe values that are equal across a half-sample resample to
// themselves, so a vector shows which frame it came from.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "devsim/record_images.h"
#include "records/defectoscoperecords.h"

namespace {

using devsim::FelFrame;
using devsim::FelImage;
using devsim::FelLayout;

// Frame k: every big probe 1000 + 10 k (+1 in the second half-sample),
// every small probe 500 + 10 k (+1); the codes follow k.
FelFrame Flat(size_t k) {
    FelFrame f;
    f.pressureCode = uint32_t(20000 + k);
    f.temperatureCode = uint16_t(1500 + k);
    f.pressureTemperatureCode = uint16_t(1600 + k);
    for (int h = 0; h < 2; ++h) {
        f.halves[size_t(h)].big.assign(27, int32_t(1000 + 10 * k) + h);
        f.halves[size_t(h)].small.assign(27, int32_t(500 + 10 * k) + h);
        f.halves[size_t(h)].h = uint32_t(300 + 10 * k) + uint32_t(h);
    }
    return f;
}

FelImage Image(FelLayout layout, size_t frames, devsim::FelSetup setup = {0, 3600, 7, 0, 0, 0}) {
    FelImage image;
    image.layout = layout;
    image.number = 9;
    image.setup = setup;
    for (size_t k = 0; k < frames; ++k) image.frames.push_back(Flat(k));
    return image;
}

DefectoscopeSamples Walk(const FelImage& image, DefectoscopeFrames frames, uint32_t skip = 0) {
    const std::vector<uint8_t> dump = devsim::FelDump(image);
    return WalkDefectoscopeDump(dump, frames, skip);
}

// Channel c of vector r of records with n channels.
float At(const std::vector<float>& records, size_t n, size_t r, size_t c) {
    return records[r * (n + 1) + 1 + c];
}
float IndexOf(const std::vector<float>& records, size_t n, size_t r) {
    return records[r * (n + 1)];
}

TEST(DefectoscopeRecords, FelAIntervalsPlaceHalfSamplesAndGateChannels) {
    // Interval 1: an hour of every channel; 10 minutes' pause; interval 2
    // records the big probe only.
    const size_t frames = 3605;
    const DefectoscopeSamples s = Walk(Image(FelLayout::FelA, frames, {0, 3600, 7, 600, 600, 2}),
                                       DefectoscopeFrames::FelA);
    ASSERT_EQ(s.minutes.size(), 2 * frames);
    for (size_t k : {size_t(0), size_t(1), size_t(1800), size_t(3599)}) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(s.minutes[2 * k], float(k / 60.0));
        EXPECT_FLOAT_EQ(s.minutes[2 * k + 1], float(k / 60.0 + 1 / 120.0));
        EXPECT_FLOAT_EQ(s.time[2 * k + 1], s.minutes[2 * k + 1]);
    }
    // After frame 3599 the pause: from 60 to 70 minutes.
    EXPECT_FLOAT_EQ(s.minutes[2 * 3600], 70.0f);
    EXPECT_FLOAT_EQ(s.minutes[2 * 3604 + 1], float(70 + 4 / 60.0 + 1 / 120.0));

    // Temperature and pressure twice a frame in interval 1 only.
    ASSERT_EQ(s.gaugeMinutes.size(), 2 * 3600u);
    EXPECT_EQ(s.pressureCode[2 * 17], 20017u);
    EXPECT_EQ(s.pressureCode[2 * 17 + 1], 20017u);
    EXPECT_EQ(s.temperatureCode[2 * 17 + 1], 1517u);
    EXPECT_EQ(s.pressureTemperatureCode[2 * 17], 1617u);
    EXPECT_FLOAT_EQ(s.gaugeMinutes.back(), float(3599 / 60.0 + 1 / 120.0));

    // Interval 2 fills only "БД".
    ASSERT_EQ(s.BigCount(), 2 * frames);
    ASSERT_EQ(s.SmallCount(), 2 * 3600u);
    EXPECT_FLOAT_EQ(IndexOf(s.big, 100, 2 * 3600), 70.0f);
    for (size_t c : {0, 50, 99}) {
        EXPECT_NEAR(At(s.big, 100, 2 * 3602, c), 1000 + 36020, 0.5) << c;
        EXPECT_NEAR(At(s.big, 100, 2 * 3602 + 1, c), 1000 + 36021, 0.5) << c;
        EXPECT_NEAR(At(s.small, 50, 2 * 5 + 1, c / 2), 500 + 51, 0.05) << c;
    }
    EXPECT_TRUE(s.h.empty());
}

TEST(DefectoscopeRecords, ChannelBytesAndSeparatorsAndSkippedRecords) {
    {
        SCOPED_TRACE("channels 6: no temperature or pressure");
        const DefectoscopeSamples s =
            Walk(Image(FelLayout::FelA, 5, {0, 3600, 6, 0, 0, 0}), DefectoscopeFrames::FelA);
        EXPECT_TRUE(s.gaugeMinutes.empty());
        EXPECT_EQ(s.BigCount(), 10u);
        EXPECT_EQ(s.SmallCount(), 10u);
    }
    {
        SCOPED_TRACE("seven 0x11 at offset 40 of frame 2's place");
        FelImage image = Image(FelLayout::FelA, 4);
        image.separators.push_back({2, 40});
        const DefectoscopeSamples s = Walk(image, DefectoscopeFrames::FelA);
        ASSERT_EQ(s.minutes.size(), 8u);
        EXPECT_FLOAT_EQ(s.minutes[4], float(2 / 60.0));  // no time for the separator
        EXPECT_NEAR(At(s.big, 100, 4, 0), 1020, 0.5);    // frame 2 read from its new place
        EXPECT_NEAR(At(s.big, 100, 7, 0), 1031, 0.5);
    }
    struct Skip {
        const char* what;
        FelLayout layout;
        DefectoscopeFrames frames;
        float firstTime;
    };
    for (const Skip& c : {Skip{"ФЕЛ-А", FelLayout::FelA, DefectoscopeFrames::FelA, 10 / 60.0f},
                          Skip{"ФЕЛ-ОРП", FelLayout::Orp, DefectoscopeFrames::Orp, 0.0f}}) {
        SCOPED_TRACE(c.what);
        const DefectoscopeSamples s = Walk(Image(c.layout, 3), c.frames, 10);
        ASSERT_FALSE(s.time.empty());
        EXPECT_FLOAT_EQ(s.minutes[0], 0.0f);
        EXPECT_FLOAT_EQ(s.time[0], c.firstTime);
    }
    {
        SCOPED_TRACE("ФЕЛ-А: the skipped records end interval 1");
        const DefectoscopeSamples s =
            Walk(Image(FelLayout::FelA, 2, {0, 4, 7, 60, 60, 0}), DefectoscopeFrames::FelA, 4);
        // Four records of 1 s and the pause of a minute have passed.
        EXPECT_FLOAT_EQ(s.time[0], float(4 / 60.0 + 1.0));
        EXPECT_TRUE(s.gaugeMinutes.empty());  // t is past the end of interval 1
    }
}

TEST(DefectoscopeRecords, OrpFramesAndNmAsHalfSamples) {
    {
        SCOPED_TRACE("ФЕЛ-ОРП1: one 27-value vector per frame, 0.5 s each");
        FelImage image = Image(FelLayout::Orp, 6);
        for (int c = 0; c < 27; ++c) {
            image.frames[3].halves[0].big[size_t(c)] = -c * 1000;
            image.frames[3].halves[0].small[size_t(c)] = c + 8388000;
        }
        const DefectoscopeSamples s = Walk(image, DefectoscopeFrames::Orp);
        ASSERT_EQ(s.minutes.size(), 6u);
        EXPECT_FLOAT_EQ(s.minutes[5], float(5 / 120.0));
        ASSERT_EQ(s.BigCount(), 6u);
        ASSERT_EQ(s.SmallCount(), 6u);
        EXPECT_EQ(s.gaugeMinutes.size(), 6u);
        for (size_t c : {0, 13, 26}) {
            EXPECT_EQ(At(s.big, 27, 3, c), -float(c) * 1000);
            EXPECT_EQ(At(s.small, 27, 3, c), float(c + 8388000));
        }
    }
    {
        SCOPED_TRACE("ФЕЛ-НМ-АС: H twice a frame, 100 values from 15 probes");
        const DefectoscopeSamples s =
            Walk(Image(FelLayout::FelNmAs, 3, {0, 0, 0, 0, 0, 0}), DefectoscopeFrames::FelNmAs);
        ASSERT_EQ(s.h.size(), 6u);
        EXPECT_EQ(s.h[4], 320.0f);
        EXPECT_EQ(s.h[5], 321.0f);
        ASSERT_EQ(s.BigCount(), 6u);  // the header's setup is not ФЕЛ-НМ-АС's
        EXPECT_NEAR(At(s.big, 100, 5, 99), 1021, 0.5);
        EXPECT_EQ(s.gaugeMinutes.size(), 6u);
    }
}

TEST(DefectoscopeRecords, ShortDumpsAndTheLastFrameOfAFullMemory) {
    // The header and five frames: the fifth is the last whole one, not taken.
    for (size_t bytes : {size_t(0), size_t(23), size_t(24 + 5 * 152 - 1), size_t(24 + 5 * 152)})
        EXPECT_TRUE(WalkDefectoscopeDump(std::vector<uint8_t>(bytes, 0), DefectoscopeFrames::FelA, 0)
                        .minutes.empty())
            << bytes;

    // 17,825,792 bytes: 117,270 frames are converted, the last at its own
    // time however long the record.
    const std::vector<uint8_t> full(17825792, 0);
    const DefectoscopeSamples s = WalkDefectoscopeDump(full, DefectoscopeFrames::FelNmAs, 0);
    const size_t frames = (full.size() - 24 - 4 * 152 - 1) / 152;
    ASSERT_EQ(s.minutes.size(), 2 * frames);
    EXPECT_EQ(s.minutes.back(), float((2 * frames - 1) / 120.0));
}

}  // namespace
