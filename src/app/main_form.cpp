/*
 * Builds the main window's commands, toolbar group buttons and menus, and opens the program's
 * lists, boards and reports from them. Each command is a QAction kept in ActionList with three
 * dynamic properties: its right number, whether it is for administrators only, and whether it is
 * available. UpdateActions works out the enabled state from these flags, the user and the data
 * module. Handlers check the right with Allowed and run their work through RunCommand.
 * One-instance windows are opened by name through OpenSingle, and modal dialogs are owned only for
 * the length of the call. A list learns what to do from global values put under its name (SHOWCMD,
 * KEY) before the command that opens it fires.
 */
#include "app/main_form.h"

#include "app/app_info.h"
#include "framework/lists/commands.h"
#include "app/icons.h"
#include "app/order_hooks.h"
#include "framework/lists/main_lists.h"
#include "app/tdm.h"
#include "masterdata/cities_form.h"
#include "masterdata/client_data_form.h"
#include "masterdata/clients_form.h"
#include "masterdata/doc_clauses_form.h"
#include "masterdata/douanes_form.h"
#include "masterdata/karvonels_form.h"
#include "masterdata/offers_forms.h"
#include "masterdata/rates_import_form.h"
#include "masterdata/reference_lists.h"
#include "masterdata/truck_types_form.h"
#include "masterdata/shared_ops.h"
#include "invoicing/int_invoices_form.h"
#include "invoicing/charge_invoices_form.h"
#include "invoicing/invoices_form.h"
#include "invoicing/karvonel_invoices_form.h"
#include "orders/calendar_form.h"
#include "orders/client_doc_lists.h"
#include "orders/client_doc_pick.h"
#include "orders/request_list.h"
#include "orders/deals_form.h"
#include "reports/closure_form.h"
#include "reports/deal_reports.h"
#include "reports/payment_registers.h"
#include "reports/detailed_report.h"
#include "reports/expenses_report.h"
#include "reports/prizes_report.h"
#include "framework/forms/globalvalues.h"
#include "framework/settings/settings.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {
// Dynamic property names set on every command's QAction. The Available flag is kept apart from the
// enabled state, so UpdateActions can apply the admin and dataset rules on top of it without
// losing the flag.
const char *const RightItemProperty = "karvonelRightItem";
const char *const AdminProperty = "karvonelAdminOnly";
const char *const AvailableProperty = "karvonelAvailable";

// The names the one-instance windows are kept under.
const QString WaresWindow = QStringLiteral("frmWares");
// The same names decide, in SavePlacement, whether each board is open when the program closes.
const QString TrucksWindow = QStringLiteral("frmTransport");
} // namespace

// With a null data module the window is still built. No hooks are installed, Allowed refuses every
// positive right, and UpdateActions treats the user as no administrator.
TfrmMain::TfrmMain(Tdm *dataModule, QWidget *owner) : TBaseMainForm(dataModule, owner), FDm(dataModule)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Карвонел"));
    WebNewsAppName = QStringLiteral("karvonel2_base");
    // BuildToolbar reads the actions made here (their texts, icons and enabled states), so the
    // commands must exist before the toolbar is built.
    BuildCommands();
    BuildToolbar();
    // In the main window the maintenance password and the end of the
    // protected zone stay out of the menu.
    actnChangeMainternancePassword->setVisible(false);
    actnLogoff->setVisible(false);

    // The order hooks let other code ask for an RFQ, confirmation or contract to be shown. They
    // all route to ShowListDocument.
    if (FDm)
        InstallOrderHooks(*FDm, [this](const QString &listName, int key) { ShowListDocument(listName, key); });
    if (FDm) {
        // The closure button is for administrators only.
        const users::TUserInfo user = FDm->GetUserInfo(FDm->CurrentUserId);
        // User types are compared as text, so any type other than "1" hides the closure button.
        if (user.UserType != QLatin1String("1"))
            xbtnComplete->hide();
        // The data module's own notices reach every open window.
        FDm->NotifyForms = [this](int action, int kind) { NotifyFormsFor(FDm, action, kind); };
    }
    // The archive commands read FDm, which was set in the member initialiser above.
    ConnectArchiveCommands();
    // BuildCommands sets the Available flags directly rather than through SetAvailable, so the
    // enabled states are worked out once, here, for all commands together.
    UpdateActions();
    // Fills the shared offer hooks with lambdas that capture this window; the destructor clears
    // them.
    ConnectOfferHooks();
}

// Every callback installed by the constructor captures this window. The order hooks, the offer
// hooks and the data module's notice callback are all cleared here, so that none of them can reach
// the window after it is destroyed.
TfrmMain::~TfrmMain()
{
    RemoveOrderHooks();
    OfferHooks() = {};
    if (FDm)
        FDm->NotifyForms = nullptr;
}

// --- Commands -------------------------------------------------------------

QAction *TfrmMain::Command(const QString &name, const QString &caption, int rightItem, bool admin,
                           const QIcon &icon)
{
    // Every command joins ActionList, the list that UpdateActions walks. A command starts
    // unavailable, so one that is never marked available stays disabled whatever the user's
    // rights; actnRequest is such a command.
    QAction *action = MakeAction(ActionList, name, caption, QString(), icon);
    action->setProperty(RightItemProperty, rightItem);
    action->setProperty(AdminProperty, admin);
    action->setProperty(AvailableProperty, false);
    return action;
}

int TfrmMain::RightItem(const QAction *action)
{
    // A null action, or one without the property, gives 0, and Allowed lets a right of 0 through.
    return action ? action->property(RightItemProperty).toInt() : 0;
}

bool TfrmMain::AdminOnly(const QAction *action)
{
    return action && action->property(AdminProperty).toBool();
}

// Used by code that opens or closes a command at run time.
void TfrmMain::SetAvailable(QAction *action, bool available)
{
    action->setProperty(AvailableProperty, available);
    // Setting one flag recomputes every command at once, because the admin rule and the currency
    // rule are applied on top of the flags.
    UpdateActions();
}

void TfrmMain::UpdateActions()
{
    const bool admin = FDm && FDm->IsAdmin;
    for (QAction *action : std::as_const(ActionList)) {
        // Example: actnDetailedReport is available and admin-only, so for a non-administrator it
        // ends disabled. actnKalendar is available and not admin-only, so it ends enabled for
        // everyone.
        bool enabled = action->property(AvailableProperty).toBool();
        if (AdminOnly(action) && !admin)
            enabled = false;
        action->setEnabled(enabled);
    }
    // The plain currency list needs its dataset open.
    if (actnCurrencies->isEnabled() && !(FDm && FDm->qCurrencies.Active()))
        actnCurrencies->setEnabled(false);
}

bool TfrmMain::Allowed(int rightItem)
{
    // A right of 0 or below needs no permission, so the calendar and several reports open for any
    // user. A positive right needs a data module that grants it, so with no data module it is
    // always refused.
    return rightItem <= 0 || (FDm && FDm->IsAllowed(rightItem));
}

QWidget *TfrmMain::OpenSingle(int rightItem, const QString &name, const std::function<QWidget *()> &create)
{
    // A refused right gives nullptr. The callers' qobject_cast of nullptr is also nullptr, so they
    // skip TakeCommand and ReadPickerRequest.
    if (!Allowed(rightItem))
        return nullptr;
    return ShowSingleInstance(name, create);
}

bool TfrmMain::RunNew(int rightItem, const QString &listName, const std::function<void()> &open)
{
    if (!Allowed(rightItem))
        return false;
    // The value is put before the list opens. For example, "INVOICES::SHOWCMD" is set to "NEW", so
    // the invoice list can find it while it is being opened or reached.
    PutGlobalValue(listName + QStringLiteral("::SHOWCMD"), QStringLiteral("NEW"));
    if (open)
        open();
    // The answer is true once the right passes, whether or not open was given.
    return true;
}

void TfrmMain::BuildCommands()
{
    // One right can cover several commands. Right 19 guards the RFQ, confirmation, contract and
    // deal lists; right 20 guards both invoice commands; right 13 guards currencies, charge types
    // and the rate import.
    actnClients = Command(QStringLiteral("actnClients"), QStringLiteral("Търговски фирми / Карвонели"), 15, false,
                          MainIcon(QStringLiteral("x-office-contact"), QStyle::SP_DirHomeIcon));
    connect(actnClients, &QAction::triggered, this, [this] { actnClientsExecute(); });
    actnClients->setProperty(AvailableProperty, true);
    actnKarvonel = Command(QStringLiteral("actnKarvonel"), QStringLiteral("Превозвачи"), 16, false,
                           MainIcon(QStringLiteral("globe"), QStyle::SP_DriveNetIcon));
    connect(actnKarvonel, &QAction::triggered, this, [this] { actnKarvonelExecute(); });
    actnKarvonel->setProperty(AvailableProperty, true);
    actnWares = Command(QStringLiteral("actnWares"), QStringLiteral("Товари"), 17);
    connect(actnWares, &QAction::triggered, this, [this] { actnWaresExecute(); });
    actnWares->setProperty(AvailableProperty, true);
    actnTrucks = Command(QStringLiteral("actnTrucks"), QStringLiteral("Превоз"), 18);
    connect(actnTrucks, &QAction::triggered, this, [this] { actnTrucksExecute(); });
    actnTrucks->setProperty(AvailableProperty, true);
    actnRFQ = Command(QStringLiteral("actnRFQ"), QStringLiteral("Заявки"), 19, false,
                      MainIcon(QStringLiteral("document-edit"), QStyle::SP_FileDialogContentsView));
    connect(actnRFQ, &QAction::triggered, this, [this] { actnRFQExecute(); });
    actnRFQ->setProperty(AvailableProperty, true);
    // actnConfirm and actnContracts get their handlers and availability from documentList below,
    // not here.
    actnConfirm = Command(QStringLiteral("actnConfirm"), QStringLiteral("Потвърждения"), 19, false,
                          MainIcon(QStringLiteral("mail-mark-task"), QStyle::SP_DialogApplyButton));
    actnContracts = Command(QStringLiteral("actnContracts"), QStringLiteral("Договори за транспорт"), 19);
    // The client documents' lists, one of each; a command addressed to an
    // open list reaches it as well.
    auto documentList = [this](QAction *action, const QString &name, auto create) {
        connect(action, &QAction::triggered, this, [this, action, name, create] {
            RunCommand([&] {
                if (auto *list = qobject_cast<TfrmBaseGridForm *>(OpenSingle(RightItem(action), name, create)))
                    list->TakeCommand();
            });
        });
        action->setProperty(AvailableProperty, true);
    };
    documentList(actnConfirm, QStringLiteral("frmRFQConfList"),
                 [this]() -> QWidget * { return CreateChildForm<TfrmRFQConfList>(*FDm); });
    documentList(actnContracts, QStringLiteral("frmRFQContractsList"),
                 [this]() -> QWidget * { return CreateChildForm<TfrmRFQContractsList>(*FDm); });
    actnDeals = Command(QStringLiteral("actnDeals"), QStringLiteral("Сделки"), 19, false,
                        MainIcon(QStringLiteral("view-financial-list"), QStyle::SP_FileDialogListView));
    actnDeals->setToolTip(QStringLiteral("Управление на сделки"));
    actnDeals->setStatusTip(QStringLiteral("Управление на сделки"));
    connect(actnDeals, &QAction::triggered, this, [this] { actnDealsExecute(); });
    actnDeals->setProperty(AvailableProperty, true);
    // "Заявки" of the second kind has no behaviour.
    actnRequest = Command(QStringLiteral("actnRequest"), QStringLiteral("Заявки"));

    actnCountries = Command(QStringLiteral("actnCountries"), QStringLiteral("Държави"), 10);
    connect(actnCountries, &QAction::triggered, this, [this] { actnCountriesExecute(); });
    // The handlers of actnCities and actnTruckTypes are connected further down, after the customs
    // command.
    actnCities = Command(QStringLiteral("actnCities"), QStringLiteral("Градове"), 35);
    // Marked available with the other reference commands below, but UpdateActions still disables
    // it while qCurrencies is not active.
    actnCurrencies = Command(QStringLiteral("actnCurrencies"), QStringLiteral("Валути"), 13);
    connect(actnCurrencies, &QAction::triggered, this, [this] { actnCurrenciesExecute(); });
    actnRatesImport = Command(QStringLiteral("actnRatesImport"), QStringLiteral("Курсове от ЕЦБ"), 13);
    connect(actnRatesImport, &QAction::triggered, this, [this] { actnRatesImportExecute(); });
    actnRatesImport->setProperty(AvailableProperty, true);
    actnTruckTypes = Command(QStringLiteral("actnTruckTypes"), QStringLiteral("Видове камиони"), 9);
    actnActivityTypes = Command(QStringLiteral("actnActivityTypes"), QStringLiteral("Видове дейности"), 36);
    connect(actnActivityTypes, &QAction::triggered, this, [this] { actnActivityTypesExecute(); });
    actnLoadChargeTypes = Command(QStringLiteral("actnLoadChargeTypes"), QStringLiteral("Видове доп. разходи"), 13);
    connect(actnLoadChargeTypes, &QAction::triggered, this, [this] { actnLoadChargeTypesExecute(); });
    // Right 0: the calendar needs no permission.
    actnKalendar = Command(QStringLiteral("actnKalendar"), QStringLiteral("Календар"), 0, false,
                           MainIcon(QStringLiteral("view-calendar"), QStyle::SP_FileDialogInfoView));
    connect(actnKalendar, &QAction::triggered, this, [this] { actnKalendarExecute(); });
    actnKalendar->setProperty(AvailableProperty, true);
    actnNeighbouring = Command(QStringLiteral("actnNeighbouring"), QStringLiteral("Съседни държави"), 11);
    connect(actnNeighbouring, &QAction::triggered, this, [this] { actnNeighbouringExecute(); });
    actnDouanes = Command(QStringLiteral("actnDouanes"), QStringLiteral("Митници"), 12);
    connect(actnDouanes, &QAction::triggered, this, [this] { actnDouanesExecute(); });
    connect(actnCities, &QAction::triggered, this, [this] { actnCitiesExecute(); });
    connect(actnTruckTypes, &QAction::triggered, this, [this] { actnTruckTypesExecute(); });
    actnContactInfoTypes = Command(QStringLiteral("actnContactInfoTypes"), QStringLiteral("Типове контакти"), 14);
    connect(actnContactInfoTypes, &QAction::triggered, this, [this] { actnContactInfoTypesExecute(); });
    // The reference commands become available together. Only actnCurrencies has a further
    // condition, and UpdateActions applies it.
    for (QAction *a : {actnCountries, actnCurrencies, actnActivityTypes, actnLoadChargeTypes, actnNeighbouring,
                       actnContactInfoTypes, actnCities, actnTruckTypes, actnDouanes})
        a->setProperty(AvailableProperty, true);

    // A New command's handler checks its own right and then triggers the list command, which
    // checks the list's right again while opening.
    actnInvoices = Command(QStringLiteral("actnInvoices"), QStringLiteral("Издадени фактури"), 20);
    actnNewInvoice = Command(QStringLiteral("actnNewInvoice"), QStringLiteral("Нова фактура"), 20);
    connect(actnNewInvoice, &QAction::triggered, this, [this] { actnNewInvoiceExecute(); });
    connect(actnInvoices, &QAction::triggered, this, [this] { actnInvoicesExecute(); });
    actnInvoices->setProperty(AvailableProperty, true);
    actnNewInvoice->setProperty(AvailableProperty, true);
    actnIntInvoices = Command(QStringLiteral("actnIntInvoices"), QStringLiteral("Инвойси"), 23);
    actnNewIntInvoice = Command(QStringLiteral("actnNewIntInvoice"), QStringLiteral("Нов инвойс"), 23);
    connect(actnNewIntInvoice, &QAction::triggered, this, [this] { actnNewIntInvoiceExecute(); });
    connect(actnIntInvoices, &QAction::triggered, this, [this] { actnIntInvoicesExecute(); });
    actnIntInvoices->setProperty(AvailableProperty, true);
    actnNewIntInvoice->setProperty(AvailableProperty, true);
    actnKarvonelInvoices = Command(QStringLiteral("actnKarvonelInvoices"), QStringLiteral("Плащания към заявки"), 22);
    actnNewKarvonelInvoice =
        Command(QStringLiteral("actnNewKarvonelInvoice"), QStringLiteral("Ново плащане към заявка"), 22);
    connect(actnNewKarvonelInvoice, &QAction::triggered, this, [this] { actnNewKarvonelInvoiceExecute(); });
    actnChargeInvoices = Command(QStringLiteral("actnChargeInvoices"), QStringLiteral("Разходни фактури"), 21);
    actnNewChargeInvoice = Command(QStringLiteral("actnNewChargeInvoice"), QStringLiteral("Нова разходна фактура"), 21);
    connect(actnNewChargeInvoice, &QAction::triggered, this, [this] { actnNewChargeInvoiceExecute(); });
    // The received invoices, one list each; a "New" command reaches a list
    // that is already open as well.
    auto receivedList = [this](QAction *action, const QString &name, auto create) {
        connect(action, &QAction::triggered, this, [this, action, name, create] {
            RunCommand([&] {
                // ReadPickerRequest runs on every trigger, not only when the list is created. That
                // is how a request put by RunNew reaches a list that was already open.
                if (auto *list = qobject_cast<TfrmBaseGridForm *>(OpenSingle(RightItem(action), name, create)))
                    list->ReadPickerRequest();
            });
        });
    };
    receivedList(actnKarvonelInvoices, QStringLiteral("frmKarvonelInvoices"),
                 [this]() -> QWidget * { return CreateChildForm<TfrmKarvonelInvoices>(*FDm); });
    receivedList(actnChargeInvoices, QStringLiteral("frmChargeInvoices"),
                 [this]() -> QWidget * { return CreateChildForm<TfrmChargeInvoices>(*FDm); });
    for (QAction *a : {actnKarvonelInvoices, actnNewKarvonelInvoice, actnChargeInvoices, actnNewChargeInvoice})
        a->setProperty(AvailableProperty, true);

    actnCommission = Command(QStringLiteral("actnCommission"), QStringLiteral("Комисион карвонели"));
    actnDetailedReport = Command(QStringLiteral("actnDetailedReport"), QStringLiteral("Подробна справка"), 26, true);
    // A right of 0 with the admin flag set: no permission is checked, and only the administrator
    // rule in UpdateActions limits this command.
    actnPaymentsReport = Command(QStringLiteral("actnPaymentsReport"), QStringLiteral("Баланс"), 0, true);
    // The K of "Kлиенти" is a Latin K, as the program always wrote it.
    actnDueBGClients = Command(QStringLiteral("actnDueBGClients"), QStringLiteral("Kлиенти - неплатени лева"), 27, true);
    actnDueINTClients =
        Command(QStringLiteral("actnDueINTClients"), QStringLiteral("Kлиенти - неплатени валута"), 28, true);
    actnDueBGKarvonels =
        Command(QStringLiteral("actnDueBGKarvonels"), QStringLiteral("Превозвачи - неплатени лева"), 29, true);
    actnDueINTKarvonels =
        Command(QStringLiteral("actnDueINTKarvonels"), QStringLiteral("Превозвачи - неплатени валута"), 30, true);
    actnExpensesReport = Command(QStringLiteral("actnExpensesReport"), QStringLiteral("Справка Разходи"), 0, true);
    actnPaymentsReportClients =
        Command(QStringLiteral("actnPaymentsReportClients"), QStringLiteral("Плащания от клиенти"), 0, true);
    actnPaymentsReportKarvonels =
        Command(QStringLiteral("actnPaymentsReportKarvonels"), QStringLiteral("Плащания към превозвачи"), 0, true);
    // The balance, unpaid and payment reports, one of each.
    auto report = [this](QAction *action, const QString &name, auto create) {
        connect(action, &QAction::triggered, this,
                [this, action, name, create] { RunCommand([&] { OpenSingle(RightItem(action), name, create); }); });
        action->setProperty(AvailableProperty, true);
    };
    report(actnPaymentsReport, QStringLiteral("frmPaymentsReport"),
           [this]() -> QWidget * { return CreateChildForm<TfrmPaymentsReport>(*FDm); });
    report(actnDueBGClients, QStringLiteral("frmClientPaymentsReportBGN"),
           [this]() -> QWidget * { return CreateChildForm<TfrmClientPaymentsReportBGN>(*FDm); });
    report(actnDueINTClients, QStringLiteral("frmClientPaymentsReportEUR"),
           [this]() -> QWidget * { return CreateChildForm<TfrmClientPaymentsReportEUR>(*FDm); });
    report(actnDueBGKarvonels, QStringLiteral("frmTransPaymentsReportBGN"),
           [this]() -> QWidget * { return CreateChildForm<TfrmTransPaymentsReportBGN>(*FDm); });
    report(actnDueINTKarvonels, QStringLiteral("frmTransPaymentsReportEUR"),
           [this]() -> QWidget * { return CreateChildForm<TfrmTransPaymentsReportEUR>(*FDm); });
    report(actnPaymentsReportClients, QStringLiteral("frmPaymentsReportClient"),
           [this]() -> QWidget * { return CreateChildForm<TfrmPaymentsReportClient>(*FDm); });
    report(actnPaymentsReportKarvonels, QStringLiteral("frmPaymentsReportTrans"),
           [this]() -> QWidget * { return CreateChildForm<TfrmPaymentsReportTrans>(*FDm); });
    // The commission, detailed and expenses reports; a user who is not an
    // administrator sees only his own commissions.
    report(actnCommission, QStringLiteral("frmPrizesReport"), [this]() -> QWidget * {
        auto *prizes = CreateChildForm<TfrmPrizesReport>(*FDm);
        // The restriction is applied once, when the window is created. A report that is already
        // open keeps the restriction it was created with.
        if (!FDm->IsAdmin)
            prizes->RestrictToUser(FDm->CurrentUserId);
        return prizes;
    });
    report(actnDetailedReport, QStringLiteral("frmDetailedReport"),
           [this]() -> QWidget * { return CreateChildForm<TfrmDetailedReport>(*FDm); });
    report(actnExpensesReport, QStringLiteral("frmExpensesReport"),
           [this]() -> QWidget * { return CreateChildForm<TfrmExpensesReport>(*FDm); });
}

QToolButton *TfrmMain::GroupButton(const QString &name, const QString &caption, const QString &hint,
                                   const QIcon &icon, QAction *click, QMenu *menu)
{
    // Without a click action, the button only opens its menu and keeps its own enabled state.
    QToolButton *button = AddToolbarButton(name, caption, hint, icon);
    if (click) {
        connect(button, &QToolButton::clicked, click, &QAction::trigger);
        // From now on the button follows the action's enabled state. The next line sets it once,
        // for the state the action already has.
        connect(click, &QAction::changed, button, [button, click] { button->setEnabled(click->isEnabled()); });
        button->setEnabled(click->isEnabled());
    }
    if (menu) {
        button->setMenu(menu);
        // With a click action the button is split: its face triggers the command and its arrow
        // drops the menu. Without one, the whole button opens the menu.
        button->setPopupMode(click ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
    }
    return button;
}

void TfrmMain::BuildToolbar()
{
    // Items kept in their menus without a command: shown greyed, so that
    // nothing looks like it works when it does not.
    auto inert = [](QMenu *menu, const QString &caption) {
        QAction *item = menu->addAction(caption);
        item->setEnabled(false);
        return item;
    };

    mnuClients = new QMenu(this);
    mnuClients->setObjectName(QStringLiteral("mnuClients"));
    mnuClients->addAction(actnClients);
    mnuClients->addSeparator();
    inert(mnuClients, QStringLiteral("Оферти"));
    inert(mnuClients, QStringLiteral("Писма"));
    xbtnCustomers = GroupButton(QStringLiteral("xbtnCustomers"), QStringLiteral("Товародатели"), QString(),
                                actnClients->icon(), actnClients, mnuClients);

    mnuConfirmations = new QMenu(this);
    mnuConfirmations->setObjectName(QStringLiteral("mnuConfirmations"));
    mnuConfirmations->addAction(actnConfirm);
    mnuConfirmations->addAction(actnContracts);
    mxXPButton2 = GroupButton(QStringLiteral("mxXPButton2"), QStringLiteral("Потвърждения"),
                              QStringLiteral("Потвърждения към клиенти"), actnConfirm->icon(), actnConfirm,
                              mnuConfirmations);

    // The carriers, RFQ and deals buttons have no menu. Each only triggers its command and takes
    // the command's text as its caption.
    xbtnTransporters = GroupButton(QStringLiteral("xbtnTransporters"), actnKarvonel->text(), QString(),
                                   actnKarvonel->icon(), actnKarvonel, nullptr);
    mxXPButton1 = GroupButton(QStringLiteral("mxXPButton1"), actnRFQ->text(), QString(), actnRFQ->icon(), actnRFQ,
                              nullptr);
    xbtnQuerys = GroupButton(QStringLiteral("xbtnQuerys"), actnDeals->text(), QString(), actnDeals->icon(),
                             actnDeals, nullptr);

    NomPopupMenu = new QMenu(this);
    NomPopupMenu->setObjectName(QStringLiteral("NomPopupMenu"));
    NomPopupMenu->addAction(actnCountries);
    NomPopupMenu->addAction(actnCities);
    NomPopupMenu->addAction(actnCurrencies);
    NomPopupMenu->addAction(actnTruckTypes);
    NomPopupMenu->addAction(actnActivityTypes);
    NomPopupMenu->addSeparator();
    inert(NomPopupMenu, QStringLiteral("Тип транспорт"));
    NomPopupMenu->addAction(actnLoadChargeTypes);
    NomPopupMenu->addAction(actnKalendar);
    NomPopupMenu->addSeparator();
    NomPopupMenu->addAction(actnRatesImport);
    NomPopupMenu->addSeparator();
    // Hidden in the menu; the commands stay.
    QAction *miNeighbouring = NomPopupMenu->addAction(actnNeighbouring->text(), actnNeighbouring, &QAction::trigger);
    miNeighbouring->setVisible(false);
    QAction *miDouanes = NomPopupMenu->addAction(actnDouanes->text(), actnDouanes, &QAction::trigger);
    miDouanes->setVisible(false);
    NomPopupMenu->addSeparator();
    QAction *miContactInfoTypes =
        NomPopupMenu->addAction(actnContactInfoTypes->text(), actnContactInfoTypes, &QAction::trigger);
    miContactInfoTypes->setVisible(false);
    // The states are recomputed every time the menu opens, so the currencies entry shows whether
    // qCurrencies is active at that moment.
    connect(NomPopupMenu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    xbtnCarts = GroupButton(QStringLiteral("xbtnCarts"), QStringLiteral("Картотеки"), QString(),
                            MainIcon(QStringLiteral("folder-documents"), QStyle::SP_DirIcon), nullptr, NomPopupMenu);

    ReportsPopupMenu = new QMenu(this);
    ReportsPopupMenu->setObjectName(QStringLiteral("ReportsPopupMenu"));
    ReportsPopupMenu->addAction(actnCommission);
    ReportsPopupMenu->addSeparator();
    // This item is a separate action with its own caption. It copies actnDetailedReport's enabled
    // state on every change, which carries the administrator rule over to it.
    QAction *miDetailed =
        ReportsPopupMenu->addAction(QStringLiteral("Справка сделки"), actnDetailedReport, &QAction::trigger);
    connect(actnDetailedReport, &QAction::changed, miDetailed,
            [this, miDetailed] { miDetailed->setEnabled(actnDetailedReport->isEnabled()); });
    ReportsPopupMenu->addAction(actnPaymentsReport);
    ReportsPopupMenu->addAction(actnDueBGClients);
    ReportsPopupMenu->addAction(actnDueINTClients);
    ReportsPopupMenu->addAction(actnDueBGKarvonels);
    ReportsPopupMenu->addAction(actnDueINTKarvonels);
    QAction *miPeriod = inert(ReportsPopupMenu, QStringLiteral("Разчет за период"));
    // The item is inert and also hidden, so it neither shows nor acts.
    miPeriod->setVisible(false);
    ReportsPopupMenu->addSeparator();
    ReportsPopupMenu->addAction(actnExpensesReport);
    ReportsPopupMenu->addSeparator();
    ReportsPopupMenu->addAction(actnPaymentsReportClients);
    ReportsPopupMenu->addAction(actnPaymentsReportKarvonels);
    xbtnReports = GroupButton(QStringLiteral("xbtnReports"), QStringLiteral("Справки"), QString(),
                              MainIcon(QStringLiteral("office-chart-bar"), QStyle::SP_FileDialogDetailedView), nullptr,
                              ReportsPopupMenu);

    mnuInvoices = new QMenu(this);
    mnuInvoices->setObjectName(QStringLiteral("mnuInvoices"));
    mnuInvoices->addAction(actnNewInvoice);
    mnuInvoices->addAction(actnInvoices);
    mnuInvoices->addSeparator();
    mnuInvoices->addAction(actnNewChargeInvoice);
    mnuInvoices->addAction(actnChargeInvoices);
    mnuInvoices->addSeparator();
    mnuInvoices->addAction(actnNewKarvonelInvoice);
    mnuInvoices->addAction(actnKarvonelInvoices);
    mnuInvoices->addSeparator();
    mnuInvoices->addAction(actnNewIntInvoice);
    mnuInvoices->addAction(actnIntInvoices);
    // Shown: the only way to the invoice lists.
    xbtnInvoices = GroupButton(QStringLiteral("xbtnInvoices"), QStringLiteral("Фактури"), QString(),
                               MainIcon(QStringLiteral("view-financial-account-cash"), QStyle::SP_FileIcon), nullptr,
                               mnuInvoices);

    mnuComplete = new QMenu(this);
    mnuComplete->setObjectName(QStringLiteral("mnuComplete"));
    inert(mnuComplete, QStringLiteral("Документално - Превозвачи"));
    inert(mnuComplete, QStringLiteral("Финансово - Превозвачи"));
    mnuComplete->addSeparator();
    inert(mnuComplete, QStringLiteral("Документално - Клиенти"));
    inert(mnuComplete, QStringLiteral("Финансово - Клиенти"));
    xbtnComplete = GroupButton(QStringLiteral("xbtnComplete"), QStringLiteral("Приключване"), QString(),
                               MainIcon(QStringLiteral("task-complete"), QStyle::SP_DialogApplyButton), nullptr,
                               mnuComplete);
    xbtnComplete->hide();

    // The goods and transport lists: buttons kept hidden below the toolbar.
    btnWares = new QToolButton(this);
    btnWares->setObjectName(QStringLiteral("btnWares"));
    // setDefaultAction gives each hidden button its command's text, icon and enabled state.
    btnWares->setDefaultAction(actnWares);
    btnWares->hide();
    btnTrucks = new QToolButton(this);
    btnTrucks->setObjectName(QStringLiteral("btnTrucks"));
    btnTrucks->setDefaultAction(actnTrucks);
    btnTrucks->hide();
}

// --- Command handlers -----------------------------------------------------

void TfrmMain::actnCountriesExecute()
{
    // Reference lists open modally under the command's own text. Each handler checks the command's
    // right before RunCommand is reached.
    if (Allowed(RightItem(actnCountries)))
        RunCommand([this] { ShowModalList(CreateCountriesList(this, *FDm, actnCountries->text())); });
}

void TfrmMain::actnCurrenciesExecute()
{
    if (Allowed(RightItem(actnCurrencies)))
        RunCommand([this] { ::ShowDatasetList(this, &FDm->qCurrencies, actnCurrencies->text(), QStringLiteral("currencies")); });
}

void TfrmMain::actnRatesImportExecute()
{
    if (Allowed(RightItem(actnRatesImport)))
        RunCommand([this] {
            // The unique_ptr owns the dialog, which is destroyed as soon as exec returns.
            std::unique_ptr<TfrmRatesImport> dialog(CreateChildForm<TfrmRatesImport>(*FDm));
            dialog->exec();
        });
}

void TfrmMain::actnActivityTypesExecute()
{
    if (Allowed(RightItem(actnActivityTypes)))
        RunCommand([this] {
            ShowModalList(CreateActivityTypesList(this, *FDm, actnActivityTypes->text()));
        });
}

void TfrmMain::actnLoadChargeTypesExecute()
{
    if (Allowed(RightItem(actnLoadChargeTypes)))
        RunCommand([this] {
            ::ShowDatasetList(this, &FDm->qChargeTypes, actnLoadChargeTypes->text(), QStringLiteral("load_charge_types"));
        });
}

void TfrmMain::actnNeighbouringExecute()
{
    if (Allowed(RightItem(actnNeighbouring)))
        RunCommand([this] {
            ShowModalList(CreateNeighboursList(this, *FDm, actnNeighbouring->text()));
        });
}

void TfrmMain::actnContactInfoTypesExecute()
{
    if (Allowed(RightItem(actnContactInfoTypes)))
        RunCommand([this] {
            ShowModalList(CreateContactInfoTypesList(this, *FDm, actnContactInfoTypes->text()));
        });
}

void TfrmMain::actnCitiesExecute()
{
    if (Allowed(RightItem(actnCities)))
        RunCommand([this] {
            // Without a settings store, node stays empty and the list is made without a section of
            // its own.
            std::unique_ptr<TXMLSettings> node;
            if (HasSettings())
                node = Settings()->OpenSection(QStringLiteral("cities"));
            // The section's ownership passes to the form together with the node.
            std::unique_ptr<TfrmCities> list(CreateChildFormIn<TfrmCities>(std::move(node), *FDm));
            list->setWindowTitle(actnCities->text());
            // Both the title and the base caption come from the command's text, so the list's
            // caption and the menu item agree.
            list->BaseCaption = actnCities->text();
            list->exec();
        });
}

void TfrmMain::actnKalendarExecute()
{
    if (Allowed(RightItem(actnKalendar)))
        RunCommand([this] {
            std::unique_ptr<TXMLSettings> node;
            if (HasSettings())
                node = Settings()->OpenSection(QStringLiteral("calendar"));
            std::unique_ptr<TfrmCalendar> calendar(CreateChildFormIn<TfrmCalendar>(std::move(node), *FDm));
            calendar->exec();
        });
}

void TfrmMain::actnTruckTypesExecute()
{
    if (Allowed(RightItem(actnTruckTypes)))
        RunCommand([this] {
            std::unique_ptr<TfrmTruckTypes> list(CreateChildForm<TfrmTruckTypes>(*FDm));
            list->exec();
        });
}

void TfrmMain::actnDouanesExecute()
{
    // Here the right is checked inside OpenSingle, within RunCommand, rather than before
    // RunCommand as the reference commands do.
    RunCommand([this] {
        OpenSingle(RightItem(actnDouanes), QStringLiteral("frmDouanes"),
                   [this]() -> QWidget * { return CreateChildForm<TfrmDouanes>(*FDm); });
    });
}

void TfrmMain::actnClientsExecute()
{
    RunCommand([this] {
        OpenSingle(RightItem(actnClients), QStringLiteral("frmClients"), [this]() -> QWidget * {
            auto *list = CreateChildForm<TfrmClients>(*FDm);
            // ReadPickerRequest runs inside the factory, so it runs only when this call creates
            // the list.
            list->ReadPickerRequest();
            return list;
        });
    });
}

void TfrmMain::actnKarvonelExecute()
{
    RunCommand([this] {
        OpenSingle(RightItem(actnKarvonel), QStringLiteral("frmKarvonels"), [this]() -> QWidget * {
            auto *list = CreateChildForm<TfrmKarvonels>(*FDm);
            list->ReadPickerRequest();
            return list;
        });
    });
}

namespace {

// A board opens once; a later call brings it forward and refreshes it (which
// takes a cross filter put for it) before any picker request is read.
void openOfferBoard(const QString &name, const std::function<TfrmOfferList *()> &create)
{
    if (auto *open = qobject_cast<TfrmOfferList *>(SingleInstance(name))) {
        BringToFront(open);
        open->RefreshList();
        open->ReadPickerRequest();
        return;
    }
    // create runs only for a new board. The refresh comes before ReadPickerRequest, in the same
    // order as for a board that is already open.
    ShowSingleInstance(name, [&]() -> QWidget * {
        TfrmOfferList *list = create();
        list->RefreshList();
        list->ReadPickerRequest();
        return list;
    });
}

}  // namespace

void TfrmMain::actnWaresExecute()
{
    if (!Allowed(RightItem(actnWares))) {
        // A refused board drops the values put for it under "CARGO", so a cross filter or request
        // does not wait there for a later opening.
        DropGlobalValues(QStringLiteral("CARGO"));
        return;
    }
    RunCommand([this] { openOfferBoard(WaresWindow, [this] { return CreateChildForm<TfrmWares>(*FDm); }); });
}

void TfrmMain::actnTrucksExecute()
{
    if (!Allowed(RightItem(actnTrucks))) {
        // The transport board's values live under "TRUCKS", a different name from its window name.
        DropGlobalValues(QStringLiteral("TRUCKS"));
        return;
    }
    RunCommand([this] { openOfferBoard(TrucksWindow, [this] { return CreateChildForm<TfrmTransport>(*FDm); }); });
}

void TfrmMain::ConnectOfferHooks()
{
    TOfferHooks &hooks = OfferHooks();
    // The cargo and transport hooks take the same path as the toolbar commands, right check
    // included.
    hooks.ShowCargo = [this] { actnWaresExecute(); };
    hooks.ShowTransport = [this] { actnTrucksExecute(); };
    hooks.Countries = [this] { actnCountriesExecute(); };
    // Under a modal editor a modeless list would take no input: the register
    // opens modally over the editor then.
    const auto party = [this](QAction *command, int rightItem, auto create) {
        QWidget *modal = QApplication::activeModalWidget();
        // When no modal widget is active, or the main window is that widget, the ordinary command
        // runs, with its single-instance list and its own right check.
        if (!modal || modal == this) {
            command->trigger();
            return;
        }
        if (!Allowed(rightItem))
            return;
        RunCommand([&] {
            // A fresh list, not the single instance, is made here, owned by this call and deleted
            // when exec returns.
            std::unique_ptr<TfrmBaseGridForm> list(create());
            list->setModal(true);
            list->exec();
        });
    };
    // party is copied into each hook, so each hook carries its own copy of the logic and its
    // capture of this window.
    hooks.Karvonels = [this, party] {
        party(actnKarvonel, RightItem(actnKarvonel), [this] { return CreateChildForm<TfrmKarvonels>(*FDm); });
    };
    hooks.Clients = [this, party] {
        party(actnClients, RightItem(actnClients), [this] { return CreateChildForm<TfrmClients>(*FDm); });
    };
    // The screen y of the toolbar's lower edge, mapped through mapToGlobal.
    hooks.ListsTop = [this] { return Toolbar->mapToGlobal(QPoint(0, Toolbar->height())).y(); };
}

void TfrmMain::actnSettingsExecute()
{
    RunCommand([this] {
        std::unique_ptr<TfrmClientData> dialog(CreateChildForm<TfrmClientData>(*FDm));
        // The client data dialog opens on its documents page and is retitled as the settings.
        dialog->ShowPage(TSettingsPage::Documents);
        dialog->setWindowTitle(QStringLiteral("Настройки"));
        dialog->exec();
    });
}

void TfrmMain::actnDocClausesExecute()
{
    RunCommand([this] {
        std::unique_ptr<TfrmDocClauses> list(CreateChildForm<TfrmDocClauses>(*FDm));
        list->exec();
    });
}

void TfrmMain::actnRFQExecute()
{
    RunCommand([this] {
        // As with documentList, TakeCommand runs on the list whether it was just made or already
        // open. A refused right skips it.
        if (auto *list = qobject_cast<TfrmBaseGridForm *>(
                OpenSingle(RightItem(actnRFQ), QStringLiteral("frmQuerys"),
                           [this]() -> QWidget * { return CreateChildForm<TfrmQuerys>(*FDm); })))
            list->TakeCommand();
    });
}

void TfrmMain::actnInvoicesExecute()
{
    RunCommand([this] {
        OpenSingle(RightItem(actnInvoices), QStringLiteral("frmInvoices"), [this]() -> QWidget * {
            auto *list = CreateChildForm<TfrmInvoices>(*FDm);
            // The list's RememberRecent callback hands its arguments, with the data module, to
            // RememberRecent.
            list->RememberRecent = [this](int l, const QString &text, int maximum) {
                RememberRecent(*FDm, l, text, maximum);
            };
            list->ReadPickerRequest();
            return list;
        });
    });
}

void TfrmMain::actnIntInvoicesExecute()
{
    RunCommand([this] {
        OpenSingle(RightItem(actnIntInvoices), QStringLiteral("frmIntInvoices"), [this]() -> QWidget * {
            auto *list = CreateChildForm<TfrmIntInvoices>(*FDm);
            list->ReadPickerRequest();
            return list;
        });
    });
}

void TfrmMain::actnDealsExecute()
{
    RunCommand([this] {
        OpenSingle(RightItem(actnDeals), QStringLiteral("frmDeals"),
                   [this]() -> QWidget * {
                       auto *deals = CreateChildForm<TfrmDeals>(*FDm);
                       // The deals list opens the closure and the client documents only through
                       // these callbacks, set before the window is returned.
                       deals->OpenDealClosure = [this](int loadId) { ShowDealClosure(this, *FDm, loadId); };
                       // "Заявка", "Потвърждение", "Договор": the list in front, on the document.
                       deals->ShowDocument = [this](const QString &listName, int key) {
                           ShowListDocument(listName, key);
                       };
                       // The client menu's links: the document chosen in its list.
                       deals->PickDocument = [this, deals](TfrmDeals::DocumentKind kind, int loadId) {
                           // NewConfirmation and PickContract map one to one. Every other kind
                           // becomes PickConfirmation.
                           const TClientDocPick pick = kind == TfrmDeals::DocumentKind::NewConfirmation
                                                           ? TClientDocPick::NewConfirmation
                                                       : kind == TfrmDeals::DocumentKind::PickContract
                                                           ? TClientDocPick::PickContract
                                                           : TClientDocPick::PickConfirmation;
                           return PickClientDocument(deals, *FDm, pick, loadId);
                       };
                       return deals;
                   });
    });
}

void TfrmMain::ShowListDocument(const QString &listName, int key)
{
    // Example: "RFQ_CONF" selects actnConfirm. Any name other than "RFQS" or "RFQ_CONF" goes to
    // actnContracts.
    QAction *open = listName == QLatin1String("RFQS")       ? actnRFQ
                    : listName == QLatin1String("RFQ_CONF") ? actnConfirm
                                                            : actnContracts;
    // The command and the key are put before the trigger, so the opening list finds "EDIT" and the
    // row to show under its own name.
    PutGlobalValue(listName + QStringLiteral("::SHOWCMD"), QStringLiteral("EDIT"));
    PutGlobalValue(listName + QStringLiteral("::KEY"), key);
    open->trigger();
    // Nothing stays behind when the list did not open.
    DropGlobalValues(listName);
}

void TfrmMain::actnNewInvoiceExecute()
{
    // RunNew checks right 20 for the New command, then triggers actnInvoices, whose handler checks
    // the list's right again.
    RunNew(RightItem(actnNewInvoice), QStringLiteral("INVOICES"), [this] { actnInvoices->trigger(); });
}

void TfrmMain::actnNewIntInvoiceExecute()
{
    RunNew(RightItem(actnNewIntInvoice), QStringLiteral("INTINVOICES"), [this] { actnIntInvoices->trigger(); });
}

void TfrmMain::actnNewKarvonelInvoiceExecute()
{
    RunNew(RightItem(actnNewKarvonelInvoice), QStringLiteral("KARVONEL_INVOICES"),
           [this] { actnKarvonelInvoices->trigger(); });
}

void TfrmMain::actnNewChargeInvoiceExecute()
{
    RunNew(RightItem(actnNewChargeInvoice), QStringLiteral("CHARGE_INVOICES"),
           [this] { actnChargeInvoices->trigger(); });
}

// --- List services --------------------------------------------------------

void TfrmMain::ShowDatasetList(TDataSet *dataSet, const QString &caption, const QString &section)
{
    ::ShowDatasetList(this, dataSet, caption, section);
}

bool TfrmMain::PickFromDatasetList(TDataSet *dataSet, const QString &caption, QVariant &key, const QString &section)
{
    // The answer and the key come from the free PickFromDatasetList; key is passed to it by
    // reference.
    return ::PickFromDatasetList(this, dataSet, caption, key, section);
}

// --- Placement, show, notices --------------------------------------------

void TfrmMain::LoadPlacement()
{
    // The base placement is restored first; the board flags below are read only when a settings
    // store exists.
    TBaseMainForm::LoadPlacement();
    if (!HasSettings())
        return;
    const bool wares = Settings()->ReadBool(QStringLiteral("ShowWares"), false);
    const bool trucks = Settings()->ReadBool(QStringLiteral("ShowTrucks"), false);
    // The lists open once the main window is on the screen.
    QTimer::singleShot(0, this, [this, wares, trucks] {
        if (wares && actnWares->isEnabled())
            actnWares->trigger();
        if (trucks && actnTrucks->isEnabled())
            actnTrucks->trigger();
    });
}

void TfrmMain::SavePlacement()
{
    TBaseMainForm::SavePlacement();
    if (!HasSettings())
        return;
    // Records whether each board is open now. LoadPlacement reads these flags at the next start
    // and reopens the boards.
    Settings()->WriteBool(QStringLiteral("ShowWares"), SingleInstance(WaresWindow) != nullptr);
    Settings()->WriteBool(QStringLiteral("ShowTrucks"), SingleInstance(TrucksWindow) != nullptr);
}

void TfrmMain::FirstShow()
{
    TBaseMainForm::FirstShow();
    // The states are recomputed at first show, so they match the data module at the moment the
    // window appears.
    UpdateActions();
    UpdateArchiveCommands();
}

void TfrmMain::AfterShow()
{
    RunWebCheckOnce();
}

void TfrmMain::FormNotify(QObject *sender, int action, int kind)
{
    // The base handling runs first, and then the data module hears the same notice.
    TBaseMainForm::FormNotify(sender, action, kind);
    if (FDm)
        FDm->NotifyDataChanged(sender, action, kind);
}
