#pragma once
// Writes the sample records (sample_records.h) into a work folder's record
// base with the program's own record writer, "Version2.0" files as the
// memory read writes them, each replacing the one of its name. Included by
// what links the program's base layer (the devsim program, the tests); the
// simulator's library stays without it.

#include <ctime>
#include <filesystem>
#include <vector>

#include "base/recordfile2.h"
#include "devsim/sample_records.h"

namespace devsim {

// The file a sample record goes to, under dataFolder ("Данные").
inline std::filesystem::path SampleRecordPath(const std::filesystem::path& dataFolder,
                                              const SampleRecord& r) {
    return RecordFilePath(dataFolder / "База" / kSampleArea / kSampleBorehole / r.name);
}

// Writes every sample record; the results in SampleRecords' order.
inline std::vector<RecordWriteResult> WriteSampleRecords(const std::filesystem::path& dataFolder) {
    std::vector<RecordWriteResult> results;
    std::error_code ec;
    std::filesystem::create_directories(dataFolder / "База" / kSampleArea / kSampleBorehole, ec);
    for (const SampleRecord& r : SampleRecords()) {
        Version2Head head;
        head.model = r.model;
        head.time = uint32_t(std::time(nullptr));
        head.calibration = r.calibration;
        head.periods = r.periods;
        head.counts = r.counts;
        head.extra = r.extra;
        head.setup = r.setup;
        head.pulseStep = r.pulseStep;
        results.push_back(WriteVersion2Record(SampleRecordPath(dataFolder, r), head, r.dump));
    }
    return results;
}

}  // namespace devsim
