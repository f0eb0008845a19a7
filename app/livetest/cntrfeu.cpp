#include "livetest/cntrfeu.h"

#include <cstdio>
#include <ctime>
#include <system_error>

#include "base/globals.h"
#include "base/klbfile.h"
#include "base/progressform.h"
#include "base/userio.h"
#include "link/surveyflags.h"
#include "livetest/feuplot.h"
#include "livetest/feusettings.h"
#include "livetest/kdacform.h"
#include "livetest/klbtabletext.h"
#include "records/lasexport.h"

namespace {

constexpr const char* kStart = "Старт";
constexpr const char* kStop = "Стоп";
constexpr const char* kParamError = "Ошибка в параметрах";
constexpr int kParamErrorBlanks = 29;
constexpr int kStepTextBlanks = 25;
constexpr int kHandOverMs = 20;

}  // namespace

TCNTRFEU::TCNTRFEU(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    MEMOFEU->setFont(TableTextFont());
    // The reading opens the port when it is closed.
    LOADKUFEUClick();
    plot_ = std::make_unique<FeuPlot>(PLANFEU, SBFEU, SCALEO, SCALEA);
    SBFEU->setValue(0);
    connect(plot_.get(), &FeuPlot::StatusText, this, [this](const QString& text) {
        STBFEU->showMessage(text.isEmpty() ? windowTitle() : text);
    });
    connect(plot_.get(), &FeuPlot::VoltagePicked, this,
            [this](int volts) { UWFEU->setText(QString::number(volts)); });

    TIMEPRT = new QTimer(this);
    TIMEPRT->setInterval(kSweepPaintMs);
    connect(TIMEPRT, &QTimer::timeout, this, [this] {
        plot_->RequestRelayout();
        FormPaint();
    });
    handOver_ = new QTimer(this);
    handOver_->setInterval(kHandOverMs);
    connect(handOver_, &QTimer::timeout, this, [this] { ApplySweepEvents(); });
    paramError_ = new QTimer(this);
    paramError_->setSingleShot(true);
    connect(paramError_, &QTimer::timeout, this,
            [this] { STBFEU->showMessage(QString(kParamErrorBlanks, ' ')); });

    connect(STSTPFEU, &QPushButton::clicked, this, [this] { STSTPFEUClick(); });
    connect(LOADKUFEU, &QPushButton::clicked, this, [this] { LOADKUFEUClick(); });
    connect(SAVEKUFEU, &QPushButton::clicked, this, [this] { SAVEKUFEUClick(); });
    connect(LOADUCOMP, &QPushButton::clicked, this, [this] { LOADUCOMPClick(); });
    connect(SAVEUCOMP, &QPushButton::clicked, this, [this] { SAVEUCOMPClick(); });
    connect(SAVEFEU, &QToolButton::clicked, this, [this] { SAVEFEUClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
}

TCNTRFEU::~TCNTRFEU() {
    FormDeactivate();
}

void TCNTRFEU::Exchange(const std::function<void()>& work) {
    RunWithProgress(
        this, windowTitle().toStdString(), [&](ProgressChannel&) { work(); }, false);
}

void TCNTRFEU::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!sweeper_ && !tornDown_) FormActivate();
    FormPaint();
}

void TCNTRFEU::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (isVisible()) FormPaint();
}

void TCNTRFEU::FormActivate() {
    sweeper_ = std::make_unique<FeuSweeper>();
    handOver_->start();
}

void TCNTRFEU::ApplySweepEvents() {
    if (!sweeper_) return;
    // Every point that came joins the series; the table and the plot are
    // made once for all of them.
    bool points = false;
    for (const FeuSweepEvent& e : sweeper_->Take()) {
        switch (e.kind) {
            case FeuSweepEvent::VoltageSet: {
                char text[64];
                std::snprintf(text, sizeof text, "Напряжение ФЭУ=%dВ", e.volts);
                CURRWORKU->setText(QString::fromUtf8(text));
                break;
            }
            case FeuSweepEvent::Status:
                STBFEU->showMessage(QString::fromStdString(e.text));
                break;
            case FeuSweepEvent::Point:
                plot_->AddPoint(e.u, e.mean);
                points = true;
                break;
            case FeuSweepEvent::Finished:
                // Fits and repaints itself.
                SweepFinished();
                return;
        }
    }
    if (!points) return;
    plot_->FitToData(false);
    FormPaint();
}

void TCNTRFEU::FormPaint() {
    if (!plot_) return;
    table_ = FormatFeuTable(plot_->Points());
    QString shown = QString::fromStdString(table_);
    shown.replace("\r\n", "\n");
    MEMOFEU->setPlainText(shown);
    plot_->Paint();
}

void TCNTRFEU::SetWritesEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{SAVEKUFEU, SAVEUCOMP, SpeedButton1})
        w->setEnabled(on);
}

void TCNTRFEU::STSTPFEUClick() {
    if (!sweeper_) return;
    if (sweeping_) {
        sweeper_->Stop();
        STSTPFEU->setText(kStart);
        return;
    }
    const std::optional<FeuSweepParams> params =
        ParseFeuSweep(U1FEU->text(), U2FEU->text(), DUFEU->text(), MEANDFEU->text());
    if (!params) {
        STBFEU->showMessage(kParamError);
        paramError_->start(ParamErrorMs);
        return;
    }
    if (!sweeper_->Start(*params, dacCoefficient_)) return;
    sweeping_ = true;
    STSTPFEU->setText(kStop);
    SetWritesEnabled(false);
    plot_->StartSweep(float(params->u1), float(params->u2));
    swept_ = true;
    FormPaint();
    TIMEPRT->start();
}

void TCNTRFEU::SweepFinished() {
    TIMEPRT->stop();
    CURRWORKU->setText(QString(kStepTextBlanks, ' '));
    STSTPFEU->setText(kStart);
    plot_->FitToData();
    sweeping_ = false;
    SetWritesEnabled(true);
    plot_->RequestRelayout();
    FormPaint();
    emit SweepEnded();
    if (closing_) done(closeResult_);
}

void TCNTRFEU::LOADKUFEUClick() {
    FeuReading reading;
    Exchange([&] { reading = ReadWorkingVoltage(); });
    if (reading.coefficient) dacCoefficient_ = *reading.coefficient;
    UWFEU->setText(QString::fromStdString(reading.text));
}

void TCNTRFEU::SAVEKUFEUClick() {
    if (sweeping_) return;
    const QString typed = UWFEU->text();
    float coefficient = dacCoefficient_;
    std::string shown;
    Exchange([&] { shown = WriteWorkingVoltage(typed, coefficient); });
    dacCoefficient_ = coefficient;
    UWFEU->setText(QString::fromStdString(shown));
}

void TCNTRFEU::LOADUCOMPClick() {
    std::string shown;
    Exchange([&] { shown = ReadComparatorVoltage(); });
    UCOMP->setText(QString::fromStdString(shown));
}

void TCNTRFEU::SAVEUCOMPClick() {
    if (sweeping_) return;
    const QString typed = UCOMP->text();
    std::string shown;
    Exchange([&] { shown = WriteComparatorVoltage(typed); });
    UCOMP->setText(QString::fromStdString(shown));
}

void TCNTRFEU::SAVEFEUClick() {
    if (!plot_) return;
    // Before a sweep the plot holds only the point (0, 0) it starts with: no
    // reading at all.
    if (!swept_ || plot_->Points().empty()) {
        ShowWarning(this, kNothingToSave);
        return;
    }
    const std::filesystem::path folder = DataFolder / "База";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string proposed = DeviceModelName + "(ФЭУ)№" + std::to_string(DeviceNumber.load()) +
                                 "(" + KlbDateStamp(std::time(nullptr)) + ")";
    const std::filesystem::path chosen =
        Io().saveFile(this, "Сохранить данные", folder / proposed, "Файл данных (*.las)");
    if (chosen.empty()) return;
    const std::filesystem::path file = LasExportFileName(chosen.string());
    if (!WriteFeuLas(file, plot_->Points()))
        ShowError(this, "Не удалось записать файл " + file.string());
    else
        Io().message(this, "Сохранить данные", "Характеристика записана в файл " + file.string(),
                     MessageKind::Information);
}

void TCNTRFEU::SpeedButton1Click() {
    if (sweeping_) return;
    {
        TKDACFORM dialog(dacCoefficient_, this);
        dialog.exec();
    }
    LOADKUFEUClick();
}

void TCNTRFEU::done(int result) {
    if (sweeping_) {
        // Closing stops the sweep; the window closes once the photomultiplier
        // is off and the working record is back.
        closing_ = true;
        closeResult_ = result;
        sweeper_->Stop();
        return;
    }
    FormDeactivate();
    QDialog::done(result);
}

void TCNTRFEU::FormDeactivate() {
    if (tornDown_) return;
    tornDown_ = true;
    TIMEPRT->stop();
    handOver_->stop();
    // Stops a sweep still running, which switches off and restores, and joins.
    sweeper_.reset();
    Exchange([] { SwitchFeuOff(false); });
    plot_.reset();
}

TCNTRFEU* OpenCountingCharacteristic(QWidget* parent) {
    auto* window = new TCNTRFEU(parent);
    window->setWindowModality(Qt::ApplicationModal);
    QObject::connect(window, &QDialog::finished, window, &QObject::deleteLater);
    window->show();
    return window;
}
