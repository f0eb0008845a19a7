#pragma once
// The live registers of the Modbus-generation instruments, as a survey polls
// them: the measured values from 0x1008 (ЛОФ3 and КЕБ tools; ЛОФ3 reads its
// codes from 0x100E first), ВЕРОН's block at 0x1186 and coil decay at
// 0x1150, the clock at 0x1025 (BCD, the computer's local time plus an
// offset), the operating time at 0x102B, the device number at 0x0001 and the
// identification the device search reads at 0x1015.
// The status/command register 0x0600 runs ВЕРОН's measurement handshake
// (command 0x0010) and the memory clear (command 0x0001) with settable busy
// spells and failure. Each keeps a 1024-byte calibration image: ВЕРОН at
// 0x1200..0x13FF, the others at 0x0030..0x022F (image bytes 2k and 2k + 1
// the low and high byte of register base + k). ВЕРОН's holds the tables
// its memory model holds; the others start empty.
//
// Every value comes from LiveSignalAt(k) of the sample number k, which grows
// by one at each read of the first block of the family's cycle (ВЕРОН: at
// each measurement command), so a test can tell which sample it sees.
//
// Registered names: "lof3s-live", "lof3t-live", "keb6-live", "keb7-live",
// "veron-live".

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devsim/identification.h"
#include "devsim/models_memory.h"

namespace devsim {

// The values of sample k.
struct LiveSignal {
    float pressure, temperature, tpTemperature, voltage, current;
    uint32_t pressureCode, gamma, referenceCount, measuringCount;
    uint16_t temperatureCode, tpCode, collar;
    std::array<int32_t, 27> coil;
};
LiveSignal LiveSignalAt(uint32_t k);

// One access of the status/command register: 'R' a read and the status
// answered, 'W' a write and the value written.
struct StatusAccess {
    char kind;
    uint16_t value;
};

class LiveModel : public MemoryModel {
  public:
    using MemoryModel::MemoryModel;

    uint16_t sampleRegister = 0x1008;  // the read that starts a new sample
    uint32_t sample = 0;               // the last sample served
    // Instrument clock minus computer clock; a write of the four clock
    // registers sets it, so the clock runs on from the time written.
    int clockOffsetSeconds = 0;
    uint32_t operatingMinutes = 1 * 1440 + 2 * 60 + 3;

    // Status register: reads that still answer busy before the instrument is
    // ready (busyBits in the low byte), counted down by each read; then the
    // settled status. A clear sets clearBusyReads of them with bit 0x01 and
    // then settles at statusAfterClear.
    int busyReads = 0;
    uint8_t busyBits = 0x04;
    int clearBusyReads = 2;
    uint8_t statusAfterClear = 0x00;
    uint8_t status = 0x00;
    // A measurement keeps bit 0x10 for this many reads.
    int measureReads = 1;
    // Busy forever (every status read answers 0x17).
    bool stuckBusy = false;
    std::vector<StatusAccess> statusLog;
    // A write of the calibration image's block starting at this register is
    // acknowledged but its first register keeps its bits inverted, so the
    // block reads back wrong.
    std::optional<uint16_t> damagedImageBlock;
    // A fault of ВЕРОН's measuring counter: every n-th sample (n > 0; the
    // samples k with k % n == n - 1) it counts nothing.
    uint32_t emptyCountEvery = 0;
};

// The register of image byte 0.
uint16_t CalibrationImageBase(const Model& model);
// The calibration image the registers hold, and a new one put there.
std::vector<uint8_t> CalibrationImageOf(const Model& model);
void SetCalibrationImage(Model& model, const std::vector<uint8_t>& image);

// The schedule registers as they stand: the eight period registers whole,
// and the eight counts as 32-bit values of their pairs.
struct RegisterSchedule {
    std::array<uint16_t, 8> periods{};
    std::array<uint32_t, 8> counts{};
    bool operator==(const RegisterSchedule&) const = default;
};
inline constexpr uint16_t kSchedulePeriodsAt = 0x0500;
inline constexpr uint16_t kScheduleCountsAt = 0x0508;
// What a tool holds until told otherwise: period 5 for as many measurements
// as fill its memory with the seven intervals after it (838852 for ЛОФ3-С
// and ЛОФ3-Т, 540664 for КЕБ6, 480589 for КЕБ7, whose records are larger), then
// seven intervals of one measurement at period 1.
RegisterSchedule DefaultRegisterSchedule(ModbusTool tool = ModbusTool::Lof3S);
void SetRegisterSchedule(Model& model, const RegisterSchedule& schedule);
RegisterSchedule RegisterScheduleOf(const Model& model);

void RegisterLiveModels();
// A fresh model of one of the names above.
std::unique_ptr<LiveModel> MakeLiveModel(const char* name);

}  // namespace devsim
