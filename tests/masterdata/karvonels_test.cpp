// The carrier register: the truck texts, the list's delete guard and
// cascade, its panel, and a carrier's trucks and accounts in the editor,
// against a real database, headless. What the client register already proves
// of the shared base (typed cities, pickers, the purge's mechanics, the
// account table) is not proved again.

#include "masterdata_fixture.h"

#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/globalvalues.h"
#include "framework/forms/messagerecorder.h"
#include "framework/lists/data_grid.h"
#include "framework/settings/settings.h"
#include "masterdata/karvonels_form.h"
#include "masterdata/party_rules.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QAbstractItemView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

namespace sample = testsupport::sample;

// Exercises the carrier register headless against a real database: first the pure truck-size and
// volume texts, then the list form, the picker and the editor. KarvonelsTest builds the settings,
// the data-module fixture and a root form, and routes each data-module notice both into the
// notices vector and on to the root's child forms. addCarrier seeds a carrier with one row in each
// of five detail tables, and details counts those rows back. KarvonelEditorTest adds a truck type
// and opens TfrmEditKarvonel over qKarvonels that is already in Append or Edit, so every editor
// test starts from that order. In the truck texts, 2.45x2.7x7.2 is 47.6 m3: the size text rounds
// it to 48m3 with widths to one decimal, the volume text keeps 47.6m3, and both stay empty as soon
// as one dimension of a part is null.
TEST(KarvonelRules, TruckTexts)
{
    // A default QVariant stands for a dimension that is not filled in.
    const QVariant none;
    // Each case gives truck and trailer width, height and length, then the expected truck size,
    // trailer size and combined volume. With a trailer only, the combined text is (0 + 90.0m3)
    // with no total; with both parts, 2.4x2.5x7.0 plus 2.4x2.5x8.0 gives 42 + 48 = 90.0m3.
    const struct
    {
        const char *name;
        QVariant w, h, l, sw, sh, sl;
        const char *size, *trailer, *volume;
    } cases[] = {
        {"truck only", 2.45, 2.7, 7.2, none, none, none, "48m3 (2.5x2.7x7.2)", "", "47.6m3"},
        {"trailer only", none, none, none, 2.45, 2.7, 13.6, "", "90m3 (2.5x2.7x13.6)", "(0 + 90.0m3)"},
        {"both", 2.4, 2.5, 7.0, 2.4, 2.5, 8.0, "42m3 (2.4x2.5x7.0)", "48m3 (2.4x2.5x8.0)",
         "90.0m3 (42.0m3 + 48.0m3)"},
        {"a missing dimension", 2.4, none, 7.0, 2.4, 2.5, none, "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TruckSizeText(c.w, c.h, c.l), QString::fromUtf8(c.size));
        // The trailer goes through the same size function as the truck, so 2.45x2.7x13.6 = 89.96
        // reads 90m3.
        EXPECT_EQ(TruckSizeText(c.sw, c.sh, c.sl), QString::fromUtf8(c.trailer));
        EXPECT_EQ(TruckVolumeText(c.w, c.h, c.l, c.sw, c.sh, c.sl), QString::fromUtf8(c.volume));
    }
}

// ---------------------------------------------------------------------------

class KarvonelsTest : public MasterDataFixture
{
protected:
    // Settings are created in the temporary directory before the fixture's own SetUp. The root
    // form exists before NotifyForms is set, because the callback forwards each notice to it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        CreateAppSettings(dir.filePath("test.xdb"));
        MasterDataFixture::SetUp();
        root = std::make_unique<TfrmBaseForm>();
        // Each notice is recorded for the tests to search, and is also passed on so that open
        // child forms react to it.
        dm.NotifyForms = [this](int action, int kind) {
            notices.emplace_back(action, kind);
            root->NotifyFormsFor(&dm, action, kind);
        };
    }
    // Runs in reverse order. A pending carrier edit is cancelled first, and the callback is
    // cleared before root is destroyed so that no late notice reaches a freed form. The settings
    // go last, after the fixture.
    void TearDown() override
    {
        if (dm.qKarvonels.IsEditing())
            dm.qKarvonels.Cancel();
        dm.NotifyForms = nullptr;
        root.reset();
        MasterDataFixture::TearDown();
        DestroyAppSettings();
    }

    // A carrier with one row of each detail; answers its key.
    int addCarrier(int id, const QString &name)
    {
        // The name is bound as a parameter, while the key is spliced into the text. The same key
        // is reused for every detail row, so each carrier in a test needs a fresh id.
        dm.ExecSQL(QStringLiteral("insert into KARVONELS (ID, NAME, COUNTRY, CITY, KARVONEL_BGINT_TYPE, KARVONEL_TYPE) "
                                  "values (%1, :NAME, 1, 1, 1, 1)").arg(id),
                   {{QStringLiteral("NAME"), name}});
        dm.ExecSQL(QStringLiteral("insert into KARVONEL_TRUCKS (ID, KARVONEL_ID, TRUCK_TYPE, TRUCK_COUNT, PRIMARY_W, "
                                  "PRIMARY_H, PRIMARY_L, CEMT) values (%1, %1, 1, 2, 2.45, 2.7, 7.2, 1)").arg(id));
        dm.ExecSQL(QStringLiteral("insert into KARVONEL_DESTINATIONS (ID, KARVONEL_ID, COUNTRY_ID) values (%1, %1, 2)")
                       .arg(id));
        dm.ExecSQL(QStringLiteral("insert into KARVONEL_CONTACTINFO (ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT) "
                                  "values (%1, %1, 1, '02 123')").arg(id));
        dm.ExecSQL(QStringLiteral("insert into KARVONEL_ACCOUNTS (ID, KARVONEL_ID, BANK_CODE, ACCOUNT_CODE, "
                                  "IS_VAT_ACCOUNT) values (%1, %1, 'BNBG9661', 'BG80BNBG96611020345678', 1)").arg(id));
        dm.ExecSQL(QStringLiteral("insert into KARVONEL_CONTACTORS (ID, KARVONEL_ID, PERSON) values (%1, %1, 'Иван')")
                       .arg(id));
        // The rows are committed with the transaction kept open, then qKarvonels is re-read keyed
        // by ID so that LocateByKey can find the new carrier.
        dm.IBTransaction.CommitRetaining();
        dm.RefreshDataSet(dm.qKarvonels, QStringLiteral("ID"));
        return id;
    }
    // Sums the rows of all five detail tables that addCarrier fills. A result of 5 means every
    // detail is still present; 0 means all of them were removed.
    int details(int id)
    {
        const QString k = QString::number(id);
        return count("select count(*) from KARVONEL_TRUCKS where KARVONEL_ID = " + k) +
               count("select count(*) from KARVONEL_DESTINATIONS where KARVONEL_ID = " + k) +
               count("select count(*) from KARVONEL_CONTACTINFO where CONTACT_ID = " + k) +
               count("select count(*) from KARVONEL_ACCOUNTS where KARVONEL_ID = " + k) +
               count("select count(*) from KARVONEL_CONTACTORS where KARVONEL_ID = " + k);
    }

    // Holds the settings file for the test's lifetime; QTemporaryDir removes it when the fixture
    // is destroyed.
    QTemporaryDir dir;
    // Records each message box instead of showing it. Tests queue the answer with Answer and read
    // what was shown with Last, Count and Texts.
    TMessageRecorder messages;
    // Parent of the forms under test; the tests still delete their list or editor themselves.
    std::unique_ptr<TfrmBaseForm> root;
};

// Carrier 10 is set to kind 2 so that the kind tabs split it from the sample carrier. Tabs 2 and 3
// each list one carrier, tab 1 lists none and tab 0 lists both, and the window title carries the
// tab's caption.
TEST_F(KarvonelsTest, ListFiltersByKindAndItsPanelShowsEveryDetailWithTruckSizes)
{
    const int id = addCarrier(10, "Камиони АД");
    dm.ExecSQL("update KARVONELS set KARVONEL_TYPE = 2 where ID = 10");
    // Committed before the list opens, so the list's statements already see kind 2.
    dm.IBTransaction.CommitRetaining();
    TfrmKarvonels *list = root->CreateChildForm<TfrmKarvonels>(dm);
    list->show();
    EXPECT_EQ(list->objectName(), "frmKarvonels");
    EXPECT_EQ(list->windowTitle(), "Картотека Превозвачи [всички]");
    // The tab bar is hidden, yet setting its index below still drives both the filter and the
    // caption.
    EXPECT_TRUE(list->TypeTabs->isHidden());
    EXPECT_EQ(list->TypeTabs->objectName(), "tsKarvonelTypes");
    const struct
    {
        int tab;
        const char *caption;
        int rows;
    } cases[] = {{2, "превозвачи", 1}, {3, "карвонели", 1}, {1, "без данни", 0}, {0, "всички", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab);
        list->TypeTabs->setCurrentIndex(c.tab);
        EXPECT_EQ(list->windowTitle(), QStringLiteral("Картотека Превозвачи [%1]").arg(QString::fromUtf8(c.caption)));
        EXPECT_EQ(dm.qKarvonels.RecordCount(), c.rows);
    }
    // The sort of the first nine columns, equipment included.
    EXPECT_TRUE(list->Grid->Column(8).TitleButton);
    EXPECT_EQ(list->Grid->Column(8).FieldName, "EQUIPMENT");
    EXPECT_EQ(dm.qKarvonels.FieldByName("EQUIPMENT").DisplayLabel, "Оборудване");
    EXPECT_EQ(dm.qKarvonels.FieldByName("CTY_NAME").DisplayLabel, "Град/село");

    // ShowInfo fills the detail panel for the current row, so the carrier is located first. Each
    // of the five panel datasets then holds the single row that addCarrier inserted.
    ASSERT_TRUE(dm.LocateByKey(dm.qKarvonels, "ID", id));
    list->ShowInfo();
    ASSERT_EQ(list->PanelCount(), 5);
    for (int i = 0; i < list->PanelCount(); ++i)
        EXPECT_EQ(list->PanelDataSet(i)->RecordCount(), 1) << i;
    TDataSet &trucks = *list->PanelDataSet(kdTrucks);
    // 2.45x2.7x7.2 = 47.6 m3 shows as 48m3, with widths to one decimal. With no trailer
    // dimensions, SEC_VOL is empty.
    EXPECT_EQ(trucks.FieldByName("PRIMARY_VOL").AsString(), "48m3 (2.5x2.7x7.2)");
    EXPECT_EQ(trucks.FieldByName("SEC_VOL").AsString(), "");
    TDataGrid *grid = list->PanelGrid(kdTrucks);
    // The grid shows truck type 1 by its name rather than its key, and shows CEMT as a check box.
    const QModelIndex type = grid->model()->index(0, grid->FindColumn("TRUCK_TYPE"));
    EXPECT_EQ(type.data().toString(), "Композиция");
    EXPECT_TRUE(grid->Column(grid->FindColumn("CEMT")).CheckBox);
    // The VAT account shows too.
    EXPECT_EQ(list->PanelDataSet(kdAccounts)->FieldByName("IS_VAT_ACCOUNT").AsInteger(), 1);
    delete list;
}

// One list serves three carriers in turn, keyed 10, 11 and 12. Their offers, requests and invoices
// take keys next*10+i, so for example 100 (the offer of carrier 10) and 110, 111 (the request and
// invoices of carrier 11) never collide.
TEST_F(KarvonelsTest, DeleteGuardSumsOffersRequestsAndInvoicesElseTheCascadeTakesEveryDetail)
{
    const struct
    {
        const char *name;
        int offers, requests, invoices;
    } cases[] = {{"offers only", 1, 0, 0}, {"one request and two invoices", 0, 1, 2}, {"none", 0, 0, 0}};
    int next = 10;
    TfrmKarvonels *list = root->CreateChildForm<TfrmKarvonels>(dm);
    list->show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int id = addCarrier(next, QStringLiteral("Превозвач %1").arg(next));
        for (int i = 0; i < c.offers; ++i)
            dm.ExecSQL(QStringLiteral("insert into TRANSPORT (ID, KARVONEL_ID) values (%1, %2)").arg(next * 10 + i).arg(id));
        for (int i = 0; i < c.requests; ++i)
            dm.ExecSQL(QStringLiteral("insert into RFQ (ID, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID) "
                                      "values (%1, %2, 1, 1)").arg(next * 10 + i).arg(id));
        for (int i = 0; i < c.invoices; ++i)
            dm.ExecSQL(QStringLiteral("insert into KARVONEL_INVOICES (ID, KARVONEL_ID) values (%1, %2)")
                           .arg(next * 10 + i).arg(id));
        dm.IBTransaction.CommitRetaining();
        ++next;
        ASSERT_TRUE(dm.LocateByKey(dm.qKarvonels, "ID", id));
        // Messages and notices are cleared for each case, so Count, Last and the notice search see
        // only this delete.
        messages.Clear();
        notices.clear();
        const int used = c.offers + c.requests + c.invoices;
        // The delete confirmation is answered yes in advance, so the case with no use goes through
        // to the cascade.
        messages.Answer(mrYes);
        list->actnDelete->trigger();
        ASSERT_EQ(messages.Count(), 1);
        // For the second case, used = 0 + 1 + 2 = 3, the number the refusal names; all five
        // details stay.
        if (used > 0) {
            EXPECT_EQ(messages.Last().Text,
                      QStringLiteral("Записът не може да бъде изтрит, тъй като се използва от %1 свързани записа!")
                          .arg(used));
            EXPECT_EQ(messages.Last().Type, mtError);
            EXPECT_EQ(details(id), 5);
        } else {
            EXPECT_EQ(messages.Last().Text, "Моля, потвърдете изтриване!");
            EXPECT_EQ(count(QStringLiteral("select count(*) from KARVONELS where ID = %1").arg(id)), 0);
            EXPECT_EQ(details(id), 0);
            // The delete broadcasts the pair (2, 5). Other notices may come with it, so the vector
            // is searched rather than compared.
            EXPECT_NE(std::find(notices.begin(), notices.end(), std::make_pair(2, 5)), notices.end());
        }
    }
    delete list;
}

// PickKarvonel is driven through its callback twice. A pick writes the chosen key back; a reject
// returns false and leaves the variable as it was.
TEST_F(KarvonelsTest, PickKarvonelAnswersTheChosenKeyAndLeavesNothingBehind)
{
    const int id = addCarrier(10, "Избран ЕООД");
    QVariant key = sample::Carrier;
    EXPECT_TRUE(PickKarvonel(root.get(), dm, "Изберете превозвач", key, [&](TfrmKarvonels *list) {
        list->setModal(true);
        list->show();
        // Lets queued events run so the modal list has finished showing before it is inspected.
        QCoreApplication::processEvents();
        EXPECT_TRUE(list->PickerMode);
        // The picker opens on the key passed in.
        EXPECT_EQ(list->CurrentKey().toInt(), sample::Carrier);
        dm.LocateByKey(dm.qKarvonels, "ID", id);
        list->Pick();
        return true;
    }));
    EXPECT_EQ(key.toInt(), id);
    QVariant unchanged = sample::Carrier;
    EXPECT_FALSE(PickKarvonel(root.get(), dm, "Изберете превозвач", unchanged, [](TfrmKarvonels *list) {
        list->reject();
        return false;
    }));
    EXPECT_EQ(unchanged.toInt(), sample::Carrier);
    // None of these global values may still be set after either call.
    for (const char *name : {"KARVONELS::SELECTION", "KARVONELS::RETURN_SELECTION", "KARVONELS::KEY", "KARVONELS::SHOWCMD"})
        EXPECT_FALSE(TakeGlobalValue(name).isValid()) << name;
}

// ---------------------------------------------------------------------------
// The editor

class KarvonelEditorTest : public KarvonelsTest
{
protected:
    // Adds truck type 2 and then refreshes qTruckTypes, so the editor's type lookup can see it.
    void SetUp() override
    {
        KarvonelsTest::SetUp();
        // A type that defines the truck but not the trailer's height.
        dm.ExecSQL("insert into TRUCK_TYPES (ID, NAME, NAME_ENG, PRIMARY_W, PRIMARY_H, PRIMARY_L, SEC_W, SEC_L, "
                   "STANDARD, CEMT) values (2, 'Мега', 'Mega', 2.48, 3.0, 7.7, 2.48, 8.2, 3, 1)");
        dm.IBTransaction.CommitRetaining();
        dm.RefreshDataSet(dm.qTruckTypes, "ID");
    }
    // The carrier dataset enters Append or Edit before the editor is created and bound, so the
    // editor starts from that state. After an Append, RecordKey is the key drawn for the new
    // carrier.
    void open(bool insert)
    {
        if (insert)
            dm.qKarvonels.Append();
        else
            dm.qKarvonels.Edit();
        editor = root->CreateChildForm<TfrmEditKarvonel>(dm);
        editor->SetDataSet(&dm.qKarvonels);
        editor->show();
    }
    // The editor is deleted before the base TearDown cancels any pending carrier edit.
    void TearDown() override
    {
        delete editor;
        KarvonelsTest::TearDown();
    }
    // Adds, fills and posts one detail row. The result of the post is not checked here, so tests
    // detect a refusal through the recorded messages or the dataset's state.
    void addRow(int detail, const std::vector<std::pair<const char *, QVariant>> &values)
    {
        editor->AddDetailRow(detail);
        TDataSet *ds = editor->Detail(detail);
        for (const auto &[field, value] : values)
            ds->FieldByName(field).SetValue(value);
        editor->PostDetailRow(detail);
    }
    int key() const { return editor->RecordKey; }
    // Counts the rows of a table whose owner column equals the editor's key, e.g.
    // rows("KARVONEL_TRUCKS", "KARVONEL_ID").
    int rows(const char *table, const char *owner)
    {
        return count(QStringLiteral("select count(*) from %1 where %2 = %3").arg(table, owner).arg(key()));
    }

    TfrmEditKarvonel *editor = nullptr;
};

TEST_F(KarvonelEditorTest, ANewTruckTakesItsTypesSizesAStoredOneKeepsItsOwn)
{
    open(true);
    // The editor opens on four detail tabs, with destinations first.
    EXPECT_EQ(editor->objectName(), "frmEditKarvonel");
    EXPECT_EQ(editor->pcDetails->currentWidget()->objectName(), "tsDestinations");
    EXPECT_EQ(editor->pcDetails->count(), 4);
    // The counter's value is the next key it gives.
    const int firstTruckKey = count("select VAL from COUNTERS where ID = 47");
    TDataSet &trucks = editor->qTrucks();
    // The edit button is off while there is no truck, and the new button is off while a row is
    // being inserted.
    EXPECT_FALSE(editor->btnEditTruck->isEnabled());
    editor->btnNewTruck->click();
    EXPECT_EQ(trucks.State(), TDataSetState::Insert);
    EXPECT_FALSE(editor->btnNewTruck->isEnabled());
    // The row's own trailer height stays where the type has none.
    trucks.FieldByName("SEC_H").SetAsFloat(2.6);
    // Choosing type 2 on a row in Insert copies its sizes, STANDARD and CEMT. The type's null
    // trailer height does not overwrite 2.6, so the volume is 2.48x3.0x7.7 = 57.3 plus
    // 2.48x2.6x8.2 = 52.9, together 110.2m3.
    trucks.FieldByName("TRUCK_TYPE").SetAsInteger(2);
    EXPECT_DOUBLE_EQ(trucks.FieldByName("PRIMARY_W").AsFloat(), 2.48);
    EXPECT_DOUBLE_EQ(trucks.FieldByName("PRIMARY_L").AsFloat(), 7.7);
    EXPECT_DOUBLE_EQ(trucks.FieldByName("SEC_L").AsFloat(), 8.2);
    EXPECT_DOUBLE_EQ(trucks.FieldByName("SEC_H").AsFloat(), 2.6);
    EXPECT_EQ(trucks.FieldByName("STANDARD").AsInteger(), 3);
    EXPECT_EQ(trucks.FieldByName("CEMT").AsInteger(), 1);
    EXPECT_EQ(trucks.FieldByName("VOLUME").AsString(), "110.2m3 (57.3m3 + 52.9m3)");
    // If the post fails, the recorded messages are printed to show why it was refused.
    ASSERT_TRUE(editor->PostDetailRow(kdTrucks)) << messages.Texts().join("|").toStdString();
    // The posted row takes the counter value that was read before the insert.
    EXPECT_EQ(trucks.FieldByName("ID").AsInteger(), firstTruckKey);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KARVONEL_TRUCKS where ID = %1 and KARVONEL_ID = %2 and "
                                   "STANDARD = 3 and SEC_H = 2.6").arg(firstTruckKey).arg(key())),
              1);

    // Another type on the stored row copies nothing.
    editor->btnEditTruck->click();
    EXPECT_EQ(trucks.State(), TDataSetState::Edit);
    // On a row in Edit, a type change copies nothing: SEC_L and STANDARD keep the values taken
    // from type 2.
    trucks.FieldByName("TRUCK_TYPE").SetAsInteger(sample::TruckType);
    EXPECT_DOUBLE_EQ(trucks.FieldByName("SEC_L").AsFloat(), 8.2);
    EXPECT_EQ(trucks.FieldByName("STANDARD").AsInteger(), 3);
    ASSERT_TRUE(editor->PostDetailRow(kdTrucks));

    // A truck without a type is refused in Bulgarian and kept.
    editor->btnNewTruck->click();
    trucks.FieldByName("TRUCK_COUNT").SetAsInteger(1);
    EXPECT_FALSE(editor->PostDetailRow(kdTrucks));
    EXPECT_EQ(messages.Last().Text, "Полето \"Тип\" трябва да бъдe попълнено!");
    EXPECT_TRUE(trucks.IsEditing());
    // So is a count that is not a number: the message names the column and
    // the cell opens again with the typed text.
    trucks.FieldByName("TRUCK_COUNT").Clear();
    // The editor is made the active window and the grid is focused, so the key click reaches the
    // cell editor.
    QApplication::setActiveWindow(editor);
    TDataGrid *grid = editor->grdTrucks;
    grid->setFocus();
    const QModelIndex cell = grid->model()->index(grid->CurrentDataSetRow(), grid->FindColumn("TRUCK_COUNT"));
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto *edit = grid->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(edit);
    // A comma decimal is not a valid truck count.
    edit->setText("2,45");
    QTest::keyClick(edit, Qt::Key_Return);
    // Several event passes let the refused commit report its message and reopen the cell.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(messages.Last().Text, "Невалидна стойност \"2,45\" за полето \"Бр.\"!");
    // Only a visible line edit counts, since the viewport may hold more than one.
    QLineEdit *again = nullptr;
    for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            again = e;
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text(), "2,45");
    // The bad text never reaches the field. The table still holds only the one truck that was
    // posted and then edited above.
    EXPECT_TRUE(trucks.FieldByName("TRUCK_COUNT").IsNull());
    EXPECT_EQ(rows("KARVONEL_TRUCKS", "KARVONEL_ID"), 1);
}

TEST_F(KarvonelEditorTest, NationalityNamesTheTruckTypesAndAccountsKeepTheirPresetKeyAndFlag)
{
    ASSERT_TRUE(dm.LocateByKey(dm.qKarvonels, "ID", sample::Carrier));
    addCarrier(10, "Чужд превозвач");
    ASSERT_TRUE(dm.LocateByKey(dm.qKarvonels, "ID", 10));
    open(false);
    TDataGrid *grid = editor->grdTrucks;
    const auto typeName = [&] { return grid->model()->index(0, grid->FindColumn("TRUCK_TYPE")).data().toString(); };
    EXPECT_EQ(typeName(), "Композиция");
    // Switching nationality to 2 shows the truck type under its English name, and the truck list
    // stays one row.
    dm.qKarvonels.FieldByName("KARVONEL_BGINT_TYPE").SetAsInteger(2);  // "Чуждестранен"
    EXPECT_EQ(editor->cbNationality->currentText(), "Чуждестранен");
    EXPECT_EQ(typeName(), "Truck and trailer");
    EXPECT_EQ(editor->qTrucks().RecordCount(), 1);

    // The stored VAT account shows; a new row gets the carrier and 0, a
    // preset carrier and flag stay.
    TDataSet &accounts = *editor->Detail(kdAccounts);
    EXPECT_EQ(accounts.RecordCount(), 1);
    // This row sets no carrier, so it takes carrier 10 and flag 0. The next row presets carrier 1
    // and flag 1, and both values are kept.
    addRow(kdAccounts, {{"BANK_CODE", "BNBG9661"}, {"ACCOUNT_CODE", "BG80BNBG96611020345678"}});
    addRow(kdAccounts, {{"BANK_CODE", "BNBG9661"},
                        {"ACCOUNT_CODE", "BG80BNBG96611020345678"},
                        {"KARVONEL_ID", sample::Carrier},
                        {"IS_VAT_ACCOUNT", 1}});
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join("|").toStdString();
    EXPECT_EQ(count("select count(*) from KARVONEL_ACCOUNTS where KARVONEL_ID = 10 and IS_VAT_ACCOUNT = 0"), 1);
    EXPECT_EQ(count("select count(*) from KARVONEL_ACCOUNTS where KARVONEL_ID = 1 and IS_VAT_ACCOUNT = 1"), 1);
    // An empty BIC is refused and the row kept.
    addRow(kdAccounts, {{"ACCOUNT_CODE", "BG80BNBG96611020345678"}});
    EXPECT_EQ(messages.Last().Text, IbanBicMismatchText);
    EXPECT_TRUE(accounts.IsEditing());
    accounts.Cancel();

    // A contact datum needs its type.
    addRow(kdContactInfo, {{"TEXT", "+49 89 123"}});
    EXPECT_EQ(messages.Last().Text, "Полето \"Тип\" трябва да бъдe попълнено!");
    editor->Detail(kdContactInfo)->Cancel();
}

// Detail rows posted while the carrier is still new are written at once under the drawn key, which
// is why both counts are 1 before any save.
TEST_F(KarvonelEditorTest, ACancelledNewCarrierLeavesNoTruckOrDestination)
{
    open(true);
    addRow(kdTrucks, {{"TRUCK_TYPE", sample::TruckType}, {"TRUCK_COUNT", 2}});
    addRow(kdDestinations, {{"COUNTRY_ID", sample::CountryDE}});
    ASSERT_EQ(messages.Count(), 0) << messages.Texts().join("|").toStdString();
    EXPECT_EQ(rows("KARVONEL_TRUCKS", "KARVONEL_ID"), 1);
    EXPECT_EQ(rows("KARVONEL_DESTINATIONS", "KARVONEL_ID"), 1);
    // The kind of business drops down as soon as a key is typed in it.
    EXPECT_EQ(editor->cbType->objectName(), "cbKarvonelType");
    QTest::keyClick(editor->cbType, Qt::Key_P, Qt::NoModifier);
    EXPECT_TRUE(editor->cbType->view()->isVisible());
    editor->cbType->hidePopup();
    // The validation's nationality message is the carrier's too.
    editor->eName->setText("Нов превозвач");
    // setText does not emit textEdited, so the signal is raised by hand to make the editor act as
    // it would on a user edit.
    emit editor->eName->textEdited(editor->eName->text());
    // With no nationality set, the save is refused.
    EXPECT_FALSE(editor->Save());
    EXPECT_EQ(messages.Last().Text, "Полето \"Националност\" трябва да има стойност!");
    // The discard question is answered yes. Rejecting the unsaved carrier then removes the trucks
    // and destinations written under its key.
    messages.Answer(mrYes);
    editor->reject();
    EXPECT_EQ(rows("KARVONEL_TRUCKS", "KARVONEL_ID") + rows("KARVONEL_DESTINATIONS", "KARVONEL_ID"), 0);
}

TEST_F(KarvonelEditorTest, SaveStoresTheCarrierWithItsDrawnKeyAndDetails)
{
    open(true);
    // The key drawn when the editor opened becomes the carrier's stored key.
    const int drawn = key();
    addRow(kdTrucks, {{"TRUCK_TYPE", sample::TruckType}, {"TRUCK_COUNT", 1}, {"REGISTRATION", "CA1234AB"}});
    addRow(kdContactPersons, {{"PERSON", "Мария"}});
    editor->eName->setText("L'Auto Trans");
    emit editor->eName->textEdited(editor->eName->text());
    editor->eEquipment->setText("хладилни");
    emit editor->eEquipment->textEdited(editor->eEquipment->text());
    // Nationality, country and city are set on the dataset directly, not through their widgets.
    dm.qKarvonels.FieldByName("KARVONEL_BGINT_TYPE").SetAsInteger(1);
    dm.qKarvonels.FieldByName("COUNTRY").SetAsInteger(sample::CountryBG);
    dm.qKarvonels.FieldByName("CITY").SetAsInteger(sample::CitySofia);
    ASSERT_TRUE(editor->Save()) << messages.Texts().join("|").toStdString();
    // The apostrophe is stored as typed; it is doubled only inside this check's SQL literal.
    // KARVONEL_TYPE, never touched, is saved as 0.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KARVONELS where ID = %1 and NAME = 'L''Auto Trans' and "
                                   "EQUIPMENT = 'хладилни' and KARVONEL_TYPE = 0").arg(drawn)),
              1);
    EXPECT_EQ(rows("KARVONEL_TRUCKS", "KARVONEL_ID"), 1);
    EXPECT_EQ(rows("KARVONEL_CONTACTORS", "KARVONEL_ID"), 1);
}

}  // namespace
