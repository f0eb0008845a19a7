#include "mainwindow/readdatadev.h"

#include <ctime>
#include <string>

#include "base/globals.h"
#include "base/progressform.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "records/memoryreadout.h"
#include "mainwindow/zultmain.h"
#include "records/recorddialogs.h"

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
    uint16_t number = 0;
    CalibrationRead image;
    RunWithProgress(
        &window, "Чтение данных",
        [&](ProgressChannel&) {
            number = ReadReadoutDeviceNumber(*profile);
            if (profile->calibration) image = ReadCalibrationImage();
        },
        false);

    const RecordPlace place =
        ChooseRecordPlace(&window, ProposedRecordName(DeviceModelName, number, std::time(nullptr)));
    if (!place.chosen) {
        ClosePortAfterReadout();
        return;
    }

    MemoryReadout readout;
    RunWithProgress(&window, "Чтение данных", [&](ProgressChannel& channel) {
        readout = ReadInstrumentMemory(*profile, ChannelReadoutStep(channel));
        ClosePortAfterReadout();
    });
    readout.deviceNumber = number;
    if (profile->calibration) readout.calibration = image.image;

    if (readout.HasRecord()) {
        const ReadoutSave saved = SaveReadoutRecord(place.path, DeviceModelName, readout);
        if (!saved.written) {
            ShowError(&window, saved.error);
            return;
        }
        window.SetStatus(saved.file.string());
    }
    if (const std::string message = ReadoutMessage(readout); !message.empty()) {
        window.SetStatus(message);
        ShowWarning(&window, message);
    }
    // The record keeps the image as read; the user learns which pages are
    // zeros before the conversion works them into the curves.
    if (const std::string message = CalibrationReadMessage(image);
        readout.HasRecord() && !message.empty())
        ShowWarning(&window, message);
    ConvertReadout(place.path, readout);
}
