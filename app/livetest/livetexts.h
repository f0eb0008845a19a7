#pragma once
// Small text helpers of the live-test windows.

#include <QLabel>
#include <QString>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

// printf of one number.
template <class T>
std::string Printed(const char* format, T v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

inline void SetText(QLabel* label, const std::string& text) {
    label->setText(QString::fromStdString(text));
}

// A number the user typed, ',' taken for '.'; nothing for a text that is not one.
inline std::optional<double> Typed(const QString& text) {
    QString t = text.trimmed();
    t.replace(',', '.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}
