#include "base/setupkolibr.h"

#include <sys/stat.h>

#include <QFontMetrics>
#include <QLayout>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <system_error>
#include <vector>

#include "base/globals.h"
#include "base/klbfile.h"
#include "base/userio.h"
#include "link/surveyflags.h"
#include "link/systemerrors.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kKlbFolder = "Колибровки";
constexpr const char* kKlbFolderShown = "Калибровки";

bool HasKlbExtension(const std::string& text) {
    return text.find(".klb") != std::string::npos || text.find(".KLB") != std::string::npos;
}

std::string WithKlbExtension(const std::string& text) {
    return HasKlbExtension(text) ? text : text + ".klb";
}

std::string Text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

// A typed name stays in the folder it is meant for.
bool LeavesItsFolder(const std::string& name) {
    return name.find('/') != std::string::npos || name == "." || name == "..";
}

QTreeWidgetItem* Child(QTreeWidgetItem* node, const std::string& text) {
    for (int i = 0; node && i < node->childCount(); ++i)
        if (node->child(i)->text(0).toStdString() == text) return node->child(i);
    return nullptr;
}

// A free name for the backup in folder: the name itself, or "_1", "_2", …
// before ".klb" when it is taken.
fs::path FreeBackupPath(const fs::path& folder, const std::string& name) {
    const std::string stem = name.substr(0, name.size() - 4);
    fs::path candidate = folder / name;
    std::error_code error;
    for (int k = 1; fs::exists(fs::symlink_status(candidate, error)); ++k)
        candidate = folder / (stem + "_" + std::to_string(k) + ".klb");
    return candidate;
}

}  // namespace

void FillKlbTree(const fs::path& folder, QTreeWidget* tree, QTreeWidgetItem* parent) {
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    if (!parent)
        std::stable_partition(entries.begin(), entries.end(), [](const fs::directory_entry& e) {
            return e.path().filename() == kKlbFolder;
        });
    for (const fs::directory_entry& e : entries) {
        const std::string name = e.path().filename().string();
        const QString text = QString::fromStdString(name);
        if (e.is_directory(error)) {
            if (name == "База" || name == "Database") continue;
            QTreeWidgetItem* node;
            if (parent) {
                node = new QTreeWidgetItem(parent, QStringList{text});
                node->setData(0, kKlbTagRole, parent->data(0, kKlbTagRole).toInt() + 1);
            } else {
                // The calibration base keeps its folder's old spelling on
                // disk; the user reads the word as it is spelt.
                node = new QTreeWidgetItem(
                    tree, QStringList{name == kKlbFolder ? QString(kKlbFolderShown) : text});
                node->setData(0, kKlbTagRole, 1);
            }
            FillKlbTree(e.path(), tree, node);
            if (!parent) parent = node;
        } else if (HasKlbExtension(name)) {
            QTreeWidgetItem* node = parent ? new QTreeWidgetItem(parent, QStringList{text})
                                           : new QTreeWidgetItem(tree, QStringList{text});
            node->setData(0, kKlbTagRole, 0);
        }
    }
}

std::string KlbBackupName(unsigned number, std::time_t when) {
    return "old" + std::to_string(number) + "(" + KlbDateStamp(when) + ").klb";
}

TSETUPKOLIBR::TSETUPKOLIBR(KlbFileUse use, QWidget* parent)
    : TSETUPKOLIBR(use, DeviceModelName, DeviceNumber.load(), parent) {}

TSETUPKOLIBR::TSETUPKOLIBR(KlbFileUse use, const std::string& model, unsigned number,
                           QWidget* parent)
    : TModalDialog(parent), use_(use), model_(model), number_(number) {
    setupUi(this);
    connect(RadioButtonBase, &QRadioButton::clicked, this, &TSETUPKOLIBR::RadioButtonBaseClick);
    connect(RadioButtonFile, &QRadioButton::clicked, this, &TSETUPKOLIBR::RadioButtonFileClick);
    connect(TREEBASE, &QTreeWidget::itemClicked, this, &TSETUPKOLIBR::TREEBASEClick);
    connect(SpeedButton2, &QPushButton::clicked, this, &TSETUPKOLIBR::SpeedButton2Click);
    connect(OKBtn, &QPushButton::clicked, this, &TSETUPKOLIBR::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    TieBrowseToFileChoice(SpeedButton2, RadioButtonFile);
    FormCreate();
}

TSETUPKOLIBR::~TSETUPKOLIBR() = default;

void TSETUPKOLIBR::FormCreate() {
    TREEBASE->clear();
    FillKlbTree(KlbBaseFolder, TREEBASE, nullptr);
    TREEBASE->sortItems(0, Qt::AscendingOrder);
    DEVICENAME->setText(QString::fromStdString(model_));
    KLBNAME->setText(QString::fromStdString(model_ + "(" + std::to_string(number_) + ")"));
    FitToContents();
}

void TSETUPKOLIBR::FitToContents() {
    // The tree at least as wide as its names at their depth (up to a limit
    // past which it scrolls sideways), and as tall as a dozen of them.
    const QFontMetrics metrics(TREEBASE->font());
    constexpr int kWidestTree = 360;
    int widest = 0;
    for (QTreeWidgetItemIterator it(TREEBASE); *it; ++it) {
        int depth = 1;
        for (const QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
        widest = std::max(widest, depth * TREEBASE->indentation() +
                                      metrics.horizontalAdvance((*it)->text(0)) +
                                      2 * metrics.averageCharWidth());
    }
    const int frame =
        2 * TREEBASE->frameWidth() + TREEBASE->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    TREEBASE->setMinimumWidth(std::min(widest, kWidestTree) + frame);
    TREEBASE->setMinimumHeight(12 * metrics.height() + frame);
    // Room in the path for forty characters (a folder or two and a
    // calibration's name) with the frame and margins of the field, whose
    // own hint is seventeen 'x' wide.
    PATHOFFILEKLB->setMinimumWidth(
        QFontMetrics(PATHOFFILEKLB->font()).horizontalAdvance(QString(40, '0')) +
        PATHOFFILEKLB->sizeHint().width() -
        QFontMetrics(PATHOFFILEKLB->font()).horizontalAdvance(QString(17, 'x')));
    // Only the width gains from growing (longer names and paths in sight):
    // the height stays what the controls need, so that no empty band opens
    // between the choices and the buttons.
    layout()->activate();
    setFixedHeight(sizeHint().height());
}

void TSETUPKOLIBR::RadioButtonBaseClick() {
    RadioButtonBase->setChecked(true);
    RadioButtonFile->setChecked(false);
}

void TSETUPKOLIBR::RadioButtonFileClick() {
    RadioButtonFile->setChecked(true);
    RadioButtonBase->setChecked(false);
}

void TSETUPKOLIBR::TREEBASEClick() {
    QTreeWidgetItem* node = TREEBASE->currentItem();
    if (!node) return;
    const int tag = node->data(0, kKlbTagRole).toInt();
    if (tag == 0) {
        KLBNAME->setText(node->text(0));
        QTreeWidgetItem* parent = node->parent();
        DEVICENAME->setText(parent && parent->data(0, kKlbTagRole).toInt() == 2 ? parent->text(0)
                                                                                : QString());
    } else if (tag == 2) {
        DEVICENAME->setText(node->text(0));
    }
}

fs::path TSETUPKOLIBR::BrowseStart() const {
    // A path typed in a folder that exists is where the user looks.
    const fs::path typed = Text(PATHOFFILEKLB);
    std::error_code error;
    if (!typed.empty() && fs::is_directory(typed.parent_path(), error)) return typed;
    // Else the calibration base: the device type's folder when it has one.
    const fs::path base = KlbBaseFolder / kKlbFolder;
    const std::string device = Text(DEVICENAME);
    fs::path folder = KlbBaseFolder;
    if (fs::is_directory(base, error)) folder = base;
    if (!device.empty() && !LeavesItsFolder(device) && fs::is_directory(base / device, error))
        folder = base / device;
    // A save proposes the name the base would take.
    const std::string name = Text(KLBNAME);
    if (use_ == KlbFileUse::Save && !name.empty() && !LeavesItsFolder(name))
        return folder / WithKlbExtension(name);
    return folder;
}

void TSETUPKOLIBR::SpeedButton2Click() {
    if (!RadioButtonFile->isChecked()) return;
    // A save takes a name that no file has yet; an open, a file there is.
    const fs::path file =
        use_ == KlbFileUse::Save
            ? Io().saveFile(this, "Сохранить как", BrowseStart(), kCalibrationFileFilter)
            : Io().openFile(this, "Открыть", BrowseStart(), kCalibrationFileFilter);
    // A cancelled browse keeps the path typed before.
    if (file.empty()) return;
    // The save dialog asked about the name as given; one that ".klb" makes
    // into a calibration already there is asked about before it is taken.
    std::error_code error;
    const fs::path written = WithKlbExtension(file.string());
    if (use_ == KlbFileUse::Save && written != file &&
        fs::exists(fs::symlink_status(written, error)) &&
        !Io().askYesNo(this, "Предупреждение", "Файл уже существует. Продолжить ?",
                       YesNoDefault::No))
        return;
    PATHOFFILEKLB->setText(QString::fromStdString(file.string()));
}

QTreeWidgetItem* TSETUPKOLIBR::FindInTree(const std::string& device, const std::string& name,
                                          QTreeWidgetItem** deviceNode) const {
    *deviceNode = Child(TREEBASE->topLevelItem(0), device);
    return Child(*deviceNode, name);
}

void TSETUPKOLIBR::OKBtnClick() {
    std::string path;
    if (RadioButtonFile->isChecked()) {
        path = Text(PATHOFFILEKLB);
    } else {
        const std::string device = Text(DEVICENAME);
        const std::string name = Text(KLBNAME);
        if (LeavesItsFolder(device) || LeavesItsFolder(name)) {
            ShowWarning(this,
                        "Имена прибора и калибровки не могут содержать \"/\" или быть \"..\"");
            return;
        }
        const fs::path base = KlbBaseFolder / kKlbFolder;
        const fs::path folder = device.empty() ? base : base / device;
        path =
            base.string() + (device.empty() ? "" : "/" + device) + (name.empty() ? "" : "/" + name);
        const fs::path file = WithKlbExtension(path);
        QTreeWidgetItem* deviceNode = nullptr;
        const bool inTree = FindInTree(device, WithKlbExtension(name), &deviceNode) != nullptr;
        std::error_code error;
        const bool onDisk = fs::exists(fs::symlink_status(file, error));
        if ((inTree || onDisk) && use_ != KlbFileUse::Open) {
            if (!Io().askYesNo(this, "Предупреждение", "Запись уже существует. Продолжить ?",
                               YesNoDefault::No))
                return;
            if (onDisk) {
                struct stat st {};
                const std::time_t modified = ::stat(file.c_str(), &st) == 0 ? st.st_mtime : 0;
                const fs::path backup =
                    FreeBackupPath(file.parent_path(), KlbBackupName(number_, modified));
                fs::rename(file, backup, error);
                // The old calibration is never lost: without its backup
                // nothing is chosen.
                if (error) {
                    ShowError(this, "Не удалось переименовать " + file.string() + " в " +
                                        backup.string() + ": " + SystemErrorText(error.value()));
                    return;
                }
            }
        }
        if (!device.empty()) fs::create_directories(folder, error);
    }
    KlbFilePath = WithKlbExtension(path);
    chosen_ = true;
    accept();
}
