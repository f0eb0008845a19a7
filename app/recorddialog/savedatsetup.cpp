#include "recorddialog/savedatsetup.h"

#include <QStyle>
#include <QStyleOptionFrame>
#include <QTreeWidgetItem>
#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/progressform.h"
#include "base/recordnames.h"
#include "base/textfit.h"
#include "base/userio.h"
#include "link/comport.h"
#include "recorddialog/recordmodes.h"
#include "records/lasexport.h"
#include "records/recordglobals.h"

namespace fs = std::filesystem;

TSAVEDATSETUP* SAVEDATSETUP = nullptr;

namespace {

constexpr int kNodeRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

constexpr uint8_t kCommandCalibration = 17;
constexpr uint8_t kCommandNumber = 19;
constexpr uint8_t kCommandNumberFel = 110;

// Modes whose start-up proposes a record name (and may talk to the instrument).
constexpr std::array<uint8_t, 17> kProposingModes = {1,  4,  5,  6,  9,  10, 11, 15, 16,
                                                     17, 18, 20, 21, 22, 23, 25, 26};
// Modes that ask the instrument for its number.
constexpr std::array<uint8_t, 9> kNumberModes = {1, 5, 6, 9, 16, 18, 20, 21, 26};
// The models whose number is asked in mode 10 too, those that answer the
// calibration command with less than a full table and still have a link, and
// the number command of each: the instrument table's columns.

// Caption of the progress window while the start-up talks to the instrument.
constexpr const char* kExchangeCaption = "Обмен с прибором";

struct StartUpAnswer {
    enum class Link { NotTested, NoPort, Lost, Linked };
    Link link = Link::NotTested;
    bool numberPortOpen = false;
    int numberBytes = 0;
    std::array<uint8_t, 4> number{};
};

template <class List, class Value>
bool Contains(const List& list, const Value& v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

std::string NumberText(uint32_t number) {
    return "№" + std::to_string(number);
}

std::string Text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

QIcon ImageIcon(const QStyle* style, int image) {
    switch (image) {
        case kImageRecord:
            return style->standardIcon(QStyle::SP_FileIcon);
        case kImageTop:
            return style->standardIcon(QStyle::SP_DriveHDIcon);
        case kImageArea:
            return style->standardIcon(QStyle::SP_DirIcon);
        default:
            return style->standardIcon(QStyle::SP_DirOpenIcon);
    }
}

// The width a line edit gives its text: the frame's contents less the text
// margins and the two pixels it keeps on each side.
int TextRoom(const QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QMargins margins = edit->textMargins();
    return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() -
           margins.left() - margins.right() - 4;
}

// The widest record name the dialog proposes: any model of the instrument
// table, the largest number, any month at the widest time.
int WidestProposal(const QFontMetrics& metrics) {
    int widest = 0;
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mday = 28;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 59;
    for (t.tm_mon = 0; t.tm_mon < 12; ++t.tm_mon) {
        const std::string stamp = FormatDateStamp(t);
        for (const Instrument& model : Instruments())
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(
                                          ProposedRecordName(model.name, "№65535", stamp))));
    }
    return widest;
}

// The link test (command 17, a full calibration table expected) and the
// number query (command 19, or 110), each holding the port for its own
// exchange. Runs on a worker: touches the port only, and reports.
StartUpAnswer TalkAtStartUp(const TSAVEDATSETUP::StartUpExchange& e, uint8_t handshake) {
    StartUpAnswer a;
    if (e.linkTest) {
        PortLock lock = LockPort();
        if (!PortOpenLazily(kLineFormat8N1, handshake)) {
            a.link = StartUpAnswer::Link::NoPort;
            return a;
        }
        std::array<uint8_t, 256> scratch{};
        uint8_t command = kCommandCalibration;
        ComWrite(&command, 1, kLinkTestWriteMs);
        const int got = ComRead(scratch.data(), scratch.size(), kLinkTestReadMs);
        PortClose();
        if (got < int(scratch.size()) && !e.shortAnswerAllowed) {
            a.link = StartUpAnswer::Link::Lost;
            return a;
        }
        a.link = StartUpAnswer::Link::Linked;
    }
    if (e.asksNumber) {
        PortLock lock = LockPort();
        if (!PortOpenLazily(kLineFormat8N1, handshake)) return a;
        a.numberPortOpen = true;
        uint8_t command = e.fel ? kCommandNumberFel : kCommandNumber;
        ComWrite(&command, 1, kNumberWriteMs);
        a.numberBytes = ComRead(a.number.data(), a.number.size(), kNumberReadMs);
        PortClose();
    }
    return a;
}

// The folders from folder up to root (root not included) that do not
// exist, the deepest first.
std::vector<fs::path> MissingFolders(const fs::path& root, fs::path folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (; !folder.empty() && folder != root && folder != folder.parent_path();
         folder = folder.parent_path()) {
        if (fs::exists(folder, ec)) break;
        out.push_back(folder);
    }
    return out;
}

}  // namespace

TSAVEDATSETUP::TSAVEDATSETUP(uint8_t mode, QWidget* parent, const DeviceRecord* record,
                             RecordDialogOptions options)
    : TModalDialog(parent), mode_(mode), record_(record), options_(std::move(options)) {
    DialogMode = mode;
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setFixedSize(580, 378);
    for (QWidget* w :
         {static_cast<QWidget*>(LPOINT), static_cast<QWidget*>(POINT), static_cast<QWidget*>(LSTEP),
          static_cast<QWidget*>(STEP), static_cast<QWidget*>(UPDOWNSTEP)})
        w->hide();

    connect(OKBtn, &QPushButton::clicked, this, &TSAVEDATSETUP::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TSAVEDATSETUP::CancelBtnClick);
    // The tree's current line fills the place however it became current:
    // a click, the arrow keys, Home, End or typing its first letters.
    connect(TREEBASE, &QTreeWidget::itemClicked, this, [this] { TREEBASEClick(); });
    connect(TREEBASE, &QTreeWidget::currentItemChanged, this, [this] { TREEBASEClick(); });
    connect(SpeedButton2, &QToolButton::clicked, this, &TSAVEDATSETUP::SpeedButton2Click);
    connect(RadioButtonBase, &QRadioButton::clicked, this, &TSAVEDATSETUP::RadioButtonBaseClick);
    connect(RadioButtonFile, &QRadioButton::clicked, this, &TSAVEDATSETUP::RadioButtonFileClick);
    connect(UPDOWNSTEPUp, &QToolButton::clicked, this, [this] { UPDOWNSTEPClick(true); });
    connect(UPDOWNSTEPDown, &QToolButton::clicked, this, [this] { UPDOWNSTEPClick(false); });
    TieBrowseToFileChoice(SpeedButton2, RadioButtonFile);
    startUpTimer_.setSingleShot(true);
    connect(&startUpTimer_, &QTimer::timeout, this, &TSAVEDATSETUP::FormStartUp);

    FitPlaceFields();
    FormCreate();
}

TSAVEDATSETUP::~TSAVEDATSETUP() {
    if (SAVEDATSETUP == this) SAVEDATSETUP = nullptr;
}

const DeviceRecord& TSAVEDATSETUP::Record() const {
    return record_ ? *record_ : RecordInHand;
}

const std::string& TSAVEDATSETUP::ProposalModel() const {
    return record_ ? record_->ModelName : DeviceModelName;
}

void TSAVEDATSETUP::FitPlaceFields() {
    const int grow = WidestProposal(RECORD->fontMetrics()) - TextRoom(RECORD);
    if (grow <= 0) return;
    for (QWidget* w : {static_cast<QWidget*>(AREA), static_cast<QWidget*>(BOREHOLE),
                       static_cast<QWidget*>(RECORD), static_cast<QWidget*>(PATHOFFILE),
                       static_cast<QWidget*>(GroupBox1), static_cast<QWidget*>(GroupBox2),
                       static_cast<QWidget*>(PBSAVEBASE), static_cast<QWidget*>(PERCENTSAVE),
                       static_cast<QWidget*>(Bevel1)})
        w->resize(w->width() + grow, w->height());
    for (QWidget* w : {static_cast<QWidget*>(SpeedButton2), static_cast<QWidget*>(OKBtn),
                       static_cast<QWidget*>(CancelBtn)})
        w->move(w->x() + grow, w->y());
    setFixedSize(width() + grow, height());
}

void TSAVEDATSETUP::FormCreate() {
    tree_.Clear();
    FillRecordTree(DataFolder, tree_, nullptr);
    ShowTree();
    DateStamp = CurrentDateStamp();

    if (!Contains(kProposingModes, mode_)) {
        RECORD->clear();
        return;
    }
    StartUpExchange e;
    e.linkTest = RecordSource == kRecordFromDevice;
    const Instrument* model = FindInstrument(DeviceModelName);
    // Only an instrument the record comes from is asked for its number: the
    // parts of a file keep the number of the record.
    e.asksNumber = e.linkTest &&
                   (Contains(kNumberModes, mode_) || (mode_ == 10 && model && model->asksNumber));
    if (!e.linkTest && !e.asksNumber) {
        RecordNumberText = NumberText(Record().RecordSerialNumber);
        ProposeRecordName();
        return;
    }
    e.fel = model && model->numberCommand == kCommandNumberFel;
    e.shortAnswerAllowed = model && model->shortCalibration;
    // The link test clears the first calibration byte of the record in hand.
    // Cleared now, while the dialog is made, so that a caller that puts its
    // part back after making the dialog keeps it; a record of the caller's
    // own is left as it is.
    if (e.linkTest && !record_) RecordInHand.DeviceCalibrationBlock[0] = 0;
    startUp_ = e;
    recordAtCreation_ = RECORD->text();
    OKBtn->setEnabled(false);
}

void TSAVEDATSETUP::showEvent(QShowEvent* e) {
    TModalDialog::showEvent(e);
    if (startUp_ && !startUpRunning_ && !startUpTimer_.isActive())
        startUpTimer_.start(std::max(0, RecordDialogStartDelayMs));
}

void TSAVEDATSETUP::hideEvent(QHideEvent* e) {
    // A dialog closed during the wait never talks to the instrument.
    startUpTimer_.stop();
    TModalDialog::hideEvent(e);
}

void TSAVEDATSETUP::FormStartUp() {
    if (!startUp_ || startUpRunning_) return;
    startUpRunning_ = true;
    const StartUpExchange e = *startUp_;
    const uint8_t handshake = uint8_t(PortUsbAdapter);
    StartUpAnswer a;
    RunWithProgress(
        this, kExchangeCaption, [&](ProgressChannel&) { a = TalkAtStartUp(e, handshake); }, false);
    startUpRunning_ = false;

    // Told only now, with the port free again.
    if (a.link == StartUpAnswer::Link::NoPort || a.link == StartUpAnswer::Link::Lost) {
        ShowError(this, "Ошибка связи");
    } else {
        if (!e.asksNumber || !a.numberPortOpen || record_) {
            RecordNumberText = NumberText(Record().RecordSerialNumber);
        } else {
            RecordInHand.RecordSerialNumber = uint32_t(a.number[0]) | uint32_t(a.number[1]) << 8 |
                                              uint32_t(a.number[2]) << 16 |
                                              uint32_t(a.number[3]) << 24;
            // The instruments of this protocol answer with one byte; any
            // other count is no answer and leaves the previous text.
            if (a.numberBytes == 1) RecordNumberText = NumberText(RecordInHand.RecordSerialNumber);
        }
        if (RECORD->text() == recordAtCreation_) ProposeRecordName();
    }
    startUp_.reset();
    OKBtn->setEnabled(true);
}

void TSAVEDATSETUP::ProposeRecordName() {
    RECORD->setText(
        QString::fromStdString(ProposedRecordName(ProposalModel(), RecordNumberText, DateStamp)));
}

void TSAVEDATSETUP::ShowTree() {
    TREEBASE->clear();
    for (const auto& root : tree_.Roots()) AddItems(nullptr, *root);
    TREEBASE->expandToDepth(1);
    // Record names differ at their ends (number, date): none is elided.
    FitTreeColumn(TREEBASE);
}

void TSAVEDATSETUP::AddItems(QTreeWidgetItem* parent, const RecordNode& node) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TREEBASE);
    item->setText(0, QString::fromStdString(node.text));
    item->setIcon(0, ImageIcon(style(), node.image));
    item->setData(0, kNodeRole, QVariant::fromValue(quintptr(&node)));
    item->setData(0, kImageRole, node.image);
    for (const auto& child : node.children) AddItems(item, *child);
}

void TSAVEDATSETUP::TakePlace(const std::string& area, const std::string& borehole,
                              const std::string& record) {
    if (record_) return;
    RecordInHand.RecordArea = area;
    RecordInHand.RecordBorehole = borehole;
    RecordInHand.RecordName = record;
}

bool TSAVEDATSETUP::ConfirmOverwrite(const std::string& path, bool recordInTree) {
    const RecordMode& entry = RecordModeOf(mode_);
    if (entry.readsPlace) return true;
    // The question is about the file the mode writes, with the extension it
    // adds, not about the path as typed.
    const std::string written = entry.writtenFile ? entry.writtenFile(path) : path;
    std::error_code ec;
    // The file picked with "Обзор" has been asked about in the save dialog.
    if (written != browsedAgreed_) {
        if (!recordInTree && !fs::exists(fs::path(written), ec)) return true;
        if (!Io().askYesNo(this, "Предупреждение", "Запись уже существует. Продолжить ?",
                           YesNoDefault::No))
            return false;
    }
    agreed_.push_back(written);
    return true;
}

void TSAVEDATSETUP::OKBtnClick() {
    cancelled_ = false;
    agreed_.clear();
    std::string area = Text(AREA), borehole = Text(BOREHOLE), record = Text(RECORD);
    std::string path;
    // The folders this press makes for a record new to the tree.
    std::optional<std::vector<fs::path>> placed;

    if (RadioButtonBase->isChecked()) {
        if (record.empty()) {
            ShowWarning(this, "Не указана запись: выберите её в базе или введите её имя");
            return;
        }
        // Typed names stay inside the database folder they are meant for.
        for (const std::string* name : {&area, &borehole, &record}) {
            if (std::string fault = RecordNameFault(*name); !fault.empty()) {
                ShowWarning(this, fault);
                return;
            }
        }
        // An empty area or borehole adds no folder: the record would sit one
        // level up, where the tree takes it for another place. Yes goes on
        // and files it there; No goes back to the dialog to fill it in.
        if (!RecordModeOf(mode_).readsPlace && (area.empty() || borehole.empty()) &&
            !Io().askYesNo(this, "Предупреждение",
                           area.empty() ? kNoAreaQuestion : kNoBoreholeQuestion,
                           YesNoDefault::Yes)) {
            (area.empty() ? AREA : BOREHOLE)->setFocus();
            return;
        }
        TakePlace(area, borehole, record);
        PlaceMatch match = FindRecordPlace(tree_, area, borehole, record);
        path = RecordPlacePath(DataFolder, area, borehole, record).string();
        if (!ConfirmOverwrite(path, match.record != nullptr)) return;
        if (!match.record) {
            placed = MissingFolders(DataFolder, RecordPlacePath(DataFolder, area, borehole, ""));
            fs::path failed = PlaceNewRecord(tree_, match, DataFolder, area, borehole, record);
            if (!failed.empty()) {
                ShowError(this, "Не удалось создать папку " + failed.string());
                return;
            }
            ShowTree();
        }
    } else {
        TakePlace(area, borehole, record);
        if (RadioButtonFile->isChecked()) {
            path = Text(PATHOFFILE);
            if (path.empty()) {
                ShowWarning(this, "Не указан файл: введите путь или выберите файл кнопкой «Обзор»");
                return;
            }
            if (!browsedAgreed_.empty() && path == browsedAgreed_) agreed_.push_back(path);
            if (!ConfirmOverwrite(path, false)) return;
        }
    }

    const RecordMode& entry = RecordModeOf(mode_);
    if (entry.body && !entry.body(*this, path)) {
        if (placed) DropUnwrittenPlace(*placed);
        return;
    }
    resultPath_ = path;
    accept();
}

void TSAVEDATSETUP::DropUnwrittenPlace(const std::vector<fs::path>& made) {
    // Only a folder left empty goes: whatever the body did write stays.
    std::error_code ec;
    for (const fs::path& folder : made) fs::remove(folder, ec);
    tree_.Clear();
    FillRecordTree(DataFolder, tree_, nullptr);
    ShowTree();
}

void TSAVEDATSETUP::CancelBtnClick() {
    reject();
}

void TSAVEDATSETUP::reject() {
    cancelled_ = true;
    TModalDialog::reject();
}

void TSAVEDATSETUP::TREEBASEClick() {
    QTreeWidgetItem* item = TREEBASE->currentItem();
    if (!item) return;
    auto image = [](const QTreeWidgetItem* i) { return i->data(0, kImageRole).toInt(); };
    QTreeWidgetItem* parent = item->parent();
    QTreeWidgetItem* grandparent = parent ? parent->parent() : nullptr;
    auto textUnlessTop = [&](const QTreeWidgetItem* i) {
        return i && image(i) != kImageTop ? i->text(0) : QString();
    };
    switch (image(item)) {
        case kImageRecord:
            RECORD->setText(item->text(0));
            BOREHOLE->setText(textUnlessTop(parent));
            AREA->setText(textUnlessTop(grandparent));
            break;
        case kImageArea:
            AREA->setText(item->text(0));
            BOREHOLE->clear();
            break;
        case kImageBorehole:
            BOREHOLE->setText(item->text(0));
            AREA->setText(parent ? parent->text(0) : QString());
            break;
        default:
            break;
    }
}

void TSAVEDATSETUP::RadioButtonBaseClick() {
    RadioButtonBase->setChecked(true);
    RadioButtonFile->setChecked(false);
}

void TSAVEDATSETUP::RadioButtonFileClick() {
    RadioButtonFile->setChecked(true);
    RadioButtonBase->setChecked(false);
}

void TSAVEDATSETUP::SpeedButton2Click() {
    if (!RadioButtonFile->isChecked()) return;
    // A mode that writes at the place takes a name that may not exist yet.
    const fs::path chosen = RecordModeOf(mode_).readsPlace
                                ? Io().openFile(this, "Открыть", DataFolder, "")
                                : Io().saveFile(this, "Сохранить как", DataFolder, "");
    // A cancelled browse keeps the path typed before.
    if (chosen.empty()) return;
    PATHOFFILE->setText(QString::fromStdString(chosen.string()));
    std::error_code ec;
    browsedAgreed_ =
        !RecordModeOf(mode_).readsPlace && fs::exists(chosen, ec) ? chosen.string() : std::string();
}

size_t TSAVEDATSETUP::PointsAtStep(unsigned step) const {
    const double range = double(options_.rangeEnd) - double(options_.rangeBegin);
    if (step == 0 || !(range >= 0)) return 0;
    if (mode_ == kRecordModeLasExport) {
        // What the export writes: one row at each step from the start to the
        // end, both included, over the marked stretch or the ticked curves.
        const LasExportPlan plan = PlanLasExport({.prefix = options_.ownerPrefix,
                                                  .curves = options_.lasCurves,
                                                  .stepText = std::to_string(step),
                                                  .rangeBegin = options_.rangeBegin,
                                                  .rangeEnd = options_.rangeEnd});
        return plan.error.empty() ? plan.rows : size_t(std::floor(range / step)) + 1;
    }
    if (mode_ == kRecordModeTextExport)
        // A row at each step from the start while it lies before the end.
        return size_t(std::ceil(range / step));
    return size_t(std::trunc(range / step));
}

void TSAVEDATSETUP::ShowStepControls(const char* unit, unsigned step) {
    LSTEP->setText(QString::fromUtf8("Шаг, ") + QString::fromUtf8(unit));
    STEP->setText(QString::number(step));
    POINT->setText(QString::number(qulonglong(PointsAtStep(step))));
    for (QWidget* w :
         {static_cast<QWidget*>(LPOINT), static_cast<QWidget*>(POINT), static_cast<QWidget*>(LSTEP),
          static_cast<QWidget*>(STEP), static_cast<QWidget*>(UPDOWNSTEP)})
        w->show();
}

void TSAVEDATSETUP::UPDOWNSTEPClick(bool up) {
    bool ok = false;
    unsigned step = STEP->text().trimmed().toUInt(&ok);
    if (!ok) return;
    if (up)
        ++step;
    else if (step > 1)
        --step;
    if (step == 0) return;
    // The step stays within the range: a step longer than it (no whole step
    // fits) is not taken.
    const double range = double(options_.rangeEnd) - double(options_.rangeBegin);
    if (std::trunc(range / step) < 1) return;
    POINT->setText(QString::number(qulonglong(PointsAtStep(step))));
    STEP->setText(QString::number(step));
}
