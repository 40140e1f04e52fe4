/*
 * Routes every exception that escapes event handling into one error box, and keeps the
 * process-wide flags for shutdown and the lost-connection notice. TApplication::notify wraps
 * QApplication::notify in a catch-all and passes what it catches to HandleException.
 * HandleException rethrows the exception so that the catch clauses can sort it by type. A lost
 * database connection is shown only until gConnectionLostTold is set, and it shows again only
 * after ResetConnectionLostTold. InstallQtTranslations needs the application object to exist
 * first, because the translator is parented to it.
 */
#include "framework/forms/application.h"

#include "db/db_error.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/text/abort.h"

#include <QLibraryInfo>
#include <QTranslator>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
    }
    // Reached only when a handler threw: the event then counts as not handled, and this runs after
    // the message box has closed.
    return false;
}

QString ExceptionMessage(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

namespace {
// Set by the first lost-connection message. While it is true, later lost-connection errors pass
// silently.
bool gConnectionLostTold = false;
}

const QString ConnectionLostText = QStringLiteral(
    "Връзката със сървъра на базата данни е прекъсната. Последното действие и промените, които не са "
    "записани дотогава, не са запазени.\r\nЗатворете програмата и я стартирайте отново, когато сървърът "
    "е достъпен.");

void HandleException(std::exception_ptr error)
{
    if (!error)
        return;
    try {
        // Rethrowing lets the catch clauses below choose by type. The more specific clauses come
        // first, so the general std::exception clause does not take their exceptions.
        std::rethrow_exception(error);
    } catch (const EAbort &) {
        // The silent abort: nothing to say.
    } catch (const db::DbError &e) {
        // Every database error that is not a lost connection is shown, however many arrive.
        if (!e.isLostConnection()) {
            CyrMessageDlg(ExceptionMessage(e), mtError, {mbOK});
        } else if (!gConnectionLostTold) {
            // Told once; every operation after it fails the same way.
            gConnectionLostTold = true;
            CyrMessageDlg(ConnectionLostText, mtError, {mbOK});
        }
    } catch (const std::exception &e) {
        CyrMessageDlg(ExceptionMessage(e), mtError, {mbOK});
    } catch (...) {
        CyrMessageDlg(QStringLiteral("Неочаквана грешка!"), mtError, {mbOK});
    }
}

namespace {
bool gClosingForShutdown = false;
}

bool ClosingForShutdown()
{
    return gClosingForShutdown;
}

void SetClosingForShutdown(bool closing)
{
    gClosingForShutdown = closing;
}

bool ConnectionLostTold()
{
    return gConnectionLostTold;
}

void ResetConnectionLostTold()
{
    gConnectionLostTold = false;
}

bool InstallQtTranslations()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    // Parented to the application, so it lives as long as the application does; it is deleted here
    // only when loading fails.
    auto *translator = new QTranslator(app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Looks for qtbase_bg in Qt's own translations folder; when the file is not there, false is
    // answered and nothing is installed.
    if (!translator->load(QStringLiteral("qtbase_bg"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
