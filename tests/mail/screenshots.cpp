// Draws the send dialog, the SMTP settings dialog, the news notice and a
// pop-up notice into PNG files (the folder given as the first argument), to
// look at them.

#include "framework/data/basedm.h"
#include "framework/forms/baseform.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/notifypopup.h"
#include "framework/settings/settings.h"
#include "mail/forms/send_email.h"
#include "mail/forms/smtp_settings.h"
#include "mail/news.h"
#include "support/db/test_database.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Pictures go to the folder in the first argument, or to the working folder when none is
    // given; the folder must exist, since saving a pixmap does not create it.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir tmp;
    // The application settings live in a temporary file removed on exit, so the run leaves only
    // the pictures behind.
    CreateAppSettings(tmp.filePath("s.xdb"));
    testsupport::TestDatabase tdb;
    TBaseDM dm;
    // No pause before connecting, to keep the run short; the SMTP values below are stored before
    // any dialog is built.
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    dm.Connect();
    dm.SetConfigValue(SmtpHostKey, "mail.karvonel.example");
    dm.SetConfigValue(SmtpPortKey, "587");
    dm.SetConfigValue(SmtpUserNameKey, "office");
    // The password is stored in its encoded form, the form the SMTP tests expect under this key.
    dm.SetConfigValue(SmtpPasswordKey, EncodeSmtpPassword("secret"));
    dm.SetConfigValue(SmtpUserAddressKey, "office@karvonel.example");
    dm.SetConfigValue(SmtpPersonNameKey, "Карвонел ООД");

    TfrmSendAnEmail send(nullptr, &dm);
    send.SetReceiver("Превозвач ЕООД", "orders@carrier.example");
    send.SetSubject("Заявка № 17 / 13.12.2026");
    send.show();
    send.mMessage->setPlainText("Здравейте,\n\nприлагаме заявка-договор № 17.\nМоля, потвърдете.\n\nПоздрави,\nИван Петров");
    send.eAttachment->setText("/opt/karvonel/AttFiles/Заявка 17.pdf");
    // Events are processed before each grab so the shown widget is laid out and painted.
    app.processEvents();
    send.grab().save(out + "/send_email.png");

    TfrmEditSMTPSettings settings(&send, &dm);
    settings.setWindowTitle("SMTP настройки");
    settings.show();
    app.processEvents();
    settings.grab().save(out + "/smtp_settings.png");
    settings.hide();

    MessageRequest nag;
    // value(0) takes the first shown text, or an empty string if the reply yields none.
    nag.Text = ParseNewsReply("<nag-message>Абонаментът ви изтича на 31.12.2026.\nМоля, подновете го.</nag-message>").value(0);
    nag.Type = mtWarning;
    nag.Buttons = {mbAbort};
    TCyrMessageDialog nagBox(nag);
    nagBox.show();
    app.processEvents();
    nagBox.grab().save(out + "/news_nag.png");
    // The same request is reused with only its text changed, so both notices share type and
    // buttons.
    nag.Text = NewVersionNotice();
    TCyrMessageDialog versionBox(nag);
    versionBox.show();
    app.processEvents();
    versionBox.grab().save(out + "/news_new_version.png");

    TfrmBaseForm form;
    form.setWindowTitle("Бележка");
    form.resize(420, 200);
    form.show();
    TNotifyPopup *popup = form.ShowNotice(1, "Такъв запис не е намерен!");
    // The slide animation is stepped to its end by hand instead of waiting on its timer.
    while (popup->Sliding())
        popup->SlideTick();
    TNotifyPopup *wide = form.ShowNotice(1, QString("Много дълго съобщение & още текст ").repeated(4));
    // The second notice is raised above the first by its height plus 8 pixels, so both appear
    // stacked in one picture.
    wide->SetBottomMargin(popup->height() + 8);
    wide->Show();
    while (wide->Sliding())
        wide->SlideTick();
    app.processEvents();
    form.grab().save(out + "/notice.png");
    dm.Disconnect();
    return 0;
}
