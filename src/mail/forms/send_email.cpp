/*
 * A dialog that collects the sender, receiver, subject, body and a PDF attachment, then sends them
 * over SMTP. The constructor builds the form into the base class's client area and button row.
 * FirstShow fills the sender, address and subject from the saved settings section, falling back to
 * the database's SMTP config for the sender. btnOkClick checks the fields in a fixed order, saves
 * the entries, reads the server from the database config and calls RunSend. RunSend runs SendMail
 * on a worker thread while a local event loop keeps the window painting. While FSending is set, a
 * second send and closing are both blocked.
 */
#include "mail/forms/send_email.h"

#include "framework/data/basedm.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/win1251.h"
#include "mail/forms/smtp_settings.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QToolButton>

#include <exception>

namespace {
const QString KeySender = QStringLiteral("EmailSender");
const QString KeyFrom = QStringLiteral("EmailFrom");
const QString KeySubject = QStringLiteral("EmailSubject");
const QString KeyAttachmentsPath = QStringLiteral("AttachmentsPath");
} // namespace

// FDm may be null: FirstShow and AttachmentsFolder check it before use.
TfrmSendAnEmail::TfrmSendAnEmail(QWidget *owner, TBaseDM *dataModule) : TfrmYesNo(owner), FDm(dataModule)
{
    setObjectName(QStringLiteral("frmSendAnEmail"));
    setWindowTitle(QStringLiteral("Изпращане на електронно съобщение"));
    // One node for every caller: what was sent last is proposed next time.
    if (AppSettingsExists())
        SetSettings(AppSettings().OpenSection(QStringLiteral("frmSendAnEmail")));

    auto *grid = new QGridLayout(ClientArea());
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    // Each call adds a caption and its edit on the next grid row. The edit spans columns 1 and 2,
    // so it lines up with the attachment edit plus its button.
    auto line = [&](QLineEdit *&edit, const char *name, const QString &label, const QString &hint) {
        edit = new QLineEdit(ClientArea());
        edit->setObjectName(QString::fromLatin1(name));
        if (!hint.isEmpty())
            edit->setToolTip(hint);
        auto *caption = new QLabel(label, ClientArea());
        caption->setBuddy(edit);
        grid->addWidget(caption, row, 0);
        grid->addWidget(edit, row, 1, 1, 2);
        ++row;
    };
    line(eSender, "eSender", QStringLiteral("Подател"), QStringLiteral("Име на изпращача"));
    line(eFrom, "eFrom", QStringLiteral("Подател email"), QStringLiteral("Електронна поща на изпращача"));
    line(eNameReceiver, "eNameReceiver", QStringLiteral("Получател"), QString());
    line(eReceiver, "eReceiver", QStringLiteral("Получател email"), QString());
    line(eSubject, "eSubject", QStringLiteral("Заглавие на съобщението"), QString());

    auto *messageLabel = new QLabel(QStringLiteral("Съобщение"), ClientArea());
    mMessage = new QPlainTextEdit(ClientArea());
    mMessage->setObjectName(QStringLiteral("mMessage"));
    mMessage->setTabChangesFocus(true);
    messageLabel->setBuddy(mMessage);
    grid->addWidget(messageLabel, row, 0, Qt::AlignTop);
    grid->addWidget(mMessage, row, 1, 1, 2);
    // Only the message row stretches, so any extra height goes to the body.
    grid->setRowStretch(row, 1);
    ++row;

    auto *attachmentLabel = new QLabel(QStringLiteral("Приложение"), ClientArea());
    eAttachment = new QLineEdit(ClientArea());
    eAttachment->setObjectName(QStringLiteral("eAttachment"));
    attachmentLabel->setBuddy(eAttachment);
    btnChooseAttachment = new QToolButton(ClientArea());
    btnChooseAttachment->setObjectName(QStringLiteral("btnChooseAttachment"));
    btnChooseAttachment->setText(QStringLiteral("..."));
    grid->addWidget(attachmentLabel, row, 0);
    grid->addWidget(eAttachment, row, 1);
    grid->addWidget(btnChooseAttachment, row, 2);
    grid->setColumnStretch(1, 1);

    btnSettings = new QPushButton(QStringLiteral("Настройки"), this);
    btnSettings->setObjectName(QStringLiteral("btnSettings"));
    // Without this, the button could become the default when it has focus, and Enter would open
    // the settings instead of sending.
    btnSettings->setAutoDefault(false);
    ButtonRow()->insertWidget(0, btnSettings);
    btnOk->setText(QStringLiteral("Изпрати"));
    btnCancel->setText(QStringLiteral("Отказ"));

    connect(btnChooseAttachment, &QToolButton::clicked, this, [this] { btnChooseAttachmentClick(); });
    connect(btnSettings, &QPushButton::clicked, this, [this] { btnSettingsClick(); });
    resize(560, 440);
}

void TfrmSendAnEmail::SetReceiver(const QString &name, const QString &address)
{
    eNameReceiver->setText(name);
    eReceiver->setText(address);
}

void TfrmSendAnEmail::SetSubject(const QString &subject)
{
    eSubject->setText(subject);
}

void TfrmSendAnEmail::FirstShow()
{
    TfrmYesNo::FirstShow();
    // Without a settings section, the fields stay as the caller set them.
    if (!HasSettings())
        return;
    QString personName, userAddress;
    // The database's SMTP name and address serve only as defaults when nothing was saved, and they
    // are read only over a live connection.
    if (FDm && FDm->IsConnected()) {
        personName = FDm->GetConfigValue(SmtpPersonNameKey);
        userAddress = FDm->GetConfigValue(SmtpUserAddressKey);
    }
    eSender->setText(Settings()->ReadString(KeySender, personName));
    eFrom->setText(Settings()->ReadString(KeyFrom, userAddress));
    // A subject given through SetSubject before the dialog is shown wins over the saved one.
    if (eSubject->text().isEmpty())
        eSubject->setText(Settings()->ReadString(KeySubject, QString()));
}

QString TfrmSendAnEmail::AttachmentsFolder() const
{
    QString folder = FDm && !FDm->ProgramFolder().isEmpty() ? FDm->ProgramFolder()
                                                             : QCoreApplication::applicationDirPath();
    // Ensures exactly one separator, so both "dir" and "dir/" give "dir/AttFiles".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("AttFiles");
}

QString TfrmSendAnEmail::ChooseAttachmentFile(const QString &title, const QString &folder, const QString &filter)
{
    QFileDialog dialog(this, title, folder, filter);
    // The non-native dialog is used, and an empty string signals a cancel.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void TfrmSendAnEmail::btnChooseAttachmentClick()
{
    const QString folder = AttachmentsFolder();
    // mkpath also succeeds when the folder already exists, so the browse always has a folder to
    // start in.
    if (!QDir().mkpath(folder)) {
        CyrMessageDlg(QStringLiteral("Грешка при опит за създаване на директория!"), mtError, {mbOK});
        return;
    }
    // The last folder chosen takes precedence; AttFiles is the start only when no folder has been
    // saved.
    QString start = Settings()->ReadString(KeyAttachmentsPath, QString());
    if (start.isEmpty())
        start = folder;
    const QString path = ChooseAttachmentFile(QStringLiteral("Изберете файл с данни"), start,
                                              QStringLiteral("PDF документи (*.pdf)"));
    if (path.isEmpty())
        return;
    eAttachment->setText(QDir::toNativeSeparators(path));
    eAttachment->setFocus();
    const QString chosenFolder = QFileInfo(path).absolutePath();
    // A folder whose path fails the Win1251 test is still used for this file but is not
    // remembered.
    if (IsWin1251Text(chosenFolder))
        Settings()->WriteString(KeyAttachmentsPath, chosenFolder);
}

int TfrmSendAnEmail::ShowSmtpSettings()
{
    TfrmEditSMTPSettings dialog(this, FDm);
    dialog.setWindowTitle(QStringLiteral("SMTP настройки"));
    return dialog.exec();
}

void TfrmSendAnEmail::btnSettingsClick()
{
    try {
        ShowSmtpSettings();
    } catch (const std::exception &e) {
        CyrMessageDlg(QString::fromUtf8(e.what()), mtError, {mbOK});
    }
}

bool TfrmSendAnEmail::Refuse(QWidget *field, const QString &text)
{
    CyrMessageDlg(text, mtWarning, {mbOK});
    field->setFocus();
    return false;
}

bool TfrmSendAnEmail::CloseQuery(int result)
{
    // The result code is ignored: every close, Cancel included, is refused while a send is
    // running.
    return !FSending;
}

QString TfrmSendAnEmail::RunSend(const TSmtpSettings &server, const TMailMessage &message)
{
    QString error;
    // Options, server, message and time are captured by value before the thread starts. error is
    // captured by reference, which holds because this function waits for the thread before
    // returning.
    const TSmtpOptions options = SendOptions;
    const QDateTime moment = Clock::now();
    QThread *worker = QThread::create([&error, server, message, options, moment] {
        try {
            error = SendMail(server, message, options, moment);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    });
    FSending = true;
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    // The signal is connected before start, so even a very quick finish still queues the quit.
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The dialog is disabled, so typing and clicks do not reach it; the
    // window still repaints.
    if (!worker->isFinished())
        loop.exec();
    // wait makes sure the thread has fully stopped before it is deleted.
    worker->wait();
    delete worker;
    QApplication::restoreOverrideCursor();
    // State is restored in the reverse order of setup. FSending is cleared last, so CloseQuery
    // keeps refusing until the form is usable again.
    setEnabled(true);
    FSending = false;
    return error;
}

void TfrmSendAnEmail::btnOkClick()
{
    // Stops a second click from starting another send while RunSend's loop is running.
    if (FSending)
        return;
    const struct
    {
        QWidget *focus;
        QString text;
        QString message;
    } required[] = {
        {eSender, eSender->text(), QStringLiteral("Попълнете подател!")},
        {eFrom, eFrom->text(), QStringLiteral("Попълнете адрес на подател!")},
        {eNameReceiver, eNameReceiver->text(), QStringLiteral("Попълнете получател!")},
        {eReceiver, eReceiver->text(), QStringLiteral("Попълнете адрес на получател!")},
        {eSubject, eSubject->text(), QStringLiteral("Попълнете заглавие на съобшението!")},
        // As the form always did: this one puts the cursor in the sender's name.
        {eSender, eAttachment->text(), QStringLiteral("Попълнете път и име на файла за прикачване!")},
    };
    // Checks run in table order and stop at the first blank field (whitespace-only counts as
    // blank), so only one warning appears.
    for (const auto &check : required)
        if (check.text.trimmed().isEmpty()) {
            Refuse(check.focus, check.message);
            return;
        }
    // Both addresses are checked trimmed, the same form in which they are saved and sent.
    for (QLineEdit *address : {eFrom, eReceiver})
        if (!IsValidMailAddress(address->text().trimmed())) {
            Refuse(address, QStringLiteral("Невалиден адрес на електронна поща!"));
            return;
        }
    const struct
    {
        QWidget *field;
        QString text;
    } texts[] = {{eSender, eSender->text()},
                 {eNameReceiver, eNameReceiver->text()},
                 {eSubject, eSubject->text()},
                 {mMessage, mMessage->toPlainText()}};
    // Only the four free texts take this test, not the addresses. The warning text comes from
    // Win1251RefusalMessage for the text that failed.
    for (const auto &t : texts)
        if (!IsWin1251Text(t.text)) {
            Refuse(t.field, Win1251RefusalMessage(t.text));
            return;
        }

    try {
        // Entries are saved before the SMTP config is checked, so they are kept even when the send
        // is refused below.
        Settings()->WriteString(KeySender, eSender->text());
        Settings()->WriteString(KeyFrom, eFrom->text().trimmed());
        Settings()->WriteString(KeySubject, eSubject->text());

        TSmtpSettings server;
        server.Host = FDm->GetConfigValue(SmtpHostKey).trimmed();
        const QString port = FDm->GetConfigValue(SmtpPortKey).trimmed();
        server.UserName = FDm->GetConfigValue(SmtpUserNameKey);
        const QString password = FDm->GetConfigValue(SmtpPasswordKey);
        // A blank in any of these four stops the send with a warning; nothing else about the
        // config is checked.
        if (server.Host.isEmpty() || port.isEmpty() || server.UserName.isEmpty() || password.isEmpty()) {
            CyrMessageDlg(QStringLiteral("Направете SMTP настройки преди да продължите!"), mtWarning, {mbOK});
            return;
        }
        // A non-numeric port becomes 0 through toInt.
        server.Port = port.toInt();
        server.Password = DecodeSmtpPassword(password);

        TMailMessage message;
        message.SenderName = eSender->text().trimmed();
        message.SenderAddress = eFrom->text().trimmed();
        message.RecipientName = eNameReceiver->text().trimmed();
        message.RecipientAddress = eReceiver->text().trimmed();
        // Subject and body are sent unchanged; the other fields are trimmed.
        message.Subject = eSubject->text();
        message.Body = mMessage->toPlainText();
        message.AttachmentPath = eAttachment->text().trimmed();

        const QString error = RunSend(server, message);
        // An empty string means success. Otherwise it holds the text from SendMail or from the
        // caught exception.
        if (!error.isEmpty()) {
            CyrMessageDlg(error, mtError, {mbOK});
            return;
        }
    } catch (const std::exception &e) {
        CyrMessageDlg(QString::fromUtf8(e.what()), mtError, {mbOK});
        return;
    }
    CyrMessageDlg(QStringLiteral("Съобщението е изпратено успешно!"), mtInformation, {mbOK});
    // Only a successful send closes the dialog with mrOk.
    SetModalResult(mrOk);
}

bool SendDocumentByEmail(QWidget *owner, TBaseDM *dataModule, const QString &receiverName,
                         const QString &receiverAddress, const QString &subject)
{
    TfrmSendAnEmail dialog(owner, dataModule);
    dialog.SetReceiver(receiverName, receiverAddress);
    dialog.SetSubject(subject);
    // Returns true only when the dialog closed after a successful send.
    return dialog.exec() == mrOk;
}
