/*
 * Edits a two-interval recording schedule in a dialog and exchanges it with the instrument as one
 * set-up block. Edits pass from the boxes through UpdateScheduleAndFreeMemory into delaySeconds_
 * and workSeconds_, come back to the boxes in normal form, and feed the memory figures. A block
 * that was read goes the other way, through ShowBlock. The stored seconds are the shared state:
 * Intervals joins them with the live switches, so they must be refreshed from the boxes before it
 * is used. While the program writes the boxes, writingBoxes_ stops the change handler from
 * recomputing.
 */
#include "programming/setupfela.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QStyle>
#include <algorithm>
#include <cstdio>

#include "base/globals.h"
#include "base/progressform.h"
#include "base/userio.h"
#include "programming/scenarioform.h"
#include "programming/setupfelaexchange.h"
#include "programming/setupprograms.h"
#include "programming/ui_setupfela.h"

namespace {

constexpr const char* kReadCaption = "Чтение установки прибора";
constexpr const char* kWriteCaption = "Запись установки в прибор";
// Limits the drop-down list only: a larger number can still be typed, up to the four characters
// the edit field accepts.
constexpr int kMaxHours = 72;

QString Q(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Both ends are included, so 0 to 59 gives 60 entries.
QStringList Numbers(int from, int to) {
    QStringList list;
    for (int i = from; i <= to; ++i) list << QString::number(i);
    return list;
}

int64_t Number(const QComboBox* box) {
    return ScenarioTextNumber(box->currentText().toStdString());
}

// Seconds of an hour and a minute box, kept within what 32 bits hold.
int32_t Seconds(const QComboBox* h, const QComboBox* m) {
    // The sum is formed in 64 bits, so the clamp sees the true value before it is narrowed.
    // Minutes may exceed 59: 0 h 75 min gives 4500 s.
    const int64_t s = Number(h) * 3600 + Number(m) * 60;
    return int32_t(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

void PutText(QComboBox* box, int value) {
    box->setEditText(QString::number(value));
    box->lineEdit()->end(false);
}

// Room inside a group box that lies under the grid's rows 1 to 3 and the
// columns between left and right (both kept empty): its title above the
// first row and, on every side, the inner margin a layout of its own would
// give.
void FrameColumns(QGridLayout& grid, QGroupBox& box, int left, int right) {
    box.ensurePolished();
    const QMargins frame = box.contentsMargins();
    const QStyle* style = box.style();
    const int hs = grid.horizontalSpacing(), vs = grid.verticalSpacing();
    // The grid already puts its own spacing beside an empty row or column, so only the rest is
    // reserved: a margin of 11 with a spacing of 6 needs 5. A spacing wider than the margin gives
    // 0.
    const auto room = [](int needed, int spacing) { return std::max(0, needed - spacing); };
    grid.setColumnMinimumWidth(
        left, room(frame.left() + style->pixelMetric(QStyle::PM_LayoutLeftMargin), hs));
    grid.setColumnMinimumWidth(
        right, room(frame.right() + style->pixelMetric(QStyle::PM_LayoutRightMargin), hs));
    // Both group boxes share rows 0 and 4, so the second call must keep the larger height. The
    // margin columns belong to one box each and are set directly.
    grid.setRowMinimumHeight(
        0, std::max(grid.rowMinimumHeight(0),
                    room(frame.top() + style->pixelMetric(QStyle::PM_LayoutTopMargin), vs)));
    grid.setRowMinimumHeight(
        4, std::max(grid.rowMinimumHeight(4),
                    room(frame.bottom() + style->pixelMetric(QStyle::PM_LayoutBottomMargin), vs)));
}

}  // namespace

TSETUPFELA::TSETUPFELA(QWidget* parent) : TModalDialog(parent), ui_(new Ui::TSETUPFELA) {
    ui_->setupUi(this);
    H1 = ui_->H1;
    M1 = ui_->M1;
    H2 = ui_->H2;
    M2 = ui_->M2;
    WH1 = ui_->WH1;
    WM1 = ui_->WM1;
    WH2 = ui_->WH2;
    WM2 = ui_->WM2;
    TP1 = ui_->TP1;
    K1_1 = ui_->K1_1;
    K2_1 = ui_->K2_1;
    TP2 = ui_->TP2;
    K1_2 = ui_->K1_2;
    K2_2 = ui_->K2_2;
    SB1 = ui_->SB1;
    SB2 = ui_->SB2;
    NUMB = ui_->NUMB;
    WRITESETUP = ui_->WRITESETUP;
    READSETUP = ui_->READSETUP;
    SAVESETUP = ui_->SAVESETUP;
    LOADSETUP = ui_->LOADSETUP;
    LISTSETUP = ui_->LISTSETUP;
    SETUPDEVSB = ui_->SETUPDEVSB;
    // One grid holds every row, so that a row's number, boxes, switches and
    // vectors stand on one line; the group boxes "Задержка" and "Работа"
    // lie under their columns as frames, their titles in the grid's first
    // row and their inner margins in the empty rows and columns around.
    FrameColumns(*ui_->Rows, *ui_->GroupDelay, 1, 4);
    FrameColumns(*ui_->Rows, *ui_->GroupWork, 5, 8);
    WRITESETUP->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    READSETUP->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    connect(WRITESETUP, &QToolButton::clicked, this, &TSETUPFELA::WRITESETUPClick);
    connect(READSETUP, &QToolButton::clicked, this, &TSETUPFELA::READSETUPClick);
    // Runs after the pointers are set, because it uses them, and before the change signals are
    // connected, so that filling the lists starts no recomputation.
    FormCreate();
    for (QComboBox* box : {H1, M1, H2, M2, WH1, WM1, WH2, WM2})
        connect(box, &QComboBox::editTextChanged, this, &TSETUPFELA::ScheduleChange);
    // The clicked signal comes from the user and not from setChecked. ShowBlock relies on this: a
    // recomputation in the middle of its loop would replace the durations just read with the old
    // box texts.
    for (QCheckBox* box : {TP1, K1_1, K2_1, TP2, K1_2, K2_2})
        connect(box, &QCheckBox::clicked, this, &TSETUPFELA::ScheduleChange);
}

// Defined here because unique_ptr needs the complete Ui::TSETUPFELA to delete it, and the header
// only declares that class.
TSETUPFELA::~TSETUPFELA() = default;

void TSETUPFELA::FormCreate() {
    const QStringList hours = Numbers(0, kMaxHours);
    const QStringList minutes = Numbers(0, 59);
    for (QComboBox* box : {H1, H2, WH1, WH2}) {
        box->addItems(hours);
        box->lineEdit()->setMaxLength(4);
        box->setEditText("0");
    }
    for (QComboBox* box : {M1, M2, WM1, WM2}) {
        box->addItems(minutes);
        box->lineEdit()->setMaxLength(4);
        // Working times start at one minute, so each interval begins with 60 s of work and no
        // delay.
        box->setEditText(box == WM1 || box == WM2 ? "1" : "0");
    }
    // The free-memory panel is as wide as its widest figure, so that no
    // figure is ever cut: ten digits hold whatever the boxes can give.
    NUMB->setText("Не хватает 0000000000 байт");
    NUMB->setMinimumWidth(NUMB->sizeHint().width());
    NUMB->clear();
    LISTSETUP->lineEdit()->setMaxLength(100);
    for (const std::string& name : SetupProgramNames(SetupIniFolder)) LISTSETUP->addItem(Q(name));
    // The first item added to an empty combo box becomes its current text, so the field is cleared
    // after filling.
    LISTSETUP->setEditText("");
}

void TSETUPFELA::ScheduleChange() {
    if (!writingBoxes_) UpdateScheduleAndFreeMemory();
}

void TSETUPFELA::ShowScheduleDurations() {
    // Each setEditText below can emit editTextChanged at once. Without the flag the handler would
    // read a half-written set of boxes back into the stored durations.
    writingBoxes_ = true;
    const std::pair<QComboBox*, QComboBox*> delay[] = {{H1, M1}, {H2, M2}};
    const std::pair<QComboBox*, QComboBox*> work[] = {{WH1, WM1}, {WH2, WM2}};
    for (int k = 0; k < 2; ++k) {
        // Splits seconds into whole hours and minutes: 5400 becomes 1 and 30. Seconds below a full
        // minute are not shown, so 3661 appears as 1 and 1.
        PutText(delay[k].first, delaySeconds_[k] / 3600);
        PutText(delay[k].second, delaySeconds_[k] % 3600 / 60);
        PutText(work[k].first, workSeconds_[k] / 3600);
        PutText(work[k].second, workSeconds_[k] % 3600 / 60);
    }
    writingBoxes_ = false;
}

FelaIntervals TSETUPFELA::Intervals() const {
    FelaIntervals intervals;
    const std::array<const QCheckBox*, 3> boxes[] = {{TP1, K1_1, K2_1}, {TP2, K1_2, K2_2}};
    for (int k = 0; k < 2; ++k) {
        // A negative duration counts as zero; converted directly, -60 would become 4294967236.
        intervals[k].delaySeconds = uint32_t(std::max(0, delaySeconds_[k]));
        intervals[k].workSeconds = uint32_t(std::max(0, workSeconds_[k]));
        intervals[k].tp = boxes[k][0]->isChecked();
        intervals[k].k1 = boxes[k][1]->isChecked();
        intervals[k].k2 = boxes[k][2]->isChecked();
    }
    return intervals;
}

void TSETUPFELA::UpdateScheduleAndFreeMemory() {
    workSeconds_ = {Seconds(WH1, WM1), Seconds(WH2, WM2)};
    delaySeconds_ = {Seconds(H1, M1), Seconds(H2, M2)};
    // Writing the durations back normalises what was typed: 0 h 75 min turns into 1 h 15 min.
    ShowScheduleDurations();
    if (workSeconds_[0] < 0 || workSeconds_[1] < 0) {
        // A typed negative time gives nothing to compute.
        for (QLabel* l : {NUMB, SB1, SB2}) l->setText("Ошибка");
        return;
    }
    const FelaMemoryTexts texts = FelaMemoryTextsOf(DeviceMemorySize, Intervals());
    NUMB->setText(Q(texts.free));
    SB1->setText(Q(texts.vectors[0]));
    SB2->setText(Q(texts.vectors[1]));
}

void TSETUPFELA::ShowBlock(const FelaSetupBlock& block) {
    const FelaIntervals intervals = FelaIntervalsOf(block);
    const std::array<QCheckBox*, 3> boxes[] = {{TP1, K1_1, K2_1}, {TP2, K1_2, K2_2}};
    for (int k = 0; k < 2; ++k) {
        delaySeconds_[k] = int32_t(intervals[k].delaySeconds);
        workSeconds_[k] = int32_t(intervals[k].workSeconds);
        boxes[k][0]->setChecked(intervals[k].tp);
        boxes[k][1]->setChecked(intervals[k].k1);
        boxes[k][2]->setChecked(intervals[k].k2);
    }
    // The boxes must be written first, since the recomputation reads the durations from them
    // again. That round trip also drops odd seconds: 3661 read from the instrument is kept as
    // 3660.
    ShowScheduleDurations();
    UpdateScheduleAndFreeMemory();
}

void TSETUPFELA::READSETUPClick() {
    SETUPDEVSB->showMessage("Ошибка");
    FelaSetupBlock block{};
    // Starts as a failure, so success is reported only if the exchange itself has set it.
    DefectoscopeExchangeResult result = DefectoscopeExchangeResult::Failed;
    // The work fills only locals captured by reference; the widgets are touched after the call
    // returns.
    RunWithProgress(this, kReadCaption,
                    [&](ProgressChannel& p) { result = ReadFelaSetup(block, &p); });
    // On failure the boxes and the stored durations keep their previous values.
    if (result != DefectoscopeExchangeResult::Done) {
        SETUPDEVSB->showMessage(DefectoscopeFailureText(result));
        return;
    }
    ShowBlock(block);
    SETUPDEVSB->showMessage("Установка прибора прочитана");
}

void TSETUPFELA::WRITESETUPClick() {
    SETUPDEVSB->showMessage("");
    UpdateScheduleAndFreeMemory();
    const FelaIntervals intervals = Intervals();
    // A run larger than the memory stops recording when the memory is full:
    // the user decides whether that is what he wants.
    if (const int64_t free = FelaFreeBytes(DeviceMemorySize, intervals); free < 0) {
        // The shortage is passed as a positive number: -500 free bytes asks about 500. The
        // preselected answer is No, and refusing leaves before any exchange.
        if (!Io().askYesNo(this, "Предупреждение", FelaOverflowQuestion(-free), YesNoDefault::No)) {
            SETUPDEVSB->showMessage("Установка не записана в прибор");
            return;
        }
    }
    // Built from the same intervals the memory check used, so what is written is what the user
    // agreed to.
    const FelaSetupBlock block = FelaSetupBlockOf(intervals);
    DefectoscopeExchangeResult result = DefectoscopeExchangeResult::Failed;
    RunWithProgress(this, kWriteCaption,
                    [&](ProgressChannel& p) { result = WriteFelaSetup(block, &p); });
    SETUPDEVSB->showMessage(result == DefectoscopeExchangeResult::Done
                                ? "Прибор запрограммирован"
                                : DefectoscopeFailureText(result));
}

void ShowFelaSetup() {
    auto dialog = std::make_unique<TSETUPFELA>(nullptr);
    // Gives the memory figures and stored durations values from the initial boxes, which remain if
    // both reads fail.
    dialog->UpdateScheduleAndFreeMemory();
    dialog->READSETUPClick();
    // The status line shows the outcome of this second read. If it fails after a good first one,
    // the values of the first stay in the boxes.
    dialog->READSETUPClick();
    dialog->ShowModal();
}
