// The lists of confirmations and contracts headless: what they show and
// colour, the filter panel and its reset, the sort of every title, the
// guarded delete with the document's own cargo rows, the save through an
// editor of the test's own (entries made again, counts left alone), a
// command from another screen, the export.

#include "framework/forms/formutils.h"
#include "framework/forms/globalvalues.h"
#include "framework/forms/messagerecorder.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/edit_form.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "orders/client_doc_lists.h"
#include "request_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

namespace {

// Stands in as the owner of the lists; each notice the lists send to their owner is recorded as an
// (action, kind) pair, so the tests can check both what was sent and how many times.
class TNoticeSink : public TfrmBaseForm
{
public:
    using TfrmBaseForm::TfrmBaseForm;
    std::vector<std::pair<int, int>> received;

protected:
    void FormNotify(QObject *, int action, int kind) override { received.emplace_back(action, kind); }
};

class TTestDocEditor : public TfrmBaseDBEditForm
{
public:
    using TfrmBaseDBEditForm::TfrmBaseDBEditForm;
};

// Wraps either list so the modal steps never block. The editor result comes from onEditor, and the
// CSV export's file prompt records the proposed path.
template <class List>
class TTestList : public List
{
public:
    using List::List;
    std::function<int(TfrmBaseDBEditForm &)> onEditor;
    QString proposed;

protected:
    // With no onEditor set, every editor closes as cancelled.
    int ExecEditor(TfrmBaseDBEditForm *editor) override { return onEditor ? onEditor(*editor) : int(mrCancel); }
    // Records the suggested file path and answers with an empty name, so the export test checks
    // only the proposal.
    QString AskCsvFileName(const QString &p) override
    {
        proposed = p;
        return QString();
    }
};

class ClientDocLists : public RequestFixture
{
protected:
    // Data behind every test: client 7 and the city 900, three confirmations and two contracts.
    // Contract 10 gets a cargo row (load 100) with RFQ_ADDRESS_ID 10 pointing at it and unloading
    // in city 900. Everything is committed so the lists' own queries see it.
    void SetUp() override
    {
        RequestFixture::SetUp();
        CreateAppSettings(dir.filePath("test.xdb"));
        dm.CurrentUserId = 1;
        dm.IsAdmin = true;
        dm.ExecSQL("insert into CLIENTS (ID, NAME) values (7, 'Клиент Седем')");
        dm.ExecSQL("insert into CITIES (ID, COUNTRY_ID, NAME) values (900, 2, 'Мюнхен')");
        // Confirmations: 1 pending, 2 linked (IS_CONTRACT empty), 3 cancelled.
        Doc(1, 3, 0, 0, 1, QDate(2024, 3, 1), 1, 2, 12.5);
        // Confirmation numbers run 2→1, 3→2, 1→3, so a list sorted by number reads 2, 3, 1.
        // Tonnages are 12.5, 20 and 0 for the weight filters.
        Doc(2, 1, -1, 1, 7, QDate(2024, 3, 6), 2, 1, 20);
        Doc(3, 2, 0, 4, 1, QDate(2024, 2, 10), 1, 2, 0);
        dm.ExecSQL("update RFQ_CONFIRM set DEAL_NO = '77-01', NOTES = 'Бележка' where ID = 2");
        dm.ExecSQL("update RFQ_CONFIRM set DEAL_NO = '5-01' where ID = 3");
        // Contracts: 10 with an own cargo row to Munich, 11 closed.
        Doc(10, 1, 1, 0, 1, QDate(2024, 3, 2), 1, 2, 0);
        Doc(11, 2, 1, 2, 7, QDate(2024, 1, 5), 2, 1, 0);
        // Contract 10 has 3 of 10 deals and 72.4 of 240 tonnes counted. Contract 11 is fully
        // counted at 5 of 5 and 100 of 100.
        dm.ExecSQL("update RFQ_CONFIRM set START_DATE = '2024-01-15', END_DATE = '2024-03-14', TOTAL_DEALS = 10, "
                   "COUNT_DEALS = 3, TOTAL_WEIGHT = 240, COUNT_WEIGHT = 72.4 where ID = 10");
        dm.ExecSQL("update RFQ_CONFIRM set START_DATE = '2024-01-15', END_DATE = '2024-02-01', TOTAL_DEALS = 5, "
                   "COUNT_DEALS = 5, TOTAL_WEIGHT = 100, COUNT_WEIGHT = 100 where ID = 11");
        Load(100, 0, 10, 1, 0);
        dm.ExecSQL("update RFQ_LOADS set UNLOAD_CITY = 900 where ID = 100");
        dm.IBTransaction.CommitRetaining();
    }
    // The lists are reset before the sink that created them. The settings are destroyed before the
    // base fixture tears down.
    void TearDown() override
    {
        conf.reset();
        contracts.reset();
        sink.reset();
        DestroyAppSettings();
        RequestFixture::TearDown();
    }

    // isContract -1 leaves IS_CONTRACT empty.
    void Doc(int id, int no, int isContract, int status, int client, const QDate &date, int from, int to,
             double tonnes)
    {
        // The load and unload codes come from COUNTRIES by the given ids. Price 1500, no VAT and
        // creator 1 are the same for every document.
        dm.ExecSQL(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS, "
                                  "PRICE, WITH_VAT, LOAD_COUNTRY, UNLOAD_COUNTRY, LOAD_CODE, UNLOAD_CODE, LOAD_WEIGHT, "
                                  "RFQ_CREATOR_ID) values (:ID, :C, :NO, :D, :K, :S, 1500, 0, :LC, :UC, "
                                  "(select CODE from COUNTRIES where ID = :LC), "
                                  "(select CODE from COUNTRIES where ID = :UC), :W, 1)"),
                   {{"ID", id}, {"C", client}, {"NO", no}, {"D", date},
                    {"K", isContract < 0 ? QVariant() : QVariant(isContract)}, {"S", status}, {"LC", from},
                    {"UC", to}, {"W", tonnes}});
    }
    void Load(int id, int rfqId, int docId, int prime, int status)
    {
        // DEAL_NO is filled with the load's own id only for a request load (rfqId non-zero). A
        // document's own cargo row leaves it null.
        dm.ExecSQL(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, STATUS, LOAD_NUMBER, "
                                  "DEAL_NO, LOAD_GROSS_WEIGHT) values (:ID, :R, :D, :P, :S, 1, :N, 24000)"),
                   {{"ID", id}, {"R", rfqId}, {"D", docId}, {"P", prime}, {"S", status},
                    {"N", rfqId ? QVariant(QString::number(id)) : QVariant()}});
    }
    // The sink is created once and reused, so a second list in the same test shares the owner and
    // its record of notices. UpdateActions runs after EditorFactory is set, because insert and
    // edit are enabled only when an editor can be made.
    template <class L>
    TTestList<L> &Open(std::unique_ptr<TTestList<L>> &list, bool withEditor = false)
    {
        if (!sink)
            sink = std::make_unique<TNoticeSink>();
        list.reset(sink->CreateChildForm<TTestList<L>>(dm));
        if (withEditor)
            list->EditorFactory = [](QWidget *owner, TMasterDataDM &, bool) { return new TTestDocEditor(owner); };
        list->UpdateActions();
        list->show();
        return *list;
    }
    // Reads IDs in record order, so comparisons check both the filtering and the sort.
    static QList<int> Ids(TDataSet &q)
    {
        QList<int> ids;
        for (int r = 0; r < q.RecordCount(); ++r)
            ids << q.FieldByName("ID").ValueAt(r).toInt();
        return ids;
    }

    QTemporaryDir dir;
    // Thursday 7.3.2024 makes "this week" 4.3 to 10.3 and "this month" March 2024.
    FixedClock clock{QDateTime(QDate(2024, 3, 7), QTime(10, 0))};  // a Thursday
    std::unique_ptr<TNoticeSink> sink;
    std::unique_ptr<TTestList<TfrmRFQConfList>> conf;
    std::unique_ptr<TTestList<TfrmRFQContractsList>> contracts;
};

TEST_F(ClientDocLists, ConfirmationsShowTheirTextsColoursAndCounterWithoutAnEditor)
{
    auto &l = Open(conf);
    EXPECT_EQ(l.objectName(), "frmRFQConfList");
    EXPECT_EQ(l.ListName, "RFQ_CONF");
    EXPECT_EQ(l.windowTitle(), "Потвърждения [Всички]");
    // Row 0 is confirmation 2, so the cells below describe the linked document from client 7 going
    // from country 2 to country 1.
    EXPECT_EQ(Ids(l.qRFQConf), (QList<int>{2, 3, 1}));  // by number; a row without IS_CONTRACT is one
    TDataSetModel &m = *l.Grid->Model();
    EXPECT_EQ(m.CellText(0, 0), "П-1");
    EXPECT_EQ(m.CellText(0, 2), "DE - BG");
    EXPECT_EQ(m.CellText(0, 3), "Клиент Седем");
    EXPECT_EQ(m.CellText(0, 5), "1500.00");
    EXPECT_EQ(m.CellText(0, 6), "BGN");  // the national currency of the document's date
    EXPECT_EQ(m.CellText(0, 7), "77-01");
    // Confirmation 3 (cancelled, deal 5-01) shows its deal number wrapped. Confirmation 1
    // (pending) shows a word instead of a number.
    EXPECT_EQ(m.CellText(1, 7), "Сторн.(5-01)");
    EXPECT_EQ(m.CellText(2, 7), "Висяща");
    const QColor window = l.Grid->palette().color(QPalette::Base);
    // The deal cell is half-blended into the grid's base colour: yellow for a linked row, orange
    // for a pending one. Other columns stay without a background.
    EXPECT_EQ(m.CellParams(0, 7).Background, BlendColor(window, QColor(0xFF, 0xFF, 0x00), 0.5));
    EXPECT_EQ(m.CellParams(2, 7).Background, BlendColor(window, QColor(0xFF, 0x99, 0x00), 0.5));
    EXPECT_FALSE(m.CellParams(2, 5).Background.isValid());
    EXPECT_EQ(l.lblStatus->text(), " Запис № 1 от общо 3");
    // The notes memo follows the current row, here confirmation 2.
    EXPECT_EQ(l.mmoComments->toPlainText(), "Бележка");
    EXPECT_EQ(l.LegendSwatches.size(), 5);
    EXPECT_EQ(l.tsDocuments->count(), 3);
    // No editor yet: nothing to add or edit with.
    EXPECT_FALSE(l.actnInsert->isEnabled());
    EXPECT_FALSE(l.actnEdit->isEnabled());
    // Without an editor the insert action leaves the dataset browsing instead of opening an empty
    // record.
    l.actnInsertExecute();
    EXPECT_EQ(l.qRFQConf.State(), TDataSetState::Browse);
    EXPECT_TRUE(l.btnExcelExport->isVisibleTo(&l));
    l.btnExcelExport->click();
    // The suggested file name is built from the list's title and the active tab.
    EXPECT_TRUE(l.proposed.endsWith("/CSV_REPORTS/Потвърждения-Всички.CSV")) << l.proposed.toStdString();
}

TEST_F(ClientDocLists, ConfirmationFilterPanelAndReset)
{
    auto &l = Open(conf);
    // Tab 1 keeps only status 0 (confirmation 1) and names itself in the title. Tab 2 keeps only
    // the linked status 1 (confirmation 2).
    l.tsDocuments->setCurrentIndex(1);
    EXPECT_EQ(Ids(l.qRFQConf), (QList<int>{1}));
    EXPECT_EQ(l.windowTitle(), "Потвърждения [Висящи]");
    l.tsDocuments->setCurrentIndex(2);
    EXPECT_EQ(Ids(l.qRFQConf), (QList<int>{2}));

    l.tsDocuments->setCurrentIndex(0);
    l.eStartWeight->setText("12.5");
    l.btnRefresh->click();
    // A minimum of 12.5 keeps 12.5 and 20 but drops 0, in number order 2, 1. Adding a maximum of
    // 15 leaves only 12.5.
    EXPECT_EQ(Ids(l.qRFQConf), (QList<int>{2, 1}));
    l.eEndWeight->setText("15");
    l.btnRefresh->click();
    EXPECT_EQ(Ids(l.qRFQConf), (QList<int>{1}));
    // The tonnage boxes take digits and one point.
    for (const auto &[text, ok] : {std::pair{"12.5", true}, {"1.2.3", false}, {"1a", false}, {"-1", false}}) {
        QString t = QString::fromUtf8(text);
        int pos = 0;
        EXPECT_EQ(l.eEndWeight->validator()->validate(t, pos) == QValidator::Acceptable, ok) << text;
    }

    l.eStartWeight->clear();
    l.eEndWeight->clear();
    l.cbClient->SetKeyValue(7);
    l.btnRefresh->click();
    EXPECT_EQ(Ids(l.qRFQConf), (QList<int>{2}));
    l.cbClient->SetKeyValue(QVariant());
    // The client is cleared first, so only the country and the date narrow the list. Country 1
    // leaves confirmations 1 (1.3) and 3 (10.2), and neither falls in 4.3 to 10.3. March keeps
    // confirmation 1.
    l.cbCountryFrom->SetKeyValue(1);
    l.btnThisWeek->click();  // 4.3.2024 to 10.3.2024
    EXPECT_EQ(Ids(l.qRFQConf), QList<int>{});
    EXPECT_EQ(l.lblStatus->text(), " Няма намерени записи.");
    // The title combines the tab name and the period, with the day zero-padded and the month not.
    EXPECT_EQ(l.windowTitle(), "Потвърждения [Всички, създадени в периода от 04.3.2024 до 10.3.2024]");
    l.btnThisMonth->click();
    EXPECT_EQ(Ids(l.qRFQConf), (QList<int>{1}));

    l.tsDocuments->setCurrentIndex(1);
    // Removing the filter goes back to the first tab, empties the lookups, drops the bracketed
    // part of the title and rereads every row.
    l.RemoveFilter();
    EXPECT_EQ(l.tsDocuments->currentIndex(), 0);
    EXPECT_FALSE(l.cbCountryFrom->KeyValue().isValid());
    EXPECT_EQ(l.windowTitle(), "Потвърждения");
    EXPECT_EQ(Ids(l.qRFQConf), (QList<int>{2, 3, 1}));
}

TEST_F(ClientDocLists, ContractsShowPeriodCountsFootersAndSortByEveryTitle)
{
    auto &l = Open(contracts);
    EXPECT_EQ(l.objectName(), "frmRFQContractsList");
    EXPECT_EQ(l.ListName, "RFQ_CONTRACTS");
    EXPECT_EQ(l.windowTitle(), "Договори [Всички]");
    EXPECT_EQ(Ids(l.qRFQContracts), (QList<int>{10, 11}));
    EXPECT_EQ(l.tsDocuments->count(), 2);
    TDataSetModel &m = *l.Grid->Model();
    // Columns are found by field name, so the checks do not depend on the column order.
    auto cell = [&](int row, const char *field) { return m.CellText(row, l.Grid->FindColumn(field)); };
    EXPECT_EQ(cell(0, "CONF_NO"), "Д-1");
    EXPECT_EQ(cell(0, "CLIENT_D"), dm.QueryValue("select NAME from CLIENTS where ID = 1").toString());
    EXPECT_EQ(cell(0, "MONTHS"), "1");          // 15.1 to 14.3
    EXPECT_EQ(cell(1, "MONTHS"), "");           // 15.1 to 1.2: none, shown empty
    EXPECT_EQ(cell(0, "RFQ_TYPE"), "Висящ");
    EXPECT_EQ(cell(1, "RFQ_TYPE"), "Приключен");
    // Remaining values are total minus counted: 10 - 3 = 7 deals and 240 - 72.4 = 167.6 tonnes,
    // shown whole as 168. The counted 72.4 shows as 72.
    EXPECT_EQ(cell(0, "REMAINING_DEALS"), "7");
    EXPECT_EQ(cell(0, "REMAINING_WEIGHT"), "168");
    EXPECT_EQ(cell(0, "COUNT_WEIGHT"), "72");
    EXPECT_EQ(cell(0, "UNLOAD_CITY"), "Мюнхен");
    EXPECT_EQ(cell(1, "UNLOAD_CITY"), "");
    // Footers add up both contracts: 10 + 5 = 15, 3 + 5 = 8, 240 + 100 = 340.
    EXPECT_EQ(m.FooterText(l.Grid->FindColumn("TOTAL_DEALS")), "15");
    EXPECT_EQ(m.FooterText(l.Grid->FindColumn("COUNT_DEALS")), "8");
    EXPECT_EQ(m.FooterText(l.Grid->FindColumn("TOTAL_WEIGHT")), "340");
    const QColor window = l.Grid->palette().color(QPalette::Base);
    // The closed contract's type cell is blended 30% towards blue.
    EXPECT_EQ(m.CellParams(1, l.Grid->FindColumn("RFQ_TYPE")).Background,
              BlendColor(window, QColor(0x00, 0x00, 0xFF), 0.3));

    // Every sortable title sorts on the server; the joined rows make no name ambiguous.
    const struct { const char *field; QList<int> ascending; } sorts[] = {
        {"CONF_NO", {10, 11}}, {"CONF_DATE", {11, 10}}, {"DESTINATION_D", {10, 11}},
        {"CLIENT_D", {11, 10}}, {"START_DATE", {10, 11}},
    };
    // Each title is sorted in both directions; descending checks only that both rows survive the
    // query.
    for (const auto &s : sorts) {
        SCOPED_TRACE(s.field);
        l.Grid->ClearSortMarkers();
        l.Grid->SetSortMarker(l.Grid->FindColumn(s.field), 1);
        l.RefreshList();
        // Both contracts start on 15.1.2024, so START_DATE gives a tie. The CLIENT_D order depends
        // on client 1's name from the base fixture, so neither has a fixed ascending order to
        // compare.
        if (QString(s.field) != "START_DATE" && QString(s.field) != "CLIENT_D") {
            EXPECT_EQ(Ids(l.qRFQContracts), s.ascending);
        }
        l.Grid->SetSortMarker(l.Grid->FindColumn(s.field), 2);
        l.RefreshList();
        EXPECT_EQ(Ids(l.qRFQContracts).size(), 2);
    }

    // The pending tab and the client.
    l.Grid->ClearSortMarkers();
    l.tsDocuments->setCurrentIndex(1);
    EXPECT_EQ(Ids(l.qRFQContracts), (QList<int>{10}));
    l.tsDocuments->setCurrentIndex(0);
    l.cbClient->SetKeyValue(7);
    l.cbCountryTo->SetKeyValue(1);
    l.btnRefresh->click();
    // Client 7 with destination country 1 matches only contract 11.
    EXPECT_EQ(Ids(l.qRFQContracts), (QList<int>{11}));
}

TEST_F(ClientDocLists, DeleteIsGuardedAndTakesOnlyTheDocumentsOwnCargo)
{
    addRequest({.id = 50, .rfqNo = 9});
    // Load 101 hangs under confirmation 1 through a request, load 102 is confirmation 1's own
    // cargo, and load 103 belongs to no document.
    Load(101, 50, 1, 0, 1);    // a deal linked to confirmation 1, status 0 left by the link
    Load(102, 0, 1, 1, 0);     // its own cargo row
    Load(103, 50, 0, 0, 0);    // a request load of nobody
    dm.IBTransaction.CommitRetaining();
    auto &l = Open(conf);
    TMessageRecorder messages;

    // A linked confirmation is refused before any question is asked.
    ASSERT_TRUE(l.qRFQConf.Locate("ID", 2));  // linked
    l.actnDelete->trigger();
    EXPECT_EQ(messages.Texts(), QStringList{"Записът не може да бъде изтрит, тъй като е свързан по сделка!"});

    messages.Clear();
    // Confirmation 1 is refused while a request load points at it, and the row stays.
    ASSERT_TRUE(l.qRFQConf.Locate("ID", 1));  // a deal of a request under it
    l.actnDelete->trigger();
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts()[0].contains("1")) << messages.Texts()[0].toStdString();
    EXPECT_EQ(count("select count(*) from RFQ_CONFIRM where ID = 1"), 1);

    // Once the request load is moved off, the delete asks, gets yes and removes the document with
    // its own cargo row 102. The request's load 101 and the unrelated 100 and 103 are left in
    // place.
    dm.ExecSQL("update RFQ_LOADS set RFQ_ADDRESS_ID = 0 where ID = 101");
    messages.Clear();
    messages.Answer(mrYes);
    l.actnDelete->trigger();
    EXPECT_EQ(count("select count(*) from RFQ_CONFIRM where ID = 1"), 0);
    EXPECT_EQ(dm.QueryValue("select list(ID, ',') from (select ID from RFQ_LOADS order by ID)").toString(),
              "100,101,103");
    EXPECT_EQ(Ids(l.qRFQConf), (QList<int>{2, 3}));
    // Exactly one notice reaches the owner, saying documents were deleted.
    EXPECT_EQ(sink->received, (std::vector<std::pair<int, int>>{{naDeleted, nkDocuments}}));

    // Isolated documents: only administrators delete.
    dm.SetConfigValue("DOC_ISOLATION", "1");
    dm.ExecSQL("insert into USERS (ID, LOGIN, NAME, PASS, USER_TYPE) values (2, 'ivan', 'Иван', 'x', 2)");
    dm.CurrentUserId = 2;
    messages.Clear();
    ASSERT_TRUE(l.qRFQConf.Locate("ID", 3));
    l.actnDelete->trigger();
    EXPECT_EQ(messages.Texts(), QStringList{"Нямате права за изтриване на сделки!"});
}

TEST_F(ClientDocLists, SaveThroughTheEditorRegeneratesEntriesAndKeepsTheCounts)
{
    addRequest({.id = 50, .rfqNo = 9});
    Load(101, 50, 10, 0, 1);
    dm.IBTransaction.CommitRetaining();
    auto &l = Open(contracts, true);
    EXPECT_TRUE(l.actnEdit->isEnabled());
    ASSERT_TRUE(l.qRFQContracts.Locate("ID", 10));
    QString caption;
    // The editor works on the list's own dataset, changes the price, and then another session
    // raises the counts before the save.
    l.onEditor = [&](TfrmBaseDBEditForm &ed) {
        caption = ed.windowTitle();
        TDataSet &q = *ed.DataSet();
        EXPECT_EQ(&q, &l.qRFQContracts);
        q.FieldByName("PRICE").SetAsFloat(1800);
        // A link counted at another workstation meanwhile.
        dm.ExecSQL("update RFQ_CONFIRM set COUNT_DEALS = 4, COUNT_WEIGHT = 96.4 where ID = 10");
        return ed.Save() ? int(mrOk) : int(mrCancel);
    };
    l.actnEdit->trigger();
    EXPECT_EQ(caption, "Договор [редакция]");
    // The new price is stored, while the counts stay at the other session's 4 and 96.4 instead of
    // the values read when the list was opened.
    EXPECT_DOUBLE_EQ(dm.QueryFloat("select PRICE from RFQ_CONFIRM where ID = 10"), 1800.0);
    EXPECT_EQ(count("select COUNT_DEALS from RFQ_CONFIRM where ID = 10"), 4);
    EXPECT_DOUBLE_EQ(dm.QueryFloat("select COUNT_WEIGHT from RFQ_CONFIRM where ID = 10"), 96.4);
    // One outgoing entry for load 101 is written at the new price of 1800.
    EXPECT_EQ(count("select count(*) from RFQ_INVOICES where IO_TYPE = 1 and RFQ_LOADS_ID = 101 and AMT = 1800"), 1);
    EXPECT_EQ(sink->received, (std::vector<std::pair<int, int>>{{naPosted, nkDocuments}}));

    // Isolated documents: another user's contract does not open.
    dm.SetConfigValue("DOC_ISOLATION", "1");
    dm.ExecSQL("insert into USERS (ID, LOGIN, NAME, PASS, USER_TYPE) values (2, 'ivan', 'Иван', 'x', 2)");
    dm.CurrentUserId = 2;
    TMessageRecorder messages;
    caption.clear();
    l.actnEdit->trigger();
    EXPECT_EQ(messages.Texts(), QStringList{"Нямате достъп до тази сделка!"});
    EXPECT_TRUE(caption.isEmpty());
}

TEST_F(ClientDocLists, CommandFromAnotherScreenShowsAllAndAConfirmationsNoticeRereads)
{
    auto &l = Open(conf);
    l.tsDocuments->setCurrentIndex(1);
    ASSERT_EQ(Ids(l.qRFQConf), (QList<int>{1}));
    // The command is passed through global values keyed by the list name: show and position on
    // record 3. Taking it switches from the pending tab back to all documents so that row can be
    // found.
    PutGlobalValue("RFQ_CONF::SHOWCMD", "POS");
    PutGlobalValue("RFQ_CONF::KEY", 3);
    l.TakeCommand();
    EXPECT_EQ(l.tsDocuments->currentIndex(), 0);
    EXPECT_EQ(l.qRFQConf.FieldByName("ID").AsInteger(), 3);

    // Confirmation 4 has number 9, so after the confirmations notice the reread list ends with it,
    // and the current row stays on 3.
    Doc(4, 9, 0, 0, 1, QDate(2024, 3, 7), 1, 2, 0);
    sink->NotifyFormsFor(&dm, naPosted, nkConfirmations);
    EXPECT_EQ(Ids(l.qRFQConf), (QList<int>{2, 3, 1, 4}));
    EXPECT_EQ(l.qRFQConf.FieldByName("ID").AsInteger(), 3);
}

}  // namespace
