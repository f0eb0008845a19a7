/*
 * Runs a conversion's byte work behind a progress window, then helps fill and tidy the survey
 * windows on the window's thread. PlanSeriesOf lends pointers to series of the object tree, and
 * DeleteEmptySeries destroys some of them, so it has to come after the series are filled.
 */
#include "survey/dumpwindows.h"

#include <QTableWidget>
#include <cstdio>

#include "base/progressform.h"
#include "base/statusline.h"
#include "base/userio.h"
#include "grafon/data.h"
#include "grafon/obj.h"
#include "survey/realtime_survey_tool.h"
#include "survey/valuelist.h"

void RunConversion(QWidget* parent, const std::function<void(WindowChannel&)>& work) {
    RunWithProgress(parent, "Чтение данных", work, false);
}

void SetSurveyRow(TREALTIME_SURVEY_TOOL* w, const char* name, const std::string& text) {
    QTableWidget* t = w->ValueListEditor;
    const QString key = QString::fromUtf8(name);
    int row = -1;
    // No early exit: among rows of the same name the last one is set, and rows without a name item
    // are skipped.
    for (int i = 0; i < t->rowCount(); ++i)
        if (t->item(i, 0) && t->item(i, 0)->text() == key) row = i;
    if (row < 0) {
        // With 3 rows the new one becomes index 2 and the old last row moves to 3.
        row = t->rowCount() > 0 ? t->rowCount() - 1 : 0;
        t->insertRow(row);
        t->setItem(row, 0, new QTableWidgetItem(key));
    }
    t->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(text)));
    FitKeyValueList(t);
}

std::vector<DATA*> PlanSeriesOf(const std::string& plan, const char* classes, short mode) {
    std::vector<DATA*> out;
    OBJ* root = GetHeadObj();
    if (!root || plan.empty()) return out;
    // The cast is unchecked, so classes must admit only DATA and types derived from it.
    for (OBJ* o : root->SearchAll(plan.c_str(), classes, mode))
        out.push_back(static_cast<DATA*>(o));
    return out;
}

void DeleteEmptySeries(std::vector<DATA*>& series) {
    // A count of 1 is deleted like 0; clearing the list afterwards leaves the caller no dangling
    // pointers in it.
    for (DATA* s : series)
        if (s->NumbElements() <= 1) delete_DATA(s);
    series.clear();
}

std::string SeriesCaption(const DATA* series) {
    const std::string& name = series->NameStr();
    // Without '&' find gives npos, and substr then returns the whole name.
    return name.substr(0, name.find('&'));
}

void SetUpViewerWindow(TREALTIME_SURVEY_TOOL* w, bool depthActions) {
    w->TIMER_REDRAW_GRAPH_BOX->stop();
    // Only a live poll reads the instrument's clock: a record has no value
    // for this row, and an empty row would say nothing.
    RemoveRow(w->ValueListEditor, "Время прибора");
    for (QWidget* c :
         {static_cast<QWidget*>(w->PREPARE_TOOL), static_cast<QWidget*>(w->CALIBRPROG),
          static_cast<QWidget*>(w->CALIBRREAD), static_cast<QWidget*>(w->CalibrArray)}) {
        c->setEnabled(false);
        c->setVisible(false);
    }
    w->AUTOSCRL->setChecked(false);
    w->AUTOSCRL->setEnabled(false);
    w->AUTOSCRL->setVisible(false);
    for (QWidget* c :
         {static_cast<QWidget*>(w->AddDepthAction), static_cast<QWidget*>(w->LinkDepthAction)}) {
        c->setEnabled(depthActions);
        c->setVisible(depthActions);
    }
    w->SAVE2LAS->setEnabled(true);
    w->SAVE2LAS->setVisible(true);
}

void TellNoRuns(QWidget* parent) {
    constexpr const char* kNoRuns = "В памяти прибора нет записей";
    ShowStatusLine(kNoRuns);
    ShowWarning(parent, kNoRuns);
}
