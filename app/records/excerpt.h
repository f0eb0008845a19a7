#pragma once
// The excerpt of a viewed record (record dialog, mode 4): a "Version2.0"
// record holding the record's head bytes and only the dump bytes of one
// stretch, with "Вырезка=" and the records it starts after as its
// information text, so the loader places it in the full record.
//
// Head and data by model, with b the first and e the last element of the
// stretch in the viewer's time curve and s the record size: the head is
// every byte before the first record the model's walk converts (the ГК tools
// 4, ПЕЛ-32 10, the records with a header record s and the bytes after it,
// the flowmeter 24, the noise meter 40, ЛОФ-И 344, ЛОФ-И2 352), the data the
// records b..e (from where the conversion found them, when separators lie
// between records) and the bytes the walk needs after the last one;
// "Вырезка=" gives the b - 1 records before the stretch. The defectoscopes keep 24
// bytes and the frames of elements b..e with the lead frames before them and
// the frame after them, as the walk reads them ("Вырезка=" the frames
// before). ЛОФ-И2's head is stamped with the stretch's start; ДОНК-5.2 takes
// the head and byte range the viewer found.

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "records/devicerecord.h"

struct ExcerptInput {
    std::string model;
    uint32_t recordSize = 0;
    double rangeBegin = 0;  // element numbers of the first and last record
    double rangeEnd = 0;
    double startMinutes = 0;  // ЛОФ-И2: the stretch's start, minutes of C time
    // Where each record of the converted dump lies (from 0 for element 1),
    // when separators break their sequence; empty otherwise.
    std::span<const uint32_t> recordOffsets;
    // The defectoscopes: where each frame the walk converts lies in the dump
    // (DefectoscopeFrameOffsets); empty: one after another from the first.
    std::span<const uint32_t> frameOffsets;
    // ДОНК-5.2: the head length and the first and last byte (included).
    uint32_t donk52Head = 0;
    uint32_t donk52First = 0;
    uint32_t donk52Last = 0;
    std::array<uint32_t, 4> donk52Counts{};
    float donk52Minutes = 0;
};

struct ExcerptPlan {
    std::string error;   // for the user: nothing can be written
    std::string notice;  // for the user: written, but cut to the dump's end
    std::string info;    // the information text
    uint64_t head = 0;
    uint64_t dataFrom = 0;
    uint64_t dataBytes = 0;
    bool stampClock = false;  // ЛОФ-И2
    uint64_t records = 0;     // the records (frames) of the stretch written; 0 for ДОНК-5.2
    bool frames = false;      // counted as frames
};
ExcerptPlan PlanExcerpt(const ExcerptInput& input, uint64_t dumpLength);

// Writes the ЛОФ-И2 start (to the second, local time) into the head of dump
// as BCD seconds, minutes, hours, 0, day, month, year - 2000 at 345..351.
void StampExcerptClock(std::vector<uint8_t>& dump, double startMinutes);

// The dump block of the excerpt: the head and the data bytes.
std::vector<uint8_t> ExcerptDump(const ExcerptPlan& plan, std::span<const uint8_t> dump);

struct ExcerptSave {
    std::string refusal;  // for the user: nothing can be written
    std::string failure;  // for the user: the file was not written
    std::string notice;   // for the user: written, but cut to the dump's end
    std::string file;     // the file written
    uint64_t records = 0;  // as the plan counts them
    bool frames = false;
};
// The excerpt of the record (its model, record size, head and dump) planned
// from input and written as a "Version2.0" record at path.
ExcerptSave SaveRecordExcerpt(const DeviceRecord& record, ExcerptInput input,
                              const std::filesystem::path& path);
