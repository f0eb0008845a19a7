#pragma once
// The least size of a window's plot: room for each curve's title over its
// range values and for the time labels beneath, so that a window dragged as
// small as it goes still shows a plot that reads.

#include <QSize>

class QWidget;

inline constexpr QSize kLeastPlotSize(420, 320);

// Keeps the plot's box at least kLeastPlotSize; a box that asks for more
// keeps its own.
void KeepLeastPlotSize(QWidget* box);
