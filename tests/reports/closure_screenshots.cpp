// Draws the closure of a deal (as administrator and as another user) and its
// two entry dialogs into PNG files (the folder given as the first argument),
// over two deals with confirmed invoices, payments and expenses on both sides
// of 1 January 2026: a leva invoice of December paid in leva and in euro, a
// carrier's euro invoice of January beside the request's leva entry.

#include "closure_fixture.h"
#include "framework/forms/application.h"
#include "framework/settings/settings.h"
#include "reports/closure_form.h"
#include "reports/register_store.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// Pumps the event loop a fixed five times so the layout and paint work queued by show() is handled
// before the widget is grabbed; nothing waits on a condition, so a form that needed more passes
// would be drawn unfinished.
void Settle(TApplication &app)
{
    for (int i = 0; i < 5; ++i)
        app.processEvents();
}

}  // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    // With no argument the PNG files land in the current directory; the folder is not created
    // here, so it must already exist for save() to write.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir tmp;
    // The settings file lives in the temporary directory and goes away with tmp when main returns.
    CreateAppSettings(tmp.filePath("s.xdb"));
    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    dm.IsAdmin = true;
    dm.CurrentUserId = 1;
    // A failed connection or lookup load ends with exit code 1 before any file is written.
    if (!dm.Connect() || !dm.OpenLookups())
        return 1;
    ClosureFixture::Seed(dm);
    // The two payments on the first side take their INVOICE_ID through insert…select on deal 100's
    // IO_TYPE 1 invoice, so they follow whatever ID that invoice has; the other rows use fixed IDs
    // such as invoice 900.
    const char *const rows[] = {
        "update RFQ set RFQ_DATE = '2025-12-15' where ID = 10",
        "update RFQ_INVOICES set PDATE = '2025-12-20', INVOICE_NO = '0000000501', INVOICE_DATE = '2025-12-20', "
        "SEND_DATE = '2025-12-22' where IO_TYPE = 1 and RFQ_LOADS_ID = 100",
        "insert into RFQ_PAYMENTS (ID, IO_TYPE, RFQ_ID, RFQ_LOAD_ID, INVOICE_ID, PAY_DATE, AMT, CURRENCY, AMT_BG, "
        "PAYMENT_TYPE, NOTES) select 1, 1, 0, 100, ID, '2025-12-29', 1000, 1, 1000, 'Банков превод', 'първа вноска' "
        "from RFQ_INVOICES where IO_TYPE = 1 and RFQ_LOADS_ID = 100",
        "insert into RFQ_PAYMENTS (ID, IO_TYPE, RFQ_ID, RFQ_LOAD_ID, INVOICE_ID, PAY_DATE, AMT, CURRENCY, AMT_BG, "
        "PAYMENT_TYPE, NOTES) select 3, 1, 0, 100, ID, '2026-01-15', 200, 2, 200, 'Банков превод', 'втора вноска' "
        "from RFQ_INVOICES where IO_TYPE = 1 and RFQ_LOADS_ID = 100",
        "insert into RFQ_INVOICES (ID, IO_TYPE, RFQ_ID, RFQ_LOADS_ID, INVOICE_NO, INVOICE_DATE, SEND_DATE, PDATE, AMT, "
        "CURRENCY, AMT_BG, VAT, AMT_TOTAL, PAID_AMOUNT, DUE_AMOUNT) values (900, 2, 10, 100, 'K-77', '2026-01-05', "
        "'2026-01-06', '2026-01-06', 100, 2, 100, 20, 120, 0, 120)",
        "insert into RFQ_PAYMENTS (ID, IO_TYPE, RFQ_ID, RFQ_LOAD_ID, INVOICE_ID, PAY_DATE, AMT, CURRENCY, AMT_BG, "
        "PAYMENT_TYPE) values (2, 2, 10, 0, 900, '2026-01-08', 120, 2, 120, 'Прихващане')",
        "insert into RFQ_EXPENSES (ID, EXPENSE_TYPE, AMT, CURRENCY, RFQ_LOADS_ID, IO_TYPE, AMT_TOTAL, INCLUDE_IN_PRICE, "
        "TRANSIT) values (1, 1, 1, 1, 100, 3, 1250.5, 1, 1)",
        "insert into RFQ_EXPENSES (ID, EXPENSE_TYPE, AMT, CURRENCY, RFQ_LOADS_ID, IO_TYPE, AMT_TOTAL, INCLUDE_IN_PRICE, "
        "TRANSIT) values (2, 1, 1, 1, 100, 1, 80, 1, 0)",
        "update RFQ_LOADS set INVOICE_NOTES = 'Фактурата е изпратена по куриер' where ID = 100",
    };
    for (const char *sql : rows)
        dm.ExecSQL(QString::fromUtf8(sql));
    // Paid totals are recalculated only after every payment row exists; the first invoice's ID is
    // looked up the same way the payment rows found it.
    closure::RecalcRegisterPaid(dm, dm.QueryInteger("select ID from RFQ_INVOICES where IO_TYPE = 1 and RFQ_LOADS_ID = 100"));
    closure::RecalcRegisterPaid(dm, 900);
    // Committed with the transaction kept open so the forms opened below read the seeded rows.
    dm.IBTransaction.CommitRetaining();

    {
        // Each form lives in its own block, so it is destroyed before IsAdmin changes for the next
        // drawing.
        TfrmClosure f(nullptr, dm);
        f.Open(100);
        f.show();
        Settle(app);
        f.grab().save(out + "/closure_admin.png");

        // Each hook must be set before its Edit call: it receives the entry dialog that call
        // builds, and here it only shows and grabs it.
        f.ExecEditor = [&](TfrmBaseDBEditForm *ed) {
            ed->show();
            Settle(app);
            ed->grab().save(out + "/closure_invoice_entry.png");
        };
        f.EditInvoice(closure::Side::Carrier);
        f.ExecEditor = [&](TfrmBaseDBEditForm *ed) {
            ed->show();
            Settle(app);
            ed->grab().save(out + "/closure_payment_entry.png");
        };
        f.EditPayment(closure::Side::Client);
    }
    // Only the admin flag changes; CurrentUserId stays 1 for the second drawing.
    dm.IsAdmin = false;
    {
        TfrmClosure f(nullptr, dm);
        f.Open(100);
        f.show();
        Settle(app);
        f.grab().save(out + "/closure_user.png");
    }
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
