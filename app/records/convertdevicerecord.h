#pragma once
// Turning the memory dump of a record into calibrated curves shown in the
// viewer of the model's family.
//
// One conversion: the tables of the previous conversion go, the calibration
// tables of this record are built (devreadtables.h), the family's viewer is
// made through the viewer registry and told the instrument number, the
// records that precede the dump move the time axis and the start, the
// model's walk fills the viewer's curves, which are then fitted, and the
// viewer is shown.
//
// The walk reports "Преобразовано %u из %u" and its percentage through the
// progress channel, and clears both once the curves are filled. It may run on a worker: the tables,
// the viewer and its curves are made and filled on the channel's window thread
// (WindowThreadCalls::OnWindowThread), so a caller on that thread with a
// channel nobody serves runs the whole conversion itself.

#include <cstdint>
#include <optional>
#include <string>

#include "base/windowthread.h"
#include "records/devicerecord.h"
#include "records/donk52records.h"
#include "records/gaugerecords.h"
#include "records/viewerregistry.h"

// The family of viewer a model's records open in; nothing for ФЕЛ-НМ-АД,
// whose records are shown by their own converter.
std::optional<ViewerFamily> ViewerFamilyOf(const std::string& model);

// The byte of the dump's header that holds the instrument number; 0 when the
// dump is too short to hold it.
unsigned RecordInstrumentNumber(const DeviceRecord& record);

// Told when the family of the record's model has no viewer; the record is
// not converted and its file stays as written.
inline constexpr const char* kNoViewerText = "Нет окна просмотра \"%s\": запись не преобразована";

// Why an excerpt that starts after skipRecords records of the record's
// instrument cannot be converted: more records than its memory holds come
// only from a damaged file, and stepping the time through them would keep
// the conversion busy for minutes. Empty when the start is possible; checked
// before anything steps through the skipped records.
std::string ExcerptStartRefusal(const DeviceRecord& record, uint32_t skipRecords);

// The arrays the gauges' walk and calibration fill, kept by whoever
// converts one record after another (or the parts of one read-out) and
// handed to each conversion, so that the later ones write into the memory the
// first one took instead of having fresh pages faulted in for every record.
// One conversion at a time uses it.
struct ConversionBuffers {
    GaugeSamples gauge;
    GaugeValues gaugeValues;
};

struct ConversionOptions {
    // The measurement records of the whole recording before this dump (an
    // excerpt's start).
    unsigned skipRecords = 0;
    // The record's start in minutes of C time for the models whose records
    // carry one, else 0.
    long double startMinutes = 0;
    // The arrays to walk into; none: the conversion's own, freed with it.
    ConversionBuffers* buffers = nullptr;
};

struct ConversionResult {
    // The viewer made (it deletes itself when closed); null for ФЕЛ-НМ-АД and
    // when no viewer of the family is registered.
    RecordViewerWindow* viewer = nullptr;
    // For the user: the family has no viewer (kNoViewerText).
    std::string message;
    // What the conversion changed of the record: the start moved past the
    // skipped records (a dated record's), the ДОНК-5.2 excerpt values the
    // replay used up, the flowmeter's running time total.
    std::optional<long double> startMinutes;
    std::optional<Donk52ReplayStart> excerpt;
    std::optional<uint32_t> flowmeterTimeTotal;

    // Those changes made to the record converted.
    void ApplyTo(DeviceRecord& record) const;
};

ConversionResult ConvertDeviceRecord(const DeviceRecord& record, const ConversionOptions& options,
                                     WindowChannel& progress);
