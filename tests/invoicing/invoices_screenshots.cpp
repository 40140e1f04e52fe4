// Draws the invoice lists, editors and the payment dialog into PNG files
// (the folder given as the first argument), over a database with a few
// invoices, to look at them.

#include "framework/forms/application.h"
#include "framework/settings/settings.h"
#include "invoice_fixture.h"
#include "invoicing/invoice_form.h"
#include "invoicing/invoices_form.h"
#include "invoicing/int_invoice_form.h"
#include "invoicing/int_invoices_form.h"
#include "masterdata/shared_ops.h"
#include "framework/forms/messagerecorder.h"
#include "reports/documents/report_engine.h"

#include <cstdio>

#include <QDir>
#include <QLineEdit>
#include <QToolButton>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWidget>

// Fills a sample-row test database with four local and three foreign-currency invoices, shows each
// list and editor and saves a PNG of it, and writes each print that Preview produces as a JPEG. It
// returns 1 only when the database connection fails.
int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    // Without an argument the images go to the current working folder.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // The settings file lives in this temporary folder, which stays until main returns, after
    // DestroyAppSettings.
    QTemporaryDir tmp;
    CreateAppSettings(tmp.filePath("s.xdb"));
    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    dm.IsAdmin = true;
    dm.CurrentUserId = 1;
    dm.CurrentUserName = "Администратор";
    if (!dm.Connect())
        return 1;
    InvoiceFixture::Seed(dm);
    dm.SetConfigValue("BG_VAT", "20");
    dm.ExecSQL("insert into BANK_ACCOUNTS (ID, CLIENT_ID, BANK_NAME, BANK_CODE, ACCOUNT_CODE, IS_VAT_ACCOUNT) values "
               "(1, 0, 'Българска народна банка', 'BNBGBGSF', 'BG80BNBG96611020345678', 0)");
    // Each row holds ID, NUMBER, date, company and IS_WAITING. The date also fills SELL_DATE.
    const char *rows[][5] = {{"1", "1", "2025-12-30", "Клиент ООД", "0"},
                             {"2", "2", "2026-03-05", "Друг ЕООД", "1"},
                             {"3", "3", "2026-03-09", "O'Brien Logistics", "2"},
                             {"4", "4", "2026-03-10", "Клиент ООД", "0"}};
    // The company is bound as the :C parameter and not spliced into the SQL, so the apostrophe in
    // "O'Brien Logistics" and the Cyrillic names reach the row unchanged. The other fields are
    // spliced in: r[4] fills the %4 slot, which is IS_WAITING.
    for (auto &r : rows)
        dm.ExecSQL(QStringLiteral("insert into INVOICES (ID, NUMBER, IDATE, PLACE, COMPANY, ADDRESS, CITY, DANNUM, "
                                  "INVOICE_CREATOR, CREATOR_ID, IS_WAITING, PAYSUM, RFQ_ID, RFQ_ADDRESS_ID, RECIEVER, "
                                  "SELL_DATE, NOTES, WITH_BANKS, SECOND_VAT) values (%1, %2, '%3', 'София', :C, "
                                  "'ул. Първа 1', 'София', '121212121', 'Администратор', 1, %4, 0, 10, 201, 'Петър', "
                                  "'%3', 'Плащане до 30 дни', 0, '20')")
                       .arg(r[0], r[1], r[2], r[4]),
                   {{"C", QString::fromUtf8(r[3])}});
    // Every row was inserted on request 10 with loader 201. These updates move invoice 2 to
    // request 20 and loader 200, and invoices 1 and 3 to request 21 and loader 201.
    dm.ExecSQL("update INVOICES set RFQ_ID = 20, RFQ_ADDRESS_ID = 200 where ID = 2");
    dm.ExecSQL("update INVOICES set RFQ_ID = 21, RFQ_ADDRESS_ID = 201 where ID in (1, 3)");
    // CommitRetaining stores the rows but keeps the transaction open. The refresh then lets
    // qInvoices, and with it the list, see them.
    dm.IBTransaction.CommitRetaining();
    dm.RefreshDataSet(dm.qInvoices);

    TfrmBaseForm root;
    auto *list = root.CreateChildForm<TfrmInvoices>(dm);
    list->resize(1100, 600);
    list->show();
    list->btnShowSearch->setChecked(true);
    // Several turns of the event loop let pending layout and painting run before the grab.
    for (int i = 0; i < 5; ++i)
        app.processEvents();
    list->grab().save(out + "/invoices_list.png");

    // Invoice 4 is located and put into edit state on the shared dataset before the editor opens
    // on it. The Cancel further down drops whatever the editor changed.
    dm.LocateByKey(dm.qInvoices, "ID", 4);
    dm.qInvoices.Edit();
    auto *editor = list->CreateChildForm<TfrmInvoice>(dm);
    editor->SetDataSet(&dm.qInvoices);
    editor->OpenInvoice();
    editor->LoaderLeft();
    editor->show();
    // One image per tab page, numbered from 0.
    for (int page = 0; page < editor->pcInvoice->count(); ++page) {
        editor->pcInvoice->setCurrentIndex(page);
        for (int i = 0; i < 3; ++i)
            app.processEvents();
        editor->grab().save(out + QStringLiteral("/invoice_editor_%1.png").arg(page));
    }
    // The printed invoice, as "Преглед" prepares it (no message may wait).
    dm.SetConfigValue("DOCSIZE", "1");
    dm.SetConfigValue("INVOICECOPIES", "1");
    {
        // The recorders catch messages and reports instead of showing them. Any message text is
        // printed to stderr, and the print image is written only when a report was produced.
        TMessageRecorder messages;
        documents::TReportRecorder reports;
        editor->Preview();
        for (const QString &m : messages.Texts())
            std::fprintf(stderr, "message: %s\n", qPrintable(m));
        if (reports.Count() > 0)
            reports.Last().WriteImages(out + "/invoice_print.jpg", 90);
    }
    // The editor is deleted before its list, and the dataset's edit state is cancelled between the
    // two.
    delete editor;
    dm.qInvoices.Cancel();
    delete list;

    // The foreign-currency invoices: the list, the editor, a payment, the print.
    dm.ExecSQL("insert into RFQ (ID, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, DEADLINE, TRUCK_REGISTRATION, "
               "TRAILER_REGISTRATION) values (10, 1, 2, 2, '2026-03-20', 'CA1234AB', 'CA5678EE')");
    // In euro at the fixed rate in 2025; in dollars and in euro (rate 1, one
    // amount) in 2026.
    const char *foreign[][8] = {{"1", "41", "2025-12-30", "1760.25", "2", "1.95583", "900", "1760.25"},
                                {"2", "42", "2026-03-02", "0", "3", "0.85", "1000", "850"},
                                {"3", "43", "2026-03-09", "500", "2", "1", "900", "900"}};
    // The slots do not follow the column order. %4 (r[3]) is ACTUAL_PRICE, %5 CURRENCY_TYPE, %6
    // CURRENCY_RATE, %7 CURRENCY_VALUE and %8 BGN_PRICE, with the loader key 300 + ID. For
    // example, row 2 has 1000 at 0.85, which gives 850 in BGN_PRICE, and row 1 has 900 at 1.95583,
    // which gives 1760.25.
    for (auto &r : foreign)
        dm.ExecSQL(QStringLiteral("insert into INT_INVOICE (ID, INUMBER, IDATE, CUSTOMER_ID, RFQ_ID, RFQ_ADDRESS_ID, "
                                  "CURRENCY_TYPE, CURRENCY_RATE, CURRENCY_VALUE, BGN_PRICE, ACTUAL_PRICE, "
                                  "TERMS_OF_PMT, OUR_REF_NO, OUR_REF_DATE, LOAD_PLACE, UNLOAD_PLACE, ARRIVAL_DATE, "
                                  "TRUCK_NUM, NOTES) values (%1, %2, '%3', 2, 10, 300 + %1, %5, %6, %7, "
                                  "%8, %4, 45, 12, '%3', 'Sofia', 'Munich', '%3', 'CA1234AB/CA5678EE', "
                                  "'Payment within 45 days')")
                       .arg(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]));
    // Invoice 3 moves to loader 202. Its one payment of 500 equals the ACTUAL_PRICE it was
    // inserted with.
    dm.ExecSQL("update INT_INVOICE set RFQ_ADDRESS_ID = 202 where ID = 3");
    dm.ExecSQL("insert into INT_INVOICE_PMTS (ID, INT_INVOICE_ID, PDATE, PRICE) values (1, 3, '2026-03-10', 500)");
    dm.IBTransaction.CommitRetaining();
    // The request and client texts as the program computes them.
    dm.qRFQ.OnCalcFields = [](TDataSet &q) { CalcRfqFields(q); };
    dm.qClients.OnCalcFields = [](TDataSet &q) { CalcNationalityField(q, QStringLiteral("CLIENT_BGINT_TYPE")); };
    dm.RefreshDataSet(dm.qRFQ);
    dm.RefreshDataSet(dm.qClients);
    dm.RefreshDataSet(dm.qIntInvoices);
    auto *ilist = root.CreateChildForm<TfrmIntInvoices>(dm);
    ilist->resize(1000, 560);
    ilist->show();
    ilist->btnCommentPanel->setChecked(true);
    for (int i = 0; i < 5; ++i)
        app.processEvents();
    ilist->grab().save(out + "/int_invoices_list.png");
    dm.LocateByKey(dm.qIntInvoices, "ID", 3);
    dm.qIntInvoices.Edit();
    auto *ieditor = ilist->CreateChildForm<TfrmEditIntInvoice>(dm);
    ieditor->SetDataSet(&dm.qIntInvoices);
    ieditor->OpenInvoice();
    ieditor->show();
    for (int i = 0; i < 5; ++i)
        app.processEvents();
    ieditor->grab().save(out + "/int_invoice_editor.png");
    {
        TMessageRecorder messages;
        // The dialog hook saves an image of the payment dialog and answers mrCancel, so AddPayment
        // stores no payment.
        ieditor->ExecPaymentDialog = [&](TfrmIntInvoicePayments *d) {
            d->show();
            for (int i = 0; i < 5; ++i)
                app.processEvents();
            d->grab().save(out + "/int_invoice_payment.png");
            return int(mrCancel);
        };
        ieditor->AddPayment();
        documents::TReportRecorder reports;
        ieditor->Preview();
        for (const QString &m : messages.Texts())
            std::fprintf(stderr, "message: %s\n", qPrintable(m));
        if (reports.Count() > 0)
            reports.Last().WriteImages(out + "/int_invoice_print.jpg", 90);
    }
    delete ieditor;
    dm.qIntInvoices.Cancel();
    // The other two: dollars in 2026 (two amounts, printed with the euro
    // total) and euro in 2025.
    for (int id : {2, 1}) {
        dm.LocateByKey(dm.qIntInvoices, "ID", id);
        dm.qIntInvoices.Edit();
        auto *other = ilist->CreateChildForm<TfrmEditIntInvoice>(dm);
        other->SetDataSet(&dm.qIntInvoices);
        other->OpenInvoice();
        other->show();
        for (int i = 0; i < 5; ++i)
            app.processEvents();
        other->grab().save(out + QStringLiteral("/int_invoice_editor_%1.png").arg(id));
        TMessageRecorder messages;
        documents::TReportRecorder reports;
        other->Preview();
        if (reports.Count() > 0)
            reports.Last().WriteImages(out + QStringLiteral("/int_invoice_print_%1.jpg").arg(id), 90);
        delete other;
        dm.qIntInvoices.Cancel();
    }
    // The foreign list goes last, then the connection, then the app settings.
    delete ilist;
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
