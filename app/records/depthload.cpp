#include "records/depthload.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <span>

#include "base/curverecord.h"
#include "base/globals.h"
#include "base/instruments.h"
#include "base/mappedfile.h"
#include "base/recordfile2.h"
#include "base/recordnames.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatvis.h"
#include "records/depthrecordercurves.h"
#include "records/recordload.h"

namespace fs = std::filesystem;

namespace {

// No depth file the program meets comes near this; a bigger one is refused
// rather than read whole into memory.
constexpr uintmax_t kMaxDepthFileBytes = uintmax_t(1) << 30;
constexpr float kRecorderPeriodSeconds = 2.0f;

bool IsRecorderModel(const std::string& model) {
    const Instrument* row = FindInstrument(model);
    return row && row->walk == RecordWalk::DepthRecorder;
}

bool IsDigitOrPoint(char c) {
    return (c >= '0' && c <= '9') || c == '.';
}

// A number at p after spaces and tabs; end is where it stops.
bool NumberAt(std::string_view text, size_t p, float& value, size_t& end) {
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    if (p >= text.size()) return false;
    const char* first = text.data() + p;
    const auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), value);
    if (ec != std::errc() || !std::isfinite(value)) return false;
    end = size_t(ptr - text.data());
    return true;
}

// Reads count numbers, the first at p, each next one character after where
// the one before ended; end is where the last ended, or where reading failed.
bool NumbersFrom(std::string_view text, size_t p, float* out, int count, size_t& end) {
    for (int i = 0; i < count; ++i) {
        if (!NumberAt(text, p, out[i], end)) {
            end = std::max(end, p);
            return false;
        }
        p = end + 1;
    }
    return true;
}

size_t NextNumber(std::string_view text, size_t p) {
    while (p < text.size() && !IsDigitOrPoint(text[p])) ++p;
    return p;
}

// The rest of the row from p: a row that fails is skipped up to its end.
size_t NextRow(std::string_view text, size_t p) {
    const size_t lf = text.find('\n', p);
    return lf == std::string_view::npos ? text.size() : lf + 1;
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void Add(DepthTable& t, float minutes, float metres) {
    t.records.push_back(minutes);
    t.records.push_back(metres);
}

DepthTable ParseRecorderRecord(const fs::path& path, std::string_view bytes) {
    DepthTable t;
    t.kind = DepthTableKind::Recorder;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const Version2Parse r = ParseVersion2Record(std::span<const uint8_t>(data, bytes.size()));
    if (r.status != Version2Parse::Status::Read) {
        t.fault = "Запись привязчика повреждена: " + r.error;
        return t;
    }
    if (r.dumpLength == 0) {
        t.fault = EmptyRecordMessage(path.string());
        return t;
    }
    const std::vector<DepthRecorderPoint> points =
        DepthRecorderPoints(std::span<const uint8_t>(data + r.dumpOffset, r.dumpLength),
                            r.head.pulseStep, kRecorderPeriodSeconds);
    t.records.reserve(2 * points.size());
    for (const DepthRecorderPoint& p : points) Add(t, p.minutes, p.metres);
    return t;
}

std::string RecordModelOf(std::string_view bytes) {
    const size_t magic = std::strlen(kRecordSignature2) + 1;
    if (bytes.size() <= magic ||
        bytes.compare(0, magic, std::string_view(kRecordSignature2, magic)))
        return {};
    const size_t zero = bytes.find('\0', magic);
    if (zero == std::string_view::npos) return {};
    return grafon::FromCp1251(bytes.substr(magic, zero - magic));
}

}  // namespace

DepthTable ParseDpText(std::string_view text) {
    DepthTable t;
    t.kind = DepthTableKind::Dp;
    bool first = true;
    float base = 0, previous = 0, offset = 0;
    for (size_t p = NextNumber(text, 0); p < text.size(); p = NextNumber(text, p)) {
        float n[7];
        size_t end = p;
        if (!NumbersFrom(text, p, n, 7, end)) {
            ++t.skippedRows;
            p = NextRow(text, end);
            continue;
        }
        const float clock = n[0] * 60 + n[1] + n[2] / 60;
        if (first) {
            base = clock;
            first = false;
        } else if (clock < previous) {
            offset += 1440;
        }
        Add(t, clock + offset - base, n[6]);
        previous = clock;
        p = end;
    }
    return t;
}

DepthTable ParseDepText(std::string_view text) {
    DepthTable t;
    t.kind = DepthTableKind::Dep;
    for (size_t p = NextNumber(text, 0); p < text.size(); p = NextNumber(text, p)) {
        float depth = 0, clock[3];
        size_t end = p;
        if (!NumberAt(text, p, depth, end) || !NumbersFrom(text, end, clock, 3, end)) {
            ++t.skippedRows;
            p = NextRow(text, std::max(end, p));
            continue;
        }
        Add(t, clock[0] * 60 + clock[1] + clock[2] / 60, depth);
        p = end;
    }
    return t;
}

DepthTable ParseGenericDepthText(std::string_view text) {
    DepthTable t;
    t.kind = DepthTableKind::Generic;
    std::string line;
    for (size_t p = 0; p < text.size();) {
        const size_t next = NextRow(text, p);
        line.assign(text.substr(p, next - p));
        p = next;
        float seconds = 0, depth = 0;
        if (std::sscanf(line.c_str(), "%f %f %*f", &seconds, &depth) == 2 &&
            std::isfinite(seconds) && std::isfinite(depth))
            Add(t, seconds / 60, depth);
        else if (line.find_first_not_of(" \t\r\n") != std::string::npos)
            ++t.skippedRows;
    }
    return t;
}

DepthTable ParseDepthTable(const fs::path& path, std::string_view bytes) {
    if (IsRecorderModel(RecordModelOf(bytes))) return ParseRecorderRecord(path, bytes);
    const std::string ext = Lower(path.extension().string());
    if (ext == ".dp") return ParseDpText(bytes);
    if (ext == ".dep") return ParseDepText(bytes);
    return ParseGenericDepthText(bytes);
}

DATAFLOAT* LoadDepthCurve(const fs::path& path, const std::string& ownerPrefix, std::string& fault,
                          std::string& note, DepthTableKind* kind) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        fault = "Файл " + path.string() + " не найден";
        return nullptr;
    }
    const uintmax_t size = fs::file_size(path, ec);
    if (ec || size > kMaxDepthFileBytes) {
        fault = "Файл " + path.string() + " не читается";
        return nullptr;
    }
    std::string bytes(size_t(size), '\0');
    std::ifstream in(path, std::ios::binary);
    if (!in || ReadInChunks(in, bytes.data(), bytes.size()) != bytes.size()) {
        fault = "Файл " + path.string() + " не читается";
        return nullptr;
    }
    DepthTable table = ParseDepthTable(path, bytes);
    if (!table.fault.empty()) {
        fault = table.fault;
        return nullptr;
    }
    if (table.Points() == 0) {
        fault = "В файле " + path.string() + " нет ни одной строки глубины";
        return nullptr;
    }
    if (table.skippedRows)
        note = "Строк, в которых не прочитались числа, пропущено: " +
               std::to_string(table.skippedRows);
    if (kind) *kind = table.kind;

    const std::string name = "Глубина&" + ownerPrefix;
    if (DATAFLOAT* old = FindNamedAs<DATAFLOAT>(name)) delete_DATAFLOAT(old);
    make_datafloat r = NewCurveRecord("Глубина", ownerPrefix, "время");
    r.capacity = uint32_t((table.Points() + 1) * 2 * sizeof(float));
    r.TYPEDRAW = 7;
    r.BEGGRENO = 520334.0f;
    r.valueFont = r.fontTITLEA = r.fontTITLEO = {"courier new cyr", 14, 7, 0, 0};
    r.COLORO = 0;
    r.TITLEA = "~ ";
    r.TITLEO = "Глубина, м";
    DATAFLOAT* curve = Make_DataFloatVis(&r);
    if (!curve) {
        fault = "Кривая глубины не создана";
        return nullptr;
    }
    curve->AddDataBuf(table.records.data(), table.Points());
    curve->Sorting(nullptr);
    return curve;
}
