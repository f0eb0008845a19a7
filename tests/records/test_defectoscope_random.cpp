// labels: memory
// Random and cut memories and DAT files never make the defectoscope walks
// or the DAT reader read past their bytes, and what they give back fits in
// what they were given.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "devsim/record_images.h"
#include "records/datload.h"
#include "records/defectoscoperecords.h"
#include "records/felnmadrecords.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Random bytes with runs of 0x11 and 0xFF, so that separators and stuffing
// bytes turn up at every kind of offset.
Bytes Random(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (size_t k = 0; k < n;) {
        const uint8_t kind = uint8_t(rng() % 8);
        const size_t run = kind < 2 ? 1 + rng() % 10 : 1;
        const uint8_t value = kind == 0 ? 0x11 : kind == 1 ? 0xFF : uint8_t(rng());
        for (size_t r = 0; r < run && k < n; ++r) b[k++] = value;
    }
    return b;
}

TEST(DefectoscopeRandom, WalksAndReaderStayInsideTheirBytes) {
    std::mt19937 rng(20261215);
    const DefectoscopeFrames kinds[] = {DefectoscopeFrames::FelA, DefectoscopeFrames::FelNmAs,
                                        DefectoscopeFrames::Orp};
    for (int round = 0; round < 60; ++round) {
        const Bytes whole = Random(rng, 24 + rng() % 4000);
        const size_t cut = rng() % (whole.size() + 1);
        for (size_t length : {whole.size(), cut}) {
            const Bytes part(whole.begin(), whole.begin() + long(length));
            for (DefectoscopeFrames f : kinds) {
                const DefectoscopeSamples s = WalkDefectoscopeDump(part, f, uint32_t(rng() % 4));
                EXPECT_LE(s.minutes.size(), 2 * part.size() / 152 + 2);
                EXPECT_EQ(s.big.size() % (s.bigChannels + 1), 0u);
            }
            const FelNmAdSamples a = WalkFelNmAdDump(part);
            for (const FelNmAdScenarioSamples& sc : a.scenarios) {
                EXPECT_EQ(sc.big.size() % (kFelNmAdBigChannels + 1), 0u);
                EXPECT_LE(sc.minutes.size(), part.size());
            }
            const DatFile d = ReadDatFile(part);
            EXPECT_LE(d.header + d.frames * d.frameBytes, part.size());
        }
    }
}

TEST(DefectoscopeRandom, CutProgramsAndStreams) {
    std::mt19937 rng(7);
    devsim::FelNmAdImage image = devsim::FelNmAdSignalImage(3, 4);
    image.program[1].cycles = 2;
    image.program[1].scenarios[2] = {7, {0x01, 9, 3, 49, 5}, {0x10, 2, 40, 42, -7}};
    const Bytes dump = devsim::FelNmAdDump(image);
    for (size_t length = 0; length <= dump.size(); length += 1 + rng() % 37) {
        const Bytes part(dump.begin(), dump.begin() + long(length));
        const FelNmAdSamples a = WalkFelNmAdDump(part);
        // Only a memory that ends inside a scenario is cut short.
        if (a.cut) {
            EXPECT_LT(length, dump.size());
        }
        if (length == dump.size()) {
            EXPECT_FALSE(a.cut);
        }
    }
    devsim::FelImage fel;
    for (size_t k = 0; k < 8; ++k) fel.frames.push_back(devsim::FelSignalFrame(k));
    fel.separators.push_back({3, 100});
    const Bytes frames = devsim::FelDump(fel);
    for (size_t length = 0; length <= frames.size(); length += 1 + rng() % 23) {
        const Bytes part(frames.begin(), frames.begin() + long(length));
        EXPECT_LE(WalkDefectoscopeDump(part, DefectoscopeFrames::FelA, 0).minutes.size(), 16u);
    }
}

}  // namespace
