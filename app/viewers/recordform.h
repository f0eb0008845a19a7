#pragma once
// The widgets the record viewers' forms ("Данные", the flowmeter's and noise
// meter's, the defectoscopes') have under the same names, taken from a form
// in one step.

class QPushButton;
class QScrollBar;
class QStatusBar;
class QToolButton;
class QWidget;
namespace grafon {
class CanvasWidget;
}

struct RecordFormWidgets {
    QWidget* ToolBar1 = nullptr;
    QStatusBar* SBDATVIS = nullptr;
    grafon::CanvasWidget* DVBOX = nullptr;
    QScrollBar* ScrollDatVis = nullptr;
    QToolButton* ZOOMO = nullptr;
    QToolButton* ZOOMA = nullptr;
    QPushButton* SAVEDAT = nullptr;
    QPushButton* COPY = nullptr;
    QPushButton* PRINTDAT = nullptr;
    QPushButton* LOADDEPTH = nullptr;
    QPushButton* SETDEPTH = nullptr;
    QPushButton* EXPORTDAT = nullptr;

  protected:
    template <class Form>
    void TakeFormWidgets(Form& form) {
        ToolBar1 = form.ToolBar1;
        SBDATVIS = form.SBDATVIS;
        DVBOX = form.DVBOX;
        ScrollDatVis = form.ScrollDatVis;
        ZOOMO = form.ZOOMO;
        ZOOMA = form.ZOOMA;
        SAVEDAT = form.SAVEDAT;
        COPY = form.COPY;
        PRINTDAT = form.PRINTDAT;
        LOADDEPTH = form.LOADDEPTH;
        SETDEPTH = form.SETDEPTH;
        EXPORTDAT = form.EXPORTDAT;
    }
};
