// The client document of a load from the request editor, headless: the link
// menu's enabling by the load's link, each flow against documents inserted
// directly (the hook answers with their keys), the guard's refusal, a closed
// picker and a user without the orders right; and the lists the program
// opens for it in pick mode.

#include "framework/forms/globalvalues.h"
#include "framework/forms/messagerecorder.h"
#include "framework/lists/edit_form.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "orders/client_doc_lists.h"
#include "orders/client_doc_pick.h"
#include "orders/deal_links.h"
#include "orders/edit_query_form.h"
#include "orders/load_block.h"
#include "orders/load_link_menu.h"
#include "orders/load_pages.h"
#include "orders/request_dataset.h"
#include "orders/request_list_rules.h"
#include "request_editor_fixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

// Tests the link between a request's load and a client document, either a confirmation or a
// contract, through the request editor's link menu. It also tests the document lists that
// PickClientDocument opens. The LinkMenu fixture builds request 700 with two loads and four
// documents and opens the editor on one load. It replaces the ClientDocuments hook with one that
// records each call as an Asked and answers a fixed document key, so no real list opens. state and
// document read the stored results back as slash-joined strings, and enabled lists the menu's
// active items. PickDocument then runs the real lists in pick mode, checking the global values
// they receive and that none remain afterwards.
struct Asked {
    TLoadDocCommand command;
    int load, doc;
    bool operator==(const Asked &) const = default;
};

// The hook's fixed answer stands in for the document key a user would pick in the list.
class LinkMenu : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Settings are created after the base setup and destroyed before the base teardown.
        CreateAppSettings(dir.filePath("test.xdb"));
        SetupRequestDataSet(qRFQ, dm);
        // Every post of the request runs AfterRequestPosted with the request's ID.
        qRFQ.AfterPost = [this](TDataSet &q) { AfterRequestPosted(dm, q.FieldByName("ID").AsInteger()); };
        // Request 700 (no vehicle) with loads 7001 (no places, 24 t) and 7002.
        addRequest(700, 77, "");
        // The last two arguments add column names and values to the insert, so load 7001 also gets
        // a deal number, a date and a gross weight of 24000.
        addLoad(7001, 700, 0, 1, ", DEAL_NO, DEAL_DATE, LOAD_GROSS_WEIGHT", ", '77-01', '2026-03-01', 24000");
        addLoad(7002, 700, 0, 2, ", DEAL_NO, DEAL_DATE", ", '77-02', '2026-03-01'");
        // Confirmation 50 (free, with its own cargo row 5001), 51 (taken),
        // 52 (IS_CONTRACT empty, free); contract 60.
        addDocument(50, 12, "0", 0);
        addDocument(51, 13, "0", 1);
        addDocument(52, 14, "null", 0);
        addDocument(60, 3, "1", 0);
        // Load 5001 belongs to no request (RFQ_ID 0) and is the prime row of document 50. Picking
        // document 50 copies this row's places and cargo into the load.
        dm.ExecSQL("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, LOAD_NUMBER, STATUS, LOAD_COUNTRY, "
                   "LOAD_CITY, LOAD_ADDRESS, UNLOAD_COUNTRY, UNLOAD_CITY, LOAD_DESCRIPTION) values (5001, 0, 50, 1, 1, "
                   "0, 1, 1, 'бул. Витоша 1', 2, 2, 'Машини')");
        // Committed so the editor's own queries see the rows.
        dm.IBTransaction.CommitRetaining();
    }
    void TearDown() override
    {
        ed.reset();
        DestroyAppSettings();
        EditorFixture::TearDown();
    }
    // isContract is pasted as SQL text, so "null" stores a null IS_CONTRACT. Every document gets
    // the same price, vehicle and transport values.
    void addDocument(int id, int no, const char *isContract, int status)
    {
        dm.ExecSQL(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, IS_CONTRACT, STATUS, PRICE, "
                                  "WITH_VAT, TRUCK_TYPE_ID, TRUCK_REGISTRATION, TRAILER_REGISTRATION, TRANSPORT_TYPE, "
                                  "TRUCK_EQUIPMENT) values (%1, 1, %2, %3, %4, 100, 1, 1, 'CB1111', 'CB2222', "
                                  "'Международен', 'GPS')")
                       .arg(id)
                       .arg(no)
                       .arg(QLatin1String(isContract))
                       .arg(status));
    }
    // The editor on request 700, on its load `load`, the hook answering doc.
    TfrmEditQuery2 &Open(int load = 7001, int answer = 0)
    {
        // Open can run more than once in a test: assigning a new editor to ed destroys the
        // previous one.
        qRFQ.Open();
        EXPECT_TRUE(qRFQ.Locate("ID", 700));
        qRFQ.Edit();
        ed = std::make_unique<TfrmEditQuery2>(nullptr, dm);
        ed->SetDataSet(&qRFQ);
        ed->FormShow();
        EXPECT_TRUE(ed->qLoads.Locate("ID", load));
        // The hook also checks that the editor passes itself as the owner. It records command,
        // load and document in call order.
        ed->LinkMenu->ClientDocuments = [this, answer](TfrmBaseForm &owner, TLoadDocCommand c, int l, int d) {
            EXPECT_EQ(&owner, ed.get());
            asked.push_back({c, l, d});
            return answer;
        };
        // Run after the hook is set, because every item is disabled while the hook is null.
        ed->LinkMenu->UpdateActions();
        return *ed;
    }
    // "load status/document/request status" as stored.
    QString state(int load)
    {
        // For example, '1/50/1' means load status 1, linked to document 50, with request status 1;
        // an unlinked load of a new request reads '0/0/0'.
        return str(QStringLiteral("select l.STATUS || '/' || l.RFQ_ADDRESS_ID || '/' || r.STATUS from RFQ_LOADS l "
                                  "join RFQ r on r.ID = l.RFQ_ID where l.ID = %1")
                       .arg(load));
    }
    QString document(int id)
    {
        // A null DEAL_NO shows as '-', and the weight has two decimals, so contract 60 after
        // counting a 12500 load reads '0/-/1/12.50'.
        return str(QStringLiteral("select STATUS || '/' || coalesce(DEAL_NO, '-') || '/' || coalesce(COUNT_DEALS, 0) "
                                  "|| '/' || cast(coalesce(COUNT_WEIGHT, 0) as numeric(9, 2)) from RFQ_CONFIRM where ID = %1")
                       .arg(id));
    }
    QStringList enabled()
    {
        // Separators and disabled actions are left out, and the rest keep their menu order.
        QStringList names;
        for (QAction *a : ed->LinkMenu->mnuConfirmation->actions())
            if (!a->isSeparator() && a->isEnabled())
                names << a->text();
        return names;
    }

    QTemporaryDir dir;
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(10, 0))};
    TDataSet qRFQ;
    std::unique_ptr<TfrmEditQuery2> ed;
    std::vector<Asked> asked;
    TMessageRecorder messages;
};

TEST_F(LinkMenu, ItemsFollowTheLoadsLinkAndStayDisabledWithoutTheHook)
{
    // Three loads cover three cases: 7001 is free, 7002 is linked to document 52, whose
    // IS_CONTRACT is null, and 7003 is linked to contract 60.
    dm.ExecSQL("update RFQ_LOADS set RFQ_ADDRESS_ID = 52, STATUS = 1 where ID = 7002");
    addLoad(7003, 700, 0, 3);
    dm.ExecSQL("update RFQ_LOADS set RFQ_ADDRESS_ID = 60, STATUS = 1 where ID = 7003");
    dm.IBTransaction.CommitRetaining();
    TfrmEditQuery2 &e = Open();
    TLoadLinkMenu &m = *e.LinkMenu;
    const QStringList free{"Ново потвърждение", "Избор на потвърждение", "Връзка към Договор"};
    struct Case {
        int load;
        QStringList items;
        QString button;
    };
    // The button shows the document's letter and its number padded to five digits: CONF_NO 14 of
    // document 52 gives П-00014, and CONF_NO 3 of document 60 gives Д-00003.
    for (const Case &c : {Case{7001, free, "Потвърждение"},
                          // A document without IS_CONTRACT is a confirmation.
                          Case{7002, {"Потвърждение"}, "П-00014"}, Case{7003, {"Договор"}, "Д-00003"}}) {
        ASSERT_TRUE(e.qLoads.Locate("ID", c.load));
        EXPECT_EQ(enabled(), c.items) << c.load;
        EXPECT_EQ(m.btnConfirmation->text(), c.button) << c.load;
    }
    // Annex 2 has no load: its items are off.
    for (QAction *a : m.mnuConfirmationR->actions())
        EXPECT_TRUE(a->isSeparator() || !a->isEnabled()) << a->objectName().toStdString();

    // Without the hook even the free load has no enabled item, and the button turns off.
    m.ClientDocuments = nullptr;
    ASSERT_TRUE(e.qLoads.Locate("ID", 7001));
    m.UpdateActions();
    EXPECT_TRUE(enabled().isEmpty());
    EXPECT_FALSE(m.btnConfirmation->isEnabled());
}

TEST_F(LinkMenu, PickedConfirmationLinksTheLoadAndFillsTheVehicleAndTheMissingPlaces)
{
    TfrmEditQuery2 &e = Open(7001, 50);
    PutGlobalValue("RFQ_CONF::PRIME_CARGO", 7001);  // left by the list: cleared at the end
    // The hook answers 50, so the pick links load 7001, copies the document's vehicle, and copies
    // load 5001's places and cargo.
    e.LinkMenu->actnPickConfirmation->trigger();

    EXPECT_EQ(asked, (std::vector<Asked>{{TLoadDocCommand::PickConfirmation, 7001, 0}}));
    EXPECT_EQ(state(7001), "1/50/1");
    // Document 50 takes the load's deal number 77-01 and status 1. Its count and weight stay 0,
    // unlike the contract in the next test.
    EXPECT_EQ(document(50), "1/77-01/0/0.00");
    EXPECT_EQ(qRFQ.FieldByName("STATUS").AsInteger(), 1);  // in the edited record too
    EXPECT_EQ(qRFQ.FieldByName("TRUCK_REGISTRATION").AsString(), "CB1111");
    EXPECT_EQ(str("select LOAD_ADDRESS || '/' || UNLOAD_CITY || '/' || LOAD_DESCRIPTION from RFQ_LOADS where ID = 7001"),
              "бул. Витоша 1/2/Машини");
    EXPECT_FALSE(GlobalValues().Contains("RFQ_CONF::PRIME_CARGO"));
    // The lists were re-read on the same load, which shows its document.
    EXPECT_EQ(e.qLoads.FieldByName("ID").AsInteger(), 7001);
    EXPECT_EQ(e.LinkMenu->btnConfirmation->text(), "П-00012");
    EXPECT_EQ(enabled(), QStringList{"Потвърждение"});
    // The link also leaves exactly one invoice row of IO type 1 for the load.
    EXPECT_EQ(integer("select count(*) from RFQ_INVOICES where IO_TYPE = 1 and RFQ_LOADS_ID = 7001"), 1);

    // "Потвърждение" opens the linked document.
    asked.clear();
    e.LinkMenu->actnEditConfirmation->trigger();
    EXPECT_EQ(asked, (std::vector<Asked>{{TLoadDocCommand::OpenConfirmation, 7001, 50}}));
    // The request saves over the status the link stored, with the vehicle.
    EXPECT_TRUE(e.Save());
    EXPECT_EQ(str("select STATUS || '/' || TRUCK_REGISTRATION from RFQ where ID = 700"), "1/CB1111");
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
}

TEST_F(LinkMenu, NewConfirmationSavesTheRequestFirst)
{
    TfrmEditQuery2 &e = Open(7002, 52);
    // This unsaved change must reach the table, which shows the request was posted before the hook
    // ran.
    qRFQ.FieldByName("ARRANGEMENTS").SetValue("уговорка");
    e.LinkMenu->actnNewConfirmation->trigger();
    // The hook is asked with document 0 because the load has no document yet.
    EXPECT_EQ(asked, (std::vector<Asked>{{TLoadDocCommand::NewConfirmation, 7002, 0}}));
    EXPECT_EQ(str("select ARRANGEMENTS from RFQ where ID = 700"), "уговорка");
    EXPECT_EQ(state(7002), "1/52/1");
    EXPECT_EQ(document(52), "1/77-02/0/0.00");
    // A new confirmation takes no cargo from elsewhere: only the pick fills.
    EXPECT_TRUE(dm.QueryValue("select LOAD_COUNTRY from RFQ_LOADS where ID = 7002").isNull());
}

TEST_F(LinkMenu, ContractLinkPostsThePendingLoadAndCountsIt)
{
    TfrmEditQuery2 &e = Open(7001, 60);
    qRFQ.FieldByName("ARRANGEMENTS").SetValue("уговорка");  // typed, not saved: the link keeps it
    // A new load left in insert mode; the contract link has to post it before linking.
    e.LoadPages->actnNewLoadExecute(0);
    ASSERT_EQ(e.qLoads.State(), TDataSetState::Insert);
    // The key is already set during insert, so it can be compared after the post.
    const int load = e.qLoads.FieldByName("ID").AsInteger();
    e.qLoads.FieldByName("LOAD_GROSS_WEIGHT").SetValue(12500);
    e.LinkMenu->actnPickContract->trigger();
    EXPECT_EQ(asked, (std::vector<Asked>{{TLoadDocCommand::PickContract, load, 0}}));
    EXPECT_EQ(state(load), "1/60/1");
    // The contract counts one deal and the weight 12500 as 12.50, while its status and deal number
    // stay unset.
    EXPECT_EQ(document(60), "0/-/1/12.50");
    EXPECT_EQ(e.qLoads.FieldByName("ID").AsInteger(), load);
    EXPECT_EQ(e.LinkMenu->btnConfirmation->text(), "Д-00003");
    asked.clear();
    e.LinkMenu->actnEditContract->trigger();
    EXPECT_EQ(asked, (std::vector<Asked>{{TLoadDocCommand::OpenContract, load, 60}}));
    EXPECT_EQ(qRFQ.FieldByName("STATUS").AsInteger(), 1);
    EXPECT_TRUE(e.Save());
    EXPECT_EQ(str("select STATUS || '/' || ARRANGEMENTS from RFQ where ID = 700"), "1/уговорка");
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
}

TEST_F(LinkMenu, ContractLinkOfANewRequestSavesItFirst)
{
    qRFQ.Open();
    // Append, NewRequestMark and FormShow together leave the first load in insert mode, as the
    // assertion below checks.
    qRFQ.Append();
    ed = std::make_unique<TfrmEditQuery2>(nullptr, dm);
    ed->SetDataSet(&qRFQ);
    ed->NewRequestMark = true;
    ed->FormShow();
    ed->LinkMenu->ClientDocuments = [](TfrmBaseForm &, TLoadDocCommand, int, int) { return 60; };
    ed->LinkMenu->UpdateActions();
    qRFQ.FieldByName("KARVONEL_ID").SetValue(1);
    ASSERT_EQ(ed->qLoads.State(), TDataSetState::Insert);  // the automatic first load
    const int load = ed->qLoads.FieldByName("ID").AsInteger();
    ed->LinkMenu->actnPickContract->trigger();
    // Stored with its status, so the linked load is not dropped as a draft's.
    EXPECT_EQ(state(load), "1/60/1");
    EXPECT_EQ(document(60), "0/-/1/0.00");
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
}

TEST_F(LinkMenu, TheLinkedDocumentOpensFromALockedRequest)
{
    // A one-way request in documentation, seen by a dispatcher: the page is
    // locked, the document button is not.
    dm.ExecSQL("update RFQ set DOC_TYPE = 0, STATUS = 1 where ID = 700");
    dm.ExecSQL("update RFQ_LOADS set RFQ_ADDRESS_ID = 52, STATUS = 1 where ID = 7001");
    dm.IBTransaction.CommitRetaining();
    // A non-admin user with per-user rights; only right 19 is granted to user 77.
    dm.IsAdmin = false;
    dm.UserBasedRights = true;
    dm.CurrentUserId = 77;
    dm.SetRight(77, 19, true);
    TfrmEditQuery2 &e = Open(7001);
    // ApplyLocks disables the request's fields and the document block, but the document button
    // stays enabled so the linked document can still be opened.
    e.ApplyLocks();
    EXPECT_FALSE(e.eTruckRegistration->isEnabled());
    EXPECT_FALSE(e.LoadPages->DocumentBlock->isEnabled());
    EXPECT_TRUE(e.LinkMenu->btnDocConfirmation->isEnabled());
    EXPECT_EQ(e.LinkMenu->btnDocConfirmation->text(), "П-00014");
    e.LinkMenu->actnEditConfirmation->trigger();
    EXPECT_EQ(asked, (std::vector<Asked>{{TLoadDocCommand::OpenConfirmation, 7001, 52}}));
}

TEST_F(LinkMenu, RefusalsAClosedPickerAndAMissingRightChangeNothing)
{
    // The document was taken at another station: the guard's message.
    TfrmEditQuery2 &e = Open(7001, 51);
    e.LinkMenu->actnPickConfirmation->trigger();
    // Exactly one message, and nothing changed: the load stays unlinked, document 51 keeps status
    // 1 without a deal number, and all three free items remain.
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Text, "Вече има свързана сделка!");
    EXPECT_EQ(state(7001), "0/0/0");
    EXPECT_EQ(document(51), "1/-/0/0.00");
    EXPECT_EQ(qRFQ.FieldByName("STATUS").AsInteger(), 0);
    EXPECT_EQ(enabled().size(), 3);

    // Closed without a choice.
    Open(7001, 0).LinkMenu->actnPickContract->trigger();
    EXPECT_EQ(state(7001), "0/0/0");
    EXPECT_EQ(document(60), "0/-/0/0.00");

    // No orders right: the list is not even asked.
    asked.clear();
    // User 77 is set up as in the locked-request test, but no right is granted here. Triggering
    // every action directly still never reaches the hook.
    dm.IsAdmin = false;
    dm.UserBasedRights = true;
    dm.CurrentUserId = 77;
    TfrmEditQuery2 &n = Open(7001, 50);
    for (QAction *a : n.LinkMenu->mnuConfirmation->actions())
        a->trigger();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(state(7001), "0/0/0");
}

// --- The lists in pick mode ---

class TTestDocEditor : public TfrmBaseDBEditForm
{
public:
    using TfrmBaseDBEditForm::TfrmBaseDBEditForm;
};

// Uses the LinkMenu data but calls PickClientDocument directly, with a plain form as the owner.
class PickDocument : public LinkMenu
{
protected:
    void TearDown() override
    {
        // The editor factory a test may have set is cleared before the owner and the fixture go
        // away.
        SetClientDocEditorFactory(false, nullptr);
        owner.reset();
        LinkMenu::TearDown();
    }
    std::unique_ptr<TfrmBaseForm> owner = std::make_unique<TfrmBaseForm>();
};

TEST_F(PickDocument, TheListIsToldWhatTheLoadNeedsAndAnswersThePickedRow)
{
    struct Case {
        TClientDocPick kind;
        std::vector<std::pair<const char *, QVariant>> values;
        int tab;
        bool canInsert;
        int pick;
    };
    // The confirmation pick receives the load, the return flag and the load's deal number, opens
    // on tab 1 and allows adding. The contract pick receives only its return flag, opens on tab 0
    // and hides the add button.
    const Case cases[] = {
        {TClientDocPick::PickConfirmation,
         {{"RFQ_CONF::PRIME_CARGO", 7001}, {"RFQ_CONF::RETURN_SELECTION", "1"}, {"RFQ_CONF::ONLY_UNLINKED", "77-01"}},
         1, true, 52},
        {TClientDocPick::PickContract, {{"RFQ_CONTRACTS::RETURN_SELECTION", "1"}}, 0, false, 60},
    };
    for (const Case &c : cases) {
        QStringList names;
        // The callback stands in for running the list: it checks the values handed over, then
        // picks row c.pick.
        const int picked = PickClientDocument(owner.get(), dm, c.kind, 7001, [&](TfrmClientDocList *list) {
            names = GlobalValues().Names();
            for (const auto &[name, value] : c.values)
                EXPECT_EQ(GlobalValues().ValueOf(name).toString(), value.toString()) << name;
            list->setModal(true);
            list->show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(list->PickerMode);
            EXPECT_EQ(list->IsContract, c.kind == TClientDocPick::PickContract);
            EXPECT_EQ(list->tsDocuments->currentIndex(), c.tab);
            EXPECT_EQ(list->btnAdd->isVisibleTo(list), c.canInsert);
            EXPECT_TRUE(list->LocateKey(c.pick));
            list->Pick();
        });
        // Only the expected names were set, with none extra.
        EXPECT_EQ(names.size(), int(c.values.size())) << names.join(',').toStdString();
        EXPECT_EQ(picked, c.pick);
        // PickClientDocument clears the global values after the list closes, so nothing carries
        // into the next case.
        EXPECT_TRUE(GlobalValues().IsEmpty()) << GlobalValues().Names().join(',').toStdString();
    }
    // Closed without a choice: 0, nothing left behind.
    EXPECT_EQ(PickClientDocument(owner.get(), dm, TClientDocPick::PickContract, 7001,
                                 [](TfrmClientDocList *list) { list->reject(); }),
              0);
    EXPECT_TRUE(GlobalValues().IsEmpty());
}

TEST_F(PickDocument, ANewConfirmationMadeInTheListIsAnswered)
{
    // An editor of the test's own stands for the confirmation editor: it
    // stores a confirmation and saves.
    SetClientDocEditorFactory(false, [](QWidget *o, TMasterDataDM &, bool isNew) -> TfrmBaseDBEditForm * {
        EXPECT_TRUE(isNew);
        auto *editor = new TTestDocEditor(o);
        // The zero-time timer defers filling until the editor's own run has started.
        QTimer::singleShot(0, editor, [editor] {
            TDataSet &q = *editor->DataSet();
            q.FieldByName("ID").SetValue(90);
            q.FieldByName("CONF_NO").SetValue(90);
            q.FieldByName("CONF_DATE").SetValue(QDate(2026, 3, 10));
            q.FieldByName("CLIENT_ID").SetValue(1);
            q.FieldByName("IS_CONTRACT").SetValue(0);
            q.FieldByName("STATUS").SetValue(0);
            editor->btnOk->click();
            if (editor->isVisible())  // refused: the test fails, and does not hang
                editor->reject();
            // The saved document is the list's current row: picked as a user
            // would, should the list not pick it by itself.
            auto *list = qobject_cast<TfrmBaseGridForm *>(editor->parentWidget());
            // A second zero-time timer picks only if the list is still open after the editor has
            // closed.
            QTimer::singleShot(0, list, [list] {
                if (list->isVisible())
                    list->Pick();
            });
        });
        return editor;
    });
    QVariantMap seen;
    const int picked = PickClientDocument(owner.get(), dm, TClientDocPick::NewConfirmation, 7002, [&](TfrmClientDocList *list) {
        for (const QString &name : GlobalValues().Names())
            seen[name] = GlobalValues().ValueOf(name);
        // The five-second reject ends the run if nothing picks.
        QTimer::singleShot(5000, list, [list] { list->reject(); });
        list->exec();
    });
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
    // A new confirmation adds SHOWCMD and the request key PRIME_RFQ to the values a plain pick
    // receives.
    EXPECT_EQ(seen, (QVariantMap{{"RFQ_CONF::SHOWCMD", "NEW"},
                                 {"RFQ_CONF::PRIME_CARGO", 7002},
                                 {"RFQ_CONF::PRIME_RFQ", 700},
                                 {"RFQ_CONF::RETURN_SELECTION", "1"},
                                 {"RFQ_CONF::ONLY_UNLINKED", "77-02"}}));
    EXPECT_EQ(picked, 90);
    // The document created in the list is stored and returned as the pick.
    EXPECT_EQ(integer("select count(*) from RFQ_CONFIRM where ID = 90"), 1);
    EXPECT_TRUE(GlobalValues().IsEmpty());
}

}  // namespace
