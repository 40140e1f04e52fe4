// The client register: the account rules, the type filter, the list's
// delete guard and cascade, and a client's life in the editor, against a
// real database, headless.

#include "masterdata_fixture.h"

#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/globalvalues.h"
#include "framework/forms/insertcity.h"
#include "framework/forms/messagerecorder.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/business_utils.h"
#include "masterdata/clients_form.h"
#include "masterdata/party_rules.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

namespace {

namespace sample = testsupport::sample;

// ---------------------------------------------------------------------------
// Bank accounts

TEST(BankAccount, IbanAndBicTable)
{
    // The two refusal texts are read once so that each row below can name its expected refusal by
    // the short tag "mismatch" or "invalid", which the loop compares as a Latin-1 string.
    const QString mismatch = IbanBicMismatchText;
    const QString invalid = InvalidIbanText;
    // Each row keeps the IBAN check apart from the row check. The grouped account passes
    // IsValidIban yet is refused as a mismatch, and so is a valid account with an empty or
    // four-letter BIC. Lower-case input is accepted and stored upper-cased: "bg80bnbg…" becomes
    // "BG80BNBG96611020345678". Foreign accounts are checked against their own country's length.
    const struct
    {
        const char *account, *bic;
        bool iban;              // IsValidIban
        const char *refusal;    // of the row check; null: accepted
        const char *stored;     // the account as stored when accepted
    } cases[] = {
        {"BG80BNBG96611020345678", "BNBG9661", true, nullptr, "BG80BNBG96611020345678"},
        {"bg80bnbg96611020345678", "bnbgbgsf", true, nullptr, "BG80BNBG96611020345678"},
        // Typed in groups: a valid IBAN, but characters 5-8 hold a blank.
        {"BG80 BNBG 9661 1020 3456 78", "BNBG9661", true, "mismatch", nullptr},
        {"BG80BNBG9661102034567", "BNBG9661", false, "invalid", nullptr},     // 21
        {"BG80BNBG966110203456789", "BNBG9661", false, "invalid", nullptr},   // 23
        {"BG81BNBG96611020345678", "BNBG9661", false, "invalid", nullptr},    // check digits
        {"BG80BNBG96611020345678", "", true, "mismatch", nullptr},            // no BIC
        {"BG80BNBG96611020345678", "UNCR", true, "mismatch", nullptr},
        {"BG33BNBG966110203456_8", "BNBG", false, "invalid", nullptr},
        {"BG62BNBG966110203456А8", "BNBG", false, "invalid", nullptr},        // Cyrillic А
        // Foreign accounts: their own length, no BIC comparison.
        {"DE89370400440532013000", "COBADEFF", true, nullptr, "DE89370400440532013000"},
        {"AT611904300234573201", "", true, nullptr, "AT611904300234573201"},
        {"DE8937040044053201300", "COBADEFF", false, "invalid", nullptr},     // 21 for Germany
        {"XX89370400440532013000", "", false, "invalid", nullptr},            // no such country
        {"", "", false, "invalid", nullptr},
    };
    // Per row, IsValidIban must equal the iban column and Ok must be true exactly when refusal is
    // null. After that only one of the refusal text or the stored account is compared, depending
    // on which case the row describes.
    for (const auto &c : cases) {
        const QString account = QString::fromUtf8(c.account);
        // The trace carries the account text, so a failing row can be told apart from the others
        // that share the same BIC.
        SCOPED_TRACE(account.toStdString());
        EXPECT_EQ(IsValidIban(account), c.iban);
        const TAccountCheck check = CheckBankAccount(account, QString::fromUtf8(c.bic));
        EXPECT_EQ(check.Ok, c.refusal == nullptr);
        if (c.refusal)
            EXPECT_EQ(check.Refusal, QLatin1String(c.refusal) == QLatin1String("mismatch") ? mismatch : invalid);
        else
            EXPECT_EQ(check.Account, QString::fromUtf8(c.stored));
    }
    // Pins the exact mismatch wording, including the "\n\r" pair, so a change to the message
    // constant shows up here and not only through the table's comparisons.
    EXPECT_EQ(mismatch, QStringLiteral("Тези IBAN не отговаря на въведения BIC!\n\rПроверете ги!"));
}

// ---------------------------------------------------------------------------
// The client register in a database

class ClientsTest : public MasterDataFixture
{
protected:
    // ASSERT_TRUE ends SetUp early if the temporary directory could not be made. The settings file
    // is then created inside it before the base fixture's own SetUp runs.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        CreateAppSettings(dir.filePath("test.xdb"));
        MasterDataFixture::SetUp();
        root = std::make_unique<TfrmBaseForm>();
        // Every notification is both recorded in notices as an (action, kind) pair and passed on
        // to root, so the forms under root still react while a test can look for a pair such as
        // (2, 2) after a delete.
        dm.NotifyForms = [this](int action, int kind) {
            notices.emplace_back(action, kind);
            root->NotifyFormsFor(&dm, action, kind);
        };
    }
    // TearDown undoes SetUp in reverse. The hook is cleared before root is reset, because the
    // lambda dereferences root and would otherwise reach a destroyed form on a late notification.
    void TearDown() override
    {
        // A test that stops mid-edit leaves qClients in edit, and the pending row is cancelled
        // here rather than carried into the base teardown.
        for (TDataSet *ds : {&dm.qClients})
            if (ds->IsEditing())
                ds->Cancel();
        dm.NotifyForms = nullptr;
        root.reset();
        MasterDataFixture::TearDown();
        DestroyAppSettings();
    }

    // A client with one row of each detail; answers its key.
    int addClient(int id, const QString &name)
    {
        // The one id serves as the key of the client and of each detail row. Each detail points
        // back to it through CONTACT_ID or CLIENT_ID, so details(id) finds exactly four rows. Only
        // the name is bound as a parameter; the numbers are formatted into the SQL.
        dm.ExecSQL(QStringLiteral("insert into CLIENTS (ID, NAME, COUNTRY, CITY, CLIENT_BGINT_TYPE, CLIENT_TYPE) "
                                  "values (%1, :NAME, 1, 1, 1, 1)").arg(id),
                   {{QStringLiteral("NAME"), name}});
        dm.ExecSQL(QStringLiteral("insert into ACTIVITIES (ID, CONTACT_ID, ACTIVITY_TYPE, COUNTRY, CITY) "
                                  "values (%1, %1, null, 1, 1)").arg(id));
        dm.ExecSQL(QStringLiteral("insert into CONTACTINFO (ID, CONTACT_ID, TEXT) values (%1, %1, '02 123')").arg(id));
        dm.ExecSQL(QStringLiteral("insert into BANK_ACCOUNTS (ID, CLIENT_ID, BANK_CODE, ACCOUNT_CODE, IS_VAT_ACCOUNT) "
                                  "values (%1, %1, 'BNBG9661', 'BG80BNBG96611020345678', 0)").arg(id));
        dm.ExecSQL(QStringLiteral("insert into CLIENT_CONTACTORS (ID, CLIENT_ID, PERSON) values (%1, %1, 'Иван')").arg(id));
        // Commits while keeping the transaction open, then refreshes qClients by ID so the list
        // and LocateByKey see the new row at once.
        dm.IBTransaction.CommitRetaining();
        dm.RefreshDataSet(dm.qClients, QStringLiteral("ID"));
        return id;
    }
    // Sums the rows in the four detail tables that point at the client: 4 right after addClient, 0
    // once a delete has cascaded.
    int details(int id)
    {
        const QString k = QString::number(id);
        return count("select count(*) from ACTIVITIES where CONTACT_ID = " + k) +
               count("select count(*) from CONTACTINFO where CONTACT_ID = " + k) +
               count("select count(*) from BANK_ACCOUNTS where CLIENT_ID = " + k) +
               count("select count(*) from CLIENT_CONTACTORS where CLIENT_ID = " + k);
    }

    // dir holds one test's settings file. messages records each message shown and answers a
    // question with the reply last given to Answer. root is the parent of every form the tests
    // create.
    QTemporaryDir dir;
    TMessageRecorder messages;
    std::unique_ptr<TfrmBaseForm> root;
};

TEST_F(ClientsTest, TypeTabsFilterEveryRefreshAndTheCaptionFollows)
{
    // Together with the fixture's own client, the unfiltered list holds two rows, which the cases
    // below split one per type tab.
    addClient(10, "Вносител АД");
    TfrmClients *list = root->CreateChildForm<TfrmClients>(dm);
    list->show();
    EXPECT_EQ(list->windowTitle(), "Картотека Клиенти [всички]");
    // Six type tabs exist, but the bar starts hidden; the tests still drive the filter through
    // setCurrentIndex.
    EXPECT_EQ(list->TypeTabs->count(), 6);
    EXPECT_TRUE(list->TypeTabs->isHidden());
    const int all = dm.qClients.RecordCount();
    ASSERT_EQ(all, 2);

    // Each case gives a tab, the caption expected in the brackets of the title, and the rows left
    // after filtering. The last case returns to tab 0, so the loop ends unfiltered.
    const struct
    {
        int tab;
        const char *caption;
        int rows;
    } cases[] = {{2, "вносители", 1}, {1, "без данни", 1}, {5, "карвонели", 0}, {0, "всички", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab);
        int opens = 0;
        // Held signals arrive as one refresh.
        const auto conn = QObject::connect(&dm.qClients, &TDataSet::refreshed, [&opens] { ++opens; });
        list->TypeTabs->setCurrentIndex(c.tab);
        QObject::disconnect(conn);
        EXPECT_EQ(opens, 1) << messages.Texts().join("|").toStdString();
        EXPECT_EQ(list->TypeTab(), c.tab);
        EXPECT_EQ(list->windowTitle(), QStringLiteral("Картотека Клиенти [%1]").arg(QString::fromUtf8(c.caption)));
        EXPECT_EQ(dm.qClients.RecordCount(), c.rows);
    }
    // RemoveFilter called from tab 2 must put both TypeTab and the visible tab bar back to 0 and
    // bring both rows back.
    list->TypeTabs->setCurrentIndex(2);
    list->RemoveFilter();
    EXPECT_EQ(list->TypeTab(), 0);
    EXPECT_EQ(list->TypeTabs->currentIndex(), 0);
    EXPECT_EQ(dm.qClients.RecordCount(), 2);
    delete list;
}

TEST_F(ClientsTest, PanelFollowsTheSettledRowAndTheDeleteGuardCountsConfirmations)
{
    // used is named by two RFQ_CONFIRM rows and free only by an invoice. The delete guard below
    // blocks the first and lets the second through.
    const int used = addClient(10, "Зает ООД");
    const int free = addClient(11, "Свободен ООД");
    dm.ExecSQL(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID) values (1, %1)").arg(used));
    dm.ExecSQL(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID) values (2, %1)").arg(used));
    dm.ExecSQL(QStringLiteral("insert into INVOICES (ID, NUMBER, IDATE, PLACE, CLIENT_ID, COMPANY, ADDRESS, CITY, "
                              "INVOICE_CREATOR) values (1, 1, '2026-01-05', 'София', %1, 'Ф', 'А', 'Г', 'Аз')")
                   .arg(free));
    dm.IBTransaction.CommitRetaining();

    TfrmClients *list = root->CreateChildForm<TfrmClients>(dm);
    list->show();
    ASSERT_TRUE(dm.LocateByKey(dm.qClients, "ID", used));
    // Moving reads the panel once the row settled.
    dm.qClients.First();
    dm.qClients.Next();
    const int reads = list->InfoReads();
    ASSERT_TRUE(dm.LocateByKey(dm.qClients, "ID", used));
    EXPECT_EQ(list->InfoReads(), reads);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->InfoReads(), reads + 1);
    // Each panel dataset shows the one detail row that addClient wrote for this client.
    for (int i = 0; i < list->PanelCount(); ++i)
        EXPECT_EQ(list->PanelDataSet(i)->RecordCount(), 1) << i;

    // In use: the count in one message, no question.
    list->actnDelete->trigger();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Text, "Записът не може да бъде изтрит, тъй като се използва от 2 свързани записа!");
    EXPECT_EQ(messages.Last().Type, mtError);
    EXPECT_EQ(details(used), 4);

    // Named only by an invoice: deleted with its details, the invoice kept.
    ASSERT_TRUE(dm.LocateByKey(dm.qClients, "ID", free));
    // notices is cleared here so the (2, 2) pair looked for below can only come from this delete.
    notices.clear();
    // The Yes answer must be set before the trigger, because the delete asks for confirmation
    // first, as the second recorded message shows.
    messages.Answer(mrYes);
    list->actnDelete->trigger();
    ASSERT_EQ(messages.Count(), 2);
    EXPECT_EQ(messages.Last().Text, "Моля, потвърдете изтриване!");
    // The client row and its four detail rows are gone, while invoice 1, which named the client,
    // is still stored.
    EXPECT_EQ(count(QStringLiteral("select count(*) from CLIENTS where ID = %1").arg(free)), 0);
    EXPECT_EQ(details(free), 0);
    EXPECT_EQ(count("select count(*) from INVOICES where ID = 1"), 1);
    EXPECT_NE(std::find(notices.begin(), notices.end(), std::make_pair(2, 2)), notices.end());
    delete list;
}

TEST_F(ClientsTest, DeleteFailingAtTheClientRowKeepsEveryDetail)
{
    const int id = addClient(10, "Неизтриваем ООД");
    TfrmClients *list = root->CreateChildForm<TfrmClients>(dm);
    list->show();
    ASSERT_TRUE(dm.LocateByKey(dm.qClients, "ID", id));
    // The row's own delete fails after the cascade ran.
    dm.qClients.SetDeleteSQL("delete from NO_SUCH_TABLE where ID = :OLD_ID");
    messages.Answer(mrYes);
    // The execute method is called directly so that the exception reaches EXPECT_ANY_THROW.
    EXPECT_ANY_THROW(list->actnDeleteExecute());
    EXPECT_EQ(details(id), 4);
    EXPECT_EQ(count("select count(*) from CLIENTS where ID = 10"), 1);
    EXPECT_TRUE(dm.LocateByKey(dm.qClients, "ID", id));
    delete list;
}

// ---------------------------------------------------------------------------
// The editor

// The editor with its city dialog answered by the test.
class TestClientEditor : public TfrmEditClient
{
public:
    using TfrmEditClient::TfrmEditClient;
    // Set by a test to fill in the city dialog in place of showing it; returning true stands for
    // the dialog being accepted.
    std::function<bool(TfrmInsertCity *)> OnCityDialog;

protected:
    bool ExecCityDialog(TfrmBaseForm *dialog) override
    {
        // With no handler set, the answer is false, as though the dialog had been cancelled.
        return OnCityDialog && OnCityDialog(static_cast<TfrmInsertCity *>(dialog));
    }
};

class ClientEditorTest : public ClientsTest
{
protected:
    // Every editor test starts on a freshly appended, unsaved client row, with the editor bound to
    // qClients.
    void SetUp() override
    {
        ClientsTest::SetUp();
        dm.qClients.Append();
        open();
    }
    void open()
    {
        editor = root->CreateChildForm<TestClientEditor>(dm);
        editor->SetDataSet(&dm.qClients);
        editor->show();
    }
    // The editor is deleted here, before ClientsTest::TearDown cancels the open qClients row and
    // resets root.
    void TearDown() override
    {
        delete editor;
        ClientsTest::TearDown();
    }
    // Types a row into a detail and leaves the grid.
    void addRow(int detail, const std::vector<std::pair<const char *, QVariant>> &values)
    {
        editor->AddDetailRow(detail);
        TDataSet *ds = editor->Detail(detail);
        for (const auto &[field, value] : values)
            ds->FieldByName(field).SetValue(value);
        editor->PostDetailRow(detail);
    }
    // Simulates typing: setText does not emit textEdited, so the signal is sent by hand. The
    // drop-down is then closed without a choice, and editingFinished is emitted, after which the
    // editor handles an unknown city.
    void typeCity(const QString &text)
    {
        editor->cbCity->LineEdit()->setText(text);
        emit editor->cbCity->LineEdit()->textEdited(text);
        editor->cbCity->CloseUp(false);
        emit editor->cbCity->LineEdit()->editingFinished();
    }
    // RecordKey is the key drawn for the new client. rows counts the rows whose owner column
    // equals that key, with table and column formatted into the SQL.
    int key() const { return editor->RecordKey; }
    int rows(const char *table, const char *owner)
    {
        return count(QStringLiteral("select count(*) from %1 where %2 = %3").arg(table, owner).arg(key()));
    }

    TestClientEditor *editor = nullptr;
};

TEST_F(ClientEditorTest, NewClientsRowsAreStoredUnderTheDrawnKeyAndPurgedOnCancel)
{
    // The key exists from the moment the editor opens, and each detail row is stored under it at
    // once, since the counts below are taken before any Save.
    ASSERT_GT(key(), 0);
    EXPECT_EQ(editor->pcDetails->currentWidget()->objectName(), "tsActivities");
    addRow(0, {{"ACTIVITY_TYPE", QVariant()}, {"COUNTRY", sample::CountryDE}, {"CITY", sample::CityMunich}});
    addRow(1, {{"TEXT", "02 123 456"}});
    addRow(1, {{"TEXT", "office@example.bg"}});
    // The lower-case BIC and account are stored upper-cased, with IS_VAT_ACCOUNT 0, as the query
    // below requires.
    addRow(2, {{"BANK_NAME", "БНБ"}, {"BANK_CODE", "bnbgbgsf"}, {"ACCOUNT_CODE", "bg80bnbg96611020345678"}});
    addRow(3, {{"PERSON", "Мария"}});
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join("|").toStdString();
    EXPECT_EQ(rows("ACTIVITIES", "CONTACT_ID"), 1);
    EXPECT_EQ(rows("CONTACTINFO", "CONTACT_ID"), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from BANK_ACCOUNTS where CLIENT_ID = %1 and IS_VAT_ACCOUNT = 0 "
                                   "and ACCOUNT_CODE = 'BG80BNBG96611020345678' and BANK_CODE = 'BNBGBGSF'")
                        .arg(key())),
              1);
    EXPECT_EQ(rows("CLIENT_CONTACTORS", "CLIENT_ID"), 1);

    // A failed save (no name) and then Cancel: nothing stays behind.
    EXPECT_FALSE(editor->Save());
    ASSERT_TRUE(editor->Balloon());
    EXPECT_EQ(editor->Balloon()->Text(), "Полето \"Име / Фирма\" трябва да бъдe попълнено!");
    messages.Answer(mrYes);
    editor->reject();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(rows("ACTIVITIES", "CONTACT_ID") + rows("CONTACTINFO", "CONTACT_ID") + rows("BANK_ACCOUNTS", "CLIENT_ID") +
                  rows("CLIENT_CONTACTORS", "CLIENT_ID"),
              0);
}

TEST_F(ClientEditorTest, SaveStoresTheDrawnKeyAndKindZeroAfterRefusingABadAccount)
{
    // textEdited is emitted by hand because setText alone does not send it.
    editor->eName->setText("O'Brien Logistics");
    emit editor->eName->textEdited(editor->eName->text());
    // Validation in order: nationality, country, city.
    EXPECT_FALSE(editor->Save());
    EXPECT_EQ(messages.Last().Text, "Полето \"Националност\" трябва да има стойност!");
    dm.qClients.FieldByName("CLIENT_BGINT_TYPE").SetAsInteger(1);
    EXPECT_FALSE(editor->Save());
    EXPECT_EQ(editor->Balloon()->Text(), "Полето \"Държава\" трябва да бъдe попълнено!");
    dm.qClients.FieldByName("COUNTRY").SetAsInteger(sample::CountryBG);
    EXPECT_FALSE(editor->Save());
    EXPECT_EQ(editor->Balloon()->Text(), "Полето \"Град\" трябва да бъдe попълнено!");
    dm.qClients.FieldByName("CITY").SetAsInteger(sample::CitySofia);

    // A bad account is shown once and kept in edit; the save refuses it.
    addRow(2, {{"BANK_CODE", "BNBG9661"}, {"ACCOUNT_CODE", "BG81BNBG96611020345678"}});
    EXPECT_EQ(messages.Last().Text, "Невалиден IBAN!");
    TDataSet *accounts = editor->Detail(2);
    EXPECT_TRUE(accounts->IsEditing());
    EXPECT_EQ(accounts->FieldByName("ACCOUNT_CODE").AsString(), "BG81BNBG96611020345678");
    // Save reports the same refusal exactly once more and stores nothing. ID on qClients is still
    // null and no CLIENTS row with the name exists.
    const int before = messages.Count();
    EXPECT_FALSE(editor->Save());
    EXPECT_EQ(messages.Count(), before + 1);
    EXPECT_EQ(messages.Last().Text, "Невалиден IBAN!");
    EXPECT_TRUE(dm.qClients.FieldByName("ID").IsNull());
    EXPECT_EQ(count("select count(*) from CLIENTS where NAME = 'O''Brien Logistics'"), 0);

    // Once the account is corrected, Save stores the drawn key with CLIENT_TYPE 0, although no
    // type was chosen, and stores the bank row under the same key.
    accounts->FieldByName("ACCOUNT_CODE").SetAsString("BG80BNBG96611020345678");
    ASSERT_TRUE(editor->Save());
    EXPECT_EQ(count(QStringLiteral("select count(*) from CLIENTS where ID = %1 and NAME = 'O''Brien Logistics' "
                                   "and CLIENT_TYPE = 0 and COUNTRY = 1 and CITY = 1")
                        .arg(key())),
              1);
    EXPECT_EQ(rows("BANK_ACCOUNTS", "CLIENT_ID"), 1);
    // The CTY_NAME lookup shows the city's name right after the save.
    EXPECT_EQ(dm.qClients.FieldByName("CTY_NAME").AsString(), "София");
}

TEST_F(ClientEditorTest, TypedCityNeedsACountryAndAYesAndIsNamedByNationality)
{
    // Without a country, a typed city only asks for one: the city button stays disabled and the
    // field keeps NoCityColor.
    typeCity("Бургас");
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Text, "Моля изберете държава!");
    EXPECT_FALSE(editor->btnCity->isEnabled());
    EXPECT_EQ(editor->cbCity->LineEdit()->palette().color(QPalette::Base), TfrmEditClient::NoCityColor());

    // Setting the country enables the city button without further input.
    dm.qClients.FieldByName("COUNTRY").SetAsInteger(sample::CountryDE);
    EXPECT_TRUE(editor->btnCity->isEnabled());
    // Answering No to the question about adding the city stores nothing in CITIES under either
    // name.
    messages.Answer(mrNo);
    typeCity("Бон");
    EXPECT_EQ(messages.Last().Text, "Този град не е описан в базата данни.\r\nЖелаете ли да го добавите?");
    EXPECT_EQ(count("select count(*) from CITIES where NAME = 'Бон' or NAME_ENG = 'Бон'"), 0);

    // A foreign client: the typed text is the English name.
    dm.qClients.FieldByName("CLIENT_BGINT_TYPE").SetAsInteger(2);
    messages.Answer(mrYes);
    QString prefilledName, prefilledEnglish, caption;
    bool seen = false;
    editor->OnCityDialog = [&](TfrmInsertCity *d) {
        seen = true;
        caption = d->windowTitle();
        prefilledName = d->eName->text();
        prefilledEnglish = d->eCityName->text();
        d->eName->setText("Бон");
        d->eCode->setText("53111");
        return true;
    };
    typeCity("Bonn");
    ASSERT_TRUE(seen);
    EXPECT_EQ(caption, "Въвеждане на град");
    EXPECT_EQ(prefilledName, "");
    EXPECT_EQ(prefilledEnglish, "Bonn");
    // count answers the first value of the query, here the new city's ID.
    const int city = count("select ID from CITIES where NAME = 'Бон' and NAME_ENG = 'Bonn' and COUNTRY_ID = 2");
    ASSERT_GT(city, 0);
    // The client's CITY is set to the new city and its post code is shown. The field colour
    // switches from NoCityColor to RequiredColor, which is pinned to (235, 255, 235).
    EXPECT_EQ(dm.qClients.FieldByName("CITY").AsInteger(), city);
    EXPECT_EQ(editor->cbPostCode->Text(), "53111");
    EXPECT_EQ(editor->cbCity->LineEdit()->palette().color(QPalette::Base), editor->RequiredColor());
    EXPECT_EQ(editor->RequiredColor(), QColor(235, 255, 235));
}

TEST_F(ClientEditorTest, CityFollowsTheCountryAndTheActivityCityFollowsItsCountry)
{
    dm.qClients.FieldByName("COUNTRY").SetAsInteger(sample::CountryDE);
    dm.qClients.FieldByName("CITY").SetAsInteger(sample::CityMunich);
    // The same country chosen again keeps the city; another one clears it.
    editor->cbCountry->SetKeyValue(sample::CountryDE);
    emit editor->cbCountry->keyChanged(sample::CountryDE);
    EXPECT_EQ(dm.qClients.FieldByName("CITY").AsInteger(), sample::CityMunich);
    // A different country clears CITY and turns the field back to NoCityColor.
    dm.qClients.FieldByName("COUNTRY").SetAsInteger(sample::CountryBG);
    emit editor->cbCountry->keyChanged(sample::CountryBG);
    EXPECT_TRUE(dm.qClients.FieldByName("CITY").IsNull());
    EXPECT_EQ(editor->cbCity->LineEdit()->palette().color(QPalette::Base), TfrmEditClient::NoCityColor());

    // An activity row's COUNTRY filters qActivityCities. Setting the same country keeps the row's
    // CITY, while switching to country BG clears it and leaves only the one city of that country.
    TDataSet &activities = editor->qActivities();
    editor->AddDetailRow(0);
    activities.FieldByName("COUNTRY").SetAsInteger(sample::CountryDE);
    EXPECT_EQ(editor->qActivityCities.RecordCount(), 1);
    activities.FieldByName("CITY").SetAsInteger(sample::CityMunich);
    activities.FieldByName("COUNTRY").SetAsInteger(sample::CountryDE);
    EXPECT_EQ(activities.FieldByName("CITY").AsInteger(), sample::CityMunich);
    activities.FieldByName("COUNTRY").SetAsInteger(sample::CountryBG);
    EXPECT_TRUE(activities.FieldByName("CITY").IsNull());
    ASSERT_EQ(editor->qActivityCities.RecordCount(), 1);
    EXPECT_EQ(editor->qActivityCities.FieldByName("NAME").AsString(), "София");
    // The grid's city column offers the new country's cities at once.
    TDataGrid *grid = editor->DetailGrid(0);
    QStringList names, keys;
    grid->Model()->ColumnItems(grid->FindColumn("CITY"), names, keys);
    EXPECT_EQ(names, QStringList{"София"});
}

TEST_F(ClientEditorTest, LeavingAGridPostsItsRowAndCellsHoldNoMoreThanTheirColumn)
{
    // The editor is made the active window so focus moves take effect headless. AddDetailRow is
    // expected to leave the focus in the page's grid.
    QApplication::setActiveWindow(editor);
    editor->pcDetails->setCurrentIndex(3);
    TDataGrid *grid = editor->DetailGrid(3);
    editor->AddDetailRow(3);
    ASSERT_TRUE(grid->hasFocus());
    // The cell's editor takes at most the column's 80 characters.
    grid->edit(grid->model()->index(0, 0));
    auto *cell = grid->findChild<QLineEdit *>();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->maxLength(), 80);
    cell->setText("Петър Петров");
    // Moving the focus to eName and running the event loop posts the row with no message, and the
    // name is stored under the drawn key.
    editor->eName->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join("|").toStdString();
    EXPECT_FALSE(editor->Detail(3)->IsEditing());
    EXPECT_EQ(count(QStringLiteral("select count(*) from CLIENT_CONTACTORS where CLIENT_ID = %1 and "
                                   "PERSON = 'Петър Петров'").arg(key())),
              1);

    // The page's delete asks first (without a comma).
    messages.Answer(mrNo);
    editor->DeleteButton(3)->click();
    EXPECT_EQ(messages.Last().Text, "Моля потвърдете изтриване!");
    EXPECT_EQ(rows("CLIENT_CONTACTORS", "CLIENT_ID"), 1);
    messages.Answer(mrYes);
    editor->DeleteButton(3)->click();
    EXPECT_EQ(rows("CLIENT_CONTACTORS", "CLIENT_ID"), 0);
}

TEST_F(ClientEditorTest, ContactPersonNeedsAName)
{
    // An empty PERSON is refused with one message, the row stays in edit, and nothing is stored.
    addRow(3, {{"PERSON", QVariant()}});
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Text, "Полето \"Лица за контакт\" трябва да бъдe попълнено!");
    EXPECT_TRUE(editor->Detail(3)->IsEditing());
    EXPECT_EQ(rows("CLIENT_CONTACTORS", "CLIENT_ID"), 0);
}

TEST_F(ClientsTest, PickClientAnswersTheChosenKeyAndLeavesNothingBehind)
{
    const int id = addClient(10, "Избран ООД");
    // The key passed in preselects a row: the list opens in picker mode on sample::Client. The
    // handler moves to the new client and calls Pick.
    QVariant key = sample::Client;
    const bool picked = PickClient(root.get(), dm, "Изберете клиент", key, [&](TfrmClients *list) {
        list->setModal(true);
        list->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(list->PickerMode);
        EXPECT_EQ(list->CurrentKey().toInt(), sample::Client);
        dm.LocateByKey(dm.qClients, "ID", id);
        list->Pick();
        return true;
    });
    // PickClient answers true and writes the picked id back into key. The global
    // "CLIENTS::SELECTION" is no longer set afterwards.
    EXPECT_TRUE(picked);
    EXPECT_EQ(key.toInt(), id);
    EXPECT_FALSE(TakeGlobalValue("CLIENTS::SELECTION").isValid());

    // A rejected picker answers false and leaves the key untouched, and
    // "CLIENTS::RETURN_SELECTION" is not left set.
    QVariant unchanged = sample::Client;
    EXPECT_FALSE(PickClient(root.get(), dm, "Изберете клиент", unchanged, [](TfrmClients *list) {
        list->reject();
        return false;
    }));
    EXPECT_EQ(unchanged.toInt(), sample::Client);
    EXPECT_FALSE(TakeGlobalValue("CLIENTS::RETURN_SELECTION").isValid());
}

}  // namespace
