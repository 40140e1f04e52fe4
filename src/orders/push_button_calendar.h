#pragma once
// TDBPushButtonCalendar: a month calendar whose days are push buttons, bound
// to a dataset and one of its date fields; the dates that field holds are the
// marked days (shown bold on SelectedColor).
//
//   cal->SetDataSource(&qHolidays, "THE_DAY");
//   cal->SetCalendarDate(Clock::today());
//   connect(cal, &TDBPushButtonCalendar::OnCalendarDateChange, ...);
//
// A 7 x 7 grid: row 0 the header (day names, Sunday first, long when the
// control is at least 330 px wide), rows 1-6 the weeks. The month is rebuilt
// whenever the dataset changes (opened, refreshed, a row posted or removed),
// after every move and after every toggle; during its own rebuild and toggle
// the control does not listen to the dataset. The marked state is read with
// TDataSet::FindRow, which neither moves the dataset nor re-enters it.
//
// A mouse click on a day toggles it: a marked day deletes the row holding
// that date (only that row), an unmarked day appends a row with it and posts.
// A click on the header or on an empty cell does nothing; the keyboard only
// moves the selected cell. A toggle that fails (another station changed that
// day meanwhile) cancels the pending row, re-reads the dataset and rebuilds,
// then lets the error through; the mouse click shows it.

#include <QColor>
#include <QDate>
#include <QPointer>
#include <QTableWidget>

class TDataSet;

class TDBPushButtonCalendar : public QTableWidget
{
    Q_OBJECT
public:
    explicit TDBPushButtonCalendar(QWidget *parent = nullptr);

    void SetDataSource(TDataSet *dataSet, const QString &fieldName);
    TDataSet *DataSet() const { return FDataSet; }
    const QString &FieldName() const { return FFieldName; }

    QDate CalendarDate() const { return FDate; }
    // Shows the month of date with date as the current day; the same date
    // again does nothing.
    void SetCalendarDate(const QDate &date);
    void PrevMonth();
    void NextMonth();
    void PrevYear();
    void NextYear();

    // The background of marked days.
    QColor SelectedColor = QColor(Qt::red);

    // What a cell shows (row 0 the header).
    QString CellText(int column, int row) const;
    bool CellMarked(int column, int row) const;
    bool DateMarked(const QDate &date) const;

    // A click on a week cell, as the mouse gives it (see above).
    void ClickCell(int column, int row);

    // Lays out the month of CalendarDate again.
    void Rebuild();

signals:
    // After every rebuild and every click: whether the current day is marked.
    void OnCalendarDateChange(bool marked);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void DataChanged();
    void FillHeader();
    void SizeCells();
    QTableWidgetItem *Cell(int column, int row);

    QPointer<TDataSet> FDataSet;
    QString FFieldName;
    QDate FDate;
    int FDetached = 0;  // > 0: the dataset's signals are ignored
};
