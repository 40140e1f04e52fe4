#pragma once
// The SMTP settings of the company: server, port, account and the default
// sender, kept in the configuration keys of the database ("SMTP_HOST",
// "SMTP_PORT", "SMTP_USERNAME", "SMTP_PASSWORD", "SMTP_USERADDRESS",
// "SMTP_PERSONNAME"). The password is stored as its windows-1251 bytes in
// Base64 without fill: an encoding, not a protection.
//
//   TfrmEditSMTPSettings dlg(this, dm);
//   dlg.setWindowTitle("SMTP настройки");
//   if (dlg.exec() == mrOk) ... // the six keys were stored, in one unit

#include "framework/forms/yesno.h"

class QLineEdit;
class TBaseDM;

// The key names, in the order of the dialog.
inline const QString SmtpHostKey = QStringLiteral("SMTP_HOST");
inline const QString SmtpPortKey = QStringLiteral("SMTP_PORT");
inline const QString SmtpUserNameKey = QStringLiteral("SMTP_USERNAME");
inline const QString SmtpPasswordKey = QStringLiteral("SMTP_PASSWORD");
inline const QString SmtpUserAddressKey = QStringLiteral("SMTP_USERADDRESS");
inline const QString SmtpPersonNameKey = QStringLiteral("SMTP_PERSONNAME");

// The stored form of a password and back.
QString EncodeSmtpPassword(const QString &password); // throws ENotWin1251
QString DecodeSmtpPassword(const QString &stored);

class TfrmEditSMTPSettings : public TfrmYesNo
{
    Q_OBJECT
public:
    // The password shown when none is stored.
    static const QString DefaultPasswordText; // "qwilm%20zopra"

    TfrmEditSMTPSettings(QWidget *owner, TBaseDM *dataModule);

    QLineEdit *eHost = nullptr;
    QLineEdit *ePort = nullptr;       // digits only
    QLineEdit *eUsername = nullptr;
    QLineEdit *ePassword = nullptr;   // masked with "#"
    QLineEdit *eUserAddress = nullptr;
    QLineEdit *ePersonName = nullptr;

    // Reads the six keys into the fields (done when the dialog is made).
    void LoadFields();

protected:
    // The checks in the order of the fields, then the six keys in one unit.
    void btnOkClick() override;

private:
    bool Refuse(QLineEdit *field, const QString &text);
    TBaseDM *FDm;
};
