#include "records/recorddialogs.h"

#include "records/recordglobals.h"
#include "records/savedatsetup.h"

RecordPlace ChooseRecordPlace(QWidget* parent, const std::string& proposedName) {
    TSAVEDATSETUP dialog(kRecordModePlace, parent);
    dialog.RECORD->setText(QString::fromStdString(proposedName));
    RecordPlace place;
    if (dialog.ShowModal() == 1 && !dialog.Cancelled) {
        place.chosen = true;
        place.path = dialog.ResultPath;
    }
    return place;
}

void ReadRecordFromDevice(QWidget* parent) {
    RecordSource = kRecordFromDevice;
    TSAVEDATSETUP dialog(kRecordModeReadDevice, parent);
    dialog.ShowModal();
}

void LoadDepthTable(QWidget* parent, const std::string& callerPlanName) {
    TSAVEDATSETUP dialog(kRecordModeDepthLoad, parent);
    SAVEDATSETUP = &dialog;
    dialog.setWindowTitle("Загрузка глубины");
    dialog.CallerPlanName = callerPlanName;
    dialog.ShowModal();
    SAVEDATSETUP = nullptr;
}
