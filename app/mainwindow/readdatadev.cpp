#include "mainwindow/readdatadev.h"

#include <ctime>
#include <filesystem>
#include <string>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/progressform.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "link/comport.h"
#include "recorddialog/recorddialogs.h"
#include "records/memoryreadout.h"
#include "records/memoryreads.h"

namespace {

constexpr const char* kNoLink = "Нет связи с прибором";

// Keeps the main window's buttons off for one read-out, whatever way it ends.
class ButtonsOff {
  public:
    explicit ButtonsOff(const ReadoutWindow& w) : w_(w) { w_.setButtonsEnabled(false); }
    ~ButtonsOff() { w_.setButtonsEnabled(true); }

  private:
    const ReadoutWindow& w_;
};

}  // namespace

namespace {

// The instruments the record dialog keeps: the memory is read first, so that
// one that cannot be kept is told before a place is asked for it and no
// folder is made for it; then the place, where the dialog keeps it.
void ReadThroughRecordDialog(const ReadoutWindow& window) {
    const std::string model = DeviceModelName;
    const uint8_t handshake = uint8_t(PortUsbAdapter);
    DeviceMemoryRead read;
    read.model = model;
    if (const Instrument* row = FindInstrument(model); row && row->memoryRead != MemoryRead::None)
        RunWithProgress(window.widget, "Чтение данных", [&](ProgressChannel& channel) {
            read = ReadMemoryOfDevice(model, handshake, channel);
        });
    if (!read.Keepable()) {
        if (const std::string message = read.Message(); !message.empty()) {
            window.setStatus(message);
            ShowWarning(window.widget, message);
        }
        return;
    }
    std::string path = ReadRecordFromDevice(window.widget, read);
    const std::string written = "filenew&";
    if (path.rfind(written, 0) == 0) path.erase(0, written.size());
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_regular_file(path, ec)) window.setStatus(path);
}

}  // namespace

void ReadDeviceMemory(const ReadoutWindow& window) {
    if (DeviceModelName.empty()) return;
    ButtonsOff off(window);
    const ReadoutProfile* profile = FindReadoutProfile(DeviceModelName);
    if (!profile) {
        ReadThroughRecordDialog(window);
        return;
    }

    if (!OpenReadoutPort(*profile)) {
        window.setStatus(kNoLink);
        ShowWarning(window.widget, kNoLink);
        return;
    }

    // Number and, for ВЕРОН, the calibration image: a few seconds when the
    // instrument stays silent, so off the window's thread.
    ReadoutPreamble preamble;
    RunWithProgress(
        window.widget, "Чтение данных",
        [&](ProgressChannel&) { preamble = ReadReadoutPreamble(*profile); }, false);

    const RecordPlace place = ChooseRecordPlace(
        window.widget,
        ProposedRecordName(DeviceModelName, preamble.deviceNumber, std::time(nullptr)));
    if (!place.chosen) {
        ClosePortAfterReadout();
        return;
    }

    MemoryReadout readout;
    RunWithProgress(window.widget, "Чтение данных", [&](ProgressChannel& channel) {
        readout = ReadInstrumentMemory(*profile, ChannelReadoutStep(channel));
        ClosePortAfterReadout();
    });

    const ReadoutEnd end = FinishReadout(place.path, DeviceModelName, readout, preamble);
    if (end.recorded) {
        if (!end.save.written) {
            ShowError(window.widget, end.save.error);
            return;
        }
        window.setStatus(end.save.file.string());
    }
    if (!end.message.empty()) {
        window.setStatus(end.message);
        ShowWarning(window.widget, end.message);
    }
    if (!end.calibrationMessage.empty()) ShowWarning(window.widget, end.calibrationMessage);
    ConvertReadout(place.path, readout);
}
