#pragma once
// "Сохранить данные в файл на диске" of the survey window: the DAT export
// through the record dialog, the AGL export of chosen curves, and the survey
// data file, LAS and workbook of every marked interval, in that order, each
// when its check box is set.

class TREALTIME_SURVEY_TOOL;

void SaveSurveyClick(TREALTIME_SURVEY_TOOL& window);

// The three parts, for callers and tests that want one of them.
void ExportSurveyDat(TREALTIME_SURVEY_TOOL& window);
void ExportSurveyAgl(TREALTIME_SURVEY_TOOL& window);
void SaveSurveyFiles(TREALTIME_SURVEY_TOOL& window);
