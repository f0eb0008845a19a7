#include "programming/lof3ssetup.h"

#include <cstdio>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/progressform.h"
#include "base/userio.h"
#include "programming/scheduleexchange.h"
#include "programming/ui_lof3ssetup.h"

namespace {

constexpr const char* kCaption = "Период опроса";

// The models whose schedule is this polling period.
bool IsLof3(const std::string& model) {
    const Instrument* row = FindInstrument(model);
    return row && row->schedule == ScheduleKind::PollingPeriod;
}

}  // namespace

std::string MaxRecordingTimeText(uint64_t period) {
    const uint64_t s = period * kLof3MeasurementsOfFirstInterval;
    char text[96];
    std::snprintf(
        text, sizeof text, "%4lluд %02lluч %02lluм %02lluсек",
        static_cast<unsigned long long>(s / 86400), static_cast<unsigned long long>(s / 3600 % 24),
        static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
    return text;
}

std::vector<uint8_t> Lof3PeriodBlock(uint8_t period) {
    ScheduleWords periods;
    periods.fill(1);
    periods[0] = period;
    return SchedulePeriodBlock(periods);
}

std::vector<uint8_t> Lof3CountBlock() {
    ScheduleWords counts;
    counts.fill(1);
    counts[0] = kLof3MeasurementsOfFirstInterval;
    return ScheduleCountBlock(counts);
}

TLOF3SSetup::TLOF3SSetup(QWidget* parent) : TModalDialog(parent), ui_(new Ui::TLOF3SSetup) {
    ui_->setupUi(this);
    PerValue = ui_->PerValue;
    MaxTimeReg = ui_->MaxTimeReg;
    LoadPer = ui_->LoadPer;
    ProgPer = ui_->ProgPer;
    CloseWnd = ui_->CloseWnd;
    StatusBarSetupLOF3 = ui_->StatusBarSetupLOF3;
    FormCreate();
    connect(PerValue, &QComboBox::editTextChanged, this, &TLOF3SSetup::PerValueChange);
    connect(LoadPer, &QPushButton::clicked, this, &TLOF3SSetup::LoadPerClick);
    connect(ProgPer, &QPushButton::clicked, this, &TLOF3SSetup::ProgPerClick);
    connect(CloseWnd, &QPushButton::clicked, this, &TLOF3SSetup::CloseWndClick);
}

TLOF3SSetup::~TLOF3SSetup() = default;

void TLOF3SSetup::FormCreate() {
    for (int v = 1; v <= 255; ++v) PerValue->addItem(QString::number(v));
    PerValue->setEditText("1");
}

void TLOF3SSetup::SetStatus(const std::string& text) {
    StatusBarSetupLOF3->showMessage(QString::fromStdString(text));
}

void TLOF3SSetup::PerValueChange() {
    const uint64_t period = ScheduleCellNumber(PerValue->currentText().toStdString());
    MaxTimeReg->setText(QString::fromStdString(MaxRecordingTimeText(period)));
}

std::optional<uint8_t> TLOF3SSetup::TypedPeriod() const {
    const std::string text = PerValue->currentText().trimmed().toStdString();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const uint64_t v = ScheduleCellNumber(text);
    if (v < 1 || v > 255) return std::nullopt;
    return uint8_t(v);
}

void TLOF3SSetup::LoadPerClick() {
    if (!IsLof3(DeviceModelName)) return;
    std::vector<uint8_t> bytes;
    ScheduleExchangeResult result = ScheduleExchangeResult::Failed;
    RunWithProgress(this, kCaption,
                    [&](ProgressChannel& p) { result = ReadScheduleRegisters(bytes, &p); });
    if (result == ScheduleExchangeResult::Done) {
        PerValue->setEditText(QString::number(bytes[1]));
        PerValueChange();
        SetStatus("Период опроса прочитан");
    } else {
        SetStatus(result == ScheduleExchangeResult::NoPort ? "Нет связи с прибором"
                                                           : "Ошибка чтения периода опроса");
    }
}

void TLOF3SSetup::ProgPerClick() {
    if (!IsLof3(DeviceModelName)) return;
    const std::optional<uint8_t> period = TypedPeriod();
    if (!period) {
        ShowWarning(this, "Период опроса должен быть целым числом от 1 до 255 сек");
        return;
    }
    SetStatus("");
    const std::vector<uint8_t> periods = Lof3PeriodBlock(*period);
    const std::vector<uint8_t> counts = Lof3CountBlock();
    ScheduleExchangeResult result = ScheduleExchangeResult::Failed;
    RunWithProgress(this, kCaption, [&](ProgressChannel& p) {
        result = WriteScheduleRegisters(periods, counts, &p);
    });
    if (result == ScheduleExchangeResult::Done)
        SetStatus("Период опроса запрограммирован");
    else
        SetStatus(result == ScheduleExchangeResult::NoPort
                      ? "Нет связи с прибором"
                      : "Ошибка программирования периода опроса");
}

void TLOF3SSetup::CloseWndClick() {
    accept();
}

void ShowPollingPeriodDialog() {
    TLOF3SSetup dialog(nullptr);
    dialog.LoadPerClick();
    dialog.ShowModal();
}
