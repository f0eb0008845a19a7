/*
 * Lays out the pressure protocol: a header, the accepted table in boxed cells, and a footer that
 * moves down with the number of pressure steps. The table keeps its orientation, grid column c
 * going to sheet column c + 1, but put takes the row first while KlbGrid::At takes the column
 * first.
 */
#include "surveycalibration/pressureprotocol.h"

#include "base/workbook.h"

void FillPressureProtocol(ExcelWorksheet& s, const KlbGrid& g, int nt, int np,
                          const std::string& model, unsigned number) {
    const int h = nt / 2;
    const std::string no = "№" + std::to_string(number);
    auto put = [&](int row, int column, const std::string& text) {
        s.Cells(row, column).SetValue(text);
    };
    put(1, h + 2, "ПРОТОКОЛ " + model + "  " + no);
    put(2, h + 1, "калибровки давления");
    put(4, 2, "Организация");
    put(6, 2, "Дата проведения калибровки");
    put(8, 2, "Тип и номер прибора");
    put(8, 5, model + " " + no);
    put(10, 2, "Используемое оборудование:");
    put(12, 2, "Результаты калибровки");
    put(14, 1, "Температура (C)");
    BoxCell(s, 14, 1, true, true, true, true);
    put(15, 1, "Давление (МПа)");
    BoxCell(s, 15, 1, true, true, true, true);
    put(15, h + 2, "Единицы АЦП");
    ExcelBorder right = s.Cells(15, nt + 1).Borders(2);
    right.SetLineStyle(1);
    right.SetWeight(xl::kThick);

    // The strips above and below the code block: thick but between columns.
    auto strip = [&](int row, int tableRow) {
        for (int c = 1; c <= nt; ++c) {
            put(row, c + 1, g.At(c, tableRow));
            BoxCell(s, row, c + 1, c == 1, c == nt, true, true);
        }
    };
    strip(14, 0);
    for (int r = 1; r <= np; ++r)
        for (int c = 0; c <= nt; ++c) {
            put(15 + r, c + 1, g.At(c, r));
            // Columns 0 and 1 get the same left-hand flag, which sets the pressures apart from the
            // codes beside them.
            BoxCell(s, 15 + r, c + 1, c <= 1, c == nt, r == 1, r == np);
        }
    // For np = 5 the codes fill rows 16 to 20, and grid row 7 with the Tp codes lands right below
    // them in row 21.
    strip(np + 16, np + 2);
    put(np + 16, 1, "Tp");
    BoxCell(s, np + 16, 1, true, true, true, true);

    put(np + 19, 3, "Заключение");
    put(np + 21, 2, "Аппаратура (тип,№) " + model + " " + no);
    put(np + 25, 2, "исполнитель");
    put(np + 27, 2, "метролог");
}
