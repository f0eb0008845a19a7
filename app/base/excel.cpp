/*
 * Opens a workbook and keeps its first sheet in a shared pointer, through which the cell writers
 * and ExcelBook reach it, so ExcelOpen has to succeed before them.
 */
#include "base/excel.h"

#include "base/userio.h"

std::shared_ptr<ExcelApplication> ExcelApp;
std::shared_ptr<ExcelWorksheet> ExcelSheet;

bool ExcelOpen(const std::string& path, QWidget* parent) {
    ExcelSheet.reset();
    // A new application for every call, as each call started a new process.
    ExcelApp = ExcelApplication::Create();
    if (!ExcelApp) ShowError(parent, kExcelStartFailed);

    ExcelWorkbook* book = nullptr;
    if (ExcelApp) book = path.empty() ? ExcelApp->WorkBooksAdd() : ExcelApp->WorkBooksOpen(path);
    ExcelWorksheet* sheet = book ? book->WorkSheets(1) : nullptr;
    if (!sheet) {
        ShowError(parent, kExcelBookFailed);
        ExcelApp.reset();
        return false;
    }
    // Shares ownership with ExcelApp but points at the sheet, so the application lives while
    // either pointer does.
    ExcelSheet = std::shared_ptr<ExcelWorksheet>(ExcelApp, sheet);
    return true;
}

bool ExcelSetCell(int row, int column, std::string_view text) {
    if (!ExcelSheet) return false;
    return ExcelSheet->Cells(row, column).SetValue(text);
}

bool ExcelSetCell(int row, int column, const char* text) {
    // A string_view must not be built from a null pointer.
    return ExcelSetCell(row, column, std::string_view(text ? text : ""));
}

ExcelWorkbook* ExcelBook() {
    return ExcelSheet ? ExcelSheet->Book() : nullptr;
}
