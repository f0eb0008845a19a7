// labels: memory
// The recordings an infrared reader's memory holds, found by their marks in
// memories built by the simulator: the copies and their header fields, the
// places that look like copies and are not, and memories cut short or random.
#include <gtest/gtest.h>

#include <random>

#include "devsim/models_bytememory.h"
#include "devsim/reader_images.h"
#include "devsim/record_images.h"
#include "records/readerrecordings.h"

namespace {

using devsim::ReaderCopy;
using devsim::ReaderDecoy;

constexpr std::array<uint8_t, 7> kStart = {0x30, 0x15, 0x12, 0x00, 0x05, 0x03, 0x21};

TEST(ReaderRecordings, CopiesFoundWithTheirHeadersAndDecoysPassedOver) {
    const auto lofI = devsim::ReaderToolMemory(false, 17, 700);
    // A copy shorter than its head: the head is in the memory all the same.
    const auto lofI2 = devsim::ReaderToolMemory(true, 23, 300, kStart);
    const auto decoyTool = devsim::ReaderToolMemory(false, 5, 400);
    std::vector<ReaderCopy> copies = {
        {.position = 0, .tool = lofI},
        {.position = 1024, .lofI2 = true, .tool = lofI2, .lengthField = 300},
        {.position = 100 + 2048, .tool = decoyTool},  // off the 512 grid
        {.position = 2560, .tool = decoyTool, .lengthField = 3000000},
        {.position = 3072, .tool = decoyTool, .decoy = ReaderDecoy::ZeroByteSet},
        {.position = 3584, .tool = decoyTool, .decoy = ReaderDecoy::TwinDiffers},
        {.position = 4096, .tool = decoyTool, .decoy = ReaderDecoy::MarkShort},
        // The largest length a tool holds still counts, although the memory
        // ends long before it.
        {.position = 5120, .tool = decoyTool, .lengthField = kReaderRecordingMaxBytes},
    };
    const auto memory = devsim::ReaderMemory(6000, copies);
    const auto found = FindReaderRecordings(memory);
    ASSERT_EQ(found.size(), 3u);

    EXPECT_EQ(found[0].start, 0u);
    EXPECT_EQ(found[0].length, 700u);
    EXPECT_TRUE(found[0].lofI);
    EXPECT_EQ(found[1].start, 1024u);
    EXPECT_EQ(found[1].length, 300u);
    EXPECT_FALSE(found[1].lofI);
    EXPECT_EQ(found[1].clock, kStart);
    EXPECT_EQ(found[2].start, 5120u);
    EXPECT_EQ(found[2].length, kReaderRecordingMaxBytes);

    // The head fields the tool wrote come back in their blocks.
    const std::array<uint8_t, 8> periods{10, 1, 1, 1, 1, 1, 1, 1};
    const std::array<uint8_t, 24> counts{200};
    const auto table = devsim::DefaultCalibrationTable();
    for (const ReaderRecording& r : {found[0], found[1]}) {
        EXPECT_EQ(r.periods, periods);
        EXPECT_EQ(r.counts, counts);
        EXPECT_EQ(r.calibration, table);
    }
    // A copy's bytes from p + 3, its marks stamped in; zeros past the memory.
    auto bytes = ReaderRecordingBytes(memory, found[0]);
    ASSERT_EQ(bytes.size(), 700u);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[7], 17);
    EXPECT_TRUE(std::equal(bytes.begin() + 352, bytes.end(), lofI.begin() + 352));
    bytes = ReaderRecordingBytes(memory, found[2]);
    EXPECT_EQ(bytes.size(), kReaderRecordingMaxBytes);
    EXPECT_EQ(bytes[6000 - 5123 - 1], memory[5999]);
    EXPECT_EQ(bytes[6000 - 5123], 0);
    EXPECT_EQ(bytes.back(), 0);
}

TEST(ReaderRecordings, MemoryEndingInsideTheMarksFindsNothingThere) {
    const auto tool = devsim::ReaderToolMemory(false, 9, 500);
    const auto memory = devsim::ReaderMemory(
        2048, {{.position = 0, .tool = tool}, {.position = 1536, .tool = tool}});
    // The memory ends at each place inside the marks of the second copy.
    for (size_t end = 1536; end < 1536 + 10; ++end) {
        const auto found = FindReaderRecordings(std::span(memory.data(), end));
        ASSERT_EQ(found.size(), 1u) << end;
    }
    EXPECT_EQ(FindReaderRecordings(memory).size(), 2u);
    EXPECT_TRUE(FindReaderRecordings({}).empty());
}

TEST(ReaderRecordings, RandomMemoriesStayInBounds) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> memory(random() % 4096);
        // Mostly marks, so that the header reads run near the end.
        for (auto& b : memory) b = random() % 3 ? 0x11 : uint8_t(random() % 4);
        for (const ReaderRecording& r : FindReaderRecordings(memory)) {
            EXPECT_EQ(r.start % kReaderRecordingAlign, 0u);
            EXPECT_LE(r.length, kReaderRecordingMaxBytes);
            EXPECT_EQ(ReaderRecordingBytes(memory, r).size(), r.length);
        }
    }
}

}  // namespace
