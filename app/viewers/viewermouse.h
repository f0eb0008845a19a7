#pragma once
// Mouse editing of a curve viewer's paint box: legend clicks (colour, range,
// visibility, scale), the zoom buttons' clicks, interval marks, the Ctrl
// drags that shift or stretch a curve in time or depth and shift its values,
// the value drag with Shift, the rubber band, and, as the pointer moves, the
// highlight of the curve under it, the cross-hair and the values under it.
// Overlays are drawn over the saved picture (snapshot slot 0 with the
// highlight, slot 1 without); only edits of scales or data repaint.
// The viewer's options (vieweroptions.h) say how a viewer class differs.

#include <QtCore/qnamespace.h>

#include <string>

#include "grafon/planshet.h"

class CurveView;
class DATAFLOAT;

// x and y are points of the paint box.
void ViewerMouseDown(CurveView& viewer, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                     int y);
void ViewerMouseMove(CurveView& viewer, Qt::KeyboardModifiers shift, int x, int y);
void ViewerMouseUp(CurveView& viewer, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                   int y);

// The point the surface takes for a point of the paint box: the surface
// draws on the box's own canvas, so the two are the same.
POSITIONPOINT FormPoint(int x, int y);

// The first pickable curve of the viewer under the point (draw type 3 or
// more), or null.
DATAFLOAT* CurveUnder(const CurveView& viewer, POSITIONPOINT p);

// The position part of the read-out: "вр=dd:hh:mm:ss.s ш=%.1fc" of minutes
// and a step in minutes ("вр=dd:hh:mm:ss" in whole seconds when asked),
// "гл=%.2f шаг=%.2fм" of metres; without a step (none past the last
// element) its part is left out.
std::string TimeReadOut(double minutes, const double* stepMinutes, bool wholeSeconds = false);
std::string DepthReadOut(double metres, const double* step);
