// How fast the printed documents are prepared and written.
//
//   bench_documents_render [--rows N]     (QT_QPA_PLATFORM=offscreen is fine)
//
// Makes a database in a temporary folder with a request of type 2 holding N
// loads per annex (20 by default) and 30 clauses, and an invoice of 46 lines,
// then times, five times each and reports the slowest: the request's print
// call to its prepared report (datasets, templates, layout), its PDF, the
// invoice's print call on three full sheets and its PDF.
// Targets: request prepared 0.5 s, its PDF 1 s, invoice 0.3 s. Beside each
// prepared document stands the raw fetch of its datasets' selects with the
// same values (bench/raw_dataset.h); writing the PDF reads nothing.

#include "bench_support.h"
#include "raw_dataset.h"
#include "framework/forms/application.h"
#include "framework/forms/globalvalues.h"
#include "framework/settings/settings.h"
#include "masterdata/masterdata_dm.h"
#include "reports/documents/dm_invoice.h"
#include "reports/documents/dm_report.h"
#include "support/db/test_database.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace documents;

namespace {

void report(const char *what, double ms, double targetMs, const bench::RawFetchResult &raw = {})
{
    bench::ReportWithLimit(what, ms, raw, targetMs);
}

void PutRequest()
{
    PutGlobalValue("RFQ:DOC_TYPE", 2);
    PutGlobalValue("RFQ:NUMBER", "1001");
    PutGlobalValue("RFQ:DATE", "05.03.2009");
    PutGlobalValue("RFQ:KARVONEL_NAME", "Превозвач ЕООД");
    PutGlobalValue("RFQ:DRIVER1_NAME", "Георги Георгиев");
    PutGlobalValue("RFQ:DRIVER2_NAME", "Стоян Стоянов");
}

void PutInvoice()
{
    PutGlobalValue("PRN_INVOICE:CHECKS", 0);
    PutGlobalValue("PRN_INVOICE:INVOICENO", "0000000042");
    PutGlobalValue("PRN_INVOICE:INVOICEFIRMPERSON", "Клиент ООД");
    PutGlobalValue("PRN_INVOICE:INVOICESUM", "1000.00");
}

} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    const int loads = bench::RowsArgument(app.arguments(), 20);
    QTemporaryDir dir;
    CreateAppSettings(dir.filePath("bench.xdb"));
    AppSettings().WriteString("clientinfo\\company", "Спедитор ООД");

    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    int id = 1000;
    for (int direction : {0, 1})
        for (int i = 0; i < loads; ++i)
            tdb.exec(QString("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, DIRECTION, CARGO_TYPE, "
                             "LOAD_GROSS_WEIGHT, LOAD_PACKAGE, LOAD_COUNTRY, LOAD_CITY, LOAD_ADDRESS, LOAD_DATE_FROM, "
                             "LOAD_DATE_TO, UNLOAD_COUNTRY, UNLOAD_CITY, UNLOAD_ADDRESS, LOAD_DESCRIPTION) values "
                             "(%1, 10, 0, %2, 'Палети', 12000, 24, 2, 2, 'Leopoldstr. %3', '2009-03-05', "
                             "'2009-03-06', 1, 1, 'бул. Витоша %3', 'Чупливо, да се пази от влага')")
                         .arg(id++)
                         .arg(direction)
                         .arg(i + 1));
    for (int i = 1; i <= 30; ++i)
        tdb.exec(QString("insert into REPORT_CLAUSES values (%1, 1, 1, %2, %3, 'Заглавие', '%4')")
                     .arg(i)
                     .arg((i - 1) / 5 + 1)
                     .arg((i - 1) % 5 + 1)
                     .arg(QString("Превозвачът се задължава да спазва условията на тази точка. ").repeated(3)));
    for (int i = 1; i <= 46; ++i)
        tdb.exec(QString("insert into INVOICE_DETAILS values (%1, 20, %1, 'Транспортни услуги, ред %1', 'курс', 1, %1)")
                     .arg(i));

    TMasterDataDM dm;
    dm.IBDatabase.Params = tdb.params();
    dm.ConnectPauseMs = 0;
    if (!dm.Connect())
        return 1;
    dm.SetConfigValue("DOCSIZE", "2");
    dm.SetConfigValue("INVOICECOPIES", "1");

    double prepared = 0, pdf = 0, invoice = 0, invoicePdf = 0;
    int pages = 0, invoicePages = 0;
    bench::RawFetchResult rawRequest, rawInvoice;
    std::size_t requestReads = 0, invoiceReads = 0;
    for (int run = 0; run < 5; ++run) {
        TReportRecorder reports;
        PutRequest();
        bench::Timer t;
        {
            TdmReport request(dm, AppSettings());
            bench::ReadRecorder reads{&request.qRFQLoads, &request.qRFQLoadsR, &request.qRepClauses};
            request.PrintRequestBG(10);
            prepared = std::max(prepared, t.ms());
            // The slowest of the runs beside the fastest raw fetch of its reads.
            const bench::RawFetchResult raw = reads.Raw();
            if (run == 0 || raw.ms < rawRequest.ms)
                rawRequest = raw;
            requestReads = reads.Reads().size();
        }
        bench::Timer w;
        reports.Last().WritePdf(dir.filePath("request.pdf"));
        pdf = std::max(pdf, w.ms());
        pages = reports.Last().PageCount();

        PutInvoice();
        bench::Timer i;
        {
            TdmInvoice document(dm, AppSettings());
            bench::ReadRecorder reads{&document.qInvoiceDetails};
            document.PrintInvoice(20);
            invoice = std::max(invoice, i.ms());
            const bench::RawFetchResult raw = reads.Raw();
            if (run == 0 || raw.ms < rawInvoice.ms)
                rawInvoice = raw;
            invoiceReads = reads.Reads().size();
        }
        bench::Timer iw;
        reports.Last().WritePdf(dir.filePath("invoice.pdf"));
        invoicePdf = std::max(invoicePdf, iw.ms());
        invoicePages = reports.Last().PageCount();
    }
    std::printf("request: %d loads per annex, 30 clauses, %d pages; invoice: 46 lines, %d sheets\n", loads, pages,
                invoicePages);
    report("request: print call to prepared report", prepared, 500, rawRequest);
    std::printf("  statements read: %zu\n", requestReads);
    report("request: PDF written", pdf, 1000);
    report("invoice: print call to prepared report", invoice, 300, rawInvoice);
    std::printf("  statements read: %zu\n", invoiceReads);
    report("invoice: PDF written", invoicePdf, 300);
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
