#include "records/donk52records.h"

#include <cmath>
#include <limits>

#include "base/bigendian.h"

namespace {

constexpr size_t kMarkerBytes = 8;
constexpr size_t kHeaderBytes = 313;
constexpr size_t kStuffedRun = 7;
constexpr uint32_t kIntervals = 8;
constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

// The dump with the stuffing bytes dropped so far. A byte is only ever
// dropped at or after the last one dropped, so the bytes before it are
// copied once and the rest is read from the dump itself: dropping every
// stuffing byte of a memory costs one pass, not a move of the rest of the
// memory per byte.
class Unstuffed {
  public:
    explicit Unstuffed(std::span<const uint8_t> dump) : dump_(dump) {}

    size_t size() const { return head_.size() + (dump_.size() - next_); }
    uint8_t operator[](size_t k) const {
        return k < head_.size() ? head_[k] : dump_[next_ + (k - head_.size())];
    }

    void Drop(size_t k) {
        if (k < head_.size()) {  // behind the last drop: never met in a replay
            head_.erase(head_.begin() + std::ptrdiff_t(k));
            return;
        }
        const size_t keep = k - head_.size();
        head_.insert(head_.end(), dump_.begin() + std::ptrdiff_t(next_),
                     dump_.begin() + std::ptrdiff_t(next_ + keep));
        next_ += keep + 1;
    }

  private:
    std::span<const uint8_t> dump_;
    std::vector<uint8_t> head_;
    size_t next_ = 0;
};

bool MarkerAt(const Unstuffed& c, size_t p) {
    if (p + kMarkerBytes > c.size()) return false;
    for (size_t k = 0; k < kMarkerBytes; ++k)
        if (c[p + k] != 0x11) return false;
    return true;
}

// Seven 0x11 or seven 0xFF at p and a 0x00 after them; false when they would
// reach past the end.
bool StuffingAt(const Unstuffed& c, size_t p) {
    if (p + kStuffedRun >= c.size()) return false;
    const uint8_t first = c[p];
    if (first != 0x11 && first != 0xFF) return false;
    for (size_t k = 1; k < kStuffedRun; ++k)
        if (c[p + k] != first) return false;
    return c[p + kStuffedRun] == 0x00;
}

struct Entry {
    uint32_t duration = 0;
    uint8_t pressure = 0, temperature = 0, locator = 0, voltage = 0;

    uint64_t Bytes() const {
        auto per = [&](uint8_t period) -> uint64_t { return period ? duration / period : 0; };
        return 5 * per(pressure) + 2 * per(temperature) + 2 * per(locator) + per(voltage);
    }
};

Entry EntryOf(std::span<const uint8_t> schedule, uint32_t i) {
    if (i >= kIntervals || 7 * (i + 1) > schedule.size()) return {};
    const uint8_t* p = schedule.data() + 7 * i;
    return {BigEndian(p, 3), p[3], p[4], p[5], p[6]};
}

}  // namespace

Donk52Samples WalkDonk52Dump(std::span<const uint8_t> dump, std::span<const uint8_t> schedule,
                             Donk52ReplayStart e) {
    Donk52Samples out;
    Unstuffed c(dump);
    size_t b = 0, o = 0;
    uint32_t i = e.interval;
    uint64_t length = e.intervalLength;
    uint32_t s = e.second;
    uint64_t seconds = 0;  // the time, counted in whole seconds

    while (b + o < c.size() && i < kIntervals) {
        if (MarkerAt(c, b + o)) {
            ++out.markers;
            b = b + o + kMarkerBytes;
            o = 0;
            i = e.interval;
            if (e.second == 0) s = 0;
            // The header, its stuffing dropped; the stream follows it.
            size_t p = b;
            for (size_t counted = 0; counted < kHeaderBytes && p < c.size();) {
                if (StuffingAt(c, p)) {
                    c.Drop(p + kStuffedRun);
                    ++out.stuffing;
                    p += kStuffedRun;
                    counted += kStuffedRun;
                } else {
                    ++p;
                    ++counted;
                }
            }
            b = std::min(p, c.size());
            e.second = 0;
        }
        e.interval = 0;
        if (uint64_t(o) + e.intervalBytes >= length) {
            ++i;
            b += o;
            o = 0;
            s = 0;
            e.intervalBytes = 0;
        }
        const Entry entry = EntryOf(schedule, i);
        length = entry.Bytes();
        if (StuffingAt(c, b + o)) {
            c.Drop(b + o + kStuffedRun);
            ++out.stuffing;
        }

        const float minutes = float(double(seconds) / 60);
        // Whether the channel reads now; a sample cut by the end of the dump
        // ends the data.
        auto due = [&](uint8_t period, size_t bytes) {
            if (period == 0 || s % period != 0 || b + o >= c.size() || i >= kIntervals)
                return false;
            if (b + o + bytes > c.size()) {
                o = c.size() - b;
                return false;
            }
            return true;
        };
        auto read = [&](size_t at, size_t bytes) {
            uint32_t v = 0;
            for (size_t k = 0; k < bytes; ++k) v = v << 8 | c[b + o + at + k];
            return v;
        };
        if (due(entry.pressure, 5)) {
            out.pressureMinutes.push_back(minutes);
            out.pressureTemperatureCode.push_back(uint16_t(read(3, 2)));
            out.pressureCode.push_back(read(0, 3));
            o += 5;
        }
        if (due(entry.temperature, 2)) {
            out.temperatureMinutes.push_back(minutes);
            out.temperatureCode.push_back(uint16_t(read(0, 2)));
            o += 2;
        }
        if (due(entry.locator, 2)) {
            out.locatorMinutes.push_back(minutes);
            out.locator.push_back(uint16_t(read(0, 2)));
            o += 2;
        }
        if (due(entry.voltage, 1)) {
            out.voltageMinutes.push_back(minutes);
            out.voltage.push_back(float(read(0, 1) * 0.1));
            o += 1;
        }
        out.minutes.push_back(minutes);
        ++s;
        ++seconds;
    }
    out.excerpt = e;
    return out;
}

GaugeValues CalibrateDonk52(const Donk52Samples& s, const GaugeTables& t) {
    return CalibrateCodes(s.temperatureCode, s.pressureTemperatureCode, s.pressureCode, t);
}
