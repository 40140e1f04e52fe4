#pragma once
// The send dialog of the order documents: one message with a plain-text body
// and the exported PDF of the document, through the company's SMTP server.
//
// The request, confirmation and contract editors call it so:
//
//   if (SendDocumentByEmail(this, dm, carrierName, carrierEmail, subject))
//       ... mark the document as sent
//
// or, step by step, with the same effect:
//
//   TfrmSendAnEmail dlg(this, dm);
//   dlg.SetReceiver(name, address);
//   dlg.SetSubject(subject);
//   if (dlg.exec() == mrOk) ...     // OK only when the message went
//
// The dialog keeps its settings ("EmailSender", "EmailFrom", "EmailSubject",
// "AttachmentsPath") in the node "frmSendAnEmail" at the root of the settings
// store, whichever window opens it, so the last sender and subject are
// proposed from one editor to the next. Create it directly as above, not with
// CreateChildForm (which would give it a node below its owner's).
//
// The send runs on a worker thread while the dialog is disabled under the
// wait cursor; the window keeps repainting. An error is shown and every field
// stays as typed.

#include "framework/forms/yesno.h"
#include "mail/smtp_send.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TBaseDM;

class TfrmSendAnEmail : public TfrmYesNo
{
    Q_OBJECT
public:
    TfrmSendAnEmail(QWidget *owner, TBaseDM *dataModule);

    // Set by the caller before the dialog shows.
    void SetReceiver(const QString &name, const QString &address);
    void SetSubject(const QString &subject);

    QLineEdit *eSender = nullptr;        // "Подател"
    QLineEdit *eFrom = nullptr;          // "Подател email"
    QLineEdit *eNameReceiver = nullptr;  // "Получател"
    QLineEdit *eReceiver = nullptr;      // "Получател email"
    QLineEdit *eSubject = nullptr;       // "Заглавие на съобщението"
    QPlainTextEdit *mMessage = nullptr;  // "Съобщение"
    QLineEdit *eAttachment = nullptr;    // "Приложение"
    QToolButton *btnChooseAttachment = nullptr; // "..."
    QPushButton *btnSettings = nullptr;  // "Настройки"

    // The transport's time-outs and trusted certificates (tests shorten and
    // add to them).
    TSmtpOptions SendOptions;

    // The folder of the attachments beside the program.
    QString AttachmentsFolder() const;
    // Whether a send is running.
    bool Sending() const { return FSending; }

    void btnChooseAttachmentClick();
    void btnSettingsClick();

protected:
    // The file dialog of the attachment; answers the chosen path or an empty
    // text. Tests answer it themselves.
    virtual QString ChooseAttachmentFile(const QString &title, const QString &folder, const QString &filter);
    // The SMTP settings dialog, modal; answers its modal result.
    virtual int ShowSmtpSettings();

    // The checks, the remembered settings, the SMTP keys, then the send.
    void btnOkClick() override;
    // The sender and the subject proposed from the last send.
    void FirstShow() override;
    // No close while a send runs.
    bool CloseQuery(int result) override;

private:
    bool Refuse(QWidget *field, const QString &text);
    QString RunSend(const TSmtpSettings &server, const TMailMessage &message);

    TBaseDM *FDm;
    bool FSending = false;
};

// Opens the send dialog for the document's receiver and subject; true when
// the message went.
bool SendDocumentByEmail(QWidget *owner, TBaseDM *dataModule, const QString &receiverName,
                         const QString &receiverAddress, const QString &subject);
