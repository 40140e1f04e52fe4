// The foreign-currency invoice screens headless: the editor from the request
// and loader to the printed document and the payments (cut, all paid, frozen,
// the last one deleted), the checks in order, the number drawn and refused,
// a never-saved draft cancelled; the list's filters and delete.
#include "invoicing/int_invoice_form.h"
#include "invoicing/int_invoices_form.h"

#include "framework/forms/messagerecorder.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/national_currency.h"
#include "invoice_fixture.h"
#include "invoicing/invoice_rules.h"
#include "invoicing/invoice_store.h"
#include "reports/documents/report_engine.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

using namespace invoicing;

namespace {

class IntInvoiceScreens : public InvoiceFixture
{
protected:
    void SetUp() override
    {
        InvoiceFixture::SetUp();
        // Settings are created on the database file in the temporary directory only after the base
        // fixture has set up. TearDown destroys them before the base fixture tears down, in
        // reverse order.
        CreateAppSettings(dir.filePath("test.xdb"));
        dm.CurrentUserId = 1;
        dm.CurrentUserName = "Администратор";
        // Request 10 supplies the deadline and the two registrations that the tests later expect
        // as ARRIVAL_DATE and as the joined TRUCK_NUM "CA1234AB/CA5678EE". Its client 2 is the
        // customer the loader tests expect.
        dm.ExecSQL("insert into RFQ (ID, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, DEADLINE, TRUCK_REGISTRATION, "
                   "TRAILER_REGISTRATION) values (10, 1, 2, 2, '2026-03-20', 'CA1234AB', 'CA5678EE')");
        // The row is committed so other queries see it, and qRFQ is refreshed so it holds the new
        // request.
        dm.IBTransaction.CommitRetaining();
        dm.RefreshDataSet(dm.qRFQ);
    }
    void TearDown() override
    {
        DestroyAppSettings();
        InvoiceFixture::TearDown();
    }

    // Opens the list data set the way its list screen would, appends a blank row and binds a new
    // editor to it. OpenInvoice then prepares that row, which the tests see as the next invoice
    // number, the "add" title and a key from InvoiceId before anything is stored. The caller owns
    // the editor, and the appended row stays in qIntInvoices.
    std::unique_ptr<TfrmEditIntInvoice> NewEditor()
    {
        dm.qIntInvoices.OpenIfOnDemand();  // as its list opens it
        dm.qIntInvoices.Append();
        auto ed = std::make_unique<TfrmEditIntInvoice>(nullptr, dm);
        ed->SetDataSet(&dm.qIntInvoices);
        ed->OpenInvoice();
        return ed;
    }
    // Request 10 and its foreign loader 202 chosen, the rest the checks want.
    void Fill(TfrmEditIntInvoice &ed)
    {
        TDataSet &q = dm.qIntInvoices;
        q.FieldByName("RFQ_ID").SetValue(10);
        // RequestChosen reacts to the new RFQ_ID. LoaderChosen then copies loader 202's values
        // into the row, and LoaderLeft runs the check made on leaving the loader field, which
        // refuses a loader already invoiced.
        ed.RequestChosen();
        q.FieldByName("RFQ_ADDRESS_ID").SetValue(202);
        ed.LoaderChosen();
        ASSERT_TRUE(ed.LoaderLeft());
        // These four fields are not filled from the loader, and Validate requires each of them.
        q.FieldByName("OUR_REF_NO").SetValue(12);
        q.FieldByName("OUR_REF_DATE").SetValue(QDate(2009, 3, 5));
        q.FieldByName("LOAD_PLACE").SetValue("Sofia");
        q.FieldByName("UNLOAD_PLACE").SetValue("Munich");
    }
    // Inserts a stored euro invoice for customer 2, with 100 in the currency, 195.58 in leva (100
    // × 1.95583 rounded) and nothing paid. Passing rfq 10 and loader 202 makes it hold the loader
    // the editor would otherwise offer.
    void AddIntInvoice(int id, int number, const QDate &date, int rfq = 0, int loader = 0)
    {
        dm.ExecSQL("insert into INT_INVOICE (ID, INUMBER, IDATE, CUSTOMER_ID, RFQ_ID, RFQ_ADDRESS_ID, CURRENCY_TYPE, "
                   "CURRENCY_VALUE, BGN_PRICE, ACTUAL_PRICE, NOTES) values (:ID, :N, :D, 2, :R, :L, 2, 100, 195.58, 0, "
                   "'бележка')",
                   {{"ID", id}, {"N", number}, {"D", date}, {"R", rfq}, {"L", loader}});
    }
    // The printed document's text, white space made single.
    QString PrintedText(documents::TPreparedReport &r)
    {
        // The report is written as a PDF in the temporary directory, and pdftotext extracts its
        // text in raw order as UTF-8 to standard output.
        const QString file = dir.filePath("invoice.pdf");
        r.WritePdf(file);
        QProcess p;
        p.start("pdftotext", {"-raw", "-enc", "UTF-8", file, "-"});
        // If the tool fails to start, runs past 30 seconds or exits non-zero, a non-fatal failure
        // is recorded and an empty string is returned, so the caller's text checks see no text.
        if (!p.waitForStarted() || !p.waitForFinished(30000) || p.exitCode() != 0) {
            ADD_FAILURE() << "pdftotext failed (poppler-utils installed?)";
            return {};
        }
        // simplified collapses line breaks and runs of spaces, so expected sentences match as
        // single-spaced text wherever the PDF breaks its lines.
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }
    // ACTUAL_PRICE is the stored paid total, read from the database rather than from the editor.
    double Paid(int id) { return dm.QueryFloat(QString("select ACTUAL_PRICE from INT_INVOICE where ID = %1").arg(id)); }
    // Returns the single integer the query yields; it is also used to read back an INUMBER.
    int Count(const QString &sql) { return dm.QueryInteger(sql); }

    // Holds the database file and the printed PDF.
    QTemporaryDir dir;
    // The list's ThisMonth and Today counts below are written for this fixed moment, so they hold
    // on whatever day the tests run.
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(10, 0))};
};

}  // namespace

// Takes one euro invoice dated before the changeover from an empty editor through preview, through
// payments measured against its leva amount, into the frozen state once fully paid, and through
// the deletion of every payment.
TEST_F(IntInvoiceScreens, FromLoaderToPrintAndPayments)
{
    // Last year's invoice 41: the sequence runs on.
    AddIntInvoice(900, 41, QDate(2025, 12, 30));
    // Committed before the editor opens, so its number lookup sees invoice 41 and offers 42.
    dm.IBTransaction.CommitRetaining();
    TMessageRecorder messages;
    auto ed = NewEditor();
    EXPECT_EQ(ed->windowTitle(), "Инвойс [добавяне]");
    EXPECT_EQ(ed->eNumber->text(), "42");
    TDataSet &q = dm.qIntInvoices;
    // Dated in 2025: the euro is a foreign currency, the amounts in leva.
    q.FieldByName("IDATE").SetValue(QDate(2025, 12, 15));
    // DateChanged returns false when a date move is refused; this blank draft has nothing that
    // could block it.
    ASSERT_TRUE(ed->DateChanged());
    Fill(*ed);
    // Only the foreign client's loader is offered; its values are copied.
    EXPECT_EQ(ed->qLoaders.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("ARRIVAL_DATE").Value().toDate(), QDate(2026, 3, 20));
    EXPECT_EQ(q.FieldByName("TRUCK_NUM").AsString(), "CA1234AB/CA5678EE");
    EXPECT_EQ(q.FieldByName("CUSTOMER_ID").AsInteger(), 2);
    EXPECT_EQ(q.FieldByName("CURRENCY_TYPE").AsInteger(), 2);
    // The rate 1.95583 leva per euro is applied to the loader's 900 euro: 900 × 1.95583 =
    // 1760.247, stored as 1760.25.
    EXPECT_DOUBLE_EQ(q.FieldByName("CURRENCY_RATE").AsFloat(), 1.95583);
    EXPECT_DOUBLE_EQ(q.FieldByName("CURRENCY_VALUE").AsFloat(), 900);
    EXPECT_DOUBLE_EQ(q.FieldByName("BGN_PRICE").AsFloat(), 1760.25);
    EXPECT_EQ(q.FieldByName("TERMS_OF_PMT").AsInteger(), 45);
    EXPECT_EQ(ed->eClientCountry->text(), "Германия");
    EXPECT_EQ(ed->eClientIdentNum->text(), "DE123");

    // "Преглед": the document's values, nothing stored.
    documents::TReportRecorder reports;
    ed->Preview();
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("|").toStdString();
    ASSERT_EQ(reports.Count(), 1);
    documents::TPreparedReport &r = reports.Last();
    EXPECT_EQ(r.Name(), "ForeignInvoice");
    EXPECT_EQ(r.Value("INVOICE_NUMBER"), "42");
    // Values arrive already formatted for print: the invoice date as day, month name and two-digit
    // year, the reference as number plus a dd - MM - yy date, the arrival date as dd/MM/yy, and
    // address lines joined with CRLF.
    EXPECT_EQ(r.Value("INVOICE_DATE"), "15 - December - 25");
    EXPECT_EQ(r.Value("OUR_REFERENCE"), "12/05 - 03 - 09");
    EXPECT_EQ(r.Value("CUSTOMER_ADDRESS"), "Kunde GmbH\r\nHauptstr. 1\r\nГермания");
    EXPECT_EQ(r.Value("CURRENCY"), "EUR");
    EXPECT_EQ(r.Value("UNIT_PRICE"), "900.00");
    EXPECT_EQ(r.Value("ARRIVAL_DATE"), "20/03/26");
    EXPECT_GE(r.PageCount(), 1);
    // Preview stored nothing; the only row is the seeded invoice 41.
    EXPECT_EQ(Count("select count(*) from INT_INVOICE"), 1);

    // The payments are measured against 1000 leva: 400, then 700 cut to 600.
    QString typed;
    // Starts at -1, so a dialog that never ran shows up as a mismatch.
    double largest = -1;
    // The hook stands in for showing the dialog. It records the largest allowed amount, types the
    // prepared sum, and returns OK only if the dialog's Save accepts it.
    ed->ExecPaymentDialog = [&](TfrmIntInvoicePayments *d) {
        largest = d->Largest();
        EXPECT_EQ(d->windowTitle(), "Плащане към INVOICE [добавяне]");
        EXPECT_EQ(d->lblPmtSum->text(), "Сума (лв.)");
        d->ePmtSum->setText(typed);
        return d->Save() ? int(mrOk) : int(mrCancel);
    };
    // The leva amount typed over the loader's 1760.25 becomes the limit the payments are measured
    // against.
    ed->eBGNPrice->setText("1000");
    typed = "400";
    // With nothing paid yet the limit is the full 1000. Adding the first payment stores the draft,
    // which draws number 42; the row stays in edit and the title switches to edit mode.
    ed->AddPayment();
    const int id = ed->InvoiceId();
    EXPECT_EQ(Count(QString("select INUMBER from INT_INVOICE where ID = %1").arg(id)), 42);
    EXPECT_DOUBLE_EQ(largest, 1000);
    EXPECT_DOUBLE_EQ(Paid(id), 400);
    EXPECT_EQ(ed->eActualPrice->text(), "400.00");
    EXPECT_TRUE(q.IsEditing());
    EXPECT_EQ(ed->windowTitle(), "Инвойс [редакция]");

    typed = "700";
    // 1000 - 400 = 600 is left. The typed 700 is refused with that figure, and 600 is stored,
    // bringing the paid total to 1000.
    ed->AddPayment();
    EXPECT_DOUBLE_EQ(largest, 600);
    EXPECT_EQ(messages.Texts(), QStringList{"Попълнената сума за плащане не може да надвишава 600.00!"});
    EXPECT_DOUBLE_EQ(Paid(id), 1000);
    EXPECT_DOUBLE_EQ(dm.QueryFloat(QString("select max(PRICE) from INT_INVOICE_PMTS where INT_INVOICE_ID = %1").arg(id)),
                     600);

    // All paid; the deal and the amounts are frozen.
    messages.Clear();
    // With nothing left to pay, this attempt is turned away. The loader change that follows is
    // refused as frozen and reverted to 202.
    ed->AddPayment();
    q.FieldByName("RFQ_ADDRESS_ID").SetValue(201);
    ed->LoaderChosen();
    EXPECT_EQ(messages.Texts(), (QStringList{"Всички суми са платени!\r\nПoвече плащания не са необходими!", FrozenText}));
    EXPECT_EQ(q.FieldByName("RFQ_ADDRESS_ID").AsInteger(), 202);
    EXPECT_FALSE(ed->eBGNPrice->isEnabled());
    messages.Clear();
    // A leva amount changed directly on the row is caught at save: SaveInvoice returns false and
    // the database keeps 1000. The field is then restored so the later saves pass.
    q.FieldByName("BGN_PRICE").SetValue(5.0);
    EXPECT_FALSE(ed->SaveInvoice(false));
    EXPECT_EQ(messages.Texts(), QStringList{FrozenText});
    EXPECT_DOUBLE_EQ(dm.QueryFloat(QString("select BGN_PRICE from INT_INVOICE where ID = %1").arg(id)), 1000);
    q.FieldByName("BGN_PRICE").SetValue(1000.0);

    // A header saved after the payments keeps the paid amount; its own loader
    // is no obstacle.
    messages.Clear();
    // Zeroing the row's paid field shows that the stored paid total is not taken from the header
    // row.
    q.FieldByName("ACTUAL_PRICE").SetValue(0.0);
    ASSERT_TRUE(ed->SaveInvoice(false));
    EXPECT_TRUE(ed->LoaderLeft());
    EXPECT_DOUBLE_EQ(Paid(id), 1000);

    // Editing a payment: its largest amount is what the others leave.
    QString title;
    // This hook only records the limit and the title, then cancels, so no payment changes.
    ed->ExecPaymentDialog = [&](TfrmIntInvoicePayments *d) {
        largest = d->Largest();
        title = d->windowTitle();
        return int(mrCancel);
    };
    ed->qPayments.First();
    // The two payments of 400 and 600 fill the 1000 limit. The first row's limit is therefore 1000
    // minus the other payment, which equals its own amount whichever row comes first.
    const double edited = ed->qPayments.FieldByName("PRICE").AsFloat();
    ed->EditPayment();
    EXPECT_EQ(title, "Плащане към INVOICE [редакция]");
    EXPECT_DOUBLE_EQ(largest, edited);  // 1000 less the other payment
    EXPECT_TRUE(q.IsEditing());

    // Deleting the payments: the last one leaves 0.00, saved.
    messages.Answer(mrYes);
    ed->DeletePayment();
    ed->DeletePayment();
    // Each deletion recomputes the paid total. After the second it is 0 and stored; the delete
    // button is disabled and the leva amount can be edited again.
    EXPECT_DOUBLE_EQ(Paid(id), 0);
    EXPECT_EQ(ed->eActualPrice->text(), "0.00");
    EXPECT_FALSE(ed->btnDelPayment->isEnabled());
    EXPECT_TRUE(ed->eBGNPrice->isEnabled());
    EXPECT_EQ(messages.Texts(), (QStringList{"Моля потвърдете изтриване!", "Моля потвърдете изтриване!"}));
}

// Covers the refusal of an already invoiced loader, Validate's messages one field at a time, the
// refusal of a duplicate number, and the cancel of a draft that was never saved.
TEST_F(IntInvoiceScreens, ChecksInOrderNumbersAndADraftCancelled)
{
    // This stored invoice holds request 10's loader 202, so the editor must refuse that loader.
    AddIntInvoice(900, 41, QDate(2025, 12, 30), 10, 202);
    dm.IBTransaction.CommitRetaining();
    TMessageRecorder messages;
    auto ed = NewEditor();
    const int id = ed->InvoiceId();
    TDataSet &q = dm.qIntInvoices;

    // The loader of another invoice is refused on leaving it.
    q.FieldByName("RFQ_ID").SetValue(10);
    ed->RequestChosen();
    q.FieldByName("RFQ_ADDRESS_ID").SetValue(202);
    ed->LoaderChosen();
    EXPECT_FALSE(ed->LoaderLeft());
    EXPECT_EQ(messages.Texts(), QStringList{"Към този товародател вече има издадена фактура!\r\nИзберете друг!"});
    // On refusal the loader and every value it copied are cleared, not left half-filled.
    EXPECT_TRUE(q.FieldByName("RFQ_ADDRESS_ID").IsNull());
    EXPECT_TRUE(q.FieldByName("CUSTOMER_ID").IsNull());
    EXPECT_TRUE(q.FieldByName("BGN_PRICE").IsNull());
    // Replaced by invoice 901, which keeps number 41 but has no loader, so the loader is free and
    // only the number clashes later.
    dm.ExecSQL("delete from INT_INVOICE where ID = 900");
    AddIntInvoice(901, 41, QDate(2025, 12, 30));
    dm.IBTransaction.CommitRetaining();

    // Each step fixes the field the previous step emptied and empties the next one. Each Validate
    // call must therefore report exactly one message: the first failing check in the order listed.
    struct Step {
        std::function<void()> fill;
        const char *message;
    } steps[] = {
        {[&] { q.FieldByName("RFQ_ID").Clear(); ed->RequestChosen(); }, "Изберете сделка!"},
        {[&] { q.FieldByName("RFQ_ID").SetValue(10); ed->RequestChosen(); }, "Изберете товародател!"},
        {[&] {
             q.FieldByName("RFQ_ADDRESS_ID").SetValue(202);
             ed->LoaderChosen();
             ed->eNumber->clear();
         },
         "Попълнете номер на фактурата!"},
        {[&] {
             ed->eNumber->setText("43");
             q.FieldByName("IDATE").Clear();
         },
         "Попълнете дата на фактурата!"},
        {[&] { q.FieldByName("IDATE").SetValue(QDate(2026, 3, 10)); }, "Попълнете реф. номер!"},
        {[&] { q.FieldByName("OUR_REF_NO").SetValue(5); }, "Попълнете Реф. дата!"},
        {[&] { q.FieldByName("OUR_REF_DATE").SetValue(QDate(2026, 3, 9)); }, "Попълнете място на товарене!"},
        {[&] { q.FieldByName("LOAD_PLACE").SetValue("Sofia"); }, "Попълнете място на разтоварване!"},
        {[&] {
             q.FieldByName("UNLOAD_PLACE").SetValue("Köln");
             q.FieldByName("ARRIVAL_DATE").Clear();
         },
         "Попълнете дата на пристигане!"},
        {[&] {
             q.FieldByName("ARRIVAL_DATE").SetValue(QDate(2026, 3, 20));
             // Registrations made only of spaces count as empty.
             q.FieldByName("TRUCK_NUM").SetValue("  ");
         },
         "Попълнете регистрационен/и номер/а на превоза!"},
        {[&] {
             q.FieldByName("TRUCK_NUM").SetValue("CA1234AB");
             q.FieldByName("CURRENCY_TYPE").Clear();
         },
         "Изберете валута!"},
        {[&] {
             q.FieldByName("CURRENCY_TYPE").SetValue(2);
             q.FieldByName("CURRENCY_VALUE").Clear();
         },
         "Попълнете стойност за избраната валута!"},
        {[&] {
             q.FieldByName("CURRENCY_VALUE").SetValue(900.0);
             q.FieldByName("TERMS_OF_PMT").Clear();
         },
         "Попълнете срок на плащане!"},
    };
    for (const Step &s : steps) {
        s.fill();
        // Cleared after the fill, so only Validate's own messages are compared.
        messages.Clear();
        EXPECT_FALSE(ed->Validate()) << s.message;
        EXPECT_EQ(messages.Texts(), QStringList{QString::fromUtf8(s.message)});
    }
    q.FieldByName("TERMS_OF_PMT").SetValue(30);
    messages.Clear();
    // With the payment terms set, every check passes.
    EXPECT_TRUE(ed->Validate());

    // A typed number another invoice has is refused, whatever its year;
    // nothing stored and the editor keeps what was typed.
    ed->eNumber->setText("41");
    EXPECT_FALSE(ed->SaveInvoice(false));
    EXPECT_EQ(messages.Texts(), QStringList{"Вече има инвойс с № 0000000041!"});
    // No row is stored under the draft's key.
    EXPECT_EQ(Count(QString("select count(*) from INT_INVOICE where ID = %1").arg(id)), 0);
    EXPECT_EQ(q.FieldByName("LOAD_PLACE").AsString(), "Sofia");

    // A payment stored meanwhile under the draft's key goes with the cancel.
    dm.ExecSQL(QString("insert into INT_INVOICE_PMTS (ID, INT_INVOICE_ID, PDATE, PRICE) values (77, %1, "
                       "'2026-03-10', 10)")
                   .arg(id));
    dm.IBTransaction.CommitRetaining();
    messages.Answer(mrYes);
    // reject asks for confirmation. Answered yes, it removes the draft's payments too, and no
    // invoice row exists afterwards.
    ed->reject();
    EXPECT_EQ(Count(QString("select count(*) from INT_INVOICE_PMTS where INT_INVOICE_ID = %1").arg(id)), 0);
    EXPECT_EQ(Count(QString("select count(*) from INT_INVOICE where ID = %1").arg(id)), 0);
}

// Exercises the list screen: per-row lookups, the quick date filters, the client filter, removing
// filters, and deleting an invoice together with its payment.
TEST_F(IntInvoiceScreens, ListFiltersByDatesAndClientAndDeletesWithPayments)
{
    // Invoices 1 and 2 fall in the fixed clock's month, and only invoice 2 on its day. Invoice 3
    // is dated in the previous year and moved to customer 1.
    AddIntInvoice(1, 1, QDate(2026, 3, 2));
    AddIntInvoice(2, 2, QDate(2026, 3, 10));
    AddIntInvoice(3, 3, QDate(2025, 12, 30));
    dm.ExecSQL("update INT_INVOICE set CUSTOMER_ID = 1 where ID = 3");
    // Invoice 2 gets a payment, so the delete must remove that payment as well.
    dm.ExecSQL("insert into INT_INVOICE_PMTS (ID, INT_INVOICE_ID, PDATE, PRICE) values (1, 2, '2026-03-10', 5)");
    dm.IBTransaction.CommitRetaining();
    // qClients is refreshed after the commit, and the client name in the title below is expected
    // from it.
    dm.RefreshDataSet(dm.qClients);
    TMessageRecorder messages;
    TfrmIntInvoices list(nullptr, dm);
    list.RefreshList();
    EXPECT_EQ(list.windowTitle(), "Инвойси");
    EXPECT_EQ(dm.qIntInvoices.RecordCount(), 3);
    // Lookups on the first row: the customer name, the currency code, and the notes shown in the
    // memo.
    EXPECT_EQ(dm.qIntInvoices.FieldByName("CUSTOMER_D").AsString(), "Kunde GmbH");
    EXPECT_EQ(dm.qIntInvoices.FieldByName("CURRENCY_D").AsString(), "EUR");
    EXPECT_EQ(list.mComments->toPlainText(), "бележка");
    // Each row says the currency its paid amount is in.
    QStringList codes;
    // Rows dated after the changeover report EUR for their paid amount, and the previous-year row
    // reports BGN.
    for (dm.qIntInvoices.First(); !dm.qIntInvoices.Eof(); dm.qIntInvoices.Next())
        codes << dm.qIntInvoices.FieldByName("NATIONAL_D").AsString();
    EXPECT_EQ(codes, (QStringList{"EUR", "EUR", "BGN"}));
    // Moves back to the first row, since the loop leaves the cursor at the end.
    dm.qIntInvoices.First();

    // ThisMonth keeps invoices 1 and 2 and shows the range in the title; Today keeps only invoice
    // 2.
    list.QuickButton(int(QuickPeriodKind::ThisMonth));
    EXPECT_EQ(dm.qIntInvoices.RecordCount(), 2);
    EXPECT_EQ(list.windowTitle(), "Инвойси [от дата 01/03/2026 до дата 31/03/2026]");
    list.QuickButton(int(QuickPeriodKind::Today));
    EXPECT_EQ(dm.qIntInvoices.RecordCount(), 1);
    // RemoveFilter empties the date edits and brings back all three rows.
    list.RemoveFilter();
    EXPECT_TRUE(list.eDatefrom->IsEmpty());
    EXPECT_EQ(dm.qIntInvoices.RecordCount(), 3);
    // The client filter takes effect on RefreshList; only invoice 3 belongs to customer 1. The SQL
    // and the title are streamed to help diagnose a wrong count.
    list.cbClient->SetKeyValue(1);
    list.RefreshList();
    EXPECT_EQ(dm.qIntInvoices.RecordCount(), 1) << dm.qIntInvoices.SelectSQL().toStdString() << " / "
                                                << list.windowTitle().toStdString();
    EXPECT_EQ(list.windowTitle(), "Инвойси [за клиент Клиент ООД]");
    list.RemoveFilter();

    // Moves to invoice 2, the one with a payment. After confirmation, both the invoice and its
    // payment are gone.
    ASSERT_TRUE(list.LocateKey(2));
    messages.Answer(mrYes);
    list.actnDeleteExecute();
    EXPECT_EQ(Count("select count(*) from INT_INVOICE"), 2);
    EXPECT_EQ(Count("select count(*) from INT_INVOICE_PMTS"), 0);
}

// One invoice to the same foreign loader on either side of the changeover, in
// euro and in dollars: before the day two amounts (the currency and leva at
// the rate), from it the euro is the national currency at rate 1 with one
// amount, and a dollar rate is euro per dollar. The rate and date refusals.
TEST_F(IntInvoiceScreens, EuroAndDollarOnEitherSideOfTheDay)
{
    TMessageRecorder messages;
    // The dollar rate is kept in two settings: one in leva for dates before the changeover, and
    // the _EUR one in euro for dates from it.
    dm.SetConfigValue("currency_rate3", "1.67");
    dm.SetConfigValue("currency_rate3_EUR", "0.85");
    const QDate before(2025, 12, 30), after(2026, 1, 2);
    // Each case lists the editor's expected rate, national amount, captions and enabled state, and
    // the printed national code, amount and total line. fixed marks the euro-after case, where the
    // rate and the national amount are locked.
    struct Case
    {
        QDate date;
        int currency;
        const char *rate, *national, *rateCaption, *nationalCaption, *printedCode, *printedAmount, *printed;
        bool fixed;
    } cases[] = {
        {before, 2, "1.95583", "1760.25", "Курс (лева за 1 EUR)", "Стойност лева", "BGN", "1760.25",
         "Total in BGN at the rate 1.95583: BGN 1760.25 In words: one thousand seven hundred and sixty leva and 25 "
         "stotinki",
         false},
        {after, 2, "1", "900", "Курс (евро за 1 EUR)", "Стойност евро", "", "", "", true},
        {before, 3, "1.67", "1670", "Курс (лева за 1 USD)", "Стойност лева", "BGN", "1670.00",
         "Total in BGN at the rate 1.67000: BGN 1670.00 In words: one thousand six hundred and seventy leva", false},
        {after, 3, "0.85", "850", "Курс (евро за 1 USD)", "Стойност евро", "EUR", "850.00",
         "Total in EUR at the rate 0.85000: EUR 850.00 In words: eight hundred and fifty euro", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString().toStdString() + " " + std::to_string(c.currency));
        auto ed = NewEditor();
        TDataSet &q = dm.qIntInvoices;
        q.FieldByName("IDATE").SetValue(c.date);
        ASSERT_TRUE(ed->DateChanged());
        Fill(*ed);
        if (c.currency != 2) {
            // Another currency: the rate kept for the date's side, and the
            // national amount from it while none is typed.
            q.FieldByName("CURRENCY_TYPE").SetValue(c.currency);
            ed->CurrencyChosen();
            // BGN_PRICE is cleared before AmountsLeft, so the national amount is derived: 1000 ×
            // 1.67 = 1670 before the changeover, 1000 × 0.85 = 850 after it.
            q.FieldByName("CURRENCY_VALUE").SetValue(1000.0);
            q.FieldByName("BGN_PRICE").Clear();
            ed->AmountsLeft();
        }
        EXPECT_EQ(ed->eCurrencyRate->text(), c.rate);
        EXPECT_EQ(ed->eBGNPrice->text(), c.national);
        EXPECT_EQ(ed->eCurrencyRate->isEnabled(), !c.fixed);
        EXPECT_EQ(ed->eBGNPrice->isEnabled(), !c.fixed);
        EXPECT_EQ(ed->lblCurrencyRate->text(), c.rateCaption);
        EXPECT_EQ(ed->lblBGNPrice->text(), c.nationalCaption);
        documents::TReportRecorder reports;
        ed->Preview();
        ASSERT_EQ(reports.Count(), 1);
        documents::TPreparedReport &r = reports.Last();
        EXPECT_EQ(r.Value("NATIONAL_CODE"), c.printedCode);
        EXPECT_EQ(r.Value("NATIONAL_AMOUNT"), c.printedAmount);
        // The unit price is the currency amount: the loader's 900 euro, or the typed 1000 dollars.
        EXPECT_EQ(r.Value("UNIT_PRICE"), c.currency == 2 ? "900.00" : "1000.00");
        const QString text = PrintedText(r);
        EXPECT_TRUE(text.contains(c.currency == 2 ? "Total Amount: EUR 900.00" : "Total Amount: USD 1000.00"))
            << text.toStdString();
        // An empty printed text marks the case that has no national total line.
        if (*c.printed)
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.printed))) << text.toStdString();
        else
            EXPECT_FALSE(text.contains("Total in")) << text.toStdString();
        // Each draft is cancelled with yes, so nothing is stored. Cancel then ends the appended
        // row before the next case appends another.
        messages.Answer(mrYes);
        ed->reject();
        dm.qIntInvoices.Cancel();
    }
    // Nothing but the questions of the cancels.
    EXPECT_EQ(messages.Texts(), QStringList(4, "Отказвате ли се от направените промени?"));
    EXPECT_EQ(Count("select count(*) from INT_INVOICE"), 0);
    messages.Clear();

    auto ed = NewEditor();
    TDataSet &q = dm.qIntInvoices;
    q.FieldByName("IDATE").SetValue(before);
    ed->DateChanged();
    Fill(*ed);
    // A draft moved into 2026: its euro invoice becomes one amount at rate 1.
    q.FieldByName("IDATE").SetValue(after);
    ASSERT_TRUE(ed->DateChanged());
    // 900 euro at rate 1 gives 900 as the national amount.
    EXPECT_DOUBLE_EQ(q.FieldByName("CURRENCY_RATE").AsFloat(), 1);
    EXPECT_DOUBLE_EQ(q.FieldByName("BGN_PRICE").AsFloat(), 900);
    // In dollars, a rate of 0 is refused and nothing is stored.
    q.FieldByName("CURRENCY_TYPE").SetValue(3);
    ed->CurrencyChosen();
    // A rate of 0 is refused at save, with the rate, code and date in the message.
    q.FieldByName("CURRENCY_RATE").SetValue(0.0);
    EXPECT_FALSE(ed->SaveInvoice(false));
    EXPECT_EQ(messages.Texts(), QStringList{RateRefusal(0, "USD", after)});
    EXPECT_EQ(Count("select count(*) from INT_INVOICE"), 0);
    q.FieldByName("CURRENCY_RATE").SetValue(0.86);
    // Saving with 0.86 updates only the euro-side dollar setting; the leva-side setting stays at
    // 1.67.
    ASSERT_TRUE(ed->SaveInvoice(false));
    EXPECT_EQ(dm.GetConfigValue("currency_rate3_EUR"), "0.86");
    EXPECT_EQ(dm.GetConfigValue("currency_rate3"), "1.67");
    // Paid, its date stays on its side of the day.
    ed->ExecPaymentDialog = [&](TfrmIntInvoicePayments *d) {
        // The caption follows the invoice's national currency, here euro.
        EXPECT_EQ(d->lblPmtSum->text(), "Сума (евро)");
        d->ePmtSum->setText("100");
        return d->Save() ? int(mrOk) : int(mrCancel);
    };
    ed->AddPayment();
    ASSERT_DOUBLE_EQ(Paid(ed->InvoiceId()), 100);
    messages.Clear();
    // A paid invoice may not move back across the changeover. DateChanged refuses, and both the
    // field and the date edit return to the saved date.
    q.FieldByName("IDATE").SetValue(QDate(2025, 12, 31));
    EXPECT_FALSE(ed->DateChanged());
    EXPECT_EQ(messages.Texts(), QStringList{DateMoveRefusal(after, QDate(2025, 12, 31), true)});
    EXPECT_EQ(q.FieldByName("IDATE").AsDate(), after);
    EXPECT_EQ(ed->eDate->Date(), after);
    messages.Clear();
    q.FieldByName("IDATE").SetValue(QDate(2025, 12, 31));  // reached the row some other way
    // SaveInvoice repeats the same check, so the stored date stays as it was.
    EXPECT_FALSE(ed->SaveInvoice(false));
    EXPECT_EQ(messages.Texts(), QStringList{DateMoveRefusal(after, QDate(2025, 12, 31), true)});
    EXPECT_EQ(Count("select count(*) from INT_INVOICE where IDATE = '2026-01-02'"), 1);
    q.FieldByName("IDATE").SetValue(QDate(2026, 2, 1));  // the same side: no obstacle
    EXPECT_TRUE(ed->DateChanged());
    EXPECT_TRUE(ed->SaveInvoice(false));
}

// A loader's amounts are in the currency of its request's date: a dollar
// freight of a December 2025 request invoiced in January 2026 arrives in
// euro, its rate in euro per dollar.
TEST_F(IntInvoiceScreens, LoaderOfTheOtherSideConverted)
{
    // The request is dated before the changeover, and loader 202 is set to dollars at 1.67 leva
    // per dollar, with 1503 in leva.
    dm.ExecSQL("update RFQ set RFQ_DATE = '2025-12-20' where ID = 10");
    dm.ExecSQL("update RFQ_ADDRESSES set CURRENCY_TYPE = 3, CURRENCY_VALUE = 1.67, BGN_PRICE = 1503 where ID = 202");
    dm.IBTransaction.CommitRetaining();
    TMessageRecorder messages;
    auto ed = NewEditor();
    TDataSet &q = dm.qIntInvoices;
    q.FieldByName("IDATE").SetValue(QDate(2026, 1, 2));
    ASSERT_TRUE(ed->DateChanged());
    Fill(*ed);
    EXPECT_DOUBLE_EQ(q.FieldByName("BGN_PRICE").AsFloat(), 768.47);  // 1503 / 1.95583
    // The dollar rate in leva is turned into euro per dollar the same way: 1.67 / 1.95583 =
    // 0.853857, stored as 0.85386.
    EXPECT_DOUBLE_EQ(q.FieldByName("CURRENCY_RATE").AsFloat(), 0.85386);
    // The currency amount needs no conversion and stays 900.
    EXPECT_DOUBLE_EQ(q.FieldByName("CURRENCY_VALUE").AsFloat(), 900);
    // The conversion raises no message.
    EXPECT_TRUE(messages.Texts().isEmpty());
}
