// Qt's own texts in Russian: the catalogue installed as the program installs
// it at start-up, then the program's real message boxes and file dialog,
// answered by clicking their buttons.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/qttranslation.h"
#include "base/userio.h"
#include "common/support.h"

namespace {

// Runs act on the first visible window of type T once it is shown.
template <class T>
void WhenShown(std::function<void(T&)> act) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* t = qobject_cast<T*>(w);
            if (!t || !t->isVisible()) continue;
            timer->stop();
            timer->deleteLater();
            act(*t);
            return;
        }
    });
    timer->start(5);
}

QStringList ButtonTexts(QMessageBox& box) {
    QStringList texts;
    for (QAbstractButton* b : box.buttons()) texts << b->text().remove('&');
    texts.sort();
    return texts;
}

class QtRussian : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(InstallQtRussian(*qApp), ""); }
    void SetUp() override { ResetIo(); }
    void TearDown() override { ResetIo(); }
};

TEST_F(QtRussian, TheMemoryClearQuestionOffersDaAndNet) {
    QStringList texts;
    QString text;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        texts = ButtonTexts(box);
        text = box.text();
        box.button(QMessageBox::No)->click();
    });
    const bool yes =
        Io().askYesNo(nullptr, "Предупреждение",
                      "Память будет очищена, данные потеряны. Продолжить ?", YesNoDefault::No);
    EXPECT_FALSE(yes);
    EXPECT_EQ(texts, QStringList({"Да", "Нет"})) << texts.join('|').toStdString();
    EXPECT_EQ(text, QString("Память будет очищена, данные потеряны. Продолжить ?"));

    WhenShown<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
    EXPECT_TRUE(Io().askYesNo(nullptr, "Предупреждение", "Продолжить ?", YesNoDefault::Yes));
}

// Qt's own file dialog (not the desktop's): its labels and buttons.
TEST_F(QtRussian, TheFileDialogSpeaksRussian) {
    QStringList labels;
    WhenShown<QFileDialog>([&](QFileDialog& d) {
        for (QLabel* l : d.findChildren<QLabel*>()) labels << l->text().remove('&');
        for (QPushButton* b : d.findChildren<QPushButton*>()) labels << b->text().remove('&');
        d.reject();
    });
    EXPECT_TRUE(Io().openFile(nullptr, "Чтение из файла", {}, "*.dev").empty());
    EXPECT_TRUE(labels.contains("Отмена")) << labels.join('|').toStdString();
    EXPECT_TRUE(labels.contains("Открыть")) << labels.join('|').toStdString();
}

// The dialog's file list in Russian too: a folder's kind and its date, with
// no English month name whatever the system's locale; the program's
// default locale is Russian.
TEST_F(QtRussian, TheFileListSpeaksRussian) {
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
    testsupport::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString((dir.path() / "Данные").string())));
    QStringList row;
    WhenShown<QFileDialog>([&](QFileDialog& d) {
        // The list fills once the folder has been read.
        auto* poll = new QTimer(&d);
        QObject::connect(poll, &QTimer::timeout, [&d, &row, poll] {
            for (QTreeView* view : d.findChildren<QTreeView*>()) {
                QAbstractItemModel* m = view->model();
                const QModelIndex root = view->rootIndex();
                if (!m || m->rowCount(root) == 0 || m->columnCount(root) < 4) continue;
                for (int c = 0; c < 4; ++c)
                    row << m->index(0, c, root).data(Qt::DisplayRole).toString();
                if (row[3].isEmpty()) {
                    row.clear();
                    continue;
                }
                poll->stop();
                d.reject();
                return;
            }
        });
        poll->start(5);
    });
    EXPECT_TRUE(Io().openFile(nullptr, "Чтение из файла", dir.path(), "").empty());
    ASSERT_EQ(row.size(), 4) << row.join('|').toStdString();
    EXPECT_EQ(row[0], QString("Данные"));
    EXPECT_EQ(row[2], QString("Папка"));
    for (const char* month : {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
                              "Nov", "Dec", "AM", "PM"})
        EXPECT_FALSE(row[3].contains(month)) << row[3].toStdString();
    EXPECT_EQ(row[3], QLocale(QLocale::Russian).toString(
                          QFileInfo(QString::fromStdString((dir.path() / "Данные").string()))
                              .lastModified(),
                          QLocale::ShortFormat));
}

// The dialog's sizes read in Russian units: bytes below a kilobyte, then
// two decimals of КБ, МБ (Qt's own would read "KiB", "кБ" or "байты").
TEST_F(QtRussian, TheFileListGivesSizesInRussianUnits) {
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.path() / "a.dev", std::string(100, 'x'));
    testsupport::WriteFileBytes(dir.path() / "b.dev", std::string(1240, 'x'));
    testsupport::WriteFileBytes(dir.path() / "c.dev", std::string(1500000, 'x'));
    QStringList sizes;
    WhenShown<QFileDialog>([&](QFileDialog& d) {
        auto* poll = new QTimer(&d);
        QObject::connect(poll, &QTimer::timeout, [&d, &sizes, poll] {
            for (QTreeView* view : d.findChildren<QTreeView*>()) {
                QAbstractItemModel* m = view->model();
                const QModelIndex root = view->rootIndex();
                if (!m || m->rowCount(root) < 3 || m->columnCount(root) < 2) continue;
                QStringList row;
                for (int r = 0; r < 3; ++r)
                    row << m->index(r, 1, root).data(Qt::DisplayRole).toString();
                if (row.contains(QString())) continue;
                sizes = row;
                poll->stop();
                d.reject();
                return;
            }
        });
        poll->start(5);
    });
    EXPECT_TRUE(Io().openFile(nullptr, "Чтение из файла", dir.path(), "").empty());
    sizes.sort();
    EXPECT_EQ(sizes, QStringList({"1,21 КБ", "1,43 МБ", "100 байт"}))
        << sizes.join('|').toStdString();
}

// The file dialog opens with whole names and dates: each column of its list
// is as wide as the texts it shows, and a long record name leaves the size,
// kind and date in sight beside it.
TEST_F(QtRussian, TheFileListShowsWholeNamesAndDates) {
    testsupport::TempDir dir;
    const std::string name =
        "ФЕЛ-НМ-АД№1234(16.12.2026 13_45_00) катушки БД и МД, скважина 17.dat";
    testsupport::WriteFileBytes(dir.path() / name, "x");
    QStringList texts;
    std::vector<int> widths, needed;
    int shown = 0;  // the width the list shows without scrolling
    WhenShown<QFileDialog>([&](QFileDialog& d) {
        auto* poll = new QTimer(&d);
        bool arrived = false;
        QObject::connect(poll, &QTimer::timeout, [&, poll, arrived]() mutable {
            for (QTreeView* view : d.findChildren<QTreeView*>()) {
                QAbstractItemModel* m = view->model();
                const QModelIndex root = view->rootIndex();
                if (!view->isVisible() || !m || m->rowCount(root) == 0 ||
                    m->index(0, 3, root).data().toString().isEmpty())
                    continue;
                // The list lays its columns out on the events the row's
                // arrival queued: they are measured at the next tick, after
                // those.
                if (!arrived) {
                    arrived = true;
                    return;
                }
                const QFontMetrics metrics(view->font());
                shown = view->viewport()->width();
                for (int c = 0; c < 4; ++c) {
                    const QString text = m->index(0, c, root).data().toString();
                    texts << text;
                    widths.push_back(view->columnWidth(c));
                    // The name column also holds the file's icon.
                    needed.push_back(metrics.horizontalAdvance(text) +
                                     (c == 0 ? view->iconSize().width() : 0));
                }
                poll->stop();
                d.reject();
                return;
            }
        });
        poll->start(5);
    });
    EXPECT_TRUE(Io().openFile(nullptr, "Чтение из файла", dir.path(), "").empty());
    ASSERT_EQ(texts.size(), 4) << texts.join('|').toStdString();
    EXPECT_EQ(texts[0], QString::fromStdString(name));
    for (int c = 0; c < 4; ++c)
        EXPECT_GE(widths[size_t(c)], needed[size_t(c)]) << texts[c].toStdString();
    EXPECT_LE(widths[0] + widths[1] + widths[2] + widths[3], shown);
}

}  // namespace

// The file dialog offers the program's own name filters and names each of
// its files by the program's type, not the desktop's (which takes ".klb" for
// a MATLAB file): a calibration's choice lists only calibrations, a dialog
// given no filter every kind of file the program opens, the proposed
// file's kind chosen.
TEST_F(QtRussian, TheFileDialogGivesTheProgramsFiltersAndTypes) {
    testsupport::TempDir dir;
    for (const char* name : {"ЛОФ3.klb", "rec.dev", "rec.LAS", "path.bih", "notes.xyz"})
        testsupport::WriteFileBytes(dir.path() / name, "x");
    const struct {
        const char* filter;
        const char* proposed;  // in the folder; empty for the folder itself
        const char* chosen;
        QStringList rows;  // "name: type", sorted
    } cases[] = {
        {kCalibrationFileFilter, "", "Калибровка (*.klb)", {"ЛОФ3.klb: Калибровка"}},
        {"", "new.klb", "Калибровка (*.klb)", {"ЛОФ3.klb: Калибровка"}},
        {"",
         "",
         "Файлы программы (*.dev *.klb *.las *.dat *.bih *.dep *.txt)",
         {"path.bih: Глубина", "rec.LAS: Данные LAS", "rec.dev: Запись прибора",
          "ЛОФ3.klb: Калибровка"}},
        {"", "rec.dev", "Запись прибора (*.dev)", {"rec.dev: Запись прибора"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " / " + c.proposed);
        const std::unique_ptr<QFileDialog> d = BuildFileDialog(
            nullptr, "Открыть", *c.proposed ? dir.path() / c.proposed : dir.path(), c.filter,
            false);
        EXPECT_EQ(d->selectedNameFilter().toStdString(), c.chosen);
        EXPECT_EQ(d->nameFilters().back().toStdString(), "Все файлы (*)");
        d->show();
        QTreeView* view = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QTreeView* v : d->findChildren<QTreeView*>())
                if (v->isVisible() && v->model() && v->model()->rowCount(v->rootIndex()) > 0)
                    view = v;
            return view && view->model()->rowCount(view->rootIndex()) == c.rows.size();
        }));
        QStringList rows;
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r)
            rows << view->model()->index(r, 0, root).data().toString() + ": " +
                        view->model()->index(r, 2, root).data().toString();
        rows.sort();
        EXPECT_EQ(rows, c.rows) << rows.join('|').toStdString();
    }
}
