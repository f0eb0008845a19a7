#include "base/buttonkeys.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

// Whether a dialog has a push button marked as its default, other than b.
bool HasOtherDefault(const QDialog& dialog, const QPushButton* b) {
    for (const QPushButton* p : dialog.findChildren<QPushButton*>())
        if (p != b && p->window() == &dialog && p->isDefault()) return true;
    return false;
}

class ButtonKeys : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                return PressFocused(watched, *static_cast<QKeyEvent*>(event));
            case QEvent::FocusIn:
                FrameFocused(watched);
                break;
            case QEvent::Polish:
                UnframeOutsideDialogs(watched);
                break;
            default:
                break;
        }
        return false;
    }

  private:
    // Enter (the main keyboard's or the keypad's) on the focused button
    // presses it, as Space does.
    static bool PressFocused(QObject* watched, const QKeyEvent& key) {
        if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
        if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled() || !button->isVisible())
            return false;
        if (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button))
            return false;
        if (key.isAutoRepeat()) return true;
        button->click();
        return true;
    }

    // A push button of a dialog that has a default one takes the frame while
    // it has the focus (Qt gives it back to the default one when the focus
    // leaves the buttons). In a dialog with no default button the focus
    // gives no frame, so that no button becomes the default one for good.
    static void FrameFocused(QObject* watched) {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || button->autoDefault()) return;
        auto* dialog = qobject_cast<QDialog*>(button->window());
        if (dialog && HasOtherDefault(*dialog, button)) button->setAutoDefault(true);
    }

    // Outside a dialog nothing presses a default button on Enter: it keeps
    // no frame.
    static void UnframeOutsideDialogs(QObject* watched) {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && button->isDefault() && !qobject_cast<QDialog*>(button->window()))
            button->setDefault(false);
    }
};

}  // namespace

void InstallButtonKeys() {
    static constexpr const char* kName = "orvik-button-keys";
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly)) return;
    auto* keys = new ButtonKeys(app);
    keys->setObjectName(kName);
    app->installEventFilter(keys);
}
