/*
 * Writes the calibration series held in the object tree to a text file of chapters and paragraphs,
 * one paragraph per series, and builds series again from such a file. A save reads the existing
 * file first, swaps one chapter for a new one in memory and carries over what the series do not
 * cover. Reading back either replaces the loaded series or merges in the sensors for which the
 * file has points. Both ways end in MakeKlbSeries, which also fills PressureTableList; the running
 * count, not the list's size, tells how many of its entries are in force.
 */
#include "base/klbfile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/calibration_series.h"
#include "base/klbread.h"
#include "base/recordnames.h"
#include "grafon/datafloat.h"
#include "grafon/filereplace.h"
#include "grafon/obj.h"
#include "grafon/scenarios.h"

std::filesystem::path KlbFilePath;

namespace {

constexpr std::string_view kExtension = ".klb";
// Room for the initial points of a series read from a file.
constexpr unsigned long kSeriesCapacity = 1600;

// Missing is kept apart from Failed because a save may start from nothing when there is no file,
// but must stop when a file exists that could not be read, or its chapters would be lost.
enum class FileRead { Read, Missing, Failed };

// The whole file into bytes; nothing on disk is created or changed.
FileRead ReadWholeFile(const std::filesystem::path& path, std::string& bytes) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // exists() is also false when the status could not be determined, so the error code decides:
    // no error or "no such file" means Missing, any other error means Failed.
    if (!std::filesystem::exists(status))
        return error && error != std::errc::no_such_file_or_directory ? FileRead::Failed
                                                                      : FileRead::Missing;
    // Directories and pipes stop here, before a stream could open them or wait on them.
    if (!std::filesystem::is_regular_file(status)) return FileRead::Failed;
    std::ifstream in(path, std::ios::binary);
    if (!in) return FileRead::Failed;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.bad() ? FileRead::Failed : FileRead::Read;
}

// Both the name and the type text must match. The suffix may stand anywhere in the name, and
// object must not be null.
bool IsCalibrationSeries(OBJ* object) {
    return object->NameStr().find(kKolibrSuffix) != std::string::npos &&
           std::string_view(object->TypeObj()).find("DATAFLOAT") != std::string_view::npos;
}

}  // namespace

std::string KlbCodeText(float code) {
    char text[64];
    // Whole codes are printed without a decimal point, so 2.0 gives "2". Infinities and NaN take
    // this path too, since only finite values should reach the shortest-digits conversion. The
    // largest float has 39 digits, which fits the buffer.
    if (!std::isfinite(code) || std::trunc(code) == code) {
        std::snprintf(text, sizeof text, "%.0f", double(code));
        return text;
    }
    // The fewest digits that read back as this very float, never an
    // exponent: 0.8, 1.244, 333.33334.
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, code, std::chars_format::fixed);
    // Nine significant digits are enough to identify any float, so the fallback still reads back
    // as the same value.
    if (error != std::errc()) {
        std::snprintf(text, sizeof text, "%.9g", double(code));
        return text;
    }
    // to_chars writes no terminating zero, so the length has to come from the end pointer.
    return std::string(text, end);
}

namespace {

// The value is rounded to three decimals while the code keeps its full precision: value 12.5 with
// code 0.8 gives "12.500 0.8" and a CR LF.
std::string PointLine(const CalibrationPoint& point) {
    char value[64];
    std::snprintf(value, sizeof value, "%.3f ", double(point.Value));
    return value + KlbCodeText(point.Code) + "\r\n";
}

}  // namespace

std::filesystem::path KlbSavePath(const std::filesystem::path& path) {
    // One ending is taken off before it is added again, so "a" and "a.klb" both give "a.klb". The
    // match is case-sensitive and other extensions stay: "a.txt" becomes "a.txt.klb".
    std::string text = path.string();
    if (text.size() >= kExtension.size() &&
        std::string_view(text).substr(text.size() - kExtension.size()) == kExtension)
        text.resize(text.size() - kExtension.size());
    return std::filesystem::path(text + std::string(kExtension));
}

std::string KlbDateStamp(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return FormatDateStamp(local);
}

// Stops at the first series that holds a point. Without a head object, or with empty series alone,
// the answer is false.
bool CalibrationPointsInMemory() {
    if (OBJ* root = GetHeadObj())
        for (OBJ* object = root->FirstChild(); object; object = object->NextSibling())
            if (IsCalibrationSeries(object))
                if (DATA* data = dynamic_cast<DATA*>(object);
                    data && !CalibrationPointsOf(*data).empty())
                    return true;
    return false;
}

bool SaveCalibrationsToKlb(const std::filesystem::path& path) {
    return SaveCalibrationsToKlb(path, KlbDateStamp(std::time(nullptr)));
}

bool SaveCalibrationsToKlb(const std::filesystem::path& path, const std::string& chapterName) {
    if (path.empty()) return false;
    const std::filesystem::path file = KlbSavePath(path);
    std::string bytes;
    if (ReadWholeFile(file, bytes) == FileRead::Failed) return false;

    // The new content is built in memory and replaces the file in one step.
    const StoreOwner<> klb = OwnStore("klb");
    // The existing content goes in first, so chapters other than the replaced one survive the
    // save. For a missing file bytes is empty.
    klb->WriteNSymbol(bytes.data(), bytes.size());
    // Holds the text of the replaced chapter, so that its paragraphs can still be looked up by
    // sensor after the chapter is deleted from klb.
    const StoreOwner<> taken = OwnStore("klb");
    std::string takenName;
    if (klb->SearchChapter(nullptr, &takenName)) {
        if (const char* text = klb->ReadChapter()) taken->AddSymbols(text);
        klb->DeleteChapter(takenName.c_str());
    }
    klb->AddChapter(chapterName.c_str());

    // The root keeps its newest child first; paragraphs go oldest first.
    std::vector<OBJ*> series;
    if (OBJ* root = GetHeadObj())
        for (OBJ* object = root->FirstChild(); object; object = object->NextSibling())
            if (IsCalibrationSeries(object)) series.push_back(object);
    std::set<std::string> written;
    for (auto it = series.rbegin(); it != series.rend(); ++it) {
        OBJ* object = *it;
        // The sensor is the part of the name before the first '&'. Without one, find gives npos
        // and the whole name is used.
        const std::string sensor = object->NameStr().substr(0, object->NameStr().find('&'));
        klb->AddParagraph(sensor.c_str());
        if (taken->SearchParagraph(sensor.c_str(), nullptr))
            if (const char* text = taken->ReadParagraph()) klb->AddSymbols(text);
        if (DATA* series = dynamic_cast<DATA*>(object))
            for (const CalibrationPoint& point : CalibrationPointsOf(*series))
                klb->AddSymbols(PointLine(point).c_str());
        written.insert(sensor);
    }

    // Paragraphs of the replaced chapter that no series took stay in the file.
    taken->ResetSrch();
    std::set<std::string> seen;
    std::string paragraph;
    while (taken->SearchParagraph(nullptr, &paragraph)) {
        // The first paragraph of a written sensor is skipped because the loop above has dealt with
        // it; a repeated name is copied as a paragraph of its own. With a series for A and old
        // paragraphs A, B, A, this loop adds B and the second A.
        const bool first = seen.insert(paragraph).second;
        if (first && written.count(paragraph)) continue;
        klb->AddParagraph(paragraph.c_str());
        if (const char* text = taken->ReadParagraph()) klb->AddSymbols(text);
    }

    return grafon::SaveWholeFile(file, StoreContent(*klb));
}

bool LoadCalibrationsFromKlb(const std::filesystem::path& path, size_t& count) {
    return LoadCalibrationsFromKlb(path, count, KlbLoadRules{});
}

namespace {

// One entry per paragraph, so a sensor that occurs in several chapters has several entries.
struct KlbParagraph {
    std::string sensor;
    CalibrationPoints points;  // in the order of the lines
};

// Every paragraph of every chapter, in file order; nothing when the file
// cannot be read.
std::optional<std::vector<KlbParagraph>> ReadKlbFile(const std::filesystem::path& path) {
    std::vector<KlbParagraph> out;
    const KlbReadStatus status = ReadKlbParagraphs(
        path, [&](const std::string&, const std::string& paragraph, std::string_view body) {
            out.push_back({paragraph, KlbBodyPoints(body)});
        });
    // Paragraphs collected before a failure are dropped, so callers get the whole file or nothing.
    if (status != KlbReadStatus::Read) return std::nullopt;
    return out;
}

// Makes the series of the paragraphs; each pressure table whose name gives a
// key enters PressureTableList at count, which grows.
void MakeKlbSeries(const std::vector<KlbParagraph>& paragraphs, size_t& count,
                   const KlbLoadRules& rules) {
    for (const KlbParagraph& p : paragraphs) {
        const std::string name = p.sensor + std::string(kKolibrSuffix);
        DATAFLOAT* series =
            new_DATAFLOAT(name, rules.pressureTables ? kSeriesCapacity : 0, nullptr);
        if (rules.pressureTables && p.sensor.find("Давление") != std::string::npos) {
            // Without a key the series is still made but gets no table entry. Slots from count
            // onward are leftovers and are overwritten before the list grows: with 5 entries and
            // count 2, the next table goes to slot 2 and the size stays 5.
            if (const std::optional<float> key = PressureTableKey(p.sensor)) {
                if (count < PressureTableList.size())
                    PressureTableList[count] = {*key, name};
                else
                    PressureTableList.push_back({*key, name});
                ++count;
                // The flag is only ever raised here; callers must clear it themselves.
                if (p.sensor.find("ед") != std::string::npos) KlbRawTemperatureFlag = 1;
            }
        }
        for (const CalibrationPoint& point : p.points) series->SetData(&point.Value, point.Code);
        if (rules.sorted) series->Sorting(nullptr);
    }
}

// Deletes the calibration series of exactly that name.
void DeleteCalibrationSeriesNamed(const std::string& name) {
    // The search starts again from the head after each deletion, because the siblings of a deleted
    // object can no longer be reached through it. The loop ends when no series of that name is
    // left, so duplicates go too.
    for (;;) {
        OBJ* root = GetHeadObj();
        OBJ* victim = nullptr;
        for (OBJ* object = root ? root->FirstChild() : nullptr; object && !victim;
             object = object->NextSibling())
            if (IsCalibrationSeries(object) && object->NameStr() == name) victim = object;
        if (!victim) return;
        delete_OBJ(victim);
    }
}

}  // namespace

bool LoadCalibrationsFromKlb(const std::filesystem::path& path, size_t& count,
                             const KlbLoadRules& rules) {
    // The old series are dropped before the file is read, so a false return does not bring them
    // back and leaves count at 0.
    DeleteCalibrationSeries();
    if (rules.pressureTables) KlbRawTemperatureFlag = 0;
    count = 0;
    const std::optional<std::vector<KlbParagraph>> paragraphs = ReadKlbFile(path);
    if (!paragraphs) return false;
    MakeKlbSeries(*paragraphs, count, rules);
    // count stays 0 when the rules turn pressure tables off, and the list is then left alone.
    if (count > 0) SortPressureTables(count);
    return true;
}

// Gathers what the file offers without touching the series or tables in memory, so a caller can
// look at the result before passing it to MergeCalibrations.
std::optional<KlbFileCalibrations> ReadKlbCalibrations(const std::filesystem::path& path) {
    struct Paragraph {
        std::string sensor;
        std::string chapter;
        KlbBodyLines lines;
    };
    std::vector<Paragraph> paragraphs;
    const KlbReadStatus status = ReadKlbParagraphs(
        path, [&](const std::string& chapter, const std::string& paragraph, std::string_view body) {
            paragraphs.push_back({paragraph, chapter, ReadKlbBody(body)});
        });
    if (status != KlbReadStatus::Read) return std::nullopt;
    KlbFileCalibrations file;
    std::vector<std::string> order;
    std::map<std::string, std::set<std::string>> chapters;
    // Points into paragraphs, which must not grow or move after this.
    std::map<std::string, const Paragraph*> last;
    for (const Paragraph& p : paragraphs) {
        // This test has to come before the insert below, which creates the key. order thus lists
        // each sensor once, by first appearance.
        if (chapters.find(p.sensor) == chapters.end()) order.push_back(p.sensor);
        chapters[p.sensor].insert(p.chapter);
        // A later paragraph with points displaces an earlier one, but an empty one does not: 3
        // points in the first chapter and none in the second leaves the first in use.
        if (!p.lines.points.empty()) last[p.sensor] = &p;
        for (const std::string& line : p.lines.skipped) file.skipped.push_back({p.sensor, line});
    }
    for (const std::string& sensor : order) {
        const auto it = last.find(sensor);
        if (it == last.end()) {
            file.unread.push_back(sensor);
            continue;
        }
        // The flag counts distinct chapter names, including chapters whose paragraph for this
        // sensor had no points. Two paragraphs in the same chapter do not set it.
        file.taken.push_back(
            {sensor, it->second->chapter, chapters[sensor].size() > 1, it->second->lines.points});
    }
    return file;
}

KlbMerge MergeCalibrations(const KlbFileCalibrations& file, size_t pressureCount,
                           const KlbLoadRules& rules) {
    KlbMerge merge;
    std::set<std::string> names;
    std::vector<KlbParagraph> paragraphs;
    for (const KlbFileCalibrations::Taken& t : file.taken) {
        // Names come from the taken sensors alone, so a sensor listed as unread keeps the series
        // it already has in memory.
        names.insert(t.sensor + std::string(kKolibrSuffix));
        merge.sensors.push_back(t.sensor);
        paragraphs.push_back({t.sensor, t.points});
    }
    // Must run before MakeKlbSeries, since the new series bear the same names and would be deleted
    // along with the old.
    for (const std::string& name : names) DeleteCalibrationSeriesNamed(name);

    size_t count = 0;
    if (rules.pressureTables) {
        // The tables in force whose series stay keep their places.
        const size_t before = std::min(pressureCount, PressureTableList.size());
        // Compacts the list in place; count never passes i, so no entry is overwritten before it
        // is read. With A, B, C in force and B being replaced, A and C move to slots 0 and 1, and
        // the new B enters at slot 2.
        for (size_t i = 0; i < before; ++i) {
            const PressureTableEntry entry = PressureTableList[i];
            if (names.count(entry.Name) || !FindNamed(entry.Name)) continue;
            PressureTableList[count++] = entry;
        }
    }
    MakeKlbSeries(paragraphs, count, rules);
    if (rules.pressureTables) {
        // Worked out afresh over the kept and the new tables together, because a kept table can
        // require the flag and a replaced one may have been the sole reason for it.
        KlbRawTemperatureFlag = 0;
        for (size_t i = 0; i < count; ++i)
            if (PressureTableList[i].Name.find("ед") != std::string::npos)
                KlbRawTemperatureFlag = 1;
        if (count > 0) SortPressureTables(count);
    }
    merge.pressureTables = count;
    return merge;
}

std::optional<KlbMerge> MergeCalibrationsFromKlb(const std::filesystem::path& path,
                                                 size_t pressureCount, const KlbLoadRules& rules) {
    // Reading finishes before anything is deleted, so when it fails the series and tables in
    // memory stay as they were.
    const std::optional<KlbFileCalibrations> file = ReadKlbCalibrations(path);
    if (!file) return std::nullopt;
    return MergeCalibrations(*file, pressureCount, rules);
}
