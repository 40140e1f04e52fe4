// Writes every document as a PDF (and the invoice as JPEG pages) and the
// preview window as a PNG into the folder given as the first argument, to
// look at them.
#include "documents_fixture.h"

#include "framework/forms/application.h"
#include "reports/documents/report_preview.h"

#include <QDir>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

using namespace documents;

namespace {

// The preview with its file step answered: the exports go into the folder.
class SamplePreview : public TfrmReportPreview
{
public:
    // The null parent makes the window top-level. File is the path without extension that every
    // export from this preview is written to.
    SamplePreview(std::shared_ptr<TPreparedReport> report, const QString &file)
        : TfrmReportPreview(std::move(report), nullptr), File(file)
    {
    }
    QString File;

protected:
    // Answers the file dialog without showing it: a filter containing "pdf" gets ".pdf" and any
    // other filter gets ".jpg", so an export click writes straight into the output folder.
    QString ChooseExportFile(const QString &, const QString &filter, const QString &) override
    {
        return File + (filter.contains("pdf") ? ".pdf" : ".jpg");
    }
};

// This fixture is driven by hand rather than by the gtest runner: TestBody is empty, and Run calls
// SetUp and TearDown itself around the whole sequence.
class Samples : public DocumentsFixture
{
public:
    void TestBody() override {}
    void Run(const QString &out)
    {
        SetUp();
        // All four logo settings point at the same saved image, so every language and logo variant
        // has a file to load.
        QImage logo(400, 120, QImage::Format_RGB32);
        logo.fill(QColor(20, 60, 140));
        logo.save(out + "/logo.png");
        dm.SetConfigValue("LOGO_FILE", out + "/logo.png");
        dm.SetConfigValue("LOGO2_FILE", out + "/logo.png");
        dm.SetConfigValue("LOGO_FILE_EN", out + "/logo.png");
        dm.SetConfigValue("LOGO2_FILE_EN", out + "/logo.png");
        dm.SetConfigValue("COMPANY_INFO", "International road transport and forwarding");
        dm.SetConfigValue("RFQ_PHONES", "+359 2 111 222");
        // The recorder keeps every report printed from here on, in order; save writes the most
        // recent one.
        TReportRecorder reports;
        auto save = [&](const QString &name) { reports.Last().WritePdf(out + "/" + name + ".pdf"); };
        // Each request type gets its own Bulgarian PDF. This order fixes the recorder indexes used
        // for the previews below.
        for (int type : {0, 1, 2, 100}) {
            Put(RequestValues(type));
            TdmReport(dm, AppSettings()).PrintRequestBG(docfix::Request);
            save(QString("request_bg_%1").arg(type));
        }
        Put(RequestValues(2));
        TdmReport(dm, AppSettings()).PrintRequestEN(docfix::Request);
        save("request_en_2");
        Put(ConfirmationValues());
        TdmReport(dm, AppSettings()).PrintConfirmationBG();
        save("confirmation_bg");
        Put(ConfirmationValues());
        TdmReport(dm, AppSettings()).PrintConfirmationEN();
        save("confirmation_en");
        // The same foreign invoice is printed with PRN_LOGO_AND_FOOTER off and then on.
        for (const char *flag : {"0", "1"}) {
            dm.SetConfigValue("PRN_LOGO_AND_FOOTER", flag);
            Put(ForeignInvoiceValues());
            TdmReport(dm, AppSettings()).PrintForeignInvoice();
            save(QString("foreign_invoice_%1").arg(flag));
        }
        dm.SetConfigValue("COMPANY_MOL", "Иван Управителев");
        struct
        {
            const char *name, *docSize, *copies;
            int checks, invoice;
        } invoices[] = {{"invoice_half", "1", "1", 0, docfix::Invoice},
                        {"invoice_checks", "1", "1", 2, docfix::Invoice},
                        {"invoice_full40", "2", "0", 0, docfix::Invoice40}};
        // DOCSIZE and INVOICECOPIES are set before Put, so each invoice prints with its own size
        // and copy count.
        for (const auto &i : invoices) {
            dm.SetConfigValue("DOCSIZE", i.docSize);
            dm.SetConfigValue("INVOICECOPIES", i.copies);
            Put(InvoiceValues(i.checks, "0"));
            TdmInvoice(dm, AppSettings()).PrintInvoice(i.invoice);
            save(i.name);
        }
        // After the loop the last report is invoice_full40, so its pages also go out as JPEG
        // images.
        reports.Last().WriteImages(out + "/invoice_full40.jpg");

        for (int which : {0, 1}) {
            // Index 2 is the third recorded report, the Bulgarian request of type 2. Count() - 2
            // is the second to last report, invoice_checks, because invoice_full40 was recorded
            // last.
            auto report = which ? reports.Reports().at(reports.Count() - 2) : reports.Reports().at(2);
            const QString name = out + (which ? "/preview_invoice" : "/preview_request");
            SamplePreview preview(report, name);
            preview.resize(1000, 760);
            preview.show();
            preview.Preview->updatePreview();
            // About 400 ms of event processing lets the shown window lay out and render the
            // preview before it is grabbed.
            for (int i = 0; i < 20; ++i) {
                QApplication::processEvents();
                QThread::msleep(20);
            }
            preview.grab().save(name + ".png");
            // On a real display (Xvfb) the screen as well.
            if (QGuiApplication::platformName() != "offscreen")
                QGuiApplication::primaryScreen()->grabWindow(0).save(name + "_screen.png");
            // Each click goes through ChooseExportFile, so the PDF and JPEG land beside the PNG
            // under the same name.
            preview.btnExportPdf->click();
            if (preview.btnExportJpeg->isVisible())
                preview.btnExportJpeg->click();
        }
        TearDown();
    }
};

} // namespace

// The application object is created first. The settings then live in a temporary folder and are
// destroyed before that folder goes away at exit. Without an argument, the files go to the current
// directory.
int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    QTemporaryDir settingsDir;
    CreateAppSettings(settingsDir.filePath("s.xdb"));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    Samples s;
    s.Run(out);
    DestroyAppSettings();
    return 0;
}
