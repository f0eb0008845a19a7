/*
 * Drives a LineCore on a clock that moves only when the program writes, reads, sleeps or settles.
 * Each of these goes through RunUntil, which steps now_ from one core event to the next and lets
 * ActNow carry out what is due there; the core reads the same now_ as its time. Output collects in
 * rx_ until Read takes it or Purge or Setup drops it. Without a model there is no core: time still
 * passes, but nothing answers. OpenRow builds a ready line from a table row. There is no locking,
 * so a line belongs to one thread at a time.
 */
#include "devsim/virtualline.h"

#include <algorithm>
#include <charconv>

namespace devsim {

namespace {

// The rate and the bits a character takes (start, data, parity, stop) of a
// line format "baud=N parity=N|E|O data=5..8 stop=1|2"; none when it cannot
// be read.
struct Format {
    int baud = 0;
    int bits = 10;
};

// Items may come in any order and extra spaces are skipped, but an unknown key or a value out of
// range refuses the whole text. "baud=9600 parity=E data=8 stop=1" gives 1 + 8 + 1 + 1 = 11 bits.
std::optional<Format> ParseFormat(std::string_view text) {
    // Only the rate has no default: -1 marks it as not given, and the check after the loop then
    // refuses the text. "baud=9600" alone means 8N1, 10 bits.
    int baud = -1, data = 8, stop = 1;
    bool parity = false;
    while (!text.empty()) {
        const size_t space = text.find(' ');
        const std::string_view item = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
        int number = 0;
        const bool isNumber =
            std::from_chars(value.data(), value.data() + value.size(), number).ec == std::errc{};
        if (key == "baud" && isNumber && number > 0)
            baud = number;
        else if (key == "data" && isNumber && number >= 5 && number <= 8)
            data = number;
        else if (key == "stop" && isNumber && (number == 1 || number == 2))
            stop = number;
        else if (key == "parity" && value.size() == 1 &&
                 std::string_view("NEOneo").find(value[0]) != std::string_view::npos)
            parity = value[0] != 'N' && value[0] != 'n';
        else
            return std::nullopt;
    }
    if (baud <= 0) return std::nullopt;
    return Format{baud, 1 + data + (parity ? 1 : 0) + stop};
}

}  // namespace

VirtualLine::VirtualLine(std::string_view modelName) : VirtualLine(MakeModel(modelName)) {}

// A null model leaves core_ empty, and the methods below test for that. WithModel does not, so it
// needs Valid() first.
VirtualLine::VirtualLine(std::unique_ptr<Model> model) {
    if (!model) return;
    // Made in the body, when the member initialisers have run: now_ is declared after core_ but
    // already holds kStart when the core first asks for the time.
    core_ = std::make_unique<LineCore>(std::move(model), [this] { return now_; });
    core_->SetLineRate([this] { return rate_; });
    core_->SetRequestsTimed(true);
}

VirtualLine::~VirtualLine() = default;

// Tick comes before SendDue, as in the simulator's thread. The callback takes every byte, so this
// line is never full and needs no counterpart to the thread's blocked state.
void VirtualLine::ActNow() {
    if (!core_) return;
    core_->Tick(now_);
    // The program's end takes everything: bytes wait there until read,
    // whether the port is open or not, as on a terminal the simulator holds.
    core_->SendDue(now_, [this](const std::vector<uint8_t>& bytes) {
        rx_.insert(rx_.end(), bytes.begin(), bytes.end());
        return long(bytes.size());
    });
}

// Events are carried out one at a time with now_ set to each one's own moment, so a jump of a
// second does not give everything the time of its end. The clock never goes back: an event already
// past is done at now_, and a t in the past leaves now_ alone.
void VirtualLine::RunUntil(Clock::time_point t) {
    while (core_) {
        const std::optional<Clock::time_point> next = core_->NextEvent();
        if (!next || *next > t) break;
        now_ = std::max(now_, *next);
        ActNow();
        // Whatever was due by now has been done; a core that still has
        // something due then would run this loop for ever.
        const std::optional<Clock::time_point> after = core_->NextEvent();
        if (after && *after <= now_) break;
    }
    now_ = std::max(now_, t);
}

void VirtualLine::Sleep(int ms) {
    if (ms > 0) RunUntil(now_ + std::chrono::milliseconds(ms));
}

// Returns how many bytes arrived in time; a time-out of 0 or less means no limit. At 9600 baud and
// 10 bits a byte takes 1041666 ns, so with 5 ms four of ten bytes go over (4.17 ms) and the fifth,
// due at 5.21 ms, is not begun. The clock then stands at the fourth byte's arrival, not at the
// deadline.
int VirtualLine::Write(const void* data, size_t count, int timeoutMs) {
    if (!open_) return 0;
    const auto* p = static_cast<const uint8_t*>(data);
    const Clock::time_point deadline =
        timeoutMs > 0 ? now_ + std::chrono::milliseconds(timeoutMs) : Clock::time_point::max();
    Clock::time_point at = std::max(now_, txFree_);
    size_t done = 0;
    while (done < count) {
        // Bytes that arrive at the same moment (a line with no rate) go
        // over together, as a terminal hands them on.
        const Clock::time_point arrives = at + charTime_;
        if (arrives > deadline) break;
        size_t n = 1;
        if (charTime_ == Clock::duration::zero()) n = count - done;
        RunUntil(arrives);
        // Output that falls due as the byte arrives, such as an echo, reaches rx_ before the next
        // byte is sent.
        if (core_) {
            core_->OnBytes(p + done, n, now_);
            ActNow();
        }
        done += n;
        at = arrives;
    }
    txFree_ = std::max(txFree_, at);
    return int(done);
}

// Returns as soon as count bytes are there, with the clock at the moment the last one came; only a
// short read uses up the whole time-out. A time-out of 0 or less takes what is waiting or due
// right now.
int VirtualLine::Read(void* buffer, size_t count, int timeoutMs) {
    if (!open_) return 0;
    auto* p = static_cast<uint8_t*>(buffer);
    const Clock::time_point deadline = now_ + std::chrono::milliseconds(std::max(timeoutMs, 0));
    size_t got = 0;
    for (;;) {
        while (got < count && !rx_.empty()) {
            p[got++] = rx_.front();
            rx_.pop_front();
        }
        if (got == count) break;
        const std::optional<Clock::time_point> next = core_ ? core_->NextEvent() : std::nullopt;
        // No event can bring a byte in time, so the clock goes straight to the deadline.
        if (!next || *next > deadline) {
            RunUntil(deadline);
            break;
        }
        const Clock::time_point before = now_;
        RunUntil(*next);
        // Nothing happened at a moment already reached: nothing will.
        if (now_ == before && rx_.empty() && core_->NextEvent() == next) {
            RunUntil(deadline);
            break;
        }
    }
    return int(got);
}

void VirtualLine::Purge() {
    if (open_) rx_.clear();
}

// After Unplug this fails and leaves the line closed, even if it was open before. Unread bytes in
// rx_ survive a reopening.
bool VirtualLine::Open() {
    // A locked terminal refuses the opening; one already open is closed first.
    open_ = false;
    if (core_ && core_->Unplugged()) return false;
    open_ = true;
    if (core_) core_->PortReopened();
    return true;
}

void VirtualLine::Close() {
    open_ = false;
}

// The format is read before anything changes, so a refused one keeps the old rate, pacing and
// unread bytes. The handshake argument is ignored.
int VirtualLine::Setup(const std::string& lineFormat, uint8_t) {
    if (!open_) return -1;
    const std::optional<Format> f = ParseFormat(lineFormat);
    if (!f) return -1;
    rate_ = f->baud;
    SetPacing(f->baud, f->bits);
    rx_.clear();
    return 0;
}

// Sets the time per byte for Write as well as the core's pacing, but not rate_, so the core still
// sees the rate of the last Setup. A bit count of 0 or less counts as 10, and a baud of 0 or less
// makes bytes arrive at once.
void VirtualLine::SetPacing(int baud, int bitsPerByte) {
    const int bits = bitsPerByte > 0 ? bitsPerByte : 10;
    charTime_ = baud > 0 ? std::chrono::duration_cast<Clock::duration>(
                               std::chrono::nanoseconds(int64_t(bits) * 1000000000 / baud))
                         : Clock::duration::zero();
    if (core_) core_->SetPacing(baud, bits);
}

void VirtualLine::SetEcho(bool on) {
    if (core_) core_->SetEcho(on);
}

void VirtualLine::SetListening(Listening listening) {
    if (core_) core_->SetListening(listening);
}

void VirtualLine::SetHalfCommand(HalfCommand h) {
    if (core_) core_->SetHalfCommand(h);
}

void VirtualLine::SetLineFaults(uint64_t seed, LineFaultMix mix) {
    if (core_) core_->SetLineFaults(seed, std::move(mix));
}

void VirtualLine::SetLineFaults(std::vector<LineFault> plan) {
    if (core_) core_->SetLineFaults(std::move(plan));
}

void VirtualLine::StopLineFaults() {
    if (core_) core_->StopLineFaults();
}

std::optional<uint64_t> VirtualLine::LineFaultSeed() const {
    return core_ ? core_->LineFaultSeed() : std::nullopt;
}

std::vector<AppliedLineFault> VirtualLine::AppliedLineFaults() const {
    return core_ ? core_->AppliedLineFaults() : std::vector<AppliedLineFault>{};
}

std::string VirtualLine::LineFaultReport() const {
    return core_ ? core_->LineFaultReport() : std::string("no line faults");
}

// ActNow delivers what is due at this very moment; otherwise a first byte with startMs 0 would
// stay in the core until something moved the clock.
void VirtualLine::SendUnasked(std::vector<uint8_t> bytes, int startMs, int gapMs) {
    if (!core_) return;
    core_->SendUnasked(std::move(bytes), startMs, gapMs);
    ActNow();
}

void VirtualLine::Unprompted(const std::function<Reply(Model&)>& f) {
    if (!core_) return;
    core_->Unprompted(f);
    ActNow();
}

void VirtualLine::AddFault(Fault fault) {
    if (core_) core_->AddFault(std::move(fault));
}

void VirtualLine::ClearFaults() {
    if (core_) core_->ClearFaults();
}

void VirtualLine::Release() {
    if (!core_) return;
    core_->Release();
    ActNow();
}

void VirtualLine::Unplug() {
    if (core_) core_->Unplug();
}

std::vector<uint8_t> VirtualLine::Received() const {
    return core_ ? core_->Received() : std::vector<uint8_t>{};
}

std::vector<Line::Clock::time_point> VirtualLine::ReceivedTimes() const {
    return core_ ? core_->ReceivedTimes() : std::vector<Clock::time_point>{};
}

void VirtualLine::ClearReceived() {
    if (core_) core_->ClearReceived();
}

size_t VirtualLine::RepliesSent() const {
    return core_ ? core_->RepliesSent() : 0;
}

bool VirtualLine::Answered() const {
    return !core_ || core_->Answered();
}

// Steps from event to event and stops the clock at the last one carried out, not at the end of
// maxMs. A line without an instrument counts as settled.
bool VirtualLine::Settle(int maxMs) {
    const Clock::time_point end = now_ + std::chrono::milliseconds(std::max(maxMs, 0));
    std::optional<Clock::time_point> last;
    while (core_) {
        const std::optional<Clock::time_point> next = core_->NextEvent();
        if (!next) return core_->Answered();
        // Nothing done at the last moment: the core is stuck there.
        if (*next > end || (last && *next <= *last)) break;
        last = next;
        RunUntil(*next);
    }
    return Answered();
}

// Open comes before Setup, which refuses a closed line. The row's prepare runs before the start
// state is entered, so that its settings already apply there.
std::unique_ptr<VirtualLine> OpenRow(const VirtualRow& row) {
    auto line = std::make_unique<VirtualLine>(row.model);
    if (!line->Valid() || !line->Open() || line->Setup(row.lineFormat, 0) != 0) return nullptr;
    line->SetListening(row.listening);
    line->SetHalfCommand(row.halfCommand);
    line->SetEcho(row.echo);
    // Having the type TwoStepClear is not enough: the model's command set must also contain its
    // clear command.
    const bool clears = line->WithModel([&](Model& m) {
        if (row.prepare) row.prepare(m);
        auto* c = dynamic_cast<TwoStepClear*>(&m);
        return c && m.commands.contains(c->clearCommand);
    });
    if (clears) {
        StartClearIn(*line, row.start);
    } else if (row.start == ClearStart::Sending) {
        line->SendUnasked(EarlierAnswer('V'), 0, kEarlierAnswerGapMs);
    } else if (row.start != ClearStart::Idle) {
        return nullptr;
    }
    // Set last, so that what the start state put on the line is not counted among the exchanges
    // the faults refer to.
    if (!row.faults.empty()) line->SetLineFaults(row.faults);
    return line;
}

}  // namespace devsim
