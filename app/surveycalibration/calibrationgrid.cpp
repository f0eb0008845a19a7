/*
 * Builds the calibration grid as texts and carries it to and from the widget. GridOfFile and
 * GridOfImage arrange a loaded file or a parsed image as a GridLayout, which CalibrationGridCells
 * turns into cells for ShowGrid to write. The layout holds pointers into the caller's tables, not
 * copies, so those tables must stay alive and unchanged until the cells are built. GridShown goes
 * the other way and gives the widget's texts in the same form.
 */
#include "surveycalibration/calibrationgrid.h"

#include <QTableWidget>
#include <algorithm>
#include <cstdio>

namespace {

// The format must take exactly one double; snprintf cuts a longer text to 63 bytes.
std::string Format(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Rows below the pressure points each family keeps.
int ExtraRows(ImageFamily family) {
    switch (family) {
        case ImageFamily::Lof3S:
            return 4;
        case ImageFamily::Keb:
            return 7;
        default:
            return 14;
    }
}

}  // namespace

std::string GridCells::At(int column, int row) const {
    const auto it = cells.find({column, row});
    return it == cells.end() ? std::string() : it->second;
}

// The pressure pointers must not be null, while a one-dimensional table without points is skipped
// and takes no rows. With m = 10 the first such table stands in rows 12 and 13 and the next one
// present starts at row 15.
GridCells CalibrationGridCells(ImageFamily family, const GridLayout& l) {
    GridCells g;
    const int n = int(l.pressure.size());
    const int m = int(l.m);
    g.rows = m + ExtraRows(family);
    g.columns = n + 1;
    // A Veron table may hold more points than there are pressure tables, so the grid widens to the
    // longest: the label, its points and one spare column. For the other families the width stays
    // n + 1.
    if (family == ImageFamily::Veron)
        for (const GridTable& t : l.tables)
            if (t.points) g.columns = std::max(g.columns, int(t.points->size()) + 2);
    // Texts outside the grid are dropped here, so the loops below need no bounds of their own.
    auto set = [&](int c, int r, std::string text) {
        if (c < g.columns && r < g.rows) g.cells[{c, r}] = std::move(text);
    };
    set(0, 0, "P\\T");
    for (int k = 0; k < n; ++k) {
        if (size_t(k) < l.headings.size()) set(k + 1, 0, l.headings[k]);
        const CalibrationPoints& p = *l.pressure[k];
        for (int r = 0; r < m && size_t(r) < p.size(); ++r)
            set(k + 1, r + 1, Format("%.0f", p[r].Code));
    }
    if (n > 0)
        for (int r = 0; r < m && size_t(r) < l.pressure[0]->size(); ++r)
            set(0, r + 1, Format("%.4f, МПа", (*l.pressure[0])[r].Value));
    int row = m + 2;
    for (const GridTable& t : l.tables) {
        if (!t.points) continue;
        set(0, row, t.label);
        for (size_t j = 0; j < t.points->size(); ++j) {
            set(int(j) + 1, row, Format(t.valueFormat, (*t.points)[j].Value));
            set(int(j) + 1, row + 1, Format(t.codeFormat, (*t.points)[j].Code));
        }
        row += 3;
    }
    return g;
}

GridCells GridOfFile(ImageFamily family, const ImageCalibration& c) {
    GridLayout l;
    for (const PressureTable& p : c.pressure) {
        l.pressure.push_back(&p.Points);
        std::string heading;
        if (family == ImageFamily::Veron) {
            // A raw key is a code, turned into a temperature through the T table; if that gives no
            // value, the key itself is shown.
            float t = p.Key;
            if (c.rawKeys && c.t)
                if (const std::optional<float> v = ConvertByCalibration(*c.t, p.Key)) t = *v;
            heading = Format("%.2f, °C", t);
        } else if (c.rawKeys) {
            char text[32];
            // The key is cut to 16 bits, as codes of the T table are when packed: 70000 shows as
            // 4464.
            std::snprintf(text, sizeof text, "%u, ед", unsigned(uint16_t(int64_t(p.Key))));
            heading = text;
        } else {
            heading = Format("%.2f, °C", p.Key);
        }
        l.headings.push_back(heading);
    }
    l.m = c.pressure.empty() ? 0 : c.pressure.front().Points.size();
    const CalibrationPoints* t = c.t ? &*c.t : nullptr;
    switch (family) {
        case ImageFamily::Lof3S:
            l.tables = {{"Тp", t}};
            break;
        case ImageFamily::Keb:
            l.tables = {{"ТP", t}, {"Т", c.kebT ? &*c.kebT : nullptr}};
            break;
        default:
            l.tables = {{"ТP", t},
                        {"Т", c.a ? &*c.a : nullptr},
                        {"ГК", c.g ? &*c.g : nullptr, "%.2f, мкР/ч"},
                        {"Диэлькометр", c.d ? &*c.d : nullptr, "%.4f, Физ.ед.", "%.5f"}};
            break;
    }
    return CalibrationGridCells(family, l);
}

GridCells GridOfImage(ImageFamily family, const ParsedImage& image) {
    GridLayout l;
    for (size_t k = 0; k < image.pressure.size(); ++k) {
        l.pressure.push_back(&image.pressure[k]);
        // Table k takes its heading from the T point of the same rank, which works because the
        // parser sorted those points by code.
        l.headings.push_back(k < image.t.size() ? Format("%.0f, ед", image.t[k].Code)
                                                : std::string());
    }
    // The division is exact for an accepted image, whose point total is a multiple of its table
    // count.
    l.m = image.pressure.empty() ? 0 : image.pressurePoints / image.pressure.size();
    if (family == ImageFamily::Lof3S)
        l.tables = {{"Тp", &image.t}};
    else
        l.tables = {{"ТP", &image.t}, {"Т", image.kebT ? &*image.kebT : nullptr}};
    return CalibrationGridCells(family, l);
}

// Cells are keyed (column, row) but setItem takes the row first, hence the swapped pair. The
// widget owns the items it is given.
void ShowGrid(QTableWidget* grid, const GridCells& cells) {
    if (!grid) return;
    grid->clearContents();
    grid->setRowCount(cells.rows);
    grid->setColumnCount(cells.columns);
    for (const auto& [at, text] : cells.cells)
        grid->setItem(at.second, at.first, new QTableWidgetItem(QString::fromStdString(text)));
}

void EmptyGridRows(QTableWidget* grid) {
    if (grid) grid->clearContents();
}

void ClearGrid(QTableWidget* grid) {
    if (!grid) return;
    grid->clearContents();
    grid->setRowCount(1);
    grid->setColumnCount(1);
}

// The grid must not be null here. Empty cells are left out, and At gives an empty text for them
// just the same.
GridCells GridShown(const QTableWidget* grid) {
    GridCells g;
    g.columns = grid->columnCount();
    g.rows = grid->rowCount();
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.columns; ++c)
            if (const QTableWidgetItem* item = grid->item(r, c); item && !item->text().isEmpty())
                g.cells[{c, r}] = item->text().toStdString();
    return g;
}
