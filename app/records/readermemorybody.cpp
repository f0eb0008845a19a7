// "Чтение из прибора" of the infrared reader: its memory read whole and kept
// as one record, then every ЛОФ-И and ЛОФ-И2 recording it carries handed to
// a nested record dialog, whole or part by part.
#include <cstdio>
#include <ctime>
#include <span>

#include "base/globals.h"
#include "base/progressform.h"
#include "base/recordfile2.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "link/comport.h"
#include "records/bytememoryread.h"
#include "records/memoryreadframe.h"
#include "records/readerrecordings.h"
#include "records/recordglobals.h"
#include "records/recordhandover.h"
#include "records/recordmodes.h"
#include "records/recordparts.h"

namespace {

constexpr std::string_view kReaderModel = FindByMemoryRead(MemoryRead::Reader)->name;
constexpr const char* kReadCaption = "Чтение данных";
constexpr const char* kSplitQuestion =
    "В приборе обнаружено более одной записи. Разделить записи ?";
constexpr const char* kStatusCleared = "                               ";
// The recordings are handed on from a buffer as large as a tool's memory.
constexpr uint32_t kToolBuffer = kByteMemoryBufferA;

// The tool's number, byte 7 of its recording. The nested dialog of a
// recording from a file proposes its name from RecordSerialNumber without
// asking the port, so the number goes there too.
void SetNumberText() {
    RecordSerialNumber = RecordByte(7);
    char text[64];
    std::snprintf(text, sizeof text, "№%u", RecordSerialNumber);
    RecordNumberText = text;
}

// One recording in hand as the record globals, then its dialogs.
void HandOn(std::span<const uint8_t> memory, const ReaderRecording& rec, TSAVEDATSETUP& dialog) {
    const std::vector<uint8_t> bytes = ReaderRecordingBytes(memory, rec);
    std::fill(RecordDump.begin(), RecordDump.end(), uint8_t(0));
    std::copy(bytes.begin(), bytes.end(), RecordDump.begin());
    TakeReaderRecordingGlobals(rec);
    const Instrument* row = FindByteMemoryRow(DeviceModelName);
    const bool split =
        rec.length != 0 &&
        FindSeparator(row->separator, RecordDump, RecordDumpLength, row->separator.start) &&
        Io().askYesNo(&dialog, "Предупреждение", kSplitQuestion);
    if (split) {
        SplitIntoParts(*row, dialog, [] {
            RecordSource = kRecordFromFile;
            SetNumberText();
        });
        return;
    }
    RecordSource = kRecordFromFile;
    SetNumberText();
    ShowPartDialog(row->partKind, &dialog);
}

}  // namespace

bool ReadInfraredReader(TSAVEDATSETUP& dialog, std::string& path) {
    const std::string file = WithRecordExtension(path);
    path = "filenew&" + path;
    RecordDump.assign(kToolBuffer, 0);
    RecordDumpLength = 0;
    std::vector<uint8_t> memory(kReaderMemoryBytes, 0);

    ByteReadResult r;
    {
        StatusMirror mirror(dialog);
        const uint8_t handshake = uint8_t(PortUsbAdapter);
        RunWithProgress(&dialog, kReadCaption, [&](ProgressChannel& channel) {
            mirror.Watch(&channel);
            r = ReadReaderMemory(memory, handshake, channel);
        });
        mirror.Stop();
    }
    dialog.PBSAVEBASE->setValue(0);
    dialog.PERCENTSAVE->setText(QString::fromStdString(r.status));
    if (const std::string message = ByteReadMessage(r); !message.empty())
        ShowWarning(&dialog, message);
    PauseShowing(ByteReadStatusShowMs);
    dialog.PERCENTSAVE->setText(kStatusCleared);
    if (r.stage != ByteReadStage::Complete) {
        FreeRecordDump();
        return true;
    }

    path = "filenew&" + file;
    const std::span<const uint8_t> read(memory.data(), r.length);
    Version2Head head;
    head.model = kReaderModel;
    head.time = uint32_t(std::time(nullptr));
    if (const RecordWriteResult written = WriteVersion2Record(file, head, read); !written.ok)
        ShowError(&dialog, written.error);

    for (const ReaderRecording& rec : FindReaderRecordings(read)) HandOn(read, rec, dialog);
    DeviceModelName = kReaderModel;
    FreeRecordDump();
    return true;
}
