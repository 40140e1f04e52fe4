// The confirmation and contract editors on their lists' datasets, headless:
// a confirmation entered and saved, the refusals, "Сделка" by number,
// storno, copy, a new confirmation made from a request's load through the
// list's named values, the close check, the printed values, and a
// contract's summary after "Вържи сделка" and its "Приключване".

#include "framework/forms/globalvalues.h"
#include "framework/forms/messagerecorder.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/national_currency.h"
#include "orders/client_doc_editor.h"
#include "orders/client_doc_lists.h"
#include "orders/deal_pick.h"
#include "orders/edit_query_form.h"
#include "orders/freight_box.h"
#include "orders/load_block.h"
#include "reports/documents/report_engine.h"
#include "request_editor_fixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

// A list whose editor is driven by the test instead of shown.
template <class List>
class TDrivenList : public List
{
public:
    using List::List;
    // Hook that receives each client-document editor the list would otherwise show; while it is
    // empty, every editor ends as if closed with mrCancel.
    std::function<int(TfrmEditClientDoc &)> onEditor;

protected:
    // Runs in place of showing the editor modally, and its return value is the modal result the
    // list acts on.
    int ExecEditor(TfrmBaseDBEditForm *editor) override
    {
        auto *doc = dynamic_cast<TfrmEditClientDoc *>(editor);
        // The hook runs only for editors derived from TfrmEditClientDoc; any other editor, or a
        // missing hook, counts as cancelled.
        return onEditor && doc ? onEditor(*doc) : int(mrCancel);
    }
};

class ClientDocEditor : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Settings live in a file inside the temporary directory, so each test begins with its own
        // settings, which TearDown destroys.
        CreateAppSettings(dir.filePath("test.xdb"));
        // The lists build their editors through these factories, with false giving the
        // confirmation editor and true the contract editor, so the driven lists receive real
        // editors.
        SetClientDocEditorFactory(false, [](QWidget *owner, TMasterDataDM &dm, bool isNew) -> TfrmBaseDBEditForm * {
            return new TfrmEditRFQConf(owner, dm, isNew);
        });
        SetClientDocEditorFactory(true, [](QWidget *owner, TMasterDataDM &dm, bool isNew) -> TfrmBaseDBEditForm * {
            return new TfrmEditRFQContract(owner, dm, isNew);
        });
        dm.ExecSQL("update CLIENTS set IDENT_NUM_LAW = 'BG222', BILLING_ADDRESS = 'бул. Витоша 1' where ID = 1");
        dm.ExecSQL("insert into CONTACTINFO (ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT) values (501, 1, 7, 'k@k.bg')");
        dm.ExecSQL("insert into CONTACTINFO (ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT) values (502, 1, 6, '0899 6')");
        // Request 125 "125A" (two loads, type 1) with the deals 125A-01 and 125A-02.
        addRequest(125, 125, "A", ", TRUCK_TYPE_ID, TRUCK_REGISTRATION, TRANSPORT_TYPE",
                   ", 1, 'CA 1234', 'комплектен товар'");
        // Only load 301 carries a DEAL_DATE, and linking its deal copies 2026-03-02 into the
        // confirmation.
        addLoad(301, 125, 0, 1, ", DEAL_NO, LOAD_GROSS_WEIGHT, DEAL_DATE", ", '125A-01', 24000, '2026-03-02'");
        addLoad(302, 125, 0, 2, ", DEAL_NO, LOAD_GROSS_WEIGHT", ", '125A-02', 24000");
        addLoad(303, 125, 0, 3, ", DEAL_NO, LOAD_GROSS_WEIGHT", ", '125A-03', 24000");
        // PRIME starts at 0 on every load, so the picker test can watch load 301 switch to 1 and
        // back again.
        dm.ExecSQL("update RFQ_LOADS set PRIME = 0");  // as the request editor posts them
        // Commits the setup rows while keeping the transaction open, so the datasets opened
        // afterwards read them.
        dm.IBTransaction.CommitRetaining();
    }
    void TearDown() override
    {
        // The lists and their editors go first, before the factories, settings and database they
        // were built on are cleared.
        conf.reset();
        contracts.reset();
        SetClientDocEditorFactory(false, {});
        SetClientDocEditorFactory(true, {});
        // The preview test's sender captures a local vector by reference, so it must not outlive
        // the test.
        RequestEmailSender() = nullptr;
        DestroyAppSettings();
        EditorFixture::TearDown();
    }
    // Replaces any list already held in the slot, loads its rows, then updates its actions so
    // their enabled states match the loaded data.
    template <class L>
    TDrivenList<L> &Open(std::unique_ptr<TDrivenList<L>> &list)
    {
        list = std::make_unique<TDrivenList<L>>(nullptr, dm);
        list->RefreshList();
        list->UpdateActions();
        return *list;
    }
    // A stored pending confirmation of client 1 with its own cargo row.
    void addConfirmation(int id, int no, int isContract = 0)
    {
        // A pending document (STATUS 0) with price 1500, dated 2026-03-01; isContract picks which
        // of the two lists shows it.
        dm.ExecSQL(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS, "
                                  "PRICE, WITH_VAT, RFQ_CREATOR_ID, IS_DISABLED) values (%1, 1, %2, '2026-03-01', %3, "
                                  "0, 1500, 0, 1, 0)")
                       .arg(id)
                       .arg(no)
                       .arg(isContract));
        // The document's own cargo row has RFQ_ID 0 and points back through RFQ_ADDRESS_ID; its ID
        // is id + 9000, so document 40 gets 9040, which the date test books an entry against.
        dm.ExecSQL(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, STATUS, LOAD_NUMBER, "
                                  "LOAD_DESCRIPTION) values (%1, 0, %2, 1, 0, 1, 'Палети')")
                       .arg(id + 9000)
                       .arg(id));
        dm.IBTransaction.CommitRetaining();
    }
    // Opens the editor on the stored document id and runs step on it.
    template <class L>
    void Edit(TDrivenList<L> &list, int id, const std::function<void(TfrmEditClientDoc &)> &step)
    {
        // The row must be found before the edit action can open that document; otherwise the
        // helper stops here.
        ASSERT_TRUE(list.LocateKey(id));
        // The hook shows the form as the list would, runs the step, then cancels, so only what the
        // step itself saves reaches the database.
        list.onEditor = [&](TfrmEditClientDoc &e) {
            e.FormShow();
            step(e);
            return int(mrCancel);
        };
        list.actnEditExecute();
    }
    // Stands in for the deal-pick dialog: it types the number and reports the dialog as accepted;
    // the number is captured by value because the function outlives the argument.
    static std::function<bool(TfrmPickDeal *)> Typing(const QString &number)
    {
        return [number](TfrmPickDeal *d) {
            d->eDealNo->setText(number);
            return true;
        };
    }

    QTemporaryDir dir;
    // Fixes "today" at 2026-03-10, the date given to new and copied confirmations.
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(10, 0))};
    std::unique_ptr<TDrivenList<TfrmRFQConfList>> conf;
    std::unique_ptr<TDrivenList<TfrmRFQContractsList>> contracts;
};

TEST_F(ClientDocEditor, ConfirmationIsEnteredThroughItsListAndSaved)
{
    TMessageRecorder messages;
    auto &l = Open(conf);
    ASSERT_TRUE(l.actnInsert->isEnabled());
    int id = 0;
    l.onEditor = [&](TfrmEditClientDoc &e) {
        e.FormShow();
        EXPECT_EQ(e.objectName(), "frmEditRFQConf");
        // The id is taken before saving, because the checks after the list closes look up this
        // document by it.
        id = e.DocumentId();
        TDataSet &q = *e.DataSet();
        EXPECT_EQ(q.FieldByName("CONF_NO").AsInteger(), 1);
        EXPECT_EQ(q.FieldByName("CONF_DATE").AsDate(), QDate(2026, 3, 10));
        EXPECT_EQ(e.lblStatus->text(), "СТАТУС: Висяща");
        // The client brings its data.
        q.FieldByName("CLIENT_ID").SetValue(1);
        EXPECT_EQ(q.FieldByName("CLIENT_VAT_NO").AsString(), "BG222");
        EXPECT_EQ(q.FieldByName("CLIENT_ADDR").AsString(), "бул. Витоша 1");
        EXPECT_EQ(q.FieldByName("CLIENT_EMAIL").AsString(), "k@k.bg");
        // A typed new contact person is stored with the client.
        messages.Answer(mrYes);
        e.cbContactPerson->SetText("Иван Петров");
        // Called directly because, with no window shown, no focus change fires the exit handler.
        e.cbContactPersonExit();
        // The cargo row: from Sofia to Munich, 24 t.
        EXPECT_EQ(e.qLoads.State(), TDataSetState::Insert);
        e.qLoads.FieldByName("LOAD_COUNTRY").SetValue(1);
        e.qLoads.FieldByName("UNLOAD_COUNTRY").SetValue(2);
        e.qLoads.FieldByName("LOAD_GROSS_WEIGHT").SetValue(24000);
        e.qLoads.FieldByName("DEADLINE").SetValue(QDate(2026, 3, 20));
        e.qLoads.FieldByName("LOAD_DESCRIPTION").SetValue("Машини");
        q.FieldByName("PRICE").SetValue(1234.5);
        // The typed phone goes back to the client's file.
        q.FieldByName("CLIENT_PHONE").SetValue("02 111");
        // Second queued answer, for the question asked before the phone is written back to the
        // client.
        messages.Answer(mrYes);
        e.actnSaveClient->trigger();
        EXPECT_EQ(str("select TEXT from CONTACTINFO where CONTACT_ID = 1 and CONTACTINFO_TYPE_ID = 1"), "02 111");
        EXPECT_EQ(str("select IDENT_NUM_LAW from CLIENTS where ID = 1"), "BG222");
        // Saving succeeds, and returning mrOk lets the list reposition on the new document.
        EXPECT_TRUE(e.Save());
        return int(mrOk);
    };
    l.actnInsertExecute();
    EXPECT_TRUE(messages.Texts().filter("Това лице").size() == 1) << messages.Texts().join("|").toStdString();
    ASSERT_GT(id, 0);
    // The weight of 24000 is stored as 24, and country ids 1 and 2 come back as the codes BG-DE.
    EXPECT_EQ(str(QStringLiteral("select CONF_NO || '/' || IS_CONTRACT || '/' || STATUS || '/' || LOAD_CODE || '-' || "
                                 "UNLOAD_CODE || '/' || cast(LOAD_WEIGHT as integer) || '/' || DEADLINE || '/' || LOAD_DESCRIPTION "
                                 "from RFQ_CONFIRM where ID = %1")
                      .arg(id)),
              "1/0/0/BG-DE/24/2026-03-20/Машини");
    EXPECT_EQ(str(QStringLiteral("select PERSON from CLIENT_CONTACTORS where ID = (select CLIENT_CONTACTOR_ID from "
                                 "RFQ_CONFIRM where ID = %1)")
                      .arg(id)),
              "Иван Петров");
    // The cargo row is stored against the confirmation as its prime row, with RFQ_ID 0.
    EXPECT_EQ(integer(QStringLiteral("select count(*) from RFQ_LOADS where RFQ_ADDRESS_ID = %1 and PRIME = 1 and RFQ_ID "
                                     "= 0 and LOAD_CODE = 'BG'")
                          .arg(id)),
              1);
    EXPECT_EQ(l.qRFQConf.FieldByName("ID").AsInteger(), id);
}

TEST_F(ClientDocEditor, RefusalsSaveNothingAndKeepWhatWasTyped)
{
    addConfirmation(40, 7);
    // The duplicate check looks at confirmations only, so contract 41 with number 7 does not
    // trigger it.
    addConfirmation(41, 7, 1);  // a contract of the same number does not count
    auto &l = Open(conf);
    struct Case {
        const char *name;
        std::function<void(TDataSet &)> set;
        QString expected;
    };
    // An empty expected text accepts any non-empty message, because that refusal's text comes from
    // the database.
    const std::vector<Case> cases = {
        {"no client", [](TDataSet &) {}, "Полето \"Клиент\" трябва да бъдe попълнено!"},
        {"number of another confirmation",
         [](TDataSet &q) {
             q.FieldByName("CLIENT_ID").SetValue(1);
             q.FieldByName("CONF_NO").SetValue(7);
         },
         "Повтарящ се номер на Потвърждение!"},
        // Text the database's code page cannot hold: refused by the database, shown, nothing stored.
        {"text outside Windows-1251",
         [](TDataSet &q) {
             q.FieldByName("CLIENT_ID").SetValue(1);
             q.FieldByName("ARRANGEMENTS").SetValue(QStringLiteral("Плащане 日本"));
         },
         QString()},
    };
    for (const Case &c : cases) {
        TMessageRecorder messages;
        l.onEditor = [&](TfrmEditClientDoc &e) {
            e.FormShow();
            c.set(*e.DataSet());
            EXPECT_FALSE(e.SaveFirst()) << c.name;
            // The refusal may appear as a balloon on the field or as a dialog message; the balloon
            // is checked first.
            const QString shown = e.Balloon() ? e.Balloon()->Text() : messages.Count() ? messages.Last().Text : QString();
            if (c.expected.isEmpty())
                EXPECT_FALSE(shown.isEmpty()) << c.name;
            else
                EXPECT_EQ(shown, c.expected) << c.name;
            // Still in Insert: the typed values stay in the form after a refusal.
            EXPECT_EQ(e.DataSet()->State(), TDataSetState::Insert) << c.name;
            // Answers the discard question that reject asks before the editor closes.
            messages.Answer(mrYes);  // give up the changes
            e.reject();
            return int(mrCancel);
        };
        l.actnInsertExecute();
        EXPECT_EQ(integer("select count(*) from RFQ_CONFIRM"), 2) << c.name;
        // Only the two seeded cargo rows remain, so closing removed the editor's inserted cargo
        // row.
        EXPECT_EQ(integer("select count(*) from RFQ_LOADS where RFQ_ID = 0"), 2) << c.name;  // the close check
    }
    // A contract's period that ends before it starts.
    TMessageRecorder messages;
    auto &k = Open(contracts);
    k.onEditor = [&](TfrmEditClientDoc &e) {
        e.FormShow();
        TDataSet &q = *e.DataSet();
        q.FieldByName("CLIENT_ID").SetValue(1);
        // Contract numbers count apart from confirmation numbers: contract 41 holds 7, so the next
        // contract gets 8.
        EXPECT_EQ(q.FieldByName("CONF_NO").AsInteger(), 8);  // contracts are numbered apart
        q.FieldByName("START_DATE").SetValue(QDate(2026, 5, 1));
        q.FieldByName("END_DATE").SetValue(QDate(2026, 4, 1));
        EXPECT_FALSE(e.SaveFirst());
        return int(mrCancel);
    };
    k.actnInsertExecute();
    EXPECT_EQ(messages.Texts(), QStringList{"Началната дата на периода е след крайната!"});
    EXPECT_EQ(integer("select count(*) from RFQ_CONFIRM"), 2);
}

TEST_F(ClientDocEditor, DealByNumberLinksOnceAndRefusesWhatIsNoFreeDeal)
{
    addConfirmation(40, 7);
    // Load 302 is already linked to another document, so its deal number counts as taken.
    dm.ExecSQL("update RFQ_LOADS set RFQ_ADDRESS_ID = 99, STATUS = 1 where ID = 302");  // linked elsewhere
    dm.IBTransaction.CommitRetaining();
    auto &l = Open(conf);
    struct Case {
        const char *typed;
        bool links;
    };
    // Empty, taken and quoted inputs must match no free deal; surrounding spaces are trimmed
    // before the lookup, so the last case links 125A-01.
    for (const Case &c : {Case{"", false}, Case{"125A-02", false}, Case{"x' or '1'='1", false},
                          Case{"  125A-01 ", true}}) {
        TMessageRecorder messages;
        Edit(l, 40, [&](TfrmEditClientDoc &e) {
            auto &ed = static_cast<TfrmEditRFQConf &>(e);
            ed.ExecPickDeal = Typing(QString::fromUtf8(c.typed));
            EXPECT_TRUE(ed.actnAddDeal->isEnabled());
            ed.actnAddDeal->trigger();
            if (c.links) {
                EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("|").toStdString();
                EXPECT_EQ(e.DataSet()->FieldByName("DEAL_NO").AsString(), "125A-01");
                // Linking moves the document to the documentation status and disables the action,
                // so a confirmation takes only one deal.
                EXPECT_EQ(e.lblStatus->text(), "СТАТУС: Документация");
                EXPECT_FALSE(ed.actnAddDeal->isEnabled());
            } else {
                EXPECT_EQ(messages.Texts(), QStringList{"Невалиден номер на сделка!"}) << c.typed;
            }
        });
        // The cases run in order, and only the last one links, so the count stays 0 until then.
        EXPECT_EQ(integer("select count(*) from RFQ_LOADS where RFQ_ADDRESS_ID = 40 and RFQ_ID > 0"), c.links ? 1 : 0)
            << c.typed;
    }
    // The confirmation takes the deal's number and date, and both the load and the request move to
    // status 1.
    EXPECT_EQ(str("select STATUS || '/' || DEAL_NO || '/' || DEAL_DATE from RFQ_CONFIRM where ID = 40"),
              "1/125A-01/2026-03-02");
    EXPECT_EQ(str("select STATUS || '/' || RFQ_ADDRESS_ID from RFQ_LOADS where ID = 301"), "1/40");
    EXPECT_EQ(integer("select STATUS from RFQ where ID = 125"), 1);
    EXPECT_EQ(integer("select count(*) from RFQ_INVOICES where RFQ_LOADS_ID = 301"), 1);  // the deal's client entry
    // The two loads at status 1 are 301, just linked, and 302, linked elsewhere.
    EXPECT_EQ(integer("select count(*) from RFQ_LOADS where STATUS = 1"), 2);           // no other load touched
}

TEST_F(ClientDocEditor, StornoCancelsTheDealAndTheRequestOnlyWhenTheQuestionSaysSo)
{
    struct Case {
        const char *stornoFull;
        int requestStatus;
        const char *requestSentence;
    };
    // With storno.full at "0" the request keeps status 1; at "1" it goes to 4 and the question
    // gains a sentence naming it.
    for (const Case &c : {Case{"0", 1, ""}, Case{"1", 4, "\r\nзаявка № 125A също ще бъде сторниранa."}}) {
        // Each round restores the state, since the previous round's storno changed the statuses.
        dm.ExecSQL("delete from RFQ_CONFIRM");
        dm.ExecSQL("delete from RFQ_LOADS where RFQ_ID = 0");
        dm.ExecSQL("update RFQ_LOADS set STATUS = 1, RFQ_ADDRESS_ID = 40 where ID = 301");
        dm.ExecSQL("update RFQ set STATUS = 1 where ID = 125");
        dm.SetConfigValue("storno.full", c.stornoFull);
        addConfirmation(40, 7);
        dm.ExecSQL("update RFQ_CONFIRM set STATUS = 1, DEAL_NO = '125A-01' where ID = 40");
        dm.IBTransaction.CommitRetaining();
        TMessageRecorder messages;
        auto &l = Open(conf);
        Edit(l, 40, [&](TfrmEditClientDoc &e) {
            auto &ed = static_cast<TfrmEditRFQConf &>(e);
            ASSERT_TRUE(ed.actnUndoRFQ->isEnabled());
            // The yes answer must be queued before the trigger, because the question is asked
            // during it.
            messages.Answer(mrYes);
            ed.actnUndoRFQ->trigger();
            EXPECT_EQ(e.lblStatus->text(), "СТАТУС: Сторнирана");
            EXPECT_FALSE(ed.actnUndoRFQ->isEnabled());
        });
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.Last().Text, QStringLiteral("Сторниране на потвърждение № 7.\r\nСвързана сделка № 125A-01 също "
                                                       "ще бъде сторнирана.") +
                                            QString::fromUtf8(c.requestSentence) +
                                            QStringLiteral("\r\n\r\nЖелаете ли да продължите?"));
        EXPECT_EQ(integer("select STATUS from RFQ_CONFIRM where ID = 40"), 4) << c.stornoFull;
        EXPECT_EQ(integer("select STATUS from RFQ_LOADS where ID = 301"), 4) << c.stornoFull;
        EXPECT_EQ(integer("select STATUS from RFQ where ID = 125"), c.requestStatus) << c.stornoFull;
        // Load 302 shares the request but not the deal, so it keeps its status.
        EXPECT_EQ(integer("select STATUS from RFQ_LOADS where ID = 302"), 0) << c.stornoFull;
    }
}

TEST_F(ClientDocEditor, CopyIsANewPendingConfirmationShownInTheEditor)
{
    addConfirmation(40, 7);
    addConfirmation(41, 9);
    // The source is sent and linked; the copy must carry neither flag.
    dm.ExecSQL("update RFQ_CONFIRM set CL_SEND_CONFIRM = 1, STATUS = 1, DEAL_NO = '5-01' where ID = 40");
    dm.IBTransaction.CommitRetaining();
    TMessageRecorder messages;
    auto &l = Open(conf);
    int copy = 0;
    Edit(l, 40, [&](TfrmEditClientDoc &e) {
        e.actnCopy->trigger();
        copy = e.DocumentId();
        EXPECT_NE(copy, 40);
        // The copy takes the next number after the highest stored confirmation, 9, giving 10.
        EXPECT_EQ(e.DataSet()->FieldByName("CONF_NO").AsInteger(), 10);
        EXPECT_EQ(e.lblStatus->text(), "СТАТУС: Висяща");
        EXPECT_EQ(e.qLoads.FieldByName("LOAD_DESCRIPTION").AsString(), "Палети");
    });
    EXPECT_EQ(messages.Texts(), QStringList{"Документа е копиран успешно!"});
    EXPECT_EQ(str(QStringLiteral("select CONF_NO || '/' || STATUS || '/' || CL_SEND_CONFIRM || '/' || "
                                 "coalesce(DEAL_NO, '-') || '/' || CONF_DATE from RFQ_CONFIRM where ID = %1")
                      .arg(copy)),
              "10/0/0/-/2026-03-10");
    // The copy gets its own cargo row rather than sharing the source's.
    EXPECT_EQ(integer(QStringLiteral("select count(*) from RFQ_LOADS where RFQ_ADDRESS_ID = %1 and RFQ_ID = 0").arg(copy)),
              1);
}

TEST_F(ClientDocEditor, NewConfirmationFromARequestLoadThroughTheNamedValues)
{
    // As the request editor asks for it: the load 125A-01 of request 125.
    addConfirmation(40, 7);  // linked: a picker does not offer it
    dm.ExecSQL("update RFQ_CONFIRM set STATUS = 1, DEAL_NO = '9-01' where ID = 40");
    dm.IBTransaction.CommitRetaining();
    auto &l = Open(conf);
    // Named values that ReadPickerRequest reads; they are put again before the second run because
    // reading removes at least PRIME_CARGO.
    auto put = [] {
        PutGlobalValue("RFQ_CONF::SHOWCMD", "NEW");
        PutGlobalValue("RFQ_CONF::PRIME_CARGO", 301);
        PutGlobalValue("RFQ_CONF::PRIME_RFQ", 125);
        PutGlobalValue("RFQ_CONF::RETURN_SELECTION", "1");
        PutGlobalValue("RFQ_CONF::ONLY_UNLINKED", "125A-01");
    };
    // First the editor is closed unsaved: the load is no cargo row any more.
    put();
    TMessageRecorder messages;
    l.onEditor = [&](TfrmEditClientDoc &e) {
        e.FormShow();
        // The editor's cargo is the request's load 301 itself, marked prime while the editor is
        // open.
        EXPECT_EQ(e.qLoads.RecordCount(), 1);
        EXPECT_EQ(e.qLoads.FieldByName("ID").AsInteger(), 301);
        EXPECT_EQ(integer("select PRIME from RFQ_LOADS where ID = 301"), 1);
        messages.Answer(mrYes);  // give up the changes
        e.reject();
        return int(mrCancel);
    };
    l.ReadPickerRequest();
    EXPECT_FALSE(l.Picked);
    // Cancelling returns load 301 to PRIME 0 and leaves four loads: the three of request 125 plus
    // row 9040.
    EXPECT_EQ(integer("select PRIME from RFQ_LOADS where ID = 301"), 0);
    EXPECT_EQ(integer("select count(*) from RFQ_LOADS"), 4);

    // Then saved: number from the deal, the request's vehicle, the load as cargo.
    conf.reset();
    auto &picker = Open(conf);
    put();
    int id = 0;
    picker.onEditor = [&](TfrmEditClientDoc &e) {
        e.FormShow();
        TDataSet &q = *e.DataSet();
        id = e.DocumentId();
        // The number is expected from the deal 125A-01, not as the next free number.
        EXPECT_EQ(q.FieldByName("CONF_NO").AsInteger(), 12501);
        // The vehicle fields come from request 125 as set up in SetUp.
        EXPECT_EQ(q.FieldByName("TRUCK_REGISTRATION").AsString(), "CA 1234");
        EXPECT_EQ(q.FieldByName("TRANSPORT_TYPE").AsString(), "комплектен товар");
        EXPECT_EQ(e.qLoads.FieldByName("ID").AsInteger(), 301);
        q.FieldByName("CLIENT_ID").SetValue(1);
        EXPECT_TRUE(e.Save());
        return int(mrOk);
    };
    picker.ReadPickerRequest();
    EXPECT_TRUE(picker.Picked);
    EXPECT_EQ(picker.CurrentKey().toInt(), id);
    EXPECT_EQ(picker.OnlyUnlinked, "125A-01");
    EXPECT_EQ(picker.qRFQConf.RecordCount(), 1);  // the new one, not the linked one
    // The cargo id goes to the first editor only and is then cleared.
    EXPECT_EQ(picker.PrimeCargo, 0);  // handed to the first editor only
    // Load 301 stays with request 125 and is not moved under the confirmation.
    EXPECT_EQ(str("select PRIME || '/' || RFQ_ID || '/' || RFQ_ADDRESS_ID from RFQ_LOADS where ID = 301"), "1/125/0");
    EXPECT_EQ(integer(QStringLiteral("select LOAD_WEIGHT from RFQ_CONFIRM where ID = %1").arg(id)), 24);
    EXPECT_EQ(integer("select count(*) from RFQ_LOADS"), 4);  // no cargo row of its own
    EXPECT_FALSE(GlobalValues().Contains("RFQ_CONF::PRIME_CARGO"));
}

TEST_F(ClientDocEditor, PreviewPrintsTheConfirmationInTheClientsLanguage)
{
    addConfirmation(40, 7);
    dm.ExecSQL("update RFQ_CONFIRM set PRICE = 1234.5, CLIENT_ADDR2 = 'п.к. 9' where ID = 40");
    dm.ExecSQL("insert into CLIENTS (ID, NAME, CLIENT_BGINT_TYPE) values (2, 'Kunde GmbH', 2)");
    dm.IBTransaction.CommitRetaining();
    // The new client is loaded into the lookup cache so the editor can resolve client 2.
    dm.RefreshLookup(2);
    // Records each report run with its values instead of printing.
    documents::TReportRecorder reports;
    TMessageRecorder messages;
    auto &l = Open(conf);
    Edit(l, 40, [&](TfrmEditClientDoc &e) {
        // With the e-mail action disabled, the first preview asks nothing afterwards.
        EXPECT_FALSE(e.actnEmail->isEnabled());  // no e-mail dialog: no question after the print
        e.actnPreview->trigger();
        ASSERT_EQ(reports.Count(), 1);
        EXPECT_EQ(reports.Last().Name(), "ClientConfirmationBG");
        EXPECT_EQ(reports.Last().Value("RFQ_NUMBER"), "7");
        EXPECT_EQ(reports.Last().Value("CLIENT_ADDR"), "п.к. 9");
        EXPECT_EQ(reports.Last().Value("CLIENT_MOBILE"), "0899 6");
        // Dated in 2026: the national freight is in euro.
        EXPECT_EQ(reports.Last().Value("DUE"), "1234.50 EUR");
        EXPECT_EQ(reports.Last().Value("PRICE_LITERAL"), "хиляда двеста тридесет и четири евро и 50 евроцента");
        EXPECT_EQ(reports.Last().Value("CARGO"), " \r\nПалети");

        // A foreign client: the English form, then the e-mail question.
        std::vector<TRequestEmail> mails;
        RequestEmailSender() = [&mails](QWidget *, const TRequestEmail &m) {
            mails.push_back(m);
            return true;
        };
        // CLIENT_BGINT_TYPE 2 makes client 2 foreign, so the next preview uses the English report.
        e.DataSet()->FieldByName("CLIENT_ID").SetValue(2);
        EXPECT_TRUE(e.IsForeign());
        // Queued answer to the e-mail question that follows the foreign preview.
        messages.Answer(mrOk);
        e.actnPreview->trigger();
        ASSERT_EQ(reports.Count(), 2);
        EXPECT_EQ(reports.Last().Name(), "ClientConfirmationEN");
        ASSERT_EQ(mails.size(), 1u);
        EXPECT_EQ(mails[0].subject, "Потвърждение 7");
    });
    // Exactly one question was asked in the whole edit, after the second preview.
    EXPECT_EQ(messages.Texts(), QStringList{"Желаете ли да изпратите документа по e-mail ?"});
    // The sending was recorded, and the changed client was stored with it.
    EXPECT_EQ(str("select CL_SEND_CONFIRM || '/' || RFQ_CLCONFSEND_ID || '/' || CLIENT_ID from RFQ_CONFIRM where ID = 40"),
              "1/1/2");
    EXPECT_TRUE(GlobalValues().Names().filter(QRegularExpression("^CC:")).isEmpty());
}

// A 2026 confirmation names the euro in its freight box; its date does not
// cross back into 2025 while it has a freight or its deal an expected entry.
TEST_F(ClientDocEditor, DateMoveAcrossTheChangeoverIsRefusedWhileThereIsMoney)
{
    addConfirmation(40, 7);
    TMessageRecorder messages;
    auto &l = Open(conf);
    Edit(l, 40, [&](TfrmEditClientDoc &e) {
        TDataSet &q = *e.DataSet();
        // The document is dated 2026, so the freight box labels are in euro.
        EXPECT_EQ(e.Freight->lblNet->text(), "Сума НЕТО евро");
        EXPECT_EQ(e.Freight->lblRate->text(), "Курс (евро за 1)");
        TField &date = q.FieldByName("CONF_DATE");
        // The stored price of 1500 blocks the move: the value snaps back and one refusal is shown.
        date.SetValue(QDate(2025, 12, 31));  // the freight of 1500 is in euro
        EXPECT_EQ(date.AsDate(), QDate(2026, 3, 1));
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.Last().Text, DateMoveRefusal(QDate(2026, 3, 1), QDate(2025, 12, 31), true));
        // Any date in 2026 is accepted.
        date.SetValue(QDate(2026, 1, 1));  // the same side
        EXPECT_EQ(date.AsDate(), QDate(2026, 1, 1));

        q.FieldByName("PRICE").Clear();
        // With the price cleared, an entry against cargo row 9040 (document 40 plus 9000) still
        // blocks the move.
        dm.ExecSQL("insert into RFQ_INVOICES (ID, IO_TYPE, RFQ_ID, RFQ_LOADS_ID, AMT, AMT_BG, CURRENCY) "
                   "values (1, 1, 0, 9040, 10, 10, 2)");
        date.SetValue(QDate(2025, 12, 31));
        EXPECT_EQ(date.AsDate(), QDate(2026, 1, 1));
        EXPECT_EQ(messages.Count(), 2);
        dm.ExecSQL("delete from RFQ_INVOICES");
        // With neither freight nor entry, the date moves into 2025.
        date.SetValue(QDate(2025, 12, 31));  // nothing in it: moves, and the box says leva
        EXPECT_EQ(date.AsDate(), QDate(2025, 12, 31));
        EXPECT_EQ(messages.Count(), 2);
        EXPECT_EQ(e.Freight->lblNet->text(), "Сума НЕТО лв.");
    });
}

TEST_F(ClientDocEditor, ContractCountsItsLinkedDealsAndIsClosed)
{
    addConfirmation(50, 3, 1);
    // Agreed: 10 runs and 240 t, with none used yet.
    dm.ExecSQL("update RFQ_CONFIRM set TOTAL_DEALS = 10, TOTAL_WEIGHT = 240, COUNT_DEALS = 0, COUNT_WEIGHT = 0, "
               "START_DATE = '2026-01-15', END_DATE = '2026-03-14' where ID = 50");
    // Gives request 125 the price that yields the carrier freight below.
    dm.ExecSQL("update RFQ set PRICE = 1000 where ID = 125");
    dm.IBTransaction.CommitRetaining();
    TMessageRecorder messages;
    auto &l = Open(contracts);
    Edit(l, 50, [&](TfrmEditClientDoc &e) {
        auto &ed = static_cast<TfrmEditRFQContract &>(e);
        EXPECT_EQ(ed.objectName(), "frmEditRFQContract");
        EXPECT_EQ(ed.lblRunsLeft->text(), "10");
        // All three deals of request 125 are free here, so each link succeeds.
        for (const char *deal : {"125A-01", "125A-02", "125A-03"}) {
            ed.ExecPickDeal = Typing(QString::fromUtf8(deal));
            ed.actnAddDeal->trigger();
        }
        EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("|").toStdString();
        EXPECT_EQ(ed.qList.RecordCount(), 3);
        EXPECT_EQ(ed.gridList->Model()->CellText(0, 1), "125A-01");
        EXPECT_EQ(ed.gridList->Model()->CellText(2, 0), "3");
        EXPECT_EQ(ed.gridList->Model()->CellText(2, 4), "Недок.");
        const QStringList shown = {ed.lblRunsAgreed->text(),    ed.lblRunsUsed->text(),    ed.lblRunsLeft->text(),
                                   ed.lblTonnesAgreed->text(),  ed.lblTonnesUsed->text(),  ed.lblTonnesLeft->text(),
                                   ed.lblFreightAgreed->text(), ed.lblFreightUsed->text(), ed.lblFreightLeft->text()};
        // Three runs of 24 t are used: 72 of 240 t, leaving 168. The freight is 10 × 1500 = 15000
        // agreed and 3 × 1500 = 4500 used, leaving 10500.
        EXPECT_EQ(shown, (QStringList{"10", "3", "7", "240", "72", "168", "15000.00", "4500.00", "10500.00"}));
        EXPECT_EQ(ed.lblCarrierFreight->text(), "3000.00");
        // The profit is 4500 in used freight minus 3000 in carrier freight.
        EXPECT_EQ(ed.lblProfit->text(), "1500.00");
        // A second link of a linked deal is refused.
        ed.ExecPickDeal = Typing("125A-01");
        ed.actnAddDeal->trigger();
        // 125A-01 is already linked, so it counts as no free deal.
        EXPECT_EQ(messages.Texts(), QStringList{"Невалиден номер на сделка!"});

        // Queued answer to the closing question.
        messages.Answer(mrYes);
        ed.actnComplete->trigger();
        EXPECT_EQ(ed.lblStatus->text(), "СТАТУС: Приключен");
        EXPECT_FALSE(ed.actnAddDeal->isEnabled());
    });
    EXPECT_EQ(messages.Texts().last(), "Наистина ли желаете да отбележите този договор като приключен?");
    // The closed contract stores status 2 along with the final counts of 3 deals and 72 t.
    EXPECT_EQ(str("select STATUS || '/' || COUNT_DEALS || '/' || cast(COUNT_WEIGHT as integer) from RFQ_CONFIRM where ID = 50"),
              "2/3/72");
    EXPECT_EQ(integer("select count(*) from RFQ_LOADS where RFQ_ADDRESS_ID = 50 and STATUS = 1 and RFQ_ID = 125"), 3);
}

}  // namespace
