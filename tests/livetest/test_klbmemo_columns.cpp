// The calibration table of the gauge window as the user sees it: the
// columns of the memo stand under their heads, "Температура датчика
// давления" apart from "Давление при 0.00 °C".

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include "grafon/datafloat.h"
#include "testdev_support.h"

namespace {

using namespace testdev;

TEST_F(GaugeWindowTest, CalibrationTableColumnsStandUnderTheirHeads) {
    Open("keb4-memory", "КЕБ4");
    DeleteCalibrationSeries();
    for (const char* name : {"ТемператураДавления&KOLIBR", "Давление0.00&KOLIBR"}) {
        DATAFLOAT* d = new_DATAFLOAT(name, 16, nullptr);
        const float value = 20.5f;
        d->SetData(&value, 101);
    }
    window->FormPaint();
    const QString text = window->MEMOKLB->toPlainText();
    const QStringList lines = text.split(QRegularExpression("[\r\n\u2029]"), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << text.toStdString();
    EXPECT_TRUE(lines[0].contains(
        QRegularExpression("^Температура датчика давления +\\|Давление при 0\\.00 °C +\\|")))
        << text.toStdString();
    // Every '|' of the point line stands where the head line's does, in the
    // font the memo lays its text out in.
    const QFontMetrics fm(window->MEMOKLB->font());
    auto bars = [&](const QString& line) {
        std::vector<int> at;
        for (int i = 0; i < line.size(); ++i)
            if (line[i] == '|') at.push_back(fm.horizontalAdvance(line.left(i)));
        return at;
    };
    for (const QString& line : lines) EXPECT_EQ(bars(line), bars(lines[0])) << line.toStdString();
    DeleteCalibrationSeries();
}

}  // namespace
