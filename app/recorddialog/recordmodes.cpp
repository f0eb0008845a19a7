#include "recorddialog/recordmodes.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/recordnames.h"
#include "records/datexport.h"
#include "records/lasexport.h"
#include "records/recordglobals.h"
#include "records/textexport.h"

namespace {

constexpr std::array<uint8_t, 19> kPartKinds = {5,  6,  9,  10, 11, 12, 13, 14, 15, 16,
                                                17, 18, 20, 21, 22, 23, 24, 25, 26};

std::string RecordFile(const std::string& path) {
    return WithRecordExtension(path);
}

const RecordMode kChoosePlace{"choose a place", nullptr, false, RecordFile};
const RecordMode kDeviceRead{"read the instrument memory", ReadMemoryInDialog, false, RecordFile};
const RecordMode kFileLoad{"load a record or data file", LoadFileInDialog, true, nullptr};
const RecordMode kTextExport{"text export", ExportTextInDialog, false, TextExportFileName};
const RecordMode kExcerpt{"excerpt into a new record", SaveExcerptInDialog, false, RecordFile};
const RecordMode kDepthLoad{"depth load", LoadDepthInDialog, true, nullptr};
const RecordMode kLasExport{"LAS 2.0 export", ExportLasInDialog, false, LasExportFileName};
const RecordMode kDatExport{"DAT export", ExportDatInDialog, false, DatExportFileName};
const RecordMode kPartSave{"save one recording of a split record", SavePartInDialog, false,
                           RecordFile};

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
    return IsRecordPartKind(mode) ? kPartSave : kChoosePlace;
}
