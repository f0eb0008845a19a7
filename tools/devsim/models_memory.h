#pragma once
// The Modbus-generation instruments whose memory is read out: a byte address
// written to registers 0x1029..0x102A selects what the window at 0x1100
// shows; the device number sits at 0x0001, the identification the device
// search reads at 0x1015, and ВЕРОН's calibration image at 0x1200..0x13FF.
// Memory past the end of the image reads as erased flash (0xFF), so the
// image is always followed by an end marker. Unless given another image, a
// model holds its tool's runs and ВЕРОН its calibration tables
// (memory_images.h).
//
// Registered names: "veron-memory", "lof3t-memory", "lof3s-memory",
// "keb6-memory", "keb7-memory" (the window holds 64 registers, КЕБ7's 63).
// The dielectric meter's stream is served by "dielectric-actions".

#include <cstdint>
#include <memory>
#include <vector>

#include "devsim/model.h"

namespace devsim {

class MemoryModel : public Model {
  public:
    using Model::Model;

    uint16_t windowRegisters = 64;
    // The address last written, and every address written in order.
    uint32_t address = 0;
    std::vector<uint32_t> addressesWritten;
    // Window reads answered.
    size_t blocksServed = 0;
    // The calibration image as the instrument keeps it (1024 bytes; the
    // registers hold its bytes high byte first).
    std::vector<uint8_t> calibration;
};

// Bytes of a known signal: 16-bit samples of a slow sine and a ramp, high
// byte first, with no two 0xFF bytes in a row, so that no end marker
// appears inside the image.
std::vector<uint8_t> SignalImage(size_t bytes, uint32_t seed = 1);

// Registers the models above (idempotent).
void RegisterMemoryModels();
// A model of one of the names above with memory holding image.
std::unique_ptr<MemoryModel> MakeMemoryModel(const char* name, std::vector<uint8_t> image = {});

inline constexpr uint16_t kSimulatedDeviceNumber = 1234;

}  // namespace devsim
