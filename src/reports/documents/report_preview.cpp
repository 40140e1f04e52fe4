/*
 * Shows a prepared report in the grids' print preview window and adds the document's exports. The
 * delegating constructor creates one printer. That printer goes to the base window, which draws
 * pages through a callback calling the report's Render, and to FPrinter, which owns it. The
 * constructor adds PDF and JPEG buttons just before Close and routes Print through PrintReport.
 * Each export asks for a file starting from the "ExportPath" setting, adds a default extension,
 * writes through the prepared report and, only when that succeeds, stores the chosen folder back
 * into "ExportPath".
 */
#include "reports/documents/report_preview.h"

#include "framework/forms/cyrmessagedlg.h"
#include "framework/settings/settings.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>

namespace documents {

namespace {

// A high-resolution, full-page printer. When no printer is installed, its output is switched to
// PDF format so the window can still lay out and show pages. It is created with new and owned by
// FPrinter through the delegating constructor.
QPrinter *NewPrinter()
{
    auto *printer = new QPrinter(QPrinter::HighResolution);
    if (!PrintersInstalled())
        printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setFullPage(true);
    return printer;
}

} // namespace

// Delegates so that the same printer object reaches both the base window and the FPrinter member.
TfrmReportPreview::TfrmReportPreview(std::shared_ptr<TPreparedReport> report, TSettings *settings, QWidget *parent)
    : TfrmReportPreview(std::move(report), settings, NewPrinter(), parent)
{
}

// The render callback captures the raw report pointer, which stays valid because FReport holds the
// shared report for the window's lifetime. The base is built before the members, so report.get()
// is read before FReport takes the pointer by move.
TfrmReportPreview::TfrmReportPreview(std::shared_ptr<TPreparedReport> report, TSettings *settings,
                                     QPrinter *printer, QWidget *parent)
    : TPrintPreview(
          printer, [r = report.get()](QPrinter *p, const std::function<bool(int)> &) { r->Render(*p); }, parent),
      FReport(std::move(report)), FSettings(settings), FPrinter(printer)
{
    setObjectName(QStringLiteral("frmReportPreview"));
    printer->setDocName(FReport->Name());

    // before stays null if no action carries btnClose; insertWidget then appends the new buttons
    // at the end of the bar.
    auto *bar = findChild<QToolBar *>();
    QAction *before = nullptr;
    for (QAction *a : bar->actions())
        if (bar->widgetForAction(a) == btnClose)
            before = a;
    auto make = [&](const char *name, const QString &caption, const QString &hint) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setIcon(btnPrint->icon());
        // Uses the theme's save-as icon, falling back to the print button's icon when the theme
        // has none.
        b->setIcon(QIcon::fromTheme(QStringLiteral("document-save-as"), btnPrint->icon()));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumSize(39, 38);
        b->setAutoRaise(true);
        bar->insertWidget(before, b);
        return b;
    };
    btnExportPdf = make("btnExportPdf", QStringLiteral("PDF"), QStringLiteral("Записва документа като PDF файл"));
    btnExportJpeg = make("btnExportJpeg", QStringLiteral("JPEG"),
                         QStringLiteral("Записва всяка страница на документа като JPEG изображение"));
    bar->insertSeparator(before);
    // The invoice's extras: JPEG pages and page setup.
    for (QAction *a : bar->actions()) {
        QWidget *w = bar->widgetForAction(a);
        // JPEG and page setup are visible only when the report's ImageExport flag is set; the PDF
        // button is always visible.
        if (w == btnExportJpeg || w == btnSetup)
            a->setVisible(FReport->ImageExport);
    }

    // Drops every existing handler of the print button, including the base window's own printing,
    // so a click always goes through the printer check in PrintReport.
    disconnect(btnPrint, &QToolButton::clicked, nullptr, nullptr);
    connect(btnPrint, &QToolButton::clicked, this, &TfrmReportPreview::PrintReport);
    connect(btnExportPdf, &QToolButton::clicked, this, &TfrmReportPreview::ExportPdf);
    connect(btnExportJpeg, &QToolButton::clicked, this, &TfrmReportPreview::ExportJpeg);
}

// Preview belongs to the base window and would otherwise be destroyed with it, after the derived
// member FPrinter is already gone.
TfrmReportPreview::~TfrmReportPreview()
{
    // The page view draws on the printer: it goes first.
    delete Preview;
    Preview = nullptr;
}

void TfrmReportPreview::PrintReport()
{
    // Without an installed printer, nothing is printed: the preview itself runs on a PDF-format
    // printer, so only exports work.
    if (!PrintersInstalled()) {
        CyrMessageDlg(QStringLiteral("Няма инсталиран принтер!"), mtError, {mbOK});
        return;
    }
    PrintDocument();
}

QString TfrmReportPreview::ExportFolder() const
{
    // Empty when there are no settings or no stored path; the dialog then opens wherever Qt starts
    // it.
    return FSettings ? FSettings->ReadString(QStringLiteral("ExportPath"), QString()) : QString();
}

void TfrmReportPreview::RememberFolder(const QString &file)
{
    // Stores the absolute folder of the written file, not the file name.
    if (FSettings)
        FSettings->WriteString(QStringLiteral("ExportPath"), QFileInfo(file).absolutePath());
}

QString TfrmReportPreview::ChooseExportFile(const QString &caption, const QString &filter, const QString &folder)
{
    // Qt's own dialog instead of the platform one; cancelling returns an empty string.
    return QFileDialog::getSaveFileName(this, caption, folder, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

void TfrmReportPreview::ExportPdf()
{
    QString file = ChooseExportFile(QStringLiteral("Запис като PDF"), QStringLiteral("PDF документи (*.pdf)"),
                                    ExportFolder());
    if (file.isEmpty())
        return;
    // The extension is added only when the name has none: "offer" becomes "offer.pdf", while
    // "offer.txt" is kept as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".pdf");
    try {
        FReport->WritePdf(file);
    } catch (const EReportError &e) {
        CyrMessageDlg(e.Message(), mtError, {mbOK});
        return;
    }
    RememberFolder(file);
}

void TfrmReportPreview::ExportJpeg()
{
    QString file = ChooseExportFile(QStringLiteral("Запис като JPEG"), QStringLiteral("JPEG изображения (*.jpg)"),
                                    ExportFolder());
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".jpg");
    try {
        FReport->WriteImages(file);
    } catch (const EReportError &e) {
        CyrMessageDlg(e.Message(), mtError, {mbOK});
        return;
    }
    RememberFolder(file);
}

void ShowReportPreview(const std::shared_ptr<TPreparedReport> &report)
{
    // Settings are passed only when the application's settings exist. The window lives on the
    // stack, so exec() blocks until it closes and the window is destroyed on return.
    TfrmReportPreview preview(report, AppSettingsExists() ? &AppSettings() : nullptr, QApplication::activeWindow());
    preview.exec();
}

}  // namespace documents
