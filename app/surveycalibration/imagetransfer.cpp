/*
 * Transfers a calibration image over Modbus in register blocks whose layout depends on the family.
 * A write swaps the byte pairs of a copy, sends it, reads everything back and compares; a read
 * collects blocks in wire order and swaps them at the end. Both go through ReadBlocks, which
 * expects the caller to hold the port lock with the port open. A stop request is looked at between
 * blocks, never inside one.
 */
#include "surveycalibration/imagetransfer.h"

#include <algorithm>

#include "link/comport.h"
#include "link/modbus.h"

namespace {

constexpr uint8_t kSlave = 1;

bool Stop(const TransferControl& c) {
    // Calling an empty std::function throws, so its presence is tested first.
    return c.stopRequested && c.stopRequested();
}

void Progress(const TransferControl& c, int done, int total) {
    if (c.progress) c.progress(done, total);
}

void OpenPort() {
    PortOpenLazily(kLineFormat8E1, 0);
}

}  // namespace

ImageBlocks ImageBlocksOf(ImageFamily family) {
    // Each layout spans 512 registers either way (64 x 8 and 8 x 64, or 16 x 32 twice), that is
    // 1024 bytes. The loops index the buffers over that whole span, so kImageBytes must not be
    // smaller.
    if (family == ImageFamily::Veron) return {0x1200, 64, 8, 8, 64, false};
    return {0x0030, 16, 32, 16, 32, true};
}

std::optional<uint16_t> ReadImageDeviceNumber() {
    auto lock = LockPort();
    OpenPort();
    std::vector<uint8_t> data;
    if (ModbusReadRegisters(kSlave, kDeviceNumberRegister, 1, data, ModbusTriesFew) != 0 ||
        data.size() < 2)
        return std::nullopt;
    // The high byte comes first: 0x12, 0x34 gives 0x1234.
    return uint16_t(data[0] << 8 | data[1]);
}

namespace {

// Reads the image's blocks into image (wire order), each block's data at
// its offset; a failed block keeps what image held. Blocks done are counted
// from done0 of total.
bool ReadBlocks(const ImageBlocks& b, std::vector<uint8_t>& wire, int& failed,
                const TransferControl& control, int done0, int total) {
    std::vector<uint8_t> data;
    const size_t blockBytes = size_t(b.readRegisters) * 2;
    for (int i = 0; i < b.readBlocks; ++i) {
        if (Stop(control)) return false;
        // With base 0x0030 and 32 registers a block, block 1 starts at register 0x0050 and at byte
        // 64 of the buffer.
        const auto first = uint16_t(b.base + b.readRegisters * i);
        if (ModbusReadRegisters(kSlave, first, uint16_t(b.readRegisters), data, ModbusTriesFew) ==
            0)
            std::copy_n(data.begin(), std::min(data.size(), blockBytes),
                        wire.begin() + blockBytes * i);
        else
            ++failed;
        // A failed block counts as done too, so progress still reaches total.
        Progress(control, done0 + i + 1, total);
    }
    return true;
}

}  // namespace

ImageWriteResult WriteCalibrationImage(ImageFamily family, const std::vector<uint8_t>& image,
                                       const TransferControl& control) {
    const ImageBlocks b = ImageBlocksOf(family);
    std::vector<uint8_t> wire(image);
    // A short image is padded with zeros and a long one cut; the caller's image is not touched.
    wire.resize(kImageBytes, 0);
    SwapImagePairs(wire);
    auto lock = LockPort();
    OpenPort();
    // One progress scale covers sending and reading back: 64 + 8 = 72 or 16 + 16 = 32 steps.
    const int total = b.writeBlocks + b.readBlocks;
    const size_t blockBytes = size_t(b.writeRegisters) * 2;
    const int tries = b.manyWriteTries ? ModbusTriesMany : ModbusTriesFew;
    for (int i = 0; i < b.writeBlocks; ++i) {
        // Blocks sent before the stop remain sent.
        if (Stop(control)) return ImageWriteResult::Stopped;
        const auto first = uint16_t(b.base + b.writeRegisters * i);
        const std::span<const uint8_t> block(wire.data() + blockBytes * i, blockBytes);
        // A block the instrument never takes: the rest would not help.
        if (ModbusWriteRegisters(kSlave, first, uint16_t(b.writeRegisters), block, tries) != 0)
            return ImageWriteResult::BlockFailed;
        Progress(control, i + 1, total);
    }
    std::vector<uint8_t> back(kImageBytes, 0x55);
    int failed = 0;
    if (!ReadBlocks(b, back, failed, control, b.writeBlocks, total))
        return ImageWriteResult::Stopped;
    return back == wire ? ImageWriteResult::Written : ImageWriteResult::Differs;
}

ImageRead ReadCalibrationImageBlocks(ImageFamily family, uint8_t fill,
                                     const TransferControl& control) {
    const ImageBlocks b = ImageBlocksOf(family);
    ImageRead r;
    r.image.assign(kImageBytes, fill);
    auto lock = LockPort();
    OpenPort();
    r.stopped = !ReadBlocks(b, r.image, r.failedBlocks, control, 0, b.readBlocks);
    // Needed after a stop as well, for the blocks already read; the uniform fill looks the same
    // swapped.
    SwapImagePairs(r.image);
    return r;
}
