#pragma once
// Reading the whole memory of the Modbus-generation instruments (ВЕРОН,
// ЛОФ3-Т, ЛОФ3-С, КЕБ6, КЕБ7) and of the dielectric meter, without windows.
//
// The main window's read-out runs, in this order:
//   1. OpenReadoutPort(profile)                       line set-up
//   2. ReadReadoutPreamble(profile)                   the number for the record
//                                                     name, ВЕРОН's calibration image
//   3. the record dialog chooses the place (not here); the overwrite
//      question is asked about RecordFilePath(path), the file really written
//   4. ReadInstrumentMemory(profile, step)            under RunWithProgress
//   5. ClosePortAfterReadout()
//   6. FinishReadout(path, model, readout, preamble)  the "Version3.0" file and
//                                                     what the user is told
//   7. ConvertReadout(path, readout)                  the converter hook
//
// Every exchange holds the port lock across its steps, so a survey thread
// polling the same port waits until the read-out is done.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/instruments.h"
#include "link/calibrationread.h"

class ProgressChannel;

enum class ReadoutLink { Modbus, Dielectric };

// How one instrument type keeps its memory, as the instrument table gives it.
struct ReadoutProfile {
    std::string_view model;  // DeviceModelName
    ReadoutLink link;
    uint16_t blockRegisters;  // Modbus: registers read per block at the window
    uint8_t markerLength;     // Modbus: 0xFF bytes that end the memory
    uint32_t memoryLimit;     // bytes the instrument can hold (dielectric: the buffer limit)
    bool calibration;         // ВЕРОН: the calibration image goes into the record
};

// The types the instrument table has read here; nothing for any other.
const ReadoutProfile* FindReadoutProfile(std::string_view deviceModel);

// Registers and commands of the read-out.
inline constexpr uint8_t kReadoutSlave = 1;
inline constexpr uint16_t kDeviceNumberRegister = 0x0001;
inline constexpr uint16_t kMemoryAddressRegister = 0x1029;  // 2 registers: 32-bit byte address
inline constexpr uint16_t kMemoryWindowRegister = 0x1100;
inline constexpr uint8_t kDielectricStreamCommand = 4;
inline constexpr size_t kDielectricChunk = 250;
// The most the dielectric meter may announce: its memory.
inline constexpr uint32_t kDielectricBufferLimit =
    *FindByReadout(ReadoutKind::DielectricStream)->memorySize;

// Waits of the dielectric stream. Variables only so that tests run quickly.
struct DielectricTimeouts {
    int numberAnswerMs = 500;
    int lengthAnswerMs = 300000;  // the meter prepares its memory before it answers
    int chunkMs = 1000;
};
DielectricTimeouts& ReadoutDielectricTimeouts();

// Opens the port anew with the profile's line format (8E1 without handshake
// for Modbus, 8N1 with PortUsbAdapter for the dielectric meter). False when
// the port cannot be opened; the exchanges then fail as with no instrument.
bool OpenReadoutPort(const ReadoutProfile& profile);
void ClosePortAfterReadout();

// Register 0x0001 (3 tries), or command 19 of the dielectric meter; 0 when
// the instrument does not answer.
uint16_t ReadReadoutDeviceNumber(const ReadoutProfile& profile);

// Progress of a read-out: bytes so far, and the total when known (the
// dielectric meter's announced length; the memory limit for Modbus). Returns
// false to stop; the read-out stops before its next block.
using ReadoutStep = std::function<bool(uint32_t received, uint32_t total)>;
// A step that shows "Принято %u байт" and the percentage in the channel when
// the percentage changes, and stops on "Прервать".
ReadoutStep ChannelReadoutStep(ProgressChannel& channel);

enum class ReadoutStatus {
    Complete,       // Modbus: the end marker was found; dielectric: every announced byte came
    LimitReached,   // Modbus: the memory limit was read without an end marker
    Empty,          // the memory holds nothing (the marker at address 0, or length 0 announced)
    NoAnswer,       // the instrument did not answer the first request
    LinkLost,       // answers stopped in the middle; the bytes so far are kept
    Stopped,        // the user stopped it; the bytes so far are kept
    LengthRefused,  // the dielectric meter announced more than the buffer limit
};

struct MemoryReadout {
    const ReadoutProfile* profile = nullptr;
    ReadoutStatus status = ReadoutStatus::NoAnswer;
    std::vector<uint8_t> dump;  // the bytes before the end marker, or those received
    uint32_t announced = 0;     // dielectric: the length the meter announced
    uint16_t deviceNumber = 0;
    std::vector<uint8_t> calibration;  // ВЕРОН: the swapped image
    // Modbus: address of the block that failed or was not read; 0 otherwise.
    uint32_t nextAddress = 0;

    // Whether everything the instrument holds is in dump.
    bool IsComplete() const {
        return status == ReadoutStatus::Complete || status == ReadoutStatus::LimitReached;
    }
    // Whether a record file is written for it: any bytes from a Modbus
    // memory, or a length announced by the dielectric meter.
    bool HasRecord() const;
};

// The memory loop of the profile's link. Holds the port lock throughout.
MemoryReadout ReadInstrumentMemory(const ReadoutProfile& profile, const ReadoutStep& step = {});

// The end marker: the first position p in [from, to] where markerLength
// bytes of 0xFF start, within data. Nothing when there is none.
std::optional<size_t> FindEndMarker(std::span<const uint8_t> data, size_t from, size_t to,
                                    size_t markerLength);

// What the user is told about a read-out; empty when it is complete.
std::string ReadoutMessage(const MemoryReadout& readout);

struct ReadoutSave {
    bool written = false;
    std::filesystem::path file;
    std::string error;
};
// Writes the record file for a read-out that HasRecord(): the Modbus memory
// with ВЕРОН's calibration image, or the dielectric number and the bytes
// received. Nothing is written otherwise.
ReadoutSave SaveReadoutRecord(const std::filesystem::path& recordPath,
                              const std::string& deviceModel, const MemoryReadout& readout);

// What is read before the record's place is chosen: the device number and,
// for ВЕРОН, the calibration image. A few seconds when the instrument stays
// silent, so a window runs it off its thread.
struct ReadoutPreamble {
    uint16_t deviceNumber = 0;
    CalibrationRead image;
};
ReadoutPreamble ReadReadoutPreamble(const ReadoutProfile& profile);

// The end of a read-out after its memory loop: the preamble taken into the
// read-out, the record file written when it HasRecord(), and what the user is
// told, in this order: the failed save (then nothing else), the file written,
// message, calibrationMessage.
struct ReadoutEnd {
    bool recorded = false;  // HasRecord(): a record file was written or failed
    ReadoutSave save;
    std::string message;             // ReadoutMessage; empty when complete
    std::string calibrationMessage;  // about the image read; only with a record
};
ReadoutEnd FinishReadout(const std::filesystem::path& recordPath, const std::string& deviceModel,
                         MemoryReadout& readout, const ReadoutPreamble& preamble);

// The dump converters register here by device type (the main window
// registers those the instrument table names at start-up). The converter gets the record path as the dialog returned it (without ".dev"),
// the dump and its length, the device number and, for ВЕРОН, the image.
struct ConvertRequest {
    std::filesystem::path recordPath;
    const std::vector<uint8_t>* dump = nullptr;
    uint32_t length = 0;
    uint16_t deviceNumber = 0;
    const std::vector<uint8_t>* calibration = nullptr;  // ВЕРОН only
    bool complete = false;
};
using ReadoutConverter = std::function<void(const ConvertRequest&)>;
void SetReadoutConverter(std::string_view deviceModel, ReadoutConverter converter);
// Calls the converter of the read-out's type; false when none is registered
// or there is nothing to convert.
bool ConvertReadout(const std::filesystem::path& recordPath, const MemoryReadout& readout);
