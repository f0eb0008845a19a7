#pragma once
// The record in hand converted as the reads and loads convert it: of the
// instrument's model and record size, with what the conversion changed of
// it taken back and its message told.

#include "base/globals.h"
#include "base/userio.h"
#include "base/windowthread.h"
#include "records/convertdevicerecord.h"
#include "records/recordglobals.h"

namespace converttest {

// The record in hand, of the instrument's model and record size.
inline const DeviceRecord& InHandOfInstrument() {
    RecordInHand.ModelName = DeviceModelName;
    RecordInHand.RecordSize = DeviceRecordSize;
    return RecordInHand;
}

inline RecordViewerWindow* ConvertInHand(unsigned skipRecords, long double startMinutes,
                                         ConversionBuffers* buffers = nullptr) {
    WindowChannel channel;
    const ConversionResult r =
        ConvertDeviceRecord(InHandOfInstrument(), {skipRecords, startMinutes, buffers}, channel);
    r.ApplyTo(RecordInHand);
    if (!r.message.empty()) ShowWarning(nullptr, r.message);
    return r.viewer;
}

}  // namespace converttest
