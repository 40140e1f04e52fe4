// Draws the commission report (for everyone and limited to one dispatcher),
// the expenses report and the detailed deal report into PNG files:
//
//   deal_cost_screenshots <folder> <database>   (QT_QPA_PLATFORM=offscreen)
//
// over a copy of the database (a generated one: karvonel-gen), for the
// current month; also the detailed report's expenses of its first deal.

#include "framework/forms/application.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "masterdata/masterdata_dm.h"
#include "orders/expenses_form.h"
#include "reports/detailed_report.h"
#include "reports/expenses_report.h"
#include "reports/prizes_report.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

void Settle(TApplication &app)
{
    for (int i = 0; i < 5; ++i)
        app.processEvents();
}

}  // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "deal_cost_screenshots <folder> <database>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir tmp;
    CreateAppSettings(tmp.filePath("s.xdb"));
    const QString database = tmp.filePath("copy.fdb");
    if (!QFile::copy(QString::fromLocal8Bit(argv[2]), database))
        return 1;
    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params.database = database;
    dm.IsAdmin = true;
    dm.CurrentUserId = 1;
    if (!dm.Connect() || !dm.OpenLookups())
        return 1;

    auto shoot = [&](TfrmBaseGridReport *f, const char *file, const std::function<void()> &before = {}) {
        std::unique_ptr<TfrmBaseGridReport> owned(f);
        if (before)
            before();
        f->resize(1280, 520);
        f->show();
        Settle(app);
        f->grab().save(out + QLatin1Char('/') + QLatin1String(file));
    };
    shoot(new TfrmPrizesReport(nullptr, dm), "report_commission.png");
    {
        // A dispatcher: the first user who made a request.
        const int user = dm.QueryInteger(QStringLiteral("select min(RFQ_CREATOR_ID) from RFQ where RFQ_CREATOR_ID > 1"));
        auto *f = new TfrmPrizesReport(nullptr, dm);
        shoot(f, "report_commission_restricted.png", [f, user] { f->RestrictToUser(user); });
    }
    shoot(new TfrmExpensesReport(nullptr, dm), "report_expenses.png");
    {
        // The detailed report, then the expenses of its first deal that has any.
        TfrmDetailedReport detailed(nullptr, dm);
        detailed.resize(1280, 520);
        detailed.show();
        Settle(app);
        detailed.grab().save(out + QStringLiteral("/report_detailed.png"));
        detailed.ExecExpenses = [&](TfrmExpenses &d) {
            d.resize(900, 600);
            d.show();
            Settle(app);
            d.grab().save(out + QStringLiteral("/report_detailed_expenses.png"));
            return 2;
        };
        TDataSet &q = detailed.qPaymentsReport;
        for (int r = 0; r < q.RecordCount(); ++r)
            if (q.FieldByName(QStringLiteral("DEAL_EXPENSES")).ValueAt(r).toDouble() > 0) {
                q.Locate(QStringLiteral("ID"), q.FieldByName(QStringLiteral("ID")).ValueAt(r));
                detailed.ShowDealExpenses();
                break;
            }
    }
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
