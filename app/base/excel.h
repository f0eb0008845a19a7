#pragma once
// The shared entry points of the spreadsheet exports: ExcelOpen makes a new
// workbook (the application object in ExcelApp, its first sheet in
// ExcelSheet), ExcelSetCell writes one cell of that sheet. Everything else an
// export does (formats, charts, Visible, SaveAs) it does on these two objects;
// it releases both (reset) when done.

#include <memory>
#include <string>
#include <string_view>

#include "base/workbook.h"

class QWidget;

// The workbook ExcelOpen makes, which ExcelSetCell and its callers fill
// until it is saved: process-wide as the program's one open workbook.
// The application object of the last successful ExcelOpen; empty before.
extern std::shared_ptr<ExcelApplication> ExcelApp;
// Sheet 1 of the workbook made by the last successful ExcelOpen; empty before.
// It keeps the application (and so its workbook) alive on its own.
extern std::shared_ptr<ExcelWorksheet> ExcelSheet;

// An empty path makes a new workbook. Workbooks on disk cannot be opened (the
// writer does not read them). On failure the user has been told (one or both
// of the two messages of the spreadsheet), both objects are empty and the
// result is false, so the caller drops its export.
bool ExcelOpen(const std::string& path, QWidget* parent = nullptr);

// Cell (row, column) of ExcelSheet, counting from 1, gets text (a null text
// writes an empty cell; a text that reads fully as a number is written as that
// number). False when there is no sheet or the cell lies outside it.
bool ExcelSetCell(int row, int column, const char* text);
bool ExcelSetCell(int row, int column, std::string_view text);

// The workbook behind ExcelSheet (WorkBooks(1) of ExcelApp), or null.
ExcelWorkbook* ExcelBook();

inline constexpr const char* kExcelStartFailed =
    "Невозможно открыть Microsoft Excel! Возможно этого приложения на компьютере не установлено.";
inline constexpr const char* kExcelBookFailed = "Ошибка открытия книги Microsoft Excel!";
