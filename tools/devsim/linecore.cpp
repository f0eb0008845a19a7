#include "devsim/linecore.h"

#include <algorithm>

namespace devsim {

namespace {

constexpr uint8_t kReadHolding = 0x03;
constexpr uint8_t kWriteMultiple = 0x10;
constexpr uint16_t kMaxReadCount = 125;
constexpr uint16_t kMaxWriteCount = 123;

// Bytes of one Modbus frame arrive together over a pseudo-terminal; a pause
// this long ends a frame whose length cannot be told from its function code,
// and discards an incomplete one.
constexpr auto kFrameGap = std::chrono::milliseconds(20);
// Arguments of a command that do not arrive within this time are forgotten.
constexpr auto kArgumentGap = std::chrono::seconds(2);
// A paced answer is written in pieces of about this much line time, as a
// USB adapter hands its received bytes over once a millisecond.
constexpr auto kPacingPiece = std::chrono::microseconds(1000);

uint16_t Word(std::span<const uint8_t> f, size_t at) {
    return uint16_t(f[at] << 8 | f[at + 1]);
}

std::vector<uint8_t> Exception(uint8_t slave, uint8_t function, uint8_t code) {
    std::vector<uint8_t> r{slave, uint8_t(function | 0x80), code};
    AppendCrc(r);
    return r;
}

}  // namespace

const char* ListeningName(Listening listening) {
    switch (listening) {
        case Listening::Deaf:
            return "deaf";
        case Listening::Buffered:
            return "buffered";
        case Listening::Immediate:
            return "immediate";
    }
    return "?";
}

const char* HalfCommandName(HalfCommand h) {
    switch (h) {
        case HalfCommand::DroppedAfterPause:
            return "dropped after a pause";
        case HalfCommand::Kept:
            return "kept";
        case HalfCommand::DroppedOnReopen:
            return "dropped on reopening";
    }
    return "";
}

std::optional<Listening> ListeningByName(std::string_view name) {
    for (Listening l : kEveryListening)
        if (name == ListeningName(l)) return l;
    return std::nullopt;
}

LineCore::LineCore(std::unique_ptr<Model> model, std::function<Clock::time_point()> clock)
    : model_(std::move(model)), clock_(std::move(clock)) {
    model_->clock = clock_;
}

void LineCore::SetPacing(int baud, int bitsPerByte) {
    pacingBaud_ = std::max(baud, 0);
    pacingBits_ = bitsPerByte > 0 ? bitsPerByte : 10;
}

void LineCore::SetLineFaults(uint64_t seed, LineFaultMix mix) {
    lineFaults_.emplace(seed, std::move(mix));
}

void LineCore::SetLineFaults(std::vector<LineFault> plan) {
    lineFaults_.emplace(std::move(plan));
}

std::optional<uint64_t> LineCore::LineFaultSeed() const {
    if (!lineFaults_) return std::nullopt;
    return lineFaults_->Seed();
}

std::vector<AppliedLineFault> LineCore::AppliedLineFaults() const {
    return lineFaults_ ? lineFaults_->Applied() : std::vector<AppliedLineFault>{};
}

std::string LineCore::LineFaultReport() const {
    return lineFaults_ ? lineFaults_->Report() : std::string("no line faults");
}

void LineCore::SendUnasked(std::vector<uint8_t> bytes, int startMs, int gapMs) {
    auto due = clock_() + std::chrono::milliseconds(startMs);
    for (uint8_t b : bytes) {
        QueueLineBytes({b}, due);
        // Busy sending until its last byte has gone out.
        sendingUntil_ = std::max(sendingUntil_, due);
        due += std::chrono::milliseconds(gapMs);
    }
}

void LineCore::Unprompted(const std::function<Reply(Model&)>& f) {
    const Clock::time_point now = clock_();
    // Sent as the instrument's own, with every fault set aside.
    std::optional<LineFaults> line;
    std::vector<Fault> faults;
    line.swap(lineFaults_);
    faults.swap(faults_);
    Send(f(*model_), 0, std::nullopt, 0, now, now);
    line.swap(lineFaults_);
    faults.swap(faults_);
}

void LineCore::Release() {
    const Clock::time_point now = clock_();
    for (Chunk& c : output_)
        if (c.held) {
            c.held = false;
            c.due = std::max(c.due, now);
        }
}

void LineCore::Unplug() {
    unplugged_ = true;
    output_.clear();
    frame_.clear();
    pendingCommand_.reset();
    arguments_.clear();
    asciiFrame_.reset();
    kept_.clear();
    if (onUnplug_) onUnplug_();
}

void LineCore::ClearReceived() {
    received_.clear();
    receivedTimes_.clear();
}

bool LineCore::Answered() const {
    return output_.empty() && frame_.empty() && kept_.empty();
}

std::chrono::nanoseconds LineCore::AveragePacingLateness() const {
    if (latenessCount_ == 0) return {};
    return std::chrono::duration_cast<std::chrono::nanoseconds>(latenessSum_) /
           int64_t(latenessCount_);
}

void LineCore::ResetTally() {
    tally_ = PacingTally{};
    lastAnswerSent_.reset();
}

LineCore::Clock::duration LineCore::CharTime() const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(int64_t(pacingBits_) * 1000000000 / pacingBaud_));
}

bool LineCore::Busy(Clock::time_point now) const {
    return now < model_->busyUntil || now < sendingUntil_;
}

std::optional<LineCore::Clock::time_point> LineCore::NextEvent(bool outputBlocked) const {
    std::optional<Clock::time_point> next;
    auto consider = [&](Clock::time_point t) {
        if (!next || t < *next) next = t;
    };
    if (!outputBlocked)
        for (const Chunk& c : output_)
            if (!c.held) {
                consider(c.due);
                break;
            }
    if (model_->modbus && !frame_.empty()) consider(lastByte_ + kFrameGap);
    if (!model_->modbus && (pendingCommand_ || asciiFrame_) &&
        halfCommand_ == HalfCommand::DroppedAfterPause)
        consider(lastByte_ + kArgumentGap);
    if (!kept_.empty()) consider(std::max(model_->busyUntil, sendingUntil_));
    return next;
}

void LineCore::Tick(Clock::time_point now) {
    if (model_->modbus && !frame_.empty() && now >= lastByte_ + kFrameGap) ParseModbus(now, true);
    if (!model_->modbus && ArgumentsLapsed(now)) DropHalfCommand();
    // What was kept while busy, in order, once done (acting on one may make
    // the instrument busy again).
    while (!kept_.empty() && !Busy(now) && !unplugged_) {
        KeptByte k = std::move(kept_.front());
        kept_.pop_front();
        acting_ = std::move(k.exchange);
        ActOnByte(k.byte, now);
        // Acted on without an answer: what the line adds to it goes out now.
        if (acting_ && lineFaults_) {
            LineFaults::Delivery d = lineFaults_->AnswerKept(std::move(*acting_), Reply{});
            QueueTimed(d, now);
            if (!d.ahead.empty()) QueueLineBytes(std::move(d.ahead), now);
        }
        acting_.reset();
    }
}

bool LineCore::SendDue(Clock::time_point now,
                       const std::function<long(const std::vector<uint8_t>&)>& write) {
    // A held answer does not hold back the answers to later requests.
    for (auto it = output_.begin(); it != output_.end();) {
        Chunk& c = *it;
        if (c.held) {
            ++it;
            continue;
        }
        if (c.due > now) break;
        const long n = write(c.bytes);
        if (n < 0) {
            it = output_.erase(it);  // the far side is gone; drop the answer
            continue;
        }
        bytesSent_ += uint64_t(n);
        c.bytes.erase(c.bytes.begin(), c.bytes.begin() + n);
        if (!c.bytes.empty()) return false;
        if (c.lastOfPacedReply) {
            const Clock::time_point sent = clock_();
            const Clock::duration late = sent - c.due;
            latenessSum_ += late;
            ++latenessCount_;
            tally_.late += late;
            // A late answer keeps the line busy that much longer.
            lineFree_ = std::max(lineFree_, sent + c.silenceAfter);
            lastAnswerSent_ = sent;
        }
        it = output_.erase(it);
    }
    return true;
}

template <class Take>
void LineCore::LineExchange(std::vector<uint8_t> request, Clock::time_point now, Take&& take) {
    if (!lineFaults_) {
        take(std::move(request));
        return;
    }
    std::vector<uint8_t> heard = lineFaults_->Begin(std::move(request));
    if (!heard.empty()) take(std::move(heard));
    // Unanswered (or not heard): the line may still send something.
    if (lineFaults_ && !lineFaults_->Answered()) {
        LineFaults::Delivery d = lineFaults_->Answer(Reply{});
        QueueTimed(d, now);
        if (!d.ahead.empty()) QueueLineBytes(std::move(d.ahead), now);
    }
}

void LineCore::QueueTimed(const LineFaults::Delivery& d, Clock::time_point now) {
    for (const auto& [ms, bytes] : d.timed)
        QueueLineBytes(bytes, now + std::chrono::milliseconds(ms));
}

void LineCore::QueueLineBytes(std::vector<uint8_t> bytes, Clock::time_point due) {
    Chunk chunk{due, std::move(bytes)};
    auto at = std::upper_bound(output_.begin(), output_.end(), chunk.due,
                               [](Clock::time_point t, const Chunk& c) { return t < c.due; });
    output_.insert(at, std::move(chunk));
}

bool LineCore::UnplugRequested(uint8_t code, std::optional<uint16_t> firstRegister) {
    for (Fault& f : faults_) {
        if (f.kind != FaultKind::Unplug || f.frame) continue;
        if (f.code && *f.code != code) continue;
        if (f.firstRegister && firstRegister != f.firstRegister) continue;
        if (f.skip > 0) {
            --f.skip;
            continue;
        }
        if (f.times == 0) continue;
        if (f.times > 0) --f.times;
        Unplug();
        return true;
    }
    return false;
}

void LineCore::OnBytes(const uint8_t* data, size_t n, Clock::time_point now) {
    received_.insert(received_.end(), data, data + n);
    receivedTimes_.insert(receivedTimes_.end(), n, now);
    bytesReceived_ += n;
    // Pulled out: the bytes go nowhere.
    if (unplugged_) return;
    // Goes out ahead of everything else, before the writer can go on (a
    // purge then drops it, as on a real line).
    if (echo_) output_.push_front(Chunk{now, std::vector<uint8_t>(data, data + n)});
    // Sent at a rate the instrument does not listen at: garbage on its side.
    if (model_->lineBaud > 0 && LineRate() != model_->lineBaud) {
        for (size_t i = 0; i < n; ++i)
            LineExchange({data[i]}, now, [&](std::vector<uint8_t> b) {
                Send(Reply{}, b[0], std::nullopt, 1, now, now, nullptr, std::nullopt, true);
            });
        return;
    }
    if (model_->modbus) {
        if (!frame_.empty() && now >= lastByte_ + kFrameGap) ParseModbus(now, true);
        if (frame_.empty()) frameStart_ = now;
        frame_.insert(frame_.end(), data, data + n);
        lastByte_ = now;
        ParseModbus(now, false);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        LineExchange({data[i]}, now, [&](std::vector<uint8_t> b) { Hear(b[0], now); });
}

void LineCore::Hear(uint8_t byte, Clock::time_point now) {
    if (Busy(now) || !kept_.empty()) {
        switch (listening_) {
            case Listening::Deaf:
                return;
            case Listening::Buffered: {
                KeptByte k{byte, std::nullopt};
                if (lineFaults_ && !lineFaults_->Answered()) {
                    k.exchange.emplace();
                    LineFaults::Delivery d = lineFaults_->Keep(*k.exchange);
                    QueueTimed(d, now);
                    if (!d.ahead.empty()) QueueLineBytes(std::move(d.ahead), now);
                }
                kept_.push_back(std::move(k));
                return;
            }
            case Listening::Immediate:
                break;
        }
    }
    ActOnByte(byte, now);
}

void LineCore::ActOnByte(uint8_t byte, Clock::time_point now) {
    if (ArgumentsLapsed(now)) DropHalfCommand();
    lastByte_ = now;
    if (!OnFrameChar(byte, now)) OnCommandByte(byte, now);
}

bool LineCore::ArgumentsLapsed(Clock::time_point now) const {
    return (pendingCommand_ || asciiFrame_) && halfCommand_ == HalfCommand::DroppedAfterPause &&
           now >= lastByte_ + kArgumentGap;
}

void LineCore::DropHalfCommand() {
    pendingCommand_.reset();
    arguments_.clear();
    asciiFrame_.reset();
}

void LineCore::PortReopened() {
    if (halfCommand_ == HalfCommand::DroppedOnReopen) DropHalfCommand();
}

void LineCore::ParseModbus(Clock::time_point now, bool gapPassed) {
    while (frame_.size() >= 2) {
        size_t need = 0;
        if (frame_[1] == kReadHolding) need = 8;
        if (frame_[1] == kWriteMultiple && frame_.size() >= 7) need = 9 + size_t(frame_[6]);
        if (need == 0 || frame_.size() < need) break;
        std::vector<uint8_t> frame(frame_.begin(), frame_.begin() + ptrdiff_t(need));
        frame_.erase(frame_.begin(), frame_.begin() + ptrdiff_t(need));
        LineExchange(std::move(frame), now,
                     [&](std::vector<uint8_t> heard) { OnModbusFrame(heard, now); });
        frameStart_ = now;
    }
    if (!gapPassed || frame_.empty()) return;
    // Silence ended the frame: a function we cannot size is answered by its
    // CRC and address; a known one that is still short is noise.
    bool known = frame_.size() >= 2 && (frame_[1] == kReadHolding || frame_[1] == kWriteMultiple);
    std::vector<uint8_t> rest;
    rest.swap(frame_);
    if (!known)
        LineExchange(std::move(rest), now,
                     [&](std::vector<uint8_t> heard) { OnModbusFrame(heard, now); });
}

void LineCore::OnModbusFrame(std::span<const uint8_t> frame, Clock::time_point now) {
    Model& m = *model_;
    if (unplugged_) return;
    if (!CrcMatches(frame)) {
        if (frame.empty()) return;
        Reply noise = m.onNoise ? m.onNoise(m, frame) : Reply{};
        Send(std::move(noise), frame[0], std::nullopt, frame.size(), frameStart_, now, nullptr,
             frame.back(), !m.onNoise);
        return;
    }
    if (frame[0] != m.slaveAddress) return;
    const uint8_t function = frame[1];
    if (UnplugRequested(function, frame.size() >= 4 ? std::optional(Word(frame, 2)) : std::nullopt))
        return;
    std::optional<uint16_t> first;
    std::vector<uint8_t> reply;
    if (function == kReadHolding) {
        first = Word(frame, 2);
        uint16_t count = Word(frame, 4);
        uint8_t error = 0;
        if (count == 0 || count > kMaxReadCount)
            error = kIllegalDataValue;
        else if (!m.registers.IsDefined(*first, count))
            error = kIllegalDataAddress;
        else if (m.beforeRead)
            error = m.beforeRead(m, *first, count);
        if (error) {
            reply = Exception(m.slaveAddress, function, error);
        } else {
            reply = {m.slaveAddress, function, uint8_t(2 * count)};
            for (uint16_t v : m.registers.Get(*first, count)) {
                reply.push_back(uint8_t(v >> 8));
                reply.push_back(uint8_t(v));
            }
            AppendCrc(reply);
        }
    } else if (function == kWriteMultiple) {
        first = Word(frame, 2);
        uint16_t count = Word(frame, 4);
        uint8_t error = 0;
        if (count == 0 || count > kMaxWriteCount || frame[6] != 2 * count)
            error = kIllegalDataValue;
        else if (!m.registers.IsDefined(*first, count))
            error = kIllegalDataAddress;
        if (!error) {
            for (uint16_t i = 0; i < count; ++i)
                m.registers.Set(uint16_t(*first + i), Word(frame, 7 + 2 * size_t(i)));
            if (m.afterWrite) error = m.afterWrite(m, *first, count);
        }
        if (error) {
            reply = Exception(m.slaveAddress, function, error);
        } else {
            reply.assign(frame.begin(), frame.begin() + 6);
            AppendCrc(reply);
        }
    } else {
        reply = Exception(m.slaveAddress, function, kIllegalFunction);
    }
    Send(Reply{std::move(reply), 0}, function, first, frame.size(), frameStart_, now);
}

void LineCore::OnCommandByte(uint8_t byte, Clock::time_point now) {
    if (unplugged_ || (!pendingCommand_ && UnplugRequested(byte, std::nullopt))) return;
    if (!pendingCommand_ && model_->nextByte) {
        auto take = std::move(model_->nextByte);
        model_->nextByte = nullptr;
        frameStart_ = now;
        Send(take(*model_, byte), byte, std::nullopt, 1, frameStart_, now);
        return;
    }
    uint8_t code = byte;
    if (pendingCommand_) {
        arguments_.push_back(byte);
        code = *pendingCommand_;
    } else {
        frameStart_ = now;
    }
    auto it = model_->commands.find(code);
    // An instrument ignores what it does not know, and a command sent at a
    // rate it is not understood at; the line may still return something.
    if (it == model_->commands.end() ||
        (!pendingCommand_ && it->second.lineBaud > 0 && LineRate() != it->second.lineBaud)) {
        Send(Reply{}, code, std::nullopt, 1, frameStart_, now, nullptr, std::nullopt, true);
        return;
    }
    if (arguments_.size() < it->second.argumentBytes) {
        pendingCommand_ = code;
        return;
    }
    pendingCommand_.reset();
    std::vector<uint8_t> arguments;
    arguments.swap(arguments_);
    auto handler = it->second.handler;  // the handler may change the table
    Reply reply = handler ? handler(*model_, arguments) : Reply{};
    Send(std::move(reply), code, std::nullopt, 1 + arguments.size(), frameStart_, now);
}

bool LineCore::OnFrameChar(uint8_t byte, Clock::time_point now) {
    const auto& table = model_->frameCommands;
    if (table.empty()) return false;
    if (!asciiFrame_) {
        if (byte != ':' || pendingCommand_) return false;
        asciiFrame_ = ":";
        frameStart_ = now;
        return true;
    }
    std::string& f = *asciiFrame_;
    f.push_back(char(byte));
    if (f.size() < 3) return true;
    auto it = table.find(f.substr(1, 2));
    if (it == table.end()) {  // not a command of the board: the frame is noise
        asciiFrame_.reset();
        return true;
    }
    const size_t payloadDigits = it->second.payloadDigits;
    if (f.size() < 3 + payloadDigits + 2) return true;
    const std::string frame = std::move(f);
    asciiFrame_.reset();
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    if (!std::all_of(frame.begin() + 1, frame.end(), hex)) return true;
    const std::string body = frame.substr(1, 2 + payloadDigits);
    if (std::stoi(frame.substr(3 + payloadDigits), nullptr, 16) != FrameChecksum(body)) return true;
    auto handler = it->second.handler;  // the handler may change the table
    Reply reply = handler ? handler(*model_, std::string_view(body).substr(2)) : Reply{};
    const std::string command = body.substr(0, 2);
    Send(std::move(reply), 0, std::nullopt, frame.size(), frameStart_, now, &command);
    return true;
}

bool LineCore::FaultMatches(const Fault& f, uint8_t code, std::optional<uint16_t> firstRegister,
                            const std::string* frame, uint8_t lineByte, bool unanswered) const {
    if (f.kind == FaultKind::Unplug) return false;
    if (unanswered && !f.line) return false;
    if (f.frame) return frame && *frame == *f.frame;
    if (f.code && (frame || *f.code != (f.line ? lineByte : code))) return false;
    if (f.firstRegister && firstRegister != f.firstRegister) return false;
    return true;
}

void LineCore::Send(Reply reply, uint8_t code, std::optional<uint16_t> firstRegister,
                    size_t requestBytes, Clock::time_point requestStart, Clock::time_point now,
                    const std::string* frame, std::optional<uint8_t> lineByte, bool unanswered) {
    bool hold = false;
    const uint8_t matchedLine = lineByte.value_or(code);
    for (Fault& f : faults_) {
        if (!FaultMatches(f, code, firstRegister, frame, matchedLine, unanswered)) continue;
        if (f.skip > 0) {
            --f.skip;
            break;
        }
        if (f.times == 0) continue;
        if (f.times > 0) --f.times;
        std::vector<uint8_t>& b = reply.bytes;
        switch (f.kind) {
            case FaultKind::NoReply:
                b.clear();
                break;
            case FaultKind::ShortReply:
                b.resize(std::min(b.size(), f.keepBytes ? f.keepBytes : b.size() - 1));
                break;
            case FaultKind::FlipBit:
                if (!b.empty()) {
                    size_t bit = std::min(f.bitIndex, b.size() * 8 - 1);
                    b[bit / 8] ^= uint8_t(1u << (bit % 8));
                }
                break;
            case FaultKind::BadCrc:
                if (!b.empty() && frame)
                    b.back() = b.back() == '0' ? '1' : '0';
                else if (!b.empty())
                    b.back() ^= 0xFF;
                break;
            case FaultKind::Delay:
                reply.delayMs += f.delayMs;
                break;
            case FaultKind::Replace:
                b = f.bytes;
                break;
            case FaultKind::Hold:
                hold = true;
                break;
            case FaultKind::Echo:
                b.insert(b.begin(), f.line ? matchedLine : code);
                break;
            case FaultKind::Unplug:
                break;
        }
        break;
    }
    // The line carries what the instrument sends, and may spoil it.
    if (acting_ && lineFaults_) {
        LineFaults::Delivery d = lineFaults_->AnswerKept(std::move(*acting_), std::move(reply));
        acting_.reset();
        reply = std::move(d.reply);
        QueueTimed(d, now);
        if (!d.ahead.empty()) QueueLineBytes(std::move(d.ahead), now);
    } else if (lineFaults_ && !lineFaults_->Answered()) {
        LineFaults::Delivery d = lineFaults_->Answer(std::move(reply));
        reply = std::move(d.reply);
        QueueTimed(d, now);
        if (!d.ahead.empty()) QueueLineBytes(std::move(d.ahead), now);
    }
    if (reply.bytes.empty()) return;
    ++repliesSent_;
    auto delay = std::chrono::milliseconds(reply.delayMs);
    // Bytes from pauseAfter on go out pause later.
    const size_t pauseAfter =
        reply.pauseMs > 0 && reply.pauseAfter > 0 ? reply.pauseAfter : reply.bytes.size();
    const Clock::duration pause = pauseAfter < reply.bytes.size()
                                      ? std::chrono::milliseconds(reply.pauseMs)
                                      : Clock::duration{};
    if (pacingBaud_ <= 0) {
        // A late answer does not hold back the answers to later requests.
        auto queue = [&](Clock::time_point due, std::vector<uint8_t> bytes) {
            Chunk chunk{due, std::move(bytes)};
            chunk.held = hold;
            auto at =
                std::upper_bound(output_.begin(), output_.end(), chunk.due,
                                 [](Clock::time_point t, const Chunk& c) { return t < c.due; });
            output_.insert(at, std::move(chunk));
        };
        const std::vector<uint8_t>& b = reply.bytes;
        if (pauseAfter < b.size()) {
            queue(now + delay, std::vector<uint8_t>(b.begin(), b.begin() + ptrdiff_t(pauseAfter)));
            queue(now + delay + pause,
                  std::vector<uint8_t>(b.begin() + ptrdiff_t(pauseAfter), b.end()));
        } else {
            queue(now + delay, std::move(reply.bytes));
        }
        return;
    }
    // The line is shared: a request cannot start before the previous answer
    // and its trailing silence are over, and the answer follows the request
    // after the silence that ends it.
    const Clock::duration ct = CharTime();
    const Clock::duration silence = model_->modbus ? ct * 7 / 2 : Clock::duration::zero();
    if (lastAnswerSent_) {
        tally_.masterTurnaround += requestStart - *lastAnswerSent_;
        if (requestStart > lineFree_) tally_.waitingForMaster += requestStart - lineFree_;
    }
    const Clock::time_point requestEnd =
        requestsTimed_ ? now : std::max(requestStart, lineFree_) + ct * int64_t(requestBytes);
    Clock::time_point start = std::max(requestEnd + silence, now) + delay;
    const std::vector<uint8_t>& b = reply.bytes;
    // It goes out where the line is free: after the answers being sent, but
    // ahead of one the instrument sends later (the end of an erase).
    const Clock::duration length = ct * int64_t(b.size()) + pause + silence;
    for (bool moved = true; moved;) {
        moved = false;
        for (const Chunk& c : output_) {
            if (c.held) continue;
            const Clock::time_point from = c.due - ct * int64_t(c.bytes.size());
            const Clock::time_point to = c.due + c.silenceAfter;
            if (from < start + length && to > start) {
                start = to;
                moved = true;
            }
        }
    }
    const size_t piece = std::max<size_t>(1, size_t(kPacingPiece / ct));
    for (size_t at = 0; at < b.size();) {
        size_t end = std::min(b.size(), at + piece);
        if (at < pauseAfter) end = std::min(end, pauseAfter);
        Chunk chunk{start + ct * int64_t(end) + (end > pauseAfter ? pause : Clock::duration{}),
                    std::vector<uint8_t>(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(end)),
                    end == b.size(), silence, hold};
        auto place =
            std::upper_bound(output_.begin(), output_.end(), chunk.due,
                             [](Clock::time_point t, const Chunk& c) { return t < c.due; });
        output_.insert(place, std::move(chunk));
        at = end;
    }
    lineFree_ = std::max(lineFree_, start + length);
    ++tally_.answers;
    tally_.wire += ct * int64_t(requestBytes + b.size()) + 2 * silence;
}

}  // namespace devsim
