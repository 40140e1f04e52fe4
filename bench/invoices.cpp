// The issued invoices on five years of data.
//
//   bench_invoices [--rows N]   (QT_QPA_PLATFORM=offscreen is fine)
//
// Makes a database from the schema in a temporary folder (embedded engine)
// with N issued invoices (15 000 by default) over five years, 3 lines and one
// payment each, and N / 5 foreign-currency invoices; then measures the list
// opened and its first screen painted (target 1 s), a month filter (0.3 s),
// an invoice opened in the editor (0.3 s) and a new invoice saved with its
// number drawn (0.2 s), for the issued and for the foreign-currency invoices.
// Beside each figure stands the raw fetch of every select it ran, with the
// same values (bench/raw_dataset.h); a save that reads no dataset has none.

#include "bench_support.h"
#include "raw_dataset.h"
#include "framework/forms/application.h"
#include "framework/lists/date_edit.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/formats.h"
#include "invoicing/invoice_form.h"
#include "invoicing/invoice_rules.h"
#include "invoicing/invoices_form.h"
#include "invoicing/int_invoice_form.h"
#include "invoicing/int_invoices_form.h"
#include "masterdata/masterdata_dm.h"
#include "support/db/test_database.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The figure beside the raw fetches of every read the recorder took down.
void report(const char *what, double ms, double target, const bench::ReadRecorder &reads)
{
    bench::ReportWithLimit(what, ms, reads.Raw(), target);
    std::printf("  statements read: %zu\n", reads.Reads().size());
}

}  // namespace

// The steps run in order on one database and one data module: generation, the issued list, its
// month filter, one invoice opened, a new invoice saved, then the same four steps on the
// foreign-currency invoices.
int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    ApplyProcessFormats();
    const int rows = bench::RowsArgument(app.arguments(), 15000);
    QTemporaryDir dir;
    // The settings file lives in the temporary folder and is removed by DestroyAppSettings at the
    // end.
    CreateAppSettings(dir.filePath(QStringLiteral("bench.xdb")));
    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    // The clock's day, 2026-06-15, is also the last day the generator below writes, so the month
    // filter meets the newest rows.
    FixedClock clock(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    {
        // The timer covers the insert block and the counter update. Invoice i falls 1826 −
        // i·1826/N days before 2026-06-15, with integer division: with N = 15000, invoice 1 is
        // 1826 days back and invoice 7500 is 913 days back. Each invoice has three lines with ids
        // 3i to 3i+2 and one payment of 120. Every fifth invoice also gets a foreign invoice with
        // ID i and number i/5.
        bench::Timer t;
        // Five years back from the clock's day, one invoice every few hours.
        tdb.exec(QStringLiteral(
            "execute block as declare i integer = 1; declare d date; declare n integer; begin "
            "while (i <= %1) do begin "
            "d = dateadd(-1826 + (i * 1826 / %1) day to date '2026-06-15'); "
            "n = i; "
            "insert into INVOICES (ID, NUMBER, IDATE, SELL_DATE, PLACE, CLIENT_ID, COMPANY, ADDRESS, CITY, DANNUM, "
            "INVOICE_CREATOR, CREATOR_ID, IS_WAITING, RFQ_ID, RFQ_ADDRESS_ID, RECIEVER, PAYSUM, SECOND_VAT, "
            "WITH_BANKS) values (:i, :n, :d, :d, 'София', 1, 'Клиент ' || mod(:i, 300), 'ул. Първа 1', 'София', "
            "'121212121', 'Администратор', 1, mod(:i, 3), 100000 + :i, 200000 + :i, 'Петър', 120, '20', 0); "
            "insert into INVOICE_DETAILS (DETAIL_ID, INVOICE_ID, ROWNUM, DETAIL_TEXT, DETAIL_MEAS, DETAIL_QTY, "
            "DETAIL_PRICE) values (:i * 3, :i, 1, 'Превоз  от България до Германия', 'брой', 1, 0); "
            "insert into INVOICE_DETAILS (DETAIL_ID, INVOICE_ID, ROWNUM, DETAIL_TEXT, DETAIL_MEAS, DETAIL_QTY, "
            "DETAIL_PRICE) values (:i * 3 + 1, :i, 2, 'Превоз  от Германия до България', 'брой', 1, 0); "
            "insert into INVOICE_DETAILS (DETAIL_ID, INVOICE_ID, ROWNUM, DETAIL_TEXT, DETAIL_MEAS, DETAIL_QTY, "
            "DETAIL_PRICE) values (:i * 3 + 2, :i, 3, 'Навло', 'брой', 1, 100); "
            "insert into INVOICE_PAYMENTS (ID, INVOICE_ID, PAY_DATE, PRICE) values (:i, :i, :d, 120); "
            "if (mod(:i, 5) = 0) then "
            "insert into INT_INVOICE (ID, INUMBER, IDATE, CUSTOMER_ID, RFQ_ID, RFQ_ADDRESS_ID, CURRENCY_TYPE, "
            "CURRENCY_VALUE, BGN_PRICE, ACTUAL_PRICE) values (:i, :i / 5, :d, 1, 100000 + :i, 300000 + :i, 2, 500, "
            "977.92, 0); "
            "i = i + 1; end end")
                     .arg(rows));
        // Sets these counters to 3·rows+10, above every generated id. The largest is a detail id,
        // 3·rows+2, so with 15000 rows that is 45002 against 45010.
        tdb.exec(QStringLiteral("update COUNTERS set VAL = %1 where ID in (22, 23, 24, 32, 33)").arg(rows * 3 + 10));
        std::printf("invoices: %d, foreign: %d (generated in %.0f ms)\n", rows, rows / 5, t.ms());
    }
    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    dm.CurrentUserId = 1;
    dm.CurrentUserName = QStringLiteral("Администратор");
    dm.IsAdmin = true;
    // Without a connection nothing is measured and the program exits with 1.
    if (!dm.Connect())
        return 1;
    // 20 matches the SECOND_VAT written into every generated invoice.
    dm.SetConfigValue(QStringLiteral("BG_VAT"), QStringLiteral("20"));

    TfrmBaseForm root;
    TfrmInvoices *list = nullptr;
    {
        // The recorder is built before the timer starts, so its own setup stays out of the figure.
        // It takes down the reads of qInvoices for this block only.
        bench::ReadRecorder reads{&dm.qInvoices};
        bench::Timer t;
        // The refresh is inside the timed span, so the open figure includes fetching the rows.
        dm.RefreshDataSet(dm.qInvoices);
        list = root.CreateChildForm<TfrmInvoices>(dm);
        list->resize(1100, 600);
        list->show();
        // Queued events are run and the window repainted before the clock is read, so the figure
        // ends with the first screen drawn.
        app.processEvents();
        list->repaint();
        report("list opened, first screen painted", t.ms(), 1000, reads);
    }
    {
        bench::ReadRecorder reads{&dm.qInvoices};
        bench::Timer t;
        list->QuickButton(int(invoicing::QuickPeriodKind::ThisMonth));
        app.processEvents();
        list->repaint();
        report("month filter applied and painted", t.ms(), 300, reads);
        std::printf("  rows of the month: %d\n", dm.qInvoices.RecordCount());
        // Removing the filter restores the whole list for the locate below.
        list->RemoveFilter();
    }
    {
        // With 15000 rows this is ID 7500, an invoice from the middle of the five years. The
        // locate is done before the timer starts.
        dm.LocateByKey(dm.qInvoices, QStringLiteral("ID"), rows / 2);
        bench::Timer t;
        dm.qInvoices.Edit();
        auto *editor = list->CreateChildForm<TfrmInvoice>(dm);
        // The recorder starts after the editor is built but before SetDataSet and OpenInvoice, so
        // it takes down what opening the invoice reads through the editor's own datasets.
        bench::ReadRecorder reads{&editor->qLines, &editor->qPayments, &editor->qLoaders, &editor->qAccounts};
        editor->SetDataSet(&dm.qInvoices);
        editor->OpenInvoice();
        editor->show();
        app.processEvents();
        editor->repaint();
        const double ms = t.ms();
        report("invoice opened in the editor", ms, 300, reads);
        delete editor;
        // Cancel drops the edit state begun above, so the append below starts from a browsing
        // dataset.
        dm.qInvoices.Cancel();
    }
    {
        // The new record and its required fields are set up before the timer starts; only
        // SaveInvoice is timed.
        dm.qInvoices.Append();
        auto *editor = list->CreateChildForm<TfrmInvoice>(dm);
        editor->SetDataSet(&dm.qInvoices);
        editor->OpenInvoice();
        TDataSet &q = dm.qInvoices;
        q.FieldByName(QStringLiteral("RFQ_ID")).SetValue(1);
        q.FieldByName(QStringLiteral("RFQ_ADDRESS_ID")).SetValue(1);
        q.FieldByName(QStringLiteral("CLIENT_ID")).SetValue(1);
        for (const char *f : {"PLACE", "COMPANY", "ADDRESS", "CITY", "DANNUM", "RECIEVER"})
            q.FieldByName(QLatin1String(f)).SetValue(QStringLiteral("Текст"));
        // qInvoices is recorded too, because the save may read through the list's dataset as well
        // as the editor's.
        bench::ReadRecorder reads{&dm.qInvoices, &editor->qLines, &editor->qPayments, &editor->qLoaders,
                                  &editor->qAccounts};
        bench::Timer t;
        const bool saved = editor->SaveInvoice(false);
        report("new invoice saved with its number drawn", t.ms(), 200, reads);
        // eNumber shows the number the save drew.
        std::printf("  saved: %s, number %s\n", saved ? "yes" : "no", qPrintable(editor->eNumber->text()));
        delete editor;
        // A failed save can leave the record in edit; cancelling keeps the data module usable for
        // the foreign-currency steps.
        if (dm.qInvoices.IsEditing())
            dm.qInvoices.Cancel();
    }
    delete list;

    // The foreign-currency invoices: the same four measures.
    TfrmIntInvoices *ilist = nullptr;
    {
        bench::ReadRecorder reads{&dm.qIntInvoices};
        bench::Timer t;
        dm.RefreshDataSet(dm.qIntInvoices);
        ilist = root.CreateChildForm<TfrmIntInvoices>(dm);
        ilist->resize(1000, 600);
        ilist->show();
        app.processEvents();
        ilist->repaint();
        report("foreign list opened, first screen painted", t.ms(), 1000, reads);
    }
    {
        bench::ReadRecorder reads{&dm.qIntInvoices};
        bench::Timer t;
        ilist->QuickButton(int(invoicing::QuickPeriodKind::ThisMonth));
        app.processEvents();
        ilist->repaint();
        report("foreign month filter applied and painted", t.ms(), 300, reads);
        std::printf("  rows of the month: %d\n", dm.qIntInvoices.RecordCount());
        ilist->RemoveFilter();
    }
    {
        // (rows/10)·5 is always a multiple of 5, and only those IDs have a foreign invoice; with
        // 15000 rows it is 7500.
        dm.LocateByKey(dm.qIntInvoices, QStringLiteral("ID"), (rows / 10) * 5);
        bench::Timer t;
        dm.qIntInvoices.Edit();
        auto *editor = ilist->CreateChildForm<TfrmEditIntInvoice>(dm);
        bench::ReadRecorder reads{&editor->qPayments, &editor->qLoaders, &editor->qClient};
        editor->SetDataSet(&dm.qIntInvoices);
        editor->OpenInvoice();
        editor->show();
        app.processEvents();
        editor->repaint();
        const double ms = t.ms();
        report("foreign invoice opened in the editor", ms, 300, reads);
        delete editor;
        dm.qIntInvoices.Cancel();
    }
    {
        dm.qIntInvoices.Append();
        auto *editor = ilist->CreateChildForm<TfrmEditIntInvoice>(dm);
        editor->SetDataSet(&dm.qIntInvoices);
        editor->OpenInvoice();
        TDataSet &q = dm.qIntInvoices;
        q.FieldByName(QStringLiteral("RFQ_ID")).SetValue(1);
        q.FieldByName(QStringLiteral("RFQ_ADDRESS_ID")).SetValue(1);
        q.FieldByName(QStringLiteral("CUSTOMER_ID")).SetValue(1);
        q.FieldByName(QStringLiteral("OUR_REF_NO")).SetValue(1);
        for (const char *f : {"OUR_REF_DATE", "ARRIVAL_DATE"})
            q.FieldByName(QLatin1String(f)).SetValue(QDate(2026, 6, 15));
        for (const char *f : {"LOAD_PLACE", "UNLOAD_PLACE", "TRUCK_NUM"})
            q.FieldByName(QLatin1String(f)).SetValue(QStringLiteral("Text"));
        q.FieldByName(QStringLiteral("CURRENCY_TYPE")).SetValue(2);
        q.FieldByName(QStringLiteral("CURRENCY_VALUE")).SetValue(500.0);
        q.FieldByName(QStringLiteral("TERMS_OF_PMT")).SetValue(30);
        // The recorder is built after every field is set, so only reads made during the save are
        // counted.
        bench::ReadRecorder reads{&dm.qIntInvoices, &editor->qPayments, &editor->qLoaders, &editor->qClient};
        bench::Timer t;
        const bool saved = editor->SaveInvoice(false);
        report("new foreign invoice saved with its number drawn", t.ms(), 200, reads);
        std::printf("  saved: %s, number %s\n", saved ? "yes" : "no", qPrintable(editor->eNumber->text()));
        delete editor;
        if (dm.qIntInvoices.IsEditing())
            dm.qIntInvoices.Cancel();
    }
    // Both lists are deleted before the module disconnects, and the settings are removed last.
    delete ilist;
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
