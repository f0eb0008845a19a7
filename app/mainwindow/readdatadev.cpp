#include "mainwindow/readdatadev.h"

#include <ctime>
#include <string>

#include "base/globals.h"
#include "base/progressform.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "recorddialog/recorddialogs.h"
#include "records/memoryreadout.h"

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

void ReadDeviceMemory(const ReadoutWindow& window) {
    const ReadoutProfile* profile = FindReadoutProfile(DeviceModelName);
    if (!profile) {
        if (!DeviceModelName.empty()) ReadRecordFromDevice(window.widget);
        return;
    }
    ButtonsOff off(window);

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
