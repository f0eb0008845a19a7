#include "base/textfit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLayout>
#include <QMessageBox>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <algorithm>

namespace {

// Room around a cell's text: the style's margins on both sides and a little air.
int CellPadding(const QWidget* w) {
    const int margin = w->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    return 2 * margin + QFontMetrics(w->font()).averageCharWidth();
}

int TextAdvance(const QFontMetrics& fm, const QString& text) {
    return fm.horizontalAdvance(text);
}

}  // namespace

int CaptionWidth(const QString& caption) {
    const QFontMetrics fm(QApplication::font());
    // Title bars commonly print the caption in bold.
    QFont bold = QApplication::font();
    bold.setBold(true);
    // Icon, minimise, maximise and close buttons, and the frame: about two
    // lines of text each.
    return TextAdvance(QFontMetrics(bold), caption) + 10 * fm.height();
}

void FixSizeWithCaption(QWidget& dialog) {
    if (dialog.layout()) dialog.layout()->activate();
    const QSize asked = dialog.sizeHint();
    dialog.setFixedSize(std::max(asked.width(), CaptionWidth(dialog.windowTitle())),
                        asked.height());
}

namespace {

void WidenForCaption(QWidget& window) {
    int need = CaptionWidth(window.windowTitle());
    if (window.minimumWidth() >= need) return;
    // A least width set on a window stands in for its layout's: keep that too.
    if (const QLayout* l = window.layout()) need = std::max(need, l->totalMinimumSize().width());
    if (window.maximumWidth() < need) window.setMaximumWidth(need);
    window.setMinimumWidth(need);
}

// Widens its window when it shows and when its caption changes.
class CaptionWatch : public QObject {
  public:
    explicit CaptionWatch(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show || e->type() == QEvent::WindowTitleChange)
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible()) WidenForCaption(*w);
        return false;
    }
};

}  // namespace

void KeepCaptionWhole(QWidget& window) {
    new CaptionWatch(window);
}

void FitCaption(QMessageBox& box) {
    // A message box lays itself out from its texts and ignores a minimum
    // width set on it; a spacer across its grid is the width it keeps.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    grid->addItem(new QSpacerItem(CaptionWidth(box.windowTitle()), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

void FitKeyValueList(QTableWidget* list, const QString& widthOfValue) {
    if (!list || list->columnCount() < 2) return;
    const int pad = CellPadding(list);
    int widths[2] = {0, 0};
    for (int r = 0; r < list->rowCount(); ++r)
        for (int c = 0; c < 2; ++c)
            if (const QTableWidgetItem* item = list->item(r, c)) {
                // An item without a font of its own shows in the list's.
                const QFontMetrics fm(item->data(Qt::FontRole).isValid() ? item->font()
                                                                         : list->font());
                widths[c] = std::max(widths[c], TextAdvance(fm, item->text()) + pad);
            }
    if (!list->horizontalHeader()->isHidden()) {
        const QFontMetrics fm(list->horizontalHeader()->font());
        for (int c = 0; c < 2; ++c)
            if (const QTableWidgetItem* h = list->horizontalHeaderItem(c))
                widths[c] = std::max(widths[c], TextAdvance(fm, h->text()) + 2 * pad);
    }
    widths[1] = std::max(widths[1], TextAdvance(QFontMetrics(list->font()), widthOfValue) + pad);
    for (int c = 0; c < 2; ++c)
        if (list->columnWidth(c) < widths[c]) list->setColumnWidth(c, widths[c]);
    const int frame = 2 * list->frameWidth();
    const int header =
        list->verticalHeader()->isHidden() ? 0 : list->verticalHeader()->sizeHint().width();
    const int scroll = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    const int needed = frame + header + list->columnWidth(0) + list->columnWidth(1) + scroll;
    if (list->minimumWidth() < needed) {
        list->setMinimumWidth(needed);
        list->setMaximumWidth(needed);
    }
}

void FitTreeColumn(QTreeWidget* tree) {
    if (!tree) return;
    tree->setTextElideMode(Qt::ElideNone);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) (*it)->setToolTip(0, (*it)->text(0));
}
