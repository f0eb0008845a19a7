#pragma once
// "Калибровки прибора": chooses the ".klb" file of a save or a load, in the
// calibration base (KlbBaseFolder/"Колибровки"/<device type>/<name>) or as
// a free path, and puts it into KlbFilePath. It proposes the device type
// <model> and the name "<model>(<number>)" of the instrument it is opened
// for, the number whole. For a save an existing file is asked about and, on
// "Да", renamed to a backup "old<number>(<stamp>).klb" beside it, so the
// save starts a new file and the old calibration stays; for an open nothing
// is asked. "Обзор", enabled under "Файл", asks where to save ("Сохранить
// как", which asks itself before it takes an existing file) or which file to
// open, starting in the calibration base. "Продолжить" ends with result 1 and
// Chosen(); "Закрыть" and the close box end with 2 and leave KlbFilePath as
// it was. The process's current folder is never changed.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

#include "base/modaldialog.h"
#include "base/ui_setupkolibr.h"

class QTreeWidgetItem;

// The kind of a tree node, kept in its data under this role: 0 a ".klb"
// file, 1 the root (the first folder of the base), 2 a device-type folder,
// 3 and more deeper folders.
inline constexpr int kKlbTagRole = Qt::UserRole;

// Adds the folders and ".klb" files of folder beneath parent (or at the top
// level, where the first folder becomes the root of all that follows;
// "Колибровки" is taken first, and shown as "Калибровки"), recursively. "База" and "Database" are left
// out. A folder that cannot be listed adds nothing.
void FillKlbTree(const std::filesystem::path& folder, QTreeWidget* tree, QTreeWidgetItem* parent);

// "old%u(%s).klb" of the instrument number and the date stamp of when.
std::string KlbBackupName(unsigned number, std::time_t when);

// What the chosen file is for.
enum class KlbFileUse : uint8_t { Save, Open };

class TSETUPKOLIBR : public TModalDialog, public Ui::TSETUPKOLIBR {
    Q_OBJECT
  public:
    // For the instrument of the live-test windows: DeviceModelName and
    // DeviceNumber.
    explicit TSETUPKOLIBR(KlbFileUse use = KlbFileUse::Save, QWidget* parent = nullptr);
    // For the instrument model №number (a survey window's own).
    TSETUPKOLIBR(KlbFileUse use, const std::string& model, unsigned number,
                 QWidget* parent = nullptr);
    ~TSETUPKOLIBR() override;

    // Whether "Продолжить" set KlbFilePath.
    bool Chosen() const { return chosen_; }

    void RadioButtonBaseClick();
    void RadioButtonFileClick();
    void TREEBASEClick();
    void SpeedButton2Click();
    void OKBtnClick();

  private:
    void FormCreate();
    // The least size at which the tree and the path read whole; a height
    // the window keeps.
    void FitToContents();
    // Where "Обзор" opens: the path typed, else the calibration base's folder
    // of the device type (or the base), with the proposed name for a save.
    std::filesystem::path BrowseStart() const;
    // The file node of the tree for the device type and the compare name.
    QTreeWidgetItem* FindInTree(const std::string& device, const std::string& name,
                                QTreeWidgetItem** deviceNode) const;
    KlbFileUse use_;
    std::string model_;
    unsigned number_;
    bool chosen_ = false;
};
