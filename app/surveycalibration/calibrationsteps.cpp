#include "surveycalibration/calibrationsteps.h"

#include <QHeaderView>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "base/dlgklbtabl.h"
#include "base/inputnumber.h"
#include "base/paramwndklb.h"
#include "base/userio.h"
#include "base/workbook.h"
#include "grafon/datafloat.h"
#include "surveycalibration/labelpairs.h"

std::vector<PairMeans> MeansOfSeries(const std::string& plan, std::string_view text) {
    std::vector<PairMeans> out;
    // An empty text is found in each name and so selects the whole plan. A matching series without
    // a single mean still takes its place in the result.
    for (DATAFLOAT* series : PlanSeries(plan))
        if (series->NameStr().find(text) != std::string::npos)
            out.push_back(LabelPairMeans(*series));
    return out;
}

std::optional<int> AskMeasurementCount(QWidget* parent, const std::string& caption) {
    TInputNumber dialog(parent);
    dialog.setWindowTitle(QString::fromStdString(caption));
    // Emptied once, before the loop, so this code leaves a refused entry in place to be corrected.
    dialog.NUMBER->setText(QString());
    for (;;) {
        if (dialog.ShowModal() != kModalOk) return std::nullopt;
        std::string fault;
        if (const std::optional<int> n = ReadStepCount(dialog.NUMBER->text(), caption, &fault))
            return n;
        ShowWarning(parent, fault);
    }
}

bool EditCalibrationTable(QWidget* parent, KlbGrid& grid, const CellHints& hints) {
    TDlgKlbTabl table(parent);
    table.SetColCount(grid.Columns());
    table.SetRowCount(grid.Rows());
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Columns(); ++c)
            if (!grid.At(c, r).empty()) table.SetCell(c, r, QString::fromStdString(grid.At(c, r)));
    for (const auto& [at, hint] : hints)
        table.SetCellHint(at.first, at.second, QString::fromStdString(hint));
    // A column as wide as its widest text or hint, the heads of column 0
    // among them, and never narrower than the grid's default column.
    table.ensurePolished();
    QHeaderView* columns = table.KlbTabl->horizontalHeader();
    for (int c = 0; c < grid.Columns(); ++c) {
        // Measured before the fit to contents, which can also shrink a column: one that went from
        // 100 to 60 is set back to 100.
        const int given = columns->sectionSize(c);
        table.KlbTabl->resizeColumnToContents(c);
        if (columns->sectionSize(c) < given) columns->resizeSection(c, given);
    }
    // Leaving here, before the copy back, keeps grid as it was on a cancel.
    if (table.ShowModal() != kModalOk) return false;
    // Emptied cells are copied too, so clearing a cell in the dialog clears it in grid.
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Columns(); ++c) grid.Set(c, r, table.Cell(c, r).toStdString());
    return true;
}

std::string GeneralText(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", double(value));
    return text;
}

std::string TruncatedText(float value) {
    // The largest float has 39 digits before the point, so sign and terminator still fit.
    char text[64];
    // + 0.0: a mean just below zero is the code 0, not "-0".
    std::snprintf(text, sizeof text, "%.0f", std::trunc(double(value)) + 0.0);
    return text;
}

std::optional<std::string> FileNumberText(const std::string& text) {
    // Checked first because a number has a nonblank character, which makes both positions below
    // valid. " 2,50 " gives first 1 and last 4, and so "2.50": the digits stay as typed.
    if (!CellNumber(text)) return std::nullopt;
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    std::string out = text.substr(first, last - first + 1);
    for (char& ch : out)
        if (ch == ',') ch = '.';
    return out;
}

bool BeginsWithDigit(const std::string& text) {
    // The cast matters: isdigit is undefined for negative char values, which bytes of Cyrillic
    // text can be. A leading sign or blank gives false.
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text.front()));
}

std::string NotANumberMessage(const std::string& text, int column, int row) {
    return "В таблице не число: \"" + text + "\" (столбец " + std::to_string(column) + ", строка " +
           std::to_string(row) + "). Файл калибровки не изменён.";
}

std::filesystem::path CalibrationFileOf(const std::filesystem::path& basePath) {
    return basePath.string() + ".klb";
}

bool WriteCalibrationFileOrTell(QWidget* parent, const std::filesystem::path& file,
                                KlbWriteKind kind, const std::string& chapter,
                                const std::vector<KlbParagraphText>& paragraphs,
                                const std::vector<std::string>& dropHolding) {
    // WriteCalibrationFile refuses a damaged file as well but returns a bare false; asking here
    // first lets the user see the reason.
    if (kind == KlbWriteKind::InPlace)
        if (const std::optional<std::string> damage = CalibrationFileDamage(file)) {
            ShowWarning(parent, *damage);
            return false;
        }
    if (WriteCalibrationFile(file, kind, chapter, paragraphs, dropHolding)) return true;
    ShowError(parent, "Не удалось записать файл калибровки " + file.string());
    return false;
}

std::string CellReader::Text(int column, int row) {
    if (std::optional<std::string> t = FileNumberText(table_.At(column, row))) return *t;
    Refuse(column, row);
    return {};
}

float CellReader::Number(int column, int row) {
    const std::optional<double> v = CellNumber(table_.At(column, row));
    // Stricter than Text: 1e39 is a valid double but beyond single precision (about 3.4e38), and
    // converting it would be undefined.
    if (v && std::fabs(*v) <= FLT_MAX) return float(*v);
    Refuse(column, row);
    return 0;
}

void CellReader::Refuse(int column, int row) {
    // Only the first refusal is told; later ones must not overwrite its cell position.
    if (failed_) return;
    failed_ = true;
    if (fault_) *fault_ = NotANumberMessage(table_.At(column, row), column, row);
}
