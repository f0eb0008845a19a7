#include "base/printjob.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <cmath>

PrintJob::~PrintJob() = default;

PrinterJob::PrinterJob(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}

PrinterJob::~PrinterJob() {
    if (painter_.isActive()) painter_.end();
}

QPainter* PrinterJob::Begin(const std::string& documentName) {
    if (!printer_) return nullptr;
    printer_->setDocName(QString::fromStdString(documentName));
    if (!painter_.begin(printer_.get())) return nullptr;
    pages_ = 1;
    return &painter_;
}

bool PrinterJob::NewPage() {
    if (!painter_.isActive() || !printer_->newPage()) return false;
    ++pages_;
    return true;
}

void PrinterJob::End() {
    if (painter_.isActive()) painter_.end();
}

struct PdfJob::Writer {
    explicit Writer(const QString& file) : pdf(file) {}
    QPdfWriter pdf;
};

PdfJob::PdfJob(QString file, int dpi) : file_(std::move(file)), dpi_(dpi) {}

PdfJob::~PdfJob() {
    if (painter_.isActive()) painter_.end();
}

QPainter* PdfJob::Begin(const std::string& documentName) {
    writer_ = std::make_unique<Writer>(file_);
    QPdfWriter& pdf = writer_->pdf;
    pdf.setResolution(dpi_);
    pdf.setTitle(QString::fromStdString(documentName));
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                  QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
    if (!painter_.begin(&pdf)) return nullptr;
    pages_ = 1;
    return &painter_;
}

bool PdfJob::NewPage() {
    if (!painter_.isActive() || !writer_->pdf.newPage()) return false;
    ++pages_;
    return true;
}

void PdfJob::End() {
    if (painter_.isActive()) painter_.end();
}

PageImagesJob::PageImagesJob(QSize size, int dpi) : size_(size), dpi_(dpi) {}

PageImagesJob::~PageImagesJob() {
    if (painter_.isActive()) painter_.end();
}

void PageImagesJob::StartImage() {
    page_ = QImage(size_, QImage::Format_RGB32);
    const int dotsPerMetre = int(std::lround(dpi_ / 0.0254));
    page_.setDotsPerMeterX(dotsPerMetre);
    page_.setDotsPerMeterY(dotsPerMetre);
    page_.fill(Qt::white);
    painter_.begin(&page_);
    ++pages_;
}

void PageImagesJob::FinishImage() {
    if (!painter_.isActive()) return;
    painter_.end();
    images_.push_back(page_);
}

QPainter* PageImagesJob::Begin(const std::string& documentName) {
    document_ = documentName;
    images_.clear();
    pages_ = 0;
    StartImage();
    return painter_.isActive() ? &painter_ : nullptr;
}

bool PageImagesJob::NewPage() {
    if (!painter_.isActive()) return false;
    FinishImage();
    StartImage();
    return painter_.isActive();
}

void PageImagesJob::End() {
    FinishImage();
}
