// The main window's commands: one-instance windows, rights, admin commands,
// the one-shot "::SHOWCMD" values, the hidden maintenance menu and its
// guard, the list services.

#include "app_fixture.h"

#include "framework/lists/commands.h"
#include "app/main_form.h"
#include "framework/lists/main_lists.h"
#include "app/tdm_counters.h"
#include "framework/forms/globalvalues.h"
#include "framework/forms/messagerecorder.h"
#include "framework/lists/list_form.h"
#include "framework/settings/settings.h"
#include "framework/text/abort.h"
#include "masterdata/client_data_form.h"
#include "masterdata/clients_form.h"
#include "masterdata/karvonels_form.h"
#include "masterdata/rates_import_form.h"
#include "orders/client_doc_editor.h"
#include "orders/client_doc_lists.h"
#include "orders/deal_frames.h"
#include "orders/deals_form.h"
#include "reports/base_grid_report.h"
#include "framework/lists/lookup_combo.h"
#include "orders/edit_query_form.h"
#include "orders/load_link_menu.h"
#include "orders/request_list.h"
#include "framework/lists/edit_form.h"

#include <QAction>
#include "masterdata/offers_forms.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <map>

using namespace apptest;

namespace {

// A bare child form that the tests open, find and close in place of a real command window. Only
// its object name, "frmTestWindow", sets it apart, and OpenSingle and SingleInstance look
// one-instance windows up by that name.
class TTestWindow : public TfrmBaseForm
{
public:
    // The name is set in the constructor, so the window carries the name passed to OpenSingle and
    // SingleInstance from the moment the factory returns it.
    explicit TTestWindow(QWidget *owner) : TfrmBaseForm(owner) { setObjectName(QStringLiteral("frmTestWindow")); }
};

// Each test gets a fresh Tdm and a main window that is built only on first use. The main window
// takes a pointer to dm, so it must go before dm does. TearDown resets it explicitly, and member
// order (dm declared first, destroyed last) keeps the same order anyway.
class MainWindowCommands : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Startup must succeed before any command can be tried. ASSERT_TRUE in SetUp stops the
        // test at once if it fails, instead of running against a half-started data module.
        Prepare(dm);
        ASSERT_TRUE(dm.Startup());
        // Clears whatever global values are held for INVOICES. A one-shot "::SHOWCMD" left from an
        // earlier run cannot then be taken by the checks below, which test for its absence.
        DropGlobalValues(QStringLiteral("INVOICES"));
    }
    void TearDown() override
    {
        // The main window goes first. Child windows it closed with deleteLater are then freed by
        // flushing the posted DeferredDelete events, so nothing of this test is still registered
        // under its name when the next test starts.
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The window is built lazily, so a test can change the user and rights in dm before the window
    // exists. BecomePlainUser is often called before Main() for that reason.
    TfrmMain &Main()
    {
        if (!form)
            form = std::make_unique<TfrmMain>(&dm);
        return *form;
    }

    // An ordinary user without rights: every right item is refused.
    void BecomePlainUser()
    {
        // Not an administrator, and rights are looked up per user. The id has no rights rows, so
        // every right check fails until a test grants one with dm.SetRight.
        dm.IsAdmin = false;
        dm.UserBasedRights = true;
        dm.CurrentUserId = 4242;
    }

    // Windows closed by the tests are deleted later, not at once. Running the posted
    // DeferredDelete events here is what lets a QPointer become null and SingleInstance return
    // nullptr afterwards.
    static void FreeDeferred() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Declared before form, so under the normal reverse order of destruction the main window is
    // destroyed while dm still exists.
    Tdm dm;
    std::unique_ptr<TfrmMain> form;
};

TEST_F(MainWindowCommands, OneInstanceWindowComesToFrontAndIsMadeAgainAfterClosing)
{
    TfrmMain &main = Main();
    int made = 0;
    // Counts factory calls, so the test can tell whether OpenSingle built a new window or handed
    // back the one already open.
    auto create = [&]() -> QWidget * {
        ++made;
        return main.CreateChildForm<TTestWindow>();
    };
    // Right item 0 with the user Startup left in place. The window is created once, shown, and
    // parented to the main window.
    QWidget *first = main.OpenSingle(0, QStringLiteral("frmTestWindow"), create);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parentWidget(), &main);
    // Minimised first, so the second OpenSingle has to restore the window as well as bring it
    // forward.
    first->showMinimized();
    QWidget *second = main.OpenSingle(0, QStringLiteral("frmTestWindow"), create);
    // The second open reuses the registered window: same pointer, factory still called only once
    // (made stays 1), and no longer minimised.
    EXPECT_EQ(second, first);
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(first->isMinimized());
    EXPECT_EQ(SingleInstance(QStringLiteral("frmTestWindow")), first);

    // Closing frees the window and clears the reference.
    QPointer<QWidget> closed(first);
    // Closing plus flushing deferred deletes destroys the window. The QPointer turns null and the
    // name is no longer registered, so the third open calls the factory again and made becomes 2.
    first->close();
    FreeDeferred();
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(SingleInstance(QStringLiteral("frmTestWindow")), nullptr);
    QWidget *third = main.OpenSingle(0, QStringLiteral("frmTestWindow"), create);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(made, 2);
    third->close();
    FreeDeferred();
}

TEST_F(MainWindowCommands, RefusedRightDoesNothingAndLeavesNoShowCommand)
{
    BecomePlainUser();
    TfrmMain &main = Main();
    int made = 0;
    // Right 20 is refused for the plain user, so OpenSingle returns nullptr without calling the
    // factory. Made stays 0, proving the check comes before creation.
    EXPECT_EQ(main.OpenSingle(20, QStringLiteral("frmTestWindow"), [&]() -> QWidget * {
        ++made;
        return main.CreateChildForm<TTestWindow>();
    }),
              nullptr);
    EXPECT_EQ(made, 0);

    // "Нова фактура" with right 20 refused: nothing reaches the invoice list.
    main.SetAvailable(main.actnNewInvoice, true);
    ASSERT_TRUE(main.actnNewInvoice->isEnabled());
    bool opened = false;
    // RightItem maps the action to its right number. With that right refused, RunNew answers
    // false, never runs the callback, and leaves no "INVOICES::SHOWCMD" behind.
    EXPECT_FALSE(main.RunNew(TfrmMain::RightItem(main.actnNewInvoice), QStringLiteral("INVOICES"), [&] { opened = true; }));
    main.actnNewInvoice->trigger();
    EXPECT_FALSE(opened);
    // TakeGlobalValue returns the given default when the name is absent. Getting "-none-" back
    // therefore shows that nothing was stored.
    EXPECT_EQ(TakeGlobalValue(QStringLiteral("INVOICES::SHOWCMD"), QStringLiteral("-none-")).toString(),
              QStringLiteral("-none-"));

    // With the right granted the value is put, then the list command runs.
    dm.SetRight(dm.CurrentUserId, 20, true);
    // Once the right is granted, RunNew stores "NEW" under "INVOICES::SHOWCMD" and then runs the
    // list command. The value is there for the list to take when it opens.
    EXPECT_TRUE(main.RunNew(20, QStringLiteral("INVOICES"), [&] { opened = true; }));
    EXPECT_TRUE(opened);
    EXPECT_EQ(TakeGlobalValue(QStringLiteral("INVOICES::SHOWCMD")).toString(), QStringLiteral("NEW"));
}

TEST_F(MainWindowCommands, InvoiceListOpensOnceWithItsRightOnly)
{
    BecomePlainUser();
    TfrmMain &main = Main();
    // The right is refused, so the invoice list is not created.
    main.actnInvoices->trigger();
    EXPECT_EQ(SingleInstance(QStringLiteral("frmInvoices")), nullptr);
    // The grant is made after the main window was built and UpdateActions is not called. The right
    // must therefore be read when the command runs, not when the actions were set up.
    dm.SetRight(dm.CurrentUserId, 20, true);
    main.actnInvoices->trigger();
    QWidget *list = SingleInstance(QStringLiteral("frmInvoices"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Фактури"));
    // A third trigger with the list open returns the same window instead of a second one.
    main.actnInvoices->trigger();
    EXPECT_EQ(SingleInstance(QStringLiteral("frmInvoices")), list);
    list->close();
    FreeDeferred();
    EXPECT_EQ(SingleInstance(QStringLiteral("frmInvoices")), nullptr);
}

TEST_F(MainWindowCommands, ForeignInvoiceListOpensOnceWithItsRightOnly)
{
    BecomePlainUser();
    TfrmMain &main = Main();
    // Neither the list nor its "New" command gets through for the refused right 23. The check on
    // "INTINVOICES::SHOWCMD" shows that the refused "New" did not store its one-shot value either.
    main.actnIntInvoices->trigger();
    main.actnNewIntInvoice->trigger();
    EXPECT_EQ(SingleInstance(QStringLiteral("frmIntInvoices")), nullptr);
    EXPECT_EQ(TakeGlobalValue(QStringLiteral("INTINVOICES::SHOWCMD"), QStringLiteral("-none-")).toString(),
              QStringLiteral("-none-"));
    dm.SetRight(dm.CurrentUserId, 23, true);
    main.actnIntInvoices->trigger();
    QWidget *list = SingleInstance(QStringLiteral("frmIntInvoices"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Инвойси"));
    // Triggering again with the list open keeps the one registered window.
    main.actnIntInvoices->trigger();
    EXPECT_EQ(SingleInstance(QStringLiteral("frmIntInvoices")), list);
    list->close();
    FreeDeferred();
    EXPECT_EQ(SingleInstance(QStringLiteral("frmIntInvoices")), nullptr);
}

TEST_F(MainWindowCommands, RequestListOpensOnceWithItsRightAndItsButton)
{
    BecomePlainUser();
    TfrmMain &main = Main();
    main.actnRFQ->trigger();
    EXPECT_EQ(SingleInstance(QStringLiteral("frmQuerys")), nullptr);
    dm.SetRight(dm.CurrentUserId, 19, true);
    // The toolbar button reaches the same command as actnRFQ: one right, 19, and one registered
    // window, which the later trigger of actnRFQ gets back.
    main.mxXPButton1->click();
    QWidget *list = SingleInstance(QStringLiteral("frmQuerys"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Заявки [всички]"));
    main.actnRFQ->trigger();
    EXPECT_EQ(SingleInstance(QStringLiteral("frmQuerys")), list);
    list->close();
    FreeDeferred();
    EXPECT_EQ(SingleInstance(QStringLiteral("frmQuerys")), nullptr);
}

TEST_F(MainWindowCommands, ClientDocumentListsOpenOnceWithTheirRightAndTakeACommand)
{
    BecomePlainUser();
    TfrmMain &main = Main();
    // Both client-document lists are refused under the same right before 19 is granted.
    main.actnConfirm->trigger();
    main.actnContracts->trigger();
    EXPECT_EQ(SingleInstance(QStringLiteral("frmRFQConfList")), nullptr);
    EXPECT_EQ(SingleInstance(QStringLiteral("frmRFQContractsList")), nullptr);
    dm.SetRight(dm.CurrentUserId, 19, true);
    // The second toolbar button opens the confirmations list, titled for all documents.
    main.mxXPButton2->click();
    QWidget *conf = SingleInstance(QStringLiteral("frmRFQConfList"));
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(conf->windowTitle(), QStringLiteral("Потвърждения [Всички]"));
    main.actnContracts->trigger();
    QWidget *contracts = SingleInstance(QStringLiteral("frmRFQContractsList"));
    ASSERT_NE(contracts, nullptr);
    EXPECT_EQ(contracts->windowTitle(), QStringLiteral("Договори [Всички]"));
    // An open list on another tab takes a command addressed to it.
    auto *list = static_cast<TfrmRFQConfList *>(conf);
    // The program gives both lists their editors.
    EXPECT_TRUE(list->actnInsert->isEnabled());
    // Both lists have an enabled insert command, meaning the program gave each its editor.
    EXPECT_TRUE(static_cast<TfrmRFQContractsList *>(contracts)->actnInsert->isEnabled());
    // The open list is moved to its second tab, and a "POS" command is stored for it. Triggering
    // the action then brings the existing window forward. The list takes the command and ends on
    // tab 0.
    list->tsDocuments->setCurrentIndex(1);
    PutGlobalValue(QStringLiteral("RFQ_CONF::SHOWCMD"), QStringLiteral("POS"));
    main.actnConfirm->trigger();
    EXPECT_EQ(SingleInstance(QStringLiteral("frmRFQConfList")), conf);
    EXPECT_EQ(list->tsDocuments->currentIndex(), 0);
    conf->close();
    contracts->close();
    FreeDeferred();
    EXPECT_EQ(SingleInstance(QStringLiteral("frmRFQConfList")), nullptr);
}

TEST_F(MainWindowCommands, ReceivedInvoiceListsOpenWithTheirRightsAndNewReachesAnOpenList)
{
    BecomePlainUser();
    TfrmMain &main = Main();
    // Records every message the program shows. Its Answer queues the reply for the next question,
    // so a modal question does not block the test.
    TMessageRecorder messages;
    // All four commands are tried under the refused rights 21 and 22. Neither list opens, and no
    // one-shot value is stored for "New".
    for (QAction *a : {main.actnKarvonelInvoices, main.actnNewKarvonelInvoice, main.actnChargeInvoices,
                       main.actnNewChargeInvoice})
        a->trigger();
    EXPECT_EQ(SingleInstance(QStringLiteral("frmKarvonelInvoices")), nullptr);
    EXPECT_EQ(SingleInstance(QStringLiteral("frmChargeInvoices")), nullptr);
    EXPECT_EQ(TakeGlobalValue(QStringLiteral("KARVONEL_INVOICES::SHOWCMD"), QStringLiteral("-none-")).toString(),
              QStringLiteral("-none-"));

    dm.SetRight(dm.CurrentUserId, 21, true);
    dm.SetRight(dm.CurrentUserId, 22, true);
    // The four arrays are parallel, indexed by i. Entry 0 is the carriers' invoices and entry 1
    // the charge invoices, with the list action, "New" action, window name, list title and editor
    // title for each.
    const std::pair<QAction *, QAction *> commands[] = {{main.actnKarvonelInvoices, main.actnNewKarvonelInvoice},
                                                        {main.actnChargeInvoices, main.actnNewChargeInvoice}};
    const char *const names[] = {"frmKarvonelInvoices", "frmChargeInvoices"};
    const char *const captions[] = {"Плащания към сделки", "Разходни фактури"};
    const char *const editors[] = {"Плащане към сделка [добавяне]", "Разходна фактура [добавяне]"};
    for (int i = 0; i < 2; ++i) {
        commands[i].first->trigger();
        QWidget *list = SingleInstance(QString::fromLatin1(names[i]));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->windowTitle(), QString::fromUtf8(captions[i]));
        // "New" with the list open: the list opens a new record.
        QString editor;
        // "New" opens its editor modally, so trigger() does not return until the editor closes.
        // This zero-delay timer runs inside that modal loop. It notes the editor's title, queues
        // Yes for any question on closing, and closes it.
        QTimer::singleShot(0, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                editor = w->windowTitle();
                messages.Answer(mrYes);
                w->close();
            }
        });
        commands[i].second->trigger();
        EXPECT_EQ(editor, QString::fromUtf8(editors[i]));
        // "New" with the list already open works through that list: the editor came from it, and
        // no second list was made.
        EXPECT_EQ(SingleInstance(QString::fromLatin1(names[i])), list);
        list->close();
        FreeDeferred();
    }
}

TEST_F(MainWindowCommands, ReportsOpenOnceForAnAdministratorOnly)
{
    BecomePlainUser();
    TfrmMain &main = Main();
    TMessageRecorder messages;
    // For each report: its action, window name, title prefix and the right granted in the first
    // loop. 0 means no right is granted for it.
    struct Report
    {
        QAction *action;
        const char *name;
        const char *caption;
        int right;
    };
    const Report reports[] = {
        {main.actnPaymentsReport, "frmPaymentsReport", "Справка баланс от ", 0},
        {main.actnDueBGClients, "frmClientPaymentsReportBGN", "Клиенти неплатени - лева - цялостен", 27},
        {main.actnDueINTClients, "frmClientPaymentsReportEUR", "Клиенти неплатени - валута - цялостен", 28},
        {main.actnDueBGKarvonels, "frmTransPaymentsReportBGN", "Превозващи неплатени - лева - цялостен", 29},
        {main.actnDueINTKarvonels, "frmTransPaymentsReportEUR", "Превозващи неплатени - валута - цялостен", 30},
        {main.actnPaymentsReportClients, "frmPaymentsReportClient", "Справка плащания - Клиенти от ", 0},
        {main.actnPaymentsReportKarvonels, "frmPaymentsReportTrans", "Справка плащания - Превозвачи от ", 0},
    };
    // Not an administrator: nothing opens, even with the rights.
    for (const Report &r : reports) {
        // Even holding every listed right, a plain user gets no report. These actions are
        // admin-only, and a disabled action ignores trigger().
        if (r.right)
            dm.SetRight(dm.CurrentUserId, r.right, true);
        r.action->trigger();
        EXPECT_EQ(SingleInstance(QLatin1String(r.name)), nullptr) << r.name;
    }
    // An administrator holds every right.
    dm.IsAdmin = true;
    // UpdateActions re-reads the user state, so the admin-only actions become enabled now that
    // IsAdmin is true.
    main.UpdateActions();
    for (const Report &r : reports) {
        SCOPED_TRACE(r.name);
        r.action->trigger();
        // The report refreshes through a posted event once shown. Flushing the events lets the
        // title gain its period tail before it is checked, which is why only the prefix is
        // compared.
        QCoreApplication::sendPostedEvents();  // shown: refreshed
        QWidget *window = SingleInstance(QLatin1String(r.name));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->objectName(), QLatin1String(r.name));
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->windowTitle().startsWith(QString::fromUtf8(r.caption))) << window->windowTitle().toStdString();
        // A second trigger must bring back the same window. The findChildren count below confirms
        // that no duplicate was parented to the main window.
        r.action->trigger();
        EXPECT_EQ(SingleInstance(QLatin1String(r.name)), window);
        EXPECT_EQ(main.findChildren<TfrmBaseGridReport *>(QLatin1String(r.name)).size(), 1);
    }
    // No error or notice may appear while the seven reports open. On failure, the recorded texts
    // are printed together.
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QLatin1Char('\n')).toStdString();
    for (const Report &r : reports)
        SingleInstance(QLatin1String(r.name))->close();
    FreeDeferred();
}

// The commission report opens for every user, limited to his own rows for a
// user who is not an administrator; the detailed and expenses reports only
// for an administrator.
TEST_F(MainWindowCommands, CommissionOpensForEveryoneDetailedAndExpensesForAnAdministrator)
{
    // USER_TYPE 2 marks an ordinary user. User 7 is made current with right 26 only, the
    // commission report's right, so the detailed and expenses reports stay shut.
    dm.ExecSQL(QStringLiteral("insert into USERS (ID, LOGIN, NAME, PASS, USER_TYPE) values (7, 'petrov', 'Петър Петров', '', 2)"));
    BecomePlainUser();
    dm.CurrentUserId = 7;
    dm.SetRight(7, 26, true);
    TfrmMain &main = Main();
    TMessageRecorder messages;
    main.actnDetailedReport->trigger();
    main.actnExpensesReport->trigger();
    EXPECT_EQ(SingleInstance(QStringLiteral("frmDetailedReport")), nullptr);
    EXPECT_EQ(SingleInstance(QStringLiteral("frmExpensesReport")), nullptr);
    EXPECT_TRUE(main.actnCommission->isEnabled());
    main.actnCommission->trigger();
    QCoreApplication::sendPostedEvents();  // shown: refreshed
    auto *prizes = qobject_cast<TfrmBaseGridReport *>(SingleInstance(QStringLiteral("frmPrizesReport")));
    ASSERT_NE(prizes, nullptr);
    // For a non-administrator the report is pinned to his own rows. The lookup is disabled and
    // holds key 7, and the title ends with his name.
    EXPECT_FALSE(prizes->cbKarvonel->isEnabled());
    EXPECT_EQ(prizes->cbKarvonel->KeyValue().toInt(), 7);
    EXPECT_TRUE(prizes->windowTitle().endsWith(QStringLiteral(" за Петър Петров"))) << prizes->windowTitle().toStdString();
    prizes->close();
    FreeDeferred();

    dm.IsAdmin = true;
    // As administrator, all three reports open once each. Their titles take the form BaseTitle
    // followed by " от " and the period, filled in after the posted refresh that is flushed below.
    main.UpdateActions();
    const std::pair<QAction *, const char *> reports[] = {
        {main.actnCommission, "frmPrizesReport"},
        {main.actnDetailedReport, "frmDetailedReport"},
        {main.actnExpensesReport, "frmExpensesReport"},
    };
    for (const auto &[action, name] : reports) {
        SCOPED_TRACE(name);
        action->trigger();
        QCoreApplication::sendPostedEvents();
        auto *report = qobject_cast<TfrmBaseGridReport *>(SingleInstance(QLatin1String(name)));
        ASSERT_NE(report, nullptr);
        EXPECT_TRUE(report->isVisible());
        EXPECT_TRUE(report->windowTitle().startsWith(report->BaseTitle + QStringLiteral(" от ")))
            << report->windowTitle().toStdString();
        action->trigger();
        EXPECT_EQ(SingleInstance(QLatin1String(name)), report);
    }
    // The administrator's commission report is not limited.
    auto *all = qobject_cast<TfrmBaseGridReport *>(SingleInstance(QStringLiteral("frmPrizesReport")));
    // The administrator's commission report can choose any user, and its title names nobody.
    EXPECT_TRUE(all->cbKarvonel->isEnabled());
    EXPECT_FALSE(all->windowTitle().contains(QStringLiteral(" за ")));
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(QLatin1Char('\n')).toStdString();
    for (const auto &[action, name] : reports)
        SingleInstance(QLatin1String(name))->close();
    FreeDeferred();
}

TEST_F(MainWindowCommands, AdminCommandsAreEnabledOnlyForAnAdministrator)
{
    TfrmMain &main = Main();
    // The admin-only actions, in the order ActionList holds them. The comparison checks both the
    // membership and that order.
    const QStringList expected{QStringLiteral("actnDetailedReport"),        QStringLiteral("actnPaymentsReport"),
                               QStringLiteral("actnDueBGClients"),          QStringLiteral("actnDueINTClients"),
                               QStringLiteral("actnDueBGKarvonels"),        QStringLiteral("actnDueINTKarvonels"),
                               QStringLiteral("actnExpensesReport"),        QStringLiteral("actnPaymentsReportClients"),
                               QStringLiteral("actnPaymentsReportKarvonels")};
    QStringList admin;
    for (QAction *a : main.ActionList)
        if (TfrmMain::AdminOnly(a)) {
            admin << a->objectName();
            // Each admin-only action is made available first. Afterwards only the administrator
            // state decides its enabled flag in the loop below.
            main.SetAvailable(a, true);
        }
    EXPECT_EQ(admin, expected);
    main.SetAvailable(main.actnCommission, true);
    for (bool isAdmin : {false, true}) {
        SCOPED_TRACE(isAdmin);
        dm.IsAdmin = isAdmin;
        // Enabled equals isAdmin for every admin-only action, in both passes. The commission
        // action is not admin-only and stays enabled either way.
        main.UpdateActions();
        for (QAction *a : main.ActionList) {
            if (TfrmMain::AdminOnly(a)) {
                EXPECT_EQ(a->isEnabled(), isAdmin) << a->objectName().toStdString();
            }
        }
        EXPECT_TRUE(main.actnCommission->isEnabled());
    }
}

TEST_F(MainWindowCommands, CommandsOfAbsentWindowsAreDisabledAndToolbarIsInOrder)
{
    // With the default user, every window command listed is enabled.
    TfrmMain &main = Main();
    for (QAction *a : {main.actnCountries, main.actnClients, main.actnKarvonel, main.actnSettings, main.actnInvoices,
                       main.actnNewInvoice, main.actnIntInvoices, main.actnNewIntInvoice, main.actnKalendar,
                       main.actnRFQ, main.actnConfirm, main.actnContracts, main.actnWares, main.actnTrucks, main.actnDeals, main.actnKarvonelInvoices,
                       main.actnNewKarvonelInvoice, main.actnChargeInvoices, main.actnNewChargeInvoice,
                       main.actnCommission})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // Items without a command are greyed.
    for (QMenu *menu : {main.mnuClients, main.NomPopupMenu, main.mnuComplete}) {
        for (QAction *item : menu->actions()) {
            // Menu items with no object name have no command behind them. Those that are visible
            // and not separators must be greyed out.
            if (!item->isSeparator() && item->isVisible() && item->objectName().isEmpty()) {
                EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
            }
        }
    }
    // The balance, unpaid and payment reports, for an administrator.
    dm.IsAdmin = true;
    main.UpdateActions();
    for (QAction *a : {main.actnPaymentsReport, main.actnDueBGClients, main.actnDueINTClients, main.actnDueBGKarvonels,
                       main.actnDueINTKarvonels, main.actnPaymentsReportClients, main.actnPaymentsReportKarvonels,
                       main.actnCommission, main.actnDetailedReport, main.actnExpensesReport})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(main.actnDueBGClients->text(), QStringLiteral("Kлиенти - неплатени лева"));
    // The first letter is compared on its own, since a Latin "K" and a Cyrillic "К" look the same.
    // The full-text comparison alone would not show which one is there.
    EXPECT_EQ(main.actnDueBGClients->text().at(0), QLatin1Char('K')); // Latin

    // Activating the layout gives the buttons their final geometry before their heights are read.
    main.Toolbar->layout()->activate();
    QStringList byPosition;
    QList<QToolButton *> buttons = main.Toolbar->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    // findChildren returns buttons in creation order, not in layout order. Sorting by layout index
    // gives the order the user sees, and hidden buttons are then left out.
    std::sort(buttons.begin(), buttons.end(), [&](QToolButton *a, QToolButton *b) {
        return main.Toolbar->layout()->indexOf(a) < main.Toolbar->layout()->indexOf(b);
    });
    for (QToolButton *b : buttons)
        if (!b->isHidden()) {
            byPosition << b->objectName();
            // Every visible toolbar button has the same height, with its text under the icon.
            EXPECT_EQ(b->height(), 53);
            EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        }
    // A user who is not an administrator has no closure button.
    EXPECT_EQ(byPosition, QStringList({QStringLiteral("xbtnCustomers"), QStringLiteral("mxXPButton2"),
                                       QStringLiteral("xbtnTransporters"), QStringLiteral("mxXPButton1"),
                                       QStringLiteral("xbtnQuerys"), QStringLiteral("xbtnCarts"),
                                       QStringLiteral("xbtnReports"), QStringLiteral("xbtnInvoices"),
                                       QStringLiteral("mxXPButton5"), QStringLiteral("mxXPButton4"),
                                       QStringLiteral("btnExit")}));
}

TEST_F(MainWindowCommands, ClientsOpenOnceUnderTheirRightAndSettingsOnTheDocumentsPage)
{
    TfrmMain &main = Main();
    // The action and the toolbar button open the same single clients window. The QPointer shows it
    // is destroyed after closing and flushing.
    main.actnClients->trigger();
    QPointer<QWidget> first = SingleInstance(QStringLiteral("frmClients"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(qobject_cast<TfrmClients *>(first.data()));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Картотека Клиенти [всички]"));
    main.xbtnCustomers->click();
    EXPECT_EQ(SingleInstance(QStringLiteral("frmClients")), first.data());
    EXPECT_EQ(main.findChildren<TfrmClients *>().size(), 1);
    first->close();
    FreeDeferred();
    EXPECT_FALSE(first);

    // The settings: no right of their own; modal, on the documents page.
    QString title, page;
    // Settings open as a modal TfrmClientData, so this timer runs inside its loop. It records the
    // title and the current page, then rejects the dialog so trigger() returns.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<TfrmClientData *>(QApplication::activeModalWidget())) {
            title = dialog->windowTitle();
            page = dialog->pcSettings->currentWidget()->objectName();
            dialog->reject();
        }
    });
    // The plain user still reaches the settings, which need no right of their own. The clients
    // list after it is refused.
    BecomePlainUser();
    main.actnSettings->trigger();
    EXPECT_EQ(title, QStringLiteral("Настройки"));
    EXPECT_EQ(page, QStringLiteral("tsDocuments"));

    main.actnClients->trigger();
    EXPECT_FALSE(SingleInstance(QStringLiteral("frmClients")));
}

TEST_F(MainWindowCommands, CarriersOpenOnceUnderTheirRight)
{
    TfrmMain &main = Main();
    // The carriers window opens modeless, once. The button xbtnTransporters reuses it.
    main.actnKarvonel->trigger();
    QPointer<QWidget> first = SingleInstance(QStringLiteral("frmKarvonels"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(qobject_cast<TfrmKarvonels *>(first.data()));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Картотека Превозвачи [всички]"));
    EXPECT_FALSE(first->isModal());
    main.xbtnTransporters->click();
    EXPECT_EQ(SingleInstance(QStringLiteral("frmKarvonels")), first.data());
    EXPECT_EQ(main.findChildren<TfrmKarvonels *>().size(), 1);
    first->close();
    FreeDeferred();
    EXPECT_FALSE(first);

    BecomePlainUser();
    main.actnKarvonel->trigger();
    // Under the plain user the carriers window is refused.
    EXPECT_FALSE(SingleInstance(QStringLiteral("frmKarvonels")));
}

TEST_F(MainWindowCommands, OfferBoardsOpenOnceSideBySideUnderTheirRights)
{
    TfrmMain &main = Main();
    // Both boards open, and the goods board sits to the left of the transport board. The button
    // btnTrucks keeps the one transport window.
    main.actnWares->trigger();
    main.actnTrucks->trigger();
    QPointer<QWidget> wares = SingleInstance(QStringLiteral("frmWares"));
    QPointer<QWidget> trucks = SingleInstance(QStringLiteral("frmTransport"));
    ASSERT_TRUE(wares && trucks);
    EXPECT_TRUE(wares->windowTitle().startsWith(QStringLiteral("Товари [")));
    EXPECT_TRUE(trucks->windowTitle().startsWith(QStringLiteral("Превоз [")));
    EXPECT_FALSE(trucks->isModal());
    EXPECT_LT(wares->x(), trucks->x());
    main.btnTrucks->click();
    EXPECT_EQ(main.findChildren<TfrmTransport *>().size(), 1);
    wares->close();
    trucks->close();
    FreeDeferred();

    BecomePlainUser();
    // A filter value is stored, and both commands are then refused. Afterwards the value is gone,
    // so nothing is left waiting for a board that never opened.
    PutGlobalValue(QStringLiteral("CARGO::FILTER"), QStringLiteral("CITY"));
    main.actnWares->trigger();
    main.actnTrucks->trigger();
    EXPECT_FALSE(SingleInstance(QStringLiteral("frmWares")));
    EXPECT_FALSE(SingleInstance(QStringLiteral("frmTransport")));
    EXPECT_FALSE(TakeGlobalValue(QStringLiteral("CARGO::FILTER")).isValid());
}

TEST_F(MainWindowCommands, DealsOpenOnceUnderTheirRightWithBothListsFilled)
{
    TfrmMain &main = Main();
    EXPECT_EQ(main.actnDeals->toolTip(), QStringLiteral("Управление на сделки"));
    main.actnDeals->trigger();
    QPointer<QWidget> first = SingleInstance(QStringLiteral("frmDeals"));
    ASSERT_TRUE(first);
    auto *deals = qobject_cast<TfrmDeals *>(first.data());
    ASSERT_TRUE(deals);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Сделки"));
    // Both frames of the deals window have their queries active as soon as it opens.
    EXPECT_TRUE(deals->frameConf->qList.Active());
    EXPECT_TRUE(deals->frameCargo->qList.Active());
    main.actnDeals->trigger();
    EXPECT_EQ(SingleInstance(QStringLiteral("frmDeals")), first.data());
    EXPECT_EQ(main.findChildren<TfrmDeals *>().size(), 1);
    first->close();
    FreeDeferred();
    EXPECT_FALSE(first);

    BecomePlainUser();
    main.actnDeals->trigger();
    EXPECT_FALSE(SingleInstance(QStringLiteral("frmDeals")));
    // The deals window's right is 19. Granting it lets the same trigger open the window.
    dm.SetRight(dm.CurrentUserId, 19, true);
    main.actnDeals->trigger();
    EXPECT_TRUE(SingleInstance(QStringLiteral("frmDeals")));
}

// "Потвърждение" of the deal window brings the confirmation list forward on
// the deal's document, on its first tab; nothing addressed to it stays.
TEST_F(MainWindowCommands, DealWindowShowsTheDocumentInItsList)
{
    // Two confirmations, with status 1 and status 0. Putting the list on its second tab hides 705,
    // so the call below has to switch tabs to reach it.
    dm.ExecSQL(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS) "
                              "values (705, 1, 7, '2024-03-01', 0, 1)"));
    dm.ExecSQL(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS) "
                              "values (706, 1, 8, '2024-03-02', 0, 0)"));
    TfrmMain &main = Main();
    main.actnConfirm->trigger();
    auto *list = qobject_cast<TfrmRFQConfList *>(SingleInstance(QStringLiteral("frmRFQConfList")));
    ASSERT_TRUE(list);
    list->tsDocuments->setCurrentIndex(1);   // "Висящи": 705 is not shown
    main.actnDeals->trigger();
    auto *deals = qobject_cast<TfrmDeals *>(SingleInstance(QStringLiteral("frmDeals")));
    // The program must have set the deals window's ShowDocument hook for the test to call it.
    ASSERT_TRUE(deals && deals->ShowDocument);
    // The document opens in its editor; the user closes it.
    int opened = 0;
    QTimer closer;
    // This timer repeats every 20 ms until an editor is the active modal widget, then stops. It
    // records the document id, queues Yes for any question about unsaved changes, and rejects the
    // editor. It does not depend on how many event-loop turns pass before the editor appears.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *editor = qobject_cast<TfrmEditClientDoc *>(QApplication::activeModalWidget())) {
            closer.stop();
            opened = editor->DocumentId();
            messages.Answer(mrYes);  // give up the changes, if asked
            editor->reject();
        }
    });
    closer.start(20);
    // ShowDocument blocks while the editor is open. When it returns, the list is on tab 0 with 705
    // current. Neither its "::SHOWCMD" nor its "::KEY" value is left in the global store.
    deals->ShowDocument(QStringLiteral("RFQ_CONF"), 705);
    closer.stop();
    EXPECT_EQ(opened, 705);
    EXPECT_EQ(list->tsDocuments->currentIndex(), 0);
    EXPECT_EQ(list->qRFQConf.FieldByName(QStringLiteral("ID")).AsInteger(), 705);
    EXPECT_FALSE(GlobalValues().Contains(QStringLiteral("RFQ_CONF::SHOWCMD")));
    EXPECT_FALSE(GlobalValues().Contains(QStringLiteral("RFQ_CONF::KEY")));
    list->close();
    deals->close();
    FreeDeferred();
}

// The program's link hooks: the deal window's three items and the request
// editor's menu open the confirmation or contract list in pick mode for the
// load (the kind decides the list, its tab and its "Нов") and answer the
// picked document; the editor's "Потвърждение" brings the one-instance list
// forward on the document.
TEST_F(MainWindowCommands, LinkHooksPickTheDocumentInItsList)
{
    // 706 is a confirmation (IS_CONTRACT 0) and 707 a contract (IS_CONTRACT 1), so each list has
    // one row to pick.
    dm.ExecSQL(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS) "
                              "values (706, 1, 8, '2024-03-02', 0, 0)"));
    dm.ExecSQL(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS) "
                              "values (707, 1, 3, '2024-03-02', 1, 0)"));
    TfrmMain &main = Main();
    main.actnDeals->trigger();
    auto *deals = qobject_cast<TfrmDeals *>(SingleInstance(QStringLiteral("frmDeals")));
    ASSERT_TRUE(deals && deals->PickDocument);
    // A request editor built through the program's factory. Its LinkMenu hook opens the same lists
    // as the deals window's PickDocument.
    std::unique_ptr<TfrmBaseDBEditForm> editor(RequestEditorFactory()(&main, dm, false));
    auto *request = qobject_cast<TfrmEditQuery2 *>(editor.get());
    ASSERT_TRUE(request && request->LinkMenu->ClientDocuments);

    // Answers the list once it is up in pick mode: what it shows, then the pick.
    struct Seen {
        QString list;
        int tab = -1;
        bool canAdd = false;
    };
    // The timer is on the heap and serves as its own connection context, so deleteLater also ends
    // the connection. It polls every 20 ms until the list is modal and in picker mode. It then
    // records the list's name, tab and whether "Нов" is visible, and picks the key or rejects the
    // list.
    auto answer = [](Seen &seen, int pick) {
        auto *timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [timer, &seen, pick] {
            auto *list = qobject_cast<TfrmClientDocList *>(QApplication::activeModalWidget());
            if (!list || !list->PickerMode)
                return;
            seen = {list->objectName(), list->tsDocuments->currentIndex(), list->btnAdd->isVisibleTo(list)};
            // A pick of 0, or a key the list cannot locate, rejects the list. The hook then
            // answers 0, which the "New confirmation" case expects.
            if (pick > 0 && list->LocateKey(pick))
                list->Pick();
            else
                list->reject();
            timer->deleteLater();
        });
        timer->start(20);
    };
    const struct {
        TfrmDeals::DocumentKind deal;
        TLoadDocCommand editor;
        int pick;
        const char *list;
        int tab;
        bool canAdd;
    } cases[] = {
        {TfrmDeals::DocumentKind::PickConfirmation, TLoadDocCommand::PickConfirmation, 706, "frmRFQConfList", 1, true},
        {TfrmDeals::DocumentKind::NewConfirmation, TLoadDocCommand::NewConfirmation, 0, "frmRFQConfList", 0, true},
        {TfrmDeals::DocumentKind::PickContract, TLoadDocCommand::PickContract, 707, "frmRFQContractsList", 0, false},
    };
    // The lists are looked at, not their editors: no document is made or
    // opened here.
    const TClientDocEditorFactory confirmationEditor = ClientDocEditorFactory(false);
    const TClientDocEditorFactory contractEditor = ClientDocEditorFactory(true);
    SetClientDocEditorFactory(false, {});
    SetClientDocEditorFactory(true, {});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        Seen fromDeals, fromEditor;
        answer(fromDeals, c.pick);
        // Both hooks are driven through the same case. Each call blocks until the poller picks or
        // rejects, and returns the picked id or 0.
        EXPECT_EQ(deals->PickDocument(c.deal, 0), c.pick);
        answer(fromEditor, c.pick);
        EXPECT_EQ(request->LinkMenu->ClientDocuments(*request, c.editor, 0, 0), c.pick);
        for (const Seen &seen : {fromDeals, fromEditor}) {
            EXPECT_EQ(seen.list, QLatin1String(c.list));
            EXPECT_EQ(seen.tab, c.tab);
            EXPECT_EQ(seen.canAdd, c.canAdd);
        }
        // After each case the global store must be empty. On failure, the leftover names are
        // printed.
        EXPECT_TRUE(GlobalValues().IsEmpty()) << GlobalValues().Names().join(',').toStdString();
    }

    // OpenContract with key 707 brings the one-instance contracts list forward on that row, again
    // leaving no global value behind.
    request->LinkMenu->ClientDocuments(*request, TLoadDocCommand::OpenContract, 0, 707);
    auto *contracts = qobject_cast<TfrmRFQContractsList *>(SingleInstance(QStringLiteral("frmRFQContractsList")));
    ASSERT_TRUE(contracts);
    EXPECT_EQ(contracts->CurrentKey().toInt(), 707);
    EXPECT_TRUE(GlobalValues().IsEmpty());
    SetClientDocEditorFactory(false, confirmationEditor);
    SetClientDocEditorFactory(true, contractEditor);
    editor.reset();
    contracts->close();
    deals->close();
    FreeDeferred();
}

TEST_F(MainWindowCommands, MaintenanceMenuShowsOnlyWithShiftAndCtrl)
{
    TfrmMain &main = Main();
    const struct {
        Qt::KeyboardModifiers held;
        bool shown;
    } cases[] = {{Qt::NoModifier, false},
                 {Qt::ShiftModifier, false},
                 {Qt::ControlModifier, false},
                 {Qt::ShiftModifier | Qt::ControlModifier, true},
                 {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.held));
        // KeyboardState is swapped for a function that reports the case's modifiers. Emitting
        // aboutToShow runs the menu's visibility logic directly, without opening the menu.
        main.KeyboardState = [&c] { return c.held; };
        emit main.SettingsPopupMenu->aboutToShow();
        // The maintenance submenu and its separator show only when both Shift and Ctrl are held.
        // An extra Alt does not hide them.
        EXPECT_EQ(main.miMainternance->menuAction()->isVisible(), c.shown);
        EXPECT_EQ(main.miSep2->isVisible(), c.shown);
    }
}

TEST_F(MainWindowCommands, MaintenanceItemsNeedAnAdministratorOrElevation)
{
    // The maintenance account has a password, so elevation must be asked.
    Exec(database(), QStringLiteral("update USERS set PASS = 'secret' where USER_TYPE = 0"));
    dm.RefreshDataSet(dm.qUsers);
    BecomePlainUser();
    int asked = 0;
    // Counts each password prompt, answers a wrong password and reports it as entered, so every
    // elevation attempt fails.
    dm.UserPrompts.EnterPassword = [&](QString &password) {
        ++asked;
        password = QStringLiteral("wrong");
        return true;
    };
    TfrmMain &main = Main();
    const int countries = dm.QueryInteger(QStringLiteral("select count(*) from COUNTRIES"));
    const int before = messages.Count();
    main.miEmptyDB->trigger();
    // A refused command prompts three times: asked goes from 0 to 3 for "Empty DB" and from 3 to 6
    // for "Reset password". No question is shown and the password is untouched.
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(messages.Count(), before); // refused: not even the question
    main.miResetPass->trigger();
    EXPECT_EQ(asked, 6);
    EXPECT_EQ(Value(database(), QStringLiteral("select PASS from USERS where USER_TYPE = 0")).value_or(QString()),
              QStringLiteral("secret"));

    // An administrator is asked nothing; "Empty DB" still asks first, and No
    // keeps the data.
    dm.IsAdmin = true;
    // As administrator there is no prompt, so asked stays at 6. "Empty DB" still asks a Yes/No
    // question, and the queued No leaves the COUNTRIES count as it was.
    messages.Answer(mrNo);
    main.miEmptyDB->trigger();
    EXPECT_EQ(asked, 6);
    ASSERT_EQ(messages.Count(), before + 1);
    EXPECT_EQ(messages.Last().Text, TBaseMainForm::EmptyDatabaseQuestion());
    EXPECT_EQ(messages.Last().Buttons, TMsgDlgButtons({mbYes, mbNo}));
    EXPECT_EQ(dm.QueryInteger(QStringLiteral("select count(*) from COUNTRIES")), countries);
    // "Reset password" runs for the administrator without asking, so the stored password changes.
    main.miResetPass->trigger();
    EXPECT_NE(dm.QueryValue(QStringLiteral("select PASS from USERS where USER_TYPE = 0")).toString(),
              QStringLiteral("secret"));
}

TEST_F(MainWindowCommands, EmptyDatabaseAnsweredYesEmptiesTheListedTablesAndKeepsTheRest)
{
    // One row in a table that gets emptied, one extra right row, and config keys 20, 21 and 1500.
    // ProcessIdle writes the config before the snapshots are taken.
    dm.ExecSQL(QStringLiteral("insert into CITIES (ID, COUNTRY_ID, NAME) values (900, 1, 'Варна')"));
    dm.ExecSQL(QStringLiteral("insert into USER_RIGHTS (USER_ID, ITEM_ID, IS_ALLOWED) values (1, 34, 1)"));
    for (int key : {20, 21, 1500})
        dm.SetConfigValueById(key, QStringLiteral("value"));
    dm.ProcessIdle();
    // Reads the first value of a query as a string, or an empty string when there is none. list()
    // joins the values with commas, so a whole key set compares as one string.
    const auto snapshot = [this](const QString &sql) { return Value(database(), sql).value_or(QString()); };
    const QString counters = QStringLiteral("select list(ID || '=' || VAL) from (select ID, VAL from COUNTERS order by ID)");
    const QString kept[] = {QStringLiteral("select count(*) from USERS"), QStringLiteral("select count(*) from USER_RIGHTS"),
                            QStringLiteral("select count(*) from USER_RIGHT_ITEMS"), QStringLiteral("select count(*) from HOLIDAYS"),
                            QStringLiteral("select count(*) from REPORT_CLAUSES"), counters,
                            QStringLiteral("select count(*) from APP_CONFIG_KEYS")};
    std::map<QString, QString> before;
    for (const QString &sql : kept)
        before[sql] = snapshot(sql);
    // The right inserted above guarantees USER_RIGHTS is not empty, so the check that it is kept
    // can fail.
    ASSERT_NE(before[QStringLiteral("select count(*) from USER_RIGHTS")], QStringLiteral("0"));

    TfrmMain &main = Main();
    dm.IsAdmin = true;
    messages.Answer(mrYes);
    const int told = messages.Count();
    main.miEmptyDB->trigger();
    QCoreApplication::processEvents();

    // With Yes queued, exactly one message appears: the question. Any error would add a second
    // message, and its text is shown on failure.
    ASSERT_EQ(messages.Count(), told + 1) << messages.Last().Text.toStdString();  // the question, no error
    EXPECT_EQ(messages.Last().Text, TBaseMainForm::EmptyDatabaseQuestion());
    for (const QString &table : ClearDataTables()) {
        // APP_CONFIG is in the emptied list but is checked apart: keys 20 and 21 remain, while the
        // 1500 set above is gone.
        if (table != QLatin1String("APP_CONFIG")) {
            EXPECT_EQ(snapshot(QStringLiteral("select count(*) from ") + table), QStringLiteral("0")) << table.toStdString();
        }
    }
    EXPECT_EQ(snapshot(QStringLiteral("select list(KEY_ID) from (select KEY_ID from APP_CONFIG order by KEY_ID)")),
              QStringLiteral("1,20,21,101"));
    for (const QString &sql : kept)
        EXPECT_EQ(snapshot(sql), before[sql]) << sql.toStdString();
    // The city dataset is still open afterwards, with no rows, rather than left closed.
    EXPECT_TRUE(dm.qCities.Active());
    EXPECT_EQ(dm.qCities.RecordCount(), 0);
}

// The exit closes the open windows through their own close: a row being
// typed in a list is stored, and a row that cannot be stored keeps the
// program running with the list in front and the row in edit.
TEST_F(MainWindowCommands, ExitStoresTheRowBeingTypedOrStaysOpenWhenItCannot)
{
    dm.ExecSQL(QStringLiteral("insert into CITIES (ID, COUNTRY_ID, NAME, POST_CODE) values (1, 1, 'София', '1000')"));
    dm.ProcessIdle();
    dm.RefreshDataSet(dm.qCities);
    TfrmMain &main = Main();
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QPointer<TfrmList> list(CreateDatasetList(&main, &dm.qCities, QStringLiteral("Градове"), QStringLiteral("frmCities")));
    // Two modeless windows. The list is created before the test window, and only the list holds a
    // row it may fail to store.
    list->ShowModeless();
    QPointer<TTestWindow> other(main.CreateChildForm<TTestWindow>());
    other->ShowModeless();
    ASSERT_TRUE(dm.qCities.Locate(QStringLiteral("ID"), 1));

    // A row that cannot be stored: the required name emptied.
    dm.qCities.Edit();
    dm.qCities.FieldByName(QStringLiteral("POST_CODE")).SetValue(QStringLiteral("1700"));
    dm.qCities.FieldByName(QStringLiteral("NAME")).Clear();
    const int before = messages.Count();
    messages.Answer(mrYes);
    main.close();
    QCoreApplication::processEvents();
    // Yes answers the close question. The list then fails to store its row, giving one error. The
    // main window stays up with the list shown, while the other window has already been closed.
    ASSERT_EQ(messages.Count(), before + 2);  // the question, then the one error
    EXPECT_EQ(messages.Messages()[before].Text, TBaseMainForm::CloseQuestion());
    EXPECT_EQ(messages.Last().Type, mtError);
    EXPECT_TRUE(main.isVisible());
    ASSERT_FALSE(list.isNull());
    EXPECT_TRUE(list->isVisible());
    FreeDeferred();
    EXPECT_TRUE(other.isNull());  // closed before the list refused, and stays closed
    // The refused row stays in edit with both typed values, so the user can mend it.
    EXPECT_TRUE(dm.qCities.IsEditing());
    EXPECT_EQ(dm.qCities.FieldByName(QStringLiteral("POST_CODE")).AsString(), QStringLiteral("1700"));
    EXPECT_TRUE(dm.qCities.FieldByName(QStringLiteral("NAME")).IsNull());

    // Mended, the exit stores it and ends.
    dm.qCities.FieldByName(QStringLiteral("NAME")).SetValue(QStringLiteral("София-град"));
    // With the name filled in, the second exit asks again (one more message), stores the row and
    // hides the main window. Reading CITIES directly confirms what was written.
    main.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.Count(), before + 3);
    EXPECT_FALSE(main.isVisible());
    FreeDeferred();
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(Value(database(), QStringLiteral("select NAME || '/' || POST_CODE from CITIES where ID = 1")),
              QStringLiteral("София-град/1700"));
}

TEST_F(MainWindowCommands, PickFromDatasetListAnswersThePickedKeyAndLeavesNothingBehind)
{
    TfrmMain &main = Main();
    ASSERT_TRUE(dm.qCurrencies.Active());
    ASSERT_GE(dm.qCurrencies.RecordCount(), 2);
    // The dataset is left on its first row, while the list is asked to open on the last key. The
    // list must move there itself.
    dm.qCurrencies.First();
    const QVariant firstKey = dm.qCurrencies.FieldByName(QStringLiteral("ID")).Value();
    dm.qCurrencies.Last();
    const QVariant lastKey = dm.qCurrencies.FieldByName(QStringLiteral("ID")).Value();
    dm.qCurrencies.First();

    // The list opens on the given key; picking answers the current row.
    for (bool pick : {true, false}) {
        SCOPED_TRACE(pick);
        QString seenTitle;
        // Answer once the list is up and has read the picker request (it does so
        // after it is shown); give up after about five seconds.
        int tries = 0;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *list = qobject_cast<TfrmList *>(QApplication::activeModalWidget());
            if ((!list || !list->PickerMode) && ++tries < 500)
                return;
            poll.stop();
            ASSERT_NE(list, nullptr);
            seenTitle = list->windowTitle();
            if (pick)
                list->Pick();
            else
                list->reject();
        });
        poll.start();
        QVariant key = lastKey;
        // Picking answers true and reject answers false. Either way key holds the last key, so the
        // list opened on it. The "LIST_FORM" global values are dropped with a count of 0, meaning
        // none were left behind.
        const bool picked = main.PickFromDatasetList(&dm.qCurrencies, QStringLiteral("Валути"), key,
                                                     QStringLiteral("currencies"));
        EXPECT_EQ(picked, pick);
        EXPECT_EQ(key.toString(), lastKey.toString());
        EXPECT_TRUE(seenTitle.startsWith(QStringLiteral("Валути")));
        EXPECT_EQ(DropGlobalValues(QStringLiteral("LIST_FORM")), 0);
    }
    // The first and last keys must differ, or the check that the list moved to the given key
    // proves nothing.
    EXPECT_NE(firstKey.toString(), lastKey.toString());
}

// A window's change notice reaches the data module through the main window:
// a city another workstation added is in the city list after the notice.
TEST_F(MainWindowCommands, ChangeNoticesOfWindowsReachTheDataModule)
{
    TfrmMain &main = Main();
    // Written through the connection directly, not through dm, so qCities cannot see the city
    // until it re-reads. The country goes in first because the city refers to it.
    Exec(database(), QStringLiteral("insert into COUNTRIES (ID, CODE, NAME) values (987654, 'NC', 'Нова')"));
    Exec(database(), QStringLiteral("insert into CITIES (ID, COUNTRY_ID, NAME) values (987654, 987654, 'Нов град')"));
    ASSERT_TRUE(dm.qCities.Active());
    EXPECT_FALSE(dm.qCities.Locate(QStringLiteral("ID"), 987654));

    TTestWindow *window = main.CreateChildForm<TTestWindow>();
    // A deletion notice leaves qCities as it was. A posted notice makes the data module re-read,
    // and the new city can then be located.
    window->NotifyForms(naDeleted, nkCities);
    EXPECT_FALSE(dm.qCities.Locate(QStringLiteral("ID"), 987654)); // a deletion re-reads nothing
    window->NotifyForms(naPosted, nkCities);
    EXPECT_TRUE(dm.qCities.Locate(QStringLiteral("ID"), 987654));
    delete window;
}

// The wheel scrolls the list under the pointer, not the field that has the
// focus.
TEST_F(MainWindowCommands, WheelScrollsTheListUnderThePointer)
{
    // The main window is built even though the test never touches it.
    Main();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    auto *list = new QTableWidget(300, 2, &window);
    layout->addWidget(field);
    layout->addWidget(list);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    field->setFocus();
    ASSERT_EQ(list->verticalScrollBar()->value(), 0);

    const QPoint local = list->viewport()->rect().center();
    const QPointF global = list->viewport()->mapToGlobal(QPointF(local));
    // Makes sure the viewport centre is really the widget under that screen point, so the event
    // that follows aims at the list.
    ASSERT_EQ(QApplication::widgetAt(global.toPoint()), list->viewport());
    // One notch downward (angle delta -120), sent to the focused field but located over the list.
    // The list must scroll and the field must keep the focus.
    QWheelEvent wheel(field->mapFromGlobal(global), global, QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(field, &wheel);
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(field->hasFocus());
}

// A command that ends with the silent abort says nothing; any other failure
// is told once.
TEST_F(MainWindowCommands, CommandFailuresAreToldAndSilentAbortsAreNot)
{
    // A local subclass makes the protected RunCommand callable from the test.
    struct TOpenMain : TfrmMain {
        using TfrmMain::TfrmMain;
        using TBaseMainForm::RunCommand;
    } main(&dm);
    const int before = messages.Count();
    // Abort() ends the command with no message. A std::runtime_error is shown once as an error
    // carrying its what() text.
    main.RunCommand([] { Abort(); });
    EXPECT_EQ(messages.Count(), before);
    main.RunCommand([] { throw std::runtime_error("Записът не е намерен."); });
    ASSERT_EQ(messages.Count(), before + 1);
    EXPECT_EQ(messages.Last().Text, QStringLiteral("Записът не е намерен."));
    EXPECT_EQ(messages.Last().Type, mtError);
}

} // namespace

// "Календар" opens the holiday calendar modally, on today's month, in its
// own settings section.
TEST_F(MainWindowCommands, CalendarOpensModally)
{
    TfrmMain &main = Main();
    QString seenTitle, seenSettings;
    bool wasModal = false;
    // The calendar is modal, so trigger() blocks. This timer runs inside its loop, records the
    // title, the modality and the settings section, then closes it.
    QTimer::singleShot(0, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        seenTitle = w->windowTitle();
        wasModal = w->isModal();
        auto *form = qobject_cast<TfrmBaseForm *>(w);
        if (form && form->HasSettings())
            seenSettings = form->Settings()->SectionPath();
        w->close();
    });
    main.actnKalendar->trigger();
    EXPECT_EQ(seenTitle, QStringLiteral("Календар на празниците"));
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(seenSettings.endsWith(QStringLiteral("calendar"))) << seenSettings.toStdString();
}

TEST_F(MainWindowCommands, RatesFromTheBankOpenBesideTheCurrenciesUnderTheirRight)
{
    BecomePlainUser();
    TfrmMain &main = Main();
    EXPECT_TRUE(main.NomPopupMenu->actions().contains(main.actnRatesImport));
    int shown = 0;
    QString title;
    auto answer = [&] {
        QTimer::singleShot(0, [&] {
            if (auto *dialog = qobject_cast<TfrmRatesImport *>(QApplication::activeModalWidget())) {
                ++shown;
                title = dialog->windowTitle();
                dialog->reject();
            }
        });
    };
    answer();
    main.actnRatesImport->trigger();
    EXPECT_EQ(shown, 0);  // the currencies' right is refused
    // Runs the single-shot left from the refused attempt, which finds no dialog and does nothing.
    // Only the one set up next is pending when the dialog opens.
    QApplication::processEvents();
    // The rates import has no right of its own. It is checked against the currencies action's
    // right item, so granting that one lets the dialog open.
    dm.SetRight(dm.CurrentUserId, TfrmMain::RightItem(main.actnCurrencies), true);
    answer();
    main.actnRatesImport->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(title, QStringLiteral("Курсове от ЕЦБ"));
}
