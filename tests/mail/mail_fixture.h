/*
 * Each test gets a temporary folder that holds a new settings store and the program path, plus a
 * data module connected to the test database and a recorder for the messages shown. TearDown
 * disconnects and destroys the settings store. Stored reads a database config value and Remembered
 * reads the send dialog's node in the settings store; both return "-none-" when the key is absent.
 * Fill puts valid values into every field of the send dialog.
 */
#pragma once
// A data module on a fresh database in a program folder of its own, a fresh
// settings store, and the messages recorded; for the send and settings
// dialogs.

#include "framework/data/basedm.h"
#include "framework/forms/messagerecorder.h"
#include "framework/settings/settings.h"
#include "mail/forms/send_email.h"
#include "mail/forms/smtp_settings.h"
#include "support/db/test_database.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class MailDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A store left by an earlier test is destroyed first, so each test starts with empty
        // settings.
        if (AppSettingsExists())
            DestroyAppSettings();
        CreateAppSettings(dir.filePath(QStringLiteral("karvonel.xdb")));
        dm.IBDatabase.Params = tdb.params();
        dm.ConnectPauseMs = 0;
        ASSERT_TRUE(dm.Connect());
        // The program path decides where the attachments folder is made.
        dm.SetProgramPath(dir.filePath(QStringLiteral("karvonel")));
    }
    void TearDown() override
    {
        dm.Disconnect();
        DestroyAppSettings();
    }

    void SetSmtp(const QString &host, int port, const QString &user, const QString &password)
    {
        dm.SetConfigValue(SmtpHostKey, host);
        dm.SetConfigValue(SmtpPortKey, QString::number(port));
        dm.SetConfigValue(SmtpUserNameKey, user);
        // The password goes through the same encoding that the settings dialog stores.
        dm.SetConfigValue(SmtpPasswordKey, EncodeSmtpPassword(password));
    }
    QString Stored(const QString &key) { return dm.GetConfigValue(key, QStringLiteral("-none-")); }
    QString Remembered(const QString &key)
    {
        return AppSettings().ReadString(QStringLiteral("frmSendAnEmail\\") + key, QStringLiteral("-none-"));
    }

    // Every field of the send dialog filled with valid values.
    static void Fill(TfrmSendAnEmail &dlg, const QString &attachment = QStringLiteral("/nonexistent/document.pdf"))
    {
        dlg.eSender->setText(QStringLiteral("Иван Петров"));
        dlg.eFrom->setText(QStringLiteral("office@karvonel.example"));
        dlg.eNameReceiver->setText(QStringLiteral("Превозвач ЕООД"));
        dlg.eReceiver->setText(QStringLiteral("orders@carrier.example"));
        dlg.eSubject->setText(QStringLiteral("Заявка № 17"));
        dlg.mMessage->setPlainText(QStringLiteral("Здравейте,\nприлагаме заявката.\n\nПоздрави"));
        dlg.eAttachment->setText(attachment);
    }

    // Members are destroyed in reverse order, so the temporary folder outlives the data module and
    // the database that use it.
    QTemporaryDir dir;
    testsupport::TestDatabase tdb;
    TBaseDM dm;
    TMessageRecorder messages;
};
