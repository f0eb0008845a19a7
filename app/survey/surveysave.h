#pragma once
// "Сохранить данные в файл на диске" of the survey window: the DAT export
// through the record dialog, the AGL export of chosen curves, and the survey
// data file, LAS and workbook of every marked interval, in that order, each
// when its check box is set. Every file of one click holds the survey as it
// was at the click: the samples that come meanwhile wait, and go in after
// the last file; every record name it proposes is made of the click's
// moment. The click saves the samples it read when its files together hold
// every series of the survey over all its samples (see surveyclosing.h).

class SurveyWindowParts;

void SaveSurveyClick(SurveyWindowParts& window);
