// "Чтение из прибора" of the infrared reader: its memory read whole and kept
// as one record, then every ЛОФ-И and ЛОФ-И2 recording it carries handed to
// a nested record dialog, whole or part by part.
#include <ctime>
#include <span>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/recordfile2.h"
#include "base/recordnames.h"
#include "records/bytememoryread.h"
#include "records/memoryreads.h"
#include "records/readerparts.h"
#include "records/readerrecordings.h"
#include "records/recordglobals.h"

namespace {

const std::string kReaderModel(FindByMemoryRead(MemoryRead::Reader)->name);
constexpr const char* kStatusCleared = "                               ";

}  // namespace

bool ReadInfraredReader(RecordHost& host, std::string& path, DeviceMemoryRead& memoryRead) {
    const std::string file = WithRecordExtension(path);
    path = "filenew&" + path;
    RecordInHand.RecordDumpLength = 0;
    const std::vector<uint8_t> memory = std::move(memoryRead.memory);

    const ByteReadResult& r = memoryRead.bytes;
    host.ShowPosition(0);
    host.ShowStatus(r.status);
    if (const std::string message = memoryRead.Message(); !message.empty()) host.Warn(message);
    host.Linger(ByteReadStatusShowMs);
    host.ShowStatus(kStatusCleared);
    if (!memoryRead.Keepable()) {
        RecordInHand.FreeDump();
        return true;
    }

    path = "filenew&" + file;
    const std::span<const uint8_t> read(memory.data(), r.length);
    Version2Head head;
    head.model = kReaderModel;
    head.time = uint32_t(std::time(nullptr));
    if (const RecordWriteResult written = WriteVersion2Record(file, head, read); !written.ok)
        host.Fail(written.error);

    for (const ReaderRecording& rec : FindReaderRecordings(read))
        HandOnReaderRecording(read, rec, host);
    SetModelInHand(kReaderModel);
    RecordInHand.FreeDump();
    return true;
}
