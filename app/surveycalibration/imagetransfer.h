#pragma once
// The calibration image on the wire: image bytes 2k and 2k + 1 are the low
// and high byte of holding register base + k, so with the register's high
// byte sent first every pair travels swapped. Blocks, tries and bases by
// family:
//
//   ЛОФ3-С, КЕБ group  base 0x0030  write 16 x 32 registers, 300 tries
//                                   read  16 x 32 registers, 3 tries
//   ВЕРОН              base 0x1200  write 64 x 8 registers, 3 tries
//                                   read  8 x 64 registers, 3 tries
//
// The routines run on a worker: the caller holds the survey's poll thread
// off the port; each takes the port lock for its whole transfer and opens
// a closed port 8E1 without handshake.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "surveycalibration/calibrationimage_pack.h"

struct ImageBlocks {
    uint16_t base = 0;
    int writeBlocks = 0, writeRegisters = 0;
    int readBlocks = 0, readRegisters = 0;
    bool manyWriteTries = false;  // ModbusTriesMany, else ModbusTriesFew
};
ImageBlocks ImageBlocksOf(ImageFamily family);

inline constexpr uint16_t kDeviceNumberRegister = 0x0001;

// Progress of a transfer (blocks done of all) and whether to stop; may be
// empty.
struct TransferControl {
    std::function<void(int done, int total)> progress;
    std::function<bool()> stopRequested;
};

// Reads register 0x0001 (3 tries); nothing when it does not answer.
std::optional<uint16_t> ReadImageDeviceNumber();

enum class ImageWriteResult { Written, BlockFailed, Differs, Stopped };
// Writes the image (as laid out, not swapped) block by block; the first
// block that fails all its tries ends the write. Then reads it back into a
// buffer of 0x55 bytes and compares.
ImageWriteResult WriteCalibrationImage(ImageFamily family, const std::vector<uint8_t>& image,
                                       const TransferControl& control = {});

struct ImageRead {
    std::vector<uint8_t> image;  // as laid out (swapped back); a failed block stays fill
    int failedBlocks = 0;
    bool stopped = false;
};
ImageRead ReadCalibrationImageBlocks(ImageFamily family, uint8_t fill,
                                     const TransferControl& control = {});
