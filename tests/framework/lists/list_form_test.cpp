/*
 * Tests for the list form, run through TTestList, a subclass that answers its search and
 * column-chooser dialogs itself and counts the commands it overrides. The fixture's countries
 * table gets four extra rows, six in all. Most tests build their list with MakeList, which reads
 * its settings from a named node, binds three grid columns and opens over the shared dataset q.
 * The tests check several things against the settings file, the global values and the database:
 * search and its history, filters that rewrite the statement's "(1=1)" anchor, picker requests,
 * stored grid layouts, deletes, actions, locating, server sort, CSV export, closing and Enter
 * handling.
 */
#include "framework/forms/globalvalues.h"
#include "framework/forms/listchoose.h"
#include "framework/forms/messagerecorder.h"
#include "framework/forms/notifypopup.h"
#include "framework/forms/searchact.h"
#include "framework/lists/list_error.h"
#include "framework/lists/list_form.h"
#include "framework/text/base64.h"
#include "framework/text/win1251.h"
#include "lists_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTest>
#include <QToolButton>

using liststest::ListsDbTest;

namespace {

// A list whose search dialog is answered by the test.
class TTestList : public TIBGridForm
{
public:
    // The object name matches the settings node MakeList opens by default, and CanFind turns the
    // search actions on.
    explicit TTestList(QWidget *owner = nullptr) : TIBGridForm(owner)
    {
        setObjectName("frmTestList");
        setWindowTitle("Държави");
        CanFind = true;
    }
    // The text that ExecSearchDialog types into the dialog's criteria box.
    QString Criterion;
    // Names of the fields to leave checked in the search dialog; an empty list checks none, and
    // nothing is found.
    QStringList Fields;
    // When true, the search dialog reports Cancel instead of OK.
    bool Cancel = false;
    // The history items the dialog's combo box held when it opened, before the new criterion is
    // added.
    QStringList OfferedHistory;
    bool DeleteIsBlocked = false;

    // The delete test sets this to make the list refuse a delete without asking for confirmation.
    bool DeleteBlocked() override { return DeleteIsBlocked; }
    int ShownAll = 0;
    int Edited = 0;
    // These overrides only count their calls, so the command test can see what ran without opening
    // an editor or resetting a real view.
    void ShowAllForCommand() override { ++ShownAll; }
    void actnEditExecute() override { ++Edited; }
    // Each column as the chooser showed it: its caption followed by "+" if checked or "-" if not.
    QStringList ChooserItems;
    // Column indexes that the chooser dialog unchecks before it returns OK.
    QList<int> Uncheck;

protected:
    // Records what the dialog offered before changing anything, so ChooserItems reflects the
    // grid's state when the dialog opened.
    bool ExecColumnChooser(TdlgListChoose *Dialog) override
    {
        ChooserItems.clear();
        for (int i = 0; i < Dialog->Count(); ++i)
            ChooserItems << Dialog->ItemText(i) + (Dialog->Checked(i) ? "+" : "-");
        for (int i : Uncheck)
            Dialog->SetChecked(i, false);
        return true;
    }
    // Fills the dialog as a user would: records the offered history, types Criterion and checks
    // only the fields named in Fields.
    bool ExecSearchDialog(TfrmSearchAct *Dialog) override
    {
        OfferedHistory.clear();
        for (int i = 0; i < Dialog->cbCriteria->count(); ++i)
            OfferedHistory << Dialog->cbCriteria->itemText(i);
        Dialog->cbCriteria->setEditText(Criterion);
        for (int i = 0; i < Dialog->FieldCount(); ++i)
            Dialog->SetFieldChecked(i, false);
        Dialog->CheckAll(false);
        // check the wanted fields by name
        const QStringList all = [&] {
            Dialog->CheckAll(true);
            QStringList names = Dialog->CheckedFields();
            Dialog->CheckAll(false);
            return names;
        }();
        for (int i = 0; i < all.size(); ++i)
            Dialog->SetFieldChecked(i, Fields.contains(all[i]));
        // Only the answer decides whether the list goes on to search; returning false stands for
        // Cancel.
        return !Cancel;
    }
};

class ListFormTest : public ListsDbTest
{
protected:
    ListFormTest()
    {
        // These four rows join the fixture's two, giving IDs 1 to 6 and the count of 6 that later
        // tests expect.
        AddCountries({{3, "AT", "Австрия"}, {4, "GR", "Гърция"}, {5, "RO", "Румъния"}, {6, "RS", "Сърбия"}});
        q = Countries();
        q->Open();
    }
    // Tests refer to the three columns by index: 0 is CODE, 1 is NAME and 2 is NAME_ENG.
    std::unique_ptr<TTestList> MakeList(const QString &Node = "frmTestList")
    {
        auto l = std::make_unique<TTestList>();
        l->SetSettings(AppSettings().OpenSection(Node));
        l->Grid->AddColumn("CODE", "Код");
        l->Grid->AddColumn("NAME", "Име|Българско");
        l->Grid->AddColumn("NAME_ENG", "Име|Английско");
        l->SetDataSet(q.get());
        return l;
    }
    // Gives the text of the last TNotifyPopup child of the form, or an empty string when there is
    // none.
    QString Notice(QWidget *Form)
    {
        const auto popups = Form->findChildren<TNotifyPopup *>();
        return popups.isEmpty() ? QString() : popups.last()->Text();
    }
    std::unique_ptr<TDataSet> q;
};

} // namespace

// Worked cases: "в", already third in а б в, swaps with the first to give в б а. A new item on a
// full list of ten goes first and "10" falls off. A known "10" trades places with "1".
TEST(SearchHistory, NewGoesFirstKnownSwapsWithFirstAtMostTen)
{
    struct Case
    {
        QStringList Before;
        QString Used;
        QStringList After;
    };
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << QString::number(i);
    // A known item that is already first leaves the list unchanged.
    const std::vector<Case> cases = {
        {{}, "а", {"а"}},
        {{"а", "б", "в"}, "г", {"г", "а", "б", "в"}},
        {{"а", "б", "в"}, "в", {"в", "б", "а"}}, // the third swaps with the first
        {{"а", "б", "в"}, "а", {"а", "б", "в"}},
        {ten, "нов", QStringList{"нов"} + ten.mid(0, 9)},
        {ten, "10", QStringList{"10", "2", "3", "4", "5", "6", "7", "8", "9", "1"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UpdateSearchHistory(c.Before, c.Used), c.After) << c.Used.toStdString();
}

TEST_F(ListFormTest, SearchFindsCyrillicInAnyCaseAndKeepsItsHistory)
{
    auto list = MakeList();
    q->First();
    list->Criterion = "рум";
    list->Fields = {"CODE", "NAME"};
    // The search ignores case on Cyrillic text: "рум" finds Румъния, which has ID 5.
    list->actnFindExecute();
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 5);
    EXPECT_TRUE(list->FoundOnce);
    EXPECT_TRUE(list->actnFindNext->isEnabled());

    // find next: nothing further; the list stays and says so
    EXPECT_FALSE(list->Search(true));
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 5);
    EXPECT_EQ(Notice(list.get()), "Друг такъв запис не е намерен!");
    EXPECT_FALSE(list->FoundOnce);

    list->Criterion = "ГЪР";
    list->actnFindExecute();
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 4);
    // The dialog offers the history as it stood before "ГЪР" was added.
    EXPECT_EQ(list->OfferedHistory, QStringList{"рум"});
    // ListName is not set, so the keys carry the BASEGRID prefix. The newest criterion comes
    // first, and entries are joined by CR LF.
    EXPECT_EQ(AppSettings().ReadString("BASEGRID_SearchHistory", ""), "ГЪР\r\nрум");
    EXPECT_EQ(AppSettings().ReadString("BASEGRID_SearchFields", ""), "CODE\r\nNAME");

    // No field chosen: nothing is found, the row stays.
    list->Criterion = "Румъния";
    list->Fields = {};
    list->actnFindExecute();
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 4);
    EXPECT_EQ(Notice(list.get()), "Такъв запис не е намерен!");
    // No field is checked, yet the history is still offered as usual.
    EXPECT_EQ(list->OfferedHistory, (QStringList{"ГЪР", "рум"}));
}

TEST_F(ListFormTest, FilterRewritesTheAnchorKeepsParametersAndRestoresAfterFailure)
{
    tdb.exec("insert into CITIES (ID, COUNTRY_ID, NAME, POST_CODE) values (10, 1, 'Пловдив', '4000')");
    tdb.exec("insert into CITIES (ID, COUNTRY_ID, NAME, POST_CODE) values (11, 1, 'Плевен', '5800')");
    tdb.exec("insert into CITIES (ID, COUNTRY_ID, NAME, POST_CODE) values (12, 2, 'Пасау', '94032')");
    // "(1=1)" is the anchor that a filter replaces. The COUNTRY parameter that follows it must
    // survive the rewrite.
    auto cities = Table("select * from CITIES where (1=1) and COUNTRY_ID = :COUNTRY order by NAME", "CITIES",
                        {"COUNTRY_ID", "NAME", "NAME_ENG", "POST_CODE"});
    cities->ParamByName("COUNTRY").SetAsInteger(1);
    cities->Open();
    TTestList list;
    list.SetDataSet(cities.get());
    ASSERT_EQ(list.RecordCount(), 3); // София, Плевен, Пловдив
    cities->Locate("ID", 10);

    // The filter's caption text "Пл" goes into the window title in brackets, and its parameter is
    // bound rather than pasted into the SQL.
    list.SetFilter("NAME starting with :PREFIX", "Пл", {{"PREFIX", "Пл"}});
    EXPECT_TRUE(list.FilterActive);
    EXPECT_EQ(list.WhereClause, "where (NAME starting with :PREFIX)");
    EXPECT_EQ(list.windowTitle(), "Държави [Пл]");
    EXPECT_EQ(cities->SelectSQL(),
              "select * from CITIES where (NAME starting with :PREFIX) and COUNTRY_ID = :COUNTRY order by NAME");
    EXPECT_EQ(cities->ParamByName("COUNTRY").AsInteger(), 1);
    EXPECT_EQ(list.RecordCount(), 2); // Пасау of the other country stays out
    // The filter reopens the dataset and then returns to the row that was current before, ID 10.
    EXPECT_EQ(cities->FieldByName("ID").AsInteger(), 10); // back on the remembered row
    EXPECT_TRUE(list.actnRemoveFilter->isEnabled());

    // A filter that cannot run leaves the statement, the rows and the caption.
    const QString before = cities->SelectSQL();
    // A where clause with an unknown column fails to run. SetFilter then restores the previous
    // statement, parameters, rows and title.
    EXPECT_FALSE(list.ApplyWhere("where (NO_SUCH_COLUMN = 1)"));
    list.SetFilter("NO_SUCH_COLUMN = 1", "грешка");
    EXPECT_EQ(cities->SelectSQL(), before);
    EXPECT_TRUE(cities->Active());
    EXPECT_EQ(list.RecordCount(), 2);
    EXPECT_EQ(cities->ParamByName("COUNTRY").AsInteger(), 1);
    EXPECT_EQ(list.WhereClause, "where (NAME starting with :PREFIX)");
    EXPECT_EQ(list.windowTitle(), "Държави [Пл]");

    // Removing the filter restores the anchor "where (1=1)", the full three rows and the
    // remembered row.
    list.RemoveFilter();
    EXPECT_FALSE(list.FilterActive);
    EXPECT_EQ(list.windowTitle(), "Държави");
    EXPECT_EQ(cities->SelectSQL(), "select * from CITIES where (1=1) and COUNTRY_ID = :COUNTRY order by NAME");
    EXPECT_EQ(list.RecordCount(), 3);
    EXPECT_EQ(cities->FieldByName("ID").AsInteger(), 10);

    // Removing no filter does nothing (the dataset is not even reopened).
    int reopened = 0;
    // AfterOpen counts reopens, which proves that RemoveFilter with no filter active does not
    // touch the dataset.
    cities->AfterOpen = [&](TDataSet &) { ++reopened; };
    list.RemoveFilter();
    EXPECT_EQ(reopened, 0);
}

TEST_F(ListFormTest, PickerTakesItsRequestsAndStaysOnTheRowWhenTheKeyIsMissing)
{
    auto list = MakeList();
    list->ListName = "COUNTRIES";
    q->Locate("ID", 3);
    // Requests reach the list through global values named after its ListName with a "::" suffix.
    PutGlobalValue("COUNTRIES::RETURN_SELECTION", "1");
    PutGlobalValue("COUNTRIES::SHOWCMD", "POS");
    PutGlobalValue("COUNTRIES::KEY", "999");
    PutGlobalValue("COUNTRIES::STALE", "x");
    list->open();
    // Gives events posted while the form opens a chance to run before the checks below.
    QTest::qWait(20);
    EXPECT_TRUE(list->PickerMode);
    EXPECT_EQ(list->windowTitle(), "Държави [избор]");
    EXPECT_FALSE(list->btnPick->isHidden());
    EXPECT_TRUE(list->Grid->ReadOnly());
    // Key 999 names no row, so the list stays on row 3. Opening also drops the unrelated STALE
    // value.
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 3);
    EXPECT_FALSE(GlobalValues().Contains("COUNTRIES::STALE"));

    // A key that exists is found; picking answers it under ::SELECTION.
    PutGlobalValue("COUNTRIES::SHOWCMD", "POS");
    PutGlobalValue("COUNTRIES::KEY", "5");
    // Rereads the POS request with an existing key and moves to row 5.
    list->ReadPickerRequest();
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 5);
    list->actnSelectionPick->trigger();
    EXPECT_TRUE(list->Picked);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(list->result(), mrOk);
    // Picking hides the list with mrOk and leaves the key under SELECTION. The "-EMPTY-" default
    // would give 0 here if nothing had been written.
    EXPECT_EQ(TakeGlobalValue("COUNTRIES::SELECTION", "-EMPTY-").toInt(), 5);
}

// An open list brought to the front by another screen runs the command
// addressed to it, without becoming a picker; without one it stays as it is.
TEST_F(ListFormTest, AnOpenListTakesTheCommandAddressedToIt)
{
    auto list = MakeList();
    list->ListName = "COUNTRIES";
    list->show();
    q->Locate("ID", 3);
    // With no SHOWCMD set, TakeCommand changes neither the view nor the row.
    list->TakeCommand();
    EXPECT_EQ(list->ShownAll, 0);
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 3);

    PutGlobalValue("COUNTRIES::SHOWCMD", "EDIT");
    PutGlobalValue("COUNTRIES::KEY", 5);
    // The EDIT command shows all rows once, locates key 5, runs edit once and consumes the KEY
    // value.
    list->TakeCommand();
    EXPECT_EQ(list->ShownAll, 1);
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 5);
    EXPECT_EQ(list->Edited, 1);
    EXPECT_FALSE(list->PickerMode);
    EXPECT_FALSE(GlobalValues().Contains("COUNTRIES::KEY"));
}

TEST_F(ListFormTest, GridLayoutIsStoredAndUsedOnlyUnderTheSameVersion)
{
    // The dataset's Tag serves as the layout version stored beside the layout. A different Tag
    // makes LoadPlacement ignore the stored layout.
    q->Tag = 2;
    {
        auto list = MakeList();
        list->show();
        list->Grid->SetColumnVisible(2, false);
        // Closing the list writes its layout, including the hidden third column, to the settings
        // node.
        list->close();
    }
    auto node = AppSettings().OpenSection("frmTestList");
    EXPECT_EQ(node->ReadInteger("grid_layout_version", 0), 2);
    const QString text = node->ReadString("grid_layout(Grid)", "");
    ASSERT_FALSE(text.isEmpty());
    // The layout is stored as Base64 without padding, so no "=" appears.
    EXPECT_FALSE(text.contains('='));
    EXPECT_TRUE(Base64DecodeNoFill(text.toLatin1()).contains("NAME_ENG"));

    auto same = MakeList();
    same->LoadPlacement();
    EXPECT_FALSE(same->Grid->ColumnVisible(2));

    q->Tag = 3; // a new version of the list's columns: the stored layout is ignored
    auto newer = MakeList();
    newer->LoadPlacement();
    EXPECT_TRUE(newer->Grid->ColumnVisible(2));
}

TEST_F(ListFormTest, DeleteAsksAndHonoursTheBlock)
{
    auto list = MakeList();
    q->Locate("ID", 6);
    TMessageRecorder messages;
    // The recorder answers the confirmation question with No, so the row stays and the count is
    // still 6.
    messages.Answer(mrNo);
    list->actnDeleteExecute();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Text, "Моля, потвърдете изтриване!");
    EXPECT_EQ(messages.Last().Type, mtConfirmation);
    EXPECT_EQ(list->RecordCount(), 6);

    list->DeleteIsBlocked = true;
    list->actnDeleteExecute();
    // Still one message: a blocked delete does not ask at all.
    EXPECT_EQ(messages.Count(), 1); // refused without the question

    list->DeleteIsBlocked = false;
    messages.Answer(mrYes);
    list->actnDeleteExecute();
    EXPECT_EQ(list->RecordCount(), 5);
    EXPECT_EQ(Seen("select count(*) from COUNTRIES where ID = 6").toInt(), 0);
}

TEST_F(ListFormTest, ActionsFollowTheFlagsAndTheDataset)
{
    auto list = MakeList();
    list->CanDelete = false;
    // CanDelete = false disables delete and hides its button. Find next and remove filter stay off
    // until a search or filter has run.
    list->UpdateActions();
    EXPECT_TRUE(list->actnInsert->isEnabled());
    EXPECT_FALSE(list->actnDelete->isEnabled());
    EXPECT_FALSE(list->actnFindNext->isEnabled());
    EXPECT_FALSE(list->actnRemoveFilter->isEnabled());
    list->RelayoutToolbar();
    EXPECT_TRUE(list->btnDel->isHidden());
    EXPECT_TRUE(list->btnPrint->isHidden());
    EXPECT_TRUE(list->btnPick->isHidden());
    EXPECT_EQ(list->actnEdit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    EXPECT_EQ(list->actnRefresh->toolTip(), "Обнови списъка");
    q->Edit();
    // While the dataset is in Edit state, print and filter are disabled.
    EXPECT_FALSE(list->actnPrint->isEnabled()); // printing only while browsing
    EXPECT_FALSE(list->actnFilter->isEnabled());
    q->Cancel();
    EXPECT_EQ(list->StatusText(), " Запис № 1 от общо 6");
    q->Close();
    EXPECT_FALSE(list->actnInsert->isEnabled());
    // Once the dataset is closed, insert is disabled and the status line reports that no records
    // were found.
    EXPECT_EQ(list->StatusText(), " Няма намерени записи.");
}

TEST_F(ListFormTest, SeekAndParameterErrorsNameWhatIsMissing)
{
    auto list = MakeList();
    try {
        // The seek fields are separated by semicolons and matched by position with the values. The
        // error names the unknown field.
        list->LocateRecord(q.get(), "CODE;NOPE", {"BG", 1});
        ADD_FAILURE();
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), "Bad seek field name! NOPE");
    }
    try {
        // The countries statement has no COUNTRY parameter, so SetDSParam throws an error that
        // names it.
        list->SetDSParam("COUNTRY", 1);
        ADD_FAILURE();
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), "SetDSParam:Parameter does not exist \"COUNTRY\"");
    }
    EXPECT_TRUE(list->LocateRecord(q.get(), "CODE;NAME", {"RO", "Румъния"}));
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 5);
    // A NULL value matches no row, and the failed locates below leave the current row where it
    // was.
    EXPECT_FALSE(list->LocateRecord(q.get(), "CODE", {QVariant()})); // NULL finds nothing
    EXPECT_FALSE(list->LocateKey(77));
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 5);
    // A key given as text is compared as a number, so "2" finds ID 2 while "две" finds nothing.
    EXPECT_TRUE(list->LocateKey(QStringLiteral("2")));  // a key kept as text
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 2);
    EXPECT_FALSE(list->LocateKey(QStringLiteral("две")));
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 2);
}

TEST_F(ListFormTest, ServerSortRewritesTheOrderByOfTheStatement)
{
    auto list = MakeList();
    list->ServerSort = true;
    list->Grid->MultiSortMarking = true;
    // The first list holds grid field names and the second the SQL expressions used in ORDER BY,
    // so CODE sorts as c.CODE.
    list->SetSortFields({"CODE", "NAME"}, {"c.CODE", "NAME"});
    // WithOrderBy replaces an existing ORDER BY tail, and otherwise appends "Order by".
    EXPECT_EQ(WithOrderBy("select * from T ORDER BY ID", "A ASC"), "select * from T ORDER BY A ASC");
    EXPECT_EQ(WithOrderBy("select * from T", "A ASC"), "select * from T Order by A ASC");

    q->Locate("ID", 4);
    // Marker 2 gives DESC, 1 gives ASC and 0 removes the column. The list keeps the order in which
    // the markers were set, so NAME comes before c.CODE.
    list->Grid->SetSortMarker(1, 2);
    list->Grid->SetSortMarker(0, 1);
    EXPECT_EQ(list->ServerSortList(), "NAME DESC, c.CODE ASC");
    list->Grid->SetSortMarker(0, 0);
    // The refresh reruns the statement with only NAME DESC and returns to row 4. In descending
    // order, Сърбия comes first.
    list->RefreshList();
    EXPECT_EQ(q->SelectSQL(), "select * from COUNTRIES where (1=1) order by NAME DESC");
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 4);
    q->First();
    EXPECT_EQ(q->FieldByName("NAME").AsString(), "Сърбия");
}

TEST_F(ListFormTest, CsvQuotesTextAndDoublesQuotesByteForByteInWindows1251)
{
    tdb.exec("update COUNTRIES set NAME = 'Кафе \"Шипка\"', NAME_ENG = NULL where ID = 1");
    q->Refresh();
    auto only = Table("select ID, NAME, NAME_ENG from COUNTRIES where ID in (1, 2) order by ID", "COUNTRIES",
                      {"NAME", "NAME_ENG"});
    only->Open();
    TDataGrid grid;
    grid.AddColumn("ID", "№");
    grid.AddColumn("NAME", "Име");
    grid.AddColumn("NAME_ENG", "Name");
    grid.SetDataSet(only.get());
    const QString csv = GridToCsv(&grid);
    // Captions and text values are quoted with inner quotes doubled, the integer ID is left bare
    // and NULL becomes "". Fields are separated by semicolons, and rows by CR LF with no line
    // break after the last row.
    EXPECT_EQ(csv, "\"№\";\"Име\";\"Name\"\r\n"
                   "1;\"Кафе \"\"Шипка\"\"\";\"\"\r\n"
                   "2;\"Германия\";\"Germany\"");

    // The file name drops the brackets and quotes, turns "/" into "_" and adds an upper-case .CSV
    // extension after the prefix.
    const QString path = dir.filePath(CsvFileName("Заявки-", "Заявки [от \"1.1.2024\" до 5/1]"));
    EXPECT_TRUE(path.endsWith("Заявки-от 1.1.2024 до 5_1.CSV"));
    WriteCsvFile(path, csv);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file holds exactly the Windows-1251 bytes of the text, doubled quotes included.
    EXPECT_EQ(bytes, *ToWin1251(csv));
    EXPECT_TRUE(bytes.contains(QByteArray("1;\"\xCA\xE0\xF4\xE5 \"\"\xD8\xE8\xEF\xEA\xE0\"\"\";\"\"\r\n")));

    // Characters that Windows-1251 cannot encode make the write throw instead of writing a lossy
    // file.
    EXPECT_THROW(WriteCsvFile(path, "Zürich ő"), ENotWin1251);

    TDataGrid empty;
    EXPECT_EQ(GridToCsv(&empty), "");
}

TEST_F(ListFormTest, ClosingWithARowThatCannotBePostedKeepsTheListOpen)
{
    auto list = MakeList();
    // Making NAME required and then clearing it leaves the row in a state that cannot be posted.
    q->FieldByName("NAME").Required = true;
    list->show();
    TMessageRecorder messages;
    q->Edit();
    q->FieldByName("NAME").Clear();
    // The close is refused with one message, and the row stays in Edit state so the user can
    // correct it. Once it is corrected, closing posts the row.
    EXPECT_FALSE(list->close());
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(q->State(), TDataSetState::Edit);
    EXPECT_EQ(messages.Count(), 1);
    q->FieldByName("NAME").SetAsString("Нова");
    EXPECT_TRUE(list->close());
    EXPECT_EQ(Seen("select NAME from COUNTRIES where ID = 1").toString(), "Нова");
}

TEST_F(ListFormTest, ColumnChooserShowsEveryColumnAndCellColoursComeFromTheScreen)
{
    auto list = MakeList();
    list->Grid->SetColumnVisible(0, false);
    list->Uncheck = {2};
    list->actnColumnsExecute();
    // The chooser lists every column, hidden ones unchecked. Unchecking column 2 leaves only
    // column 1 visible.
    EXPECT_EQ(list->ChooserItems, (QStringList{"Код-", "Име|Българско+", "Име|Английско+"}));
    EXPECT_EQ(list->Grid->VisibleColumns(), QList<int>{1});

    TDataSetModel *m = list->Grid->Model();
    // The screen's cell callback colours only the NAME cell of Румъния. Every other cell gets no
    // background value.
    m->OnGetCellParams = [](TCellParams &p) {
        if (p.Field && p.Field->FieldName() == "NAME" && p.Field->ValueAt(p.Row).toString() == "Румъния")
            p.Background = QColor(255, 224, 224);
    };
    // ViewRow maps the dataset's row to the model's row, so the check does not depend on the
    // grid's order.
    const int ro = m->ViewRow(q->FindRow("ID", {5}));
    EXPECT_EQ(m->data(m->index(ro, 1), Qt::BackgroundRole).value<QColor>(), QColor(255, 224, 224));
    EXPECT_FALSE(m->data(m->index(0, 1), Qt::BackgroundRole).isValid());
}

TEST_F(ListFormTest, EnterInTheGridStaysInTheGrid)
{
    auto list = MakeList();
    list->show();
    QApplication::setActiveWindow(list.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    list->Grid->setFocus();
    list->Grid->setCurrentIndex(list->Grid->Model()->index(0, 0));
    QTest::keyClick(list->Grid, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(list->Grid->hasFocus());
    // Enter moves to the next cell in the same row, and focus stays on the grid.
    EXPECT_EQ(list->Grid->currentIndex().column(), 1); // Enter moved to the next cell

    list->Grid->edit(list->Grid->currentIndex());
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, list->Grid);
    // While an editor is open, EnterMovesFocus reports false for it, so Enter does not pass focus
    // to the next control.
    EXPECT_FALSE(list->EnterMovesFocus(editor));
}
