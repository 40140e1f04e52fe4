// The issued-invoice screens headless: the editor from a loader to its
// lines, payments to "all paid", the freeze, the number drawn at the save,
// the checks in order and "Преглед"; the list's filters, search and delete.
#include "invoicing/invoice_form.h"
#include "invoicing/invoices_form.h"

#include "framework/forms/messagerecorder.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "invoice_fixture.h"
#include "invoicing/invoice_rules.h"
#include "invoicing/invoice_store.h"
#include "framework/text/business_utils.h"
#include "framework/text/national_currency.h"
#include "reports/documents/documents_fixture.h"
#include "reports/documents/report_engine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>

#include <memory>

using namespace invoicing;

namespace {

// The editor and list screens over the fixture's seeded database; the editors read the invoice
// date through the fixed clock.
class InvoiceScreens : public InvoiceFixture
{
protected:
    void SetUp() override
    {
        InvoiceFixture::SetUp();
        // The editors read their settings from this file in the temporary directory, so it must
        // exist before any editor is built.
        CreateAppSettings(dir.filePath("test.xdb"));
        // A BG_VAT of "20" is what fills the editor's rate box with "20" and gives the 1.2 factor
        // in the totals below.
        dm.SetConfigValue("BG_VAT", "20");
        dm.CurrentUserId = 1;
        dm.CurrentUserName = "Администратор";
    }
    void TearDown() override
    {
        // Settings are destroyed before the database is disconnected, the reverse of SetUp.
        DestroyAppSettings();
        InvoiceFixture::TearDown();
    }

    // A new invoice's editor on the shared dataset.
    std::unique_ptr<TfrmInvoice> NewEditor()
    {
        // The editor works on the shared dm.qInvoices, which must be open before Append can add
        // the row for a new invoice.
        dm.qInvoices.OpenIfOnDemand();  // as its list opens it
        dm.qInvoices.Append();
        auto ed = std::make_unique<TfrmInvoice>(nullptr, dm);
        ed->SetDataSet(&dm.qInvoices);
        // A new invoice already has an id from the start, and its detail rows reach
        // INVOICE_DETAILS before the header is saved (see the cancel test).
        ed->OpenInvoice();
        return ed;
    }
    // The request and loader chosen, the fields the checks want filled.
    void FillFor(TfrmInvoice &ed, int rfq, int loader)
    {
        TDataSet &q = dm.qInvoices;
        q.FieldByName("RFQ_ID").SetValue(rfq);
        // RequestChosen must follow setting RFQ_ID so the loader lookup belongs to that request;
        // LoaderLeft then checks the loader and builds the lines from it.
        ed.RequestChosen();
        q.FieldByName("RFQ_ADDRESS_ID").SetValue(loader);
        // A refused loader stops the helper here, and the fields that Validate asks for are left
        // unfilled.
        ASSERT_TRUE(ed.LoaderLeft());
        q.FieldByName("PLACE").SetValue("София");
        q.FieldByName("RECIEVER").SetValue("Петър Петров");
        q.FieldByName("DANNUM").SetValue("121212121");
        q.FieldByName("ADDRESS").SetValue("ул. Първа 1");
        q.FieldByName("CITY").SetValue("София");
    }
    // A scalar count query over the same connection, to see what reached the tables.
    int Count(const QString &sql) { return dm.QueryInteger(sql); }

    QTemporaryDir dir;
    // Fixed at 10 March 2026, 10:00, which gives the proposed number 1 in 2026, the euro currency
    // and the ThisMonth period of 1–31 March.
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(10, 0))};
};

}  // namespace

TEST_F(InvoiceScreens, FromLoaderToLinesPaymentsAllPaidAndFrozen)
{
    TMessageRecorder messages;
    auto ed = NewEditor();
    EXPECT_EQ(ed->windowTitle(), "Фактура [добавяне]");
    // No invoices exist yet, so the proposal is 1, padded to ten digits.
    EXPECT_EQ(ed->eNumber->text(), "0000000001");
    EXPECT_EQ(ed->eRate->text(), "20");
    FillFor(*ed, 20, 200);
    // Confirmation 200 (client 1, 1500) becomes two lines, and 1500 × 1.2 gives the grand total of
    // 1800.
    EXPECT_EQ(ed->qLines.RecordCount(), 2);
    EXPECT_EQ(dm.qInvoices.FieldByName("COMPANY").AsString(), "Клиент ООД");
    EXPECT_DOUBLE_EQ(ed->GrandTotal(), 1800);

    // Another invoice took number 1 meanwhile: the save draws 2 and says so.
    AddInvoice(900, 1, QDate(2026, 1, 5));
    // Committed so that the number drawn at the save sees invoice 900, which already holds number
    // 1 in 2026.
    dm.IBTransaction.CommitRetaining();
    // Opening a payment saves the invoice first; the save draws a fresh number (2) instead of the
    // stale 1 and reports it.
    ed->NewPayment();
    EXPECT_EQ(messages.Texts(), QStringList{"Фактурата е записана с № 0000000002."});
    EXPECT_EQ(ed->eNumber->text(), "0000000002");
    EXPECT_EQ(Count("select count(*) from INVOICES where NUMBER = 2 and RFQ_ADDRESS_ID = 200"), 1);
    ASSERT_TRUE(!ed->pnlPayment->isHidden());
    // The payment box is pre-filled with the full unpaid amount.
    EXPECT_EQ(ed->ePaySum->text(), "1800.00");

    // 2000 is cut to what is left.
    messages.Clear();
    ed->ePaySum->setText("2000");
    // 2000 exceeds the 1800 left, so it is saved as 1800 with a message rather than refused.
    ASSERT_TRUE(ed->SavePayment());
    EXPECT_EQ(messages.Texts(), QStringList{"Останалата за плащане сума е 1800.00 и не може да бъде превишена!"});
    const int id = ed->InvoiceId();
    EXPECT_DOUBLE_EQ(dm.QueryFloat(QString("select PAYSUM from INVOICES where ID = %1").arg(id)), 1800);
    EXPECT_EQ(ed->ePaySumPaid->text(), "1800.00");

    // All paid: no further payment; the lines, the loader and the rate are frozen.
    messages.Clear();
    // Once fully paid, a new payment is refused and so is a new line; both answers follow in the
    // message list.
    ed->NewPayment();
    ed->AddLine();
    // Changing the loader is refused as well, and the field goes back to 200, keeping the two
    // stored lines.
    dm.qInvoices.FieldByName("RFQ_ADDRESS_ID").SetValue(201);
    EXPECT_FALSE(ed->LoaderLeft());
    EXPECT_EQ(messages.Texts(), (QStringList{"Всички суми са платени!\r\nПoвече плащания не са необходими!",
                                             FrozenText, FrozenText}));
    EXPECT_EQ(dm.qInvoices.FieldByName("RFQ_ADDRESS_ID").AsInteger(), 200);
    EXPECT_EQ(Count(QString("select count(*) from INVOICE_DETAILS where INVOICE_ID = %1").arg(id)), 2);

    // A header saved after the payment keeps the paid sum.
    messages.Clear();
    // PAYSUM is recomputed from the stored payments at the save, so clearing the header field does
    // not lower it.
    dm.qInvoices.FieldByName("PAYSUM").SetValue(0.0);
    ASSERT_TRUE(ed->SaveInvoice(false));
    EXPECT_DOUBLE_EQ(dm.QueryFloat(QString("select PAYSUM from INVOICES where ID = %1").arg(id)), 1800);

    // Deleting the payment frees the invoice again.
    messages.Answer(mrYes);
    ed->DeletePayment();
    EXPECT_DOUBLE_EQ(dm.QueryFloat(QString("select PAYSUM from INVOICES where ID = %1").arg(id)), 0);
    EXPECT_EQ(ed->ePaySumPaid->text(), "0.00");
}

TEST_F(InvoiceScreens, LoaderOfAnotherInvoiceIsRefusedAndCancelLeavesNothing)
{
    // Invoice 900 holds loader 200 of request 20, so the new editor must not take it again.
    AddInvoice(900, 1, QDate(2026, 1, 5), 20, 200);
    TMessageRecorder messages;
    auto ed = NewEditor();
    const int id = ed->InvoiceId();
    dm.qInvoices.FieldByName("RFQ_ID").SetValue(20);
    ed->RequestChosen();
    dm.qInvoices.FieldByName("RFQ_ADDRESS_ID").SetValue(200);
    // The refused loader is cleared rather than kept.
    EXPECT_FALSE(ed->LoaderLeft());
    EXPECT_EQ(messages.Texts(), QStringList{"Към тази товародател вече има издадена фактура! Изберете друг!"});
    EXPECT_TRUE(dm.qInvoices.FieldByName("RFQ_ADDRESS_ID").IsNull());
    // Loader 201 is contract 201 (client 3), so the client's company replaces the one the refused
    // loader would have set.
    dm.qInvoices.FieldByName("RFQ_ADDRESS_ID").SetValue(201);  // the contract: its load on request 20
    EXPECT_TRUE(ed->LoaderLeft());
    EXPECT_EQ(Count(QString("select count(*) from INVOICE_DETAILS where INVOICE_ID = %1").arg(id)), 2);
    EXPECT_EQ(dm.qInvoices.FieldByName("COMPANY").AsString(), "Друг ЕООД");

    // Yes answers the prompt about discarding changes.
    messages.Answer(mrYes);  // give up the changes
    // Rejecting a new invoice deletes the header and the detail rows it had already written.
    ed->reject();
    EXPECT_EQ(Count(QString("select count(*) from INVOICE_DETAILS where INVOICE_ID = %1").arg(id)), 0);
    EXPECT_EQ(Count(QString("select count(*) from INVOICES where ID = %1").arg(id)), 0);
}

TEST_F(InvoiceScreens, ChecksInOrderAndDuplicateNumberRefused)
{
    TMessageRecorder messages;
    auto ed = NewEditor();
    TDataSet &q = dm.qInvoices;
    // Each step fills what the previous check asked for and names the message the next Validate
    // must give; only one message appears per call.
    struct Step {
        std::function<void()> fill;
        const char *message;
    } steps[] = {
        {[&] {}, "Полето \"гр./с.\" трябва да бъде попълнено !"},
        {[&] { q.FieldByName("PLACE").SetValue("София"); }, "Полето \"Фирма/Физ. лице\" трябва да бъде попълнено !"},
        {[&] {
             // ClientChosen copies client 1's data into the header, so DANNUM is cleared
             // afterwards to reach its own check.
             q.FieldByName("CLIENT_ID").SetValue(1);
             ed->ClientChosen();
             q.FieldByName("DANNUM").Clear();
         },
         "Полето \"ИН/ЕГН\" трябва да бъде попълнено !"},
        {[&] { q.FieldByName("DANNUM").SetValue("121212121"); }, "Полето \"Получил\" трябва да бъде попълнено !"},
        {[&] {
             q.FieldByName("RECIEVER").SetValue("Петър");
             // The LKNO value triggers the check that asks for the issuing authority.
             q.FieldByName("LKNO").SetValue("123");
         },
         "Полето \"МВР\" не е попълнено !"},
        {[&] {
             q.FieldByName("LKNO").Clear();
             // Choosing the bank makes an IBAN required; going back to cash lifts that and reaches
             // the request check.
             ed->rbBank->setChecked(true);
         },
         "Полето \"IBAN\" трябва да има стойност !"},
        {[&] { ed->rbCash->setChecked(true); }, "Моля, изберете сделка за която се отнася фактурата!"},
        {[&] { q.FieldByName("RFQ_ID").SetValue(10); }, "Моля, изберете товародател за който се отнася фактурата!"},
    };
    for (const Step &s : steps) {
        s.fill();
        messages.Clear();
        EXPECT_FALSE(ed->Validate()) << s.message;
        EXPECT_EQ(messages.Texts(), QStringList{QString::fromUtf8(s.message)});
    }
    // The last missing piece is the loader; after it every check passes.
    q.FieldByName("RFQ_ADDRESS_ID").SetValue(201);
    ASSERT_TRUE(ed->LoaderLeft());
    messages.Clear();
    EXPECT_TRUE(ed->Validate());

    // A typed number another invoice has this year is refused; nothing stored.
    AddInvoice(900, 7, QDate(2026, 1, 5));
    dm.IBTransaction.CommitRetaining();
    ed->eNumber->setText("7");
    // Number 7 already exists in 2026, so the save fails, keeps the row in edit mode and stores
    // nothing: the one row counted is invoice 900.
    EXPECT_FALSE(ed->SaveInvoice(false));
    EXPECT_EQ(messages.Texts(), QStringList{"Вече има фактура с № 0000000007 през 2026 г.!"});
    EXPECT_EQ(Count("select count(*) from INVOICES"), 1);
    EXPECT_TRUE(q.IsEditing());
    // "0" and a value above the int range fail the number check before any other.
    for (const char *bad : {"0", "2147483648"}) {
        messages.Clear();
        ed->eNumber->setText(bad);
        EXPECT_FALSE(ed->Validate());
        EXPECT_EQ(messages.Texts(), QStringList{"Невалиден номер на фактурата!"});
    }
}

TEST_F(InvoiceScreens, PreviewPrintsTheSavedInvoice)
{
    TMessageRecorder messages;
    auto ed = NewEditor();
    FillFor(*ed, 10, 201);
    // Without a page size set, the preview is refused before anything is stored.
    ed->Preview();
    EXPECT_EQ(messages.Texts(),
              QStringList{"Изберете размер на страница за печат в \"Настройки\" преди да продължите!"});
    EXPECT_EQ(Count("select count(*) from INVOICES"), 0);  // refused: nothing stored

    // DOCSIZE and INVOICECOPIES are what the preview looks for; with both set, the preview saves
    // the invoice and prepares one report.
    dm.SetConfigValue("DOCSIZE", "1");
    dm.SetConfigValue("INVOICECOPIES", "1");
    messages.Clear();
    documents::TReportRecorder reports;
    ed->Preview();
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("|").toStdString();
    ASSERT_EQ(reports.Count(), 1);
    documents::TPreparedReport &r = reports.Last();
    EXPECT_EQ(r.Name(), "invoiceNew");
    EXPECT_EQ(r.Value("INOMER"), "0000000001");
    // Loader 201's freight of 2000 with 20% VAT gives 2400.00.
    EXPECT_EQ(r.Value("GROSS_TOTAL"), "2400.00");
    EXPECT_EQ(r.Value("CASH_SPELL"), "две хиляди и четиристотин евро");  // dated 10 March 2026
    EXPECT_EQ(r.Value("CURRENCY"), "евро");
    EXPECT_GE(r.PageCount(), 1);
    const auto rows = r.BandRows("frxDBDatasetInvoice");
    ASSERT_GE(rows.size(), 3u);
    // The third row of the invoice band is the freight line.
    EXPECT_EQ(rows[2]["DETAIL_TEXT"], "Навло");
    EXPECT_EQ(Count("select count(*) from INVOICES where NUMBER = 1"), 1);
    // After the preview the invoice is stored with number 1 and the editor stays in edit mode.
    EXPECT_TRUE(dm.qInvoices.IsEditing());
}

// The request date decides the currency of the loader's freight and the invoice date decides the
// invoice's currency; they differ only in the middle case.
TEST_F(InvoiceScreens, EuroFromTheDayIssuedPrintedAndPaid)
{
    // Request 10's loader 201 asks 2000 in the national currency of the
    // request's date; the invoice is in the currency of its own date.
    struct Case {
        QDate invoiceDate, requestDate;
        const char *currency, *total, *words;
        bool equivalent, converted;
    } cases[] = {
        {QDate(2025, 12, 31), QDate(2025, 12, 20), "лв.", "2400.00", "две хиляди и четиристотин лева", false, false},
        {QDate(2026, 1, 2), QDate(2025, 12, 20), "евро", "1227.10",
         "хиляда двеста двадесет и седем евро и 10 евроцента", true, true},
        {QDate(2026, 8, 9), QDate(2026, 8, 1), "евро", "2400.00", "две хиляди и четиристотин евро", false, false},
    };
    // Set once for all cases so that each preview goes through.
    dm.SetConfigValue("DOCSIZE", "1");
    dm.SetConfigValue("INVOICECOPIES", "1");
    QTemporaryDir pdfDir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.invoiceDate.toString(Qt::ISODate).toStdString());
        // Request 10 is recreated with this case's date, and every invoice with its details and
        // payments is removed so that each case starts with number 1 and a free loader 201.
        dm.ExecSQL("delete from RFQ where ID = 10");
        dm.ExecSQL("insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID) "
                   "values (10, 10, :D, 1, 1, 1)",
                   {{"D", c.requestDate}});
        dm.ExecSQL("delete from INVOICE_PAYMENTS");
        dm.ExecSQL("delete from INVOICE_DETAILS");
        dm.ExecSQL("delete from INVOICES");
        dm.IBTransaction.CommitRetaining();
        // The shared dataset must be reread after the direct deletes.
        dm.RefreshDataSet(dm.qInvoices);

        TMessageRecorder messages;
        auto ed = NewEditor();
        // The date is set before FillFor, because once lines exist a move across 1 January is
        // refused.
        dm.qInvoices.FieldByName("IDATE").SetValue(c.invoiceDate);  // no lines yet: any date goes
        FillFor(*ed, 10, 201);
        // Only the leva-to-euro case converts the freight, and it shows exactly one notice.
        EXPECT_EQ(messages.Texts().size(), c.converted ? 1 : 0) << messages.Texts().join("|").toStdString();
        // 2000 / 1.95583 = 1022.58 euro, and × 1.2 = 1227.096, which is 1227.10; 1227.10 × 1.95583
        // = 2399.999…, printed back as a 2400.00 equivalent.
        EXPECT_EQ(ed->lblTotal->text(), c.total);
        EXPECT_EQ(ed->lblTotalCurrency->text(), QString::fromUtf8(c.currency));
        EXPECT_EQ(ed->lblEquivalent->isVisibleTo(ed.get()), c.equivalent);

        messages.Clear();
        documents::TReportRecorder reports;
        ed->Preview();
        EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("|").toStdString();
        ASSERT_EQ(reports.Count(), 1);
        const QString pdf = pdfDir.filePath(c.invoiceDate.toString(Qt::ISODate) + ".pdf");
        reports.Last().WritePdf(pdf);
        // The text taken from the PDF is flattened onto one line so that phrases can be searched
        // across breaks.
        const QString text = PdfText(pdf).replace('\n', ' ').simplified();
        const QString currency = QString::fromUtf8(c.currency);
        EXPECT_TRUE(text.contains("Общо: " + QString(c.total) + " " + currency)) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.words))) << text.toStdString();
        EXPECT_EQ(text.contains("Равностойност в лева: 2400.00 лв. (по фиксирания курс 1.95583 лв. за 1 евро)"),
                  c.equivalent)
            << text.toStdString();
        // " лв." appears in the PDF only for a leva invoice or when the equivalent line is
        // printed.
        EXPECT_EQ(text.contains(" лв."), !currency.contains("евро") || c.equivalent);

        // Paid in the invoice's currency, to the cent of its total.
        ed->NewPayment();
        EXPECT_EQ(ed->lblPayCurrency->text(), currency);
        // The payment defaults to the full total in the invoice's currency, and once saved it
        // matches that total to the cent.
        EXPECT_EQ(ed->ePaySum->text(), c.total);
        ASSERT_TRUE(ed->SavePayment());
        EXPECT_EQ(ed->ePaySumPaid->text(), c.total);
        EXPECT_EQ(ed->lblPaidCurrency->text(), currency);
        EXPECT_EQ(FormatMoney(dm.QueryFloat(QString("select PAYSUM from INVOICES where ID = %1").arg(ed->InvoiceId()))),
                  c.total);
        // Leaves edit mode so that the next case's deletes and refresh start on a closed row.
        dm.qInvoices.Cancel();
    }
}

TEST_F(InvoiceScreens, DateMovedAcrossTheDayWithLinesIsRefused)
{
    TMessageRecorder messages;
    auto ed = NewEditor();
    TField &idate = dm.qInvoices.FieldByName("IDATE");
    // Without lines the date may move anywhere, and the currency label follows it to leva.
    idate.SetValue(QDate(2025, 12, 30));  // no lines yet: into leva
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_EQ(ed->lblTotalCurrency->text(), "лв.");
    FillFor(*ed, 10, 201);
    // The invoice is saved with its lines before the date is moved again.
    ASSERT_TRUE(ed->SaveInvoice(false));
    const int id = ed->InvoiceId();

    // 30 and 31 December are both in leva, so the move is allowed.
    idate.SetValue(QDate(2025, 12, 31));  // the same side: fine
    EXPECT_TRUE(messages.Texts().isEmpty());
    // With lines, 31 December to 1 January crosses into euro, so the refusal text (with the date
    // that stays) is shown.
    idate.SetValue(QDate(2026, 1, 1));
    ASSERT_EQ(messages.Texts(), QStringList{DateMoveRefusal(QDate(2025, 12, 31), QDate(2026, 1, 1), true)});
    // Both the field and the date box go back to 31 December, and the label stays on leva.
    EXPECT_EQ(idate.Value().toDate(), QDate(2025, 12, 31));
    EXPECT_EQ(ed->eIDate->Date(), QDate(2025, 12, 31));
    EXPECT_EQ(ed->lblTotalCurrency->text(), "лв.");
    ASSERT_TRUE(ed->SaveInvoice(false));
    EXPECT_EQ(dm.QueryValue(QString("select IDATE from INVOICES where ID = %1").arg(id)).toDate(), QDate(2025, 12, 31));

    // Typed into the box, the same: the box shows the date that stays.
    messages.Clear();
    ed->eIDate->LineEdit()->setText("02.01.2026");
    // The signal is emitted by hand, as typing would emit it; the refusal then rewrites the box's
    // text to the kept date.
    emit ed->eIDate->dateChanged(QDate(2026, 1, 2));
    EXPECT_EQ(messages.Texts().size(), 1);
    EXPECT_EQ(ed->eIDate->LineEdit()->text(), "31.12.2025");
    EXPECT_EQ(idate.Value().toDate(), QDate(2025, 12, 31));
}

TEST_F(InvoiceScreens, ListFiltersSearchAndDelete)
{
    // Three invoices: 1 and 2 in March 2026, and 3 on 27 February.
    AddInvoice(1, 1, QDate(2026, 3, 2));
    AddInvoice(2, 2, QDate(2026, 3, 10));
    AddInvoice(3, 3, QDate(2026, 2, 27));
    // Only invoice 2 is pending and has the apostrophe name, one detail and one payment, so the
    // delete below shows both going with it.
    dm.ExecSQL("update INVOICES set IS_WAITING = 1, COMPANY = 'O''Brien ООД' where ID = 2");
    dm.ExecSQL("insert into INVOICE_DETAILS (DETAIL_ID, INVOICE_ID, ROWNUM, DETAIL_TEXT, DETAIL_MEAS, DETAIL_QTY, "
               "DETAIL_PRICE) values (1, 2, 1, 'x', 'x', 1, 1)");
    dm.ExecSQL("insert into INVOICE_PAYMENTS (ID, INVOICE_ID, PAY_DATE, PRICE) values (1, 2, '2026-03-10', 1)");
    dm.IBTransaction.CommitRetaining();
    // The shared dataset must be reread after the direct inserts.
    dm.RefreshDataSet(dm.qInvoices);
    TMessageRecorder messages;
    {
        // The block destroys the list before the fixture's teardown.
        TfrmInvoices list(nullptr, dm);
        EXPECT_EQ(list.windowTitle(), "Фактури");
        EXPECT_EQ(dm.qInvoices.RecordCount(), 3);
        // Tab index 2 shows only the pending invoice and names the tab in the title.
        list.tcState->setCurrentIndex(2);
        EXPECT_EQ(dm.qInvoices.RecordCount(), 1);
        EXPECT_EQ(list.windowTitle(), "Фактури [Чакащи]");
        list.tcState->setCurrentIndex(0);
        // With the clock at 10 March, ThisMonth gives 1–31 March, which keeps invoices 1 and 2 and
        // drops 3.
        list.QuickButton(int(QuickPeriodKind::ThisMonth));
        EXPECT_EQ(dm.qInvoices.RecordCount(), 2);
        EXPECT_EQ(list.windowTitle(), "Фактури [от дата 01/03/2026 до дата 31/03/2026]");
        list.RemoveFilter();
        EXPECT_EQ(dm.qInvoices.RecordCount(), 3);
        // The status line starts with the record position.
        EXPECT_EQ(list.lblStatus->text().left(9), " Запис № ");

        // With no search field chosen, the search refuses and asks for a criterion.
        list.cbSearchField->setCurrentIndex(-1);
        EXPECT_FALSE(list.QuickSearch(false));
        list.cbSearchField->setCurrentIndex(1);
        // Field 1 is the client; the match ignores case, so "o'brien" finds invoice 2.
        list.eSearchValue->setText("o'brien");
        EXPECT_TRUE(list.QuickSearch(false));
        EXPECT_EQ(dm.qInvoices.FieldByName("ID").AsInteger(), 2);
        // Searching on for another match of the same client finds none and says so.
        EXPECT_FALSE(list.QuickSearch(true));
        list.cbSearchField->setCurrentIndex(0);
        // Field 0 is the number; no invoice has 4.
        list.eSearchValue->setText("0000000004");
        EXPECT_FALSE(list.QuickSearch(false));
        EXPECT_EQ(messages.Texts(), (QStringList{"МОЛЯ, задайте критерий за търсене!",
                                                 "Друг такъв клиент не е намерен!", "Търсеният номер не е намерен!"}));

        // "2" finds invoice 2, and the delete confirmed with Yes removes it with its detail and
        // payment.
        list.eSearchValue->setText("2");
        ASSERT_TRUE(list.QuickSearch(false));
        messages.Answer(mrYes);
        list.actnDeleteExecute();
        EXPECT_EQ(Count("select count(*) from INVOICES"), 2);
        // Both are zero because only invoice 2 had a detail and a payment.
        EXPECT_EQ(Count("select count(*) from INVOICE_DETAILS"), 0);
        EXPECT_EQ(Count("select count(*) from INVOICE_PAYMENTS"), 0);
    }
}
