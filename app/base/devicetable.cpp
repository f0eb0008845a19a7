/*
 * Converts between an instrument's 256-byte calibration table and named series of points, and
 * moves the table over the serial port. ParseDeviceTable splits the bytes into records and series,
 * from which MakeDeviceTableSeries creates the program's data objects and the pressure list. The
 * other way, CalibrationTableSources collects the series, a TableWriter packs them into records,
 * and StoreTable sends the table and compares it with what it reads back. The keeping variant
 * splices new records among those already read. KlbRawTemperatureFlag links the two directions:
 * reading sets it, and BuildDeviceCalibrationTable takes the key format from it.
 */
#include "base/devicetable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "base/globals.h"
#include "base/recordnames.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "link/comport.h"

namespace {

constexpr size_t kTableBytes = 256;
using Bytes = std::vector<uint8_t>;

// Low byte first. The index is not checked, so callers first make sure that the whole record lies
// within the table.
uint16_t U16(std::span<const uint8_t, 256> t, size_t at) {
    return uint16_t(t[at] | t[at + 1] << 8);
}

uint32_t U24(std::span<const uint8_t, 256> t, size_t at) {
    return uint32_t(t[at]) | uint32_t(t[at + 1]) << 8 | uint32_t(t[at + 2]) << 16;
}

float Tenths(int stored) {
    return float(double(stored) * 0.1);
}

// The sensor of a length or counted points record, by the kind's low bits.
struct PointsKind {
    uint8_t kind;  // exact byte for 6, 5, 4; low nibble for 1, 3
    uint32_t flag;
    const char* sensor;
    bool signedValues;
};
// Matched by the whole byte: 0x14 is not a kind 4 record with a count but an unknown kind, and
// ends the table.
constexpr PointsKind kExactKinds[] = {
    {6, kTableResistivity, "Резистивиметр", false},
    {5, kTableDielectric, "Диэлькометр", false},
    {4, kTableGamma, "ГК", false},
};
// Matched by the low nibble. The high nibble counts the points, and a zero there means that a
// length byte follows instead.
constexpr PointsKind kTemperatureKinds[] = {
    {1, kTableTemperature, "Температура", true},
    {3, kTablePressureTemperature, "ТемператураДавления", true},
};

// Stable, so points with equal codes stay in the order the table has them.
void SortByCode(CalibrationPoints& points) {
    std::stable_sort(
        points.begin(), points.end(),
        [](const CalibrationPoint& a, const CalibrationPoint& b) { return a.Code < b.Code; });
}

// The key becomes part of the series' name, and the builder later takes it from there: a key of
// 23.5 gives "Давление23.50" plus the suffix, which NameKey reads back as 23.5. The "ед" after a
// raw key is what BuildDeviceTableKeeping looks for to tell such a series from one keyed in
// degrees.
std::string PressureName(float key, bool raw, bool rawInUnits, std::string_view suffix) {
    char text[64];
    std::snprintf(text, sizeof text,
                  !raw         ? "%3.2f"
                  : rawInUnits ? "%8.0fед"
                               : "%8.0f",
                  double(key));
    return "Давление" + std::string(text) + std::string(suffix);
}

}  // namespace

// Walks the table record by record from the first byte. The kinds choose which records become
// series; the others are still listed in records, so that their bytes can be written back
// unchanged. The walk ends at a zero byte, an unknown kind, a record that would reach past the
// table or, with kTableEndAtOtherKinds, a kind not asked for.
DeviceTableContent ParseDeviceTable(std::span<const uint8_t, 256> t, std::string_view suffix,
                                    uint32_t kinds, bool rawKeys) {
    DeviceTableContent out;
    // Changes during the walk: a marker record switches it on for the pressure records behind it,
    // while those before it have already been keyed in tenths of a degree.
    out.rawKeys = rawKeys;
    size_t p = 0;
    // Points {code, value} at first + 4j, j < count.
    auto points = [&](size_t first, size_t count, bool signedValues) {
        CalibrationPoints v;
        for (size_t j = 0; j < count; ++j) {
            const size_t at = first + 4 * j;
            const uint16_t raw = U16(t, at + 2);
            // A signed value of 0xFFFB is -5 and becomes -0.5; read unsigned, the same bytes would
            // be 6553.1.
            v.push_back({float(U16(t, at)), Tenths(signedValues ? int(int16_t(raw)) : int(raw))});
        }
        SortByCode(v);
        return v;
    };
    // Pressure codes at first + 3j, j < count, valued start + j × step.
    auto pressure = [&](size_t keyAt, double start, double step, size_t first, size_t count) {
        const uint16_t rawKey = U16(t, keyAt);
        // The same two bytes 235 are a key of 23.5 degrees, or the code 235 itself behind a
        // marker.
        const float key = out.rawKeys ? float(rawKey) : Tenths(int16_t(rawKey));
        DeviceTableSeries s{
            PressureName(key, out.rawKeys, kinds & kTableRawKeysInUnits, suffix), {}, key};
        for (size_t j = 0; j < count; ++j) {
            const uint32_t code = U24(t, first + 3 * j);
            // A code equal to the one before it is left out, but j still counts it, so later
            // points keep their pressures. Codes 100, 100, 200 from 0 in steps of 50 give 100 at 0
            // and 200 at 100.
            if (j > 0 && code == U24(t, first + 3 * (j - 1))) continue;
            s.points.push_back({float(code), float(start + double(j) * step)});
        }
        SortByCode(s.points);
        return s;
    };

    // Each record read, byte for byte, with the series it made if any.
    auto took = [&](size_t length, bool madeSeries) {
        // A record that made a series is linked to the last one in out.series, so the series must
        // be pushed before this call. The call also moves p on, so whatever reads the record's
        // bytes has to come first.
        out.records.push_back(
            {std::vector<uint8_t>(t.begin() + long(p), t.begin() + long(p + length)),
             madeSeries ? std::optional<size_t>(out.series.size() - 1) : std::nullopt});
        p += length;
    };

    while (p < kTableBytes && t[p] != 0) {
        const uint8_t k = t[p];
        const size_t left = kTableBytes - p;
        const bool endAtOthers = kinds & kTableEndAtOtherKinds;
        // The marker is a single byte. When raw keys are not asked for, it either ends the table
        // or is listed without changing how later keys are read.
        if (k == 7) {
            if (kinds & kTableRawKeys)
                out.rawKeys = true;
            else if (endAtOthers)
                break;
            took(1, false);
            continue;
        }
        const PointsKind* exact = nullptr;
        for (const PointsKind& e : kExactKinds)
            if (e.kind == k) exact = &e;
        const PointsKind* temperature = nullptr;
        for (const PointsKind& e : kTemperatureKinds)
            if (e.kind == (k & 0x0F)) temperature = &e;
        const size_t n = k >> 4;

        if (endAtOthers) {
            // An unknown kind gets flag 0 and so ends the walk here too.
            const uint32_t flag = exact             ? exact->flag
                                  : temperature     ? temperature->flag
                                  : (k & 0x0F) == 2 ? uint32_t(kTablePressure)
                                                    : 0;
            if (!(kinds & flag)) break;
        }
        if (exact || (temperature && n == 0)) {
            const PointsKind& e = exact ? *exact : *temperature;
            if (left < 2) break;
            // The length is a signed byte and counts the kind and length bytes as well: 10 means
            // two points of four bytes. Values from 128 up turn negative and end the table.
            const int len = int8_t(t[p + 1]);
            if (len <= 0) break;  // would not move on
            // Only whole points: a length that is not a whole number of
            // points never reads into the next record.
            const size_t count = len > 2 ? size_t(len - 2) / 4 : 0;
            if (size_t(len) > left) break;
            // A record too short for a series, or of a kind not asked for, is still stepped over
            // and listed, so that the records behind it are found.
            const bool made = len >= 8 && (kinds & e.flag);
            if (made)
                out.series.push_back(
                    {e.sensor + std::string(suffix), points(p + 2, count, e.signedValues), {}});
            took(size_t(len), made);
            continue;
        }
        if (temperature) {
            // One kind byte and four bytes a point: 0x33 is a kind 3 record of three points, 13
            // bytes long. With a single point it is listed but makes no series.
            const size_t reach = 1 + 4 * n;
            if (reach > left) break;
            const bool made = n >= 2 && (kinds & temperature->flag);
            if (made)
                out.series.push_back(
                    {temperature->sensor + std::string(suffix), points(p + 1, n, true), {}});
            took(reach, made);
            continue;
        }
        if ((k & 0x0F) == 2 && n == 0) {
            if (left < 2) break;
            const int len = int8_t(t[p + 1]);
            if (len <= 0) break;
            // Seven bytes come before the codes: kind, length, two of key, two of start pressure
            // and one of step. A length of 13 therefore holds two codes of three bytes.
            const size_t count = len > 7 ? size_t(len - 7) / 3 : 0;
            if (size_t(len) > left) break;
            // A record too short for one code makes no table.
            const bool made = count > 0 && (kinds & kTablePressure);
            if (made) out.series.push_back(pressure(p + 2, U16(t, p + 4), t[p + 6], p + 7, count));
            took(size_t(len), made);
            continue;
        }
        if ((k & 0x0F) == 2) {
            const size_t reach = 6 + 3 * n;
            if (reach > left) break;
            const bool made = n >= 2 && (kinds & kTablePressure);
            if (made) {
                const uint16_t w = U16(t, p + 3);
                // Start and step are packed as twelve bits each. The bytes 0x41 0x06 0x2C make w =
                // 0x0641, hence a start of 0x064 = 100 and a step of 0x12C = 300.
                const unsigned start = w >> 4;
                const unsigned step = unsigned(w & 0x0F) << 8 | t[p + 5];
                out.series.push_back(pressure(p + 1, start, step, p + 6, n));
            }
            took(reach, made);
            continue;
        }
        break;  // a kind the table does not hold ends it
    }
    out.end = p;
    // The zeros at the end are not part of the tail: the builder starts from a zeroed table and so
    // has them already.
    size_t last = kTableBytes;
    while (last > p && t[last - 1] == 0) --last;
    out.tail.assign(t.begin() + long(p), t.begin() + long(last));
    out.readable = out.records.size();
    return out;
}

// Parses twice: the first pass lists the records to keep, the second only tells how many of them
// the window's own reader gets through. The naming flag goes into the first pass so that its
// raw-keyed pressure series carry the same names as the window's, since the builder matches
// records to series by name.
DeviceTableContent ParseHeldTable(std::span<const uint8_t, 256> table, uint32_t readerKinds) {
    const uint32_t naming = readerKinds & kTableRawKeysInUnits;
    DeviceTableContent held = ParseDeviceTable(table, kKolibrSuffix, kTableAllKinds | naming);
    // Both parses read the same records up to where the window's stops.
    held.readable =
        std::min(held.records.size(), ParseDeviceTable(table, kKolibrSuffix, readerKinds).readable);
    return held;
}

// Pressure keys are stored from index pressureCount on, over old entries first and then by growing
// the list. With 10 entries there, a count of 0 and 3 new tables, the first 3 are replaced and 3
// is returned; the 7 stale entries stay, so callers must go by the returned count and not by the
// list's size.
size_t MakeDeviceTableSeries(const DeviceTableContent& content, size_t pressureCount) {
    for (const DeviceTableSeries& s : content.series) {
        DATAFLOAT* series =
            new_DATAFLOAT(s.name, std::max<unsigned long>(s.points.size() + 1, 16), nullptr);
        for (const CalibrationPoint& point : s.points) series->SetData(&point.Value, point.Code);
        series->Sorting(nullptr);
        if (s.pressureKey) {
            if (pressureCount < PressureTableList.size())
                PressureTableList[pressureCount] = {*s.pressureKey, s.name};
            else
                PressureTableList.push_back({*s.pressureKey, s.name});
            ++pressureCount;
        }
    }
    // Only ever set here. ParseDeviceCalibrationTable clears it before each new table.
    if (content.rawKeys) KlbRawTemperatureFlag = 1;
    return pressureCount;
}

// Returns the number of pressure tables, not of all series. The flag and *read are cleared before
// the option is looked at, so with /noklbdev nothing of an earlier table remains in them.
size_t ParseDeviceCalibrationTable(std::span<const uint8_t, 256> table, uint32_t kinds,
                                   DeviceTableContent* read) {
    KlbRawTemperatureFlag = 0;
    if (read) *read = {};
    if (HasOption("/noklbdev")) return 0;
    DeviceTableContent content = ParseDeviceTable(table, kKolibrSuffix, kinds);
    const size_t count = MakeDeviceTableSeries(content, 0);
    if (count > 0) SortPressureTables(count);
    // Moved out last, since the series above are made from the same content.
    if (read) *read = std::move(content);
    return count;
}

// The raw key entry has to stand before kTablePressure: BuildInto writes raw keys only once the
// marker is in the table, and the reader applies a marker only to records behind it.
const DeviceTableOrder& GaugeTableOrder() {
    static const DeviceTableOrder order{kTableRawKeys, kTablePressureTemperature, kTableTemperature,
                                        kTablePressure};
    return order;
}

namespace {

// The record forms the builder writes, each with the limits the reader sets.
constexpr size_t kMaxCountedPoints = 15;  // the count is the kind's high nibble
constexpr size_t kMaxLengthRecord = 127;  // a length byte the reader takes
// The largest value of the twelve bits that start and step each have in a counted pressure record.
constexpr double kMaxPackedPressure = 4095;

struct BuiltKind {
    DeviceTableKinds flag;
    const char* sensor;  // the series' name holds sensor + "&KOLIBR"
    uint8_t kind;        // low nibble of a counted record, or the length record's byte
    bool lengthForm;
    bool signedValues;
};
// Looked up by flag when a table is built and by sensor name in TableOrderWrites. A kind's flag,
// kind byte and sign must agree with the reader's tables above, or a written record would be read
// back as something else.
constexpr BuiltKind kBuiltKinds[] = {
    {kTablePressureTemperature, "ТемператураДавления", 3, false, true},
    {kTableTemperature, "Температура", 1, false, true},
    {kTableDielectric, "Диэлькометр", 5, true, false},
    {kTableGamma, "ГК", 4, true, false},
    {kTableResistivity, "Резистивиметр", 6, true, false},
};

// A name without '&' is shown whole, because find then gives npos and substr takes everything.
std::string Shown(const std::string& name) {
    return name.substr(0, name.find('&'));
}

std::string Refusal(const std::string& name, const std::string& why) {
    return "Калибровку \"" + Shown(name) + "\" нельзя записать в прибор: " + why;
}

// The series whose records the table has no room for, and the bytes it lacks.
std::string RoomRefusal(const std::vector<std::string>& names, size_t missing) {
    std::string shown;
    for (const std::string& name : names)
        shown += (shown.empty() ? "\"" : ", \"") + Shown(name) + "\"";
    // The Russian word form follows the number: 1, 21 and 101 take "байта", while 11 and 111 take
    // "байт" like the rest.
    const bool one = missing % 10 == 1 && missing % 100 != 11;
    return (names.size() == 1 ? "Калибровку " : "Калибровки ") + shown +
           " нельзя записать в прибор: в таблице прибора не хватает " + std::to_string(missing) +
           (one ? " байта" : " байт");
}

// Nine significant digits tell any two different floats apart, so the message shows the value that
// was really refused.
std::string Number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Infinity equals its own truncation, so it has to be excluded separately.
bool Whole(double v) {
    return std::isfinite(v) && v == std::trunc(v);
}

// A whole code within 0..max, or why not.
std::string CheckCodes(const CalibrationPoints& points, double max) {
    for (const CalibrationPoint& p : points)
        if (!Whole(p.Code) || p.Code < 0 || p.Code > max)
            return "код " + Number(p.Code) + " не целое число от 0 до " + Number(max);
    return {};
}

// The stored tenths of a value, truncated as the instrument's format has them.
std::optional<long> Tenths(float value, bool signedValues) {
    // 23.57 is stored as 235. An unsigned value of -0.05 truncates to zero and is accepted,
    // whereas -0.1 becomes -1 and is refused. The range is checked before the conversion to long,
    // which is undefined for values long cannot hold.
    const float tenths = std::trunc(value * 10.0f);
    const double low = signedValues ? -32768 : 0;
    const double high = signedValues ? 32767 : 65535;
    if (!std::isfinite(tenths) || tenths < low || tenths > high) return std::nullopt;
    return long(tenths);
}

// The key of a pressure series: the first number of its name starting at a
// digit or at a '-' before a digit.
std::optional<double> NameKey(const std::string& name) {
    for (size_t i = 0; i < name.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        const bool minus =
            name[i] == '-' && i + 1 < name.size() && name[i + 1] >= '0' && name[i + 1] <= '9';
        if (!digit && !minus) continue;
        char* end = nullptr;
        // strtod also takes the decimals and stops at the first character that is not part of the
        // number, so the text after the key does no harm.
        const double v = std::strtod(name.c_str() + i, &end);
        if (end == name.c_str() + i || !std::isfinite(v)) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

// Fills a zeroed table from the front and remembers where each record starts. The bytes go in
// unchecked, so a caller must ask Fits for the whole record (or Left for a single byte), then call
// Begin, then write exactly that many bytes. Records that do not fit are only counted, so that one
// message can name all of them.
class TableWriter {
  public:
    // room: the bytes this writer may fill.
    explicit TableWriter(size_t room = 256) : room_(std::min<size_t>(room, 256)) {}
    size_t Left() const { return room_ - at_; }
    // What a record is, for where it goes among the records kept.
    enum class Kind { Points, Pressure, RawPressure, Marker };
    // A record of the series named (none for a marker) starts here.
    void Begin(Kind kind, const std::string& name = {}) { starts_.push_back({at_, kind, name}); }
    struct Record {
        std::span<const uint8_t> bytes;
        Kind kind;
        std::string name;
    };
    // A record ends where the next one starts, the last one at the write position. The spans point
    // into this writer's own table, so they are valid only as long as the writer lives.
    std::vector<Record> Records() const {
        std::vector<Record> out;
        for (size_t i = 0; i < starts_.size(); ++i) {
            const size_t end = i + 1 < starts_.size() ? starts_[i + 1].at : at_;
            out.push_back(
                {std::span<const uint8_t>(table_).subspan(starts_[i].at, end - starts_[i].at),
                 starts_[i].kind, starts_[i].name});
        }
        return out;
    }
    void Byte(unsigned v) { table_[at_++] = uint8_t(v); }
    void U16(unsigned v) {
        Byte(v & 0xFF);
        Byte(v >> 8 & 0xFF);
    }
    void U24(unsigned v) {
        U16(v & 0xFFFF);
        Byte(v >> 16 & 0xFF);
    }
    const std::array<uint8_t, 256>& Table() const { return table_; }
    // Whether a record of length bytes goes in after those before it; once
    // one did not, none after it does.
    bool Fits(size_t length) const { return missing_ == 0 && Left() >= length; }
    // A record that does not go in: its series named, the bytes it lacks
    // counted.
    void Overflow(const std::string& name, size_t length) {
        // The first record that does not fit lacks only what is beyond the free room, each later
        // one its full length. With 10 bytes left, records of 13 and 9 bytes lack 3 + 9 = 12.
        missing_ += missing_ == 0 ? length - Left() : length;
        // A marker and the pressure table it is needed for are counted one after the other under
        // the same name, which is then listed once.
        if (overflow_.empty() || overflow_.back() != name) overflow_.push_back(name);
    }
    // Why the table cannot be written whole; empty when it can.
    std::string RoomError() const {
        return overflow_.empty() ? std::string() : RoomRefusal(overflow_, missing_);
    }

  private:
    std::array<uint8_t, 256> table_{};
    size_t room_;
    size_t at_ = 0;
    struct Start {
        size_t at;
        Kind kind;
        std::string name;
    };
    std::vector<Start> starts_;
    std::vector<std::string> overflow_;
    size_t missing_ = 0;
};

// Writes one points record (counted or with a length byte); an error when
// the reader would misread it, the overflow counted when it does not fit.
std::string WritePoints(TableWriter& w, const DeviceTableSource& s, const BuiltKind& k) {
    const size_t n = s.points.size();
    if (n < 2) return Refusal(s.name, "меньше 2 точек");
    // Two points take 9 bytes with a count and 10 with a length byte. The limit of 127 bytes
    // allows (127 - 2) / 4 = 31 points.
    const size_t length = k.lengthForm ? 4 * n + 2 : 4 * n + 1;
    if (k.lengthForm && length > kMaxLengthRecord)
        return Refusal(s.name, "больше " + std::to_string((kMaxLengthRecord - 2) / 4) + " точек");
    if (!k.lengthForm && n > kMaxCountedPoints)
        return Refusal(s.name, "больше " + std::to_string(kMaxCountedPoints) + " точек");
    if (std::string e = CheckCodes(s.points, 65535); !e.empty()) return Refusal(s.name, e);
    // All values are converted before the first byte is written, so a refusal leaves no half
    // record in the table.
    std::vector<long> values;
    for (const CalibrationPoint& p : s.points) {
        const std::optional<long> v = Tenths(p.Value, k.signedValues);
        if (!v) return Refusal(s.name, "значение " + Number(p.Value) + " вне пределов записи");
        values.push_back(*v);
    }
    if (!w.Fits(length)) {
        w.Overflow(s.name, length);
        return {};
    }
    w.Begin(TableWriter::Kind::Points, s.name);
    if (k.lengthForm) {
        w.Byte(k.kind);
        w.Byte(unsigned(length));
    } else {
        w.Byte(unsigned(n << 4 | k.kind));
    }
    for (size_t j = 0; j < n; ++j) {
        w.U16(unsigned(s.points[j].Code));
        // The mask keeps the two's complement of a negative value: -5 goes out as 0xFFFB, which
        // the reader's int16_t turns back into -5.
        w.U16(unsigned(values[j]) & 0xFFFF);
    }
    return {};
}

// The record holds no pressures of its own, only the first one and the step, and the reader works
// out the rest. So the pressures must be whole and evenly spaced in the order given: 0, 50, 100
// can be written, 0, 50, 120 cannot.
std::string WritePressure(TableWriter& w, const DeviceTableSource& s, bool rawKeys) {
    const size_t n = s.points.size();
    if (n < 2) return Refusal(s.name, "меньше 2 точек");
    if (n > kMaxCountedPoints)
        return Refusal(s.name, "больше " + std::to_string(kMaxCountedPoints) + " точек");
    const std::optional<double> key = NameKey(s.name);
    if (!key) return Refusal(s.name, "в имени нет температуры");
    // A raw key is stored as the whole code, any other as signed tenths of a degree: 23.5 becomes
    // 235.
    const double stored = rawKeys ? std::trunc(*key) : std::trunc(float(*key) * 10.0f);
    if (rawKeys ? (stored < 0 || stored > 65535) : (stored < -32768 || stored > 32767))
        return Refusal(s.name, "температура " + Number(*key) + " вне пределов записи");
    if (std::string e = CheckCodes(s.points, 0xFFFFFF); !e.empty()) return Refusal(s.name, e);
    const double start = s.points[0].Value;
    const double step = double(s.points[1].Value) - start;
    for (size_t j = 0; j < n; ++j) {
        const double v = s.points[j].Value;
        if (!Whole(v)) return Refusal(s.name, "давление " + Number(v) + " не целое");
        // An exact comparison will do, since start and step are differences and values of whole
        // numbers by now.
        if (v != start + double(j) * step)
            return Refusal(s.name, "давления идут не с равным шагом");
    }
    if (start < 0 || start > kMaxPackedPressure || step < 0 || step > kMaxPackedPressure)
        return Refusal(s.name, "начальное давление и шаг должны быть от 0 до 4095");
    if (!w.Fits(3 * n + 6)) {
        w.Overflow(s.name, 3 * n + 6);
        return {};
    }
    const unsigned st = unsigned(start);
    const unsigned sp = unsigned(step);
    w.Begin(rawKeys ? TableWriter::Kind::RawPressure : TableWriter::Kind::Pressure, s.name);
    w.Byte(unsigned(n << 4 | 2));
    w.U16(unsigned(long(stored)) & 0xFFFF);
    // The mirror of the reader's unpacking: the low nibble of the start shares a byte with the top
    // four bits of the step. Both were checked against 4095 above; a larger step would spill into
    // the start.
    w.Byte((st & 0x0F) << 4 | sp >> 8);
    w.Byte(st >> 4);
    w.Byte(sp & 0xFF);
    for (const CalibrationPoint& p : s.points) w.U24(unsigned(p.Code));
    return {};
}

// "ТемператураДавления" does not match, because its ending differs from "Давление".
bool IsPressureSeries(const DeviceTableSource& s) {
    return !s.points.empty() && Contains(s.name, "KOLIBR") && Contains(s.name, "Давление");
}

// Writes the series into w in the kinds and order given; an error when a
// series cannot be written as the instruments' reader would read it. What
// did not fit, w tells (RoomError).
std::string BuildInto(TableWriter& w, const std::vector<DeviceTableSource>& series,
                      const DeviceTableOrder& order, bool rawKeys) {
    // Pressure keys follow the marker actually written and not the rawKeys argument. An order
    // without kTableRawKeys, or with it behind kTablePressure, thus gives keys in tenths, as a
    // reader that has met no marker expects.
    bool markerWritten = false;
    for (DeviceTableKinds flag : order) {
        std::string error;
        if (flag == kTableRawKeys) {
            if (rawKeys && w.Left() > 0) {
                w.Begin(TableWriter::Kind::Marker);
                w.Byte(7);
                markerWritten = true;
            }
        } else if (flag == kTablePressure) {
            for (const DeviceTableSource& s : series) {
                if (!IsPressureSeries(s)) continue;
                error = WritePressure(w, s, markerWritten);
                // Only a refusal stops the loop. A lack of room is no error here, so the remaining
                // series are still tried and their bytes counted.
                if (!error.empty()) break;
            }
        } else {
            for (const BuiltKind& k : kBuiltKinds) {
                if (k.flag != flag) continue;
                // The suffix belongs to the search: "Температура" alone would also be found in
                // "ТемператураДавления".
                const std::string part = k.sensor + std::string(kKolibrSuffix);
                auto s = std::find_if(
                    series.begin(), series.end(),
                    [&](const DeviceTableSource& x) { return Contains(x.name, part); });
                // A missing or empty series is passed over, while one with a single point is
                // refused by WritePoints.
                if (s != series.end() && !s->points.empty()) error = WritePoints(w, *s, k);
            }
        }
        if (!error.empty()) return error;
    }
    return {};
}

// Takes copies, because it sorts them. Ties in code are ordered by value, so points with repeated
// codes compare equal whatever order they came in.
bool SamePoints(CalibrationPoints a, CalibrationPoints b) {
    if (a.size() != b.size()) return false;
    const auto before = [](const CalibrationPoint& x, const CalibrationPoint& y) {
        return x.Code < y.Code || (x.Code == y.Code && x.Value < y.Value);
    };
    std::sort(a.begin(), a.end(), before);
    std::sort(b.begin(), b.end(), before);
    return std::equal(a.begin(), a.end(), b.begin(),
                      [](const CalibrationPoint& x, const CalibrationPoint& y) {
                          return x.Code == y.Code && x.Value == y.Value;
                      });
}

}  // namespace

DeviceTableBuild BuildDeviceTable(const std::vector<DeviceTableSource>& series,
                                  const DeviceTableOrder& order, bool rawKeys) {
    DeviceTableBuild out;
    TableWriter w;
    // Refusals come first, and the lack of room is asked for only when each series could be
    // written in principle. The table is copied out on success alone.
    out.error = BuildInto(w, series, order, rawKeys);
    if (out.ok()) out.error = w.RoomError();
    if (!out.ok()) return out;
    out.table = w.Table();
    return out;
}

// Goes by the name only. A name that fits neither the pressure tables nor a sensor of kBuiltKinds
// is not written by any order.
bool TableOrderWrites(const DeviceTableOrder& order, const std::string& name) {
    const auto writes = [&](DeviceTableKinds flag) {
        return std::find(order.begin(), order.end(), flag) != order.end();
    };
    if (Contains(name, "KOLIBR") && Contains(name, "Давление")) return writes(kTablePressure);
    for (const BuiltKind& k : kBuiltKinds)
        if (Contains(name, k.sensor + std::string(kKolibrSuffix))) return writes(k.flag);
    return false;
}

// Works in three steps: it decides which read records stay byte for byte, builds the changed
// series into the room those leave, then merges both lists in an order in which each pressure key
// is still read in its own format. A series equal to its record is not encoded again, so the
// writer's limits do not apply to it.
DeviceTableBuild BuildDeviceTableKeeping(const DeviceTableContent& read,
                                         const std::vector<DeviceTableSource>& series,
                                         const DeviceTableOrder& order) {
    const auto isMarker = [](const DeviceTableRecord& r) { return r.bytes == Bytes{7}; };
    // The window's series that take the place of the records of their name.
    const auto writes = [&](const DeviceTableSource& s) {
        return !s.points.empty() && TableOrderWrites(order, s.name);
    };
    // Each series can vouch for one record only, so two identical records need two identical
    // series to be matched this way.
    std::vector<bool> unchanged(series.size(), false);
    std::vector<bool> kept(read.records.size(), false);
    // The first record of each name a series replaces: its record goes there.
    std::map<std::string, size_t> replaced;
    size_t keptBytes = 0;
    std::optional<size_t> firstMarker;
    for (size_t i = 0; i < read.records.size(); ++i) {
        const DeviceTableRecord& r = read.records[i];
        if (r.series) {
            const std::string& name = read.series.at(*r.series).name;
            const CalibrationPoints& points = read.series.at(*r.series).points;
            for (size_t j = 0; j < series.size() && !kept[i]; ++j)
                if (!unchanged[j] && series[j].name == name && SamePoints(series[j].points, points))
                    unchanged[j] = kept[i] = true;
            // Replaced only by a series that is written in its place.
            if (!kept[i])
                kept[i] = std::none_of(
                    series.begin(), series.end(),
                    [&](const DeviceTableSource& s) { return s.name == name && writes(s); });
            // emplace leaves an existing entry alone, so further records of the same name do not
            // move the place.
            if (!kept[i]) replaced.emplace(name, i);
        } else {
            // Markers and records that made no series have no counterpart in the window and always
            // stay.
            kept[i] = true;
            if (isMarker(r) && !firstMarker) firstMarker = i;
        }
        if (kept[i]) keptBytes += r.bytes.size();
    }

    DeviceTableBuild out;
    const bool writesMarker = std::find(order.begin(), order.end(), kTableRawKeys) != order.end();
    std::vector<DeviceTableSource> changed;
    std::vector<DeviceTableSource> changedRaw;
    for (size_t j = 0; j < series.size(); ++j) {
        if (unchanged[j] || !writes(series[j])) continue;
        // Series keyed by raw codes are set aside, as they need a marker in front of them and so
        // are written after the others.
        if (!IsPressureSeries(series[j]) || !Contains(series[j].name, "ед")) {
            changed.push_back(series[j]);
            continue;
        }
        // A key that is a raw code is read so only behind a marker.
        if (!writesMarker) {
            out.error = Refusal(series[j].name,
                                "её ключ — код температуры, а эта таблица записывает ключи "
                                "давления в градусах");
            return out;
        }
        changedRaw.push_back(series[j]);
    }
    // The min keeps the unsigned subtraction from wrapping. With 200 bytes kept, the writer may
    // fill 56.
    TableWriter built(256 - std::min<size_t>(keptBytes, 256));
    // With rawKeys false no marker is written here, even if the order lists one, and these
    // pressure keys go out in tenths.
    out.error = BuildInto(built, changed, order, false);
    if (!out.ok()) return out;
    for (const DeviceTableSource& s : changedRaw) {
        if (!firstMarker) {
            // The new marker goes after every kept record, so that none of
            // them is read anew behind it.
            firstMarker = read.records.size();
            if (built.Fits(1)) {
                built.Begin(TableWriter::Kind::Marker);
                built.Byte(7);
            } else {
                built.Overflow(s.name, 1);
            }
        }
        out.error = WritePressure(built, s, true);
        if (!out.ok()) return out;
    }
    // Asked for only now, so that the message covers both groups of series.
    out.error = built.RoomError();
    if (!out.ok()) return out;

    // Where the built records go among the kept ones: before record i of
    // the read table (read.records.size(): after them all). A record in the
    // place of the one it replaces (of the same name, so read with the same
    // keys); a new pressure table in tenths before the first kept marker, so
    // that its key is read in degrees; the other new ones where the window's
    // reader still takes them; new tables keyed by raw codes behind the
    // marker.
    const size_t others = std::min(read.readable, read.records.size());
    // With a marker as record 3 of 6 readable ones, new tables in tenths go in before record 3,
    // and raw-keyed ones right behind it at place 4.
    const size_t tenths = firstMarker ? std::min(*firstMarker, others) : others;
    const auto placeOf = [&](const TableWriter::Record& r) {
        if (const auto it = replaced.find(r.name); !r.name.empty() && it != replaced.end())
            return it->second;
        switch (r.kind) {
            case TableWriter::Kind::Pressure:
                return tenths;
            case TableWriter::Kind::RawPressure:
            case TableWriter::Kind::Marker:
                // A new marker stands for the place after all records, so it and its tables share
                // that place; a kept marker must be passed first. firstMarker has a value here,
                // since both kinds are built only after it was set.
                return *firstMarker + (*firstMarker < read.records.size() ? 1 : 0);
            default:
                return others;
        }
    };
    const std::vector<TableWriter::Record> records = built.Records();
    Bytes bytes;
    const auto add = [&](std::span<const uint8_t> r) {
        bytes.insert(bytes.end(), r.begin(), r.end());
    };
    // One round more than there are records, for what goes behind them all. Records with the same
    // place keep the order they were built in, so tables in tenths come before a new marker and
    // raw-keyed ones after it.
    for (size_t i = 0; i <= read.records.size(); ++i) {
        for (const TableWriter::Record& r : records)
            if (placeOf(r) == i) add(r.bytes);
        if (i < read.records.size() && kept[i]) add(read.records[i].bytes);
    }
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), 256), out.table.begin());
    // What lay past the records goes back behind them, unless it would be
    // read as a record at its new place.
    if (!read.tail.empty() && bytes.size() + read.tail.size() <= kTableBytes) {
        std::array<uint8_t, 256> kept = out.table;
        std::copy(read.tail.begin(), read.tail.end(), kept.begin() + long(bytes.size()));
        // Bytes that ended the old table may be read differently further forward: a record that
        // reached past the table's end could now fit. So the table is parsed without and with the
        // tail, and the tail goes back only if the end and the number of records are the same.
        const DeviceTableContent before = ParseDeviceTable(out.table, kKolibrSuffix);
        const DeviceTableContent after = ParseDeviceTable(kept, kKolibrSuffix);
        if (after.end == before.end && after.records.size() == before.records.size())
            out.table = kept;
    }
    return out;
}

// Without a root object the list is empty. The order matters to BuildInto, which takes the first
// series that matches a sensor: after the reversal that is the oldest one.
std::vector<DeviceTableSource> CalibrationTableSources() {
    std::vector<DeviceTableSource> series;
    if (OBJ* root = GetHeadObj())
        for (OBJ* object = root->FirstChild(); object; object = object->NextSibling()) {
            if (!Contains(object->NameStr(), "KOLIBR") ||
                std::string_view(object->TypeObj()).find("DATAFLOAT") == std::string_view::npos)
                continue;
            if (auto* data = dynamic_cast<DATA*>(object))
                series.push_back({object->NameStr(), CalibrationPointsOf(*data)});
        }
    // The root keeps its newest child first.
    std::reverse(series.begin(), series.end());
    return series;
}

// The flag still tells whether the last table parsed had raw keys, so the series go back with the
// kind of keys they were read with.
DeviceTableBuild BuildDeviceCalibrationTable(const DeviceTableOrder& order) {
    return BuildDeviceTable(CalibrationTableSources(), order, KlbRawTemperatureFlag == 1);
}

// One shared set, handed out by reference: a change applies to every later exchange, since the
// timeouts are looked up at each use.
DeviceTableTimeouts& TableTimeouts() {
    static DeviceTableTimeouts timeouts;
    return timeouts;
}

namespace {

// A write that was cut short counts as failed too.
bool Send(const uint8_t* bytes, size_t n, int writeMs) {
    return ComWrite(bytes, n, writeMs) == int(n);
}

// Takes no lock itself; the caller must hold the port lock and have checked that the port is open.
// Fewer than 256 bytes within the timeout give nothing rather than a partly filled table.
std::optional<std::array<uint8_t, 256>> ReadTableLocked() {
    const uint8_t command = kTableReadCommand;
    if (!Send(&command, 1, TableTimeouts().requestWriteMs)) return std::nullopt;
    std::array<uint8_t, 256> table{};
    if (ComRead(table.data(), table.size(), TableTimeouts().tableReadMs) != int(table.size()))
        return std::nullopt;
    return table;
}

// The lock is held from the purge to the read-back, so no other holder of it can come between the
// request and its answer. The outcome starts out as a failure, and each early return hands it back
// as it is. Only a table read back equal to the one sent counts as written.
DeviceTableOutcome StoreTable(std::span<const uint8_t, 256> table, int writeMs,
                              const char* doneText, TableWriteStyle style) {
    DeviceTableOutcome out{false, kTableErrorText, {}};
    PortLock lock = LockPort();
    if (!PortHandle.IsOpen()) return out;
    ComPurge();
    std::array<uint8_t, 257> request{kTableWriteCommand};
    std::copy(table.begin(), table.end(), request.begin() + 1);
    // Here each byte has its own timeout, and writeMs is not used.
    if (style == TableWriteStyle::BytePerWrite) {
        for (uint8_t b : request)
            if (!Send(&b, 1, TableTimeouts().byteWriteMs)) return out;
    } else if (!Send(request.data(), request.size(), writeMs)) {
        return out;
    }
    // Only the arrival of the answer counts, not its value; the comparison below decides.
    uint8_t ack = 0;
    if (ComRead(&ack, 1, TableTimeouts().ackReadMs) != 1) return out;
    const std::optional<std::array<uint8_t, 256>> back = ReadTableLocked();
    if (!back || !std::equal(back->begin(), back->end(), table.begin())) return out;
    return {true, doneText, *back};
}

}  // namespace

std::optional<std::array<uint8_t, 256>> ReadDeviceCalibrationTable() {
    PortLock lock = LockPort();
    if (!PortHandle.IsOpen()) return std::nullopt;
    ComPurge();
    return ReadTableLocked();
}

std::optional<uint8_t> ReadDeviceNumber() {
    PortLock lock = LockPort();
    if (!PortHandle.IsOpen()) return std::nullopt;
    ComPurge();
    const uint8_t command = kNumberReadCommand;
    if (!Send(&command, 1, TableTimeouts().requestWriteMs)) return std::nullopt;
    uint8_t number = 0;
    if (ComRead(&number, 1, TableTimeouts().numberReadMs) != 1) return std::nullopt;
    return number;
}

DeviceTableOutcome WriteDeviceCalibrationTable(std::span<const uint8_t, 256> table,
                                               TableWriteStyle style) {
    return StoreTable(table, TableTimeouts().tableWriteMs, kTableSavedText, style);
}

DeviceTableOutcome WriteDeviceCalibrationSeries(const DeviceTableOrder& order,
                                                TableWriteStyle style) {
    const DeviceTableBuild built = BuildDeviceCalibrationTable(order);
    // The last field marks a table that could not be built. Nothing has been sent to the
    // instrument then.
    if (!built.ok()) return {false, built.error, {}, true};
    return WriteDeviceCalibrationTable(built.table, style);
}

DeviceTableOutcome WriteDeviceCalibrationSeriesKeeping(HeldDeviceTable& held,
                                                       const DeviceTableOrder& order,
                                                       TableWriteStyle style) {
    // The table is read first if none is held, because the records to keep can only come from the
    // instrument. If that fails nothing is written.
    if (!held.content) {
        held.Set(ReadDeviceCalibrationTable());
        if (!held.content) return {false, kTableErrorText, {}};
    }
    const DeviceTableBuild built =
        BuildDeviceTableKeeping(*held.content, CalibrationTableSources(), order);
    if (!built.ok()) return {false, built.error, {}, true};
    DeviceTableOutcome out = WriteDeviceCalibrationTable(built.table, style);
    // Passes on what the instrument was confirmed to hold, or no table after a failed exchange,
    // when its contents are not known. A refusal above returns earlier and leaves the held table
    // as it was.
    held.Set(out.held);
    return out;
}

// A table of zeros is an empty one, as the reader stops at a zero kind byte. The program's own
// series are deleted only after the read-back has confirmed the zeros, so a failed exchange leaves
// them in place.
DeviceTableOutcome EraseDeviceCalibrationTable(TableWriteStyle style) {
    const std::array<uint8_t, 256> zeros{};
    DeviceTableOutcome out =
        StoreTable(zeros, TableTimeouts().eraseWriteMs, kTableErasedText, style);
    if (out.verified) DeleteCalibrationSeries();
    return out;
}
