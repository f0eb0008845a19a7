// A stored infrared-reader memory image: the tool recordings the reader's
// recording search finds in it, each handed to a nested record dialog of
// kind 5 (ЛОФ-И) or 6 (ЛОФ-И2), whole or part by part.
#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/userio.h"
#include "records/readerrecordings.h"
#include "records/recordglobals.h"
#include "records/recordhandover.h"
#include "records/recordload.h"
#include "records/recordparts.h"
#include "records/savedatsetup.h"

namespace {

constexpr std::string_view kReaderModel = FindByMemoryRead(MemoryRead::Reader)->name;
constexpr const char* kSplitQuestion =
    "В приборе обнаружено более одной записи. Разделить записи ?";

void SetNumberText() {
    char text[64];
    std::snprintf(text, sizeof text, "№%u", RecordByte(7));
    RecordNumberText = text;
}

void HandOn(std::span<const uint8_t> memory, const ReaderRecording& rec, TSAVEDATSETUP& dialog) {
    RecordDump = ReaderRecordingBytes(memory, rec);
    TakeReaderRecordingGlobals(rec);
    const Instrument* row = FindRecordLoadRow(DeviceModelName);
    if (FindLoadSeparator(*row, RecordDump, RecordDumpLength, row->separator.start) &&
        Io().askYesNo(&dialog, "Предупреждение", kSplitQuestion)) {
        SplitLoadedRecord(*row, dialog, 0, SetNumberText);
        return;
    }
    SetNumberText();
    ShowPartDialog(row->partKind, &dialog);
}

}  // namespace

void LoadReaderImage(TSAVEDATSETUP& dialog, const std::string& file) {
    const uint32_t length = uint32_t(std::min<size_t>(RecordDumpLength, RecordDump.size()));
    if (length > kReaderMemoryBytes) {
        ShowWarning(&dialog, "Файл " + file + " не загружен: образ памяти считывателя длиной " +
                                 std::to_string(length) + " байт больше памяти считывателя (" +
                                 std::to_string(kReaderMemoryBytes) + " байт)");
        return;
    }
    std::vector<uint8_t> work(kReaderMemoryBytes, 0);
    std::copy_n(RecordDump.begin(), length, work.begin());
    DeviceModelName = kReaderModel;
    size_t handed = 0;
    for (const ReaderRecording& rec : FindReaderRecordings(work)) {
        if (rec.length == 0) continue;
        HandOn(work, rec, dialog);
        ++handed;
    }
    DeviceModelName = kReaderModel;
    if (handed == 0)
        ShowWarning(&dialog, "Файл " + file +
                                 " не загружен: в образе памяти считывателя нет записей приборов "
                                 "ЛОФ-И и ЛОФ-И2");
}
