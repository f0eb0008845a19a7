#include "recorddialog/recorddialogs.h"

#include "recorddialog/savedatsetup.h"
#include "records/recordglobals.h"

RecordPlace ChooseRecordPlace(QWidget* parent, const std::string& proposedName) {
    return ChooseRecordPlace(parent, proposedName, "", "");
}

RecordPlace ChooseRecordPlace(QWidget* parent, const std::string& proposedName,
                              const std::string& area, const std::string& borehole) {
    TSAVEDATSETUP dialog(kRecordModePlace, parent);
    dialog.RECORD->setText(QString::fromStdString(proposedName));
    dialog.AREA->setText(QString::fromStdString(area));
    dialog.BOREHOLE->setText(QString::fromStdString(borehole));
    RecordPlace place;
    if (dialog.ShowModal() == 1 && !dialog.Cancelled()) {
        place.chosen = true;
        place.path = dialog.ResultPath();
        place.agreed = dialog.AgreedFiles();
    }
    return place;
}

std::string ReadRecordFromDevice(QWidget* parent, DeviceMemoryRead& read) {
    RecordSource = kRecordFromDevice;
    RecordDialogOptions options;
    options.memoryRead = &read;
    TSAVEDATSETUP dialog(kRecordModeReadDevice, parent, nullptr, options);
    SAVEDATSETUP = &dialog;
    const int result = dialog.ShowModal();
    SAVEDATSETUP = nullptr;
    if (result != 1 || dialog.Cancelled()) return {};
    return dialog.ResultPath();
}

bool ExportDatThroughDialog(QWidget* parent, const DatExportRequest& r) {
    TSAVEDATSETUP dialog(kRecordModeDatExport, parent, nullptr,
                         {.ownerPrefix = r.plotPlan,
                          .curveFilter = r.decayPlan,
                          .model = r.model,
                          .indexCurve = r.indexCurve,
                          .firstElement = r.firstElement,
                          .stopElement = r.stopElement});
    dialog.setWindowTitle("Сохранение данных в файл");
    dialog.RECORD->setText(QString::fromStdString(r.recordName));
    return dialog.ShowModal() == 1 && !dialog.Cancelled();
}

std::string LoadRecordThroughDialog(QWidget* parent) {
    RecordSource = kRecordFromFile;
    TSAVEDATSETUP dialog(kRecordModeLoadFile, parent);
    SAVEDATSETUP = &dialog;
    dialog.setWindowTitle("Чтение данных из файла");
    const int result = dialog.ShowModal();
    SAVEDATSETUP = nullptr;
    if (result != 1 || dialog.Cancelled()) return {};
    return dialog.ResultPath();
}

bool LoadDepthTable(QWidget* parent, const std::string& ownerPrefix) {
    TSAVEDATSETUP dialog(kRecordModeDepthLoad, parent, nullptr, {.ownerPrefix = ownerPrefix});
    SAVEDATSETUP = &dialog;
    dialog.setWindowTitle("Загрузка глубины");
    const int result = dialog.ShowModal();
    SAVEDATSETUP = nullptr;
    return result == 1 && !dialog.Cancelled();
}
