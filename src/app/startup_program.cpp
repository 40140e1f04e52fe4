#include "app/startup_program.h"

#include "app/main_form.h"
#include "app/quit_signals.h"
#include "app/tdm.h"
#include "framework/forms/application.h"
#include "framework/text/abort.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <memory>

namespace {

// After a signal: the windows the main window owns close through their own
// close (innermost first, without questions), then the main window.
void CloseForShutdown(TfrmMain &form)
{
    QList<TfrmBaseForm *> owned = form.findChildren<TfrmBaseForm *>();
    std::reverse(owned.begin(), owned.end());
    for (const QPointer<TfrmBaseForm> f : owned)
        if (f && f->isVisible())
            f->reject();
    form.reject();
}

}  // namespace

int RunProgram()
{
    TQuitSignals &quit = TQuitSignals::Instance();
    quit.Install();
    auto dm = std::make_unique<Tdm>();
    bool started = false;
    try {
        started = dm->Startup();
    } catch (const EAbort &) {
    } catch (const std::exception &) {
        HandleException(std::current_exception());
    }
    if (!started) {
        dm.reset();
        return 1;
    }
    // Over the handlers the database client installed while connecting.
    quit.Install();
    int status = 0;
    if (!ClosingForShutdown()) {
        TfrmMain form(dm.get());
        QObject::connect(&form, &QDialog::finished, QCoreApplication::instance(),
                         &QCoreApplication::quit);
        form.show();
        status = QApplication::exec();
        if (ClosingForShutdown()) {
            CloseForShutdown(form);
            status = 0;
        }
    }
    dm.reset();
    return status;
}
