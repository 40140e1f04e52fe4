// The closure dialog and its two entry dialogs headless, on two deals of one
// request.

#include "reports/closure_form.h"

#include "closure_fixture.h"
#include "framework/forms/messagerecorder.h"
#include "framework/forms/modalresult.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"

#include "framework/lists/data_grid.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

using namespace closure;

namespace {

// The fixture adds app settings in a temporary directory, user 1 with admin rights, and a clock
// pinned to 13 December 2026.
class ClosureScreens : public ClosureFixture
{
protected:
    void SetUp() override
    {
        ClosureFixture::SetUp();
        // The settings file lives in the temporary directory. TearDown destroys the settings
        // before the base teardown disconnects, the reverse of SetUp.
        CreateAppSettings(dir.filePath("test.xdb"));
        // User 1 is what INVOICED_BY records when invoicing is finished.
        dm.CurrentUserId = 1;
        dm.IsAdmin = true;
    }
    void TearDown() override
    {
        DestroyAppSettings();
        ClosureFixture::TearDown();
    }
    // Each dialog has no parent and is owned by the returned pointer, already opened on the given
    // load.
    std::unique_ptr<TfrmClosure> Closure(int load)
    {
        auto f = std::make_unique<TfrmClosure>(nullptr, dm);
        f->Open(load);
        return f;
    }
    static QStringList Totals(QLabel *a, QLabel *b, QLabel *c) { return {a->text(), b->text(), c->text()}; }
    // Writing the field directly stands in for typing. The form's recalculation follows, as the
    // VAT and button checks below show.
    static void Set(TfrmBaseDBEditForm *ed, const char *field, const QVariant &v)
    {
        ed->DataSet()->FieldByName(QLatin1String(field)).SetValue(v);
    }

    QTemporaryDir dir;
    // The pinned date becomes the entry's PDATE and the default pay date.
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
};

TEST_F(ClosureScreens, ConfirmAndPayBothSidesThenFinishInvoicing)
{
    TMessageRecorder messages;
    auto f = Closure(100);
    EXPECT_EQ(f->windowTitle(), "Приключване на сделка  № 0000000100");
    EXPECT_EQ(f->lblDealTitle->text(), f->windowTitle());
    EXPECT_EQ(f->lblClientName->text(), "Клиент ООД");
    EXPECT_EQ(f->lblClientFreight->text(), "1500.00 EUR");  // the national currency of a 2026 confirmation
    EXPECT_FALSE(f->lblClientVat->isHidden());
    EXPECT_EQ(f->lblClientTerm->text(), "15 раб. дни");
    EXPECT_TRUE(f->lblClientExpCaption->isHidden());
    EXPECT_EQ(f->lblKarvFreight->text(), "511.29 EUR");
    EXPECT_EQ(f->lblKarvTerm->text(), "30 кал. дни");
    // The expected client entry is 1500 plus 20 % VAT, which is 1800.00; the carrier's is 1000
    // plus VAT, which is 1200.00.
    EXPECT_EQ(Totals(f->lblClientInvoicedSum, f->lblClientPaidSum, f->lblClientRemaining),
              (QStringList{"1800.00", "0.00", "1800.00"}));
    EXPECT_EQ(Totals(f->lblKarvInvoicedSum, f->lblKarvPaidSum, f->lblKarvRemaining),
              (QStringList{"1200.00", "0.00", "1200.00"}));

    // An expected entry is not yet offered for payments.
    f->ExecEditor = [](TfrmBaseDBEditForm *ed) {
        EXPECT_EQ(static_cast<TfrmEditPaymentEntry *>(ed)->qInvoices.RecordCount(), 0);
    };
    f->NewPayment(Side::Client);
    EXPECT_EQ(f->qClientPayments.RecordCount(), 0);

    // The client's expected entry confirmed: number and date; the net recomputes.
    f->ExecEditor = [&](TfrmBaseDBEditForm *editor) {
        auto *ed = static_cast<TfrmEditInvoiceEntry *>(editor);
        EXPECT_EQ(ed->windowTitle(), "Регистрация на фактура");
        EXPECT_FALSE(ed->btnOk->isEnabled());  // no number, no date yet
        Set(ed, "INVOICE_NO", "0000000501");
        Set(ed, "INVOICE_DATE", QDate(2026, 12, 10));
        EXPECT_TRUE(ed->btnOk->isEnabled());
        // A zero net disables OK again. 1000 then gives 200.00 VAT and a total of 1200.00.
        Set(ed, "AMT_BG", 0.0);
        EXPECT_FALSE(ed->btnOk->isEnabled());
        Set(ed, "AMT_BG", 1000.0);
        Set(ed, "AMT", 1000.0);
        EXPECT_EQ(ed->eVat->text(), "200.00");
        EXPECT_EQ(ed->eAmtTotal->text(), "1200.00");
        EXPECT_TRUE(ed->Save());
    };
    f->EditInvoice(Side::Client);
    EXPECT_EQ(Totals(f->lblClientInvoicedSum, f->lblClientPaidSum, f->lblClientRemaining),
              (QStringList{"1200.00", "0.00", "1200.00"}));
    // The client entry carries RFQ_ID 0 and takes its PDATE from the pinned clock.
    EXPECT_EQ(dm.QueryInteger("select count(*) from RFQ_INVOICES where IO_TYPE=1 and RFQ_LOADS_ID=100 and "
                              "PDATE = '2026-12-13' and RFQ_ID = 0"),
              1);

    // Paid in two payments; the first takes what is left, in part.
    f->ExecEditor = [&](TfrmBaseDBEditForm *editor) {
        auto *ed = static_cast<TfrmEditPaymentEntry *>(editor);
        EXPECT_EQ(ed->windowTitle(), "Регистрация на плащане");
        EXPECT_EQ(ed->ePayDate->Date(), QDate(2026, 12, 13));
        ASSERT_EQ(ed->qInvoices.RecordCount(), 1);
        EXPECT_FALSE(ed->btnOk->isEnabled());
        // Paying 700 of 1200 leaves 500.00.
        Set(ed, "AMT_BG", 700.0);
        Set(ed, "INVOICE_ID", ed->qInvoices.FieldByName("ID").Value());
        EXPECT_EQ(ed->eAmt->text(), "700.00");
        EXPECT_EQ(ed->cbCurrency->Text(), "EUR");  // the entry of a document of 2026 is in euro
        EXPECT_TRUE(ed->btnOk->isEnabled());
        ed->cbPaymentType->setCurrentText("КАСА");
        EXPECT_TRUE(ed->Save());
    };
    f->NewPayment(Side::Client);
    EXPECT_EQ(Totals(f->lblClientInvoicedSum, f->lblClientPaidSum, f->lblClientRemaining),
              (QStringList{"1200.00", "700.00", "500.00"}));
    f->ExecEditor = [&](TfrmBaseDBEditForm *editor) {
        auto *ed = static_cast<TfrmEditPaymentEntry *>(editor);
        Set(ed, "INVOICE_ID", ed->qInvoices.FieldByName("ID").Value());
        // The second payment is not typed; it defaults to the 500.00 still due.
        EXPECT_EQ(ed->eAmtBg->text(), "500.00");
        EXPECT_TRUE(ed->Save());
    };
    f->NewPayment(Side::Client);
    EXPECT_EQ(Totals(f->lblClientInvoicedSum, f->lblClientPaidSum, f->lblClientRemaining),
              (QStringList{"1200.00", "1200.00", "0.00"}));
    EXPECT_EQ(f->qClientPayments.RecordCount(), 2);
    EXPECT_EQ(dm.QueryInteger("select PAID from RFQ_INVOICES where IO_TYPE=1 and RFQ_LOADS_ID=100"), 1);

    // The paid row cannot be deleted: refused before any question.
    messages.Clear();
    // The entry has two payments, so deletion is refused with the count and no confirmation is
    // asked.
    f->btnClientInvDel->click();
    EXPECT_EQ(messages.Texts(),
              QStringList{"Записът не може да бъде изтрит, тъй като се използва от 2 свързани записа!"});
    EXPECT_EQ(f->qClientInvoices.RecordCount(), 1);

    // A carrier invoice added beside the expected entry and paid in euro.
    f->ExecEditor = [&](TfrmBaseDBEditForm *editor) {
        auto *ed = static_cast<TfrmEditInvoiceEntry *>(editor);
        Set(ed, "INVOICE_NO", "K-77");
        Set(ed, "INVOICE_DATE", QDate(2026, 12, 11));
        Set(ed, "AMT", 100.0);
        Set(ed, "CURRENCY", testsupport::sample::CurrencyEUR);
        // The total is 195.58 × 1.2 = 234.696, which rounds to 234.70. The carrier's invoiced sum
        // becomes 1200 + 234.70 = 1434.70.
        Set(ed, "AMT_BG", 195.58);
        EXPECT_DOUBLE_EQ(ed->DataSet()->FieldByName("AMT_TOTAL").AsFloat(), 234.70);
        EXPECT_TRUE(ed->Save());
    };
    f->NewInvoice(Side::Carrier);
    EXPECT_EQ(f->qKarvInvoices.RecordCount(), 2);
    EXPECT_EQ(Totals(f->lblKarvInvoicedSum, f->lblKarvPaidSum, f->lblKarvRemaining),
              (QStringList{"1434.70", "0.00", "1434.70"}));
    f->ExecEditor = [&](TfrmBaseDBEditForm *editor) {
        auto *ed = static_cast<TfrmEditPaymentEntry *>(editor);
        ASSERT_EQ(ed->qInvoices.RecordCount(), 1);  // the expected entry is not offered
        Set(ed, "INVOICE_ID", ed->qInvoices.FieldByName("ID").Value());
        EXPECT_EQ(ed->eAmtBg->text(), "234.70");
        // The amount is 234.70 / 195.58 × 100 = 120.002, shown as 120.00.
        EXPECT_EQ(ed->eAmt->text(), "120.00");
        EXPECT_EQ(ed->cbCurrency->Text(), "EUR");
        EXPECT_TRUE(ed->Save());
    };
    f->NewPayment(Side::Carrier);
    EXPECT_EQ(Totals(f->lblKarvInvoicedSum, f->lblKarvPaidSum, f->lblKarvRemaining),
              (QStringList{"1434.70", "234.70", "1200.00"}));
    // A carrier payment is tied to the request, 10, rather than to a load.
    EXPECT_EQ(dm.QueryInteger("select RFQ_ID from RFQ_PAYMENTS where IO_TYPE = 2"), 10);

    // Deleting a payment asks first; Cancel keeps it.
    messages.Clear();
    messages.Answer(mrCancel);
    f->DeletePayment(Side::Carrier);
    EXPECT_EQ(messages.Texts(), QStringList{"Наистина ли желаете да изтирете плащането?"});
    EXPECT_EQ(f->qKarvPayments.RecordCount(), 1);

    // Invoicing finished, then reopened.
    f->btnClientInvoiced->click();
    EXPECT_TRUE(f->btnClientInvNew->isHidden());
    EXPECT_TRUE(f->btnClientInvEdit->isHidden());
    EXPECT_TRUE(f->btnClientInvoiced->isHidden());
    EXPECT_FALSE(f->btnClientReopen->isHidden());
    EXPECT_FALSE(f->btnKarvInvNew->isHidden());
    EXPECT_EQ(dm.QueryInteger("select INVOICED_BY from RFQ_LOADS where ID = 100"), 1);
    f->btnClientReopen->click();
    EXPECT_FALSE(f->btnClientInvNew->isHidden());
    EXPECT_TRUE(f->btnClientReopen->isHidden());
    EXPECT_EQ(dm.QueryInteger("select INVOICED from RFQ_LOADS where ID = 100"), 0);

    // The notes are saved at the close.
    f->mKarvNotes->setPlainText("Втората вноска през януари");
    f->btnClose->click();
    EXPECT_EQ(tdb.value("select INVOICE_NOTES from RFQ where ID = 10").toString(), "Втората вноска през януари");
    // Closing adds no message; the only message is the earlier delete question.
    EXPECT_TRUE(messages.Texts().size() == 1);
}

TEST_F(ClosureScreens, NotesThatCannotBeStoredStayInTheMemo)
{
    TMessageRecorder messages;
    auto f = Closure(100);
    f->mClientNotes->setPlainText("日本");
    // The refused save keeps the text in the memo, shows one message and leaves the column null.
    EXPECT_FALSE(f->SaveNotes(Side::Client));
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_EQ(f->mClientNotes->toPlainText(), "日本");
    EXPECT_TRUE(tdb.value("select INVOICE_NOTES from RFQ_LOADS where ID = 100").isNull());
}

TEST_F(ClosureScreens, TheAdministratorCompletesBothDealsAndTheRequest)
{
    TMessageRecorder messages;
    auto f = Closure(100);
    ASSERT_TRUE(f->btnCompleteDeal->isEnabled());
    // Answering No leaves the load at status 1.
    messages.Answer(mrNo);
    f->btnCompleteDeal->click();
    EXPECT_EQ(messages.Texts(), QStringList{"Желаете ли да отбележите сделка № 0000000100 като приключена?"});
    EXPECT_EQ(dm.QueryInteger("select STATUS from RFQ_LOADS where ID = 100"), 1);

    messages.Answer(mrYes);
    f->btnCompleteDeal->click();
    EXPECT_FALSE(f->btnCompleteDeal->isEnabled());  // the deal is read again: completed
    EXPECT_EQ(tdb.value("select STATUS from RFQ_LOADS where ID = 100").toInt(), 2);
    EXPECT_EQ(tdb.value("select STATUS from RFQ_CONFIRM where ID = 200").toInt(), 2);
    // The request stays at 1 while load 101 is still open.
    EXPECT_EQ(tdb.value("select STATUS from RFQ where ID = 10").toInt(), 1);

    auto g = Closure(101);
    messages.Answer(mrYes);
    g->btnCompleteDeal->click();
    EXPECT_EQ(tdb.value("select STATUS from RFQ_LOADS where ID = 101").toInt(), 2);
    EXPECT_EQ(tdb.value("select STATUS from RFQ_CONFIRM where ID = 201").toInt(), 1);  // a contract stays
    // Completing the second load completes the request.
    EXPECT_EQ(tdb.value("select STATUS from RFQ where ID = 10").toInt(), 2);
    EXPECT_EQ(g->lblClientFreight->text(), "800.00 EUR");
    // Confirmation 201 has WITH_VAT 0, so the VAT label is hidden.
    EXPECT_TRUE(g->lblClientVat->isHidden());
}

TEST_F(ClosureScreens, SomeoneWhoIsNotAnAdministratorSeesTheNarrowedDialog)
{
    dm.IsAdmin = false;
    auto f = Closure(100);
    EXPECT_TRUE(f->pnlKarv->isHidden());
    EXPECT_FALSE(f->btnCompleteDeal->isEnabled());
    // Widths are settled only after the dialog is shown and its events are processed.
    f->show();
    QCoreApplication::processEvents();
    // With the carrier panel hidden, the dialog and the client panel share the width of 543.
    EXPECT_EQ(f->width(), 543);
    EXPECT_EQ(f->pnlClient->width(), 543);
    EXPECT_EQ(f->mClientNotes->width(), f->gridClientInvoices->width());
    f->hide();
}

}  // namespace
