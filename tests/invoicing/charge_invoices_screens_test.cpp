// The expense invoice screens headless: a document from its first line to
// "all paid" over a new deal and a legacy load, the line dialog's cascade,
// refusals and checks in order, the list's delete with everything under it.
#include "invoicing/charge_invoices_form.h"

#include "framework/forms/messagerecorder.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/national_currency.h"
#include "invoicing/supplier_invoice_rules.h"
#include "supplier_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <memory>

using namespace invoicing;
using namespace ::testing;

namespace {

// Each test gets a fresh settings file in a temporary directory, a clock fixed to one morning, and
// the expense invoice list form created through a notice sink that records the notices the forms
// send.
class ChargeScreens : public SupplierFixture
{
protected:
    void SetUp() override
    {
        SupplierFixture::SetUp();
        // The settings file lives in the test's own temporary directory, so no state carries over
        // between tests.
        CreateAppSettings(dir.filePath("test.xdb"));
        sink = std::make_unique<TNoticeSink>();
        list.reset(sink->CreateChildForm<TfrmChargeInvoices>(dm));
    }
    // Teardown runs in the reverse order of SetUp: the list goes before the sink it was created
    // through, and the settings go only after both forms.
    void TearDown() override
    {
        list.reset();
        sink.reset();
        DestroyAppSettings();
        SupplierFixture::TearDown();
    }
    // Replaces the list's editor hook so the editor runs the step instead of being shown, then
    // returns 0. ran proves the insert or edit action really reached the editor.
    void WithEditor(bool isNew, const std::function<void(TfrmEditChargeInvoice &)> &step)
    {
        bool ran = false;
        list->ExecEditor = [&](TfrmEditChargeInvoice *ed) {
            ran = true;
            step(*ed);
            return 0;
        };
        isNew ? list->actnInsertExecute() : list->actnEditExecute();
        EXPECT_TRUE(ran);
    }
    // A line dialog answered by step (its result: OK when the line was saved).
    void LineWith(TfrmEditChargeInvoice &ed, const std::function<bool(TfrmEditChargeInvoiceDetails &)> &step)
    {
        // step is captured by value because the hook is kept on the editor after LineWith returns.
        // A true result becomes 1 (OK) and false becomes 2.
        ed.ExecDialog = [=](QDialog *d) { return step(*static_cast<TfrmEditChargeInvoiceDetails *>(d)) ? 1 : 2; };
    }
    // Request, loader and load chosen one after the other.
    static bool Choose(TfrmEditChargeInvoiceDetails &d, int rfq, int loader, int load)
    {
        // Each field is set and its handler called in cascade order, because each handler filters
        // or clears the next choice. The result is LoadChanged's, which is false when the load is
        // refused and cleared.
        TDataSet &q = *d.DataSet();
        q.FieldByName("RFQ_ID").SetValue(rfq);
        d.RequestChanged();
        q.FieldByName("RFQ_ADDRESS_ID").SetValue(loader);
        d.LoaderChanged();
        q.FieldByName("RFQ_LOAD_ID").SetValue(load);
        return d.LoadChanged();
    }
    void PayWith(TfrmEditChargeInvoice &ed, const QString &amount, double *remaining = nullptr)
    {
        // Reads what is still owed before typing the amount, then reports whether SavePayment
        // accepted it.
        ed.ExecDialog = [=](QDialog *d) {
            auto *p = static_cast<TfrmCrgInvPmts *>(d);
            if (remaining)
                *remaining = p->Remaining();
            p->ePmtSum->setText(amount);
            return p->SavePayment() ? 1 : 2;
        };
    }
    double Stored(const char *field, int id)
    {
        // Reads the table directly, so the check covers what reached the database, not what the
        // form shows.
        return Float(QString("select %1 from CHARGE_INVOICES where ID = %2").arg(field).arg(id));
    }

    QTemporaryDir dir;
    // New documents and line dates take this day, as the line dialog's default charge date shows.
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(10, 0))};
    std::unique_ptr<TNoticeSink> sink;
    std::unique_ptr<TfrmChargeInvoices> list;
};

}  // namespace

TEST_F(ChargeScreens, FromTheFirstLineToAllPaid)
{
    TMessageRecorder messages;
    int id = 0;
    WithEditor(true, [&](TfrmEditChargeInvoice &ed) {
        EXPECT_EQ(ed.windowTitle(), "Разходна фактура [добавяне]");
        id = ed.InvoiceId();
        EXPECT_EQ(ed.ePayDue->text(), "0.00");
        // The document's checks come before any line.
        ed.AddLine();
        list->qChargeInvoices.FieldByName("INVOICE_NO").SetValue("4711");
        ed.AddLine();
        EXPECT_EQ(messages.Texts(), (QStringList{"Моля, попълнете номер на фактура/платежен документ!",
                                                 "Моля, попълнете дата от платежния документ!"}));
        messages.Clear();
        list->qChargeInvoices.FieldByName("INVOICE_DATE").SetValue(QDate(2026, 3, 9));

        // A line of a new deal: loaders are the request's client documents.
        LineWith(ed, [&](TfrmEditChargeInvoiceDetails &d) {
            EXPECT_EQ(d.windowTitle(), "Разход към разходна фактура [добавяне]");
            EXPECT_EQ(d.eChargeDate->Date(), QDate(2026, 3, 10));
            EXPECT_FALSE(d.SaveLine());
            EXPECT_TRUE(Choose(d, 20, 200, 2000));
            // For a new deal the request has two loader documents to choose from.
            EXPECT_EQ(d.qLoaders.RecordCount(), 2);
            EXPECT_EQ(d.cbLoad->Text(), "№1001, от: BG, до: DE ,Бр. тегло: 20000.00 ,Размери: 2x3 ,Обем: 12.50 ,Бр. : 4.00");
            // The amount is filled in from the charges recorded on the chosen load.
            EXPECT_EQ(d.eChargePrice->text(), "150.25");
            return d.SaveLine();
        });
        // Saving the first line stores the document, which moves the title to editing and updates
        // the amount due.
        ed.AddLine();
        EXPECT_TRUE(ed.Stored());
        EXPECT_EQ(ed.windowTitle(), "Разходна фактура [редакция]");
        EXPECT_EQ(ed.ePayDue->text(), "150.25");
        EXPECT_EQ(ed.qLineLoader.FieldByName("OWNER_D").AsString(), "Клиент ООД");
        EXPECT_EQ(ed.qLineLoad.FieldByName("ID").AsInteger(), 2000);

        // A legacy load; then a used load is cleared silently and one without
        // charges with the warning.
        LineWith(ed, [&](TfrmEditChargeInvoiceDetails &d) { return Choose(d, 10, 201, 1000) && d.SaveLine(); });
        ed.AddLine();
        // 150.25 from the first line plus 180.50 from the legacy load.
        EXPECT_DOUBLE_EQ(Stored("PAY_DUE", id), 330.75);
        LineWith(ed, [&](TfrmEditChargeInvoiceDetails &d) {
            // Load 2000 is already on this invoice, so it is cleared without a message.
            EXPECT_FALSE(Choose(d, 20, 200, 2000));
            EXPECT_TRUE(d.DataSet()->FieldByName("RFQ_LOAD_ID").IsNull());
            EXPECT_TRUE(messages.Texts().isEmpty());
            // Load 1001 has no charges, so it is cleared with the warning.
            EXPECT_FALSE(Choose(d, 10, 201, 1001));
            EXPECT_EQ(messages.Texts(), QStringList{"Към избрания товар няма направени разходи! Изберете друг!"});
            EXPECT_FALSE(d.SaveLine());
            // Clearing the request clears the loader, the load and the amount.
            EXPECT_TRUE(Choose(d, 20, 201, 2001));
            EXPECT_EQ(d.eChargePrice->text(), "99.99");
            d.DataSet()->FieldByName("RFQ_ID").Clear();
            d.RequestChanged();
            EXPECT_TRUE(d.DataSet()->FieldByName("RFQ_ADDRESS_ID").IsNull());
            EXPECT_TRUE(d.DataSet()->FieldByName("RFQ_LOAD_ID").IsNull());
            EXPECT_EQ(d.eChargePrice->text(), "");
            // With the request cleared, SaveLine stops at the missing request; the next saves stop
            // at the loader, then the load, then the charge date. Those refusals, in that order,
            // are the message list below.
            EXPECT_FALSE(d.SaveLine());
            d.DataSet()->FieldByName("RFQ_ID").SetValue(20);
            d.RequestChanged();
            EXPECT_FALSE(d.SaveLine());
            d.DataSet()->FieldByName("RFQ_ADDRESS_ID").SetValue(201);
            d.LoaderChanged();
            EXPECT_FALSE(d.SaveLine());
            d.DataSet()->FieldByName("RFQ_LOAD_ID").SetValue(2001);
            d.LoadChanged();
            d.DataSet()->FieldByName("CHARGE_DATE").Clear();
            EXPECT_FALSE(d.SaveLine());
            // Returning false cancels the dialog, so the invoice keeps its two lines.
            return false;
        });
        messages.Clear();
        ed.AddLine();
        EXPECT_EQ(messages.Texts(), (QStringList{"Към избрания товар няма направени разходи! Изберете друг!",
                                                 "Моля, изберете товар!", "Моля, изберете сделка!",
                                                 "Моля, изберете товародател!", "Моля, изберете товар!",
                                                 "Моля, попълнете дата на плащане!"}));
        EXPECT_EQ(ed.qLines.RecordCount(), 2);

        // Payments to "all paid": 400 is cut to what is due.
        messages.Clear();
        double remaining = 0;
        PayWith(ed, "400", &remaining);
        ed.AddPayment();
        // Remaining is read before saving: the full 330.75, since nothing is paid yet.
        EXPECT_DOUBLE_EQ(remaining, 330.75);
        EXPECT_EQ(messages.Texts(), QStringList{"Попълнената сума за плащане не може да надвишава 330.75!"});
        // The payment is cut to the amount still due and saved at that value, so the paid total
        // shows 330.75.
        EXPECT_EQ(ed.ePrice->text(), "330.75");
        messages.Clear();
        ed.AddPayment();
        // With nothing left to pay, AddPayment refuses with the all-paid text instead of opening
        // the dialog.
        EXPECT_EQ(messages.Texts(), QStringList{AllPaidText});
        EXPECT_TRUE(ed.SaveRecord(true));
    });
    EXPECT_DOUBLE_EQ(Stored("PRICE", id), 330.75);
    EXPECT_DOUBLE_EQ(Stored("PAY_DUE", id), 330.75);

    // Editing again: the last line gone, the paid amount stays the payments'.
    ASSERT_TRUE(list->qChargeInvoices.Locate("ID", id));
    WithEditor(false, [&](TfrmEditChargeInvoice &ed) {
        // Each delete asks for confirmation, so a yes answer is queued before each call.
        messages.Answer(mrYes);
        ed.DeleteLine();
        messages.Answer(mrYes);
        ed.DeleteLine();
        EXPECT_EQ(ed.ePayDue->text(), "0.00");
        // Removing lines lowers the amount due but leaves the payments, so the paid total stays.
        EXPECT_EQ(ed.ePrice->text(), "330.75");
        messages.Clear();
        ed.AddPayment();
        EXPECT_EQ(messages.Texts(), QStringList{"Преди да направите плащания, въведете стойност за плащане!"});
        messages.Answer(mrYes);
        ed.DeletePayment();
        EXPECT_EQ(ed.ePrice->text(), "0.00");
    });
    // Both zeros are in the table after the editor closes without a SaveRecord call in this step,
    // so line and payment deletes write through.
    EXPECT_DOUBLE_EQ(Stored("PAY_DUE", id), 0);
    EXPECT_DOUBLE_EQ(Stored("PRICE", id), 0);
}

TEST_F(ChargeScreens, TheListDeletesLinesAndPaymentsWithTheDocument)
{
    TMessageRecorder messages;
    // Document 1 gets one line and one payment to cascade. Document 2 has neither and must survive
    // the delete.
    dm.ExecSQL("insert into CHARGE_INVOICES (ID, INVOICE_NO, INVOICE_DATE, PAY_DUE, PRICE) "
               "values (1, '10', '2026-03-01', 150.25, 50)");
    dm.ExecSQL("insert into CHARGE_INVOICES (ID, INVOICE_NO, INVOICE_DATE, PAY_DUE, PRICE) "
               "values (2, '11', '2026-03-02', 0, 0)");
    dm.ExecSQL("insert into CRGINV_DETAILS (ID, CRGINV_ID, RFQ_ID, RFQ_ADDRESS_ID, RFQ_LOAD_ID, CHARGE_DATE, "
               "CHARGE_PRICE) values (1, 1, 20, 200, 2000, '2026-03-01', 150.25)");
    dm.ExecSQL("insert into CRGINV_PMTS (ID, CRGINV_ID, PDATE, PRICE) values (1, 1, '2026-03-02', 50)");
    // The inserts are committed so the list's queries see them, and RefreshList reloads the rows.
    dm.IBTransaction.CommitRetaining();
    list->RefreshList();
    ASSERT_TRUE(list->qChargeInvoices.Locate("ID", 1));
    // Editing the existing line shows its loader and load chosen.
    WithEditor(false, [&](TfrmEditChargeInvoice &ed) {
        LineWith(ed, [&](TfrmEditChargeInvoiceDetails &d) {
            EXPECT_EQ(d.windowTitle(), "Разход към разходна фактура [редакция]");
            EXPECT_TRUE(d.cbLoader->Text().startsWith("Клиент ООД, от: България, до: Германия"));
            EXPECT_TRUE(d.LoadChanged());  // its own load stays allowed
            return d.SaveLine();
        });
        ed.EditLine();
        EXPECT_TRUE(ed.SaveRecord(true));
    });
    // Opening and saving an existing line must raise no refusal or warning.
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("|").toStdString();
    // The saves and the delete tell the other windows.
    EXPECT_THAT(sink->received, AllOf(Not(IsEmpty()), Each(Pair(naPosted, nkDocuments))));
    // Kept so that the delete can be shown to add exactly one notice.
    const size_t saves = sink->received.size();
    ASSERT_TRUE(list->qChargeInvoices.Locate("ID", 1));
    // Answers the delete confirmation with yes.
    messages.Answer(mrYes);
    list->actnDeleteExecute();
    // Only document 2 is left, and none of document 1's lines or payments remain.
    EXPECT_EQ(Count("select count(*) from CHARGE_INVOICES"), 1);
    EXPECT_EQ(Count("select count(*) from CRGINV_DETAILS"), 0);
    EXPECT_EQ(Count("select count(*) from CRGINV_PMTS"), 0);
    ASSERT_EQ(sink->received.size(), saves + 1);
    EXPECT_EQ(sink->received.back(), std::make_pair(naDeleted, nkDocuments));
}

// A window closed with the keyboard in any of its fields goes quietly (under
// the sanitizer build a field reporting its leaving to a box already gone
// ends the run).
TEST_F(ChargeScreens, WindowsCloseWithTheFocusInAnyField)
{
    TMessageRecorder messages;
    QWidget host;
    for (const bool line : {false, true}) {
        int fields = 0;
        // The number of fields is learned on the first pass. The loop runs at least once and then
        // once more for each reachable edit, each time closing with the focus in a different
        // field.
        for (int i = 0; fields == 0 || i < fields; ++i) {
            SCOPED_TRACE(QString("%1 field %2").arg(line ? "line" : "document").arg(i).toStdString());
            WithEditor(true, [&](TfrmEditChargeInvoice &ed) {
                if (!line) {
                    const QList<QLineEdit *> edits = ReachableEdits(&ed);
                    fields = int(edits.size());
                    FocusIn(host, &ed, edits.value(i));
                    // Returning without saving closes the editor with the focus still in the
                    // chosen field.
                    return;
                }
                // Number and date are filled in so that AddLine gets past the document checks and
                // opens the line dialog.
                list->qChargeInvoices.FieldByName("INVOICE_NO").SetValue("4711");
                list->qChargeInvoices.FieldByName("INVOICE_DATE").SetValue(QDate(2026, 3, 9));
                LineWith(ed, [&](TfrmEditChargeInvoiceDetails &d) {
                    const QList<QLineEdit *> edits = ReachableEdits(&d);
                    fields = int(edits.size());
                    FocusIn(host, &d, edits.value(i));
                    return false;
                });
                ed.AddLine();
            });
        }
        // At least two fields means the loop went past its first pass.
        EXPECT_GE(fields, 2);
    }
    // Every line dialog was cancelled, so no line may have been stored.
    EXPECT_EQ(Count("select count(*) from CRGINV_DETAILS"), 0);
}

// An expense invoice names the currency of its date, takes a load's charges
// (kept in the currency of the request's date, here 2026) in it, and keeps its
// date on that side of the changeover once it has a line.
TEST_F(ChargeScreens, AmountsInTheCurrencyOfTheInvoiceDate)
{
    TMessageRecorder messages;
    struct Case
    {
        QDate date;
        const char *unit, *line;
        double due;
    } cases[] = {
        {QDate(2025, 12, 30), "(лв.)", "353.03", 353.03},  // 180.50 euro * 1.95583
        {QDate(2026, 1, 5), "(евро)", "180.50", 180.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString().toStdString());
        const QString unit = QString::fromUtf8(c.unit);
        int id = 0;
        // The first case's line used load 1000, and a used load is refused, so its line is removed
        // before the second case takes that load again.
        if (c.date.year() == 2026)
            dm.ExecSQL("delete from CRGINV_DETAILS");  // the load once more
        WithEditor(true, [&](TfrmEditChargeInvoice &ed) {
            id = ed.InvoiceId();
            TDataSet &q = list->qChargeInvoices;
            q.FieldByName("INVOICE_NO").SetValue("15");
            q.FieldByName("INVOICE_DATE").SetValue(c.date);
            // The document has no line yet, so any date is accepted.
            EXPECT_TRUE(ed.DateChanged());
            EXPECT_EQ(ed.lblPayDue->text(), "Дължимо " + unit);
            EXPECT_EQ(ed.lblPrice->text(), "Платено " + unit);
            EXPECT_EQ(ed.gridPayments->Column(ed.gridPayments->FindColumn("PRICE")).Title, "Сума " + unit);
            LineWith(ed, [&](TfrmEditChargeInvoiceDetails &d) {
                EXPECT_EQ(d.lblChargePrice->text(), "Сума " + unit);
                EXPECT_TRUE(Choose(d, 10, 201, 1000));
                EXPECT_EQ(d.eChargePrice->text(), c.line);
                return d.SaveLine();
            });
            ed.AddLine();
            EXPECT_DOUBLE_EQ(Stored("PAY_DUE", id), c.due);
            QString caption;
            // The payment dialog only has its caption read, then it is cancelled with 2.
            ed.ExecDialog = [&](QDialog *d) {
                caption = static_cast<TfrmCrgInvPmts *>(d)->lblPmtSum->text();
                return 2;
            };
            ed.AddPayment();
            EXPECT_EQ(caption, "Сума " + unit);
            // With a line the date stays on its side of the day.
            messages.Clear();
            // The other side of the changeover from the case's date.
            const QDate across = c.date.year() == 2025 ? QDate(2026, 1, 1) : QDate(2025, 12, 31);
            q.FieldByName("INVOICE_DATE").SetValue(across);
            // Now that there is a line, the date change is refused with DateMoveRefusal's text and
            // the old date is put back.
            EXPECT_FALSE(ed.DateChanged());
            EXPECT_EQ(messages.Texts(), QStringList{DateMoveRefusal(c.date, across, true)});
            EXPECT_EQ(q.FieldByName("INVOICE_DATE").AsDate(), c.date);
            messages.Clear();
            // Setting the field without calling DateChanged lets the crossing reach the save,
            // which must refuse it the same way and restore the date.
            q.FieldByName("INVOICE_DATE").SetValue(across);  // reached the row some other way
            EXPECT_FALSE(ed.SaveRecord(false));
            EXPECT_EQ(messages.Texts(), QStringList{DateMoveRefusal(c.date, across, true)});
            EXPECT_EQ(q.FieldByName("INVOICE_DATE").AsDate(), c.date);
            EXPECT_TRUE(ed.SaveRecord(true));
        });
        // The invoice was stored with its original date.
        EXPECT_EQ(Count(QString("select count(*) from CHARGE_INVOICES where ID = %1 and INVOICE_DATE = '%2'")
                            .arg(id)
                            .arg(c.date.toString(Qt::ISODate))),
                  1);
    }
    // The list says which currency each row's amounts are in.
    list->RefreshList();
    QStringList codes;
    for (list->qChargeInvoices.First(); !list->qChargeInvoices.Eof(); list->qChargeInvoices.Next())
        codes << list->qChargeInvoices.FieldByName("NATIONAL_D").AsString();
    EXPECT_EQ(codes, (QStringList{"BGN", "EUR"}));
}
