// labels: memory
// The three image readers fed random, cut and tag-heavy images: nothing is
// read outside the bytes given, and whatever is accepted is consistent.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "base/calibrationimage.h"
#include "surveycalibration/calibrationimage_pack.h"

namespace {

// Each image in a block of its own size, so a read past it is caught.
std::unique_ptr<uint8_t[]> Exact(const std::vector<uint8_t>& bytes) {
    auto copy = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return copy;
}

void ReadAll(const std::vector<uint8_t>& bytes) {
    const auto copy = Exact(bytes);
    const std::span<const uint8_t> image(copy.get(), bytes.size());
    for (const ParsedImage& p : {ParseLof3SImage(image), ParseKebImage(image)}) {
        if (!p.accepted) continue;
        ASSERT_FALSE(p.pressure.empty());
        EXPECT_EQ(p.t.size(), p.pressure.size());
        EXPECT_EQ(p.pressurePoints % p.pressure.size(), 0u);
        EXPECT_LE(p.tables, kMaxImageTables);
    }
    const VeronCalibration v = ParseCalibrationImage(copy.get(), bytes.size());
    // Every pressure table and every one without a key came from a tag.
    EXPECT_GE(v.tables, v.pressure.size() + v.keylessPressure);
}

}  // namespace

TEST(CalibrationImageFuzz, RandomAndCutImages) {
    std::mt19937 random(20261215);
    // Bytes drawn mostly from the tags, blanks and zeros, so tables form.
    const uint8_t alphabet[] = {'T', 't', 'F', 'f', 'E', 'e', 'A',
                                'G', 'D', ' ', ' ', ' ', 0,   0x45};
    for (int round = 0; round < 3000; ++round) {
        const size_t size = round % 3 == 0 ? 1024 : random() % 1100;
        std::vector<uint8_t> bytes(size);
        for (uint8_t& b : bytes)
            b = round % 2 ? uint8_t(random()) : alphabet[random() % sizeof alphabet];
        ReadAll(bytes);
        if (HasFatalFailure()) return;
    }
}

TEST(CalibrationImageFuzz, EveryCutOfAPackedImage) {
    // A whole image, then every cut of it.
    std::vector<uint8_t> image(1024, 0);
    size_t at = 8;
    auto point = [&](size_t fields) {
        image[at++] = ' ';
        for (size_t i = 0; i < fields; ++i) image[at++] = uint8_t(0x40 + i);
    };
    image[at++] = 'T';
    for (int k = 0; k < 4; ++k) point(6);
    image[at++] = 'E';
    for (int k = 0; k < 4; ++k) {
        image[at++] = 'F';
        for (int j = 0; j < 10; ++j) point(7);
        image[at++] = 'E';
    }
    image[at++] = 'D';
    for (int k = 0; k < 5; ++k) point(8);
    image[at++] = 'E';
    for (size_t cut = 0; cut <= at + 1; ++cut) {
        ReadAll(std::vector<uint8_t>(image.begin(), image.begin() + long(cut)));
        if (HasFatalFailure()) return;
    }
}
