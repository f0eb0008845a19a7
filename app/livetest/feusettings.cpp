#include "livetest/feusettings.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "base/numberdialog.h"
#include "link/comport.h"
#include "livetest/feuboard.h"
#include "livetest/livepollsession.h"

namespace {

constexpr const char* kUnread = "XXXX";
constexpr const char* kLinkError = "Ошибка связи";
constexpr const char* kWriteError = "Ошибка записи";

std::string Printf(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

void Lead() {
    std::this_thread::sleep_for(std::chrono::milliseconds(FeuWriteLeadMs));
}

// The board's record: whole, or nothing.
std::optional<FeuDacRecord> ReadRecord(const FeuReadTiming& timing) {
    if (!FeuAsciiDialect()) return FeuReadDacBinary(timing);
    FeuDacRecord r;
    bool failed = true;
    GammaAsciiReadDac(r.code, r.coefficient, nullptr, failed);
    if (failed) return std::nullopt;
    return r;
}

// The outcome's text: the typed text when written.
std::string Outcome(FeuWriteOutcome outcome, const QString& typed) {
    switch (outcome) {
        case FeuWriteOutcome::Written:
            return typed.toStdString();
        case FeuWriteOutcome::NotConfirmed:
            return kWriteError;
        default:
            return kLinkError;
    }
}

FeuWriteOutcome WriteRecord(const FeuDacRecord& r, const FeuWriteTiming& timing) {
    if (!FeuAsciiDialect()) return FeuWriteDacBinary(r, timing);
    bool failed = true;
    GammaAsciiWriteDac(r.code, r.coefficient, nullptr, failed);
    // No reply is read in the ':' dialect: a frame that went out is written.
    return failed ? FeuWriteOutcome::NotConfirmed : FeuWriteOutcome::Written;
}

// A typed DAC code: its value, when a number of 0..65535.
std::optional<float> TypedCode(const QString& typed) {
    const std::optional<float> v = ParseUserNumber(typed);
    if (!v || *v < 0 || *v >= 65536) return std::nullopt;
    return v;
}

}  // namespace

bool OpenFeuPort() {
    PortLock lock = LockPort();
    return PortHandle.IsOpen() || OpenPollThreadPort();
}

bool ReopenFeuPort() {
    return OpenPollThreadPort();
}

FeuReading ReadWorkingVoltage() {
    PortLock lock = LockPort();
    FeuReading out{kUnread, std::nullopt, std::nullopt};
    if (!OpenFeuPort()) return out;
    if (const std::optional<FeuDacRecord> r = ReadRecord(kWorkingVoltageReadTiming)) {
        out.coefficient = r->coefficient;
        out.code = r->code;
        out.text = Printf("%.0f", FeuVoltage(*r));
    }
    return out;
}

std::string WriteWorkingVoltage(const QString& typed, float& coefficient) {
    Lead();
    PortLock lock = LockPort();
    if (!ReopenFeuPort()) return kLinkError;
    const std::optional<FeuDacRecord> board = ReadRecord(kWorkingVoltageReadTiming);
    if (!board) return FeuAsciiDialect() ? kWriteError : kLinkError;
    coefficient = board->coefficient;
    const std::optional<float> volts = ParseUserNumber(typed);
    if (!volts || *volts < 0) return kWriteError;
    const FeuDacRecord r{FeuCodeForVoltage(*volts, coefficient), coefficient};
    return Outcome(WriteRecord(r, kWorkingVoltageWriteTiming), typed);
}

std::string ReadComparatorVoltage() {
    const std::optional<uint16_t> code = FeuReadComparator();
    return code ? Printf("%.3f", ComparatorVoltage(*code)) : kUnread;
}

std::string WriteComparatorVoltage(const QString& typed) {
    Lead();
    const std::optional<float> volts = ParseUserNumber(typed);
    if (!volts || *volts < 0) return kWriteError;
    return Outcome(FeuWriteComparator(ComparatorCode(*volts)), typed);
}

FeuReading ReadDacCode() {
    PortLock lock = LockPort();
    FeuReading out{kLinkError, std::nullopt, std::nullopt};
    if (!OpenFeuPort()) return out;
    if (const std::optional<FeuDacRecord> r = ReadRecord(kDacDialogReadTiming)) {
        out.coefficient = r->coefficient;
        out.code = r->code;
        out.text = std::to_string(r->code);
    }
    return out;
}

std::string WriteDacCode(const QString& typed, float& coefficient) {
    Lead();
    PortLock lock = LockPort();
    if (!ReopenFeuPort()) return kLinkError;
    const bool ascii = FeuAsciiDialect();
    const std::optional<FeuDacRecord> board = ReadRecord(kDacDialogReadTiming);
    if (!board) return ascii ? kWriteError : kLinkError;
    coefficient = board->coefficient;
    const std::optional<float> code = TypedCode(typed);
    if (!code) return kWriteError;
    if (!ascii) FeuSwitch(true);
    const FeuDacRecord r{uint16_t(*code), coefficient};
    return Outcome(WriteRecord(r, kDacDialogWriteTiming), typed);
}

std::optional<float> DacCoefficientOf(const QString& code, const QString& volts) {
    const std::optional<float> c = TypedCode(code);
    const std::optional<float> v = ParseUserNumber(volts);
    // A code below 1 would write the record of the code 0 with a coefficient
    // of a division by almost nothing.
    if (!c || !v || *c < 1 || *v <= 0) return std::nullopt;
    return *v / *c;
}

DacCoefficientSave SaveDacCoefficient(const QString& code, const QString& volts) {
    DacCoefficientSave out;
    out.coefficient = DacCoefficientOf(code, volts);
    if (!out.coefficient) {
        out.fault = kWriteError;
        return out;
    }
    Lead();
    PortLock lock = LockPort();
    if (!ReopenFeuPort()) {
        out.fault = kLinkError;
        return out;
    }
    const FeuDacRecord r{uint16_t(*TypedCode(code)), *out.coefficient};
    const FeuWriteOutcome outcome = WriteRecord(r, kDacDialogWriteTiming);
    if (outcome == FeuWriteOutcome::Written) {
        if (!FeuAsciiDialect()) FeuSwitch(true);
    } else {
        out.fault = outcome == FeuWriteOutcome::NoEcho ? kLinkError : kWriteError;
    }
    FeuSwitch(false);
    return out;
}

void SwitchFeuOff(bool reopen) {
    PortLock lock = LockPort();
    if (reopen ? ReopenFeuPort() : OpenFeuPort()) FeuSwitch(false);
}
