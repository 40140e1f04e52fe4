// The carrier invoice screens headless: a foreign carrier's invoice from its
// request to "all paid" and back, the refusals in their order, the request
// taken by another invoice, the list's delete with the payments.
#include "invoicing/karvonel_invoices_form.h"

#include "framework/forms/messagerecorder.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/formats.h"
#include "framework/text/national_currency.h"
#include "invoicing/supplier_invoice_rules.h"
#include "supplier_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <memory>

using namespace invoicing;
using namespace ::testing;

namespace {

class KarvonelScreens : public SupplierFixture
{
protected:
    void SetUp() override
    {
        SupplierFixture::SetUp();
        CreateAppSettings(dir.filePath("test.xdb"));
        sink = std::make_unique<TNoticeSink>();
        list.reset(sink->CreateChildForm<TfrmKarvonelInvoices>(dm));
    }
    void TearDown() override
    {
        list.reset();
        sink.reset();
        DestroyAppSettings();
        SupplierFixture::TearDown();
    }
    // Runs the editor of a new (or the current) record through step.
    void WithEditor(bool isNew, const std::function<void(TfrmEditKarvonelInvoice &)> &step)
    {
        bool ran = false;
        list->ExecEditor = [&](TfrmEditKarvonelInvoice *ed) {
            ran = true;
            step(*ed);
            return 0;
        };
        isNew ? list->actnInsertExecute() : list->actnEditExecute();
        EXPECT_TRUE(ran);
    }
    // Answers the payment dialog with the typed amount.
    void PayWith(TfrmEditKarvonelInvoice &ed, const QString &amount, double *remaining = nullptr)
    {
        ed.ExecDialog = [=](QDialog *d) {
            auto *p = static_cast<TfrmEditKarvonelInvoiceDetails *>(d);
            if (remaining)
                *remaining = p->Remaining();
            p->ePmtSum->setText(amount);
            return p->SavePayment() ? 1 : 2;
        };
    }
    TField &F(const char *name) { return list->qKarvonelInvoices.FieldByName(name); }

    QTemporaryDir dir;
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(10, 0))};
    std::unique_ptr<TNoticeSink> sink;
    std::unique_ptr<TfrmKarvonelInvoices> list;
};

}  // namespace

TEST_F(KarvonelScreens, ForeignCarrierFromRequestToAllPaidAndBack)
{
    TMessageRecorder messages;
    dm.ExecSQL("insert into HOLIDAYS (THE_DAY) values ('2026-03-10')");
    int id = 0;
    WithEditor(true, [&](TfrmEditKarvonelInvoice &ed) {
        EXPECT_EQ(ed.windowTitle(), "Плащане към сделка [добавяне]");
        id = ed.InvoiceId();
        EXPECT_EQ(ed.eActualPrice->text(), "0.00");
        // The checks in their order, each focusing its field.
        EXPECT_FALSE(ed.SaveRecord(false));
        F("RFQ_ID").SetValue(20);
        EXPECT_TRUE(ed.RequestLeft());
        EXPECT_EQ(F("KARVONEL_ID").AsInteger(), 2);  // the request's carrier
        EXPECT_EQ(ed.eChargePrice->text(), "1500.00");
        EXPECT_FALSE(ed.SaveRecord(false));
        F("CURRENCY_TYPE").SetValue(2);  // EUR: the national currency of 2026, rate 1
        ed.CurrencyChanged();
        EXPECT_EQ(ed.eCurrencyValue->text(), "1.00000");
        EXPECT_TRUE(ed.eCurrencyValue->isReadOnly());
        F("CURRENCY_TYPE").SetValue(3);  // USD: no rate kept yet
        ed.CurrencyChanged();
        EXPECT_EQ(ed.eCurrencyValue->text(), "");
        EXPECT_FALSE(ed.eCurrencyValue->isReadOnly());
        EXPECT_EQ(ed.lblCurrencyValue->text(), "Курс (евро за 1 USD)");
        EXPECT_FALSE(ed.SaveRecord(false));
        ed.eCurrencyChargePrice->setText("800");
        EXPECT_FALSE(ed.SaveRecord(false));
        EXPECT_EQ(messages.Texts(), (QStringList{"Моля, изберете сделка!", "Изберете валута!",
                                                 "Попълнете стойност (валута)!", "Попълнете курс за деня!"}));
        // The rate's leave step offers the currency's amount in euro.
        messages.Clear();
        ed.eCurrencyValue->setText("0.8547");
        messages.Answer(mrCancel);
        ed.RateLeft();
        EXPECT_EQ(ed.eChargePrice->text(), "1500.00");
        messages.Answer(mrOk);
        ed.RateLeft();
        EXPECT_EQ(ed.eChargePrice->text(), "683.76");
        EXPECT_EQ(messages.Texts(),
                  QStringList(2, "Има стойност в дължимо желаете ли да я промените с пресметнатото по валутата? "));
        // A working-day term from Friday 6 March over the holiday of the 10th.
        F("RECEIVE_DATE").SetValue(QDate(2026, 3, 6));
        F("TERM_DAYS_TYPE").SetValue(2);
        F("TERM_DAYS").SetValue(3);
        ed.TermDateEntered();
        EXPECT_EQ(F("TERMDATE").AsDate(), QDate(2026, 3, 12));
        F("TERM_DAYS").SetValue(0);
        ed.TermDateEntered();
        EXPECT_EQ(F("TERMDATE").AsDate(), QDate(2026, 3, 6));
        F("TERM_DAYS_TYPE").SetValue(1);
        F("TERM_DAYS").SetValue(30);
        ed.TermDateEntered();
        EXPECT_EQ(F("TERMDATE").AsDate(), QDate(2026, 4, 5));

        // Two payments to "all paid": the second is cut to what is left.
        messages.Clear();
        double remaining = 0;
        PayWith(ed, "500", &remaining);
        ed.AddPayment();
        EXPECT_DOUBLE_EQ(remaining, 683.76);
        EXPECT_EQ(ed.windowTitle(), "Плащане към сделка [редакция]");
        EXPECT_EQ(ed.eActualPrice->text(), "500.00");
        PayWith(ed, "900", &remaining);
        ed.AddPayment();
        EXPECT_EQ(messages.Texts(), QStringList{"Попълнената сума за плащане не може да надвишава 183.76!"});
        EXPECT_EQ(ed.eActualPrice->text(), "683.76");
        messages.Clear();
        ed.AddPayment();
        EXPECT_EQ(messages.Texts(), QStringList{AllPaidText});
        // Notes the code page cannot hold are refused, nothing stored.
        ed.mNotes->setPlainText("請求書");
        EXPECT_FALSE(ed.SaveRecord(false));
        EXPECT_EQ(messages.Count(), 2);
        EXPECT_EQ(Count(QString("select count(*) from KARVONEL_INVOICES where NOTES is not null and ID = %1").arg(id)),
                  0);
        // The record's own save keeps the stored paid amount.
        ed.mNotes->setPlainText("по фактура 12");
        EXPECT_TRUE(ed.SaveRecord(false));
        EXPECT_DOUBLE_EQ(Float(QString("select ACTUAL_PRICE from KARVONEL_INVOICES where ID = %1").arg(id)),
                         683.76);
        // Editing the first payment: what is left is the due less the other one.
        ed.qPayments.First();
        PayWith(ed, "2000", &remaining);
        messages.Clear();
        ed.EditPayment();
        EXPECT_DOUBLE_EQ(remaining, 500);
        EXPECT_DOUBLE_EQ(Float(QString("select ACTUAL_PRICE from KARVONEL_INVOICES where ID = %1").arg(id)),
                         683.76);
        // Deleting both payments brings the paid amount back to 0.
        messages.Answer(mrYes);
        ed.DeletePayment();
        messages.Answer(mrYes);
        ed.DeletePayment();
        EXPECT_EQ(ed.eActualPrice->text(), "0.00");
        EXPECT_TRUE(ed.SaveRecord(true));
    });
    EXPECT_DOUBLE_EQ(Float(QString("select ACTUAL_PRICE from KARVONEL_INVOICES where ID = %1").arg(id)), 0);
    EXPECT_EQ(Count(QString("select count(*) from KARVONEL_INVOICE_DETAILS where KARVONEL_INVOICE_ID = %1").arg(id)),
              0);
    // Every save told the other windows.
    EXPECT_THAT(sink->received, AllOf(Not(IsEmpty()), Each(Pair(naPosted, nkDocuments))));
    EXPECT_EQ(list->mComments->toPlainText(), "по фактура 12");
    EXPECT_EQ(Count("select count(*) from KARVONEL_INVOICES where RFQ_ID = 20 and NO_VAT = 0 and CURRENCY_TYPE = 3 "
                    "and CURRENCY_VALUE = 0.8547 and CURRENCY_CHARGE_PRICE = 800 and CHARGE_PRICE = 683.76"),
              1);
    // The typed dollar rate is proposed again on the euro side only.
    EXPECT_EQ(dm.GetConfigValue("currency_rate3_EUR"), "0.8547");
    EXPECT_EQ(dm.GetConfigValue("currency_rate3"), "");
}

// The same carrier invoice in euro on either side of the changeover: a
// foreign currency at the fixed rate in 2025, the national one at rate 1 in
// 2026; a date moved across the day converts a draft and is refused once a
// payment exists; a rate of 0 or one typed for the national currency never
// stands.
TEST_F(KarvonelScreens, EuroInvoiceOnEitherSideOfTheDay)
{
    TMessageRecorder messages;
    struct Case
    {
        QDate date;
        int rfq;
        const char *rate, *due, *dueCaption, *rateCaption;
        bool fixed;
    } cases[] = {
        {QDate(2025, 12, 30), 21, "1.95583", "1564.66", "Дължимо (лв.)", "Курс (лева за 1 EUR)", false},
        {QDate(2026, 1, 5), 10, "1.00000", "800.00", "Дължимо (евро)", "Курс (евро за 1 EUR)", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString().toStdString());
        WithEditor(true, [&](TfrmEditKarvonelInvoice &ed) {
            F("INVOICE_DATE").SetValue(c.date);
            EXPECT_TRUE(ed.DateChanged());
            F("RFQ_ID").SetValue(c.rfq);
            F("KARVONEL_ID").SetValue(2);
            F("CURRENCY_TYPE").SetValue(2);
            ed.CurrencyChanged();
            EXPECT_EQ(ed.eCurrencyValue->text(), c.rate);
            EXPECT_EQ(ed.eCurrencyValue->isReadOnly(), c.fixed);
            EXPECT_EQ(ed.lblChargePrice->text(), c.dueCaption);
            EXPECT_EQ(ed.lblCurrencyValue->text(), c.rateCaption);
            ed.eCurrencyChargePrice->setText("800");
            ed.RateLeft();
            EXPECT_EQ(ed.eChargePrice->text(), c.due);
            ASSERT_TRUE(ed.SaveRecord(false));
        });
    }
    EXPECT_EQ(Count("select count(*) from KARVONEL_INVOICES where INVOICE_DATE = '2025-12-30' and "
                    "CURRENCY_VALUE = 1.95583 and CHARGE_PRICE = 1564.66"),
              1);
    EXPECT_EQ(Count("select count(*) from KARVONEL_INVOICES where INVOICE_DATE = '2026-01-05' and "
                    "CURRENCY_VALUE = 1 and CHARGE_PRICE = 800"),
              1);
    // The fixed rates are not remembered as typed ones.
    EXPECT_EQ(dm.GetConfigValue("currency_rate2"), "");
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("|").toStdString();

    WithEditor(true, [&](TfrmEditKarvonelInvoice &ed) {
        // A draft in dollars moved from 2026 back into 2025: the due and the
        // rate move into leva.
        dm.SetConfigValue("currency_rate3_EUR", "0.8");
        F("INVOICE_DATE").SetValue(QDate(2026, 1, 5));
        ed.DateChanged();
        F("RFQ_ID").SetValue(20);
        ed.RequestLeft();
        F("CURRENCY_TYPE").SetValue(3);
        ed.CurrencyChanged();
        EXPECT_EQ(ed.eCurrencyValue->text(), "0.80000");
        ed.eCurrencyChargePrice->setText("1000");
        messages.Answer(mrOk);
        ed.RateLeft();
        EXPECT_EQ(ed.eChargePrice->text(), "800.00");
        F("INVOICE_DATE").SetValue(QDate(2025, 12, 31));
        EXPECT_TRUE(ed.DateChanged());
        EXPECT_EQ(ed.eChargePrice->text(), "1564.66");
        EXPECT_EQ(ed.eCurrencyValue->text(), "1.56466");
        EXPECT_EQ(ed.lblChargePrice->text(), "Дължимо (лв.)");
        // Rates that cannot stand: 0, and one for the national currency.
        messages.Clear();
        ed.eCurrencyValue->setText("0");
        EXPECT_FALSE(ed.SaveRecord(false));
        EXPECT_EQ(messages.Texts(), QStringList{RateRefusal(0, "USD", QDate(2025, 12, 31))});
        F("CURRENCY_TYPE").SetValue(1);
        ed.eCurrencyValue->setText("1.2");
        EXPECT_TRUE(ed.SaveRecord(false));  // the lev of 2025 is at rate 1 whatever was typed
        EXPECT_EQ(ed.eCurrencyValue->text(), "1.00000");
        F("CURRENCY_TYPE").SetValue(3);
        ed.eCurrencyValue->setText("1.56466");
        ASSERT_TRUE(ed.SaveRecord(false));
        // With a payment, in leva like its invoice, the date keeps its side
        // of the day.
        QString caption;
        ed.ExecDialog = [&](QDialog *d) {
            auto *p = static_cast<TfrmEditKarvonelInvoiceDetails *>(d);
            caption = p->lblPmtSum->text();
            p->ePmtSum->setText("100");
            return p->SavePayment() ? 1 : 2;
        };
        ed.AddPayment();
        EXPECT_EQ(caption, "Сума (лв.)");
        messages.Clear();
        F("INVOICE_DATE").SetValue(QDate(2026, 1, 2));
        EXPECT_FALSE(ed.DateChanged());
        EXPECT_EQ(messages.Texts(), QStringList{DateMoveRefusal(QDate(2025, 12, 31), QDate(2026, 1, 2), true)});
        EXPECT_EQ(F("INVOICE_DATE").AsDate(), QDate(2025, 12, 31));
        EXPECT_EQ(ed.eInvoiceDate->Date(), QDate(2025, 12, 31));
        // A move on the same side is no obstacle.
        F("INVOICE_DATE").SetValue(QDate(2025, 12, 1));
        EXPECT_TRUE(ed.DateChanged());
        // A date that reached the row some other way is refused at the save.
        messages.Clear();
        F("INVOICE_DATE").SetValue(QDate(2026, 2, 1));
        EXPECT_FALSE(ed.SaveRecord(false));
        EXPECT_EQ(messages.Texts(), QStringList{DateMoveRefusal(QDate(2025, 12, 31), QDate(2026, 2, 1), true)});
        EXPECT_EQ(F("INVOICE_DATE").AsDate(), QDate(2025, 12, 31));
    });
    EXPECT_EQ(Count("select count(*) from KARVONEL_INVOICES where RFQ_ID = 20 and INVOICE_DATE = '2025-12-31' and "
                    "CHARGE_PRICE = 1564.66 and ACTUAL_PRICE = 100"),
              1);
    // Each side keeps its own dollar rate.
    EXPECT_EQ(dm.GetConfigValue("currency_rate3"), "1.56466");
    EXPECT_EQ(dm.GetConfigValue("currency_rate3_EUR"), "0.8");
}

TEST_F(KarvonelScreens, RequestTakenDueFirstAndTheListDelete)
{
    TMessageRecorder messages;
    dm.ExecSQL("insert into KARVONEL_INVOICES (ID, RFQ_ID, KARVONEL_ID, CHARGE_PRICE, ACTUAL_PRICE) "
               "values (500, 10, 1, 2000, 300)");
    dm.ExecSQL("insert into KARVONEL_INVOICE_DETAILS (ID, KARVONEL_INVOICE_ID, INVOICE_DATE, PAY_PRICE) "
               "values (501, 500, '2026-03-09', 300)");
    dm.IBTransaction.CommitRetaining();
    list->RefreshList();
    WithEditor(true, [&](TfrmEditKarvonelInvoice &ed) {
        F("RFQ_ID").SetValue(10);
        EXPECT_FALSE(ed.RequestLeft());
        EXPECT_TRUE(F("RFQ_ID").IsNull());
        EXPECT_TRUE(F("KARVONEL_ID").IsNull());
        // A due that is not a number counts as 0: no payment before it.
        F("RFQ_ID").SetValue(21);
        ed.RequestLeft();
        ed.eChargePrice->setText(".");
        ed.AddPayment();
        EXPECT_EQ(messages.Texts(), (QStringList{"Към избраната сделка вече има направено плащане! Изберете друга!",
                                                 "Преди да направите плащания, въведете дължима сума!"}));
        EXPECT_FALSE(ed.Stored());
    });
    EXPECT_EQ(Count("select count(*) from KARVONEL_INVOICES"), 1);
    // Its own request may be chosen again.
    ASSERT_TRUE(list->qKarvonelInvoices.Locate("ID", 500));
    messages.Clear();
    WithEditor(false, [&](TfrmEditKarvonelInvoice &ed) {
        EXPECT_EQ(ed.windowTitle(), "Плащане към сделка [редакция]");
        EXPECT_EQ(ed.eActualPrice->text(), "300.00");
        EXPECT_TRUE(ed.RequestLeft());
    });
    EXPECT_TRUE(messages.Texts().isEmpty());
    // Refused and unsaved editors tell the other windows nothing.
    EXPECT_TRUE(sink->received.empty());
    // The list's delete takes the payments along, and tells the others.
    messages.Answer(mrYes);
    list->actnDeleteExecute();
    EXPECT_EQ(Count("select count(*) from KARVONEL_INVOICES"), 0);
    EXPECT_EQ(Count("select count(*) from KARVONEL_INVOICE_DETAILS"), 0);
    EXPECT_EQ(sink->received, (std::vector<std::pair<int, int>>{{naDeleted, nkDocuments}}));
}

// The list's "Сделка" column shows what the requests' lookup list shows for
// the row's request (a circular pair's mark, nothing for a request switched
// off or none), read with the list's own rows: the requests' list stays
// closed. A save shows the new deal at once; a WHERE over the list names
// the invoice's columns unqualified.
TEST_F(KarvonelScreens, TheListShowsEachDealWithoutReadingEveryRequest)
{
    dm.ExecSQL("update RFQ set ROUND_ID = 21 where ID = 20");
    dm.ExecSQL("update RFQ set ROUND_ID = 20 where ID = 21");
    dm.ExecSQL("insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, PRICE, STATUS, "
               "IS_DISABLED) values (22, 122, '2026-03-05', 1, 1, 1, 900, 1, 1)");
    const char *const rows[] = {
        "insert into KARVONEL_INVOICES (ID, RFQ_ID, KARVONEL_ID, CHARGE_PRICE) values (500, 10, 1, 100)",
        "insert into KARVONEL_INVOICES (ID, RFQ_ID, KARVONEL_ID, CHARGE_PRICE) values (501, 20, 2, 100)",
        "insert into KARVONEL_INVOICES (ID, RFQ_ID, KARVONEL_ID, CHARGE_PRICE) values (502, 21, 1, 100)",
        "insert into KARVONEL_INVOICES (ID, RFQ_ID, KARVONEL_ID, CHARGE_PRICE) values (503, 22, 1, 100)",
        "insert into KARVONEL_INVOICES (ID, RFQ_ID, KARVONEL_ID, CHARGE_PRICE) values (504, null, 1, 100)",
    };
    for (const char *sql : rows)
        dm.ExecSQL(QString::fromUtf8(sql));
    dm.IBTransaction.CommitRetaining();
    dm.qRFQ.Close();
    dm.qRFQ.OpenOnDemand = true;
    list.reset(sink->CreateChildForm<TfrmKarvonelInvoices>(dm));
    EXPECT_FALSE(dm.qRFQ.Active());

    TDataSetModel *m = list->Grid->Model();
    int deal = -1;
    for (int c = 0; c < m->ColumnCount(); ++c)
        if (m->ColumnTitle(c) == "Сделка")
            deal = c;
    ASSERT_GE(deal, 0);
    const auto shown = [&] {
        QMap<int, QString> texts;
        TField &id = list->qKarvonelInvoices.FieldByName("ID");
        for (int r = 0; r < m->RowCount(); ++r)
            texts.insert(id.ValueAt(m->DataSetRow(r)).toInt(), m->CellText(r, deal));
        return texts;
    };
    const QMap<int, QString> texts = shown();
    ASSERT_EQ(texts.size(), 5);
    EXPECT_EQ(texts[501], "№120/" + FormatDate(QDate(2026, 3, 3)) + " (I)");
    EXPECT_EQ(texts[503], "");
    EXPECT_EQ(texts[504], "");
    // Each as the requests' own list gives it.
    ASSERT_TRUE(dm.qRFQ.OpenIfOnDemand());
    for (int id : {500, 501, 502})
        EXPECT_EQ(texts[id], dm.qRFQ.Lookup("ID", {QVariant(id == 500 ? 10 : id == 501 ? 20 : 21)}, "RFQ_NO_DATE_D")
                                 .toString())
            << id;
    EXPECT_TRUE(dm.qRFQ.Lookup("ID", {22}, "RFQ_NO_DATE_D").isNull());

    // The editor moves row 504 to request 21: the list shows it on the save.
    ASSERT_TRUE(list->qKarvonelInvoices.Locate("ID", 504));
    list->qKarvonelInvoices.Edit();
    F("RFQ_ID").SetValue(21);
    list->qKarvonelInvoices.Post();
    EXPECT_EQ(shown()[504], texts[502]);

    ASSERT_TRUE(list->ApplyWhere("where (ID >= 502 and RFQ_ID is not null)"));
    EXPECT_EQ(shown().keys(), (QList<int>{502, 503, 504}));
}

// A window closed with the keyboard in any of its fields goes quietly (under
// the sanitizer build a field reporting its leaving to a box already gone
// ends the run).
TEST_F(KarvonelScreens, WindowsCloseWithTheFocusInAnyField)
{
    TMessageRecorder messages;
    QWidget host;
    int fields = 0;
    for (int i = 0; fields == 0 || i < fields; ++i) {
        SCOPED_TRACE(i);
        WithEditor(true, [&](TfrmEditKarvonelInvoice &ed) {
            const QList<QLineEdit *> edits = ReachableEdits(&ed);
            fields = int(edits.size());
            FocusIn(host, &ed, edits.value(i));
        });
    }
    EXPECT_GE(fields, 5);
    EXPECT_EQ(Count("select count(*) from KARVONEL_INVOICES"), 0);
}
