// The carrier invoice screens headless: a foreign carrier's invoice from its
// request to "all paid" and back, the refusals in their order, the request
// taken by another invoice, the list's delete with the payments.
#include "invoicing/karvonel_invoices_form.h"

#include "framework/forms/messagerecorder.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "invoicing/supplier_invoice_rules.h"
#include "supplier_fixture.h"

#include <QCheckBox>
#include <QComboBox>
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
        F("CURRENCY_TYPE").SetValue(3);  // USD: no rate
        ed.CurrencyChanged();
        EXPECT_EQ(ed.eCurrencyValue->text(), "");
        F("CURRENCY_TYPE").SetValue(2);  // EUR
        ed.CurrencyChanged();
        EXPECT_EQ(ed.eCurrencyValue->text(), "1.9558");
        EXPECT_FALSE(ed.SaveRecord(false));
        ed.eCurrencyValue->clear();
        ed.eCurrencyChargePrice->setText("800");
        EXPECT_FALSE(ed.SaveRecord(false));
        EXPECT_EQ(messages.Texts(), (QStringList{"Моля, изберете сделка!", "Изберете валута!",
                                                 "Попълнете стойност (валута)!", "Попълнете курс за деня!"}));
        // The rate's leave step offers the currency's amount in leva.
        messages.Clear();
        ed.eCurrencyValue->setText("1.9558");
        messages.Answer(mrCancel);
        ed.RateLeft();
        EXPECT_EQ(ed.eChargePrice->text(), "1500.00");
        messages.Answer(mrOk);
        ed.RateLeft();
        EXPECT_EQ(ed.eChargePrice->text(), "1564.64");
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
        PayWith(ed, "1000", &remaining);
        ed.AddPayment();
        EXPECT_DOUBLE_EQ(remaining, 1564.64);
        EXPECT_EQ(ed.windowTitle(), "Плащане към сделка [редакция]");
        EXPECT_EQ(ed.eActualPrice->text(), "1000.00");
        PayWith(ed, "900", &remaining);
        ed.AddPayment();
        EXPECT_EQ(messages.Texts(), QStringList{"Попълнената сума за плащане не може да надвишава 564.64!"});
        EXPECT_EQ(ed.eActualPrice->text(), "1564.64");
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
                         1564.64);
        // Editing the first payment: what is left is the due less the other one.
        ed.qPayments.First();
        PayWith(ed, "2000", &remaining);
        messages.Clear();
        ed.EditPayment();
        EXPECT_DOUBLE_EQ(remaining, 1000);
        EXPECT_DOUBLE_EQ(Float(QString("select ACTUAL_PRICE from KARVONEL_INVOICES where ID = %1").arg(id)),
                         1564.64);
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
    EXPECT_EQ(Count("select count(*) from KARVONEL_INVOICES where RFQ_ID = 20 and NO_VAT = 0 and CURRENCY_TYPE = 2 "
                    "and CURRENCY_VALUE = 1.9558 and CURRENCY_CHARGE_PRICE = 800 and CHARGE_PRICE = 1564.64"),
              1);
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
