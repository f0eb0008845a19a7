/*
 * Raises a box's minimum width and height separately, never lowering either.
 */
#include "plot/leastplotsize.h"

#include <QWidget>

void KeepLeastPlotSize(QWidget* box) {
    if (box) box->setMinimumSize(box->minimumSize().expandedTo(kLeastPlotSize));
}
