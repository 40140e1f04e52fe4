#pragma once
// The preview of a printed document: the grids' preview window (page view,
// zoom, pages, print, close) with the document's exports: "PDF" always,
// "JPEG" and page setup for the invoice. Without a printer it still opens
// (on a PDF-format printer) and exports; only "Печат" says that there is no
// printer.

#include "framework/lists/print_preview.h"
#include "reports/documents/report_engine.h"

#include <memory>

class QPrinter;
class TSettings;

namespace documents {

class TfrmReportPreview : public TPrintPreview
{
    Q_OBJECT
public:
    // settings: where "ExportPath" (the folder used last) is kept; may be null.
    TfrmReportPreview(std::shared_ptr<TPreparedReport> report, TSettings *settings, QWidget *parent = nullptr);
    ~TfrmReportPreview() override;

    QToolButton *btnExportPdf = nullptr;
    QToolButton *btnExportJpeg = nullptr;

    TPreparedReport &Report() const { return *FReport; }
    QPrinter &Printer() const { return *FPrinter; }

    void ExportPdf();
    void ExportJpeg();
    void PrintReport();  // "Няма инсталиран принтер!" without a printer

protected:
    // The file step: Qt's save dialog from the folder used last; an empty
    // answer cancels. Tests replace it.
    virtual QString ChooseExportFile(const QString &caption, const QString &filter, const QString &folder);

private:
    TfrmReportPreview(std::shared_ptr<TPreparedReport> report, TSettings *settings, QPrinter *printer,
                      QWidget *parent);
    QString ExportFolder() const;
    void RememberFolder(const QString &file);

    std::shared_ptr<TPreparedReport> FReport;
    TSettings *FSettings;
    std::unique_ptr<QPrinter> FPrinter;
};

// The default presenter: the preview, modal over the active window.
void ShowReportPreview(const std::shared_ptr<TPreparedReport> &report);

}  // namespace documents
