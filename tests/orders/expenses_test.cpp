// The expenses of a deal: the three sides' lists, the editor with its VAT
// rule, the defaults each side stores, read-only mode and the footers.

#include "deals_fixture.h"

#include "framework/lists/data_grid.h"
#include "framework/settings/settings.h"
#include "orders/expenses_form.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Drives the expenses form of load 11 against the deal fixture's database. SetUp writes a company
// name into temporary settings before the fixture and the form exist, and the cargo side's caption
// shows that name. Tests insert rows with addExpense and reopen the form so its three lists read
// them again. They also replace ExecEditor so a lambda fills, saves or closes the editor in place
// of a modal run. fill types into the editor as a user would, and row reads a stored column
// expression back for one side.
class ExpensesTest : public DealsFixture
{
protected:
    void SetUp() override
    {
        // The settings file needs a writable temporary folder, so the test stops here if it could
        // not be made.
        ASSERT_TRUE(dir.isValid());
        CreateAppSettings(dir.filePath("test.xdb")).WriteString("clientinfo\\company", "Карвонел ООД");
        DealsFixture::SetUp();
        // The form opens on load 11 once here; tests that insert rows afterwards open it again.
        form = std::make_unique<TfrmExpenses>(nullptr, dm);
        form->Open(11);
    }
    void TearDown() override
    {
        // The form is destroyed before the fixture tears down the database it reads from.
        form.reset();
        DealsFixture::TearDown();
        DestroyAppSettings();
    }
    // Inserts a row as the editor would store it. AMT and AMT_BG both hold the net in currency 1,
    // and VAT is 20% only when hasVat is set, so a net of 100 with VAT stores VAT 20 and a total
    // of 120.
    void addExpense(int id, int side, double net, int hasVat)
    {
        dm.ExecSQL(QStringLiteral("insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, AMT, CURRENCY, "
                                  "AMT_BG, VAT, AMT_TOTAL, HAS_VAT) values (%1, 11, %2, 1, %3, 1, %3, %4, %5, %6)")
                       .arg(id)
                       .arg(side)
                       .arg(net)
                       .arg(hasVat ? net * 0.2 : 0)
                       .arg(hasVat ? net * 1.2 : net)
                       .arg(hasVat));
    }
    // Fills the editor as a user would: type, amount, currency, net, VAT box.
    static void fill(TfrmEditExpense *e, const QString &net, bool vat)
    {
        // Shown first so that key clicks reach the line edits.
        e->show();
        TDataSet *ds = e->DataSet();
        // Type and currency are set directly on the fields. The amounts go through the edits, so
        // the editor's handlers react to the typing.
        ds->FieldByName("EXPENSE_TYPE").SetValue(1);
        ds->FieldByName("CURRENCY").SetValue(2);
        QTest::keyClicks(e->eAmt, net);
        QTest::keyClicks(e->eAmtBg, net);
        // One click ticks the box, which each side's defaults leave unticked.
        if (vat)
            e->chkHasVat->click();
    }
    // columns is pasted into the select as written, so it can be an expression, such as the
    // concatenation in the defaults test.
    QString row(int side, const QString &columns)
    {
        return dm.QueryValue(QStringLiteral("select %1 from RFQ_EXPENSES where RFQ_LOADS_ID = 11 and IO_TYPE = %2")
                                 .arg(columns)
                                 .arg(side))
            .toString();
    }

    QTemporaryDir dir;
    std::unique_ptr<TfrmExpenses> form;
};

TEST_F(ExpensesTest, OpensTheLoadsListsUnderItsCaptions)
{
    addExpense(900, 1, 50, 1);
    // Reopened so the carrier list includes the row inserted after SetUp had already opened the
    // form.
    form->Open(11);
    EXPECT_EQ(form->objectName(), "frmExpenses");
    EXPECT_EQ(form->windowTitle(), "Допълнителни разходи по сделка  № 125-01");
    EXPECT_EQ(form->Carrier.box->title(), " За сметка на ПРЕВОЗВАЧА ");
    EXPECT_EQ(form->Cargo.box->title(), " За сметка на Карвонел ООД ");
    EXPECT_EQ(form->Client.box->title(), " За сметка на ТОВАРОДАТЕЛЯ ");
    EXPECT_EQ(form->qKarvExpenses.RecordCount(), 1);
    EXPECT_EQ(form->qCargoExpenses.RecordCount(), 0);
    EXPECT_TRUE(form->Carrier.btnEdit->isEnabled());
    EXPECT_FALSE(form->Cargo.btnEdit->isEnabled());
    EXPECT_FALSE(form->Cargo.btnDelete->isEnabled());
    EXPECT_TRUE(form->Cargo.btnNew->isEnabled());
    // Outside read-only mode the window has no visible OK button, only a close button.
    EXPECT_FALSE(form->btnOk->isVisible());
    EXPECT_EQ(form->btnClose->text(), "Затвори");
}

TEST_F(ExpensesTest, EachSideStoresItsDefaultsAndTheVatFollowsTheBox)
{
    struct Case {
        TfrmExpenses::TSide *side;
        int io;
        bool vat;
        QString stored;  // HAS_VAT/VAT/AMT_TOTAL/INCLUDE_IN_PRICE/TRANSIT
    };
    const Case cases[] = {
        {&form->Carrier, 1, true, "1/20/120/1/-"},
        {&form->Cargo, 2, false, "0/0/100/-/-"},
        {&form->Client, 3, true, "1/20/120/0/0"},
    };
    // The integer casts drop the decimals, so 120.00 reads as 120, and coalesce shows a null
    // column as '-'.
    const QString columns = "HAS_VAT || '/' || cast(VAT as integer) || '/' || cast(AMT_TOTAL as integer) || '/' || "
                            "coalesce(INCLUDE_IN_PRICE, '-') || '/' || coalesce(TRANSIT, '-')";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.io);
        TfrmEditExpense *seen = nullptr;
        // The hook stands in for the modal run: it checks the editor, fills it, saves, and returns
        // the editor's result to the form.
        form->ExecEditor = [&](TfrmEditExpense *e) {
            seen = e;
            EXPECT_EQ(e->windowTitle(), "Редакция на разход");
            EXPECT_EQ(e->Side(), TExpenseSide(c.io));
            // Only the cargo side's editor lacks the include-in-price box, and only the client
            // side's has the transit box, which matches the defaults each side stores.
            EXPECT_EQ(e->chkIncludeInPrice != nullptr, c.io != 2);
            EXPECT_EQ(e->chkTransit != nullptr, c.io == 3);
            fill(e, "100", c.vat);
            TDataSet *ds = e->DataSet();
            if (c.vat) {
                // The click wrote at once: VAT and total follow, and back.
                EXPECT_DOUBLE_EQ(ds->FieldByName("VAT").AsFloat(), 20.0);
                EXPECT_DOUBLE_EQ(ds->FieldByName("AMT_TOTAL").AsFloat(), 120.0);
                e->chkHasVat->click();
                EXPECT_DOUBLE_EQ(ds->FieldByName("VAT").AsFloat(), 0.0);
                EXPECT_DOUBLE_EQ(ds->FieldByName("AMT_TOTAL").AsFloat(), 100.0);
                // Ticked again so that this case saves with VAT.
                e->chkHasVat->click();
            }
            // The amount in its own currency does not enter.
            e->eAmt->clear();
            // AMT becomes 7 while AMT_BG stays 100, and the total still follows AMT_BG.
            QTest::keyClicks(e->eAmt, "7");
            EXPECT_DOUBLE_EQ(ds->FieldByName("AMT_TOTAL").AsFloat(), c.vat ? 120.0 : 100.0);
            EXPECT_TRUE(e->Save());
            return e->ModalResult();
        };
        c.side->btnNew->click();
        // A null pointer here would mean New never reached the hook.
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(row(c.io, columns), c.stored);
        EXPECT_EQ(row(c.io, "RFQ_LOADS_ID"), "11");
        EXPECT_GT(row(c.io, "ID").toInt(), 0);
        EXPECT_EQ(c.side->data->RecordCount(), 1);
        EXPECT_TRUE(c.side->btnEdit->isEnabled());
    }
    // Three distinct IDs show that each side's New made its own key.
    EXPECT_EQ(count("select count(distinct ID) from RFQ_EXPENSES"), 3);
    // After the save the carrier list shows the lookup text for EXPENSE_TYPE 1.
    EXPECT_EQ(form->qKarvExpenses.FieldByName("EXPENSE_TYPE_D").AsString(), "Митница");
}

TEST_F(ExpensesTest, AMissingValueKeepsTheEditorOpenAndACancelledNewRowIsGone)
{
    // A new client row is left without its type. Save refuses with a message and keeps the dataset
    // in edit mode with the typed amounts.
    form->ExecEditor = [&](TfrmEditExpense *e) {
        e->show();
        QTest::keyClicks(e->eAmtBg, "10");
        e->DataSet()->FieldByName("CURRENCY").SetValue(1);
        QTest::keyClicks(e->eAmt, "10");
        EXPECT_FALSE(e->Save());
        EXPECT_EQ(messages.Last().Text, "Полето \"ВИД\" трябва да бъдe попълнено!");
        EXPECT_TRUE(e->DataSet()->IsEditing());
        EXPECT_TRUE(e->eAmtBg->text().startsWith("10"));
        EXPECT_DOUBLE_EQ(e->DataSet()->FieldByName("AMT_BG").AsFloat(), 10.0);
        messages.Answer(mrYes);  // give up the changes
        // Rejecting with a yes answer queued cancels the insert, so no row reaches the table or
        // the list.
        e->reject();
        return e->ModalResult();
    };
    form->Client.btnNew->click();
    EXPECT_EQ(count("select count(*) from RFQ_EXPENSES"), 0);
    EXPECT_EQ(form->qClientExpenses.RecordCount(), 0);
    EXPECT_FALSE(form->qClientExpenses.IsEditing());

    // An existing row edited and cancelled keeps its stored values.
    addExpense(901, 3, 40, 0);
    form->Open(11);
    form->ExecEditor = [&](TfrmEditExpense *e) {
        e->show();
        e->chkHasVat->click();
        // A net of 40 with VAT gives 48 in the editor's dataset; the cancel must not keep that
        // value.
        EXPECT_DOUBLE_EQ(e->DataSet()->FieldByName("AMT_TOTAL").AsFloat(), 48.0);
        messages.Answer(mrYes);
        e->reject();
        return e->ModalResult();
    };
    form->Client.btnEdit->click();
    // Both the form's list and the stored row keep the total of 40.
    EXPECT_DOUBLE_EQ(form->qClientExpenses.FieldByName("AMT_TOTAL").AsFloat(), 40.0);
    EXPECT_EQ(row(3, "AMT_TOTAL"), "40");

    // "Изтрий" deletes at once.
    form->Client.btnDelete->click();
    EXPECT_EQ(count("select count(*) from RFQ_EXPENSES"), 0);
    // With the only row gone, Delete turns off.
    EXPECT_FALSE(form->Client.btnDelete->isEnabled());
}

TEST_F(ExpensesTest, ReadOnlyLeavesOnlyCloseAndTheFootersSumEachSide)
{
    addExpense(902, 2, 100, 1);
    addExpense(903, 2, 1000.5, 0);
    addExpense(904, 1, 10, 0);
    form->Open(11);
    // Set after Open. The footers checked below come from the lists this Open read.
    form->SetReadOnly();
    bool opened = false;
    form->ExecEditor = [&](TfrmEditExpense *) {
        opened = true;
        return 0;
    };
    for (TfrmExpenses::TSide *s : {&form->Carrier, &form->Cargo, &form->Client}) {
        EXPECT_FALSE(s->btnNew->isEnabled());
        EXPECT_FALSE(s->btnEdit->isEnabled());
        EXPECT_FALSE(s->btnDelete->isEnabled());
        EXPECT_TRUE(s->grid->ReadOnly());
    }
    // Calling the actions directly, past the disabled buttons, still opens no editor and deletes
    // nothing.
    form->NewExpense(form->Cargo);
    form->EditExpense(form->Cargo);
    form->DeleteExpense(form->Cargo);
    form->UpdateActions();  // stays off
    EXPECT_FALSE(form->Cargo.btnEdit->isEnabled());
    EXPECT_FALSE(opened);
    EXPECT_EQ(count("select count(*) from RFQ_EXPENSES"), 3);
    EXPECT_TRUE(form->btnClose->isEnabled());

    // The cargo footers add up that side's two rows with two decimals: AMT_BG 100 + 1000.5 =
    // 1100.50, VAT 20 + 0 = 20.00 and total 120 + 1000.5 = 1120.50. The currency column carries
    // the label.
    TDataSetModel *m = form->Cargo.grid->Model();
    EXPECT_EQ(m->FooterText(m->FindColumn("CURRENCY_D")), "ОБЩО:");
    EXPECT_EQ(m->FooterText(m->FindColumn("AMT_BG")), "1100.50");
    EXPECT_EQ(m->FooterText(m->FindColumn("VAT")), "20.00");
    EXPECT_EQ(m->FooterText(m->FindColumn("AMT_TOTAL")), "1120.50");
    // The carrier side adds only its own row, so its total is 10.00.
    TDataSetModel *k = form->Carrier.grid->Model();
    EXPECT_EQ(k->FooterText(k->FindColumn("AMT_TOTAL")), "10.00");
}

// The national amounts of a deal's expenses are in the currency of the deal's
// document: its request, or the client document of a load without one.
TEST_F(ExpensesTest, NationalColumnsNameTheCurrencyOfTheDealsDocumentDate)
{
    // The cases run in order and their updates add up, so load 11's request keeps its moved date
    // while load 15's document is tested.
    struct Case {
        int load;
        const char *update;  // the document's date moved
        const char *net, *vat, *editorNet;
    };
    const Case cases[] = {
        {11, nullptr, "НЕТО(лв)", "ДДС (лв.)", "НЕТО (лв):"},
        {11, "update RFQ set RFQ_DATE = '2026-01-01' where ID = 1", "НЕТО(евро)", "ДДС (евро)", "НЕТО (евро):"},
        {15, "update RFQ_CONFIRM set CONF_DATE = '2025-12-31' where ID = 23", "НЕТО(лв)", "ДДС (лв.)", "НЕТО (лв):"},
        {15, "update RFQ_CONFIRM set CONF_DATE = '2026-01-02' where ID = 23", "НЕТО(евро)", "ДДС (евро)", "НЕТО (евро):"},
    };
    for (const Case &c : cases) {
        if (c.update)
            dm.ExecSQL(QString::fromUtf8(c.update));
        // Reopened for each case so the column titles are rebuilt from the document's current
        // date.
        form->Open(c.load);
        for (TfrmExpenses::TSide *side : {&form->Carrier, &form->Cargo, &form->Client}) {
            QStringList titles;
            for (int i = 0; i < side->grid->ColumnCount(); ++i)
                titles << side->grid->Column(i).Title;
            EXPECT_TRUE(titles.contains(QString::fromUtf8(c.net))) << titles.join('|').toStdString();
            EXPECT_TRUE(titles.contains(QString::fromUtf8(c.vat))) << titles.join('|').toStdString();
        }
        QString shown;
        // The hook only records the editor's net label and returns 0, so no row is created.
        form->ExecEditor = [&](TfrmEditExpense *e) {
            shown = e->lblAmtBg->text();
            return 0;
        };
        form->NewExpense(form->Cargo);
        EXPECT_EQ(shown, QString::fromUtf8(c.editorNet)) << c.load;
    }
}

}  // namespace
