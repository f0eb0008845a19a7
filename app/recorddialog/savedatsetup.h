#pragma once
// "Сохранение записи прибора": the modal dialog through which every record
// file is placed, read, loaded and exported. Its first half chooses a place,
// a record in the database under "База" of the work folder (area, borehole,
// record) or a free file path; "Продолжить" then runs the body of the
// dialog's mode (recordmodes.h) and hands the path back in ResultPath.
//
// Use: create it with the mode (the start-up already depends on it), for
// the modes that work on a viewer's record (text export, excerpt, LAS
// export) that record, and the options the mode needs (RecordDialogOptions); set the
// caption or the RECORD text, run ShowModal, read ResultPath() and
// Cancelled(), delete it. Without a
// record of its own the dialog works on the record in hand, which its
// start-up and "Продолжить" then set (the instrument's number, the place). A caller of mode 0
// that writes the record itself writes WithRecordExtension(ResultPath): the
// place may already name a record file, and the question before replacing
// one was asked about that same path.
//
// A start-up that talks to the instrument (the link test, the number query)
// runs once the dialog is shown: the start-up wait first, then the exchange
// behind the progress window, so every window keeps painting; "Продолжить"
// is disabled until it has finished, "Закрыть" works throughout and ends it.
// A RECORD text that the caller (or the user) has put in meanwhile is kept.

#include <QTimer>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/modaldialog.h"
#include "recorddialog/ui_savedatsetup.h"
#include "records/devicerecord.h"
#include "records/lasexport.h"
#include "records/recordtree.h"

class DATAFLOAT;
class QTreeWidgetItem;
struct DeviceMemoryRead;

// The wait at the start of the dialog before it talks to the instrument;
// settable for tests.
inline int RecordDialogStartDelayMs = 1500;
// Time-outs of the link test (command 17) and of the number query (command
// 19, or 110 for the ФЕЛ-НМ-АД tools).
inline constexpr int kLinkTestWriteMs = 500;
inline constexpr int kLinkTestReadMs = 3000;
inline constexpr int kNumberWriteMs = 500;
inline constexpr int kNumberReadMs = 1000;
// Asked before a record is written without an area or under an area with
// no borehole.
inline constexpr const char* kNoBoreholeQuestion = "Не указана скважина. Продолжить ?";
inline constexpr const char* kNoAreaQuestion = "Не указана площадь. Продолжить ?";
// The units of an export's step: the seconds of a time index, the
// centimetres of a depth index.
inline constexpr const char* kStepSeconds = "с";
inline constexpr const char* kStepCentimetres = "см";

// What the calling window hands the dialog for its mode.
struct RecordDialogOptions {
    // The calling viewer's range (modes 3, 4, 8); also the range the step
    // buttons divide.
    float rangeBegin = 0;
    float rangeEnd = 0;
    // Start of an excerpt, in minutes of C time (a float would lose minutes).
    double excerptStartTime = 0;
    // Where the viewed record's records lie in its converted dump, when they
    // do not simply follow each other (the viewer's RecordOffsets).
    std::span<const uint32_t> excerptRecordOffsets{};
    // The pressure curve of a text export that carries it.
    DATAFLOAT* pressureCurve = nullptr;
    // The calling view's curve list in list order, ticked or not (LAS export).
    std::vector<LasListedCurve> lasCurves{};
    // The calling window's own part of object names: a viewer's ViewPrefix,
    // the survey window's plan name (depth load, DAT export, LAS export).
    std::string ownerPrefix{};
    // The survey window's decay plan, whose series the DAT export filters.
    std::string curveFilter{};
    // The DAT export: the model of the calling window's record, which picks
    // the layout, and the curve whose elements the frames follow (null: the
    // view's time or depth curve).
    std::string model{};
    DATAFLOAT* indexCurve = nullptr;
    // The elements a DAT or text export covers: the first one written and
    // the one it stops at (not written).
    uint32_t firstElement = 0;
    uint32_t stopElement = 0;
    // A ДОНК-5.2 excerpt: its head, the bytes of the stretch, and the counts
    // and minutes of its first second.
    uint32_t donk52HeadLength = 0;
    uint32_t donk52FirstByte = 0;
    uint32_t donk52LastByte = 0;
    std::array<uint32_t, 4> donk52Counts{};
    float donk52Minutes = 0;
    // The device read (mode 1): the memory read before the place was
    // chosen, which the read keeps instead of reading it (the caller's,
    // outliving the dialog); null: the read reads it.
    DeviceMemoryRead* memoryRead = nullptr;
};

class TSAVEDATSETUP : public TModalDialog, public Ui::TSAVEDATSETUP {
    Q_OBJECT
  public:
    // Stores mode into DialogMode and starts the dialog up with it. record,
    // when given, outlives the dialog.
    explicit TSAVEDATSETUP(uint8_t mode, QWidget* parent = nullptr,
                           const DeviceRecord* record = nullptr,
                           RecordDialogOptions options = {});
    ~TSAVEDATSETUP() override;

    uint8_t Mode() const { return mode_; }
    // The record the mode works on: the caller's, or the record in hand.
    const DeviceRecord& Record() const;
    // The database as shown in TREEBASE.
    const RecordTree& Tree() const { return tree_; }
    const RecordDialogOptions& Options() const { return options_; }

    // The path chosen, as the mode's body left it; empty unless "Продолжить"
    // finished.
    const std::string& ResultPath() const { return resultPath_; }
    // True after "Закрыть"; false once "Продолжить" starts.
    bool Cancelled() const { return cancelled_; }
    // The files at the place that the user has agreed to replace: the one
    // picked in the save dialog of "Обзор" (which asks before it takes an
    // existing file) and the one "Запись уже существует. Продолжить ?" asked
    // about. A caller that writes one of them asks nothing more about it.
    const std::vector<std::string>& AgreedFiles() const { return agreed_; }

    // Shows the step controls of an export over the caller's range: the step
    // (1 unless given) in unit, which the step's label names ("Шаг, с"), and
    // the number of points written at it.
    void ShowStepControls(const char* unit, unsigned step = 1);

    // The handlers, callable by tests and by code that drives the dialog.
    void OKBtnClick();
    void CancelBtnClick();
    void TREEBASEClick();
    void SpeedButton2Click();
    void RadioButtonBaseClick();
    void RadioButtonFileClick();
    void UPDOWNSTEPClick(bool up);

    // Esc and the close box end the dialog as "Закрыть" does.
    void reject() override;

    // False while the start-up has yet to talk to the instrument or is
    // doing so.
    bool StartUpDone() const { return !startUp_; }

    // What the start-up asks the instrument, decided at creation.
    struct StartUpExchange {
        bool linkTest = false;
        bool asksNumber = false;
        bool fel = false;                 // the number query of the ФЕЛ-НМ-АД tools
        bool shortAnswerAllowed = false;  // a short calibration answer is a link too
    };

  protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

  private:
    void FormCreate();
    // The start-up's talk to the instrument and the proposed name.
    void FormStartUp();
    void ProposeRecordName();
    void ShowTree();
    void AddItems(QTreeWidgetItem* parent, const RecordNode& node);
    // Asks before the file the mode writes at path is replaced, unless the
    // user agreed to that in the browse; notes the file agreed to.
    bool ConfirmOverwrite(const std::string& path, bool recordInTree);
    // The points the mode writes at step over the caller's range.
    size_t PointsAtStep(unsigned step) const;
    // Widens the place's fields, and the dialog with them, so that a
    // proposed record name shows whole in the font they have.
    void FitPlaceFields();

    // A body that failed wrote no record at the place "Продолжить" added to
    // the tree: the folders made for it (made, the deepest first) go again
    // where nothing was written into them, and the tree shows the disk.
    void DropUnwrittenPlace(const std::vector<std::filesystem::path>& made);
    // The place chosen into the record in hand, when the dialog works on it.
    void TakePlace(const std::string& area, const std::string& borehole, const std::string& record);
    // The proposal's model: the record's, or the instrument's.
    const std::string& ProposalModel() const;

    uint8_t mode_;
    const DeviceRecord* record_;
    RecordDialogOptions options_;
    std::string resultPath_;
    std::vector<std::string> agreed_;
    // The file "Обзор" returned that existed then: the save dialog asked
    // about it.
    std::string browsedAgreed_;
    bool cancelled_ = false;
    RecordTree tree_;
    std::optional<StartUpExchange> startUp_;
    bool startUpRunning_ = false;
    QTimer startUpTimer_;
    QString recordAtCreation_;
};

// The record dialog of a memory read, a file load or a depth load while it
// is shown, or the nested dialog of one recording of a split memory while
// that is shown (ShowPartDialog puts the outer one back after it); cleared
// when that dialog goes. The program reads it only to put it back; it names
// that window for whoever looks from outside, as the tests do.
extern TSAVEDATSETUP* SAVEDATSETUP;
