// The preview of a document, headless: its buttons, PDF and JPEG export
// through a replaced file step, and a machine without a printer.
#include "documents_fixture.h"

#include "framework/forms/messagerecorder.h"
#include "reports/documents/report_preview.h"

#include <QFileInfo>
#include <QImage>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolButton>

using namespace documents;

namespace {

// Replaces the file dialog. It records each filter and start folder as "filter|folder", and
// answers with the queued paths in order. Once the queue is empty it answers with an empty string,
// which the preview treats as a cancelled dialog.
class TTestPreview : public TfrmReportPreview
{
public:
    using TfrmReportPreview::TfrmReportPreview;
    QStringList Answers;  // the files the file step answers, in order
    QStringList Filters;

protected:
    QString ChooseExportFile(const QString &, const QString &filter, const QString &folder) override
    {
        Filters << filter + "|" + folder;
        return Answers.isEmpty() ? QString() : Answers.takeFirst();
    }
};

} // namespace

class PreviewTest : public DocumentsFixture
{
protected:
    // Restores the default printer check before the base teardown, so a forced "no printer" cannot
    // reach later tests.
    void TearDown() override
    {
        SetPrintersInstalledCheck({});
        DocumentsFixture::TearDown();
    }
    // One half-size copy gives a two-page invoice. The returned pointer keeps the report alive
    // after the recorder is gone.
    std::shared_ptr<TPreparedReport> Invoice()
    {
        dm.SetConfigValue("DOCSIZE", "1");
        dm.SetConfigValue("INVOICECOPIES", "1");
        Put(InvoiceValues(0, "0"));
        TReportRecorder reports;
        TdmInvoice inv(dm, AppSettings());
        inv.PrintInvoice(docfix::Invoice);
        return reports.Reports().at(0);
    }
    std::shared_ptr<TPreparedReport> Request()
    {
        Put(RequestValues(1));
        TReportRecorder reports;
        TdmReport rep(dm, AppSettings());
        rep.PrintRequestBG(docfix::Request);
        return reports.Reports().at(0);
    }
};

// Both modules show the common buttons. Only the invoice shows the JPEG export and the setup
// button.
TEST_F(PreviewTest, ButtonsOfEachModule)
{
    for (bool invoice : {false, true}) {
        SCOPED_TRACE(invoice);
        TTestPreview preview(invoice ? Invoice() : Request(), &AppSettings());
        preview.show();
        EXPECT_EQ(preview.objectName(), "frmReportPreview");
        for (const char *name : {"btnPrint", "btnScale", "btnPrevPage", "btnNextPage", "btnClose", "btnExportPdf"})
            EXPECT_TRUE(preview.findChild<QToolButton *>(name)->isVisible()) << name;
        EXPECT_EQ(preview.findChild<QToolButton *>("btnExportJpeg")->isVisible(), invoice);
        EXPECT_EQ(preview.findChild<QToolButton *>("btnSetup")->isVisible(), invoice);
        EXPECT_EQ(preview.btnExportPdf->text(), "PDF");
        EXPECT_EQ(preview.btnExportJpeg->text(), "JPEG");
        // The page count is read after the preview has been laid out again.
        preview.Preview->updatePreview();
        EXPECT_EQ(preview.PageCount(), 2);
    }
}

TEST_F(PreviewTest, ExportsWithoutAPrinter)
{
    // With no printer, the preview prints to PDF format, and pressing Print only shows the
    // message.
    SetPrintersInstalledCheck([] { return false; });
    QTemporaryDir dir;
    TMessageRecorder messages;
    TTestPreview preview(Invoice(), &AppSettings());
    preview.show();
    preview.Preview->updatePreview();
    EXPECT_EQ(preview.Printer().outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(preview.PageCount(), 2);

    preview.findChild<QToolButton *>("btnPrint")->click();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Text, "Няма инсталиран принтер!");

    // The file step starts in the folder used last, and remembers the new one.
    AppSettings().WriteString("ExportPath", "/start");
    // The PDF answer has no extension, and "invoice.pdf" is written. The JPEG answer gives one
    // file per page, "pages.jpg" and "pages_2.jpg", and no third file.
    preview.Answers << dir.filePath("invoice") << dir.filePath("pages.jpg");
    preview.findChild<QToolButton *>("btnExportPdf")->click();
    EXPECT_EQ(AppSettings().ReadString("ExportPath", ""), dir.path());
    preview.findChild<QToolButton *>("btnExportJpeg")->click();
    EXPECT_EQ(preview.Filters, (QStringList{"PDF документи (*.pdf)|/start", "JPEG изображения (*.jpg)|" + dir.path()}));
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_EQ(PdfInfo(dir.filePath("invoice.pdf")).Pages, 2);
    EXPECT_TRUE(PdfText(dir.filePath("invoice.pdf")).contains("О Р И Г И Н А Л"));
    const QImage first(dir.filePath("pages.jpg")), second(dir.filePath("pages_2.jpg"));
    EXPECT_EQ(first.size(), QSize(1240, 1754));  // A4 at 150 dpi
    EXPECT_EQ(second.size(), QSize(1240, 1754));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("pages_3.jpg")));

    // A folder that cannot be written: the error, no file, the folder kept.
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // After a failed export, this folder must stay as the remembered one.
    AppSettings().WriteString("ExportPath", "/elsewhere");
    preview.Answers << dir.filePath("plain/x.pdf");
    preview.btnExportPdf->click();
    ASSERT_EQ(messages.Count(), 2);
    EXPECT_EQ(messages.Last().Text, QString("Файлът \"%1\" не може да бъде записан!").arg(dir.filePath("plain/x.pdf")));
    EXPECT_EQ(messages.Last().Type, mtError);
    EXPECT_EQ(AppSettings().ReadString("ExportPath", ""), "/elsewhere");

    // Cancelling the file step writes nothing.
    preview.btnExportPdf->click();
    EXPECT_EQ(messages.Count(), 2);
}
