#pragma once
// The commission report: the commission each user earned on the deals of a
// period, one row per load commission ("товар", credited to whoever made the
// load) and per share of a truck commission ("камион", credited to whoever
// made the request), with the grid's own sum in the footer.
//
//   auto *report = CreateChildForm<TfrmPrizesReport>(dm);
//   if (!dm.IsAdmin)
//       report->RestrictToUser(dm.CurrentUserId);  // his own rows only
//   report->show();                                // refreshes when shown
//
// The user box lists the report's own users (every user but the built-in
// one); the period applies to the request date.

#include "reports/base_grid_report.h"

#include "framework/data/dataset.h"

class TfrmPrizesReport : public TfrmBaseGridReport
{
    Q_OBJECT
public:
    TfrmPrizesReport(QWidget *owner, TMasterDataDM &dm);
    ~TfrmPrizesReport() override;

    TDataSet qUsers;         // "select * from users where id>0 order by NAME"
    TDataSet qPrizesReport;

    // Sets the user box to that user and disables it.
    void RestrictToUser(const QVariant &UserId);

    void PrepareQuery() override;
};
