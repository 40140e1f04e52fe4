/*
 * Edits the database connection values kept in the settings file. The constructor lays out the
 * rows in the client area of TfrmYesNo and fills them from the db_server keys, with defaults for
 * missing ones. OK checks every text field against windows-1251, writes all five keys, flushes and
 * only then closes through the base OK. The browse button reports BrowseFailedText and returns
 * focus to the server field.
 */
#include "maintenance/network_settings.h"

#include "framework/forms/cyrmessagedlg.h"
#include "framework/settings/settings.h"
#include "framework/text/win1251.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

const QString TfrmNetworkSettings::BrowseFailedText = QStringLiteral("Unable open browse computer dialog");

namespace {

// The values live under the db_server section; the network flag is stored as the text "1" or "0".
const QString HostKey = QStringLiteral("db_server\\host");
const QString DatabaseKey = QStringLiteral("db_server\\database");
const QString UserKey = QStringLiteral("db_server\\user");
const QString PassKey = QStringLiteral("db_server\\pass");
const QString NetworkKey = QStringLiteral("db_server\\network");

}  // namespace

TfrmNetworkSettings::TfrmNetworkSettings(TSettings &settings, const QString &defaultDatabase,
                                         const QString &defaultPassword, QWidget *owner)
    : TfrmYesNo(owner), FSettings(settings)
{
    setObjectName(QStringLiteral("frmNetworkSettings"));
    setWindowTitle(QStringLiteral("Network Settings"));
    SetRestoreSize(false);
    btnCancel->setText(QStringLiteral("Отказ"));

    auto *form = new QFormLayout(ClientArea());
    form->setContentsMargins(0, 0, 0, 0);
    auto *serverRow = new QHBoxLayout;
    eServer = new QLineEdit(ClientArea());
    eServer->setObjectName(QStringLiteral("eServer"));
    eServer->setMinimumWidth(320);
    btnBrowse = new QToolButton(ClientArea());
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    serverRow->addWidget(eServer, 1);
    serverRow->addWidget(btnBrowse);
    form->addRow(QStringLiteral("Server"), serverRow);
    eDBFile = new QLineEdit(ClientArea());
    eDBFile->setObjectName(QStringLiteral("eDBFile"));
    form->addRow(QStringLiteral("DB File / Alias"), eDBFile);
    eDBLogin = new QLineEdit(ClientArea());
    eDBLogin->setObjectName(QStringLiteral("eDBLogin"));
    form->addRow(QStringLiteral("DB Login"), eDBLogin);
    eDBPass = new QLineEdit(ClientArea());
    eDBPass->setObjectName(QStringLiteral("eDBPass"));
    eDBPass->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("DB Password"), eDBPass);
    cbNetwork = new QCheckBox(QStringLiteral("Работа в мрежа (сървър в локалната мрежа)"), ClientArea());
    cbNetwork->setObjectName(QStringLiteral("cbNetwork"));
    form->addRow(QString(), cbNetwork);
    auto *note = new QLabel(QStringLiteral("Промените влизат в сила при следващото стартиране на програмата."),
                            ClientArea());
    note->setObjectName(QStringLiteral("lNote"));
    note->setWordWrap(true);
    form->addRow(note);

    // Defaults for missing keys: "localhost", the given database, "SYSDBA", the given password,
    // and no network.
    eServer->setText(settings.ReadString(HostKey, QStringLiteral("localhost")));
    eDBFile->setText(settings.ReadString(DatabaseKey, defaultDatabase));
    eDBLogin->setText(settings.ReadString(UserKey, QStringLiteral("SYSDBA")));
    eDBPass->setText(settings.ReadString(PassKey, defaultPassword));
    // Only a stored "1" checks the box; any other value leaves it unchecked.
    cbNetwork->setChecked(settings.ReadString(NetworkKey, QStringLiteral("0")) == QLatin1String("1"));

    // The lambda calls the virtual btnBrowseClick, so an override receives the click.
    connect(btnBrowse, &QToolButton::clicked, this, [this] { btnBrowseClick(); });
}

void TfrmNetworkSettings::btnBrowseClick()
{
    CyrMessageDlg(BrowseFailedText, mtError, {mbOK});
    eServer->setFocus();
}

void TfrmNetworkSettings::btnOkClick()
{
    // Fields are checked in form order; the first refused one gets focus and nothing is written,
    // so the file gets all values or none.
    for (QLineEdit *e : {eServer, eDBFile, eDBLogin, eDBPass}) {
        if (!IsWin1251Text(e->text())) {
            CyrMessageDlg(Win1251RefusalMessage(e->text()), mtError, {mbOK});
            e->setFocus();
            return;
        }
    }
    // The password is stored as typed.
    FSettings.WriteString(HostKey, eServer->text());
    FSettings.WriteString(DatabaseKey, eDBFile->text());
    FSettings.WriteString(UserKey, eDBLogin->text());
    FSettings.WriteString(PassKey, eDBPass->text());
    FSettings.WriteString(NetworkKey, cbNetwork->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // Flushed before the dialog closes, so the file holds the values when the next start reads
    // them.
    FSettings.Flush();
    // The base OK runs only after writing, so a refusal above keeps the dialog open.
    TfrmYesNo::btnOkClick();
}
