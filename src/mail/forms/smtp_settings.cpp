/*
 * Edits the six SMTP configuration keys of the database through a form of six line edits, which
 * the constructor builds and fills through LoadFields. The password moves between the form and its
 * key through EncodeSmtpPassword and DecodeSmtpPassword, which store its windows-1251 bytes as
 * Base64 without fill. When the key is empty, the box shows DefaultPasswordText instead.
 * btnOkClick checks the fields in form order and stops at the first refusal, showing a warning and
 * focusing that field. Only after every check passes does it write the keys inside one RunInUnit
 * call; an exception there is shown and the dialog stays open.
 */
#include "mail/forms/smtp_settings.h"

#include "framework/data/basedm.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/text/base64.h"
#include "framework/text/win1251.h"
#include "mail/mail_message.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <exception>

namespace {

// The style of the password box: "#" for every typed character.
class TMaskStyle : public QProxyStyle
{
public:
    // Only the password-character hint is changed; every other hint goes to the base style, so the
    // box otherwise looks like the other fields.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '#';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

const QString TfrmEditSMTPSettings::DefaultPasswordText = QStringLiteral("qwilm%20zopra");

QString EncodeSmtpPassword(const QString &password)
{
    // ToWin1251OrThrow runs first, so a password with characters outside windows-1251 throws
    // before any encoding; btnOkClick checks IsWin1251Text beforehand, so from the dialog only
    // such text arrives here.
    return QString::fromLatin1(Base64EncodeNoFill(ToWin1251OrThrow(password)));
}

QString DecodeSmtpPassword(const QString &stored)
{
    // toLatin1 turns the stored Base64 characters back into bytes, and FromWin1251 turns the
    // decoded bytes into text, reversing EncodeSmtpPassword.
    return FromWin1251(Base64DecodeNoFill(stored.toLatin1()));
}

TfrmEditSMTPSettings::TfrmEditSMTPSettings(QWidget *owner, TBaseDM *dataModule)
    : TfrmYesNo(owner), FDm(dataModule)
{
    setObjectName(QStringLiteral("frmEditSMTPSettings"));
    // The rows appear in the order of the field calls below, which is also the order in which
    // btnOkClick visits them.
    auto *form = new QFormLayout(ClientArea());
    form->setContentsMargins(0, 0, 0, 0);
    auto field = [&](QLineEdit *&edit, const char *name, const QString &label) {
        edit = new QLineEdit(ClientArea());
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMinimumWidth(260);
        form->addRow(label, edit);
    };
    field(eHost, "eHost", QStringLiteral("Host"));
    field(ePort, "ePort", QStringLiteral("Port"));
    field(eUsername, "eUsername", QStringLiteral("Username"));
    field(ePassword, "ePassword", QStringLiteral("Password"));
    field(eUserAddress, "eUserAddress", QStringLiteral("User Address"));
    field(ePersonName, "ePersonName", QStringLiteral("Person name"));
    // The validator allows at most five digits, so "99999" passes it; the 1..65535 range is
    // therefore checked again in btnOkClick.
    ePort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), ePort));
    auto *mask = new TMaskStyle;
    // Parenting the style to the box ties the style's lifetime to the widget, because setStyle
    // does not take ownership.
    mask->setParent(ePassword);
    ePassword->setStyle(mask);
    ePassword->setEchoMode(QLineEdit::Password);
    btnCancel->setText(QStringLiteral("Отказ"));
    LoadFields();
}

void TfrmEditSMTPSettings::LoadFields()
{
    // Without a data module every field stays empty, the password included, since the default text
    // is set only below.
    if (!FDm)
        return;
    eHost->setText(FDm->GetConfigValue(SmtpHostKey));
    ePort->setText(FDm->GetConfigValue(SmtpPortKey));
    eUsername->setText(FDm->GetConfigValue(SmtpUserNameKey));
    const QString stored = FDm->GetConfigValue(SmtpPasswordKey);
    // An empty key shows DefaultPasswordText rather than an empty box; pressing OK without
    // changing it stores that text as the password.
    ePassword->setText(stored.isEmpty() ? DefaultPasswordText : DecodeSmtpPassword(stored));
    eUserAddress->setText(FDm->GetConfigValue(SmtpUserAddressKey));
    ePersonName->setText(FDm->GetConfigValue(SmtpPersonNameKey));
}

bool TfrmEditSMTPSettings::Refuse(QLineEdit *field, const QString &text)
{
    // Always returns false; the callers below return on their own afterwards.
    CyrMessageDlg(text, mtWarning, {mbOK});
    field->setFocus();
    return false;
}

void TfrmEditSMTPSettings::btnOkClick()
{
    const struct
    {
        QLineEdit *field;
        QString message;
    } required[] = {
        {eHost, QStringLiteral("Попълнете Host!")},
        {ePort, QStringLiteral("Попълнете порт!")},
        {eUsername, QStringLiteral("Попълнете потребител!")},
        {ePassword, QStringLiteral("Попълнете парола!")},
        {eUserAddress, QStringLiteral("Попълнете адрес на изпрашача!")},
        {ePersonName, QStringLiteral("Попълнете име на лицето (фирмата) което израща!")},
    };
    // A field that is blank after trimming counts as empty, so a field of spaces is refused too.
    for (const auto &check : required)
        if (check.field->text().trimmed().isEmpty()) {
            Refuse(check.field, check.message);
            return;
        }
    // toInt yields 0 for text it cannot parse, and the range test catches what the validator let
    // through, e.g. "0" or "70000".
    const int port = ePort->text().toInt();
    if (port < 1 || port > 65535) {
        Refuse(ePort, QStringLiteral("Невалиден порт!"));
        return;
    }
    // The address is trimmed here and again when stored, so surrounding blanks neither fail the
    // check nor reach the key.
    if (!IsValidMailAddress(eUserAddress->text().trimmed())) {
        Refuse(eUserAddress, QStringLiteral("Невалиден адрес на електронна поща!"));
        return;
    }
    // The windows-1251 check comes last, so the first refusal shown is about a missing or
    // malformed value; it covers every field, the password included.
    for (const auto &check : required)
        if (!IsWin1251Text(check.field->text())) {
            Refuse(check.field, Win1251RefusalMessage(check.field->text()));
            return;
        }
    try {
        // All six writes go through one RunInUnit call. Host and address are stored trimmed;
        // username, password and person name are stored as typed. The port is stored as the parsed
        // number, so "025" becomes "25".
        FDm->RunInUnit([&] {
            FDm->SetConfigValue(SmtpHostKey, eHost->text().trimmed());
            FDm->SetConfigValue(SmtpPortKey, QString::number(port));
            FDm->SetConfigValue(SmtpUserNameKey, eUsername->text());
            FDm->SetConfigValue(SmtpPasswordKey, EncodeSmtpPassword(ePassword->text()));
            FDm->SetConfigValue(SmtpUserAddressKey, eUserAddress->text().trimmed());
            FDm->SetConfigValue(SmtpPersonNameKey, ePersonName->text());
        });
    } catch (const std::exception &e) {
        // The dialog stays open with every field as typed; only success reaches mrOk.
        CyrMessageDlg(QString::fromUtf8(e.what()), mtError, {mbOK});
        return;
    }
    SetModalResult(mrOk);
}
