#pragma once
// "Сохранить данные в файл на диске" of the survey window: the DAT export
// through the record dialog, the AGL export of chosen curves, and the survey
// data file, LAS and workbook of every marked interval, in that order, each
// when its check box is set.

class SurveyWindowParts;

void SaveSurveyClick(SurveyWindowParts& window);

// The three parts, for callers and tests that want one of them.
void ExportSurveyDat(SurveyWindowParts& window);
void ExportSurveyAgl(SurveyWindowParts& window);
void SaveSurveyFiles(SurveyWindowParts& window);
