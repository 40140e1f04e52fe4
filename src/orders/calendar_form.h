#pragma once
// "Календар на празниците": the month calendar in which the user marks the
// non-working days (table HOLIDAYS) that every working-day term skips. A
// click on a day marks or unmarks it; each insert and delete runs on the data
// module's main transaction and is committed by its idle commit.

#include "framework/data/dataset.h"
#include "framework/forms/baseform.h"

class QLabel;
class QPushButton;
class TBaseDM;
class TDBPushButtonCalendar;

class TfrmCalendar : public TfrmBaseForm
{
    Q_OBJECT
public:
    TfrmCalendar(QWidget *owner, TBaseDM &dm);
    ~TfrmCalendar() override;

    TDataSet qHolidays;
    TDBPushButtonCalendar *cal = nullptr;
    QLabel *lMonth = nullptr;
    QPushButton *btnPrevYear = nullptr, *btnPrevMonth = nullptr, *btnNextMonth = nullptr, *btnNextYear = nullptr;
    QLabel *lHint = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void calCalendarDateChange(bool marked);

    TBaseDM &FDm;
};
