#pragma once
// Rows of a two-column value list (key, value) set and read by key, as the
// survey window's lists are used: a missing row is added at the end, and the
// list widens to show every key and value whole.

#include <QString>
#include <QTableWidget>

#include "base/textfit.h"

inline int FindRow(QTableWidget* list, const QString& key) {
    for (int r = 0; r < list->rowCount(); ++r) {
        const QTableWidgetItem* k = list->item(r, 0);
        if (k && k->text() == key) return r;
    }
    return -1;
}

inline void SetRowValue(QTableWidget* list, const QString& key, const QString& value) {
    int r = FindRow(list, key);
    if (r < 0) {
        r = list->rowCount();
        list->insertRow(r);
        list->setItem(r, 0, new QTableWidgetItem(key));
    }
    list->setItem(r, 1, new QTableWidgetItem(value));
    // Keys such as "Время записи" and "Время прибора" differ only at the end.
    FitKeyValueList(list);
}

// The value of a row; empty when there is no such row.
inline QString RowValue(QTableWidget* list, const QString& key) {
    const int r = FindRow(list, key);
    const QTableWidgetItem* v = r < 0 ? nullptr : list->item(r, 1);
    return v ? v->text() : QString();
}

inline void RemoveRow(QTableWidget* list, const QString& key) {
    const int r = FindRow(list, key);
    if (r >= 0) list->removeRow(r);
}
