#pragma once
// The pieces the document lists (requests, confirmations, contracts) share:
// the notes panel, the administrators' export button, the strip under the
// grid with the status tabs, the record counter and the colour legend, and
// the save dialog of an export.

#include "framework/lists/list_form.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class TDataSet;
class TDateEdit;
class TLookupComboBox;
class QPlainTextEdit;
class QSplitter;
class QTabBar;
class QToolButton;
class QWidget;

namespace orders {

// " Бележки" in bold over a read-only memo, in the list's comment panel,
// which is shown.
struct TNotesPanel {
    QLabel *label = nullptr;          // "lblComments"
    QPlainTextEdit *memo = nullptr;   // "mmoComments"
};
TNotesPanel AddNotesPanel(QWidget *pnlComments, QSplitter *splitter);

// "Експорт" ("btnExcelExport") for the toolbar, placed by the list's layout.
QToolButton *MakeExportButton(QWidget *toolbar);

// The strip under the grid ("pnlBottom", added at the bottom of the form's
// layout): the tabs ("tsDocuments"), the counter ("lblStatus"), "Легенда"
// and its five swatches (waiting, closed, a difference in the client's, the
// carrier's, or both freights).
struct TDocListStrip {
    QTabBar *tabs = nullptr;
    QLabel *counter = nullptr;
    QLabel *legend = nullptr;
    QList<QLabel *> swatches;
};
TDocListStrip AddDocListStrip(QWidget *form, const QStringList &tabs);

// Asks where to write an export (the program's folder when the proposed one
// does not exist); empty when the user gives up.
QString AskCsvSaveName(QWidget *parent, const QString &proposed);

// The filter panel's controls every document list starts with: the period
// ("eDatefrom", "eDateto"), its four quick buttons and the two country boxes
// ("cbCountryFrom", "cbCountryTo" over the countries' codes). The caller lays
// them out.
QPushButton *FilterButton(QWidget *panel, const char *name, const char *text);
TLookupComboBox *FilterLookup(QWidget *panel, const char *name, TDataSet &list, const char *fields, int width);
struct TPeriodFilters {
    TDateEdit *from = nullptr, *to = nullptr;
    QPushButton *today = nullptr, *yesterday = nullptr, *week = nullptr, *month = nullptr;
    TLookupComboBox *countryFrom = nullptr, *countryTo = nullptr;
};
TPeriodFilters AddPeriodFilters(QWidget *panel, TDataSet &countries);

}  // namespace orders

// The base of the document lists: the strip under the grid, the notes panel
// and the export button its descendants build with the pieces above; the
// export placed beside print for administrators, the notes shown unless the
// user hid them, the status colours of the requests, the first refresh when
// first shown, and a command from another screen seeing the first tab.
class TfrmDocListBase : public TIBGridForm
{
    Q_OBJECT
public:
    using TIBGridForm::TIBGridForm;

    QTabBar *tsDocuments = nullptr;
    QLabel *lblStatus = nullptr;            // the record counter
    QList<QLabel *> LegendSwatches;         // the five colours of the legend
    QLabel *lblLegend = nullptr;            // "Легенда"
    QLabel *lblComments = nullptr;          // " Бележки"
    QPlainTextEdit *mmoComments = nullptr;  // NOTES of the current row
    QToolButton *btnExcelExport = nullptr;  // "Експорт", administrators only

    // The background of the status column for a status (invalid: the grid's own).
    QColor StatusColor(const QVariant &status) const;

    void LoadPlacement() override;
    void LayoutToolbar() override;

protected:
    void FirstShow() override;
    void ShowAllForCommand() override;
};

