#include "programming/settimetool.h"

#include <charconv>
#include <ctime>

#include "base/progressform.h"
#include "programming/ui_settimetool.h"

namespace {

constexpr const char* kExchangeCaption = "Установка времени прибора";

QString Q(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A whole number, blanks around it allowed.
std::optional<int> WholeNumber(const QLineEdit* edit) {
    const std::string text = edit->text().trimmed().toStdString();
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace

TSetTimeTool::TSetTimeTool(QWidget* parent) : TModalDialog(parent), ui_(new Ui::TSetTimeTool) {
    ui_->setupUi(this);
    HourTool = ui_->HourTool;
    MinTool = ui_->MinTool;
    SecTool = ui_->SecTool;
    DayTool = ui_->DayTool;
    MonthTool = ui_->MonthTool;
    YearTool = ui_->YearTool;
    SetManualTime = ui_->SetManualTime;
    RereadDataTime = ui_->RereadDataTime;
    SyncCompTime = ui_->SyncCompTime;
    CloseSetTimeWindow = ui_->CloseSetTimeWindow;
    StatusText = ui_->StatusText;
    connect(SetManualTime, &QPushButton::clicked, this, &TSetTimeTool::SetManualTimeClick);
    connect(RereadDataTime, &QPushButton::clicked, this, &TSetTimeTool::RereadDataTimeClick);
    connect(SyncCompTime, &QPushButton::clicked, this, &TSetTimeTool::SyncCompTimeClick);
    connect(CloseSetTimeWindow, &QPushButton::clicked, this,
            &TSetTimeTool::CloseSetTimeWindowClick);
    FormCreate();
}

TSetTimeTool::~TSetTimeTool() = default;

void TSetTimeTool::FormCreate() {
    Reread();
}

void TSetTimeTool::SetStatus(const std::string& text) {
    StatusText->setText(Q(text));
}

ToolClockResult TSetTimeTool::Reread() {
    ToolClockRecord record{};
    ToolClockResult result = ToolClockResult::NoAnswer;
    RunWithProgress(this, kExchangeCaption,
                    [&](ProgressChannel& p) { result = ReadToolClock(record, &p); });
    if (result != ToolClockResult::Done) {
        // No values rather than stale ones: the fields show only what the
        // tool answered.
        for (QLineEdit* e : {HourTool, MinTool, SecTool, DayTool, MonthTool, YearTool}) e->clear();
        SetStatus(result == ToolClockResult::NoPort ? "Нет связи с прибором"
                                                    : "Ошибка чтения времени прибора");
        return result;
    }
    const ToolClockFields f = FieldsOfRecord(record);
    SecTool->setText(QString::number(f.second));
    MinTool->setText(QString::number(f.minute));
    HourTool->setText(QString::number(f.hour));
    DayTool->setText(QString::number(f.day));
    MonthTool->setText(QString::number(f.month));
    YearTool->setText(QString::number(f.year));
    SetStatus("Время прибора прочитано");
    return result;
}

void TSetTimeTool::Write(const ToolClockFields& fields) {
    ToolClockResult written = ToolClockResult::NoAnswer;
    RunWithProgress(this, kExchangeCaption,
                    [&](ProgressChannel& p) { written = WriteToolClock(fields, &p); });
    const ToolClockResult read = Reread();
    if (written == ToolClockResult::NoPort)
        SetStatus("Нет связи с прибором");
    else if (written != ToolClockResult::Done)
        SetStatus("Ошибка установки времени прибора");
    else if (read == ToolClockResult::Done)
        SetStatus("Время прибора установлено");
}

void TSetTimeTool::RereadDataTimeClick() {
    Reread();
}

void TSetTimeTool::SyncCompTimeClick() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Write(ToolClockFromLocalTime(local));
}

void TSetTimeTool::SetManualTimeClick() {
    struct Field {
        QLineEdit* edit;
        const char* name;
        int ToolClockFields::*value;
    };
    const Field fields[] = {
        {SecTool, "Сек", &ToolClockFields::second},    {MinTool, "Мин", &ToolClockFields::minute},
        {HourTool, "Час", &ToolClockFields::hour},     {DayTool, "День", &ToolClockFields::day},
        {MonthTool, "Месяц", &ToolClockFields::month}, {YearTool, "Год", &ToolClockFields::year},
    };
    ToolClockFields typed;
    for (const Field& f : fields) {
        std::optional<int> v = WholeNumber(f.edit);
        if (!v) {
            SetStatus(std::string("Неверное значение: ") + f.name);
            return;
        }
        typed.*f.value = *v;
    }
    if (std::optional<std::string> bad = InvalidToolClockField(typed)) {
        SetStatus("Неверное значение: " + *bad);
        return;
    }
    Write(typed);
}

void TSetTimeTool::CloseSetTimeWindowClick() {
    accept();
}

void ShowToolClockDialog() {
    TSetTimeTool dialog(nullptr);
    dialog.ShowModal();
}
