#pragma once
// The interval-means file of the converted-curves viewer: for every curve of
// the view with marks, a section line and the mean of its values over each
// marked pair (1, 2), (3, 4) ..., a blank line before a mean smaller than the
// one before it. Written into the averages file of the viewer (viewerkeys.h)
// in Windows-1251 with CR LF, and opened in the text editor, waiting, when a
// mean was written.

#include <string>

class CurveView;

// The file's text (UTF-8, "\n" line ends); *wrote tells whether a mean is in it.
std::string IntervalMeansText(CurveView& viewer, bool threeDecimals, bool* wrote);
// False when the file could not be written (the user is told).
bool WriteIntervalMeans(CurveView& viewer, bool threeDecimals, const std::string& dateStamp);
