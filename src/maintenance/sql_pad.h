#pragma once
// The SQL pad: a free statement over the live database, or a table opened
// for editing, on the data module's connection and main transaction (its idle
// commit stores the changes). Modeless; a new window at each use.

#include "framework/data/dataset.h"
#include "framework/forms/baseform.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <functional>
#include <QSyntaxHighlighter>

class QAction;
class QComboBox;
class QLabel;
class QToolButton;
class TBaseDM;
class TDataGrid;
class TfrmSearchAct;

// SQL colouring: key words, texts, numbers, comments.
class TSqlHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit TSqlHighlighter(QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;
};

// The statement editor: tabs typed as spaces, Enter keeps the indentation
// and drops the blanks the line ended with.
class TSqlEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TSqlEditor(QWidget *parent = nullptr);
    static constexpr int TabWidth = 2;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// Moves through and edits a dataset: first, prior, next, last, insert,
// delete, edit, post, cancel, refresh.
class TDBNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit TDBNavigator(QWidget *parent = nullptr);
    void SetDataSet(TDataSet *dataSet, bool readOnly);
    QToolButton *btnFirst, *btnPrior, *btnNext, *btnLast, *btnInsert, *btnDelete, *btnEdit, *btnPost,
        *btnCancel, *btnRefresh;
    void UpdateButtons();

private:
    void Run(const std::function<void(TDataSet &)> &action);
    QPointer<TDataSet> FDataSet;
    bool FReadOnly = true;
    QList<QMetaObject::Connection> FConnections;
};

class TfrmMaintenance : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmMaintenance(TBaseDM &dm, QWidget *owner = nullptr);

    TSqlEditor *SynEdit1 = nullptr;
    QComboBox *cbTable = nullptr;
    QToolButton *SpeedButton1 = nullptr, *SpeedButton3 = nullptr, *SpeedButton4 = nullptr;
    TDBNavigator *DBNavigator1 = nullptr;
    TDataGrid *DBGridEh1 = nullptr;
    QLabel *lStatus = nullptr;
    QAction *aExecute = nullptr, *aOpen = nullptr, *aClose = nullptr, *aFind = nullptr, *aFindNext = nullptr;

    TDataSet Table1;
    TDataSet Query1;
    // What the grid shows: Table1, Query1 or nothing.
    TDataSet *DataSource1 = nullptr;

    void aExecuteExecute();
    void aOpenExecute();
    void aCloseExecute();
    // The find dialog over the shown columns, then the first row holding the
    // text; find next goes on from the row after the current one. Answers
    // whether a row was found.
    bool aFindExecute();
    bool aFindNextExecute();
    QString SearchText;
    QStringList SearchFields, SearchHistory;
    // Fills cbTable with the user tables.
    void FillTables();
    void UpdateActions();
    void UpdateStatus();

protected:
    // The find dialog, replaceable (tests answer it): true on OK.
    virtual bool ExecSearchDialog(TfrmSearchAct *dialog);

private:
    bool Find(int fromViewRow, bool next);
    void Show(TDataSet *dataSet, bool readOnly);
    void CloseShown();
    void Try(const std::function<void()> &work);

    TBaseDM &FDm;
};
