#pragma once
// Windows as the user sizes them: at their least size (as small as they can
// be dragged) and at the size of a maximized window, with the texts their
// plots print then.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "grafon/planshetwindows98hnd.h"

namespace layout {

// The size a maximized window takes on a common screen, less its frame.
inline const QSize kMaximized(1920, 1030);

// The window shown at its least size and laid out.
inline void ShowAtLeastSize(QWidget& w) {
    w.setWindowState(Qt::WindowNoState);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.resize(w.minimumSize());
    QApplication::processEvents();
}

// The window grown to the size of a maximized one and laid out.
inline void Grow(QWidget& w) {
    w.resize(kMaximized);
    QApplication::processEvents();
}

// The texts the surface prints while paint runs.
template <class Paint>
std::vector<PLANSHETWINDOWS98HND::PrintedText> TextsOfPaint(PLANSHETWINDOWS98HND* surface,
                                                            Paint paint) {
    std::vector<PLANSHETWINDOWS98HND::PrintedText> texts;
    surface->RecordTexts(&texts);
    paint();
    surface->RecordTexts(nullptr);
    return texts;
}

// What a paint leaves on the surface: of the texts printed into one box
// (a pass that lays the legends out, then the one that fills them) the
// last, in the order they were printed.
inline std::vector<PLANSHETWINDOWS98HND::PrintedText> FinalTexts(
    const std::vector<PLANSHETWINDOWS98HND::PrintedText>& texts) {
    std::vector<PLANSHETWINDOWS98HND::PrintedText> out;
    for (size_t i = 0; i < texts.size(); ++i) {
        bool later = false;
        for (size_t j = i + 1; j < texts.size() && !later; ++j)
            later = texts[j].box == texts[i].box;
        if (!later) out.push_back(texts[i]);
    }
    return out;
}

// Whether a text was printed whole, exactly as given.
inline bool Printed(const std::vector<PLANSHETWINDOWS98HND::PrintedText>& texts,
                    const std::string& text) {
    for (const auto& t : texts)
        if (t.text == text && !t.ink.isEmpty()) return true;
    return false;
}

// The time labels among the texts printed: "00:00:02:30", "14:30:00" (over
// its date), "00:01:12".
inline int TimeLabels(const std::vector<PLANSHETWINDOWS98HND::PrintedText>& texts) {
    const QRegularExpression time("^ *\\d+(:\\d\\d)+ *$");
    int labels = 0;
    for (const auto& t : texts)
        labels += !t.ink.isEmpty() && time.match(QString::fromStdString(t.text)).hasMatch();
    return labels;
}

// A label stands by its field: on the field's row and at most gap points
// before it, or above it and at most gap points over it.
inline void ExpectBeside(const QWidget* label, const QWidget* field, int gap) {
    const QRect l(label->mapTo(label->window(), QPoint()), label->size());
    const QRect f(field->mapTo(field->window(), QPoint()), field->size());
    const bool before = l.bottom() >= f.top() && l.top() <= f.bottom() && l.right() <= f.left() &&
                        f.left() - l.right() <= gap;
    const bool above = l.bottom() <= f.top() && f.top() - l.bottom() <= gap &&
                       l.right() >= f.left() && l.left() <= f.right();
    EXPECT_TRUE(before || above) << label->objectName().toStdString() << " at " << l.x() << ','
                                 << l.y() << ' ' << l.width() << 'x' << l.height() << ", "
                                 << field->objectName().toStdString() << " at " << f.x() << ','
                                 << f.y() << ' ' << f.width() << 'x' << f.height();
}

// A dialog that gains nothing from growing keeps its size when it is told
// to grow: its least and its largest size are the size its layout asks for
// (which a window manager also takes as "not to be maximized").
inline void ExpectKeepsItsSize(QDialog& d) {
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QApplication::processEvents();
    const QSize own = d.size();
    EXPECT_EQ(own, d.sizeHint());
    EXPECT_EQ(d.minimumSize(), own);
    EXPECT_EQ(d.maximumSize(), own);
    Grow(d);
    EXPECT_EQ(d.size(), own);
}

}  // namespace layout
