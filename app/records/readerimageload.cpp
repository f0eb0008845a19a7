// A stored infrared-reader memory image: the tool recordings the reader's
// recording search finds in it, each handed to a nested record dialog of
// kind 5 (ЛОФ-И) or 6 (ЛОФ-И2), whole or part by part.
#include <algorithm>
#include <span>
#include <vector>

#include "base/instruments.h"
#include "records/readerparts.h"
#include "records/readerrecordings.h"
#include "records/recordglobals.h"
#include "records/recordload.h"

namespace {

const std::string kReaderModel(FindByMemoryRead(MemoryRead::Reader)->name);

}  // namespace

void LoadReaderImage(RecordHost& host, const std::string& file) {
    const std::span<const uint8_t> image = RecordInHand.Dump();
    const uint32_t length = uint32_t(image.size());
    if (length > kReaderMemoryBytes) {
        host.Warn("Файл " + file + " не загружен: образ памяти считывателя длиной " +
                  std::to_string(length) + " байт больше памяти считывателя (" +
                  std::to_string(kReaderMemoryBytes) + " байт)");
        return;
    }
    std::vector<uint8_t> work(kReaderMemoryBytes, 0);
    std::copy(image.begin(), image.end(), work.begin());
    SetModelInHand(kReaderModel);
    size_t handed = 0;
    for (const ReaderRecording& rec : FindReaderRecordings(work)) {
        // A tool that recorded nothing is passed over.
        if (rec.length == 0) continue;
        HandOnReaderRecording(work, rec, host);
        ++handed;
    }
    SetModelInHand(kReaderModel);
    if (handed == 0)
        host.Warn("Файл " + file +
                  " не загружен: в образе памяти считывателя нет записей приборов " +
                  std::string(FindReaderTool(ReaderTool::LofI)->name) + " и " +
                  std::string(FindReaderTool(ReaderTool::LofI2)->name));
}
