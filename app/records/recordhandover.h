#pragma once
// What the memory read, the file load and the part save do to a record
// around its conversion: the head cut of the ЛОФ-И and ЛОФ-И2 recordings,
// the start time of the dated recordings, the instrument number for a
// title, and the copy of the record a viewer keeps.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// The head cuts and clock offsets of the models (kLofIHeadBytes ...).
#include "base/instrumentcolumns.h"
#include "records/devicerecord.h"

class RecordViewerWindow;

// Cuts the head of the record's recording: its first 8 bytes are followed
// by the bytes from headBytes on, and RecordDumpLength shrinks by headBytes
// (a recording no longer than its head keeps only those 8 bytes). Returns
// the recording as it was.
std::vector<uint8_t> CutRecordHead(DeviceRecord& record, uint32_t headBytes);

// The start of the record's recording from its clock at offset, in minutes
// of C time; 0 when the recording is too short to hold the clock.
long double RecordClockMinutes(const DeviceRecord& record, uint32_t offset);
long double RecordClockMinutes(std::span<const uint8_t> recording, uint32_t offset);

// ДОНК-5.2 keeps its calibration table (at 65) and its schedule (at 9) in
// its dump: they replace DeviceCalibrationBlock and RecordScheduleBlock.
void TakeDonk52Blocks(DeviceRecord& record);
// "Прибор %s №%d" and its variants: format with one %s (the model) and one %d,
// or with only the %d.
std::string TitleText(const char* format, const std::string& model, unsigned number);

// How the viewer's copy differs from the record.
struct ViewerCopyRules {
    const std::vector<uint8_t>* dump = nullptr;  // the uncut recording, when cut
    uint32_t recordSize = 0;
    size_t countBytes = 24;     // of RecordCountBlock (25 with the flags)
    bool periodsOnes = false;   // the eight periods are 1
    bool schedule = false;      // ДОНК-5.2: the schedule, no periods and counts
    bool extraByte = false;     // the ДОНК tools' byte after the counts
    bool startMinutes = false;  // the dated recordings
    // The calibration table, periods and counts: the defectoscopes' records
    // carry none, so their copies keep none.
    bool blocks = true;
    // The defectoscope setup block, of the records that carry it (ФЕЛ-А,
    // ФЕЛ-НМ-АС, ФЕЛ-ОРП); the others' copies keep none.
    bool setup = false;
};
// The record as a viewer keeps it: its model, place, blocks, start and
// record size (as 16 bits), and the first RecordDumpLength bytes of its dump;
// then as the rules say.
DeviceRecord ViewerCopyOf(const DeviceRecord& record);
DeviceRecord ViewerCopyOf(const DeviceRecord& record, const ViewerCopyRules& rules);

class RecordHost;
class RecordViewerWindow;
// Hands viewer the copy that copy makes (one of the above), made on a worker
// through host: a full memory's dump is tens of megabytes.
void GiveViewerCopy(RecordHost& host, RecordViewerWindow& viewer,
                    const std::function<DeviceRecord()>& copy);
