/*
 * Simulates the live Modbus registers of five tools, refreshing them just before a read is
 * answered. Make builds a LiveModel with two hooks: beforeRead looks at the first register of the
 * read to decide whether to take the next sample, refresh the clock or operating time, or step the
 * status, and afterWrite turns clock and command writes into model state. A sample's values come
 * from LiveSignalAt by way of FillSample, so blocks read between two steps agree with each other.
 * The image and schedule functions work on the registers alone.
 */
#include "devsim/models_live.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>

#include "devsim/identification.h"
#include "devsim/memory_images.h"

namespace devsim {

namespace {

constexpr uint16_t kMeasuredRegister = 0x1008;  // 13 registers
// Lies inside the 13-register block: 0x1008 + 6 = 0x100E, so the codes can be read alone or as
// part of the whole block.
constexpr uint16_t kCodesRegister = 0x100E;
constexpr uint16_t kClockRegister = 0x1025;
constexpr uint16_t kOperatingRegister = 0x102B;
constexpr uint16_t kVeronRegister = 0x1186;  // 18 registers
constexpr uint16_t kCoilRegister = 0x1150;   // 54 registers
constexpr uint16_t kStatusRegister = 0x0600;
constexpr uint16_t kMeasureCommand = 0x0010;
constexpr uint16_t kClearCommand = 0x0001;
constexpr uint16_t kImageRegister = 0x0030;  // 512 registers
constexpr uint16_t kVeronImageRegister = 0x1200;
constexpr size_t kImageBytes = 1024;

// The cast is unchecked. It holds because the hooks using it are installed only by Make, on a
// LiveModel.
LiveModel& State(Model& m) {
    return static_cast<LiveModel&>(m);
}

int FromBcd(uint8_t b) {
    return (b & 0x0F) + 10 * (b >> 4);
}

// Holds for 0 to 99, two decimal digits in one byte: 37 becomes 0x37, and FromBcd turns 0x37 back
// into 3 × 10 + 7.
uint8_t Bcd(int v) {
    return uint8_t((v / 10) << 4 | (v % 10));
}

// The float's bits go out high word first: 1.0f is 0x3F800000, so reg gets 0x3F80 and reg + 1 gets
// 0x0000.
void PutF32(Model& m, uint16_t reg, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    m.registers.Set(reg, uint16_t(bits >> 16));
    m.registers.Set(uint16_t(reg + 1), uint16_t(bits));
}

void PutU32(Model& m, uint16_t reg, uint32_t v) {
    m.registers.Set(reg, uint16_t(v >> 16));
    m.registers.Set(uint16_t(reg + 1), uint16_t(v));
}

// Writes the current sample to each block that shows it, without advancing the number; the caller
// increments m.sample first, so the first sample served is 1.
void FillSample(LiveModel& m) {
    const LiveSignal s = LiveSignalAt(m.sample);
    PutF32(m, kMeasuredRegister, s.pressure);
    PutF32(m, kMeasuredRegister + 2, s.temperature);
    PutF32(m, kMeasuredRegister + 4, s.tpTemperature);
    PutU32(m, kCodesRegister, s.pressureCode);
    m.registers.Set(kCodesRegister + 2, s.temperatureCode);
    m.registers.Set(kCodesRegister + 3, s.tpCode);
    m.registers.Set(kCodesRegister + 4, s.collar);
    PutF32(m, kCodesRegister + 5, s.voltage);

    PutF32(m, kVeronRegister, s.current);
    PutF32(m, kVeronRegister + 2, s.voltage);
    PutU32(m, kVeronRegister + 8, s.gamma);
    PutU32(m, kVeronRegister + 10, s.referenceCount);
    // With emptyCountEvery = 4 the samples 3, 7, 11 and so on count nothing; with 1 every sample
    // does. The test for 0 comes first because it guards the remainder against division by zero.
    const bool empty =
        m.emptyCountEvery > 0 && m.sample % m.emptyCountEvery == m.emptyCountEvery - 1;
    PutU32(m, kVeronRegister + 12, empty ? 0 : s.measuringCount);
    PutU32(m, kVeronRegister + 14, s.pressureCode);
    m.registers.Set(kVeronRegister + 16, s.temperatureCode);
    m.registers.Set(kVeronRegister + 17, s.tpCode);
    for (int i = 0; i < 27; ++i) PutU32(m, uint16_t(kCoilRegister + 2 * i), uint32_t(s.coil[i]));
}

// Recomputed from the computer's time at each clock read, so the clock runs without a timer.
// Seconds and minutes share the first register (high, low), day and month the third; hour and year
// take the high byte of theirs.
void FillClock(LiveModel& m) {
    const std::time_t now = std::time(nullptr) + m.clockOffsetSeconds;
    std::tm t{};
    localtime_r(&now, &t);
    m.registers.Set(kClockRegister, uint16_t(Bcd(t.tm_sec) << 8 | Bcd(t.tm_min)));
    m.registers.Set(kClockRegister + 1, uint16_t(Bcd(t.tm_hour) << 8));
    m.registers.Set(kClockRegister + 2, uint16_t(Bcd(t.tm_mday) << 8 | Bcd(t.tm_mon + 1)));
    // tm_year counts from 1900, so 2025 is 125 and is stored as 0x25.
    m.registers.Set(kClockRegister + 3, uint16_t(Bcd(t.tm_year - 100) << 8));
}

// A write of the clock registers sets the clock: it runs on from the time
// written, which stays apart from the computer's by the same offset.
void SetClock(LiveModel& m) {
    // All four registers are decoded, whatever the length of the write; any that the write left
    // out still hold what was last put there.
    const auto hi = [&](uint16_t r) { return FromBcd(uint8_t(m.registers.Get(r) >> 8)); };
    const auto lo = [&](uint16_t r) { return FromBcd(uint8_t(m.registers.Get(r))); };
    std::tm t{};
    t.tm_sec = hi(kClockRegister);
    t.tm_min = lo(kClockRegister);
    t.tm_hour = hi(kClockRegister + 1);
    t.tm_mday = hi(kClockRegister + 2);
    t.tm_mon = lo(kClockRegister + 2) - 1;
    t.tm_year = hi(kClockRegister + 3) + 100;
    // Lets mktime decide whether summer time applies to the written date, matching the localtime_r
    // conversion in FillClock.
    t.tm_isdst = -1;
    const std::time_t written = std::mktime(&t);
    // A time that mktime cannot represent leaves the old offset in force. Otherwise a clock
    // written 90 seconds ahead of the computer gives an offset of 90.
    if (written != std::time_t(-1))
        m.clockOffsetSeconds = int(std::difftime(written, std::time(nullptr)));
}

// Each call uses up one busy read, so it must run once per status read. With busyReads = 2 the
// first two calls return busyBits and the third the settled status; stuckBusy overrides both and
// leaves the countdown alone.
uint16_t NextStatus(LiveModel& m) {
    if (m.stuckBusy) return 0x17;
    if (m.busyReads > 0) {
        --m.busyReads;
        return m.busyBits;
    }
    return m.status;
}

// sampleRegister is the start of the block whose read begins a new sample. The block sizes depend
// on the tool: Veron gets its own measured block, coils and filled image, the others a schedule
// and an image of zeros.
std::unique_ptr<Model> Make(const char* name, ModbusTool tool, uint16_t sampleRegister) {
    const bool veron = tool == ModbusTool::Veron;
    auto m = std::make_unique<LiveModel>(name);
    m->modbus = true;
    m->sampleRegister = sampleRegister;
    DefineIdentification(*m, tool);
    m->registers.Define(0x0001, 1, kSimulatedDeviceNumber);
    m->registers.Define(kStatusRegister, 1, 0);
    m->registers.Define(kClockRegister, 4, 0);
    m->registers.Define(kOperatingRegister, 2, 0);
    m->registers.Define(kMeasuredRegister, 13, 0);
    if (!veron) {
        m->registers.Define(kSchedulePeriodsAt, 24, 0);
        SetRegisterSchedule(*m, DefaultRegisterSchedule(tool));
    }
    if (!veron) m->registers.Define(kImageRegister, kImageBytes / 2, 0);
    if (veron) {
        m->registers.Define(kVeronRegister, 18, 0);
        m->registers.Define(kCoilRegister, 54, 0);
        // The calibration image, as the memory model of the same tool keeps it.
        m->calibration = VeronCalibrationImage();
        m->registers.DefineBytes(0x1200, m->calibration);
    }
    // Only the first register of a read selects the refresh. A read that starts elsewhere and runs
    // across the clock or the status gets what was last stored there, and does not step the sample
    // or the busy countdown.
    m->beforeRead = [](Model& model, uint16_t first, uint16_t) -> uint8_t {
        LiveModel& s = State(model);
        if (first == s.sampleRegister) {
            ++s.sample;
            FillSample(s);
        } else if (first == kClockRegister) {
            FillClock(s);
        } else if (first == kOperatingRegister) {
            PutU32(s, kOperatingRegister, s.operatingMinutes);
        } else if (first == kStatusRegister) {
            const uint16_t status = NextStatus(s);
            s.registers.Set(kStatusRegister, status);
            s.statusLog.push_back({'R', status});
        }
        return 0;
    };
    m->afterWrite = [](Model& model, uint16_t first, uint16_t) -> uint8_t {
        LiveModel& s = State(model);
        // Runs after each write that starts exactly at this register, so a repeated write is
        // damaged again: 0x1234 reads back as 0xEDCB.
        if (s.damagedImageBlock && first == *s.damagedImageBlock)
            s.registers.Set(first, uint16_t(~s.registers.Get(first)));
        if (first == kClockRegister) SetClock(s);
        if (first != kStatusRegister) return 0;
        // The command shares its register with the status, so it stands there only until the next
        // status read puts NextStatus's answer over it.
        const uint16_t command = s.registers.Get(kStatusRegister);
        s.statusLog.push_back({'W', command});
        if (command == kMeasureCommand) {
            // The new values are in the registers at once; the busy reads only delay the moment
            // the status reports them ready. By default one read answers 0x10, then the settled
            // status returns.
            ++s.sample;
            FillSample(s);
            s.busyReads = s.measureReads;
            s.busyBits = 0x10;
        } else if (command == kClearCommand) {
            // The final status is stored now but stays hidden behind the busy reads: with the
            // default 2, reads answer 0x01, 0x01, then statusAfterClear. With 0 the first read
            // already shows it.
            s.busyReads = s.clearBusyReads;
            s.busyBits = 0x01;
            s.status = s.statusAfterClear;
        }
        return 0;
    };
    return m;
}

}  // namespace

// The values of a working tool at the bench: each inside the scale its
// survey window starts with, changing from sample to sample so that a test
// can tell them apart, and slowly enough to stay inside for a long poll.
LiveSignal LiveSignalAt(uint32_t k) {
    LiveSignal s{};
    // Stops growing at sample 60, so the pressure climbs from -1.0 to 29.0 and stays there, while
    // cycle takes the temperature from 20.0 to 69.75 and starts again.
    const float rising = float(std::min(k, 60u));
    const float cycle = float(k % 200);
    s.pressure = -1.0f + 0.5f * rising;  // negative at the first sample
    s.temperature = 20.0f + 0.25f * cycle;
    s.tpTemperature = 21.0f + 0.25f * cycle;
    s.voltage = 3.6f + 0.01f * float(k % 20);  // a lithium cell
    s.current = 0.125f + 0.001f * float(k % 100);
    s.pressureCode = 600000 + 100 * (k % 10000);
    s.gamma = 50 + k % 1000;
    s.referenceCount = 30000 + 10 * (k % 1000);
    s.measuringCount = 25000 + k % 1000;
    // The remainders keep both codes within 16 bits: at most 39999 here and 45000 + 2 × 9999 =
    // 64998 for tpCode.
    s.temperatureCode = uint16_t(30000 + k % 10000);
    s.tpCode = uint16_t(45000 + 2 * (k % 10000));
    s.collar = uint16_t(40 + k % 60);
    // The coils' decay: falling from the first channel to the last.
    for (int i = 0; i < 27; ++i)
        s.coil[i] = int32_t(150000.0 * std::exp(-0.25 * i)) + int32_t(k % 1000);
    return s;
}

// Tells the two layouts apart by whether all 512 registers from 0x1200 are defined, so it needs no
// tool type and works on a plain Model.
uint16_t CalibrationImageBase(const Model& m) {
    return m.registers.IsDefined(kVeronImageRegister, kImageBytes / 2) ? kVeronImageRegister
                                                                       : kImageRegister;
}

// Takes the low byte of each register first: 0x1234 gives the bytes 0x34, 0x12.
// SetCalibrationImage must keep the same order for an image to survive the round trip.
std::vector<uint8_t> CalibrationImageOf(const Model& m) {
    std::vector<uint8_t> image(kImageBytes);
    const uint16_t base = CalibrationImageBase(m);
    for (size_t k = 0; k < kImageBytes / 2; ++k) {
        const uint16_t v = m.registers.Get(uint16_t(base + k));
        image[2 * k] = uint8_t(v);
        image[2 * k + 1] = uint8_t(v >> 8);
    }
    return image;
}

// Rewrites all 512 registers: a shorter image is filled up with zeros and bytes past 1024 are
// ignored. The model's calibration vector is not touched.
void SetCalibrationImage(Model& m, const std::vector<uint8_t>& image) {
    const uint16_t base = CalibrationImageBase(m);
    for (size_t k = 0; k < kImageBytes / 2; ++k) {
        const uint8_t low = 2 * k < image.size() ? image[2 * k] : 0;
        const uint8_t high = 2 * k + 1 < image.size() ? image[2 * k + 1] : 0;
        m.registers.Set(uint16_t(base + k), uint16_t(high << 8 | low));
    }
}

// For the 10-byte records, 8388608 / 10 gives 838860 whole ones; less 7 and 1 that is 838852.
RegisterSchedule DefaultRegisterSchedule(ModbusTool tool) {
    RegisterSchedule s;
    s.periods.fill(1);
    s.counts.fill(1);
    s.periods[0] = 5;
    // The records of the memory (8388608 bytes of 10-byte records, 8650752
    // bytes of 16- or 18-byte ones) less the seven short intervals and the
    // header record.
    s.counts[0] = tool == ModbusTool::Keb6 ? 540664 : tool == ModbusTool::Keb7 ? 480589 : 838852;
    return s;
}

void SetRegisterSchedule(Model& m, const RegisterSchedule& s) {
    for (int i = 0; i < 8; ++i) {
        m.registers.Set(uint16_t(kSchedulePeriodsAt + i), s.periods[i]);
        // Counts go high word first, two registers each: 838852 is 0x000CCCC4, so 0x0508 gets
        // 0x000C and 0x0509 gets 0xCCC4. RegisterScheduleOf joins them in the same order.
        PutU32(m, uint16_t(kScheduleCountsAt + 2 * i), s.counts[i]);
    }
}

RegisterSchedule RegisterScheduleOf(const Model& m) {
    RegisterSchedule s;
    for (int i = 0; i < 8; ++i) {
        s.periods[i] = m.registers.Get(uint16_t(kSchedulePeriodsAt + i));
        const uint16_t reg = uint16_t(kScheduleCountsAt + 2 * i);
        s.counts[i] = uint32_t(m.registers.Get(reg)) << 16 | m.registers.Get(uint16_t(reg + 1));
    }
    return s;
}

void RegisterLiveModels() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterModel("lof3s-live",
                      [] { return Make("lof3s-live", ModbusTool::Lof3S, kCodesRegister); });
        RegisterModel("lof3t-live",
                      [] { return Make("lof3t-live", ModbusTool::Lof3T, kCodesRegister); });
        RegisterModel("keb6-live",
                      [] { return Make("keb6-live", ModbusTool::Keb6, kMeasuredRegister); });
        RegisterModel("keb7-live",
                      [] { return Make("keb7-live", ModbusTool::Keb7, kMeasuredRegister); });
        // No block defined here starts at 0xFFFF, so polling does not advance the sample; the
        // measurement command does.
        RegisterModel("veron-live", [] { return Make("veron-live", ModbusTool::Veron, 0xFFFF); });
    });
}

std::unique_ptr<LiveModel> MakeLiveModel(const char* name) {
    RegisterLiveModels();
    std::unique_ptr<Model> m = MakeModel(name);
    // Covers a null model as well as one of another type. The check comes before release, so a
    // rejected model is still owned by m and destroyed.
    if (!dynamic_cast<LiveModel*>(m.get())) return nullptr;
    return std::unique_ptr<LiveModel>(static_cast<LiveModel*>(m.release()));
}

namespace {
// Registers the names during static initialization. MakeLiveModel also calls the function, since
// other files' initializers may run earlier; call_once makes the repeat harmless.
const bool kRegistered = (RegisterLiveModels(), true);
}  // namespace

}  // namespace devsim
