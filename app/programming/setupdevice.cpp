#include "programming/setupdevice.h"

#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <algorithm>
#include <cstdio>
#include <limits>

#include "base/globals.h"
#include "base/progressform.h"
#include "base/userio.h"
#include "programming/scheduleexchange.h"
#include "programming/ui_setupdevice.h"

TSETUPDEVICE* SETUPDEVICE = nullptr;

// While alive, changes of the grid are the program's own and recalculate nothing.
class ScheduleGridWrite {
  public:
    explicit ScheduleGridWrite(TSETUPDEVICE& form) : form_(form) { ++form_.recalculating_; }
    ~ScheduleGridWrite() { --form_.recalculating_; }

  private:
    TSETUPDEVICE& form_;
};

namespace {

constexpr const char* kReadCaption = "Чтение установки прибора";
constexpr const char* kWriteCaption = "Запись установки в прибор";
constexpr const char* kNoLink = "Нет связи с прибором";
constexpr const char* kError = "Ошибка";

QString Q(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string Text(const QComboBox* box) {
    return box->currentText().toStdString();
}

uint64_t Number(const QComboBox* box) {
    return ScheduleCellNumber(Text(box));
}

void Put(QComboBox* box, uint64_t value) {
    box->setEditText(QString::number(value));
}

std::string Format(const char* format, uint64_t value) {
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(value));
    return text;
}

QStringList Numbers(int first, int last) {
    QStringList list;
    for (int v = first; v <= last; ++v) list << QString::number(v);
    return list;
}

std::string IntervalList(const std::vector<int>& intervals) {
    std::string list;
    for (int i : intervals) list += (list.empty() ? "" : ", ") + std::to_string(i);
    return list;
}

// Returns the intervals whose values do not fit into the image.
std::vector<int> RecalcImage(TSETUPDEVICE& f) {
    uint64_t total = 0;
    std::vector<int> oversized;
    for (int i = 0; i < kScheduleIntervals; ++i) {
        const uint64_t seconds = Number(f.H[i]) * 3600 + Number(f.M[i]) * 60 + Number(f.S[i]);
        const std::array<uint64_t, 4> periods = {Number(f.T[i]), Number(f.TT[i]), Number(f.TLM[i]),
                                                 Number(f.TU[i])};
        const uint64_t bytes = ImageIntervalBytes(seconds, periods);
        total += bytes;
        PutImageInterval(ScheduleImage, i, seconds, periods);
        const bool fits = seconds <= kMaxScheduleSeconds &&
                          std::all_of(periods.begin(), periods.end(),
                                      [](uint64_t p) { return p <= kMaxSchedulePeriod; });
        if (!fits) oversized.push_back(i + 1);
        const bool inMemory = total <= DeviceMemorySize;
        f.SB[i]->setText(fits && inMemory ? Q(Format("%llu", bytes)) : kError);
    }
    f.NUMB->setText(total <= DeviceMemorySize ? Q(Format("Свободно %llu", DeviceMemorySize - total))
                                              : kError);
    return oversized;
}

// Returns the records left in the memory (negative: no estimate).
int64_t RecalcCounts(TSETUPDEVICE& f) {
    const uint64_t units = uint64_t(std::max<int32_t>(f.PeriodUnitsPerSecond(), 0));
    for (int i = 0; i < kScheduleIntervals; ++i) {
        const uint32_t hours = uint32_t(Number(f.H[i]));
        const uint32_t minutes = uint32_t(Number(f.M[i]));
        const uint32_t secs = uint32_t(Number(f.S[i]));
        SchedulePeriods[i] = uint32_t(Number(f.T[i]));
        const uint64_t seconds = uint64_t(hours) * 3600 + uint64_t(minutes) * 60 + secs;
        // An interval without a period measures nothing.
        const uint64_t count = ScheduleCountOf(seconds, units, SchedulePeriods[i]);
        ScheduleCounts[i] =
            uint32_t(std::min<uint64_t>(count, std::numeric_limits<uint32_t>::max()));
    }
    ShowSchedule(ScheduleImage);

    uint64_t used = 0;
    std::array<bool, kScheduleIntervals> counted{};
    for (int i = 0; i < kScheduleIntervals; ++i) {
        counted[i] = f.GKCHECK[i]->isChecked() || f.CountAllIntervals() == 1;
        if (counted[i]) used += ScheduleCounts[i];
    }
    // A record size of 0 (an identification that set none) gives no estimate.
    const int64_t freeRecords =
        DeviceRecordSize == 0 ? -1
                              : int64_t(DeviceMemorySize / DeviceRecordSize) - int64_t(used + 1);
    const bool fits = freeRecords >= 0;
    f.NUMB->setText(fits ? Q(Format("Свободно %llu", uint64_t(freeRecords))) : kError);
    for (int i = 0; i < kScheduleIntervals; ++i) {
        const uint64_t period = SchedulePeriods[i];
        // At least one measurement (whole seconds would miss the tenths).
        const bool ok = fits && period != 0 && ScheduleCounts[i] != 0 &&
                        period <= kMaxSchedulePeriod && ScheduleCounts[i] <= kMaxScheduleCount;
        f.SB[i]->setText(ok ? Q(Format("%llu", counted[i] ? ScheduleCounts[i] : 0)) : kError);
    }
    return freeRecords;
}

// A cell of the grid over a list it shares with the cells of its kind. A
// typed value stays the cell's own rather than joining every cell's list;
// the cells have fixed widths, so none needs its list measured.
void ListCell(QComboBox* box, QStringListModel* list) {
    box->setModel(list);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

// At most chars characters typed into the box. A length limit of the line
// edit would cut the text the program shows too (a duration of a million
// hours read from the instrument), and a recalculation would then take the
// cut text; a validator limits typing only.
void LimitTyping(QComboBox* box, int chars) {
    box->lineEdit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QString(".{0,%1}").arg(chars)), box->lineEdit()));
}

}  // namespace

namespace {

// How far below the top of a group box its frame leaves room for the title.
int GroupTitleHeight(const QGroupBox& box) {
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return box.style()
        ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, &box)
        .top();
}

}  // namespace

TSETUPDEVICE::TSETUPDEVICE(QWidget* parent) : TModalDialog(parent), ui_(new Ui::TSETUPDEVICE) {
    ui_->setupUi(this);
    // Fixed, and fitted again when a caller shows the hidden columns.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // "Интервал" spans the grid from row 0: that row keeps its title's room,
    // so "Час", "Мин" and "Сек" stand below it.
    ui_->ScheduleGrid->setRowMinimumHeight(0, GroupTitleHeight(*ui_->GroupBox1));
    for (int i = 0; i < kScheduleIntervals; ++i) {
        const QString n = QString::number(i + 1);
        H[i] = findChild<QComboBox*>("H" + n);
        M[i] = findChild<QComboBox*>("M" + n);
        S[i] = findChild<QComboBox*>("S" + n);
        T[i] = findChild<QComboBox*>("T" + n);
        TT[i] = findChild<QComboBox*>("TT" + n);
        TLM[i] = findChild<QComboBox*>("TLM" + n);
        TU[i] = findChild<QComboBox*>("TU" + n);
        SB[i] = findChild<QLabel*>("SB" + n);
        GKCHECK[i] = findChild<QCheckBox*>("GKCHECK" + n);
        for (QComboBox* box : {H[i], M[i], S[i], T[i], TT[i], TLM[i], TU[i]})
            connect(box, &QComboBox::editTextChanged, this, &TSETUPDEVICE::GridChange);
        connect(GKCHECK[i], &QCheckBox::clicked, this, &TSETUPDEVICE::GridChange);
    }
    Label1 = ui_->Label1;
    Label_P = ui_->Label_P;
    Label_T = ui_->Label_T;
    Label_LM = ui_->Label_LM;
    Label_U = ui_->Label_U;
    Label13 = ui_->Label13;
    GKLAB = ui_->GKLAB;
    WRITESETUP = ui_->WRITESETUP;
    READSETUP = ui_->READSETUP;
    LOADSETUP = ui_->LOADSETUP;
    SAVESETUP = ui_->SAVESETUP;
    LISTSETUP = ui_->LISTSETUP;
    NUMB = ui_->NUMB;
    SETUPDEVSB = ui_->SETUPDEVSB;
    WRITESETUP->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    READSETUP->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    connect(WRITESETUP, &QToolButton::clicked, this, &TSETUPDEVICE::SpeedButton1Click);
    connect(READSETUP, &QToolButton::clicked, this, &TSETUPDEVICE::READSETUPClick);
    connect(LOADSETUP, &QPushButton::clicked, this, &TSETUPDEVICE::BitBtn2Click);
    connect(SAVESETUP, &QPushButton::clicked, this, &TSETUPDEVICE::SClick);
    SETUPDEVICE = this;
    FormCreate();
}

TSETUPDEVICE::~TSETUPDEVICE() {
    if (SETUPDEVICE == this) SETUPDEVICE = nullptr;
}

void TSETUPDEVICE::FormCreate() {
    ScheduleGridWrite writing(*this);
    // One list of each kind for the whole grid: 56 lists of their own would
    // hold over ten thousand items, each made and measured anew while the
    // window opens.
    auto* hours = new QStringListModel(Numbers(0, 200), this);
    auto* sixty = new QStringListModel(Numbers(0, 59), this);
    auto* periods = new QStringListModel(Numbers(0, 255), this);
    for (int i = 0; i < kScheduleIntervals; ++i) {
        ListCell(H[i], hours);
        LimitTyping(H[i], 5);
        H[i]->setEditText("0");
        ListCell(M[i], sixty);
        LimitTyping(M[i], 4);
        M[i]->setEditText("0");
        ListCell(S[i], sixty);
        LimitTyping(S[i], 4);
        S[i]->setEditText("1");
        for (QComboBox* box : {T[i], TT[i], TLM[i], TU[i]}) {
            ListCell(box, periods);
            box->setEditText("1");
        }
    }
    countAllIntervals_ = 0;
    periodUnitsPerSecond_ = 1;
    LISTSETUP->lineEdit()->setMaxLength(100);
    for (const std::string& name : SetupProgramNames(SetupIniFolder)) LISTSETUP->addItem(Q(name));
    LISTSETUP->setEditText("");
}

void TSETUPDEVICE::GridChange() {
    if (!Recalculating()) RecalcSchedule();
}

void TSETUPDEVICE::SetStatus(const std::string& text) {
    SETUPDEVSB->showMessage(Q(text));
}

ScheduleGridTexts TSETUPDEVICE::GridTexts() const {
    ScheduleGridTexts texts;
    for (int i = 0; i < kScheduleIntervals; ++i)
        texts[i] = {Text(T[i]), Text(TT[i]), Text(TLM[i]), Text(TU[i]),
                    Text(H[i]), Text(M[i]),  Text(S[i])};
    return texts;
}

void TSETUPDEVICE::SetGridTexts(const ScheduleGridTexts& texts) {
    ScheduleGridWrite writing(*this);
    for (int i = 0; i < kScheduleIntervals; ++i) {
        const ScheduleRowTexts& r = texts[i];
        const std::pair<QComboBox*, const std::string*> cells[] = {
            {T[i], &r.T}, {TT[i], &r.TT}, {TLM[i], &r.TLM}, {TU[i], &r.TU},
            {H[i], &r.H}, {M[i], &r.M},   {S[i], &r.S}};
        for (auto [box, text] : cells) box->setEditText(Q(*text));
    }
}

void ShowSchedule(const std::array<uint8_t, kScheduleImageBytes>& image) {
    TSETUPDEVICE* f = SETUPDEVICE;
    if (!f) return;
    ScheduleGridWrite writing(*f);
    const bool donk52 = ScheduleVariantOf(DeviceModelName) == ScheduleVariant::Image;
    for (int i = 0; i < kScheduleIntervals; ++i) {
        if (donk52) {
            const ImageInterval v = ImageIntervalAt(image, i);
            Put(f->H[i], v.seconds / 3600);
            Put(f->M[i], v.seconds % 3600 / 60);
            Put(f->S[i], v.seconds % 60);
            Put(f->T[i], v.periods[0]);
            Put(f->TT[i], v.periods[1]);
            Put(f->TLM[i], v.periods[2]);
            Put(f->TU[i], v.periods[3]);
            continue;
        }
        const uint64_t seconds =
            ScheduleSecondsOf(ScheduleCounts[i], SchedulePeriods[i],
                              uint64_t(std::max<int32_t>(f->PeriodUnitsPerSecond(), 0)));
        Put(f->H[i], uint32_t(std::min<uint64_t>(seconds / 3600, UINT32_MAX)));
        Put(f->M[i], uint32_t(seconds % 3600 / 60));
        Put(f->S[i], uint32_t(seconds % 60));
        Put(f->T[i], SchedulePeriods[i]);
    }
}

void RecalcSchedule() {
    TSETUPDEVICE* f = SETUPDEVICE;
    if (!f) return;
    ScheduleGridWrite writing(*f);
    if (ScheduleVariantOf(DeviceModelName) == ScheduleVariant::Image)
        f->oversizedImageIntervals_ = RecalcImage(*f);
    else
        f->freeRecords_ = RecalcCounts(*f);
}

void TSETUPDEVICE::READSETUPClick() {
    SetStatus("");
    const std::string model = DeviceModelName;
    ScheduleExchangeResult result = ScheduleExchangeResult::Failed;
    std::string done;
    std::string failed = kError;
    switch (ScheduleVariantOf(model)) {
        case ScheduleVariant::Modbus: {
            std::vector<uint8_t> bytes;
            RunWithProgress(this, kReadCaption,
                            [&](ProgressChannel& p) { result = ReadScheduleRegisters(bytes, &p); });
            if (result == ScheduleExchangeResult::Done)
                DecodeScheduleRegisters(bytes, SchedulePeriods, ScheduleCounts);
            done = "Программа прибора прочитана";
            failed = "Ошибка чтения программы прибора";
            break;
        }
        case ScheduleVariant::Image: {
            std::array<uint8_t, kScheduleImageBytes> image = ScheduleImage;
            RunWithProgress(this, kReadCaption,
                            [&](ProgressChannel& p) { result = ReadScheduleImage(image, &p); });
            if (result == ScheduleExchangeResult::Done) ScheduleImage = image;
            done = "Установка прибора прочитана";
            break;
        }
        case ScheduleVariant::Counts: {
            const bool askPeriods = T[0]->isEnabled();
            const bool switchByte = HasScheduleSwitchByte(model);
            ScheduleCountsData data;
            RunWithProgress(this, kReadCaption, [&](ProgressChannel& p) {
                result = ReadScheduleCounts(askPeriods, switchByte, data, &p);
            });
            if (result == ScheduleExchangeResult::Done) {
                SchedulePeriods = data.periods;
                ScheduleCounts = data.counts;
                if (switchByte)
                    for (int k = 0; k < kScheduleIntervals; ++k)
                        GKCHECK[k]->setChecked((data.switches >> k & 1) != 0);
            }
            done = "Установка прибора прочитана";
            break;
        }
    }
    if (result != ScheduleExchangeResult::Done) {
        SetStatus(result == ScheduleExchangeResult::NoPort ? kNoLink : failed);
        return;
    }
    ShowSchedule(ScheduleImage);
    RecalcSchedule();
    SetStatus(done);
}

bool TSETUPDEVICE::FitsInstrument() {
    const bool image = ScheduleVariantOf(DeviceModelName) == ScheduleVariant::Image;
    const std::vector<int> bad =
        image ? oversizedImageIntervals_ : OversizedCountIntervals(SchedulePeriods, ScheduleCounts);
    if (bad.empty()) return true;
    ShowWarning(this, std::string(bad.size() == 1 ? "Интервал " : "Интервалы ") +
                          IntervalList(bad) +
                          (image ? ": период больше 255 или длительность больше 16777215 сек."
                                 : ": период больше 255 или число измерений больше 16777215.") +
                          " Установка не записана.");
    return false;
}

void TSETUPDEVICE::SpeedButton1Click() {
    if (!FitsInstrument()) return;
    SetStatus("");
    const std::string model = DeviceModelName;
    ScheduleExchangeResult result = ScheduleExchangeResult::Failed;
    std::string failed = kError;
    switch (ScheduleVariantOf(model)) {
        case ScheduleVariant::Modbus: {
            const std::vector<uint8_t> periods = SchedulePeriodBlock(SchedulePeriods);
            const std::vector<uint8_t> counts = ScheduleCountBlock(ScheduleCounts);
            RunWithProgress(this, kWriteCaption, [&](ProgressChannel& p) {
                result = WriteScheduleRegisters(periods, counts, &p);
            });
            failed = "Ошибка программирования прибора";
            break;
        }
        case ScheduleVariant::Image: {
            const std::array<uint8_t, kScheduleImageBytes> image = ScheduleImage;
            RunWithProgress(this, kWriteCaption,
                            [&](ProgressChannel& p) { result = WriteScheduleImage(image, &p); });
            break;
        }
        case ScheduleVariant::Counts: {
            ScheduleCountsData data{SchedulePeriods, ScheduleCounts, 0};
            for (int k = 0; k < kScheduleIntervals; ++k)
                if (GKCHECK[k]->isChecked()) data.switches |= uint8_t(1 << k);
            const bool periods = !SkipsSchedulePeriodWrite(model);
            const bool switchByte = HasScheduleSwitchByte(model);
            RunWithProgress(this, kWriteCaption, [&](ProgressChannel& p) {
                result = WriteScheduleCounts(periods, switchByte, data, &p);
            });
            break;
        }
    }
    if (result == ScheduleExchangeResult::Done)
        SetStatus("Прибор запрограммирован");
    else
        SetStatus(result == ScheduleExchangeResult::NoPort ? kNoLink : failed);
}

void TSETUPDEVICE::SClick() {
    const std::string name = LISTSETUP->currentText().toStdString();
    if (std::optional<std::string> problem = SetupProgramNameProblem(name)) {
        ShowWarning(this, *problem);
        return;
    }
    // Programs share their names with the scenario editor's.
    if (SetupProgramExists(SetupIniFolder, name) &&
        !Io().askYesNo(this, "Предупреждение", "Запись уже существует. Продолжить ?",
                       YesNoDefault::No))
        return;
    if (std::optional<std::string> damage = SetupIniDamage(SetupIniFolder)) {
        SetStatus("Ошибка записи сценария");
        ShowWarning(this, *damage);
        return;
    }
    if (!SaveSetupProgram(SetupIniFolder, name, GridTexts())) {
        SetStatus("Ошибка записи сценария");
        return;
    }
    if (LISTSETUP->findText(Q(name), Qt::MatchExactly) < 0) {
        const QString typed = LISTSETUP->currentText();
        LISTSETUP->addItem(Q(name));
        LISTSETUP->setEditText(typed);
    }
    SetStatus(SavedProgramText(name));
}

void TSETUPDEVICE::BitBtn2Click() {
    const std::string name = LISTSETUP->currentText().toStdString();
    ScheduleGridTexts texts = GridTexts();
    if (LoadSetupProgram(SetupIniFolder, name, texts)) SetGridTexts(texts);
    RecalcSchedule();
}
