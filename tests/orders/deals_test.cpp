// The deals window: both lists, their filters and sort, the links made from
// either list, unlink, back to documentation and the expenses column.

#include "deals_fixture.h"

#include "db/statement.h"
#include "framework/lists/data_grid.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/list_form.h"
#include "orders/deal_links.h"
#include "orders/deal_rules.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "orders/deal_frames.h"
#include "orders/deal_pick.h"
#include "orders/deals_form.h"
#include "orders/expenses_form.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>


#include <memory>

namespace {

// The owner of the window, recording the change notices it receives.
class TNoticeRoot : public TfrmBaseForm
{
public:
    // (action, kind) pairs in the order the window sent them.
    std::vector<std::pair<int, int>> received;

protected:
    // Called for each notice to the owner; here it only records.
    void FormNotify(QObject *, int action, int kind) override { received.emplace_back(action, kind); }
};

// Opens the deals window as a child of the recording owner for every test, on top of the fixture's
// rows.
class DealsTest : public DealsFixture
{
protected:
    void SetUp() override
    {
        // Fixture first, so the rows exist when the window loads its lists.
        DealsFixture::SetUp();
        form.reset(root->CreateChildForm<TfrmDeals>(dm));
        form->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The window goes before the connection closes.
        form.reset();
        DealsFixture::TearDown();
    }
    // Reads the text each grid cell shows for one field, row by row, so checks see the formatted
    // texts in display order, not raw values.
    QStringList column(TDealListFrame *f, const char *field)
    {
        QStringList out;
        TDataSetModel *m = f->Grid->Model();
        const int c = m->FindColumn(QLatin1String(field));
        for (int r = 0; r < m->RowCount(); ++r)
            out << m->CellText(r, c);
        return out;
    }
    // "load status/confirmation id/deal date or -/request status", e.g. "1/21/2024-03-02/1" for
    // 125-01.
    QString deal(int load)
    {
        return value(QStringLiteral("select l.STATUS || '/' || l.RFQ_ADDRESS_ID || '/' || coalesce(l.DEAL_DATE, '-') || "
                                    "'/' || r.STATUS from RFQ_LOADS l join RFQ r on r.ID = l.RFQ_ID where l.ID = %1")
                         .arg(load))
            .toString();
    }
    // "status/deal number or -/count of deals or -", e.g. "1/125-01/-" for confirmation 21.
    QString document(int id)
    {
        return value(QStringLiteral("select STATUS || '/' || coalesce(DEAL_NO, '-') || '/' || coalesce(COUNT_DEALS, '-') "
                                    "from RFQ_CONFIRM where ID = %1")
                         .arg(id))
            .toString();
    }

    // Holds "now" at 20.3.2024 10:00: the month shortcut gives March 2024, today's shortcut finds
    // nothing, and a link made from the document list dates its deal 2024-03-20.
    FixedClock clock{QDateTime(QDate(2024, 3, 20), QTime(10, 0))};
    std::unique_ptr<TNoticeRoot> root = std::make_unique<TNoticeRoot>();
    // Declared last, so it is destroyed before its owner and the clock.
    std::unique_ptr<TfrmDeals> form;
};

TEST_F(DealsTest, OpensWithBothListsFilledInTheirTexts)
{
    EXPECT_EQ(form->objectName(), "frmDeals");
    EXPECT_EQ(form->windowTitle(), "Сделки");
    // The prefix sets contract 502 apart from confirmations 501 and 503.
    EXPECT_EQ(column(form->frameConf, "CONF_NO"), (QStringList{"П-501", "Д-502", "П-503"}));
    EXPECT_EQ(column(form->frameConf, "STATUS_D"), (QStringList{"Недок.", "Висяща", "Висяща"}));
    // The contract's row shows its period.
    EXPECT_TRUE(column(form->frameConf, "INFO")[1].startsWith(" период: 01.1.2024 - 31.12.2024"));
    EXPECT_EQ(column(form->frameCargo, "DEAL_NO"), (QStringList{"125-01", "125-02", "126-01", "126-02"}));
    // Only 125-01 is linked.
    EXPECT_EQ(column(form->frameCargo, "CONF_NO"), (QStringList{"П-501", "", "", ""}));
    EXPECT_EQ(column(form->frameCargo, "STATUS_D"), (QStringList{"Докум.", "Висяща", "Висяща", "Сторн."}));
    EXPECT_EQ(column(form->frameCargo, "DESTINATION_D")[0], "SOF - MUC");
    EXPECT_EQ(column(form->frameCargo, "CLIENT_D")[0], "Клиент ООД");
    // No load has expenses in the fixture.
    EXPECT_EQ(column(form->frameCargo, "EXPENSES"), (QStringList{"НЕ", "НЕ", "НЕ", "НЕ"}));
    // The lists select only some columns: each one the grids show or the
    // window reads is among them.
    const std::pair<TDealListFrame *, QStringList> read[] = {
        {form->frameCargo, {"ID", "RFQ_ID", "RFQ_ADDRESS_ID", "STATUS", "IS_CONTRACT", "LOAD_CODE", "UNLOAD_CODE"}},
        {form->frameConf, {"ID", "IS_CONTRACT", "TOTAL_DEALS", "COUNT_DEALS", "TOTAL_WEIGHT", "COUNT_WEIGHT", "START_DATE",
                           "END_DATE", "PRICE"}}};
    // Each field named here or bound by a grid column must exist in the dataset; a failure names
    // the frame and the field.
    for (const auto &[frame, fields] : read) {
        QStringList names = fields;
        for (int c = 0; c < frame->Grid->ColumnCount(); ++c)
            names << frame->Grid->Column(c).FieldName;
        for (const QString &name : names)
            EXPECT_NE(frame->qList.FindField(name), nullptr) << frame->objectName().toStdString() << " " << name.toStdString();
    }
    TDataSetModel *m = form->frameCargo->Grid->Model();
    // The first row (125-01) carries the invoicing tooltip and a coloured status cell.
    EXPECT_EQ(m->data(m->index(0, m->FindColumn("INVOICED_D")), Qt::ToolTipRole).toString(), "Неприключено фактуриране!");
    EXPECT_TRUE(m->data(m->index(0, m->FindColumn("STATUS_D")), Qt::BackgroundRole).isValid());
    // The closure and the document lists are not wired: their entries are off.
    form->frameCargo->qList.Locate("ID", 12);
    EXPECT_FALSE(form->frameCargo->actnDealClosure->isEnabled());
    EXPECT_FALSE(form->frameCargo->actnPickConfirmation->isEnabled());
    // Expenses of the pending 125-02 stay available.
    EXPECT_TRUE(form->frameCargo->actnDealExpenses->isEnabled());
}

TEST_F(DealsTest, FiltersAndTheSortKeepTheDealsOfEachRequestTogether)
{
    TframeDealsCargoList *c = form->frameCargo;
    // The lower number "126" keeps both deals of request 126, the cancelled one included.
    c->eNoFrom->setText("126");
    c->aRefresh->trigger();
    EXPECT_EQ(column(c, "DEAL_NO"), (QStringList{"126-01", "126-02"}));
    // Switching to the pending tab reloads by itself and drops the cancelled 126-02.
    c->tsDocuments->setCurrentIndex(1);
    EXPECT_EQ(column(c, "DEAL_NO"), (QStringList{"126-01"}));
    c->eNoFrom->clear();
    c->tsDocuments->setCurrentIndex(0);
    // From 2.3.2024 tests the request date: request 125 of 1.3 drops out, while 126 of 5.3 stays
    // with both deals.
    c->eDateFrom->SetDate(QDate(2024, 3, 2));
    c->aRefresh->trigger();
    EXPECT_EQ(column(c, "DEAL_NO"), (QStringList{"126-01", "126-02"}));
    c->eDateFrom->SetDate(QDate());
    c->aDataMesec->trigger();  // March 2024
    EXPECT_EQ(column(c, "DEAL_NO").size(), 4);
    // Today is 20.3.2024 and no request has that date.
    c->aDataDnes->trigger();
    EXPECT_TRUE(column(c, "DEAL_NO").isEmpty());
    c->eDateFrom->SetDate(QDate());
    c->eDateTo->SetDate(QDate());

    // Two requests sharing the number 12: their deals stay apart.
    dm.ExecSQL("insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, STATUS) "
               "values (3, 12, '2024-03-01', 1, 1, 1, 0)");
    dm.ExecSQL("insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, STATUS) "
               "values (4, 12, '2024-03-01', 1, 1, 1, 0)");
    // Ids 30 to 33 in shuffled order; "A" numbers go to request 3 and "B" numbers to request 4.
    int id = 30;
    for (const char *no : {"12B-02", "12A-01", "12B-01", "12A-02"})
        dm.ExecSQL(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, DEAL_NO, STATUS) "
                                  "values (%1, %2, 0, '%3', 0)")
                       .arg(id++)
                       .arg(QLatin1String(no).contains('A') ? 3 : 4)
                       .arg(QLatin1String(no)));
    c->aRefresh->trigger();
    // The request number orders as a number, so 12 comes before 125 although "12A" sorts after
    // "125" as text, and the deals of the two requests numbered 12 stay in separate runs.
    EXPECT_EQ(column(c, "DEAL_NO"),
              (QStringList{"12A-01", "12A-02", "12B-01", "12B-02", "125-01", "125-02", "126-01", "126-02"}));
    // A marked title sorts on the server, descending in every part.
    const int no = c->Grid->FindColumn("DEAL_NO");
    // Marker 2 on the number column, which the expected order shows to be the descending one.
    c->Grid->SetSortMarker(no, 2);
    c->aRefresh->trigger();
    EXPECT_EQ(column(c, "DEAL_NO"),
              (QStringList{"126-02", "126-01", "125-02", "125-01", "12B-02", "12B-01", "12A-02", "12A-01"}));

    // The document list: typed deal number, bound and exact.
    TframeDealsConfList *d = form->frameConf;
    // Trimmed and matched whole: only 501 carries 125-01.
    d->eDealNo->setText(" 125-01 ");
    d->aRefresh->trigger();
    EXPECT_EQ(column(d, "CONF_NO"), (QStringList{"П-501"}));
    // The whole text is bound as one value and matches no deal number.
    d->eDealNo->setText("' or 1=1 --");
    d->aRefresh->trigger();
    EXPECT_TRUE(column(d, "CONF_NO").isEmpty());
}

// The cases run in order on shared state: 23 is refused three times before it takes 126-01, and
// 125-01 stays taken by 21 throughout.
TEST_F(DealsTest, TheDocumentListLinksADealByItsNumber)
{
    struct Case {
        const char *name;
        int doc;
        QString typed;
        QString message;
        int load;
        QString deal, docAfter;
    };
    // typed is null where the dialog must not open; deal is in the form of deal() and docAfter in
    // that of document().
    const Case cases[] = {
        {"already linked", 21, QString(), "Вече има свързана сделка!", 11, "1/21/2024-03-02/1", "1/125-01/-"},
        {"empty", 23, "  ", "Невалиден номер на сделка!", 13, "0/0/-/0", "0/-/-"},
        {"unknown", 23, "999", "Невалиден номер на сделка!", 13, "0/0/-/0", "0/-/-"},
        {"linked deal", 23, "125-01", "Невалиден номер на сделка!", 11, "1/21/2024-03-02/1", "0/-/-"},
        {"cancelled deal", 23, "126-02", "Невалиден номер на сделка!", 14, "4/0/2024-03-06/0", "0/-/-"},
        {"no deal date", 23, " 126-01 ", QString(), 13, "1/23/2024-03-20/1", "1/126-01/-"},
        {"contract", 22, "125-02", QString(), 12, "1/22/2024-03-02/1", "0/-/2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        root->received.clear();
        form->frameConf->qList.Locate("ID", c.doc);
        bool asked = false;
        // Replaces the modal pick: types the case's text and presses OK.
        form->ExecPickDeal = [&](TfrmPickDeal *d) {
            asked = true;
            d->eDealNo->setText(c.typed);
            return true;
        };
        form->frameConf->actnLinkDeal->trigger();
        // A document already linked is refused before the dialog.
        EXPECT_EQ(asked, c.typed.isNull() ? false : true);
        if (c.message.isEmpty()) {
            EXPECT_EQ(messages.Count(), 0);
            // A link sends two notices to the owner, (1, 19) then (1, 13); a refusal sends none.
            EXPECT_EQ(root->received, (std::vector<std::pair<int, int>>{{1, 19}, {1, 13}}));
        } else {
            ASSERT_EQ(messages.Count(), 1);
            EXPECT_EQ(messages.Last().Text, c.message);
            EXPECT_TRUE(root->received.empty());
        }
        // In "no deal date", load 13 gets the clock's date and confirmation 23 and request 2 move
        // to status 1; in "contract", 125-02 keeps its date while contract 22 stays pending with
        // its count raised from 1 to 2.
        EXPECT_EQ(deal(c.load), c.deal);
        EXPECT_EQ(document(c.doc), c.docAfter);
    }
    // The contract's counted weight grows by the load's 12500 taken as 12.5 t: 10 + 12.5 = 22.5.
    EXPECT_DOUBLE_EQ(value("select COUNT_WEIGHT from RFQ_CONFIRM where ID = 22").toDouble(), 22.5);
    // Linking 126-01 created one invoice row for the load with IO_TYPE 1 and no PDATE.
    EXPECT_EQ(count("select count(*) from RFQ_INVOICES where RFQ_LOADS_ID = 13 and IO_TYPE = 1 and PDATE is null"), 1);
    // Both lists show the link.
    EXPECT_EQ(column(form->frameConf, "DEAL_NO"), (QStringList{"125-01", "", "126-01"}));
    EXPECT_EQ(column(form->frameCargo, "CONF_NO"), (QStringList{"П-501", "Д-502", "П-503", ""}));
}

TEST_F(DealsTest, UnlinkAsksFirstAndReturnsTheRequestWithItsLastDeal)
{
    TframeDealsCargoList *c = form->frameCargo;
    // A second deal of request 1 linked to the contract.
    ASSERT_EQ(DealLinkService(dm).LinkContract(22, 12), LinkResult::Linked);
    // Reloads both lists to show the new link.
    form->RefreshBoth();
    c->qList.Locate("ID", 11);
    ASSERT_TRUE(c->actnUnattach->isEnabled());
    // Cancel leaves the link in place.
    messages.Answer(mrCancel);
    c->actnUnattach->trigger();
    EXPECT_EQ(messages.Last().Text,
              "Това действие ще промени статуса на всички свързани документи. Желаете ли да продължите?");
    EXPECT_EQ(deal(11), "1/21/2024-03-02/1");

    messages.Answer(mrYes);
    c->actnUnattach->trigger();
    EXPECT_EQ(deal(11), "0/0/2024-03-02/1");  // the other deal keeps the request in documentation
    // The confirmation returns to pending and loses its deal number.
    EXPECT_EQ(document(21), "0/-/-");
    // The same two notices as a link.
    EXPECT_EQ(root->received, (std::vector<std::pair<int, int>>{{1, 19}, {1, 13}}));
    // The row stays current after reloading, and unlink turns off now that the deal is unlinked.
    EXPECT_EQ(c->CurrentKey().toInt(), 11);
    EXPECT_FALSE(c->actnUnattach->isEnabled());

    c->qList.Locate("ID", 12);
    messages.Answer(mrYes);
    c->actnUnattach->trigger();
    // Unlinking the last linked deal also returns request 1 to status 0.
    EXPECT_EQ(deal(12), "0/0/2024-03-02/0");
    EXPECT_EQ(document(22), "0/-/2");  // a contract keeps its count
    // Both links are gone from the list.
    EXPECT_EQ(column(c, "CONF_NO"), (QStringList{"", "", "", ""}));
}

TEST_F(DealsTest, BackToDocumentationOnlyForAnAdministrator)
{
    TframeDealsCargoList *c = form->frameCargo;
    // 14 is the cancelled 126-02.
    c->qList.Locate("ID", 14);
    ASSERT_TRUE(c->actnUndoComplete->isEnabled());
    messages.Answer(mrYes);
    c->actnUndoComplete->trigger();
    EXPECT_EQ(messages.Last().Text, "Това действие ще промени статуса на всички свързани документи в документация. "
                                    "Желаете ли да продължите?");
    // The deal goes to documentation, and its request 2 with it.
    EXPECT_EQ(deal(14), "1/0/2024-03-06/1");

    // A deal with status 2, now seen by a non-administrator.
    dm.ExecSQL("update RFQ_LOADS set STATUS = 2 where ID = 11");
    dm.IsAdmin = false;
    form->RefreshBoth(11);
    EXPECT_FALSE(c->actnUndoComplete->isEnabled());
    messages.Clear();
    // Triggering the disabled entry asks nothing and changes nothing.
    c->actnUndoComplete->trigger();
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(deal(11), "2/21/2024-03-02/1");
}

TEST_F(DealsTest, TheClientMenuLinksThePickedDocumentAndTheExpensesTurnTheColumn)
{
    TframeDealsCargoList *c = form->frameCargo;
    std::vector<std::pair<int, int>> asked;
    // Replaces the document pick: records the kind and load asked for and answers document 23.
    form->PickDocument = [&](TfrmDeals::DocumentKind kind, int load) {
        asked.emplace_back(int(kind), load);
        return 23;
    };
    c->qList.Locate("ID", 13);
    // The actions are recomputed after the hook is set, so the entry turns on.
    form->UpdateActions();
    ASSERT_TRUE(c->actnPickConfirmation->isEnabled());
    c->actnPickConfirmation->trigger();
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{0, 13}}));
    // Picked from the loads list, the link leaves the deal date empty, unlike a link made from the
    // document list.
    EXPECT_EQ(deal(13), "1/23/-/1");
    EXPECT_EQ(document(23), "1/126-01/-");
    EXPECT_EQ(root->received, (std::vector<std::pair<int, int>>{{1, 19}, {1, 13}}));
    EXPECT_FALSE(c->actnPickConfirmation->isEnabled());  // linked now

    // A taken document: the service's message, nothing changed.
    c->qList.Locate("ID", 12);
    // The hook answers 23 again, which is now taken.
    c->actnPickConfirmation->trigger();
    EXPECT_EQ(messages.Last().Text, LinkResultText(LinkResult::DocumentTaken));
    // Row 12 is untouched.
    EXPECT_EQ(deal(12), "0/0/2024-03-02/1");

    // Without the orders right nothing opens.
    dm.IsAdmin = false;
    dm.UserBasedRights = true;
    dm.CurrentUserId = 77;
    asked.clear();
    c->actnPickConfirmation->trigger();
    EXPECT_TRUE(asked.empty());
    // Rights back on for the expenses part.
    dm.IsAdmin = true;

    // The expenses of a deal, from the grid's cell button.
    form->ExecExpenses = [&](TfrmExpenses *e) {
        EXPECT_EQ(e->LoadId(), 12);
        EXPECT_FALSE(e->IsReadOnly());
        TDataSet &q = e->qClientExpenses;
        q.Append();
        q.FieldByName("EXPENSE_TYPE").SetValue(1);
        q.FieldByName("AMT").SetValue(5.0);
        q.FieldByName("CURRENCY").SetValue(1);
        q.FieldByName("AMT_BG").SetValue(5.0);
        q.Post();
    };
    const int expenses = c->Grid->FindColumn("EXPENSES");
    // The same signal the grid's cell button sends, on the expenses column of the current row.
    emit c->Grid->editButtonClicked(expenses, c->qList.CurrentRow());
    // Only 125-02's cell turns to "yes", and the row stays current.
    EXPECT_EQ(column(c, "EXPENSES"), (QStringList{"НЕ", "ДА", "НЕ", "НЕ"}));
    EXPECT_EQ(c->CurrentKey().toInt(), 12);
}

// A period or a carrier reads the requests first: the rows are those of the
// list read from the loads, the expenses column included. Beside the
// fixture: expenses of 0.00 on 125-01 and 12.00 on 125-02, a load whose
// request is gone, a February request of another carrier and a request
// without loads.
TEST_F(DealsTest, APeriodOrACarrierGivesTheRowsOfTheLoadsReadFromTheRequests)
{
    int expense = 1;
    // 10 and -10 on load 11 sum to 0.00; 12 goes on load 12.
    for (auto [load, amount] : {std::pair{11, 10.0}, {11, -10.0}, {12, 12.0}})
        dm.ExecSQL(QStringLiteral("insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, AMT, CURRENCY, "
                                  "AMT_BG, VAT, AMT_TOTAL, HAS_VAT) values (%1, %2, 1, 1, %3, 1, %3, 0, %3, 0)")
                       .arg(expense++)
                       .arg(load)
                       .arg(amount));
    // Carrier 2, February.
    dm.ExecSQL("insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, STATUS) "
               "values (3, 120, '2024-02-10', 2, 1, 1, 0)");
    // Request 121 has no loads.
    dm.ExecSQL("insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, STATUS) "
               "values (4, 121, '2024-03-03', 1, 1, 1, 0)");
    // Load 16's request 9 does not exist.
    dm.ExecSQL("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, DEAL_NO, STATUS) values (16, 9, 0, '127-01', 0)");
    dm.ExecSQL("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, DEAL_NO, STATUS) values (17, 3, 0, '120-01', 0)");
    dm.IBTransaction.CommitRetaining();

    // "id expenses" of each row, in the list's order.
    auto rows = [this](bool requestsFirst, const deals::TDealFilter &f) {
        QString sql = deals::DealListSql(requestsFirst);
        ReplaceWhere(sql, "(1=1)", '(' + f.text + ')');
        TDataSet q;
        q.SetTransaction(&dm.IBTransaction);
        q.SetSelectSQL(sql);
        for (auto it = f.params.cbegin(); it != f.params.cend(); ++it)
            q.ParamByName(it.key()).SetValue(it.value());
        q.Open();
        QStringList out;
        for (int r = 0; r < q.RecordCount(); ++r)
            out << q.FieldByName("ID").ValueAt(r).toString() + ' ' +
                       deals::ExpensesText(q.FieldByName("EXPENSES").ValueAt(r));
        return out;
    };
    struct Case {
        const char *name;
        deals::TDealListFilterInput in;
        QStringList rows;
    };
    deals::TDealListFilterInput march;
    march.dateFrom = QDate(2024, 3, 1);
    march.dateTo = QDate(2024, 3, 31);
    deals::TDealListFilterInput february;
    february.dateTo = QDate(2024, 2, 29);
    deals::TDealListFilterInput pendingFrom;
    pendingFrom.dateFrom = QDate(2024, 3, 2);
    pendingFrom.tab = 1;
    deals::TDealListFilterInput carrier;
    carrier.carrierId = 1;
    deals::TDealListFilterInput carrierClient = carrier;
    carrierClient.clientId = 1;
    // In "pending from 2 March", request 2 (5.3) leaves only 13, its cancelled 14 dropped by the
    // tab, and request 121 has no loads; in "carrier and client", only 11 reaches client 1,
    // through confirmation 21.
    const Case cases[] = {
        {"every load, the one without its request first", {}, {"16 НЕ", "17 НЕ", "11 НЕ", "12 ДА", "13 НЕ", "14 НЕ"}},
        {"March", march, {"11 НЕ", "12 ДА", "13 НЕ", "14 НЕ"}},
        {"to February", february, {"17 НЕ"}},
        {"pending from 2 March", pendingFrom, {"13 НЕ"}},
        {"carrier", carrier, {"11 НЕ", "12 ДА", "13 НЕ", "14 НЕ"}},
        {"carrier and client", carrierClient, {"11 НЕ"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const deals::TDealFilter f = deals::DealListFilter(c.in);
        EXPECT_EQ(rows(f.requestsFirst, f), c.rows);
        // Where the filter reads the requests first, the loads-first query must give the same rows
        // in the same order.
        if (f.requestsFirst) {
            EXPECT_EQ(rows(false, f), c.rows);
        }
    }
}

// The plan the server makes with the index statistics of a database made
// from the schema (never recomputed by the server itself).
TEST_F(DealsTest, PeriodsAndCarriersAreReadThroughTheirIndexes)
{
    // Prepares the statement on the module's connection and returns the plan text the server made
    // for it.
    auto plan = [this](const QString &sql) {
        return db::Statement(dm.IBDatabase.Attachment(), dm.IBTransaction.Handle(), sql).plan();
    };
    TframeDealsCargoList *c = form->frameCargo;
    // The month filter joins the requests through their date index, then the loads through
    // RFQ_LOADS_IDX1.
    c->aDataMesec->trigger();
    EXPECT_TRUE(plan(c->CurrentSql()).contains("JOIN (R INDEX (RFQ_IDX_RFQ_DATE), L INDEX (RFQ_LOADS_IDX1))"))
        << plan(c->CurrentSql()).toStdString();
    c->eDateFrom->SetDate(QDate());
    c->eDateTo->SetDate(QDate());
    // Carrier 1 owns all four deals, read through the carrier index.
    c->cbCarrier->SetKeyValue(1);
    c->aRefresh->trigger();
    EXPECT_EQ(column(c, "DEAL_NO").size(), 4);
    EXPECT_TRUE(plan(c->CurrentSql()).contains("JOIN (R INDEX (RFQ_IDX_KARVONEL_ID), L INDEX (RFQ_LOADS_IDX1))"))
        << plan(c->CurrentSql()).toStdString();

    TframeDealsConfList *d = form->frameConf;
    // Unfiltered, the document list is ordered through its number index.
    EXPECT_TRUE(plan(d->CurrentSql()).contains("C ORDER RFQ_CONFIRM_IDX_CONF_NO")) << plan(d->CurrentSql()).toStdString();
    d->aDataMesec->trigger();
    // A month bound uses the date index; all three documents are dated 2.3.2024.
    EXPECT_TRUE(plan(d->CurrentSql()).contains("INDEX (RFQ_CONFIRM_IDX_CONF_DATE)")) << plan(d->CurrentSql()).toStdString();
    EXPECT_EQ(column(d, "CONF_NO").size(), 3);
}

}  // namespace
