#pragma once
// A printed document as the viewers' prints drive it: one painter that stays
// the same object from the first page to the last, a new page on request and
// an end. The program prints on the printer the user chose in Qt's print
// dialog; tests print into a PDF file or into page images.

#include <QImage>
#include <QPainter>
#include <QString>
#include <memory>
#include <string>
#include <vector>

class QPrinter;

class PrintJob {
  public:
    virtual ~PrintJob();

    // Starts the document of that name; the painter is active on its first
    // page. Null when the device could not be started.
    virtual QPainter* Begin(const std::string& documentName) = 0;
    // Ends the page in hand and starts the next one; false when it failed.
    virtual bool NewPage() = 0;
    // Ends the last page and the document.
    virtual void End() = 0;

    // Pages started so far.
    int Pages() const { return pages_; }

  protected:
    int pages_ = 0;
};

// The printer the print dialog set up.
class PrinterJob : public PrintJob {
  public:
    explicit PrinterJob(std::unique_ptr<QPrinter> printer);
    ~PrinterJob() override;
    QPainter* Begin(const std::string& documentName) override;
    bool NewPage() override;
    void End() override;

  private:
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
};

// A PDF file of A4 portrait pages at the given resolution.
class PdfJob : public PrintJob {
  public:
    explicit PdfJob(QString file, int dpi = 300);
    ~PdfJob() override;
    QPainter* Begin(const std::string& documentName) override;
    bool NewPage() override;
    void End() override;

  private:
    struct Writer;
    QString file_;
    int dpi_;
    std::unique_ptr<Writer> writer_;
    QPainter painter_;
};

// White images of one size and resolution, one per page.
class PageImagesJob : public PrintJob {
  public:
    PageImagesJob(QSize size, int dpi);
    ~PageImagesJob() override;
    QPainter* Begin(const std::string& documentName) override;
    bool NewPage() override;
    void End() override;

    const std::string& DocumentName() const { return document_; }
    // The finished pages; the page in hand joins them at NewPage or End.
    const std::vector<QImage>& Images() const { return images_; }

  private:
    void StartImage();
    void FinishImage();

    QSize size_;
    int dpi_;
    std::string document_;
    QImage page_;
    std::vector<QImage> images_;
    QPainter painter_;
};
