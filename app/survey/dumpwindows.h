#pragma once
// What the dump converters share around their survey windows: the value
// rows, the series lists of a plan, the clean-up of series that received
// nothing, the set-up of a viewer window, and running the conversion of the
// bytes off the window's thread behind the progress window.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "records/dumpprogress.h"

class DATA;
class QWidget;
class WindowChannel;
class TREALTIME_SURVEY_TOOL;

// Runs the conversion of the bytes on a worker behind the progress window
// "Чтение данных" (without "Прервать"); the window's thread keeps painting.
// work must not touch widgets or the object tree.
void RunConversion(QWidget* parent, const std::function<void(WindowChannel&)>& work);

// Sets the value of row name of the window's value list, adding the row
// above the designed empty last row when the window has none of that name.
void SetSurveyRow(TREALTIME_SURVEY_TOOL* w, const char* name, const std::string& text);

// Series of the object tree whose names contain plan: of exactly the class
// classes (mode 2), or of a class whose name occurs in the list classes
// (mode 3, which also takes "DATA"), as the library's search takes them.
std::vector<DATA*> PlanSeriesOf(const std::string& plan, const char* classes, short mode);

// Deletes the series of the list that hold no sample and clears the list.
void DeleteEmptySeries(std::vector<DATA*>& series);

// The part of a series name before its first '&': the channel caption,
// without the plan the name goes on with.
std::string SeriesCaption(const DATA* series);

// A converted dump is only viewed: no redraw timer, no instrument buttons, no
// auto-scroll; the depth buttons as the tool allows; LAS saving on.
void SetUpViewerWindow(TREALTIME_SURVEY_TOOL* w, bool depthActions);

// A dump that holds no run opens no window: the user is told so in the status
// line and a message ("В памяти прибора нет записей"); the record stays saved.
void TellNoRuns(QWidget* parent);
