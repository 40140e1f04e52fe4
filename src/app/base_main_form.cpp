/*
 * Builds the main window's frame: a fixed-height toolbar whose layout ends in a stretch, a hidden
 * task bar, the system and documentation menus filled with actions made by MakeAction, and the
 * exit button. Commands run through RunCommand, where a silent abort ends them quietly and any
 * other std::exception becomes an error dialog; the maintenance items must also pass
 * MaintenanceAllowed. Closing asks the close question first and then closes every owned window
 * depth-first, stopping at the first refusal. The destructor and done share one teardown: the news
 * timer and thread stop and the kept objects are deleted.
 */
#include "app/base_main_form.h"

#include "app/app_info.h"
#include "app/icons.h"
#include "app/main_wheel.h"
#include "framework/data/basedm.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/text/abort.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#ifndef KARVONEL_VERSION
// The version shown in the about box when the build does not define KARVONEL_VERSION itself.
#define KARVONEL_VERSION "4.0.0"
#endif

QString TBaseMainForm::CloseQuestion()
{
    return QStringLiteral("Желаете ли да приключите работа с програмата?");
}

QString TBaseMainForm::EmptyDatabaseQuestion()
{
    return QStringLiteral("Всички данни в базата данни ще бъдат изтрити! Желаете ли да продължите?");
}

QString TBaseMainForm::AboutText()
{
    // Two lines: the application title, then "Версия" followed by the version string.
    return QStringLiteral("%1\nВерсия %2").arg(ApplicationTitle(), QStringLiteral(KARVONEL_VERSION));
}

TBaseMainForm::TBaseMainForm(TBaseDM *dataModule, QWidget *owner)
    : TfrmBaseForm(owner), FDataModule(dataModule)
{
    setObjectName(QStringLiteral("frmBaseMain"));
    // The default reads the modifiers held right now, not those of the last event, so the
    // maintenance submenu follows the keys held at the moment the menu opens; tests put their own
    // function here.
    KeyboardState = [] { return QGuiApplication::queryKeyboardModifiers(); };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Toolbar = new QWidget(this);
    Toolbar->setObjectName(QStringLiteral("Toolbar"));
    Toolbar->setFixedHeight(56);
    auto *bar = new QHBoxLayout(Toolbar);
    bar->setContentsMargins(2, 1, 2, 1);
    bar->setSpacing(2);
    // The trailing stretch keeps the buttons packed to the left. MakeButton inserts every button
    // in front of it, so the stretch must remain the layout's last item.
    bar->addStretch(1);
    layout->addWidget(Toolbar);
    TaskBar = new QWidget(this);
    TaskBar->setObjectName(QStringLiteral("TaskBar"));
    TaskBar->hide();
    layout->addWidget(TaskBar);
    layout->addStretch(1);

    // Only the interval is set here; the timer does not start until a news check begins.
    WebCheckTimer.setInterval(500);

    // --- System commands ---
    actnChangePassword = MakeAction(ActionList2, QStringLiteral("actnChangePassword"),
                                    QStringLiteral("Смана на парола"), QString(),
                                    MainIcon(QStringLiteral("dialog-password"), QStyle::SP_DialogResetButton));
    connect(actnChangePassword, &QAction::triggered, this, [this] { actnChangePasswordExecute(); });
    actnChangeMainternancePassword = MakeAction(ActionList2, QStringLiteral("actnChangeMainternancePassword"),
                                                QStringLiteral("Парола за поддръжка"));
    connect(actnChangeMainternancePassword, &QAction::triggered, this,
            [this] { actnChangeMainternancePasswordExecute(); });
    actnUserRights = MakeAction(ActionList2, QStringLiteral("actnUserRights"), QStringLiteral("Потребителски права"),
                                QString(), MainIcon(QStringLiteral("user-group-properties"), QStyle::SP_DirHomeIcon));
    connect(actnUserRights, &QAction::triggered, this, [this] { actnUserRightsExecute(); });
    actnLogoff = MakeAction(ActionList2, QStringLiteral("actnLogoff"), QStringLiteral("Изход от защитена зона"));
    connect(actnLogoff, &QAction::triggered, this, [this] { actnLogoffExecute(); });
    actnSettings = MakeAction(ActionList2, QStringLiteral("actnSettings"), QStringLiteral("Настройки"), QString(),
                              MainIcon(QStringLiteral("configure"), QStyle::SP_FileDialogDetailedView));
    connect(actnSettings, &QAction::triggered, this, [this] { actnSettingsExecute(); });
    actnDocClauses = MakeAction(ActionList2, QStringLiteral("actnDocClauses"), QStringLiteral("Документи-Клаузи"));
    connect(actnDocClauses, &QAction::triggered, this, [this] { actnDocClausesExecute(); });
    // The network settings, the archives and the news check come with their
    // own tools; until then the commands are shown disabled.
    actnNetwork = MakeAction(ActionList2, QStringLiteral("actnNetwork"), QStringLiteral("Настройки на мрежа"),
                             QString(), MainIcon(QStringLiteral("network-wired"), QStyle::SP_DriveNetIcon));
    actnBackupDB = MakeAction(ActionList2, QStringLiteral("actnBackupDB"), QStringLiteral("Архивиране"),
                              QStringLiteral("Архивиране на базата данни"),
                              MainIcon(QStringLiteral("document-save"), QStyle::SP_DialogSaveButton));
    actnBackupDBToDir = MakeAction(ActionList2, QStringLiteral("actnBackupDBToDir"), QStringLiteral("Архивиране в ..."),
                                   QStringLiteral("Архивиране на базата данни"),
                                   MainIcon(QStringLiteral("document-save-as"), QStyle::SP_DialogSaveButton));
    actnRestoreDB = MakeAction(ActionList2, QStringLiteral("actnRestoreDB"), QStringLiteral("Възстановяване"),
                               QStringLiteral("Възстановяване на базата данни"),
                               MainIcon(QStringLiteral("document-revert"), QStyle::SP_BrowserReload));
    actnAbout = MakeAction(ActionList2, QStringLiteral("actnAbout"), QStringLiteral("За програмата"), QString(),
                           MainIcon(QStringLiteral("help-about"), QStyle::SP_MessageBoxInformation));
    connect(actnAbout, &QAction::triggered, this, [this] { actnAboutExecute(); });
    // Help has no behaviour in this system.
    actnHelp = MakeAction(ActionList2, QStringLiteral("actnHelp"), QStringLiteral("Помощна информация"), QString(),
                          MainIcon(QStringLiteral("help-contents"), QStyle::SP_DialogHelpButton),
                          QKeySequence(Qt::Key_F1));
    actnWebCheck = MakeAction(ActionList2, QStringLiteral("actnWebCheck"), QStringLiteral("Нова версия - проверка"),
                              QStringLiteral("Проверява в интернет за новини, относно обновлението на програмата."));
    connect(actnWebCheck, &QAction::triggered, this, [this] { actnWebCheckExecute(); });
    connect(&WebCheckTimer, &QTimer::timeout, this, [this] { WebCheckTimerTimer(); });
    // The archives and the network settings wait for their windows.
    for (QAction *a : {actnNetwork, actnBackupDB, actnBackupDBToDir, actnRestoreDB})
        a->setEnabled(false);
    // Hidden rather than disabled, so the news command does not appear in the documentation menu.
    actnWebCheck->setVisible(false);

    // --- "Системни" ---
    SettingsPopupMenu = new QMenu(this);
    SettingsPopupMenu->setObjectName(QStringLiteral("SettingsPopupMenu"));
    SettingsPopupMenu->addAction(actnChangePassword);
    SettingsPopupMenu->addAction(actnChangeMainternancePassword);
    SettingsPopupMenu->addAction(actnUserRights);
    SettingsPopupMenu->addAction(actnLogoff);
    SettingsPopupMenu->addAction(actnSettings);
    SettingsPopupMenu->addAction(actnDocClauses);
    SettingsPopupMenu->addSeparator();
    SettingsPopupMenu->addAction(actnNetwork);
    SettingsPopupMenu->addSeparator();
    mnuArchives = SettingsPopupMenu->addMenu(QStringLiteral("Архиви"));
    mnuArchives->setObjectName(QStringLiteral("mnuArchives"));
    mnuArchives->addAction(actnBackupDB);
    mnuArchives->addAction(actnBackupDBToDir);
    mnuArchives->addAction(actnRestoreDB);
    miSep2 = SettingsPopupMenu->addSeparator();
    miSep2->setObjectName(QStringLiteral("miSep2"));
    miMainternance = SettingsPopupMenu->addMenu(QStringLiteral("Mainternance"));
    miMainternance->setObjectName(QStringLiteral("miMainternance"));
    miUndoStorno = miMainternance->addAction(QStringLiteral("Undo STORNO"));
    miUndoStorno->setEnabled(false); // the maintenance tools bring it
    miMainternance->addSeparator();
    miSQLPad = miMainternance->addAction(QStringLiteral("SQL Pad"));
    miSQLPad->setEnabled(false);     // the maintenance tools bring it
    miMainternance->addSeparator();
    miEmptyDB = miMainternance->addAction(QStringLiteral("Empty DB"));
    miResetPass = miMainternance->addAction(QStringLiteral("Reset Pass"));
    miAdjustCounters = miMainternance->addAction(QStringLiteral("Adjust Counters"));
    connect(miEmptyDB, &QAction::triggered, this, [this] { miEmptyDBClick(); });
    connect(miResetPass, &QAction::triggered, this, [this] { miResetPassClick(); });
    connect(miAdjustCounters, &QAction::triggered, this, [this] { miAdjustCountersClick(); });
    // Both run each time the menu opens, so the maintenance submenu follows the keys held at that
    // moment and log-off follows the current elevation.
    connect(SettingsPopupMenu, &QMenu::aboutToShow, this, [this] {
        UpdateMaintenanceMenu();
        UpdateSystemActions();
    });
    // Sets the submenu's visibility once before the menu is first shown.
    UpdateMaintenanceMenu();

    // --- "Документация" ---
    DocsPopupMenu = new QMenu(this);
    DocsPopupMenu->setObjectName(QStringLiteral("DocsPopupMenu"));
    DocsPopupMenu->addAction(actnAbout);
    DocsPopupMenu->addAction(actnHelp);
    DocsPopupMenu->addAction(actnWebCheck);

    mxXPButton5 = MakeButton(QStringLiteral("mxXPButton5"), QStringLiteral("Системни"), QString(),
                             MainIcon(QStringLiteral("preferences-system"), QStyle::SP_ComputerIcon));
    mxXPButton5->setMenu(SettingsPopupMenu);
    // InstantPopup opens the menu on any click of the button, without a separate arrow.
    mxXPButton5->setPopupMode(QToolButton::InstantPopup);
    mxXPButton4 = MakeButton(QStringLiteral("mxXPButton4"), QStringLiteral("Документация"), QString(),
                             MainIcon(QStringLiteral("help-contents"), QStyle::SP_DialogHelpButton));
    mxXPButton4->setMenu(DocsPopupMenu);
    mxXPButton4->setPopupMode(QToolButton::InstantPopup);
    btnExit = MakeButton(QStringLiteral("btnExit"), QStringLiteral("Изход"), QStringLiteral("Изход от програмата"),
                         MainIcon(QStringLiteral("application-exit"), QStyle::SP_DialogCloseButton));
    connect(btnExit, &QToolButton::clicked, this, &QWidget::close);

    // With no data module there is no signal to follow, and UpdateSystemActions keeps log-off
    // disabled.
    if (FDataModule)
        connect(FDataModule, &TBaseDM::ElevationChanged, this, [this] { UpdateSystemActions(); });
    UpdateSystemActions();

    // The wheel scrolls what is under the pointer, in every window.
    FWheel = new TWheelRedirector(this);
    // The filter sits on the application object, so the wheel events of every window pass through
    // it, not only this window's.
    qApp->installEventFilter(FWheel);
}

TBaseMainForm::~TBaseMainForm()
{
    // The filter is removed before the window's children, the redirector among them, are
    // destroyed, so the application is never left with a deleted filter.
    if (FWheel)
        qApp->removeEventFilter(FWheel);
    WebCheckTimer.stop();
    // true waits for the thread to end before the window goes.
    StopNewsThread(true);
    FreeKeptObjects();
}

QAction *TBaseMainForm::MakeAction(QList<QAction *> &list, const QString &name, const QString &caption,
                                   const QString &hint, const QIcon &icon, const QKeySequence &shortcut)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    // The tool tip and status tip are set only for a non-empty hint; an empty hint keeps Qt's
    // default tool tip.
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    if (!icon.isNull())
        action->setIcon(icon);
    // A shortcut fires only when its action belongs to a visible widget, so actions that have one
    // are also added to the window itself; the others live only in menus.
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        addAction(action);
    }
    list.append(action);
    return action;
}

QToolButton *TBaseMainForm::MakeButton(const QString &name, const QString &caption, const QString &hint,
                                       const QIcon &icon)
{
    auto *button = new QToolButton(Toolbar);
    button->setObjectName(name);
    button->setText(caption);
    // Without a hint, the tool tip repeats the caption.
    button->setToolTip(hint.isEmpty() ? caption : hint);
    button->setIcon(icon);
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFixedHeight(53);
    button->setMinimumWidth(72);
    auto *bar = static_cast<QHBoxLayout *>(Toolbar->layout());
    // Inserting at count() - 1 puts the button just before the trailing stretch: with three
    // buttons and the stretch, count() is 4 and the new button takes index 3.
    bar->insertWidget(bar->count() - 1, button); // before the stretch
    return button;
}

QToolButton *TBaseMainForm::AddToolbarButton(const QString &name, const QString &caption, const QString &hint,
                                             const QIcon &icon)
{
    QToolButton *button = MakeButton(name, caption, hint, icon);
    // The command buttons stay left of "Системни", in the order they are added.
    auto *bar = static_cast<QHBoxLayout *>(Toolbar->layout());
    // MakeButton has already placed the button after the exit button. It is taken out and put back
    // just before "Системни", so each new command lands after the ones added earlier. mxXPButton5
    // must already exist, which the constructor ensures.
    bar->removeWidget(button);
    bar->insertWidget(bar->indexOf(mxXPButton5), button);
    return button;
}

void TBaseMainForm::RunCommand(const std::function<void()> &command)
{
    // Only EAbort and std::exception are caught; anything else a command throws goes on to the
    // caller.
    try {
        command();
    } catch (const EAbort &) {
        // A silent abort ends the command without a message.
    } catch (const std::exception &e) {
        CyrMessageDlg(QString::fromUtf8(e.what()), mtError, {mbOK});
    }
}

bool TBaseMainForm::MaintenanceAllowed()
{
    // Without a data module no maintenance runs. An administrator passes without a prompt, because
    // AskElevation is reached only when IsAdmin is false.
    return FDataModule && (FDataModule->IsAdmin || FDataModule->AskElevation());
}

void TBaseMainForm::actnChangePasswordExecute()
{
    RunCommand([this] { FDataModule->ChangePassword(); });
}

void TBaseMainForm::actnChangeMainternancePasswordExecute()
{
    RunCommand([this] { FDataModule->ChangeMaintenancePassword(); });
}

void TBaseMainForm::actnUserRightsExecute()
{
    RunCommand([this] {
        // The security settings open only when IsAllowed grants item 34; otherwise the command
        // does nothing.
        if (FDataModule->IsAllowed(34))
            FDataModule->ShowSecuritySettings();
    });
}

void TBaseMainForm::actnLogoffExecute()
{
    if (FDataModule)
        FDataModule->EndElevation();
    // Refreshes log-off so it turns disabled once the elevation has ended.
    UpdateSystemActions();
}

void TBaseMainForm::actnAboutExecute()
{
    CyrMessageDlg(AboutText(), mtInformation, {mbOK});
}

void TBaseMainForm::miEmptyDBClick()
{
    RunCommand([this] {
        // The order matters: permission first, then the confirmation, and
        // PrepareForDatabaseOperation only after both, so a refusal or a No leaves everything
        // untouched.
        if (!MaintenanceAllowed())
            return;
        if (CyrMessageDlg(EmptyDatabaseQuestion(), mtConfirmation, {mbYes, mbNo}) != mrYes)
            return;
        PrepareForDatabaseOperation();
        FDataModule->EmptyDatabase();
    });
}

void TBaseMainForm::miResetPassClick()
{
    RunCommand([this] {
        if (MaintenanceAllowed())
            FDataModule->ResetPasswords();
    });
}

void TBaseMainForm::miAdjustCountersClick()
{
    RunCommand([this] {
        if (MaintenanceAllowed())
            FDataModule->AdjustCounters();
    });
}

void TBaseMainForm::UpdateMaintenanceMenu()
{
    // An unset KeyboardState counts as no keys held, which hides the submenu.
    const Qt::KeyboardModifiers held = KeyboardState ? KeyboardState() : Qt::KeyboardModifiers();
    const bool show = held.testFlag(Qt::ShiftModifier) && held.testFlag(Qt::ControlModifier);
    miSep2->setVisible(show);
    // The submenu is hidden through its menu action, together with the separator before it, so no
    // lone separator is left in the menu.
    miMainternance->menuAction()->setVisible(show);
}

void TBaseMainForm::UpdateSystemActions()
{
    // Log-off is enabled only while the data module reports an elevation; with no data module it
    // is disabled.
    actnLogoff->setEnabled(FDataModule && FDataModule->IsElevated());
}

void TBaseMainForm::FirstShow()
{
    // The window is first moved to its monitor's top-left corner and given the monitor's width, so
    // its normal geometry spans the monitor before it is maximized.
    if (QScreen *monitor = screen()) {
        const QRect area = monitor->geometry();
        move(area.topLeft());
        resize(area.width(), height());
    }
    setWindowState(windowState() | Qt::WindowMaximized);
    setWindowTitle(ApplicationTitle());
}

bool TBaseMainForm::CloseQuery(int result)
{
    // && short-circuits: the owned windows are asked to close only after Yes, and a Cancel leaves
    // everything open.
    return CyrMessageDlg(CloseQuestion(), mtConfirmation, {mbYes, mbCancel}) == mrYes && CloseOwnedWindows();
}

namespace {

// Closes the shown windows owner owns, the most recent first and each after
// the windows it owns; the first that stays open is returned.
TfrmBaseForm *CloseWindowsOwnedBy(TfrmBaseForm *owner)
{
    // The list is walked from the back, so the last form in OwnedForms is asked first.
    const QList<TfrmBaseForm *> owned = owner->OwnedForms();
    for (auto it = owned.crbegin(); it != owned.crend(); ++it) {
        // The QPointer turns null if closing the form's own windows deletes the form, so the
        // checks below never touch a deleted form.
        QPointer<TfrmBaseForm> form(*it);
        // Depth first: all of a form's own windows must close before the form is asked, and a
        // refusal anywhere deeper ends the walk.
        if (TfrmBaseForm *refused = CloseWindowsOwnedBy(form))
            return refused;
        // A form that is already hidden or deleted counts as closed.
        if (form && form->isVisible() && !form->close())
            return form;
    }
    return nullptr;
}

} // namespace

bool TBaseMainForm::CloseOwnedWindows()
{
    TfrmBaseForm *refused = CloseWindowsOwnedBy(this);
    if (!refused)
        return true;
    // A minimized refuser is restored first, so raising and activating it actually brings it into
    // view.
    if (refused->isMinimized())
        refused->showNormal();
    refused->raise();
    refused->activateWindow();
    return false;
}

void TBaseMainForm::done(int result)
{
    TfrmBaseForm::done(result);
    // The teardown runs only when done has actually hidden the window. It repeats the destructor's
    // steps, and because FreeKeptObjects leaves the list empty, the destructor later deletes
    // nothing a second time.
    if (!isVisible()) {
        WebCheckTimer.stop();
        StopNewsThread(true);
        FreeKeptObjects();
    }
}

void TBaseMainForm::KeepObject(QObject *object)
{
    // Null is ignored. The object is held through a QPointer, so deleting it elsewhere leaves a
    // null entry rather than a dangling pointer.
    if (object)
        FKeptObjects.append(object);
}

int TBaseMainForm::KeptObjectCount() const
{
    int n = 0;
    // Entries whose object was deleted elsewhere are null and are not counted.
    for (const QPointer<QObject> &o : FKeptObjects)
        if (o)
            ++n;
    return n;
}

void TBaseMainForm::FreeKeptObjects()
{
    // The list is moved out and the member cleared before any delete, so anything the deletions
    // trigger sees an empty FKeptObjects; deleting a null entry does nothing.
    const QList<QPointer<QObject>> objects = std::move(FKeptObjects);
    FKeptObjects.clear();
    for (const QPointer<QObject> &o : objects)
        delete o.data();
}
