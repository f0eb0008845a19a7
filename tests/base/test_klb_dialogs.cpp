// The two dialogs of the pressure calibration: their layout as the callers
// rely on it, the table's cells, and the reading of the step counts.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTableWidget>

#include "base/dlgklbtabl.h"
#include "base/paramwndklb.h"
#include "common/dialog_script.h"

TEST(KlbDialogs, StepDialog) {
    TPARAMWNDKLB d;
    EXPECT_EQ(d.windowTitle(), "Параметры калибровки давления");
    EXPECT_EQ(d.size(), QSize(407, 119));
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    EXPECT_TRUE(d.LabelStepT->text().isEmpty());
    EXPECT_TRUE(d.LabelStepP->text().isEmpty());
    EXPECT_EQ(d.findChild<QLabel*>("LabelStepTLabel")->text(), "Шагов по температуре");
    EXPECT_EQ(d.findChild<QLabel*>("LabelStepPLabel")->text(), "Шагов по давлению");
    EXPECT_EQ(d.OKBtn->text(), "Продолжить");
    EXPECT_EQ(d.CancelBtn->text(), "Отменить");
    {
        DialogScript script({StepCounts("3", "5"), Press("CancelBtn")});
        EXPECT_EQ(d.ShowModal(), kModalOk);
        EXPECT_EQ(d.LabelStepT->text(), "3");
        EXPECT_EQ(d.ShowModal(), kModalCancel);
    }
}

TEST(KlbDialogs, TableDialog) {
    TDlgKlbTabl d;
    EXPECT_EQ(d.windowTitle(), "Данные калибровки");
    EXPECT_EQ(d.size(), QSize(711, 471));
    EXPECT_EQ(d.KlbTabl->size(), QSize(681, 385));
    EXPECT_FALSE(d.KlbTabl->horizontalHeader()->isVisible());
    EXPECT_FALSE(d.KlbTabl->verticalHeader()->isVisible());
    EXPECT_EQ(d.KlbTabl->selectionMode(), QAbstractItemView::ContiguousSelection);
    d.SetColCount(3);
    d.SetRowCount(0);
    EXPECT_EQ(d.ColCount(), 3);
    EXPECT_EQ(d.RowCount(), 1);
    d.SetRowCount(4);
    d.SetCell(2, 3, "1480");
    d.SetCell(3, 0, "outside");
    d.SetCell(2, 3, "1490");
    EXPECT_EQ(d.Cell(2, 3), "1490");
    EXPECT_EQ(d.KlbTabl->item(3, 2)->text(), "1490");  // (column, row)
    EXPECT_EQ(d.Cell(0, 0), "");
    EXPECT_EQ(d.Cell(3, 0), "");
    {
        DialogScript script({[](QDialog& dialog) {
            auto* grid = dialog.findChild<QTableWidget*>("KlbTabl");
            grid->setItem(1, 0, new QTableWidgetItem("0,1"));
            Click(dialog, "OKBtn");
        }});
        EXPECT_EQ(d.ShowModal(), kModalOk);
    }
    EXPECT_EQ(d.Cell(0, 1), "0,1");
}

// The first nine characters as a whole number with a sign, blanks around it;
// anything else, and counts outside 1 .. 1000, refused naming the field.
TEST(KlbDialogs, StepCounts) {
    const struct {
        const char* text;
        std::optional<int> count;
    } cases[] = {
        {"5", 5},     {" 12 ", 12},  {"+3", 3},        {"1000", 1000},    {"0", {}},
        {"-2", {}},   {"", {}},      {"два", {}},      {"5x", {}},        {"2.5", {}},
        {"1001", {}}, {"70000", {}}, {"000000004", 4}, {"0000000045", 4}, {"4         9", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string fault;
        EXPECT_EQ(ReadStepCount(QString::fromUtf8(c.text), "Шагов по давлению", &fault), c.count);
        EXPECT_EQ(fault.empty(), c.count.has_value());
        if (!c.count) {
            EXPECT_NE(fault.find("Шагов по давлению"), std::string::npos);
        }
    }
}
