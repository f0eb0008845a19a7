/*
 * Maps the mode number of the record dialog to a fixed description that holds, among other things,
 * the function doing the work. Named modes are looked up first, then the numbers of the part
 * kinds, which share one description. The descriptions are constants that live as long as the
 * program, so callers may keep the references.
 */
#include "records/recordmodes.h"

#include <algorithm>
#include <array>
#include <utility>

#include "records/recordglobals.h"

namespace {

// A part kind left out of this list is not saved as a part: RecordModeOf would give it the place
// mode.
constexpr std::array<uint8_t, 19> kPartKinds = {5,  6,  9,  10, 11, 12, 13, 14, 15, 16,
                                                17, 18, 20, 21, 22, 23, 24, 25, 26};

// This mode has no function, so a caller has to test the pointer before using it.
const RecordMode kChoosePlace{"choose a place", nullptr, false, ".dev"};
const RecordMode kDeviceRead{"read the instrument memory", ReadDeviceMemory, false, ".dev"};
const RecordMode kFileLoad{"load a record or data file", LoadRecordFile, true, ""};
const RecordMode kTextExport{"text export", ExportRecordText, false, ""};
const RecordMode kExcerpt{"excerpt into a new record", SaveRecordExcerpt, false, ".dev"};
const RecordMode kDepthLoad{"depth load", LoadRecordDepth, true, ""};
const RecordMode kLasExport{"LAS 2.0 export", ExportRecordLas, false, ""};
const RecordMode kDatExport{"DAT export", ExportRecordDat, false, ""};
const RecordMode kPartSave{"save one recording of a split record", SaveRecordPart, false, ".dev"};

}  // namespace

bool IsRecordPartKind(uint8_t mode) {
    return std::find(kPartKinds.begin(), kPartKinds.end(), mode) != kPartKinds.end();
}

const RecordMode& RecordModeOf(uint8_t mode) {
    static const std::array<std::pair<uint8_t, const RecordMode*>, 8> kModes = {{
        {kRecordModePlace, &kChoosePlace},
        {kRecordModeReadDevice, &kDeviceRead},
        {kRecordModeLoadFile, &kFileLoad},
        {kRecordModeTextExport, &kTextExport},
        {kRecordModeExcerpt, &kExcerpt},
        {kRecordModeDepthLoad, &kDepthLoad},
        {kRecordModeLasExport, &kLasExport},
        {kRecordModeDatExport, &kDatExport},
    }};
    for (const auto& [value, entry] : kModes)
        if (value == mode) return *entry;
    // An unknown number gets the place mode, so the lookup cannot fail.
    return IsRecordPartKind(mode) ? kPartSave : kChoosePlace;
}

bool LoadRecordFile(TSAVEDATSETUP&, std::string&) {
    return true;
}
bool ExportRecordDat(TSAVEDATSETUP&, std::string&) {
    return true;
}
