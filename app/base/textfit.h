#pragma once
// Sizes that follow the texts they hold, measured with the widget's font, so
// that no key, name or caption is cut whatever the font or screen.

#include <QString>

class QMessageBox;
class QTableWidget;
class QTreeWidget;
class QWidget;

// The width a window needs for its caption to show whole in a title bar: the
// caption in the application's font, with room for the window icon and the
// title bar's buttons (measured in lines of that font).
int CaptionWidth(const QString& caption);

// Fixes a dialog that gains nothing from growing at the size its layout asks
// for, widened so that its whole caption shows.
void FixSizeWithCaption(QWidget& dialog);

// Keeps a window at least as wide as its caption needs (and as its layout
// asks), whatever caption it is given: from now on, each time it shows and
// each time its caption changes; it only grows.
void KeepCaptionWhole(QWidget& window);

// Widens a message box (before it is shown) so that its caption shows whole.
void FitCaption(QMessageBox& box);

// A two-column (key, value) list: the key column as wide as its longest key,
// the value column as wide as its longest value (and at least widthOfValue),
// and the list as wide as both; it only grows, so a list being filled does
// not jump back and forth.
void FitKeyValueList(QTableWidget* list, const QString& widthOfValue = QString());

// A tree whose one column grows with its widest item (a horizontal scroll bar
// appears instead of eliding), each item telling its full text as a tooltip.
void FitTreeColumn(QTreeWidget* tree);
