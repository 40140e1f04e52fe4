// Draws the seven windows of the carrier and expense invoices into PNG
// files (the folder given as the first argument), over a database with a
// few documents, to look at them.

#include "framework/forms/application.h"
#include "framework/forms/messagerecorder.h"
#include "framework/settings/settings.h"
#include "invoicing/charge_invoices_form.h"
#include "invoicing/karvonel_invoices_form.h"
#include "supplier_fixture.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// Shows the widget, then runs the event loop five times so that layout, pending paints and queued
// events settle before the pixmap is grabbed. The image format follows the file's suffix, so every
// file here is written as PNG.
void Save(TApplication &app, QWidget *w, const QString &file)
{
    w->show();
    for (int i = 0; i < 5; ++i)
        app.processEvents();
    w->grab().save(file);
}

}  // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    // The output folder is the first argument, decoded in the local 8-bit encoding, or else the
    // current folder; each file name is appended after a "/".
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // The settings store lives in a temporary folder, so the user's own settings are never
    // touched; DestroyAppSettings runs at the end, before this folder is removed.
    QTemporaryDir tmp;
    CreateAppSettings(tmp.filePath("s.xdb"));
    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    dm.IsAdmin = true;
    dm.CurrentUserId = 1;
    // Without a connection no image is drawn, and the exit code is 1.
    if (!dm.Connect())
        return 1;
    // Both seeds run before the rows below, which refer to RFQ ids 10, 20 and 21 and to carrier
    // ids 1 and 2.
    InvoiceFixture::Seed(dm);
    SupplierFixture::SeedSupplier(dm);
    // Three carrier invoices: ID 1 with 500 of 800 paid by one detail row; ID 3 of 2025, where
    // CHARGE_PRICE 1670 is CURRENCY_CHARGE_PRICE 1000 times CURRENCY_VALUE 1.67; and ID 2, paid in
    // full with 2000 and NO_VAT 1. The charge invoice 4711 has two lines, 150.25 + 180.5 = 330.75,
    // which equals its PAY_DUE, and one payment of 100, which equals its PRICE.
    const char *const rows[] = {
        "insert into KARVONEL_INVOICES (ID, RFQ_ID, KARVONEL_ID, INVOICE_NO, INVOICE_DATE, RECEIVE_DATE, TERM_DAYS, "
        "TERM_DAYS_TYPE, TERMDATE, CHARGE_PRICE, ACTUAL_PRICE, CURRENCY_TYPE, CURRENCY_VALUE, CURRENCY_CHARGE_PRICE, "
        "NO_VAT, NOTES) values (1, 20, 2, '240017', '2026-03-05', '2026-03-06', 10, 2, '2026-03-20', 800, "
        "500, 2, 1, 800, 0, 'Оригиналът е при счетоводството')",
        "insert into KARVONEL_INVOICES (ID, RFQ_ID, KARVONEL_ID, INVOICE_NO, INVOICE_DATE, RECEIVE_DATE, TERM_DAYS, "
        "TERM_DAYS_TYPE, TERMDATE, CHARGE_PRICE, ACTUAL_PRICE, CURRENCY_TYPE, CURRENCY_VALUE, CURRENCY_CHARGE_PRICE, "
        "NO_VAT) values (3, 21, 2, '2512', '2025-12-15', '2025-12-16', 15, 1, '2025-12-31', 1670, 0, 3, 1.67, 1000, 0)",
        "insert into KARVONEL_INVOICES (ID, RFQ_ID, KARVONEL_ID, INVOICE_NO, INVOICE_DATE, RECEIVE_DATE, TERM_DAYS, "
        "TERM_DAYS_TYPE, TERMDATE, CHARGE_PRICE, ACTUAL_PRICE, NO_VAT) values (2, 10, 1, '1001', '2026-03-02', "
        "'2026-03-03', 30, 1, '2026-04-02', 2000, 2000, 1)",
        "insert into KARVONEL_INVOICE_DETAILS (ID, KARVONEL_INVOICE_ID, INVOICE_DATE, PAY_PRICE) values "
        "(1, 1, '2026-03-09', 500)",
        "insert into KARVONEL_INVOICE_DETAILS (ID, KARVONEL_INVOICE_ID, INVOICE_DATE, PAY_PRICE) values "
        "(2, 2, '2026-03-09', 2000)",
        "insert into CHARGE_INVOICES (ID, INVOICE_NO, INVOICE_DATE, PAY_DUE, PRICE) values "
        "(1, '4711', '2026-03-09', 330.75, 100)",
        "insert into CRGINV_DETAILS (ID, CRGINV_ID, RFQ_ID, RFQ_ADDRESS_ID, RFQ_LOAD_ID, CHARGE_DATE, CHARGE_PRICE) "
        "values (1, 1, 20, 200, 2000, '2026-03-09', 150.25)",
        "insert into CRGINV_DETAILS (ID, CRGINV_ID, RFQ_ID, RFQ_ADDRESS_ID, RFQ_LOAD_ID, CHARGE_DATE, CHARGE_PRICE) "
        "values (2, 1, 10, 201, 1000, '2026-03-09', 180.5)",
        "insert into CRGINV_PMTS (ID, CRGINV_ID, PDATE, PRICE) values (1, 1, '2026-03-10', 100)",
    };
    // The statements are decoded as UTF-8 because the notes text is Cyrillic.
    for (const char *sql : rows)
        dm.ExecSQL(QString::fromUtf8(sql));
    // CommitRetaining makes the rows visible to the forms' own queries while the transaction stays
    // open.
    dm.IBTransaction.CommitRetaining();
    // Collects the messages the forms raise while drawing; they are printed to stderr at the end.
    TMessageRecorder messages;

    TfrmBaseForm root;
    auto *carriers = root.CreateChildForm<TfrmKarvonelInvoices>(dm);
    carriers->resize(1100, 520);
    Save(app, carriers, out + "/karvonel_invoices.png");
    // The editor binds to the grid's dataset, so the current row is put into edit state before the
    // editor opens it.
    carriers->qKarvonelInvoices.First();
    carriers->qKarvonelInvoices.Edit();
    auto *carrier = carriers->CreateChildForm<TfrmEditKarvonelInvoice>(dm);
    carrier->SetDataSet(&carriers->qKarvonelInvoices);
    carrier->OpenRecord();
    Save(app, carrier, out + "/karvonel_invoice_editor.png");
    // Instead of running the payment dialog modally, the hook saves its picture and returns 2 as
    // its result, without waiting for input.
    carrier->ExecDialog = [&](QDialog *d) {
        Save(app, d, out + "/karvonel_invoice_payment.png");
        return 2;
    };
    carrier->EditPayment();
    // A carrier invoice of 2025 in dollars: leva per dollar.
    carriers->qKarvonelInvoices.Cancel();
    carriers->qKarvonelInvoices.Locate("ID", 3);
    carriers->qKarvonelInvoices.Edit();
    auto *older = carriers->CreateChildForm<TfrmEditKarvonelInvoice>(dm);
    older->SetDataSet(&carriers->qKarvonelInvoices);
    older->OpenRecord();
    Save(app, older, out + "/karvonel_invoice_editor_2025.png");
    // This editor is deleted at once; the other two editors are deleted at the end, after the
    // message dump.
    delete older;

    auto *charges = root.CreateChildForm<TfrmChargeInvoices>(dm);
    Save(app, charges, out + "/charge_invoices.png");
    charges->qChargeInvoices.Edit();
    auto *charge = charges->CreateChildForm<TfrmEditChargeInvoice>(dm);
    charge->SetDataSet(&charges->qChargeInvoices);
    charge->OpenRecord();
    // The last line is made current, so the line dialog opened below starts on it.
    charge->qLines.Last();
    Save(app, charge, out + "/charge_invoice_editor.png");
    // Each dialog hook is replaced before the call that opens it, so the line and payment dialogs
    // are saved under their own file names.
    charge->ExecDialog = [&](QDialog *d) {
        Save(app, d, out + "/charge_invoice_line.png");
        return 2;
    };
    charge->EditLine();
    charge->ExecDialog = [&](QDialog *d) {
        Save(app, d, out + "/charge_invoice_payment.png");
        return 2;
    };
    charge->EditPayment();
    for (const QString &m : messages.Texts())
        std::fprintf(stderr, "message: %s\n", qPrintable(m));
    delete charge;
    delete carrier;
    // The settings store is destroyed before the temporary folder that holds its file goes away on
    // return.
    DestroyAppSettings();
    return 0;
}
