#pragma once
// "Заявки": the requests placed with carriers. The list has a dataset of its
// own (qRFQ, see request_dataset.h) filtered by the dates, the countries, the
// carrier and the status tab; the status column is coloured by status, the
// notes of the current request show in the comment panel; administrators
// print and export it. "Нов" and "Редакция" open the request editor on the
// list's row; a request is deleted with what belongs to it in one unit, once
// nothing links it to a deal.
//
// The editor is made through EditorFactory (the program sets the default
// through SetRequestEditorFactory); without one "Нов" and "Редакция" stay
// disabled.

#include "framework/data/dataset.h"
#include "framework/lists/list_form.h"
#include "orders/doc_list_parts.h"

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QToolButton;
class TDateEdit;
class TLookupComboBox;
class TMasterDataDM;
class TfrmBaseDBEditForm;

// Makes the request editor owned by owner over dm; newRequest marks an editor
// opened for a new request (the list has appended the row). The list points
// the editor at its own qRFQ (SetDataSet) and adopts it as its child form.
using TRequestEditorFactory =
    std::function<TfrmBaseDBEditForm *(QWidget *owner, TMasterDataDM &dm, bool newRequest)>;

// The factory every request list made afterwards starts with (empty: none).
void SetRequestEditorFactory(TRequestEditorFactory factory);
const TRequestEditorFactory &RequestEditorFactory();

class TfrmQuerys : public TfrmDocListBase
{
    Q_OBJECT
public:
    TfrmQuerys(QWidget *owner, TMasterDataDM &dm);
    ~TfrmQuerys() override;

    TDataSet qRFQ;
    TRequestEditorFactory EditorFactory;

    // --- Filter panel ---
    TDateEdit *eDatefrom = nullptr, *eDateto = nullptr;
    QPushButton *btnToday = nullptr, *btnYesterday = nullptr, *btnThisWeek = nullptr, *btnThisMonth = nullptr,
                *btnRefresh = nullptr;
    TLookupComboBox *cbCountryFrom = nullptr, *cbCountryTo = nullptr, *cbKarvonel = nullptr;
    // Filter build and reopen: the refresh action.
    void actnRefreshExecute() override;
    // Tab 0, the countries and the carrier emptied (the dates stay), then the
    // base's reset.
    void RemoveFilter() override;
    void actnInsertExecute() override;
    void actnEditExecute() override;
    // Isolation, then the guard, the question and the delete in one unit.
    void actnDeleteExecute() override;
    bool DeleteBlocked() override;
    void BeforeDeleteRow() override;
    void UpdateActions() override;
    void btnExcelExportClick();
    void DateShortcut(int period);  // RequestPeriod

protected:
    // Shows the editor modally and answers its modal result (tests answer it).
    virtual int ExecEditor(TfrmBaseDBEditForm *editor);
    QString AskCsvFileName(const QString &Proposed) override;
    void FormNotify(QObject *sender, int action, int kind) override;

private:
    void OpenEditor(bool newRequest, const QString &caption);
    void DataSourceDataChange();
    void qRFQAfterPost();
    void qRFQAfterDelete();
    void RefreshSharedRequests();

    TMasterDataDM &FDm;
    int FRemovedPair = 0;
};
