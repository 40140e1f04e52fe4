/*
 * Builds the commission report window. Unlike the other reports, it assembles its own filter row:
 * two date edits, a current-month button, a refresh button bound to actnRefresh and a user combo
 * listed from qUsers. qUsers is opened here and stays open until the destructor. qPrizesReport
 * gets national-currency fields for the request's commission and the user's prize, taken at the
 * request date. PrepareQuery hands the dates and, when one is chosen, the user to
 * PrizesReportParams and PrizesReportCaption.
 */
#include "reports/prizes_report.h"

#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/text/clock.h"
#include "masterdata/masterdata_dm.h"
#include "reports/report_sql.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace reports;

TfrmPrizesReport::TfrmPrizesReport(QWidget *owner, TMasterDataDM &dm) : TfrmBaseGridReport(owner, dm)
{
    setObjectName(QStringLiteral("frmPrizesReport"));
    // The first title differs from BaseTitle. It shows only until the first PrepareQuery replaces
    // it with the caption built from BaseTitle.
    setWindowTitle(QStringLiteral("Справка комисионни на карвонели"));
    BaseTitle = QStringLiteral("Справка комисионни карвонели");

    qUsers.setObjectName(QStringLiteral("qUsers"));
    qUsers.SetTransaction(&dm.IBTransaction);
    qUsers.SetSelectSQL(QStringLiteral("select * from users\nwhere id>0\norder by NAME"));
    // Opened before the combo below takes it as its list source, so the list is filled from the
    // start.
    qUsers.Open();

    qPrizesReport.setObjectName(QStringLiteral("qPrizesReport"));
    qPrizesReport.SetTransaction(&dm.IBTransaction);
    qPrizesReport.SetSelectSQL(PrizesReportQuery());
    // A commission comes from the request's freights: the national currency
    // of the request's date.
    AddNationalFields(qPrizesReport, {QStringLiteral("RFQ_COMMISSION"), QStringLiteral("USER_PRIZE")},
                      QStringLiteral("RFQ_DATE"));
    SetReportDataSet(&qPrizesReport);

    // The filter row: the period (closing dates by their label, request dates
    // in fact) with the current month's button, the refresh, the user.
    FiltersPanel->show();
    QHBoxLayout *row = FilterLayout();
    row->addWidget(new QLabel(QStringLiteral("Дата приключ. от"), FiltersPanel));
    eDatefrom = new TDateEdit(FiltersPanel);
    eDatefrom->setObjectName(QStringLiteral("eDatefrom"));
    eDatefrom->setMinimumWidth(110);
    row->addWidget(eDatefrom);
    row->addWidget(new QLabel(QStringLiteral("до"), FiltersPanel));
    eDateto = new TDateEdit(FiltersPanel);
    eDateto->setObjectName(QStringLiteral("eDateto"));
    eDateto->setMinimumWidth(110);
    row->addWidget(eDateto);
    btnThisMonth = new QToolButton(FiltersPanel);
    btnThisMonth->setObjectName(QStringLiteral("btnThisMonth"));
    btnThisMonth->setText(QStringLiteral("За текущия месец"));
    btnThisMonth->setToolTip(QStringLiteral("За текущия месец"));
    btnThisMonth->setFocusPolicy(Qt::NoFocus);
    // Reuses the base window's quick-period handling, here always for the current month.
    connect(btnThisMonth, &QToolButton::clicked, this, [this] { QuickPeriodClick(QuickPeriodKind::ThisMonth); });
    row->addWidget(btnThisMonth);
    btnFilterRefresh = new QToolButton(FiltersPanel);
    btnFilterRefresh->setObjectName(QStringLiteral("btnFilterRefresh"));
    // With actnRefresh as its default action, the button triggers the same refresh as the window's
    // action and follows its enabled state.
    btnFilterRefresh->setDefaultAction(actnRefresh);
    btnFilterRefresh->setFocusPolicy(Qt::NoFocus);
    row->addWidget(btnFilterRefresh);
    row->addWidget(new QLabel(QStringLiteral("Карвонел"), FiltersPanel));
    cbKarvonel = new TLookupComboBox(FiltersPanel);
    cbKarvonel->setObjectName(QStringLiteral("cbKarvonel"));
    // The combo lists the NAME column of qUsers.
    cbKarvonel->SetListSource(&qUsers);
    cbKarvonel->SetListFields(QStringLiteral("NAME"));
    cbKarvonel->setMinimumWidth(200);
    row->addWidget(cbKarvonel);
    // The stretch keeps the filters packed to the left of the row.
    row->addStretch(1);
    // The window opens on the current month as of Clock::today().
    SetPeriod(QuickPeriod(QuickPeriodKind::ThisMonth, Clock::today()));

    struct Col
    {
        const char *field;
        const char *title;
        int width;
    };
    const Col columns[] = {
        {"DEAL_NO", "Сделка|№", 100},
        {"RFQ_DATE", "Сделка|Дата", 80},
        {"STATUS_DATE", "Дата приключ.", 140},
        {"RFQ_COMMISSION_D", "Общо комисионна|по заявката", 130},
        {"LOAD_USER_NAME", "Карвонел", 160},
        {"PRIZE_TYPE", "Комисионна|Тип", 70},
        {"USER_PRIZE_D", "Комисионна|Сума", 90},
        {"DEAL_INFO", "Информация", 220},
    };
    // Columns are added without formats; the money formats and the footer are set afterwards by
    // looking the columns up by field.
    for (const Col &c : columns) {
        TGridColumn g;
        g.FieldName = QLatin1String(c.field);
        g.Title = QString::fromUtf8(c.title);
        g.Width = c.width;
        Grid->AddColumn(g);
    }
    // Both money columns use "0.00", with no thousands separator. The lookups cannot miss, because
    // both fields were added just above.
    for (const char *money : {"RFQ_COMMISSION_D", "USER_PRIZE_D"})
        Grid->Column(Grid->FindColumn(QLatin1String(money))).DisplayFormat = QStringLiteral("0.00");
    // Only the user's share is summed. RFQ_COMMISSION_D is the request's total commission and can
    // repeat on several rows of one request.
    TGridColumn &prize = Grid->Column(Grid->FindColumn(QStringLiteral("USER_PRIZE_D")));
    prize.Footer = TFooterKind::Sum;
    prize.FooterFormat = QStringLiteral("0.00");
    Grid->ColumnsChanged();
}

TfrmPrizesReport::~TfrmPrizesReport()
{
    // The grid and the combo are detached before the datasets they read from are closed.
    Grid->SetDataSet(nullptr);
    cbKarvonel->SetListSource(nullptr);
    qPrizesReport.Close();
    qUsers.Close();
}

// The restriction lives only in the combo's selection. Disabling the combo keeps the user from
// changing it, so every later PrepareQuery sees the same user.
void TfrmPrizesReport::RestrictToUser(const QVariant &UserId)
{
    cbKarvonel->SetKeyValue(UserId);
    cbKarvonel->setEnabled(false);
}

void TfrmPrizesReport::PrepareQuery()
{
    const TReportFilters f = Filters();
    // An invalid or null user id means no user is chosen. In that case a null QVariant goes to the
    // parameters and an empty name goes to the caption.
    const bool user = f.KarvonelId.isValid() && !f.KarvonelId.isNull();
    BindParams(qPrizesReport, PrizesReportParams(f.From, f.To, user ? f.KarvonelId : QVariant()));
    const QString note = UseReportCurrency(f);
    setWindowTitle(PrizesReportCaption(BaseTitle, f.From, f.To, user ? f.KarvonelName : QString()) + note);
}
