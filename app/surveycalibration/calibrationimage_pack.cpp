/*
 * Loads a calibration from a file, checks it, packs it into image bytes and parses such bytes back
 * into tables. Loading sorts points by code and pressure tables by key; the check and the packing
 * rely on that order, since table k is paired with T point k by rank alone. The check comes before
 * packing, because the writer takes equal table lengths and a sufficient image size for granted.
 * Parsing restores the code order in what it reads, so its tables can be paired by rank too.
 */
#include "surveycalibration/calibrationimage_pack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/instruments.h"
#include "base/klbread.h"
#include "base/recordnames.h"

namespace {

// The sort is stable, so points with equal codes keep the order they came in.
void SortByCode(CalibrationPoints& points) {
    std::stable_sort(
        points.begin(), points.end(),
        [](const CalibrationPoint& a, const CalibrationPoint& b) { return a.Code < b.Code; });
}

// Bytes of one point after its blank.
constexpr size_t kShortPoint = 6, kPressurePoint = 7, kRatioPoint = 8;

// Two bytes go to the tag and the closing 'E', and each point adds its blank: 3 points of 6 bytes
// take 2 + 3 * 7 = 23.
size_t TableBytes(size_t points, size_t pointBytes) {
    return 2 + points * (1 + pointBytes);
}

// Appends to the image from just past the device number. It keeps a reference, so the vector must
// outlive it; writing past the end throws from at() and never grows the image.
class ImageWriter {
  public:
    explicit ImageWriter(std::vector<uint8_t>& image) : image_(image) {}
    void Byte(uint8_t b) { image_.at(at_++) = b; }
    // The highest byte goes first: 0x0102 in two bytes is written as 01 02.
    void Unsigned(uint32_t v, size_t bytes) {
        for (size_t i = bytes; i-- > 0;) Byte(uint8_t(v >> (8 * i)));
    }
    void Float(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Unsigned(bits, 4);
    }
    // The code truncated toward zero and cut to the field.
    void Code(float code, size_t bytes) {
        const double t = std::trunc(double(code));
        // Converting a NaN, an infinity or a value beyond int64 would be undefined, so these
        // become 0. The mask then keeps the low bytes: in two bytes 70000.9 gives 4464 and -1.5
        // gives 0xFFFF.
        const int64_t whole = std::isfinite(t) && std::fabs(t) < 9.0e18 ? int64_t(t) : 0;
        Unsigned(uint32_t(uint64_t(whole) & ((uint64_t(1) << (8 * bytes)) - 1)), bytes);
    }
    void ShortTable(char tag, const CalibrationPoints& points) {
        Byte(uint8_t(tag));
        for (const CalibrationPoint& p : points) {
            Byte(' ');
            Float(p.Value);
            Code(p.Code, 2);
        }
        Byte('E');
    }

  private:
    std::vector<uint8_t>& image_;
    size_t at_ = kImageNumberBytes;
};

}  // namespace

ImageFamily ImageFamilyOf(SurveyFamily family) {
    return SurveyInstrument(family).calibration.image;
}

// Clears out first, then sorts each paragraph into its place by name. A repeated one-dimensional
// table replaces the earlier one, while pressure tables add up. The pressure tables are sorted
// whatever the read status, so after a failure out may still hold what was read.
KlbLoad LoadImageCalibration(const std::filesystem::path& file, ImageFamily family,
                             ImageCalibration& out) {
    out = {};
    const KlbReadStatus status = ReadKlbParagraphs(
        file, [&](const std::string&, const std::string& name, std::string_view body) {
            KlbBodyLines lines = ReadKlbBody(body);
            for (std::string& line : lines.skipped) out.skipped.push_back({name, std::move(line)});
            KlbTable table{name, std::move(lines.points)};
            SortByCode(table.points);
            if (Contains(name, "Давление")) {
                if (const std::optional<float> key = PressureTableKey(name)) {
                    out.pressure.push_back({*key, table.points});
                    // One such name switches the whole calibration to raw keys.
                    if (Contains(name, "ед")) out.rawKeys = true;
                } else {
                    // Counted, not dropped, so that the check can refuse the file and name the
                    // paragraph.
                    ++out.keylessPressure;
                }
            } else if (Contains(name, "ТемператураДавления")) {
                out.t = table.points;
            } else if (Contains(name, "Температура")) {
                if (family == ImageFamily::Veron) out.a = table.points;
                if (family == ImageFamily::Keb) out.kebT = table.points;
            } else if (family == ImageFamily::Veron && Contains(name, "ГК")) {
                out.g = table.points;
            } else if (family == ImageFamily::Veron && Contains(name, "Диэлькометр")) {
                out.d = table.points;
            }
            // The move empties table, so it must stay after the branches above, which copy its
            // points.
            out.paragraphs.push_back(std::move(table));
        });
    std::stable_sort(out.pressure.begin(), out.pressure.end(),
                     [](const PressureTable& a, const PressureTable& b) { return a.Key < b.Key; });
    switch (status) {
        case KlbReadStatus::Read:
            return KlbLoad::Read;
        case KlbReadStatus::Missing:
            return KlbLoad::Missing;
        case KlbReadStatus::Failed:
            break;
    }
    return KlbLoad::Failed;
}

// Takes one pressure table per T point, each as long as the first, which holds once
// CalibrationFault finds nothing. Ten T points and ten pressure points need 8 + 72 + 10 * 82 = 900
// bytes.
size_t ImageBytesNeeded(const ImageCalibration& c, ImageFamily family) {
    size_t bytes = kImageNumberBytes;
    const size_t q = c.t ? c.t->size() : 0;
    const size_t m = c.pressure.empty() ? 0 : c.pressure.front().Points.size();
    bytes += TableBytes(q, kShortPoint);
    bytes += q * TableBytes(m, kPressurePoint);
    if (family == ImageFamily::Veron) {
        if (c.a) bytes += TableBytes(c.a->size(), kShortPoint);
        if (c.g) bytes += TableBytes(c.g->size(), kShortPoint);
        if (c.d) bytes += TableBytes(c.d->size(), kRatioPoint);
    }
    if (family == ImageFamily::Keb && c.kebT) bytes += TableBytes(c.kebT->size(), kShortPoint);
    return bytes;
}

namespace {

std::string Count(size_t n) {
    return std::to_string(n);
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Why a calibration cannot be packed as its tables stand; empty when it can
// (its size aside).
std::string CalibrationFault(const ImageCalibration& c) {
    const size_t n = c.pressure.size();
    std::vector<std::string> lacks;
    // When keyless pressure paragraphs exist, the tables are not called absent; the message
    // further down names the paragraph instead.
    if (n == 0 && c.keylessPressure == 0)
        lacks.push_back("таблиц давления (разделов \"Давление\")");
    if (!c.t) lacks.push_back("таблицы \"ТемператураДавления\"");
    if (!lacks.empty()) {
        std::string text = "В файле нет " + lacks[0];
        for (size_t i = 1; i < lacks.size(); ++i) text += " и " + lacks[i];
        return text + ".";
    }
    if (c.keylessPressure > 0)
        for (const KlbTable& p : c.paragraphs)
            if (Contains(p.name, "Давление") && !PressureTableKey(p.name))
                return "В имени таблицы давления \"" + p.name + "\" нет температуры.";
    if (c.t->size() != n)
        return "В таблице \"ТемператураДавления\" точек " + Count(c.t->size()) +
               ", а таблиц давления " + Count(n) + ": нужно по одной точке на таблицу.";
    // There is at least one pressure table by now: a file with none has returned above, either as
    // lacking them or for a keyless name.
    const size_t m = c.pressure.front().Points.size();
    if (m == 0) return "В таблицах давления нет точек.";
    for (const PressureTable& p : c.pressure)
        if (p.Points.size() != m)
            return "В таблицах давления разное число точек: " + Count(m) + " и " +
                   Count(p.Points.size()) + ".";
    // Table k goes with T point k: the keys must name the T points in order.
    const CalibrationPoints& t = *c.t;
    // Raw keys are compared with fractions cut, so key 512 matches code 512.7. Keys in °C must
    // rise strictly together with the T values, so two equal keys are refused; the first table has
    // nothing to be compared with.
    for (size_t k = 0; k < n; ++k) {
        if (c.rawKeys) {
            if (std::trunc(c.pressure[k].Key) != std::trunc(t[k].Code))
                return "Ключ таблицы давления " + Number(c.pressure[k].Key) + " не равен коду " +
                       Number(t[k].Code) + " точки " + Count(k + 1) +
                       " таблицы \"ТемператураДавления\".";
        } else if (k > 0 &&
                   !(c.pressure[k].Key > c.pressure[k - 1].Key && t[k].Value > t[k - 1].Value)) {
            return "Температуры таблиц давления и точек таблицы \"ТемператураДавления\" растут "
                   "не вместе.";
        }
    }
    return {};
}

}  // namespace

ImageCheck CheckImageCalibration(const ImageCalibration& c, ImageFamily family) {
    // Faults are looked for first, since the byte count means something only when the tables
    // agree.
    if (!CalibrationFault(c).empty()) return ImageCheck::Invalid;
    if (c.pressure.size() > kMaxImagePressureTables || ImageBytesNeeded(c, family) > kImageBytes)
        return ImageCheck::TooLarge;
    return ImageCheck::Accepted;
}

std::string ImageCheckMessage(ImageCheck check, const ImageCalibration& c, ImageFamily family) {
    // Any result but TooLarge gets the general text, with the fault's own line added if one is
    // found.
    if (check != ImageCheck::TooLarge) {
        std::string text = kBadCalibration;
        const std::string fault = CalibrationFault(c);
        if (!fault.empty()) text.append("\n").append(fault);
        return text;
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "Калибровка не помещается в прибор: ей нужно %zu байт, в приборе %zu.",
                  ImageBytesNeeded(c, family), kImageBytes);
    return text;
}

std::vector<uint8_t> PackCalibrationImage(const ImageCalibration& c, ImageFamily family,
                                          uint16_t deviceNumber) {
    std::vector<uint8_t> image(kImageBytes, 0);
    char number[16];
    // A 16-bit number has at most five digits, so the text is always eight characters, padded with
    // blanks on the left; its terminating zero is not copied.
    std::snprintf(number, sizeof number, "%8u", unsigned(deviceNumber));
    std::memcpy(image.data(), number, kImageNumberBytes);
    // A refused calibration yields the number followed by zeros, without tables.
    if (CheckImageCalibration(c, family) != ImageCheck::Accepted) return image;

    ImageWriter w(image);
    w.ShortTable('T', *c.t);
    const CalibrationPoints& values = c.pressure.front().Points;
    for (const PressureTable& table : c.pressure) {
        w.Byte('F');
        for (size_t j = 0; j < values.size(); ++j) {
            w.Byte(' ');
            // The values come from the first table and only the codes from each table's own
            // points; index j is valid in all of them because the check required equal lengths.
            w.Float(values[j].Value);
            w.Code(table.Points[j].Code, 3);
        }
        w.Byte('E');
    }
    if (family == ImageFamily::Veron) {
        if (c.a) w.ShortTable('A', *c.a);
        if (c.g) w.ShortTable('G', *c.g);
        if (c.d) {
            // Both fields are floats here, so ShortTable with its 16-bit code does not fit.
            w.Byte('D');
            for (const CalibrationPoint& p : *c.d) {
                w.Byte(' ');
                w.Float(p.Value);
                w.Float(p.Code);
            }
            w.Byte('E');
        }
    }
    if (family == ImageFamily::Keb && c.kebT) w.ShortTable('t', *c.kebT);
    return image;
}

// The last byte of an odd length stays where it is. A second call restores the original order.
void SwapImagePairs(std::span<uint8_t> bytes) {
    for (size_t k = 0; k + 1 < bytes.size(); k += 2) std::swap(bytes[k], bytes[k + 1]);
}

namespace {

// None and E both mean that no table is open, so a blank then starts no point.
enum class Tag { None, T, KebT, F, E };

// A float holds integers up to 24 bits exactly, so n must not exceed 3.
float U(std::span<const uint8_t> b, size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v << 8 | b[at + i];
    return float(v);
}

float F32(std::span<const uint8_t> b, size_t at) {
    // Read in two halves, because all 32 bits passed through U's float result would lose their low
    // bits.
    const uint32_t bits = uint32_t(U(b, at, 2)) << 16 | uint32_t(U(b, at + 2, 2));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Walks the bytes with the open table in tag and current. A point is consumed whole, so that a
// value byte equal to a letter such as 'F' is not taken for a tag. With keb set, the second T/t
// opens the separate temperature table; otherwise a repeated one restarts the T table.
ParsedImage ParseImage(std::span<const uint8_t> image, bool keb) {
    ParsedImage out;
    Tag tag = Tag::None;
    CalibrationPoints* current = nullptr;
    size_t temperatureTables = 0;
    bool refused = false;
    size_t i = kImageNumberBytes;
    while (i < image.size()) {
        const uint8_t b = image[i];
        const bool opens = b == 'T' || b == 't' || b == 'F' || b == 'f';
        // The twentieth table is still taken; the next tag refuses the image.
        if (opens && ++out.tables > kMaxImageTables) {
            refused = true;
            break;
        }
        if (b == 'T' || b == 't') {
            ++temperatureTables;
            if (keb && temperatureTables == 2) {
                out.kebT.emplace();
                current = &*out.kebT;
                tag = Tag::KebT;
            } else if (keb && temperatureTables > 2) {
                refused = true;
                break;
            } else {
                out.t.clear();
                out.hasT = true;
                current = &out.t;
                tag = Tag::T;
            }
        } else if (b == 'F' || b == 'f') {
            out.pressure.emplace_back();
            // Adding a table may move the earlier ones in memory, so current is set anew right
            // after it.
            current = &out.pressure.back();
            tag = Tag::F;
        } else if (b == 'E' || b == 'e') {
            tag = Tag::E;
        } else if (b == ' ') {
            if (tag == Tag::T || tag == Tag::KebT) {
                // The remaining length is checked before the fields are read; i is below the size
                // here, so the subtraction cannot wrap.
                if (image.size() - i - 1 < kShortPoint) break;
                // The value comes first in the image, but the code comes first in the point.
                current->push_back({U(image, i + 5, 2), F32(image, i + 1)});
                i += 1 + kShortPoint;
                continue;
            }
            if (tag == Tag::F) {
                if (image.size() - i - 1 < kPressurePoint) break;
                current->push_back({U(image, i + 5, 3), F32(image, i + 1)});
                ++out.pressurePoints;
                i += 1 + kPressurePoint;
                continue;
            }
        } else if (!keb) {
            // This is where the zero padding after the last table ends the scan.
            break;
        }
        ++i;
    }
    // Sorted only after the scan, since current points into these tables while it runs.
    SortByCode(out.t);
    if (out.kebT) SortByCode(*out.kebT);
    for (CalibrationPoints& p : out.pressure) SortByCode(p);
    const size_t d = out.pressure.size();
    // There must be one T point per pressure table, and the pressure points must divide evenly
    // among the tables: 3 tables with 30 points pass, with 31 they do not. Testing d > 0 first
    // also keeps the remainder from dividing by zero.
    out.accepted =
        !refused && d > 0 && out.hasT && out.t.size() == d && out.pressurePoints % d == 0;
    return out;
}

}  // namespace

ParsedImage ParseLof3SImage(std::span<const uint8_t> image) {
    return ParseImage(image, false);
}

ParsedImage ParseKebImage(std::span<const uint8_t> image) {
    return ParseImage(image, true);
}
