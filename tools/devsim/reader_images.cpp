/*
 * Builds test memories for a reader that must find a tool's dump inside a larger memory.
 * ReaderToolMemory makes one tool's dump; ReaderMemory lays such dumps over a filler and then
 * patches the bytes that identify a copy, spoiling one of them when a decoy is asked for.
 */
#include "devsim/reader_images.h"

#include <algorithm>

#include "devsim/models_bytememory.h"
#include "devsim/record_images.h"

namespace devsim {

namespace {

constexpr size_t kHead = 3;
constexpr size_t kFlag = 344;

// Drops bytes past the end, so a copy may be cut off by the end of the memory.
void Put(std::vector<uint8_t>& memory, size_t at, uint8_t byte) {
    if (at < memory.size()) memory[at] = byte;
}

uint8_t Get(const std::vector<uint8_t>& memory, size_t at) {
    return at < memory.size() ? memory[at] : 0;
}

}  // namespace

std::vector<uint8_t> ReaderMemory(size_t size, const std::vector<ReaderCopy>& copies) {
    std::vector<uint8_t> memory(size);
    // Filler runs from 0x20 to 0x5C, so it never holds 0x00 or the mark byte 0x11.
    for (size_t k = 0; k < size; ++k) memory[k] = uint8_t(0x20 + k % 61);
    for (const ReaderCopy& c : copies) {
        const size_t p = c.position;
        const uint32_t n = c.lengthField.value_or(uint32_t(c.tool.size()));
        // Low byte first: 344 is stored as 0x58, 0x01, 0x00.
        for (size_t b = 0; b < 3; ++b) Put(memory, p + b, uint8_t(n >> (8 * b)));
        for (size_t k = 0; k < c.tool.size(); ++k) Put(memory, p + kHead + k, c.tool[k]);
        const size_t marks = c.decoy == ReaderDecoy::MarkShort ? 6 : 7;
        // Must follow the tool's bytes, which it overwrites.
        for (size_t k = 0; k < marks; ++k) Put(memory, p + kHead + k, 0x11);
        Put(memory, p + 339, c.decoy == ReaderDecoy::ZeroByteSet ? 1 : 0);
        const uint8_t number = Get(memory, p + 10);
        // 255 + 1 wraps to 0, which still differs.
        Put(memory, p + 49, c.decoy == ReaderDecoy::TwinDiffers ? uint8_t(number + 1) : number);
        if (!c.lofI2 && Get(memory, p + kHead + kFlag) == 0) Put(memory, p + kHead + kFlag, 1);
        if (c.lofI2) Put(memory, p + kHead + kFlag, 0);
    }
    return memory;
}

std::vector<uint8_t> ReaderToolMemory(bool lofI2, uint8_t number, size_t bytes,
                                      const std::array<uint8_t, 7>& bcdStart) {
    GaugeImage g;
    g.number = number;
    const std::array<uint8_t, 24> counts{200};
    g.head = LofHead(lofI2, number, {10, 1, 1, 1, 1, 1, 1, 1}, counts, DefaultCalibrationTable(),
                     bcdStart);
    // Runs until the samples, at 8 bytes each, pass the requested size; the resize below trims the
    // excess but never the head.
    for (size_t k = 0; g.head.size() + 8 * k < bytes + 8; ++k)
        g.samples.push_back({uint32_t(20000 + 37 * k), uint16_t(1500 + k % 300),
                             uint16_t(1600 + k % 200), uint8_t(100 + k % 50), 0});
    std::vector<uint8_t> tool = GaugeDump(g);
    tool.resize(std::max(bytes, g.head.size()), 0);
    return tool;
}

}  // namespace devsim
