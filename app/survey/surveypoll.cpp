/*
 * Polls an instrument over Modbus, at most once for each second of the computer's clock, and hands
 * every result to setup.deliver as a sample with values or with a notice. Each pass checks the
 * second, takes a SurveyCycle, opens the port if it is closed, reads register blocks and decodes
 * them. One loop serves the four ЛОФ3 and КЕБ kinds, whose values come ready from the registers;
 * the ВЕРОН loop must first command a measurement and wait for it, then converts codes through
 * interpolation tables. Both loops end on the stop token or on the shared flag SurveyStop, which
 * PollSurvey clears on the way out.
 */
#include "survey/surveypoll.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "base/instruments.h"
#include "link/comport.h"
#include "link/modbus.h"
#include "link/surveyflags.h"

namespace {

constexpr uint8_t kSlave = 1;
constexpr uint16_t kNumberRegister = 0x0001;
constexpr uint16_t kStatusRegister = 0x0600;
constexpr uint16_t kMeasuredRegister = 0x1008;
constexpr uint16_t kLof3MeasuredCount = 6;
// Thirteen registers from 0x1008 reach 0x1014, so this one read also covers the seven code
// registers at 0x100E that ЛОФ3 reads separately. A code at byte 0 of that block is at byte 12
// here.
constexpr uint16_t kKebMeasuredCount = 13;
constexpr uint16_t kCodesRegister = 0x100E;
constexpr uint16_t kCodesCount = 7;
constexpr uint16_t kClockRegister = 0x1025;
constexpr uint16_t kClockCount = 4;
constexpr uint16_t kOperatingRegister = 0x102B;
constexpr uint16_t kOperatingCount = 2;
constexpr uint16_t kVeronRegister = 0x1186;
constexpr uint16_t kVeronCount = 18;
constexpr uint16_t kCoilRegister = 0x1150;
constexpr int kCoilValues = kVeronCoilChannels;
constexpr uint16_t kCoilCount = 2 * kCoilValues;  // two registers a value
// The mask includes the measuring bit, so the wait before a command also sits out a running
// measurement; the wait after it looks at that bit alone.
constexpr uint8_t kVeronBusyMask = 0x17;
constexpr uint8_t kVeronMeasuringBit = 0x10;
constexpr uint16_t kVeronMeasureCommand = 0x0010;
// Pause between two reads of a busy status register.
constexpr auto kStatusPollPause = std::chrono::milliseconds(10);

// Sleeps until deadline or stop; false when stopped.
bool SleepUntil(std::stop_token stop, std::chrono::system_clock::time_point deadline) {
    // Nobody notifies this local condition variable: only the deadline or a stop request ends the
    // wait, and the false predicate sends a spurious wake back to sleep. SurveyStop does not wake
    // it, so loops test Stopped afterwards.
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait_until(lock, stop, deadline, [] { return false; });
    return !stop.stop_requested();
}

bool SleepFor(std::stop_token stop, std::chrono::milliseconds ms) {
    return SleepUntil(stop, std::chrono::system_clock::now() + ms);
}

// Waits until the clock shows a second later than t.
void WaitNextSecond(std::stop_token stop, int64_t t) {
    // For t = 100 seen at 100.7 this sleeps about 0.3 s, until 101.
    SleepUntil(stop, std::chrono::system_clock::from_time_t(std::time_t(t + 1)));
}

bool Stopped(std::stop_token stop) {
    return stop.stop_requested() || SurveyStop.load() != 0;
}

// A read of the family's tries, one try at a time so that a stop is seen
// between them; the bytes replace kept only when the read succeeded.
bool ReadBlock(std::stop_token stop, uint16_t first, uint16_t count, std::vector<uint8_t>& kept) {
    std::vector<uint8_t> data;
    for (int i = 0; i < ModbusTriesFew && !Stopped(stop); ++i) {
        // The size is checked as well as the result: 7 registers must bring 14 bytes. Code that
        // indexes a block after a successful read relies on this length.
        if (ModbusReadRegisters(kSlave, first, count, data, 1) == 0 && data.size() == 2u * count) {
            kept = data;
            return true;
        }
    }
    return false;
}

bool WriteCommand(std::stop_token stop, uint16_t reg, uint16_t value) {
    // Modbus sends the high byte of a register first, so 0x0010 goes out as 00 10.
    const uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
    for (int i = 0; i < ModbusTriesMany && !Stopped(stop); ++i)
        if (ModbusWriteRegisters(kSlave, reg, 1, bytes, 1) == 0) return true;
    return false;
}

// Joins four bytes, highest first: 00 01 86 A0 gives 100000. A block too short for them gives 0
// instead of reading past its end.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    if (b.size() < at + 4) return 0;
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    if (b.size() < at + 2) return 0;
    return uint16_t(b[at] << 8 | b[at + 1]);
}

// The register bits are an IEEE float and are copied, not converted: 3F 80 00 00 gives 1.0. A
// short block gives 0.
float F32(const std::vector<uint8_t>& b, size_t at) {
    const uint32_t bits = U32(b, at);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Each half of the byte is a decimal digit: 0x59 gives 59, not 89.
int Bcd(uint8_t b) {
    return (b >> 4) * 10 + (b & 0x0F);
}

void OpenPortIfClosed() {
    if (PortHandle.State() == PortState::Closed) PortOpenLazily(kLineFormat8E1, 0);
}

// Minutes become days:hours:minutes, with 1440 minutes to the day: 1505 gives 1:01:05.
std::string OperatingText(uint32_t m) {
    char text[48];
    std::snprintf(text, sizeof text, "%u:%02u:%02u", m / 1440, (m / 60) % 24, m % 60);
    return text;
}

// What the ЛОФ3 and КЕБ routines keep between cycles.
struct Kept {
    std::vector<uint8_t> codes, measured, clock, number, operating;
};

// The kinds differ in what they read: both ЛОФ3 kinds have a clock and a separate code block, all
// but Lof3S read the operating time, and Keb7 adds the value ЛМ.
enum class Kind { Lof3S, Lof3T, Keb6, Keb7 };

void PollPressureTool(std::stop_token stop, const SurveyPollSetup& setup, Kind kind) {
    const bool lof3 = kind == Kind::Lof3S || kind == Kind::Lof3T;
    const bool operating = kind != Kind::Lof3S;
    Kept kept;
    // No clock second equals -1, so the first pass polls without waiting.
    int64_t previous = -1;
    uint64_t pausesSeen = SurveyPausesTaken();
    while (!Stopped(stop)) {
        int64_t t = std::time(nullptr);
        if (t == previous) {
            WaitNextSecond(stop, t);
            continue;
        }
        // ЛОФ3 marks the second now because t may be replaced below by the instrument's own time,
        // which must not be compared with the computer's. КЕБ never changes t and marks it after
        // the delivery.
        if (lof3) previous = t;
        const uint64_t before = pausesSeen;
        // The cycle lives until the end of this pass, over all the reads and the delivery. It
        // updates pausesSeen, so a difference from the value saved before shows that a pause came
        // in between.
        SurveyCycle cycle(stop, &pausesSeen, setup.turns);
        if (!cycle) break;
        // After a pause the second taken above is stale.
        if (pausesSeen != before) continue;
        OpenPortIfClosed();
        SurveySample s;
        // The values come from these blocks; a cycle that could not read them
        // measured nothing, and the reads after them would fail the same way.
        bool measured = false;
        bool clockRead = false, numberRead = false, operatingRead = false;
        if (lof3) {
            measured = ReadBlock(stop, kCodesRegister, kCodesCount, kept.codes) &&
                       ReadBlock(stop, kMeasuredRegister, kLof3MeasuredCount, kept.measured);
            if (measured) {
                clockRead = ReadBlock(stop, kClockRegister, kClockCount, kept.clock);
                numberRead = ReadBlock(stop, kNumberRegister, 1, kept.number);
            }
        } else {
            measured = ReadBlock(stop, kMeasuredRegister, kKebMeasuredCount, kept.measured);
            if (measured) numberRead = ReadBlock(stop, kNumberRegister, 1, kept.number);
        }
        if (operating && measured)
            operatingRead = ReadBlock(stop, kOperatingRegister, kOperatingCount, kept.operating);
        // A stop also makes the reads fail; leaving here keeps it from being reported as a lost
        // link.
        if (Stopped(stop)) break;
        if (!measured) {
            s.notice = kNoLinkNotice;
            setup.deliver(std::move(s));
            previous = t;
            continue;
        }

        if (clockRead) {
            const std::vector<uint8_t>& c = kept.clock;
            // The clock block holds packed decimal bytes: second, minute, hour, then one byte that
            // is not used, then day, month and two-digit year.
            const int second = Bcd(c[0]), minute = Bcd(c[1]), hour = Bcd(c[2]);
            const int day = Bcd(c[4]), month = Bcd(c[5]), year = Bcd(c[6]);
            char text[64];
            std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d.%02d.%04d ", hour, minute, second,
                          day, month, year + 2000);
            s.rows.emplace_back("Время прибора", text);
            std::tm tm{};
            tm.tm_sec = second;
            tm.tm_min = minute;
            tm.tm_hour = hour;
            tm.tm_mday = day;
            tm.tm_mon = month - 1;
            // tm counts years from 1900 and months from 0, so a year byte of 24 becomes 124 here
            // and 2024 in the text above.
            tm.tm_year = year + 100;
            // A negative value lets mktime work out whether daylight saving time applies.
            tm.tm_isdst = -1;
            const std::time_t made = std::mktime(&tm);
            // If the fields make no valid time, the sample keeps the computer's second.
            if (made != std::time_t(-1)) t = made;
        }
        if (numberRead) {
            SurveyDeviceNumber = U16(kept.number, 0);
            s.rows.emplace_back("Номер прибора", std::to_string(U16(kept.number, 0)));
        }
        if (operatingRead)
            s.rows.emplace_back("Время наработки прибора", OperatingText(U32(kept.operating, 0)));

        const std::vector<uint8_t>& m = kept.measured;
        const float pressure = ClampPressure(m.empty() ? 0.0f : F32(m, 0), setup.all);
        if (lof3) {
            const std::vector<uint8_t>& c = kept.codes;
            // Offsets are in bytes, two to a register: U16(c, 6) is the fourth register of the
            // block.
            s.values = {{"Tp,ед.ацп", float(U16(c, 6))},
                        {"P,ед.ацп", float(U32(c, 0))},
                        {"T,ед.ацп", float(U16(c, 4))},
                        {"U,В", F32(c, 10)},
                        {"Tp,C", F32(m, 8)},
                        {"T,C", F32(m, 4)},
                        {"P,МПа", pressure}};
        } else {
            s.values = {{"Tp,ед.ацп", float(U16(m, 18))},
                        {"P,ед.ацп", float(U32(m, 12))},
                        {"T,ед.ацп", float(U16(m, 16))},
                        {"U,В", F32(m, 22)},
                        {"\u0422p,\u0421", F32(m, 8)},
                        {"\u0422,\u0421", F32(m, 4)},
                        {"P,МПа", pressure}};
            if (kind == Kind::Keb7) s.values.emplace_back("ЛМ", float(U16(m, 20)));
        }
        s.time = t;
        setup.deliver(std::move(s));
        if (!lof3) previous = t;
    }
}

}  // namespace

// Interpolates linearly between neighbouring points, which must be sorted by their first member.
// Outside the range the nearest pair is extended: with (0, 0) and (10, 100), x = 5 gives 50, x =
// 12 gives 120 and x = -1 gives -10. An empty table gives nullValue.
float SurveyTable::ValueAt(float x) const {
    const size_t n = points.size();
    if (n == 0) return nullValue;
    const float lo = points.front().first, hi = points.back().first;
    // Record numbers as the series counts them: 1..n.
    size_t i = 0;
    // Written as a negation so that a NaN x comes here too; it matches neither comparison, i stays
    // 0 and the result is nullValue. A single point also gives nullValue for x above it, but its
    // own value for x below it.
    if (!(x >= lo && x <= hi)) {
        if (x < lo)
            i = 1;
        else if (n >= 2 && x > hi)
            i = n - 1;
    } else {
        auto it = std::upper_bound(points.begin(), points.end(), x,
                                   [](float v, const auto& p) { return v < p.first; });
        // upper_bound finds the first point beyond x, so the distance to it is the 1-based number
        // of the last point not beyond x.
        i = size_t(it - points.begin());
        // An exact match of an earlier record with the same index is kept.
        for (size_t k = 0; k < n; ++k)
            if (points[k].first == x) {
                i = k + 1;
                break;
            }
    }
    if (i == 0) return nullValue;
    // Compared bit by bit, because a NaN used as the null value would not equal itself.
    auto isNull = [&](float v) { return std::memcmp(&v, &nullValue, 4) == 0; };
    const float va = points[i - 1].second;
    if (i < n) {
        const float vb = points[i].second;
        if (isNull(va) || isNull(vb)) return nullValue;
        const float xa = points[i - 1].first, xb = points[i].first;
        // Two points with the same index would otherwise divide by zero.
        if (x == xa || xb == xa) return va;
        return float(va + (double(x) - xa) * (double(vb) - va) / (double(xb) - xa));
    }
    // Only the last record comes here, as it has no right-hand neighbour to interpolate with.
    return isNull(va) ? nullValue : va;
}

// Interpolates twice: each of the two tables around k is read at c, then the two results are
// joined linearly over k. If the table for 100 gives 10 and the one for 200 gives 20, k = 150
// gives 15. Outside the range the outer pair is extended, as in ValueAt.
std::optional<float> VeronPressure(const SurveyTables& tables, float k, float c) {
    const auto& r = tables.pressure;
    const size_t n = r.size();
    if (n == 0) return std::nullopt;
    // The record for k, as a lookup that clamps to the first and last pair.
    size_t i = 0;
    const float lo = r.front().first, hi = r.back().first;
    if (!(k >= lo && k <= hi)) {
        if (k < lo)
            i = 1;
        else if (n >= 2 && k > hi)
            i = n - 1;
    } else {
        // With the pairs sorted by k, the scan ends on the last one not above k; of equal pairs
        // the last one counts, whereas ValueAt takes the first.
        for (size_t a = 0; a < n; ++a)
            if (r[a].first <= k) i = a + 1;
    }
    size_t j = i + 1;
    if (i >= 1 && r[i - 1].first != k) {
        // The last pair has no right-hand neighbour, so the two last pairs are used. With one pair
        // only, j stays beyond the end and is refused below.
        if (n > 1 && i == n) {
            j = i;
            i = i - 1;
        }
    } else if (i >= 1) {
        // An exact hit uses the same table on both sides, and the equal k values then return its
        // result without a division.
        j = i;
    }
    if (i == 0 || j == 0 || i > n || j > n || !r[i - 1].second || !r[j - 1].second)
        return std::nullopt;
    const float pi = r[i - 1].second->ValueAt(c), pj = r[j - 1].second->ValueAt(c);
    const float ki = r[i - 1].first, kj = r[j - 1].first;
    if (kj == ki) return pi;
    return float(pi + (double(pj) - pi) / (double(kj) - ki) * (double(k) - ki));
}

// With all set the value passes unchanged, negative or NaN; otherwise both of these become 0.
float ClampPressure(float p, bool all) {
    if (all) return p;
    return (std::isnan(p) || p < 0) ? 0.0f : p;
}

void PollLof3S(std::stop_token stop, const SurveyPollSetup& setup) {
    PollPressureTool(stop, setup, Kind::Lof3S);
}
void PollLof3T(std::stop_token stop, const SurveyPollSetup& setup) {
    PollPressureTool(stop, setup, Kind::Lof3T);
}
void PollKeb6(std::stop_token stop, const SurveyPollSetup& setup) {
    PollPressureTool(stop, setup, Kind::Keb6);
}
void PollKeb7(std::stop_token stop, const SurveyPollSetup& setup) {
    PollPressureTool(stop, setup, Kind::Keb7);
}

namespace {

// Reads the status register until a read succeeds with none of mask's bits
// set; false after the bound or on stop.
bool WaitStatusClear(std::stop_token stop, uint8_t mask) {
    // The steady clock keeps the bound right when the system time is changed. A failed read counts
    // as not clear and is tried again, and at least one read is tried before the bound is tested
    // unless a stop comes first.
    const auto deadline = std::chrono::steady_clock::now() + VeronReadyBound;
    std::vector<uint8_t> data;
    while (!Stopped(stop)) {
        if (ModbusReadRegisters(kSlave, kStatusRegister, 1, data, 1) == 0 && data.size() == 2 &&
            (data[1] & mask) == 0)
            return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (!SleepFor(stop, kStatusPollPause)) return false;
    }
    return false;
}

}  // namespace

void PollVeron(std::stop_token stop, const SurveyPollSetup& setup) {
    std::vector<uint8_t> block, coil, number;
    std::shared_ptr<const SurveyTables> tables;
    // Kept across cycles: when the tables give no pressure for a sample, the last one found is
    // delivered again, or 0 before the first.
    float pressure = 0.0f;
    int64_t previous = -1;
    uint64_t pausesSeen = SurveyPausesTaken();
    while (!Stopped(stop)) {
        // Outside a cycle, so that a pause never waits on the window's thread.
        if ((!tables || !tables->Complete()) && setup.tables) tables = setup.tables(stop);
        if (Stopped(stop)) break;
        const int64_t t = std::time(nullptr);
        if (t == previous) {
            WaitNextSecond(stop, t);
            continue;
        }
        const uint64_t before = pausesSeen;
        SurveyCycle cycle(stop, &pausesSeen, setup.turns);
        if (!cycle) break;
        if (pausesSeen != before) {
            // Tables may have been rebuilt during the pause.
            tables.reset();
            continue;
        }
        OpenPortIfClosed();
        // Marked only after the pause check, so a pass given up for a pause does not use up its
        // second.
        previous = t;
        SurveySample s;
        s.time = t;
        // The order matters: wait until idle, command the measurement, give it time, then wait for
        // the measuring bit to drop. Reading the blocks earlier would not give this measurement's
        // results. The first step that fails skips the rest.
        if (!WaitStatusClear(stop, kVeronBusyMask) ||
            !WriteCommand(stop, kStatusRegister, kVeronMeasureCommand) ||
            !SleepFor(stop, VeronMeasureSleep) || !WaitStatusClear(stop, kVeronMeasuringBit)) {
            if (Stopped(stop)) break;
            s.notice = kVeronBusyNotice;
            setup.deliver(std::move(s));
            continue;
        }
        // Both blocks are needed for a sample, while a failed read of the number only leaves the
        // earlier device number in place.
        const bool measured = ReadBlock(stop, kVeronRegister, kVeronCount, block) &&
                              ReadBlock(stop, kCoilRegister, kCoilCount, coil);
        if (measured && ReadBlock(stop, kNumberRegister, 1, number))
            SurveyDeviceNumber = U16(number, 0);
        if (Stopped(stop)) break;
        if (!measured) {
            s.notice = kNoLinkNotice;
            setup.deliver(std::move(s));
            continue;
        }

        const float tCode = float(U16(block, 32)), tpCode = float(U16(block, 34));
        const float pCode = float(U32(block, 28));
        const float nMeas = float(U32(block, 24)), nRef = float(U32(block, 20));
        const float gamma = float(U32(block, 16));
        // The count is tested as an integer before dividing: 500 over 2000 gives 0.25, and a zero
        // denominator gives 0.
        const float ratio = U32(block, 24) == 0 ? 0.0f : nRef / nMeas;
        s.values = {{"T,ед.ацп", tCode},
                    {"Tp,ед.ацп", tpCode},
                    {"P,ед.ацп", pCode},
                    {"U,В", F32(block, 4)}};
        // Converted values are added only when their table exists, so the list of values can
        // differ between samples; the raw codes are in it either way.
        if (tables && tables->tp) s.values.emplace_back("Tp,C", tables->tp->ValueAt(tpCode));
        if (tables && tables->t) s.values.emplace_back("T,C", tables->t->ValueAt(tCode));
        if (tables && tables->hasPressure) {
            if (std::optional<float> p = VeronPressure(*tables, tpCode, pCode)) pressure = *p;
            s.values.emplace_back("P,МПа", ClampPressure(pressure, setup.all));
        }
        s.values.insert(s.values.end(),
                        {{"Nизм", nMeas}, {"Nоп", nRef}, {"ГК,ед", gamma}, {"I,A", F32(block, 0)}});
        // This table is looked up by the ratio of the two counts, not by either count.
        if (tables && tables->dielectric)
            s.values.emplace_back("Диэлькометр", tables->dielectric->ValueAt(ratio));
        s.values.emplace_back("Диэлькометр,ед", ratio);
        if (tables && tables->gamma)
            s.values.emplace_back("ГК,мкР/ч", tables->gamma->ValueAt(gamma));
        s.coil.resize(kCoilValues);
        // Coil values are signed 32-bit numbers, four bytes each: FF FF FF FE gives -2.
        for (int i = 0; i < kCoilValues; ++i) s.coil[i] = float(int32_t(U32(coil, 4 * size_t(i))));
        setup.deliver(std::move(s));
    }
}

void PollSurvey(std::stop_token stop, const SurveyPollSetup& setup) {
    switch (setup.family) {
        case SurveyFamily::Lof3S:
            PollLof3S(stop, setup);
            break;
        case SurveyFamily::Lof3T:
            PollLof3T(stop, setup);
            break;
        case SurveyFamily::Keb6:
            PollKeb6(stop, setup);
            break;
        case SurveyFamily::Keb7:
            PollKeb7(stop, setup);
            break;
        case SurveyFamily::Veron:
            PollVeron(stop, setup);
            break;
        // This family is not polled here, so the call returns at once.
        case SurveyFamily::Dielectric:
            break;
    }
    // Cleared once the loop has ended; left set, it would stop the next survey before its first
    // cycle.
    SurveyStop = 0;
}
