/*
 * Runs the check list of curves and the small editor for one of its lines. Text and check state
 * live in the list widget itself, while ListedCurves runs beside it by line number. A double click
 * splits the line into words, has them edited in a nested dialog and joins them again, so the
 * line's text is the only store of the edited fields.
 */
#include "base/savagldlg.h"

#include <sstream>

#include "base/aglfile.h"
#include "base/ui_rencurvagl.h"
#include "base/ui_savagldlg.h"
#include "base/userio.h"

TRENCURVAGL::TRENCURVAGL(QWidget* parent)
    : TModalDialog(parent), ui_(std::make_unique<Ui::TRENCURVAGL>()) {
    ui_->setupUi(this);
    NameCurve = ui_->NameCurve;
    TYPECURVE = ui_->TYPECURVE;
    TYPEREC = ui_->TYPEREC;
    connect(ui_->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the unique_ptr needs the complete form class to delete it, and the header
// only declares that class.
TRENCURVAGL::~TRENCURVAGL() = default;

TSAVAGLDLG::TSAVAGLDLG(bool editAllowed, QWidget* parent)
    : TModalDialog(parent),
      EditAllowed(editAllowed ? 1 : 0),
      ui_(std::make_unique<Ui::TSAVAGLDLG>()) {
    ui_->setupUi(this);
    setFixedSize(512, 276);
    LISTSAVAGL = ui_->LISTSAVAGL;
    OKBtn = ui_->OKBtn;
    CancelBtn = ui_->CancelBtn;
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (!NothingCheckedText.empty() && !AnyChecked()) {
            ShowWarning(this, NothingCheckedText);
            return;
        }
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(LISTSAVAGL, &QListWidget::itemDoubleClicked, this, [this] { LISTSAVAGLDblClick(); });
}

TSAVAGLDLG::~TSAVAGLDLG() = default;

void TSAVAGLDLG::AddCurve(DATA* curve, const std::string& text) {
    // Matches the vector to the lines present, so the curve lands at the number of the line about
    // to be added. With three lines it becomes entry 3, and the resize to 4 in AddLine then keeps
    // it.
    ListedCurves.resize(size_t(LISTSAVAGL->count()));
    ListedCurves.push_back(curve);
    AddLine(text);
}

void TSAVAGLDLG::AddLine(const std::string& text) {
    ListedCurves.resize(size_t(LISTSAVAGL->count()) + 1);
    // Giving the list as parent appends the item and hands over its ownership, so it is not
    // deleted here.
    auto* item = new QListWidgetItem(QString::fromStdString(text), LISTSAVAGL);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Qt draws the check box only once a check state has been set; the flag alone does not show
    // it.
    item->setCheckState(Qt::Unchecked);
}

bool TSAVAGLDLG::Checked(int line) const {
    // A line number outside the list yields a null item, which counts as unchecked.
    const QListWidgetItem* item = LISTSAVAGL->item(line);
    return item && item->checkState() == Qt::Checked;
}

bool TSAVAGLDLG::AnyChecked() const {
    for (int i = 0; i < LISTSAVAGL->count(); ++i)
        if (Checked(i)) return true;
    return false;
}

std::string TSAVAGLDLG::LineText(int line) const {
    const QListWidgetItem* item = LISTSAVAGL->item(line);
    return item ? item->text().toStdString() : std::string();
}

void TSAVAGLDLG::LISTSAVAGLDblClick() {
    QListWidgetItem* item = LISTSAVAGL->currentItem();
    if (EditAllowed != 1 || !item || item->checkState() != Qt::Checked) return;
    std::vector<std::string> words = SplitAglLine(item->text().toStdString());
    // A line may hold fewer or more than three words. Missing ones become empty and extra ones are
    // dropped, so the three indexes below exist.
    words.resize(3);
    TRENCURVAGL editor(this);
    editor.NameCurve->setText(QString::fromStdString(words[0]));
    editor.TYPECURVE->setEditText(QString::fromStdString(words[1]));
    editor.TYPEREC->setEditText(QString::fromStdString(words[2]));
    if (editor.ShowModal() != kModalOk) return;
    // A blank inside a field would split it when the line is read back.
    auto field = [](const QString& text) {
        // Trims the ends and shrinks inner runs of blanks to one before replacing them: " my
        // curve " becomes "my_curve".
        return text.simplified().replace(' ', '_').left(127).toStdString();
    };
    item->setText(QString::fromStdString(AglListLine(field(editor.NameCurve->text()),
                                                     field(editor.TYPECURVE->currentText()),
                                                     field(editor.TYPEREC->currentText()))));
}

std::vector<std::string> SplitAglLine(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    // Extraction skips leading blanks, so runs of them make no empty words and a blank line gives
    // an empty vector.
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}
