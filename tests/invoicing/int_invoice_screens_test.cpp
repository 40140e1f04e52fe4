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
#include "invoice_fixture.h"
#include "invoicing/invoice_rules.h"
#include "invoicing/invoice_store.h"
#include "reports/documents/report_engine.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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
        CreateAppSettings(dir.filePath("test.xdb"));
        dm.CurrentUserId = 1;
        dm.CurrentUserName = "Администратор";
        dm.ExecSQL("insert into RFQ (ID, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, DEADLINE, TRUCK_REGISTRATION, "
                   "TRAILER_REGISTRATION) values (10, 1, 2, 2, '2026-03-20', 'CA1234AB', 'CA5678EE')");
        dm.IBTransaction.CommitRetaining();
        dm.RefreshDataSet(dm.qRFQ);
    }
    void TearDown() override
    {
        DestroyAppSettings();
        InvoiceFixture::TearDown();
    }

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
        ed.RequestChosen();
        q.FieldByName("RFQ_ADDRESS_ID").SetValue(202);
        ed.LoaderChosen();
        ASSERT_TRUE(ed.LoaderLeft());
        q.FieldByName("OUR_REF_NO").SetValue(12);
        q.FieldByName("OUR_REF_DATE").SetValue(QDate(2009, 3, 5));
        q.FieldByName("LOAD_PLACE").SetValue("Sofia");
        q.FieldByName("UNLOAD_PLACE").SetValue("Munich");
    }
    void AddIntInvoice(int id, int number, const QDate &date, int rfq = 0, int loader = 0)
    {
        dm.ExecSQL("insert into INT_INVOICE (ID, INUMBER, IDATE, CUSTOMER_ID, RFQ_ID, RFQ_ADDRESS_ID, CURRENCY_TYPE, "
                   "CURRENCY_VALUE, BGN_PRICE, ACTUAL_PRICE, NOTES) values (:ID, :N, :D, 2, :R, :L, 2, 100, 195.58, 0, "
                   "'бележка')",
                   {{"ID", id}, {"N", number}, {"D", date}, {"R", rfq}, {"L", loader}});
    }
    double Paid(int id) { return dm.QueryFloat(QString("select ACTUAL_PRICE from INT_INVOICE where ID = %1").arg(id)); }
    int Count(const QString &sql) { return dm.QueryInteger(sql); }

    QTemporaryDir dir;
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(10, 0))};
};

}  // namespace

TEST_F(IntInvoiceScreens, FromLoaderToPrintAndPayments)
{
    // Last year's invoice 41: the sequence runs on.
    AddIntInvoice(900, 41, QDate(2025, 12, 30));
    dm.IBTransaction.CommitRetaining();
    TMessageRecorder messages;
    auto ed = NewEditor();
    EXPECT_EQ(ed->windowTitle(), "Инвойс [добавяне]");
    EXPECT_EQ(ed->eNumber->text(), "42");
    Fill(*ed);
    TDataSet &q = dm.qIntInvoices;
    // Only the foreign client's loader is offered; its values are copied.
    EXPECT_EQ(ed->qLoaders.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("ARRIVAL_DATE").Value().toDate(), QDate(2026, 3, 20));
    EXPECT_EQ(q.FieldByName("TRUCK_NUM").AsString(), "CA1234AB/CA5678EE");
    EXPECT_EQ(q.FieldByName("CUSTOMER_ID").AsInteger(), 2);
    EXPECT_EQ(q.FieldByName("CURRENCY_TYPE").AsInteger(), 2);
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
    EXPECT_EQ(r.Value("INVOICE_DATE"), "10 - March - 26");
    EXPECT_EQ(r.Value("OUR_REFERENCE"), "12/05 - 03 - 09");
    EXPECT_EQ(r.Value("CUSTOMER_ADDRESS"), "Kunde GmbH\r\nHauptstr. 1\r\nГермания");
    EXPECT_EQ(r.Value("CURRENCY"), "EUR");
    EXPECT_EQ(r.Value("UNIT_PRICE"), "900.00");
    EXPECT_EQ(r.Value("ARRIVAL_DATE"), "20/03/26");
    EXPECT_GE(r.PageCount(), 1);
    EXPECT_EQ(Count("select count(*) from INT_INVOICE"), 1);

    // The payments are measured against 1000 leva: 400, then 700 cut to 600.
    QString typed;
    double largest = -1;
    ed->ExecPaymentDialog = [&](TfrmIntInvoicePayments *d) {
        largest = d->Largest();
        EXPECT_EQ(d->windowTitle(), "Плащане към INVOICE [добавяне]");
        d->ePmtSum->setText(typed);
        return d->Save() ? int(mrOk) : int(mrCancel);
    };
    ed->eBGNPrice->setText("1000");
    typed = "400";
    ed->AddPayment();
    const int id = ed->InvoiceId();
    EXPECT_EQ(Count(QString("select INUMBER from INT_INVOICE where ID = %1").arg(id)), 42);
    EXPECT_DOUBLE_EQ(largest, 1000);
    EXPECT_DOUBLE_EQ(Paid(id), 400);
    EXPECT_EQ(ed->eActualPrice->text(), "400.00");
    EXPECT_TRUE(q.IsEditing());
    EXPECT_EQ(ed->windowTitle(), "Инвойс [редакция]");

    typed = "700";
    ed->AddPayment();
    EXPECT_DOUBLE_EQ(largest, 600);
    EXPECT_EQ(messages.Texts(), QStringList{"Попълнената сума за плащане не може да надвишава 600.00!"});
    EXPECT_DOUBLE_EQ(Paid(id), 1000);
    EXPECT_DOUBLE_EQ(dm.QueryFloat(QString("select max(PRICE) from INT_INVOICE_PMTS where INT_INVOICE_ID = %1").arg(id)),
                     600);

    // All paid; the deal and the amounts are frozen.
    messages.Clear();
    ed->AddPayment();
    q.FieldByName("RFQ_ADDRESS_ID").SetValue(201);
    ed->LoaderChosen();
    EXPECT_EQ(messages.Texts(), (QStringList{"Всички суми са платени!\r\nПoвече плащания не са необходими!", FrozenText}));
    EXPECT_EQ(q.FieldByName("RFQ_ADDRESS_ID").AsInteger(), 202);
    EXPECT_FALSE(ed->eBGNPrice->isEnabled());
    messages.Clear();
    q.FieldByName("BGN_PRICE").SetValue(5.0);
    EXPECT_FALSE(ed->SaveInvoice(false));
    EXPECT_EQ(messages.Texts(), QStringList{FrozenText});
    EXPECT_DOUBLE_EQ(dm.QueryFloat(QString("select BGN_PRICE from INT_INVOICE where ID = %1").arg(id)), 1000);
    q.FieldByName("BGN_PRICE").SetValue(1000.0);

    // A header saved after the payments keeps the paid amount; its own loader
    // is no obstacle.
    messages.Clear();
    q.FieldByName("ACTUAL_PRICE").SetValue(0.0);
    ASSERT_TRUE(ed->SaveInvoice(false));
    EXPECT_TRUE(ed->LoaderLeft());
    EXPECT_DOUBLE_EQ(Paid(id), 1000);

    // Editing a payment: its largest amount is what the others leave.
    QString title;
    ed->ExecPaymentDialog = [&](TfrmIntInvoicePayments *d) {
        largest = d->Largest();
        title = d->windowTitle();
        return int(mrCancel);
    };
    ed->qPayments.First();
    const double edited = ed->qPayments.FieldByName("PRICE").AsFloat();
    ed->EditPayment();
    EXPECT_EQ(title, "Плащане към INVOICE [редакция]");
    EXPECT_DOUBLE_EQ(largest, edited);  // 1000 less the other payment
    EXPECT_TRUE(q.IsEditing());

    // Deleting the payments: the last one leaves 0.00, saved.
    messages.Answer(mrYes);
    ed->DeletePayment();
    ed->DeletePayment();
    EXPECT_DOUBLE_EQ(Paid(id), 0);
    EXPECT_EQ(ed->eActualPrice->text(), "0.00");
    EXPECT_FALSE(ed->btnDelPayment->isEnabled());
    EXPECT_TRUE(ed->eBGNPrice->isEnabled());
    EXPECT_EQ(messages.Texts(), (QStringList{"Моля потвърдете изтриване!", "Моля потвърдете изтриване!"}));
}

TEST_F(IntInvoiceScreens, ChecksInOrderNumbersAndADraftCancelled)
{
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
    EXPECT_TRUE(q.FieldByName("RFQ_ADDRESS_ID").IsNull());
    EXPECT_TRUE(q.FieldByName("CUSTOMER_ID").IsNull());
    EXPECT_TRUE(q.FieldByName("BGN_PRICE").IsNull());
    dm.ExecSQL("delete from INT_INVOICE where ID = 900");
    AddIntInvoice(901, 41, QDate(2025, 12, 30));
    dm.IBTransaction.CommitRetaining();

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
        messages.Clear();
        EXPECT_FALSE(ed->Validate()) << s.message;
        EXPECT_EQ(messages.Texts(), QStringList{QString::fromUtf8(s.message)});
    }
    q.FieldByName("TERMS_OF_PMT").SetValue(30);
    messages.Clear();
    EXPECT_TRUE(ed->Validate());

    // A typed number another invoice has is refused, whatever its year;
    // nothing stored and the editor keeps what was typed.
    ed->eNumber->setText("41");
    EXPECT_FALSE(ed->SaveInvoice(false));
    EXPECT_EQ(messages.Texts(), QStringList{"Вече има инвойс с № 0000000041!"});
    EXPECT_EQ(Count(QString("select count(*) from INT_INVOICE where ID = %1").arg(id)), 0);
    EXPECT_EQ(q.FieldByName("LOAD_PLACE").AsString(), "Sofia");

    // A payment stored meanwhile under the draft's key goes with the cancel.
    dm.ExecSQL(QString("insert into INT_INVOICE_PMTS (ID, INT_INVOICE_ID, PDATE, PRICE) values (77, %1, "
                       "'2026-03-10', 10)")
                   .arg(id));
    dm.IBTransaction.CommitRetaining();
    messages.Answer(mrYes);
    ed->reject();
    EXPECT_EQ(Count(QString("select count(*) from INT_INVOICE_PMTS where INT_INVOICE_ID = %1").arg(id)), 0);
    EXPECT_EQ(Count(QString("select count(*) from INT_INVOICE where ID = %1").arg(id)), 0);
}

TEST_F(IntInvoiceScreens, ListFiltersByDatesAndClientAndDeletesWithPayments)
{
    AddIntInvoice(1, 1, QDate(2026, 3, 2));
    AddIntInvoice(2, 2, QDate(2026, 3, 10));
    AddIntInvoice(3, 3, QDate(2026, 2, 27));
    dm.ExecSQL("update INT_INVOICE set CUSTOMER_ID = 1 where ID = 3");
    dm.ExecSQL("insert into INT_INVOICE_PMTS (ID, INT_INVOICE_ID, PDATE, PRICE) values (1, 2, '2026-03-10', 5)");
    dm.IBTransaction.CommitRetaining();
    dm.RefreshDataSet(dm.qClients);
    TMessageRecorder messages;
    TfrmIntInvoices list(nullptr, dm);
    list.RefreshList();
    EXPECT_EQ(list.windowTitle(), "Инвойси");
    EXPECT_EQ(dm.qIntInvoices.RecordCount(), 3);
    EXPECT_EQ(dm.qIntInvoices.FieldByName("CUSTOMER_D").AsString(), "Kunde GmbH");
    EXPECT_EQ(dm.qIntInvoices.FieldByName("CURRENCY_D").AsString(), "EUR");
    EXPECT_EQ(list.mComments->toPlainText(), "бележка");

    list.QuickButton(int(QuickPeriodKind::ThisMonth));
    EXPECT_EQ(dm.qIntInvoices.RecordCount(), 2);
    EXPECT_EQ(list.windowTitle(), "Инвойси [от дата 01/03/2026 до дата 31/03/2026]");
    list.QuickButton(int(QuickPeriodKind::Today));
    EXPECT_EQ(dm.qIntInvoices.RecordCount(), 1);
    list.RemoveFilter();
    EXPECT_TRUE(list.eDatefrom->IsEmpty());
    EXPECT_EQ(dm.qIntInvoices.RecordCount(), 3);
    list.cbClient->SetKeyValue(1);
    list.RefreshList();
    EXPECT_EQ(dm.qIntInvoices.RecordCount(), 1) << dm.qIntInvoices.SelectSQL().toStdString() << " / "
                                                << list.windowTitle().toStdString();
    EXPECT_EQ(list.windowTitle(), "Инвойси [за клиент Клиент ООД]");
    list.RemoveFilter();

    ASSERT_TRUE(list.LocateKey(2));
    messages.Answer(mrYes);
    list.actnDeleteExecute();
    EXPECT_EQ(Count("select count(*) from INT_INVOICE"), 2);
    EXPECT_EQ(Count("select count(*) from INT_INVOICE_PMTS"), 0);
}
