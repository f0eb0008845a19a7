#include "mainwindow/readdatadev.h"

#include <ctime>
#include <string>

#include "base/globals.h"
#include "base/progressform.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "mainwindow/zultmain.h"
#include "recorddialog/recorddialogs.h"
#include "records/memoryreadout.h"

namespace {

constexpr const char* kNoLink = "Нет связи с прибором";

// Keeps the main window's buttons off for one read-out, whatever way it ends.
class ButtonsOff {
  public:
    explicit ButtonsOff(TZULTMAIN& w) : w_(w) { w_.SetButtonsEnabled(false); }
    ~ButtonsOff() { w_.SetButtonsEnabled(true); }

  private:
    TZULTMAIN& w_;
};

}  // namespace

void ReadDeviceMemory(TZULTMAIN& window) {
    const ReadoutProfile* profile = FindReadoutProfile(DeviceModelName);
    if (!profile) {
        if (!DeviceModelName.empty()) ReadRecordFromDevice(&window);
        return;
    }
    ButtonsOff off(window);

    if (!OpenReadoutPort(*profile)) {
        window.SetStatus(kNoLink);
        ShowWarning(&window, kNoLink);
        return;
    }

    // Number and, for ВЕРОН, the calibration image: a few seconds when the
    // instrument stays silent, so off the window's thread.
    ReadoutPreamble preamble;
    RunWithProgress(
        &window, "Чтение данных",
        [&](ProgressChannel&) { preamble = ReadReadoutPreamble(*profile); }, false);

    const RecordPlace place = ChooseRecordPlace(
        &window, ProposedRecordName(DeviceModelName, preamble.deviceNumber, std::time(nullptr)));
    if (!place.chosen) {
        ClosePortAfterReadout();
        return;
    }

    MemoryReadout readout;
    RunWithProgress(&window, "Чтение данных", [&](ProgressChannel& channel) {
        readout = ReadInstrumentMemory(*profile, ChannelReadoutStep(channel));
        ClosePortAfterReadout();
    });

    const ReadoutEnd end = FinishReadout(place.path, DeviceModelName, readout, preamble);
    if (end.recorded) {
        if (!end.save.written) {
            ShowError(&window, end.save.error);
            return;
        }
        window.SetStatus(end.save.file.string());
    }
    if (!end.message.empty()) {
        window.SetStatus(end.message);
        ShowWarning(&window, end.message);
    }
    if (!end.calibrationMessage.empty()) ShowWarning(&window, end.calibrationMessage);
    ConvertReadout(place.path, readout);
}
