#pragma once
// "Сохранить данные в файл на диске" of the survey window: the DAT export
// through the record dialog, the AGL export of chosen curves, and the survey
// data file, LAS and workbook of every marked interval, in that order, each
// when its check box is set. Every file of one click holds the survey as it
// was at the click: the samples that come meanwhile wait, and go in after
// the last file. The click saves the samples it read when one of its formats
// wrote them all (see surveyclosing.h).

class SurveyWindowParts;

void SaveSurveyClick(SurveyWindowParts& window);
