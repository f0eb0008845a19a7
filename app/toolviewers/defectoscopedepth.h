#pragma once
// Depth in the defectoscope viewer.
//
// "Добавить глубину" is the shared depth load (viewers/depthlinking): the
// old depth curve is replaced only once a new one is made; the window is
// hidden while the view is fitted, the colour maps with the curves, from the
// smallest start to the largest end, each series from its own start.
//
// "Привязать к глубине" turns the time view into a depth view, one pair of
// marks of the time curve ((1, 2), (3, 4), ...) at a time: the user sets the
// pair's ends on the depth curve ("Интервал %d"), then every drawn
// time-indexed series of the view (curves, channel curves and colour maps;
// neither the time nor the depth curve) gets a depth-indexed copy "(k)name"
// of its samples in that pair, a progress window per pair naming the series
// and offering "Прервать". A sample whose depth is unknown, or equals the
// depth the same copy took last (the tool standing still), is left out. A
// copy of a channel curve holds no points: it shows its channel (following
// the channel box) of the copy of its colour map made for the same pair.
// Once every pair is done the time-indexed series and the depth curve go, a
// depth axis series "Глубина" takes the first copied series' depths, and the
// view is fitted to the copies. "Отменить" in an interval's dialog, or
// "Прервать", leaves the view as it was before the binding: no copy stays
// and no mark moves.


class TDATVIS_DEFORP;

void BindDefectoscopeToDepth(TDATVIS_DEFORP& viewer);
