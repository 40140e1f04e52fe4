// The send dialog and the SMTP settings dialog, headless: their checks, what
// they store and propose, the attachment folder.

#include "mail_fixture.h"

#include "framework/text/win1251.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// A send dialog whose file chooser never opens a native window. Each call is recorded as title,
// folder and filter joined with '|', and the call returns answer. An empty answer behaves as a
// cancelled choice.
class TChoosingDialog : public TfrmSendAnEmail
{
public:
    using TfrmSendAnEmail::TfrmSendAnEmail;
    // Empty by default, so a click on the choose button counts as cancelled until a test sets a
    // path.
    QString answer;
    QStringList asked; // title | folder | filter of each call

protected:
    QString ChooseAttachmentFile(const QString &title, const QString &folder, const QString &filter) override
    {
        asked << title + QLatin1Char('|') + folder + QLatin1Char('|') + filter;
        return answer;
    }
};

} // namespace

// First checks the dialog's object name, title, button texts and tooltips, then walks a table of
// invalid inputs that must each be refused.
TEST_F(MailDialogTest, SendDialogFaceAndRefusals)
{
    {
        TfrmSendAnEmail dlg(nullptr, &dm);
        EXPECT_EQ(dlg.objectName(), "frmSendAnEmail");
        EXPECT_EQ(dlg.windowTitle(), "Изпращане на електронно съобщение");
        EXPECT_EQ(dlg.btnOk->text(), "Изпрати");
        EXPECT_EQ(dlg.btnCancel->text(), "Отказ");
        EXPECT_EQ(dlg.btnSettings->text(), "Настройки");
        EXPECT_EQ(dlg.btnChooseAttachment->text(), "...");
        EXPECT_EQ(dlg.eSender->toolTip(), "Име на изпращача");
        EXPECT_EQ(dlg.eFrom->toolTip(), "Електронна поща на изпращача");
    }

    using Edit = std::function<void(TfrmSendAnEmail &)>;
    using Field = std::function<QWidget *(TfrmSendAnEmail &)>;
    auto sender = [](TfrmSendAnEmail &d) -> QWidget * { return d.eSender; };
    // Each case breaks one valid Fill with edit, then names the one warning expected and the
    // widget that must have the focus. Note that the empty-attachment refusal puts the focus on
    // the sender field, not on the attachment field. When the subject and the sender address are
    // both empty, the address is reported first. A list of two addresses and an address carrying a
    // line break are both refused by the address rule.
    const struct
    {
        const char *title;
        Edit edit;
        QString message;
        Field focus;
    } cases[] = {
        {"no sender", [](auto &d) { d.eSender->clear(); }, "Попълнете подател!", sender},
        {"no sender address", [](auto &d) { d.eFrom->setText("  "); }, "Попълнете адрес на подател!",
         [](auto &d) -> QWidget * { return d.eFrom; }},
        {"no recipient", [](auto &d) { d.eNameReceiver->clear(); }, "Попълнете получател!",
         [](auto &d) -> QWidget * { return d.eNameReceiver; }},
        {"no recipient address", [](auto &d) { d.eReceiver->clear(); }, "Попълнете адрес на получател!",
         [](auto &d) -> QWidget * { return d.eReceiver; }},
        {"no subject", [](auto &d) { d.eSubject->clear(); }, "Попълнете заглавие на съобшението!",
         [](auto &d) -> QWidget * { return d.eSubject; }},
        {"no attachment", [](auto &d) { d.eAttachment->clear(); }, "Попълнете път и име на файла за прикачване!",
         sender},
        {"first empty field wins", [](auto &d) { d.eSubject->clear(); d.eFrom->clear(); },
         "Попълнете адрес на подател!", [](auto &d) -> QWidget * { return d.eFrom; }},
        {"sender address without @", [](auto &d) { d.eFrom->setText("office"); },
         "Невалиден адрес на електронна поща!", [](auto &d) -> QWidget * { return d.eFrom; }},
        {"two recipients", [](auto &d) { d.eReceiver->setText("a@b.bg,c@d.bg"); },
         "Невалиден адрес на електронна поща!", [](auto &d) -> QWidget * { return d.eReceiver; }},
        {"recipient with a header", [](auto &d) { d.eReceiver->setText("a@b.bg>\nBcc: x@y"); },
         "Невалиден адрес на електронна поща!", [](auto &d) -> QWidget * { return d.eReceiver; }},
        {"subject outside the code page", [](auto &d) { d.eSubject->setText("Őrség"); }, Win1251RefusalMessage("Őrség"),
         [](auto &d) -> QWidget * { return d.eSubject; }},
        {"body outside the code page", [](auto &d) { d.mMessage->setPlainText("日本"); }, Win1251RefusalMessage("日本"),
         [](auto &d) -> QWidget * { return d.mMessage; }},
    };
    // Every case uses a fresh dialog. It is shown so that focusWidget means something, and filled
    // before it is broken.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        TfrmSendAnEmail dlg(nullptr, &dm);
        dlg.show();
        Fill(dlg);
        c.edit(dlg);
        // Cleared after the setup, so the count covers only the click on OK.
        messages.Clear();
        dlg.btnOk->click();
        // Exactly one warning appears, and the dialog stays open: the send is refused, not closed.
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.Last().Type, mtWarning);
        EXPECT_EQ(messages.Last().Text, c.message);
        EXPECT_EQ(dlg.focusWidget(), c.focus(dlg));
        EXPECT_TRUE(dlg.isVisible());
        // Nothing is remembered from a refused send.
        EXPECT_EQ(Remembered("EmailSubject"), "-none-");
    }
}

// On a fresh database with no SMTP settings, a valid send stops with a warning. Unlike a refusal,
// it has already stored the sender, the address and the subject under the frmSendAnEmail node of
// the settings store.
TEST_F(MailDialogTest, WithoutSmtpSettingsTheSendAsksForThemAfterRememberingTheSender)
{
    TfrmSendAnEmail dlg(nullptr, &dm);
    dlg.show();
    Fill(dlg);
    dlg.btnOk->click();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Text, "Направете SMTP настройки преди да продължите!");
    EXPECT_EQ(messages.Last().Type, mtWarning);
    EXPECT_TRUE(dlg.isVisible());
    // mrOk is never set, so a caller sees the send as not done.
    EXPECT_NE(dlg.result(), mrOk);
    EXPECT_EQ(Remembered("EmailSender"), "Иван Петров");
    EXPECT_EQ(Remembered("EmailFrom"), "office@karvonel.example");
    EXPECT_EQ(Remembered("EmailSubject"), "Заявка № 17");
}

// When nothing is remembered, the sender and address come from the company's SMTP config values.
// After a send attempt has remembered them, the remembered values take their place. SetReceiver
// and SetSubject called before show override the remembered subject.
TEST_F(MailDialogTest, ProposesTheCompanySenderThenTheLastOne)
{
    dm.SetConfigValue(SmtpPersonNameKey, QStringLiteral("Карвонел ООД"));
    dm.SetConfigValue(SmtpUserAddressKey, QStringLiteral("office@karvonel.example"));
    {
        TfrmSendAnEmail dlg(nullptr, &dm);
        dlg.show();
        EXPECT_EQ(dlg.eSender->text(), "Карвонел ООД");
        EXPECT_EQ(dlg.eFrom->text(), "office@karvonel.example");
        EXPECT_EQ(dlg.eSubject->text(), "");
        Fill(dlg);
        dlg.btnOk->click(); // stops at the missing SMTP settings, the sender remembered
    }
    {
        // Another editor opens it: the same node at the root.
        TfrmSendAnEmail dlg(nullptr, &dm);
        dlg.show();
        EXPECT_EQ(dlg.eSender->text(), "Иван Петров");
        EXPECT_EQ(dlg.eSubject->text(), "Заявка № 17");
    }
    {
        TfrmSendAnEmail dlg(nullptr, &dm);
        dlg.SetReceiver(QStringLiteral("Клиент ООД"), QStringLiteral("client@example.com"));
        dlg.SetSubject(QStringLiteral("Потвърждение 5"));
        dlg.show();
        EXPECT_EQ(dlg.eSubject->text(), "Потвърждение 5");
        EXPECT_EQ(dlg.eNameReceiver->text(), "Клиент ООД");
        EXPECT_EQ(dlg.eReceiver->text(), "client@example.com");
    }
}

// The attachments folder sits beside the program path: a program path of <dir>/karvonel gives
// <dir>/AttFiles.
TEST_F(MailDialogTest, AttachmentFolderAndChoice)
{
    TChoosingDialog dlg(nullptr, &dm);
    dlg.show();
    const QString attFiles = dir.filePath(QStringLiteral("AttFiles"));
    ASSERT_EQ(dlg.AttachmentsFolder(), attFiles);

    // Cancelled: the folder is made, nothing else changes.
    dlg.btnChooseAttachment->click();
    // The folder is created by the click itself, even though the choice is then cancelled.
    EXPECT_TRUE(QFileInfo(attFiles).isDir());
    ASSERT_EQ(dlg.asked.size(), 1);
    // The chooser is offered the title, the AttFiles folder and a filter for PDF files only.
    EXPECT_EQ(dlg.asked[0], "Изберете файл с данни|" + attFiles + "|PDF документи (*.pdf)");
    EXPECT_EQ(dlg.eAttachment->text(), "");
    // A cancelled choice leaves the field empty and remembers no folder.
    EXPECT_EQ(Remembered("AttachmentsPath"), "-none-");

    // Chosen: the path takes the focus, its folder is remembered and offered next.
    QDir(dir.path()).mkpath(QStringLiteral("docs"));
    dlg.answer = dir.filePath(QStringLiteral("docs/zayavka.pdf"));
    dlg.btnChooseAttachment->click();
    EXPECT_EQ(dlg.eAttachment->text(), dlg.answer);
    EXPECT_EQ(dlg.focusWidget(), dlg.eAttachment);
    // The folder of the chosen file is remembered, not the file itself.
    EXPECT_EQ(Remembered("AttachmentsPath"), dir.filePath(QStringLiteral("docs")));
    dlg.btnChooseAttachment->click();
    // The next call starts in the remembered docs folder instead of AttFiles.
    EXPECT_TRUE(dlg.asked.last().contains("|" + dir.filePath(QStringLiteral("docs")) + "|"));
    EXPECT_EQ(messages.Count(), 0);
}

// A plain file named AttFiles stands where the folder must be created. The click then reports an
// error and never calls the chooser.
TEST_F(MailDialogTest, AttachmentFolderThatCannotBeMade)
{
    QFile blocker(dir.filePath(QStringLiteral("AttFiles")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder belongs
    blocker.close();
    TChoosingDialog dlg(nullptr, &dm);
    dlg.show();
    dlg.btnChooseAttachment->click();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Text, "Грешка при опит за създаване на директория!");
    EXPECT_EQ(messages.Last().Type, mtError);
    EXPECT_TRUE(dlg.asked.isEmpty());
}

TEST_F(MailDialogTest, SettingsDialogOpensFromTheSendDialog)
{
    TfrmSendAnEmail dlg(nullptr, &dm);
    dlg.show();
    QString seen;
    // The zero-delay timer fires inside the modal loop that the click starts. It records the
    // active modal dialog and rejects it, so the click returns; if no modal dialog opened, seen
    // stays empty and the check fails.
    QTimer::singleShot(0, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            seen = modal->objectName() + "|" + modal->windowTitle();
            static_cast<QDialog *>(modal)->reject();
        }
    });
    dlg.btnSettings->click();
    EXPECT_EQ(seen, "frmEditSMTPSettings|SMTP настройки");
}

// A fresh settings dialog shows the password already held in the test database's config, masked
// with '#'. The port field accepts digits only, so typing "25a" leaves "25".
TEST_F(MailDialogTest, SettingsDialogPasswordForms)
{
    {
        TfrmEditSMTPSettings dlg(nullptr, &dm);
        EXPECT_EQ(dlg.objectName(), "frmEditSMTPSettings");
        EXPECT_EQ(dlg.ePassword->text(), "qwilm%20zopra");
        EXPECT_EQ(dlg.ePassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dlg.ePassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, dlg.ePassword),
                  '#');
        QTest::keyClicks(dlg.ePort, "25a");
        EXPECT_EQ(dlg.ePort->text(), "25"); // digits only
    }
    const struct
    {
        QString password;
        QString stored;
    } cases[] = {{"abcd", "YWJjZA"}, {"парола", "7+Dw7uvg"}, {"abc", "YWJj"}};
    for (const auto &c : cases) {
        TfrmEditSMTPSettings dlg(nullptr, &dm);
        dlg.show();
        dlg.eHost->setText("mail.karvonel.example");
        dlg.ePort->setText("587");
        dlg.eUsername->setText("office");
        dlg.ePassword->setText(c.password);
        dlg.eUserAddress->setText("office@karvonel.example");
        dlg.ePersonName->setText("Карвонел ООД");
        dlg.btnOk->click();
        // A complete, valid form closes with mrOk and raises no message.
        EXPECT_EQ(messages.Count(), 0);
        EXPECT_EQ(dlg.result(), mrOk);
        EXPECT_EQ(Stored(SmtpPasswordKey), c.stored);
        EXPECT_EQ(Stored(SmtpHostKey), "mail.karvonel.example");
        EXPECT_EQ(Stored(SmtpPortKey), "587");
        EXPECT_EQ(Stored(SmtpUserNameKey), "office");
        EXPECT_EQ(Stored(SmtpUserAddressKey), "office@karvonel.example");
        EXPECT_EQ(Stored(SmtpPersonNameKey), "Карвонел ООД");
        TfrmEditSMTPSettings again(nullptr, &dm);
        EXPECT_EQ(again.ePassword->text(), c.password);
        EXPECT_EQ(again.ePersonName->text(), "Карвонел ООД");
    }
}

// The required fields are checked in form order, and the first empty one is reported, so the port
// is reported before the name. Ports 0 and 70000 are digits and get past the field's filter, so
// the range is checked on OK; 587 passes.
TEST_F(MailDialogTest, SettingsDialogRefusals)
{
    using Edit = std::function<void(TfrmEditSMTPSettings &)>;
    using Field = std::function<QLineEdit *(TfrmEditSMTPSettings &)>;
    const struct
    {
        const char *title;
        Edit edit;
        QString message; // empty: the refusal of the characters
        Field focus;
    } cases[] = {
        {"host", [](auto &d) { d.eHost->clear(); }, "Попълнете Host!", [](auto &d) { return d.eHost; }},
        {"port", [](auto &d) { d.ePort->clear(); }, "Попълнете порт!", [](auto &d) { return d.ePort; }},
        {"user", [](auto &d) { d.eUsername->clear(); }, "Попълнете потребител!",
         [](auto &d) { return d.eUsername; }},
        {"password", [](auto &d) { d.ePassword->clear(); }, "Попълнете парола!",
         [](auto &d) { return d.ePassword; }},
        {"address", [](auto &d) { d.eUserAddress->clear(); }, "Попълнете адрес на изпрашача!",
         [](auto &d) { return d.eUserAddress; }},
        {"name", [](auto &d) { d.ePersonName->clear(); }, "Попълнете име на лицето (фирмата) което израща!",
         [](auto &d) { return d.ePersonName; }},
        {"first empty wins", [](auto &d) { d.ePersonName->clear(); d.ePort->clear(); }, "Попълнете порт!",
         [](auto &d) { return d.ePort; }},
        {"port 0", [](auto &d) { d.ePort->setText("0"); }, "Невалиден порт!", [](auto &d) { return d.ePort; }},
        {"port 70000", [](auto &d) { d.ePort->setText("70000"); }, "Невалиден порт!",
         [](auto &d) { return d.ePort; }},
        {"bad address", [](auto &d) { d.eUserAddress->setText("office at karvonel"); },
         "Невалиден адрес на електронна поща!", [](auto &d) { return d.eUserAddress; }},
        {"password outside the code page", [](auto &d) { d.ePassword->setText("pass€ő"); }, QString(),
         [](auto &d) { return d.ePassword; }},
    };
    // Every case starts a fresh dialog from the same valid values, then applies one breaking edit.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        TfrmEditSMTPSettings dlg(nullptr, &dm);
        dlg.show();
        dlg.eHost->setText("mail.karvonel.example");
        dlg.ePort->setText("587");
        dlg.eUsername->setText("office");
        dlg.ePassword->setText("secret");
        dlg.eUserAddress->setText("office@karvonel.example");
        dlg.ePersonName->setText("Карвонел ООД");
        c.edit(dlg);
        messages.Clear();
        dlg.btnOk->click();
        ASSERT_EQ(messages.Count(), 1);
        // An empty expected message stands for the code-page refusal, whose text is built from the
        // whole password as typed.
        EXPECT_EQ(messages.Last().Text, c.message.isEmpty() ? Win1251RefusalMessage(dlg.ePassword->text()) : c.message);
        EXPECT_EQ(dlg.focusWidget(), c.focus(dlg));
        EXPECT_TRUE(dlg.isVisible());
        // The database is fresh for each test, so a host key still missing proves that the refused
        // form stored nothing.
        EXPECT_EQ(Stored(SmtpHostKey), "-none-"); // nothing stored
    }
}

// SendDocumentByEmail opens the send dialog modally, prefilled with the receiver and subject it
// was given. The timer reads those fields and cancels, and a cancelled send makes the call return
// false.
TEST_F(MailDialogTest, EditorsEntryShowsTheDocumentsReceiverAndSubject)
{
    QString seen;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<TfrmSendAnEmail *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        seen = dlg->eNameReceiver->text() + "|" + dlg->eReceiver->text() + "|" + dlg->eSubject->text();
        dlg->btnCancel->click();
    });
    EXPECT_FALSE(SendDocumentByEmail(nullptr, &dm, QStringLiteral("Клиент ООД"), QStringLiteral("client@example.com"),
                                     QStringLiteral("Потвърждение № 5")));
    EXPECT_EQ(seen, "Клиент ООД|client@example.com|Потвърждение № 5");
}
