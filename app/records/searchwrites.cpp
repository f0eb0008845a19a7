#include "records/searchwrites.h"

#include <algorithm>
#include <bit>
#include <initializer_list>

#include "link/modbus.h"

namespace {

// The write commands of the single-byte instruments: the command byte, the
// data bytes it takes, whether the instrument echoes the command before its
// data (the two-step writes), and what it changes. Only the writes that
// answer their data are listed: a trace is their answer.
struct WriteCommand {
    uint8_t code;
    size_t dataBytes;
    bool echoedFirst;
    const char* changes;
};

constexpr WriteCommand kWrites[] = {
    {8, 24, false, "расписание"},          // the counts
    {8, 25, false, "расписание"},          // the counts and the switch byte
    {10, 8, false, "расписание"},          // the periods
    {'S', 56, false, "расписание"},        // ДОНК-5.2's image
    {20, 1, false, "номер прибора"},
    {16, 256, false, "калибровочную таблицу"},
    {'T', 7, false, "часы"},
    {'T', 14, false, "установку"},         // the ФЕЛ set-up
    {'T', 296, false, "программу"},        // ФЕЛ-НМ-АД's scenario program
    {25, 6, true, "уставку ЦАП"},          // the gamma tools' two-step writes
    {27, 2, true, "порог компаратора"},
};

// The bytes heard after an exchange, without the copy of what was sent that
// an echoing line puts first.
std::vector<uint8_t> Answer(const SearchExchange& e, bool lineEchoes) {
    std::vector<uint8_t> heard = e.heard;
    if (lineEchoes && heard.size() >= e.sent.size() &&
        std::equal(e.sent.begin(), e.sent.end(), heard.begin()))
        heard.erase(heard.begin(), heard.begin() + ptrdiff_t(e.sent.size()));
    return heard;
}

// An answer with its checksum right.
bool WholeFrame(const std::vector<uint8_t>& heard) {
    return heard.size() >= 5 && ModbusCrc16(heard) == 0;
}

// Does the trace of write w begin at exchange k (a single byte one bit from
// the command)?
bool Traced(const std::vector<SearchExchange>& exchanges, size_t k, const WriteCommand& w,
            bool lineEchoes) {
    const SearchExchange& first = exchanges[k];
    if (first.sent.size() != 1 || std::popcount(unsigned(first.sent[0] ^ w.code)) != 1)
        return false;
    const std::vector<uint8_t> taken = Answer(first, lineEchoes);
    if (w.echoedFirst ? taken != std::vector<uint8_t>{w.code} : !taken.empty()) return false;
    // The data: every byte after the command, up to the one completing it,
    // taken in silence; the answer right after that byte.
    size_t data = 0;
    for (size_t j = k + 1; j < exchanges.size(); ++j) {
        const SearchExchange& e = exchanges[j];
        data += e.sent.size();
        const std::vector<uint8_t> heard = Answer(e, lineEchoes);
        if (data < w.dataBytes) {
            if (!heard.empty()) return false;
            continue;
        }
        // Completed by the last byte of the exchange: its answer is the
        // acknowledgement alone. Completed inside a frame: the bytes after
        // it are commands of their own, which may answer as well, but a
        // whole Modbus answer is a Modbus tool's, which takes no write of
        // single bytes.
        // A lone copy of the exchange's last byte is the first half of a
        // two-step command (a clear's echo), and a '"' to 't' the depth
        // instruments' answer to their wake-up, not an acknowledgement.
        const bool echo = heard == std::vector<uint8_t>{e.sent.back()} ||
                          (e.sent == std::vector<uint8_t>{'t'} && heard == std::vector<uint8_t>{'"'});
        if (data == w.dataBytes) return heard.size() == 1 && !echo;
        return !heard.empty() && !echo && !WholeFrame(heard);
    }
    return false;
}

}  // namespace

int WatchedLine::Write(const void* data, size_t count, int timeoutMs) {
    const auto* p = static_cast<const uint8_t*>(data);
    exchanges_.push_back({std::vector<uint8_t>(p, p + count), {}});
    return line_.Write(data, count, timeoutMs);
}

int WatchedLine::Read(void* buffer, size_t count, int timeoutMs) {
    const int got = line_.Read(buffer, count, timeoutMs);
    if (got > 0 && !exchanges_.empty()) {
        const auto* p = static_cast<const uint8_t*>(buffer);
        exchanges_.back().heard.insert(exchanges_.back().heard.end(), p, p + got);
    }
    return got;
}

std::vector<std::string> WritesTheSearchMayHaveCompleted(
    const std::vector<SearchExchange>& exchanges, bool lineEchoes) {
    std::vector<std::string> what;
    for (const WriteCommand& w : kWrites)
        for (size_t k = 0; k < exchanges.size(); ++k)
            if (Traced(exchanges, k, w, lineEchoes)) {
                if (std::find(what.begin(), what.end(), w.changes) == what.end())
                    what.push_back(w.changes);
                break;
            }
    return what;
}

std::string SearchWriteNote(const std::string& port, const std::vector<std::string>& what) {
    std::string list;
    for (const std::string& w : what) list += (list.empty() ? "" : ", ") + w;
    return "На порте " + port +
           " прибор ответил так, как отвечает на запись, и байты поиска могли стать её данными "
           "(" + list + "): проверьте расписание и номер прибора";
}
