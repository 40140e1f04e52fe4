// The request list headless: it opens on "Всички", the filter controls and
// their reset, the status colours, new and edit through an editor of the
// test's own, isolation, the guarded delete with what goes along, the
// notices, the export.

#include "framework/forms/messagerecorder.h"
#include "framework/forms/formutils.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/edit_form.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "orders/request_list.h"
#include "orders/request_list_rules.h"
#include "request_fixture.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QStringDecoder>
#include <QToolButton>

#include <memory>

namespace {

// Records the change notices that reach the list's owner.
class TNoticeSink : public TfrmBaseForm
{
public:
    using TfrmBaseForm::TfrmBaseForm;
    // Filled by FormNotify in arrival order; tests compare the whole vector.
    std::vector<std::pair<int, int>> received;

protected:
    void FormNotify(QObject *, int action, int kind) override { received.emplace_back(action, kind); }
};

// The editor the test gives the list: the list's row and nothing else.
class TTestRequestEditor : public TfrmBaseDBEditForm
{
public:
    // isNew records whether the list opened the editor for a new row or for the current one, so a
    // test can check which.
    TTestRequestEditor(QWidget *owner, bool isNew) : TfrmBaseDBEditForm(owner), newRequest(isNew) {}
    bool newRequest;
};

// The request list with its two outward steps replaced, running an editor and asking for the
// export file name, so tests run without dialogs.
class TTestQuerys : public TfrmQuerys
{
public:
    using TfrmQuerys::TfrmQuerys;
    // Plays the user inside the editor. When it is unset, every editor ends with mrCancel.
    std::function<int(TTestRequestEditor &)> onEditor;
    // Counts editors that actually ran. This separates a refusal before the editor from a cancel
    // inside it.
    int editors = 0;
    // csvPath is the answer given when the list asks for a file name; proposed keeps the name the
    // list offered.
    QString csvPath, proposed;

protected:
    int ExecEditor(TfrmBaseDBEditForm *editor) override
    {
        ++editors;
        // The cast relies on editors coming from the factory set in Open, which builds only
        // TTestRequestEditor.
        return onEditor ? onEditor(static_cast<TTestRequestEditor &>(*editor)) : int(mrCancel);
    }
    QString AskCsvFileName(const QString &p) override
    {
        proposed = p;
        return csvPath;
    }
};

class RequestList : public RequestFixture
{
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        // Settings go into this test's temporary directory, so each test starts from a new
        // settings file.
        CreateAppSettings(dir.filePath("test.xdb"));
        // The admin is the current user unless a test changes these before Open.
        dm.CurrentUserId = 1;
        dm.IsAdmin = true;
        // A second, non-admin user (type 2) who creates three of the sample requests.
        dm.ExecSQL("insert into USERS (ID, LOGIN, NAME, PASS, USER_TYPE) values (2, 'ivan', 'Иван', 'x', 2)");
        // Four requests numbered 1 to 4 with statuses 0 to 3, dated 28 February and 5, 6 and 7
        // March 2024. Request 10 is the admin's, from BG to DE; 11 is user 2's, from BG to DE; 12
        // is from DE to BG; 13 has no countries. Only 10 has notes, and 12 and 13 have no price.
        addRequest({.id = 10, .rfqNo = 1, .date = QDate(2024, 2, 28), .status = 0, .creator = 1, .loadCountry = 1,
                    .unloadCountry = 2, .price = 100.0});
        addRequest({.id = 11, .rfqNo = 2, .date = QDate(2024, 3, 5), .status = 1, .creator = 2, .loadCountry = 1,
                    .unloadCountry = 2, .price = 200.0});
        addRequest({.id = 12, .rfqNo = 3, .date = QDate(2024, 3, 6), .status = 2, .creator = 2, .loadCountry = 2,
                    .unloadCountry = 1});
        addRequest({.id = 13, .rfqNo = 4, .date = QDate(2024, 3, 7), .status = 3, .creator = 2});
        dm.ExecSQL("update RFQ set NOTES = 'Бележка 1' where ID = 10");
        // Commits while keeping the transaction open, so the list opens on committed rows.
        dm.IBTransaction.CommitRetaining();
    }
    void TearDown() override
    {
        // The list goes before sink, which created it as its child form, and both go before the
        // settings and the connection they use.
        list.reset();
        sink.reset();
        DestroyAppSettings();
        RequestFixture::TearDown();
    }
    // Each call builds a new owner and list. With withEditor false no EditorFactory is set, and
    // new and edit then stay disabled.
    TTestQuerys &Open(bool withEditor = true)
    {
        sink = std::make_unique<TNoticeSink>();
        list.reset(sink->CreateChildForm<TTestQuerys>(dm));
        if (withEditor)
            list->EditorFactory = [](QWidget *owner, TMasterDataDM &, bool isNew) {
                return new TTestRequestEditor(owner, isNew);
            };
        list->show();
        return *list;
    }
    // Reads IDs in the dataset's row order, so comparisons also check the sort.
    QList<int> Ids()
    {
        QList<int> ids;
        for (int r = 0; r < list->qRFQ.RecordCount(); ++r)
            ids << list->qRFQ.FieldByName("ID").ValueAt(r).toInt();
        return ids;
    }

    QTemporaryDir dir;
    // The period shortcuts take today from this clock; that is why this week is 4 to 10 March.
    FixedClock clock{QDateTime(QDate(2024, 3, 7), QTime(10, 0))};  // a Thursday
    std::unique_ptr<TNoticeSink> sink;
    std::unique_ptr<TTestQuerys> list;
};

TEST_F(RequestList, OpensOnAllWithCounterNotesAndColours)
{
    TTestQuerys &l = Open();
    EXPECT_EQ(l.objectName(), "frmQuerys");
    EXPECT_EQ(l.windowTitle(), "Заявки [всички]");
    // The starting filter is the all-tab condition (1=1) put into the list's select, sorted by
    // RFQ_NO.
    EXPECT_TRUE(l.qRFQ.SelectSQL().contains("where ((1=1)) Order by RFQ_NO"));
    EXPECT_EQ(Ids(), (QList<int>{10, 11, 12, 13}));
    // The counter is one-based on the current row: the first of four.
    EXPECT_EQ(l.lblStatus->text(), " Запис № 1 от общо 4");
    EXPECT_EQ(l.mmoComments->toPlainText(), "Бележка 1");
    EXPECT_EQ(l.Grid->Model()->CellText(0, 8), "Висяща");
    // Status 3 has no text of its own and shows as pending, but it gets no tint (checked below).
    EXPECT_EQ(l.Grid->Model()->CellText(3, 8), "Висяща");  // status 3
    const QColor window = l.Grid->palette().color(QPalette::Base);
    // Each tint is blended into the grid's base colour at its own share: orange at 0.5 for status
    // 0, yellow at 0.5 for 1, blue at 0.3 for 2.
    EXPECT_EQ(l.Grid->Model()->CellParams(0, 8).Background, BlendColor(window, QColor(0xFF, 0x99, 0x00), 0.5));
    EXPECT_EQ(l.Grid->Model()->CellParams(1, 8).Background, BlendColor(window, QColor(0xFF, 0xFF, 0x00), 0.5));
    EXPECT_EQ(l.Grid->Model()->CellParams(2, 8).Background, BlendColor(window, QColor(0x00, 0x00, 0xFF), 0.3));
    EXPECT_FALSE(l.Grid->Model()->CellParams(3, 8).Background.isValid());
    // Only the status column is tinted; the price column stays plain.
    EXPECT_FALSE(l.Grid->Model()->CellParams(0, 6).Background.isValid());
    EXPECT_EQ(l.Grid->Model()->CellText(0, 3), "BG - DE");
    EXPECT_EQ(l.Grid->Model()->CellText(0, 6), "100.00");
    // The freight's currency: the national one of each request's date.
    EXPECT_EQ(l.Grid->Model()->CellText(0, 7), "BGN");
    // After moving request 11 to 2026 and reopening, row 10 keeps BGN and row 11 shows EUR,
    // because the currency follows each row's date.
    dm.ExecSQL("update RFQ set RFQ_DATE = '2026-01-01' where ID = 11");
    l.qRFQ.Close();
    l.qRFQ.Open();
    EXPECT_EQ(l.Grid->Model()->CellText(0, 7), "BGN");
    EXPECT_EQ(l.Grid->Model()->CellText(1, 7), "EUR");
    EXPECT_TRUE(l.btnExcelExport->isVisibleTo(&l));
    EXPECT_TRUE(l.actnInsert->isEnabled());
    EXPECT_TRUE(l.actnEdit->isEnabled());
}

// Without a factory, insert stays in Browse even when its handler is called directly, while delete
// does not depend on the factory. A non-admin sees neither export nor print.
TEST_F(RequestList, WithoutAnEditorNewAndEditStayDisabledAndOnlyAdministratorsExport)
{
    dm.IsAdmin = false;
    TTestQuerys &l = Open(false);
    EXPECT_FALSE(l.actnInsert->isEnabled());
    EXPECT_FALSE(l.actnEdit->isEnabled());
    EXPECT_TRUE(l.actnDelete->isEnabled());
    EXPECT_FALSE(l.btnExcelExport->isVisibleTo(&l));
    EXPECT_FALSE(l.btnPrint->isVisibleTo(&l));
    l.actnInsertExecute();
    EXPECT_EQ(l.qRFQ.State(), TDataSetState::Browse);
}

TEST_F(RequestList, FilterControlsShortcutsAndReset)
{
    TTestQuerys &l = Open();
    l.cbCountryFrom->SetKeyValue(1);
    // Changing the tab refreshes the list. Pending from country 1 leaves only 10, since 11 has
    // status 1.
    l.tsDocuments->setCurrentIndex(rtPending);  // refreshes
    EXPECT_EQ(Ids(), (QList<int>{10}));
    EXPECT_EQ(l.windowTitle(), "Заявки [Висящи]");

    // With the clock on Thursday 7 March, this week runs Monday 4 to Sunday 10. Request 10 of 28
    // February drops out and nothing is left. The title writes the day padded and the month
    // unpadded.
    l.btnThisWeek->click();  // 4.3.2024 to 10.3.2024
    EXPECT_EQ(l.eDatefrom->Date(), QDate(2024, 3, 4));
    EXPECT_EQ(l.eDateto->Date(), QDate(2024, 3, 10));
    EXPECT_EQ(Ids(), QList<int>{});
    EXPECT_EQ(l.lblStatus->text(), " Няма намерени записи.");
    EXPECT_EQ(l.windowTitle(), "Заявки [Висящи, създадени в периода от 04.3.2024 до 10.3.2024]");

    // All tab, from BG, 4 to 10 March: only 11 of 5 March, since 12 loads in DE and 13 has no
    // country.
    l.tsDocuments->setCurrentIndex(rtAll);
    EXPECT_EQ(Ids(), (QList<int>{11}));  // from BG, this week
    // Only the dates change: the statement stays, the bound dates follow.
    l.btnThisMonth->click();
    EXPECT_EQ(Ids(), (QList<int>{11}));
    // Moving the start to 1 February takes effect on refresh and brings in 10 of 28 February.
    l.eDatefrom->SetDate(QDate(2024, 2, 1));
    l.btnRefresh->click();
    EXPECT_EQ(Ids(), (QList<int>{10, 11}));

    // Every sample request has carrier 1, so the documentation tab alone narrows the list to
    // status-1 request 11.
    l.cbKarvonel->SetKeyValue(1);
    l.tsDocuments->setCurrentIndex(rtDocuments);
    EXPECT_EQ(Ids(), (QList<int>{11}));

    // Reset clears the tab and the boxes but leaves the date edits as they were. All four rows lie
    // inside 1 February to 31 March anyway.
    l.RemoveFilter();
    EXPECT_EQ(l.tsDocuments->currentIndex(), 0);
    EXPECT_FALSE(l.cbCountryFrom->KeyValue().isValid());
    EXPECT_FALSE(l.cbKarvonel->KeyValue().isValid());
    EXPECT_EQ(l.eDatefrom->Date(), QDate(2024, 2, 1));
    EXPECT_EQ(l.eDateto->Date(), QDate(2024, 3, 31));
    EXPECT_EQ(l.windowTitle(), "Заявки");
    EXPECT_EQ(Ids(), (QList<int>{10, 11, 12, 13}));
}

TEST_F(RequestList, NewRequestThroughTheEditorIsStoredWithItsEntryAndNotice)
{
    TTestQuerys &l = Open();
    // The module's dataset is opened before the insert, so finding ID 50 in it later shows the
    // save also refreshed it.
    dm.qRFQ.Close();
    dm.qRFQ.Open();
    bool wasNew = false;
    l.onEditor = [&](TTestRequestEditor &ed) {
        wasNew = ed.newRequest;
        // The editor works on the list's own dataset, which is already in Insert.
        TDataSet &q = *ed.DataSet();
        EXPECT_EQ(&q, &l.qRFQ);
        EXPECT_EQ(q.State(), TDataSetState::Insert);
        q.FieldByName("ID").SetAsInteger(50);
        q.FieldByName("RFQ_NO").SetAsInteger(5);
        q.FieldByName("KARVONEL_ID").SetAsInteger(1);
        q.FieldByName("OWNER_CLIENT_ID").SetAsInteger(-5);
        q.FieldByName("RECV_CLIENT_ID").SetAsInteger(-5);
        q.FieldByName("STATUS").SetAsInteger(1);
        q.FieldByName("PRICE").SetAsFloat(300);
        // Save posts the row, and its result picks the modal code the list acts on.
        return ed.Save() ? int(mrOk) : int(mrCancel);
    };
    l.actnInsert->trigger();
    EXPECT_TRUE(wasNew);
    EXPECT_EQ(l.editors, 1);
    EXPECT_EQ(count("select count(*) from RFQ where ID = 50"), 1);
    // Saving a status-1 request made a carrier entry (IO_TYPE 2) for its price: 300, with no VAT.
    EXPECT_DOUBLE_EQ(dm.QueryFloat("select DUE_AMOUNT from RFQ_INVOICES where IO_TYPE = 2 and RFQ_ID = 50"), 300.0);
    // The owner receives exactly one notice, posted for documents.
    EXPECT_EQ(sink->received, (std::vector<std::pair<int, int>>{{naPosted, nkDocuments}}));
    EXPECT_TRUE(dm.qRFQ.Locate("ID", 50));
    // The carrier name lookup on the list's row is filled after the save.
    EXPECT_EQ(l.qRFQ.FieldByName("KARVONEL_D").AsString(), "Превозвач ЕООД");

    // An editor closed without saving leaves nothing behind.
    l.onEditor = [](TTestRequestEditor &) { return int(mrCancel); };
    // After the cancelled insert the list is back in Browse with five rows: the four sample ones
    // and 50.
    l.actnInsert->trigger();
    EXPECT_EQ(l.qRFQ.State(), TDataSetState::Browse);
    EXPECT_EQ(l.qRFQ.RecordCount(), 5);
}

TEST_F(RequestList, IsolationKeepsOtherUsersRequests)
{
    // Isolation is on and user 2 is current without admin rights, so only user 2's own requests
    // may be edited and none may be deleted.
    dm.SetConfigValue("DOC_ISOLATION", "1");
    dm.CurrentUserId = 2;
    dm.IsAdmin = false;
    TTestQuerys &l = Open();
    TMessageRecorder messages;
    l.onEditor = [](TTestRequestEditor &ed) {
        EXPECT_EQ(ed.windowTitle(), "Заявка [редакция]");
        return int(mrCancel);
    };
    ASSERT_TRUE(l.qRFQ.Locate("ID", 10));  // made by user 1
    l.actnEdit->trigger();
    // Refused before any editor runs, with a message instead.
    EXPECT_EQ(l.editors, 0);
    EXPECT_EQ(messages.Texts(), QStringList{"Нямате достъп до тази сделка!"});
    ASSERT_TRUE(l.qRFQ.Locate("ID", 11));  // user 2's own
    l.actnEdit->trigger();
    EXPECT_EQ(l.editors, 1);

    messages.Clear();
    // Delete is refused to a non-admin under isolation on any row, so all four requests stay.
    l.actnDelete->trigger();
    EXPECT_EQ(messages.Texts(), QStringList{"Нямате права за изтриване на сделки!"});
    EXPECT_EQ(count("select count(*) from RFQ"), 4);
}

TEST_F(RequestList, DeleteIsGuardedAsksAndTakesThePairAlong)
{
    // Requests 20 and 21 point at each other by ROUND_ID, forming a pair. Each has one load, and
    // load 200 has an expense.
    addRequest({.id = 20, .rfqNo = 6, .roundId = 21});
    addRequest({.id = 21, .rfqNo = 7, .roundId = 20});
    addLoad(200, 20);
    addLoad(210, 21);
    dm.ExecSQL("insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, EXPENSE_TYPE, AMT, CURRENCY) values (1, 200, 1, 5, 1)");
    TTestQuerys &l = Open();
    TMessageRecorder messages;

    ASSERT_TRUE(l.qRFQ.Locate("ID", 11));  // status 1
    // Status 1 on 11 blocks its deletion.
    l.actnDelete->trigger();
    EXPECT_EQ(messages.Texts(), QStringList{"Записът не може да бъде изтрит, тъй като е свързан по сделка!"});

    // The pair in use keeps both.
    dm.ExecSQL("insert into KARVONEL_INVOICES (ID, RFQ_ID) values (1, 21)");
    messages.Clear();
    // An invoice line on 21 blocks deleting 20, because the guard also looks at the pair.
    ASSERT_TRUE(l.qRFQ.Locate("ID", 20));
    l.actnDelete->trigger();
    EXPECT_EQ(messages.Texts(), QStringList{"Записът не може да бъде изтрит, тъй като е свързан по сделка!"});
    dm.ExecSQL("delete from KARVONEL_INVOICES");

    // Declined: nothing goes.
    messages.Clear();
    messages.Answer(mrNo);
    l.actnDelete->trigger();
    EXPECT_EQ(messages.Texts(), QStringList{"Моля, потвърдете изтриване!"});
    EXPECT_EQ(count("select count(*) from RFQ_LOADS"), 2);

    // Once confirmed, both requests of the pair and their loads go while the expense of load 200
    // stays. The list reopens on the four sample rows, and one deleted notice reaches the owner.
    messages.Answer(mrYes);
    l.actnDelete->trigger();
    EXPECT_EQ(count("select count(*) from RFQ where ID in (20, 21)"), 0);
    EXPECT_EQ(count("select count(*) from RFQ_LOADS"), 0);
    EXPECT_EQ(count("select count(*) from RFQ_EXPENSES"), 1);
    EXPECT_EQ(Ids(), (QList<int>{10, 11, 12, 13}));
    EXPECT_EQ(sink->received, (std::vector<std::pair<int, int>>{{naDeleted, nkDocuments}}));
}

TEST_F(RequestList, RequestNoticeReopensKeepingTheRow)
{
    TTestQuerys &l = Open();
    ASSERT_TRUE(l.qRFQ.Locate("ID", 12));
    // rfqNo 0 falls back to id 5, so RFQ_NO 5 sorts after 1 to 4.
    addRequest({.id = 5, .rfqNo = 0});
    // A request notice makes the list reopen and return to row 12.
    sink->NotifyFormsFor(&dm, naPosted, nkRequests);
    EXPECT_EQ(Ids(), (QList<int>{10, 11, 12, 13, 5}));  // by RFQ_NO
    EXPECT_EQ(l.qRFQ.FieldByName("ID").AsInteger(), 12);
}

TEST_F(RequestList, ExportWritesTheShownRows)
{
    TTestQuerys &l = Open();
    // The pending tab shows only request 10.
    l.tsDocuments->setCurrentIndex(rtPending);
    l.csvPath = dir.filePath("out.csv");
    TMessageRecorder messages;
    // Answers no to opening the file after the export.
    messages.Answer(mrNo);
    l.btnExcelExport->click();
    // The proposed name lies under CSV_REPORTS and carries the list and tab names.
    EXPECT_TRUE(l.proposed.endsWith("/CSV_REPORTS/Заявки-Висящи.CSV")) << l.proposed.toStdString();
    EXPECT_EQ(messages.Texts(), QStringList{"Справката е експортирана. Желаете ли да отворите файла в excel?"});
    QFile f(l.csvPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is read as windows-1251, with quoted fields separated by semicolons.
    const QString text = QStringDecoder("windows-1251").decode(f.readAll());
    // One CRLF in all means a header and a single row, and the row ends without a break. Its last
    // field, the description, is empty.
    EXPECT_TRUE(text.startsWith("\"№\";\"Дата\";\"Тип\";\"ОТ - ДО\"")) << text.toStdString();
    EXPECT_EQ(text.count("\r\n"), 1);  // request 10 alone is pending
    EXPECT_TRUE(text.endsWith("\"Висяща\";\"\"")) << text.toStdString();  // no description

    messages.Clear();
    // A path inside a folder that does not exist cannot be written. The list shows a message and
    // does not ask about opening the file.
    l.csvPath = dir.filePath("no/such/folder/out.csv");
    l.btnExcelExport->click();
    EXPECT_EQ(messages.Texts(), QStringList{"Файлът не може да се запише! Пробвайте отново с друго име!"});
}

}  // namespace
