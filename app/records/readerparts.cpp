#include "records/readerparts.h"

#include <cstdio>

#include "base/globals.h"
#include "base/instruments.h"
#include "records/memoryreads.h"
#include "records/recordglobals.h"

namespace {

constexpr const char* kSplitQuestion =
    "В приборе обнаружено более одной записи. Разделить записи ?";

// A part of a reader recording is a record from a file, numbered by its
// byte 7: the nested dialog proposes its name from RecordSerialNumber.
void TakeAsFromFile() {
    RecordSource = kRecordFromFile;
    RecordInHand.RecordSerialNumber = RecordInHand.Byte(7);
    char text[64];
    std::snprintf(text, sizeof text, "№%u", RecordInHand.RecordSerialNumber);
    RecordNumberText = text;
}

}  // namespace

void HandOnReaderRecording(std::span<const uint8_t> memory, const ReaderRecording& recording,
                           RecordHost& host) {
    DeviceRecord& r = RecordInHand;
    r.RecordDump = ReaderRecordingBytes(memory, recording);
    TakeReaderRecording(recording, r);
    SetModelInHand(r.ModelName);
    SetRecordSizeInHand(r.RecordSize);
    const Instrument* row = FindByteMemoryRow(r.ModelName);
    const bool split =
        recording.length != 0 &&
        FindSeparator(row->separator, r.RecordDump, r.RecordDumpLength, row->separator.start) &&
        host.Ask(kSplitQuestion);
    if (split) {
        SplitIntoParts(*row, host, TakeAsFromFile);
        return;
    }
    TakeAsFromFile();
    host.SavePart(row->partKind);
}
