/*
 * Parses a "Version3.0" record held in memory into either a survey or a memory dump.
 * ParseRecordFile3 moves one Reader through the bytes, and the name of the first section decides
 * the branch: a channel list leads to an index marker and data rows, flash memory to a dump and,
 * for some instruments, calibration. The instrument table settles which device types are accepted
 * and what a memory record must contain. Each step relies on the position left by the one before,
 * so the reads cannot be reordered.
 */
#include "base/recordfileread.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/recordfile3.h"
#include "grafon/cp1251.h"

namespace {

// Reads forward through the file; every read checks what is left.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> b) : b_(b) {}
    // Cannot wrap, since p_ never passes the end. The reads that return false leave both the
    // position and the output as they were.
    size_t Left() const { return b_.size() - p_; }
    size_t Pos() const { return p_; }
    bool U32(uint32_t& v) {
        if (Left() < 4) return false;
        v = uint32_t(b_[p_]) | uint32_t(b_[p_ + 1]) << 8 | uint32_t(b_[p_ + 2]) << 16 |
            uint32_t(b_[p_ + 3]) << 24;
        p_ += 4;
        return true;
    }
    // Bytes up to a zero byte within the next limit bytes; the zero is
    // consumed, not returned.
    bool Text(std::string& out, size_t limit) {
        // The limit includes the zero byte, so a text of at most limit - 1 bytes fits.
        const size_t n = std::min(limit, Left());
        const uint8_t* at = b_.data() + p_;
        const void* zero = std::memchr(at, 0, n);
        if (!zero) return false;
        const size_t len = size_t(static_cast<const uint8_t*>(zero) - at);
        out.assign(reinterpret_cast<const char*>(at), len);
        p_ += len + 1;
        return true;
    }
    bool Bytes(std::vector<uint8_t>& out, size_t n) {
        if (Left() < n) return false;
        out.assign(b_.begin() + long(p_), b_.begin() + long(p_ + n));
        p_ += n;
        return true;
    }
    // The next n bytes where they lie; the caller has checked Left().
    std::span<const uint8_t> View(size_t n) {
        // The span is valid only as long as the bytes the Reader was made from.
        std::span<const uint8_t> v = b_.subspan(p_, n);
        p_ += n;
        return v;
    }
    bool Byte(uint8_t& v) {
        if (Left() < 1) return false;
        v = b_[p_++];
        return true;
    }

  private:
    std::span<const uint8_t> b_;
    size_t p_ = 0;
};

// A section header: its length field and name. The length counts the name
// and its zero byte, so it can never be less than those.
struct Section {
    uint32_t length = 0;
    std::string name;  // Windows-1251 as stored
    size_t payload = 0;
};
bool ReadSection(Reader& r, Section& s) {
    if (!r.U32(s.length)) return false;
    // The name has to end within the section's own length, so a length of 0 fails here.
    if (!r.Text(s.name, std::min<size_t>(s.length, r.Left()))) return false;
    if (s.length < s.name.size() + 1) return false;
    // A length of 20 with an 11-byte name leaves 8 payload bytes. Whether the file holds that many
    // is not checked here; the caller compares it with Left().
    s.payload = s.length - (s.name.size() + 1);
    return true;
}

// Keeps the content parsed so far, so a refused result may be partly filled.
RecordFileParse Refuse(RecordFileParse p, const std::string& why) {
    p.status = RecordFileParse::Status::Refused;
    p.error = why;
    return p;
}

}  // namespace

bool IsRecordFileDeviceType(const std::string& type) {
    const Instrument* i = FindInstrument(type);
    // Being in the instrument table is not enough: a type without a read-out is rejected too.
    return i && i->readout.kind != ReadoutKind::None;
}

bool IsSurveyTimeName(const std::string& name) {
    // Matches the word anywhere in the name, not only a name equal to it.
    return name.find("Время") != std::string::npos || name.find("Дата") != std::string::npos;
}

bool IsSurveyCoilName(const std::string& name, const std::string& deviceType) {
    const Instrument* model = FindInstrument(deviceType);
    // The name alone does not make a coil column; the instrument must also have channels in the
    // table.
    return model && model->channels > 0 && name == "ЛМкатушка";
}

size_t SurveyRowBytes(const std::vector<std::string>& names, const std::string& deviceType) {
    // A time, a coil and one other column take 4 + kCoilRowBytes + 4 bytes.
    size_t n = 0;
    for (const std::string& name : names)
        n += IsSurveyTimeName(name) ? 4 : IsSurveyCoilName(name, deviceType) ? kCoilRowBytes : 4;
    return n;
}

RecordFileParse ParseRecordFile3(std::span<const uint8_t> bytes) {
    RecordFileParse p;
    const std::string_view signature(kRecordSignature3);
    // With another signature the result goes back as constructed, without the Refused status or an
    // error text.
    if (bytes.size() < signature.size() + 1 ||
        std::memcmp(bytes.data(), signature.data(), signature.size()) != 0 ||
        bytes[signature.size()] != 0)
        return p;
    Reader r(bytes);
    std::string skip;
    r.Text(skip, signature.size() + 1);

    RecordFileContent& c = p.content;
    std::string type;
    // A failed Text does not move the position, so the bytes still left tell a file that ended too
    // soon from a name that is too long.
    if (!r.Text(type, kMaxDeviceTypeBytes + 1))
        return Refuse(p, r.Left() <= kMaxDeviceTypeBytes ? "файл обрывается в типе прибора"
                                                         : "слишком длинный тип прибора");
    c.deviceType = grafon::FromCp1251(type);
    if (!IsRecordFileDeviceType(c.deviceType))
        return Refuse(p, "неизвестный тип прибора \"" + c.deviceType + "\"");

    Section first;
    if (!ReadSection(r, first)) return Refuse(p, "повреждён заголовок первого раздела");
    const std::string firstName = grafon::FromCp1251(first.name);

    // Names with Russian letters are compared after conversion to UTF-8; the ASCII section names
    // further down are compared as stored.
    if (firstName == "Имена каналов") {
        c.kind = RecordFileContent::Kind::Survey;
        std::string list;
        // The list's zero must be the last payload byte: a payload of 12 needs 11 characters.
        // Otherwise the marker would be read from the wrong place.
        if (first.payload == 0 || r.Left() < first.payload || !r.Text(list, first.payload) ||
            list.size() + 1 != first.payload)
            return Refuse(p, "повреждён список каналов");
        const std::string names = grafon::FromCp1251(list);
        for (size_t at = 0; at < names.size();) {
            // Runs of blanks give no empty names: "A  B" yields A and B.
            size_t blank = names.find(' ', at);
            if (blank == std::string::npos) blank = names.size();
            if (blank > at) c.names.push_back(names.substr(at, blank - at));
            at = blank + 1;
        }
        if (c.names.size() > kMaxSurveyChannels) return Refuse(p, "слишком много каналов");
        if (c.names.empty() || !IsSurveyTimeName(c.names.front()))
            return Refuse(p, "список каналов не начинается со времени");
        // The marker stands between the sections as a bare zero-ended text with no length before
        // it.
        std::string marker;
        if (!r.Text(marker, 64)) return Refuse(p, "нет метки индекса");
        const std::string m = grafon::FromCp1251(marker);
        if (m == "Индекс время")
            c.indexKind = "время";
        else if (m == "Индекс дата")
            c.indexKind = "дата";
        else if (m == "Индекс глубина")
            c.indexKind = "глубина";
        else
            return Refuse(p, "неизвестная метка индекса \"" + m + "\"");
        Section data;
        if (!ReadSection(r, data) || grafon::FromCp1251(data.name) != "Данные")
            return Refuse(p, "нет раздела \"Данные\"");
        if (data.payload > r.Left()) return Refuse(p, "файл обрезан: данных меньше, чем указано");
        c.rowSize = SurveyRowBytes(c.names, c.deviceType);
        // The divisor is not zero: the list is known to begin with a time column, which adds 4.
        // Zero rows pass.
        if (data.payload % c.rowSize != 0)
            return Refuse(p, "данные не делятся на целое число строк");
        c.rows = r.View(data.payload);
        p.status = RecordFileParse::Status::Read;
        return p;
    }

    if (first.name != kFlashMemorySection)
        return Refuse(p, "первый раздел \"" + firstName +
                             "\" не является ни записью памяти, "
                             "ни списком каналов");
    // The lookup below finds an instrument, because IsRecordFileDeviceType has already found this
    // same type.
    c.kind = RecordFileContent::Kind::Memory;
    // The record holds what the read-out of the type keeps (the instrument table).
    const ReadoutBlocks& readout = FindInstrument(c.deviceType)->readout;
    const bool dielectric = readout.kind == ReadoutKind::DielectricStream;
    // With the payload known to be present, the results of the Byte and Bytes calls below need no
    // check.
    if (first.payload > r.Left()) return Refuse(p, "файл обрезан: памяти меньше, чем указано");
    if (dielectric) {
        if (first.payload < 1) return Refuse(p, "запись пуста");
        r.Byte(c.numberByte);
    }
    // For the dielectric meter a payload of 101 is the number byte and a dump of 100; a payload of
    // just the number counts as empty.
    const size_t dumpLength = first.payload - (dielectric ? 1 : 0);
    if (dumpLength == 0) return Refuse(p, "запись пуста");
    r.Bytes(c.dump, dumpLength);
    if (readout.calibration) {
        // The calibration must follow the dump directly and have exactly the expected size. Bytes
        // behind the last section needed are not looked at.
        Section cal;
        if (!ReadSection(r, cal) || cal.name != kCalibrationSection)
            return Refuse(p, "нет раздела калибровки");
        if (cal.payload != kRecordCalibrationBytes || r.Left() < cal.payload)
            return Refuse(p, "раздел калибровки неполон");
        r.Bytes(c.calibration, cal.payload);
    }
    p.status = RecordFileParse::Status::Read;
    return p;
}
