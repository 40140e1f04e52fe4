#pragma once
// The main window of the program: the toolbar of command groups with their
// drop-down menus, the commands that open the program's windows after the
// rights check, and the list services other windows use.
//
// A command checks its right item first (a refused right does nothing); a
// command marked admin is enabled only for an administrator; a command whose
// window is not part of the program yet is shown disabled. A window that
// joins wires its command in the command's own Execute slot and calls
// SetAvailable(action, true).

#include "app/base_main_form.h"

#include <QVariant>

#include <functional>

class QMenu;
class Tdm;
class TDataSet;
class TfrmList;
class TBaseDM;

// The key of the request with that number (bound, never pasted); 0 when none.
int FindRequestByNumber(TBaseDM &dm, const QString &number);

class TfrmMain : public TBaseMainForm
{
    Q_OBJECT
public:
    explicit TfrmMain(Tdm *dataModule, QWidget *owner = nullptr);
    ~TfrmMain() override;

    Tdm *dm() const { return FDm; }

    // --- Toolbar ---
    QToolButton *xbtnCustomers = nullptr, *mxXPButton2 = nullptr, *xbtnTransporters = nullptr,
                *mxXPButton1 = nullptr, *xbtnQuerys = nullptr, *xbtnCarts = nullptr, *xbtnReports = nullptr,
                *xbtnInvoices = nullptr, *xbtnComplete = nullptr;
    QToolButton *btnWares = nullptr, *btnTrucks = nullptr; // hidden, below the toolbar
    QMenu *mnuClients = nullptr, *mnuConfirmations = nullptr, *NomPopupMenu = nullptr,
          *ReportsPopupMenu = nullptr, *mnuInvoices = nullptr, *mnuComplete = nullptr;

    // --- Commands ---
    QAction *actnClients = nullptr, *actnKarvonel = nullptr, *actnWares = nullptr, *actnTrucks = nullptr,
            *actnRFQ = nullptr, *actnConfirm = nullptr, *actnContracts = nullptr, *actnDeals = nullptr,
            *actnRequest = nullptr, *actnCountries = nullptr, *actnCities = nullptr, *actnCurrencies = nullptr,
            *actnTruckTypes = nullptr, *actnActivityTypes = nullptr, *actnLoadChargeTypes = nullptr,
            *actnKalendar = nullptr, *actnNeighbouring = nullptr, *actnDouanes = nullptr,
            *actnContactInfoTypes = nullptr, *actnInvoices = nullptr, *actnNewInvoice = nullptr,
            *actnIntInvoices = nullptr, *actnNewIntInvoice = nullptr, *actnKarvonelInvoices = nullptr,
            *actnNewKarvonelInvoice = nullptr, *actnChargeInvoices = nullptr, *actnNewChargeInvoice = nullptr,
            *actnCommission = nullptr, *actnDetailedReport = nullptr, *actnPaymentsReport = nullptr,
            *actnDueBGClients = nullptr, *actnDueINTClients = nullptr, *actnDueBGKarvonels = nullptr,
            *actnDueINTKarvonels = nullptr, *actnExpensesReport = nullptr, *actnPaymentsReportClients = nullptr,
            *actnPaymentsReportKarvonels = nullptr;
    // The day's rates from the central bank's file, under the currencies' right.
    QAction *actnRatesImport = nullptr;

    // The right item a command checks (0: none) and whether it is admin.
    static int RightItem(const QAction *action);
    static bool AdminOnly(const QAction *action);
    // Whether the command's window is part of the program; the command is
    // enabled when it is, and for an admin command only for an administrator.
    void SetAvailable(QAction *action, bool available);
    void UpdateActions();

    // --- Command handlers: one per command ---
    void actnCountriesExecute();
    void actnCurrenciesExecute();
    void actnRatesImportExecute();
    void actnActivityTypesExecute();
    void actnLoadChargeTypesExecute();
    void actnNeighbouringExecute();
    void actnContactInfoTypesExecute();
    void actnCitiesExecute();
    void actnKalendarExecute();
    void actnTruckTypesExecute();
    void actnDouanesExecute();
    void actnClientsExecute();
    void actnKarvonelExecute();
    void actnWaresExecute();
    void actnTrucksExecute();
    void actnSettingsExecute() override;
    void actnDocClausesExecute() override;
    void actnRFQExecute();
    void actnInvoicesExecute();
    void actnIntInvoicesExecute();
    void actnDealsExecute();
    void actnNewInvoiceExecute();
    void actnNewIntInvoiceExecute();
    void actnNewKarvonelInvoiceExecute();
    void actnNewChargeInvoiceExecute();
    // The archive commands (main_maintenance.cpp): rights 32 (backups) and 33
    // (restore), enabled in local mode; the "Архиви" menu by CanUseArchives.
    // A restore first closes every other window; one that stays open stops it.
    void actnBackupDBExecute();
    void actnBackupDBToDirExecute();
    void actnRestoreDBExecute();
    void UpdateArchiveCommands();
    // "Undo STORNO": the request of the typed number back from its cancellation.
    void miUndoStornoClick();

    // The command of a one-instance window: after the right check (item 0:
    // none) the window kept under name comes to the front, or create makes
    // it with this window as owner. Answers the window, null when refused.
    QWidget *OpenSingle(int rightItem, const QString &name, const std::function<QWidget *()> &create);
    // A "New ..." command: after the right check, value name + "::SHOWCMD" =
    // "NEW" is put and open runs. Nothing is put when the right is refused.
    bool RunNew(int rightItem, const QString &listName, const std::function<void()> &open);
    // A document in its one-instance list ("RFQS", "RFQ_CONF",
    // "RFQ_CONTRACTS"): the list comes to the front on its first tab and
    // opens the document's editor ("::SHOWCMD" "EDIT", "::KEY").
    void ShowListDocument(const QString &listName, int key);

    // --- List services ---
    void ShowDatasetList(TDataSet *dataSet, const QString &caption, const QString &section);
    bool PickFromDatasetList(TDataSet *dataSet, const QString &caption, QVariant &key, const QString &section);

    void LoadPlacement() override;
    void SavePlacement() override;

protected:
    void AfterShow() override;
    void FirstShow() override;
    void FormNotify(QObject *sender, int action, int kind) override;

private:
    QAction *Command(const QString &name, const QString &caption, int rightItem = 0, bool admin = false,
                     const QIcon &icon = QIcon());
    bool Allowed(int rightItem);
    QToolButton *GroupButton(const QString &name, const QString &caption, const QString &hint, const QIcon &icon,
                             QAction *click, QMenu *menu);
    void BuildCommands();
    void BuildToolbar();
    void ConnectOfferHooks();
    void ConnectArchiveCommands();

    Tdm *FDm;
};
