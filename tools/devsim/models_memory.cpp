/*
 * Simulates reading out a tool's memory over Modbus through a small register window. A write of
 * the address pair is caught by afterWrite, which stores the byte address; a read of the window
 * then makes beforeRead copy memory from that address into the registers before they are answered.
 * The address does not advance by itself, so the reader must write it before each new block.
 */
#include "devsim/models_memory.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "devsim/memory_images.h"

namespace devsim {

namespace {

constexpr uint16_t kNumberRegister = 0x0001;
constexpr uint16_t kAddressRegister = 0x1029;
constexpr uint16_t kWindowRegister = 0x1100;
constexpr uint16_t kCalibrationRegister = 0x1200;

MemoryModel& State(Model& m) {
    return static_cast<MemoryModel&>(m);
}

std::unique_ptr<Model> Make(const char* name, ModbusTool tool, uint16_t window) {
    auto m = std::make_unique<MemoryModel>(name);
    m->modbus = true;
    m->windowRegisters = window;
    m->memory = MemoryImage(tool);
    DefineIdentification(*m, tool);
    m->registers.Define(kNumberRegister, 1, kSimulatedDeviceNumber);
    m->registers.Define(kAddressRegister, 2, 0);
    m->registers.Define(kWindowRegister, window, 0xFFFF);
    if (tool == ModbusTool::Veron) {
        m->calibration = VeronCalibrationImage();
        m->registers.DefineBytes(kCalibrationRegister, m->calibration);
    }
    m->afterWrite = [](Model& model, uint16_t first, uint16_t count) -> uint8_t {
        MemoryModel& s = State(model);
        // Both halves must arrive in one write, high word first: 0x0001, 0x0200 selects byte
        // 0x00010200. A write of one register leaves the address as it was.
        if (first == kAddressRegister && count == 2) {
            s.address = uint32_t(s.registers.Get(kAddressRegister)) << 16 |
                        s.registers.Get(kAddressRegister + 1);
            s.addressesWritten.push_back(s.address);
        }
        return 0;
    };
    m->beforeRead = [](Model& model, uint16_t first, uint16_t count) -> uint8_t {
        MemoryModel& s = State(model);
        if (first != kWindowRegister) return 0;
        // Refused before anything is copied, so a read that is too long changes neither the window
        // nor blocksServed.
        if (count > s.windowRegisters) return kIllegalDataAddress;
        for (uint16_t i = 0; i < count; ++i) {
            uint8_t b[2];
            for (int k = 0; k < 2; ++k) {
                // Computed in 64 bits so that an address near 0xFFFFFFFF runs past the end and
                // reads 0xFF instead of wrapping round to the start of the image.
                const uint64_t at = uint64_t(s.address) + 2u * i + uint64_t(k);
                b[k] = at < s.memory.size() ? s.memory[size_t(at)] : 0xFF;
            }
            s.registers.Set(uint16_t(kWindowRegister + i), uint16_t(b[0] << 8 | b[1]));
        }
        ++s.blocksServed;
        return 0;
    };
    return m;
}

}  // namespace

std::vector<uint8_t> SignalImage(size_t bytes, uint32_t seed) {
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < bytes; i += 2) {
        const double t = double(i / 2);
        // The value stays between 5000 and 35255, so it fits 16 bits and its high byte is never
        // 0xFF. With seed 1 the first sample is 20001, stored as 0x4E, 0x21.
        const auto v = uint16_t(20000 + 15000 * std::sin(t / (97.0 + seed)) + (i / 2 + seed) % 256);
        out[i] = uint8_t(v >> 8);
        // An odd size ends with the high byte of its last sample alone.
        if (i + 1 < bytes) out[i + 1] = uint8_t(v);
    }
    for (size_t i = 1; i < bytes; ++i)
        if (out[i] == 0xFF && out[i - 1] == 0xFF) out[i] = 0xFE;
    return out;
}

void RegisterMemoryModels() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterModel("veron-memory", [] { return Make("veron-memory", ModbusTool::Veron, 64); });
        RegisterModel("lof3t-memory", [] { return Make("lof3t-memory", ModbusTool::Lof3T, 64); });
        RegisterModel("lof3s-memory", [] { return Make("lof3s-memory", ModbusTool::Lof3S, 64); });
        RegisterModel("keb6-memory", [] { return Make("keb6-memory", ModbusTool::Keb6, 64); });
        // 63 registers are 126 bytes, seven whole records of 18 bytes.
        RegisterModel("keb7-memory", [] { return Make("keb7-memory", ModbusTool::Keb7, 63); });
    });
}

std::unique_ptr<MemoryModel> MakeMemoryModel(const char* name, std::vector<uint8_t> image) {
    RegisterMemoryModels();
    std::unique_ptr<Model> m = MakeModel(name);
    // LiveModel derives from MemoryModel, so a live model passes too; a null or other model gives
    // nullptr.
    if (!dynamic_cast<MemoryModel*>(m.get())) return nullptr;
    std::unique_ptr<MemoryModel> mm(static_cast<MemoryModel*>(m.release()));
    // Replaces the runs that Make loaded. With the default empty image every window read gives
    // 0xFF.
    mm->memory = std::move(image);
    return mm;
}

namespace {
const bool kRegistered = (RegisterMemoryModels(), true);
}  // namespace

}  // namespace devsim
