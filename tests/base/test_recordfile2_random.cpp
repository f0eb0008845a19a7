// labels: memory
// Random and cut "Version2.0" files never make the parser read outside the
// bytes it is given, hang, or accept a file it did not fully account for.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/recordfile2.h"

namespace {

TEST(Version2RecordRandom, CutAndScrambledFilesAreReadOrRefusedWithinBounds) {
    std::mt19937 random(20261214);
    std::vector<std::vector<uint8_t>> seeds;
    for (const Instrument& model : Instruments()) {
        if (model.version2 == Version2Layout::None) continue;
        Version2Head head;
        head.model = std::string(model.name);
        head.info = model.version2 == Version2Layout::RawTime
                        ? ExcerptInfoText(Donk52Excerpt{1, 2, 3, 4, 5.5})
                        : ExcerptInfoText(7);
        std::vector<uint8_t> dump(size_t(random() % 300));
        for (uint8_t& b : dump) b = uint8_t(random());
        seeds.push_back(BuildVersion2Record(head, dump).value());
    }
    for (const std::vector<uint8_t>& seed : seeds) {
        // Every cut of a good file is refused; only the whole file is read.
        for (size_t n = 0; n < seed.size(); ++n) {
            // A copy of exactly n bytes, so a read past it is a fault.
            const std::vector<uint8_t> cut(seed.begin(), seed.begin() + long(n));
            EXPECT_NE(ParseVersion2Record(cut).status, Version2Parse::Status::Read) << n;
        }
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> f = seed;
            const int changes = 1 + int(random() % 4);
            for (int c = 0; c < changes; ++c) f[random() % f.size()] = uint8_t(random());
            if (random() % 3 == 0) f.resize(random() % (f.size() + 1));
            const Version2Parse p = ParseVersion2Record(f);
            if (p.status == Version2Parse::Status::Read) {
                EXPECT_LE(p.dumpOffset + p.dumpLength, f.size());
            } else if (p.status == Version2Parse::Status::Damaged) {
                EXPECT_FALSE(p.error.empty());
            }
        }
    }
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> f(size_t(random() % 400));
        for (uint8_t& b : f) b = uint8_t(random());
        if (f.size() >= 11 && random() % 2) std::copy_n("Version2.0", 11, f.begin());
        ParseVersion2Record(f);
    }
}

}  // namespace
