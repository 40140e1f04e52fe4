/*
 * Builds the SQL pad window from three parts: an editor that colours each text block and rewrites
 * Tab and Enter, a row of navigator buttons that act on whichever dataset is shown, and the form
 * that ties both to the data module's main transaction. Execute runs non-select text as one
 * statement and opens select text into Query1. Open builds Table1's statements from the catalog
 * and opens the table. Both paths close the previous dataset, then Show points DataSource1, the
 * grid and the navigator at the new one before it opens. Dataset signals drive UpdateStatus and
 * UpdateActions, and Try turns a std::exception into an error message.
 */
#include "maintenance/sql_pad.h"

#include "maintenance/sql_pad_rules.h"

#include "db/statement.h"
#include "framework/data/basedm.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/searchact.h"
#include "framework/lists/data_grid.h"
#include "framework/lists/list_form.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

// --- Highlighter -----------------------------------------------------------

TSqlHighlighter::TSqlHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

void TSqlHighlighter::highlightBlock(const QString &text)
{
    // Compiled once and shared by every block; the \b boundaries keep a keyword inside a longer
    // word, such as "selected" or "orders", uncoloured.
    static const QRegularExpression keywords(
        QStringLiteral("\\b(select|from|where|and|or|not|insert|into|values|update|set|delete|create|alter|drop|"
                       "table|index|view|procedure|trigger|order|by|group|having|join|left|right|inner|outer|on|as|"
                       "is|null|in|between|like|distinct|union|all|exists|case|when|then|else|end|begin|declare|"
                       "variable|returns|execute|block|commit|rollback|grant|revoke|first|skip|rows|active|"
                       "inactive|containing|starting|with)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // Integers and decimals. Digits that follow letters, as in T1, get no boundary before them and
    // stay plain.
    static const QRegularExpression numbers(QStringLiteral("\\b\\d+(\\.\\d+)?\\b"));
    // A quote, then any run of non-quotes or doubled quotes, then an optional closing quote.
    // 'it''s' is one match, and an unclosed literal is coloured to the end of the line.
    static const QRegularExpression strings(QStringLiteral("'([^']|'')*'?"));
    QTextCharFormat keyword;
    keyword.setForeground(Qt::darkBlue);
    keyword.setFontWeight(QFont::Bold);
    QTextCharFormat number;
    number.setForeground(Qt::darkMagenta);
    QTextCharFormat string;
    string.setForeground(Qt::darkRed);
    QTextCharFormat comment;
    comment.setForeground(Qt::darkGreen);
    comment.setFontItalic(true);
    for (auto it = keywords.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        setFormat(int(m.capturedStart()), int(m.capturedLength()), keyword);
    }
    for (auto it = numbers.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        setFormat(int(m.capturedStart()), int(m.capturedLength()), number);
    }
    for (auto it = strings.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        setFormat(int(m.capturedStart()), int(m.capturedLength()), string);
    }
    // Block comments may span lines (state 1: inside one).
    int start = previousBlockState() == 1 ? 0 : int(text.indexOf(QStringLiteral("/*")));
    // Reset before scanning, so a block that closes its comment does not stay in state 1. Only an
    // opening left unclosed below sets state 1 again.
    setCurrentBlockState(0);
    while (start >= 0) {
        const int end = int(text.indexOf(QStringLiteral("*/"), start + (previousBlockState() == 1 && start == 0 ? 0 : 2)));
        if (end < 0) {
            // No closing marker on this line: the rest is comment, and state 1 makes the next
            // block start inside it.
            setFormat(start, int(text.size()) - start, comment);
            setCurrentBlockState(1);
            break;
        }
        setFormat(start, end + 2 - start, comment);
        start = int(text.indexOf(QStringLiteral("/*"), end + 2));
    }
    const int line = int(text.indexOf(QStringLiteral("--")));
    if (line >= 0 && format(line) != comment && format(line) != string)
        setFormat(line, int(text.size()) - line, comment);
}

// --- Editor ----------------------------------------------------------------

TSqlEditor::TSqlEditor(QWidget *parent) : QPlainTextEdit(parent)
{
    // The TypeWriter hint makes the fallback fixed-pitch when no font named Monospace exists, so
    // the Tab padding lines up.
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    setFont(mono);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // The highlighter is parented to the document and lives as long as it does.
    new TSqlHighlighter(document());
}

void TSqlEditor::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Tab is replaced; Shift+Tab and other combinations reach the base editor. Spaces
    // pad to the next multiple of TabWidth: at column 3, 2 - 3 % 2 = 1 space; at column 4, 2
    // spaces.
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier) {
        const int column = textCursor().positionInBlock();
        insertPlainText(QString(TabWidth - column % TabWidth, u' '));
        return;
    }
    // The keypad Enter carries KeypadModifier, so it is allowed. Any other modifier, such as
    // Shift, falls through to the default handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier)) {
        QTextCursor c = textCursor();
        const QString line = c.block().text();
        // The blanks the line ends with go.
        const int atColumn = c.positionInBlock();
        QString before = line.left(atColumn);
        // Counts the trailing blanks before the cursor. For "where a = 1  " with the cursor at the
        // end, trimmed is 2.
        const int trimmed = int(before.size() - QString(before).remove(QRegularExpression(QStringLiteral("\\s+$"))).size());
        // One edit block, so a single undo restores both the removed blanks and the new line.
        c.beginEditBlock();
        // A line that is blank up to the cursor keeps its blanks; only text followed by blanks
        // loses them.
        if (trimmed > 0 && before.trimmed().size() > 0) {
            c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, trimmed);
            c.removeSelectedText();
        }
        // The new line copies the leading spaces and tabs of the whole current line, not only of
        // the part before the cursor.
        c.insertText(u'\n' + sqlpad::IndentOf(line));
        c.endEditBlock();
        setTextCursor(c);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// --- Navigator -------------------------------------------------------------

TDBNavigator::TDBNavigator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DBNavigator1"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    // Each button's click runs its action through Run, which checks for a dataset and catches
    // errors. The action is captured by value, so it outlives this constructor.
    auto make = [&](const char *name, const QString &text, const QString &hint,
                    const std::function<void(TDataSet &)> &action) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setMinimumWidth(26);
        row->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, action] { Run(action); });
        return b;
    };
    btnFirst = make("btnFirst", QStringLiteral("|◀"), QStringLiteral("First record"), [](TDataSet &d) { d.First(); });
    btnPrior = make("btnPrior", QStringLiteral("◀"), QStringLiteral("Prior record"), [](TDataSet &d) { d.Prior(); });
    btnNext = make("btnNext", QStringLiteral("▶"), QStringLiteral("Next record"), [](TDataSet &d) { d.Next(); });
    btnLast = make("btnLast", QStringLiteral("▶|"), QStringLiteral("Last record"), [](TDataSet &d) { d.Last(); });
    btnInsert = make("btnInsert", QStringLiteral("+"), QStringLiteral("Insert record"), [](TDataSet &d) { d.Insert(); });
    // Deletion needs confirmation; only OK deletes.
    btnDelete = make("btnDelete", QStringLiteral("−"), QStringLiteral("Delete record"), [](TDataSet &d) {
        if (CyrMessageDlg(QStringLiteral("Delete record?"), mtConfirmation, {mbOK, mbCancel}) == mrOk)
            d.Delete();
    });
    btnEdit = make("btnEdit", QStringLiteral("▲"), QStringLiteral("Edit record"), [](TDataSet &d) { d.Edit(); });
    btnPost = make("btnPost", QStringLiteral("✔"), QStringLiteral("Post edit"), [](TDataSet &d) { d.Post(); });
    btnCancel = make("btnCancel", QStringLiteral("✘"), QStringLiteral("Cancel edit"), [](TDataSet &d) { d.Cancel(); });
    btnRefresh = make("btnRefresh", QStringLiteral("↻"), QStringLiteral("Refresh data"), [](TDataSet &d) { d.Refresh(); });
    row->addStretch(1);
    // No dataset is set yet, so every button starts disabled.
    UpdateButtons();
}

// Drops the previous dataset's connections first, so a dataset no longer shown cannot change these
// buttons. FDataSet is a QPointer, so it reads null once the dataset is destroyed.
void TDBNavigator::SetDataSet(TDataSet *dataSet, bool readOnly)
{
    for (const auto &c : FConnections)
        disconnect(c);
    FConnections.clear();
    FDataSet = dataSet;
    FReadOnly = readOnly;
    if (dataSet) {
        for (auto signal : {&TDataSet::opened, &TDataSet::closed, &TDataSet::refreshed, &TDataSet::stateChanged,
                            &TDataSet::rowChanged})
            FConnections << connect(dataSet, signal, this, &TDBNavigator::UpdateButtons);
    }
    UpdateButtons();
}

// With no dataset the click does nothing. The buttons are refreshed even after a failure, because
// the action may have changed the state before it threw.
void TDBNavigator::Run(const std::function<void(TDataSet &)> &action)
{
    if (!FDataSet)
        return;
    try {
        action(*FDataSet);
    } catch (const std::exception &e) {
        CyrMessageDlg(QString::fromUtf8(e.what()), mtError, {mbOK});
    }
    UpdateButtons();
}

void TDBNavigator::UpdateButtons()
{
    // For example, an open read-only dataset with rows, on its first record, enables only Next,
    // Last and Refresh.
    const bool open = FDataSet && FDataSet->Active();
    const bool editing = open && FDataSet->IsEditing();
    const bool rows = open && !FDataSet->IsEmpty();
    const bool canWrite = open && !FReadOnly;
    btnFirst->setEnabled(rows && !FDataSet->Bof());
    btnPrior->setEnabled(rows && !FDataSet->Bof());
    btnNext->setEnabled(rows && !FDataSet->Eof());
    btnLast->setEnabled(rows && !FDataSet->Eof());
    btnInsert->setEnabled(canWrite);
    btnDelete->setEnabled(canWrite && rows && !editing);
    btnEdit->setEnabled(canWrite && rows && !editing);
    btnPost->setEnabled(canWrite && editing);
    btnCancel->setEnabled(canWrite && editing);
    btnRefresh->setEnabled(open && !editing);
}

// --- The pad ---------------------------------------------------------------

TfrmMaintenance::TfrmMaintenance(TBaseDM &dm, QWidget *owner) : TfrmBaseForm(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmMaintenance"));
    setWindowTitle(QStringLiteral("SQL Pad"));
    // The window is freed when closed, so each use creates a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    SetPosition(TFormPosition::ScreenCenter);
    resize(900, 620);
    Table1.setObjectName(QStringLiteral("Table1"));
    Query1.setObjectName(QStringLiteral("Query1"));
    // Both datasets share the data module's main transaction with the catalog queries below.
    Table1.SetTransaction(&dm.IBTransaction);
    Query1.SetTransaction(&dm.IBTransaction);

    aExecute = new QAction(QStringLiteral("Execute"), this);
    aExecute->setObjectName(QStringLiteral("aExecute"));
    aExecute->setShortcut(QKeySequence(Qt::Key_F9));
    aOpen = new QAction(QStringLiteral("Open"), this);
    aOpen->setObjectName(QStringLiteral("aOpen"));
    aOpen->setToolTip(QStringLiteral("Open Table"));
    aOpen->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    aClose = new QAction(QStringLiteral("Close"), this);
    aClose->setObjectName(QStringLiteral("aClose"));
    aClose->setToolTip(QStringLiteral("Close Table"));
    aClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    aFind = new QAction(QStringLiteral("Find"), this);
    aFind->setObjectName(QStringLiteral("aFind"));
    aFind->setToolTip(QStringLiteral("Търсене"));
    aFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    aFind->setIcon(QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    aFindNext = new QAction(QStringLiteral("Find Next"), this);
    aFindNext->setObjectName(QStringLiteral("aFindNext"));
    aFindNext->setToolTip(QStringLiteral("Търси следващ"));
    aFindNext->setShortcut(QKeySequence(Qt::Key_F3));
    aFindNext->setIcon(QIcon::fromTheme(QStringLiteral("go-down-search"), style()->standardIcon(QStyle::SP_ArrowDown)));
    // Only these three are added to the form, so their shortcuts (F9, Ctrl+F, F3) work anywhere in
    // the window. Open and Close are reached through their buttons.
    addAction(aExecute);
    addAction(aFind);
    addAction(aFindNext);
    // The lambdas drop the checked argument of triggered and the results the find methods return.
    connect(aFind, &QAction::triggered, this, [this] { aFindExecute(); });
    connect(aFindNext, &QAction::triggered, this, [this] { aFindNextExecute(); });
    connect(aExecute, &QAction::triggered, this, [this] { aExecuteExecute(); });
    connect(aOpen, &QAction::triggered, this, [this] { aOpenExecute(); });
    connect(aClose, &QAction::triggered, this, [this] { aCloseExecute(); });

    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    SynEdit1 = new TSqlEditor(splitter);
    SynEdit1->setObjectName(QStringLiteral("SynEdit1"));
    auto *lower = new QWidget(splitter);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    SpeedButton1 = new QToolButton(lower);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setDefaultAction(aExecute);
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cbTable = new QComboBox(lower);
    cbTable->setObjectName(QStringLiteral("cbTable"));
    cbTable->setMinimumWidth(220);
    SpeedButton3 = new QToolButton(lower);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setDefaultAction(aOpen);
    SpeedButton4 = new QToolButton(lower);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    SpeedButton4->setDefaultAction(aClose);
    DBNavigator1 = new TDBNavigator(lower);
    auto *btnFind = new QToolButton(lower);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setDefaultAction(aFind);
    auto *btnFindNext = new QToolButton(lower);
    btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    btnFindNext->setDefaultAction(aFindNext);
    bar->addWidget(SpeedButton1);
    bar->addSpacing(12);
    bar->addWidget(cbTable);
    bar->addWidget(SpeedButton3);
    bar->addWidget(SpeedButton4);
    bar->addSpacing(12);
    bar->addWidget(DBNavigator1, 1);
    bar->addWidget(btnFind);
    bar->addWidget(btnFindNext);
    lowerLayout->addLayout(bar);
    DBGridEh1 = new TDataGrid(lower);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // Typing in the grid searches incrementally; the typed text shows in the status line (see
    // incSearchChanged below).
    DBGridEh1->IncSearch = true;
    // Every column sorts the rows here on a click on its title.
    connect(DBGridEh1->Model(), &TDataSetModel::columnsReset, this, [this] {
        for (int i = 0; i < DBGridEh1->ColumnCount(); ++i)
            DBGridEh1->Column(i).TitleButton = true;
        // Announced once, after all the columns' flags are set.
        DBGridEh1->ColumnsChanged();
    });
    connect(DBGridEh1, &TDataGrid::incSearchChanged, this, [this] { UpdateStatus(); });
    lowerLayout->addWidget(DBGridEh1, 1);
    lStatus = new QLabel(lower);
    lStatus->setObjectName(QStringLiteral("lStatus"));
    lowerLayout->addWidget(lStatus);
    splitter->addWidget(SynEdit1);
    splitter->addWidget(lower);
    // On resize the editor takes one third of the extra height and the lower pane two thirds.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter);

    connect(SynEdit1, &QPlainTextEdit::textChanged, this, [this] { UpdateActions(); });
    connect(cbTable, &QComboBox::currentIndexChanged, this, [this] { UpdateActions(); });
    const auto changed = [this] {
        UpdateStatus();
        UpdateActions();
    };
    // Both datasets refresh the status and actions whenever they signal, whichever of them is
    // shown.
    for (TDataSet *ds : {&Table1, &Query1}) {
        for (auto signal : {&TDataSet::opened, &TDataSet::closed, &TDataSet::refreshed, &TDataSet::rowChanged})
            connect(ds, signal, this, changed);
        connect(ds, &TDataSet::rowInserted, this, changed);
        connect(ds, &TDataSet::rowRemoved, this, changed);
    }
    // A failed table list shows a message, and the window still opens with an empty combo.
    Try([this] { FillTables(); });
    UpdateActions();
    UpdateStatus();
}

// Only std::exception is caught and shown. UpdateActions runs after both success and failure.
void TfrmMaintenance::Try(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        CyrMessageDlg(QString::fromUtf8(e.what()), mtError, {mbOK});
    }
    UpdateActions();
}

void TfrmMaintenance::FillTables()
{
    db::Statement q(FDm.IBDatabase.Attachment(), FDm.IBTransaction.Handle(), sqlpad::UserTablesSql);
    db::Cursor c = q.open();
    QStringList names;
    while (c.fetch())
        names << c.row().value(0).toString();
    // Called once all the rows are read.
    FDm.IBTransaction.StatementDone();
    cbTable->clear();
    cbTable->addItems(names);
    // No table is preselected, so Open stays disabled until the user picks one.
    cbTable->setCurrentIndex(-1);
}

void TfrmMaintenance::UpdateActions()
{
    // Whitespace-only text still enables Execute; aExecuteExecute trims it and returns.
    aExecute->setEnabled(SynEdit1->document()->blockCount() > 0 && !SynEdit1->toPlainText().isEmpty());
    // Open also stays enabled while Query1 is shown, because opening a table closes the query
    // first.
    aOpen->setEnabled(!Table1.Active() && cbTable->currentIndex() >= 0);
    const bool rows = DataSource1 && DataSource1->Active() && !DataSource1->IsEmpty();
    aClose->setEnabled(DataSource1 && DataSource1->Active());
    aFind->setEnabled(rows);
    // Find Next needs an earlier find's text and fields.
    aFindNext->setEnabled(rows && !SearchText.isEmpty() && !SearchFields.isEmpty());
}

void TfrmMaintenance::UpdateStatus()
{
    if (!DataSource1 || !DataSource1->Active()) {
        lStatus->clear();
        return;
    }
    // For RecNo 3 of 10 this gives " Record: 3 / 10", followed by the grid's incremental search
    // text when there is any.
    QString text = sqlpad::StatusText(DataSource1->RecNo(), DataSource1->RecordCount());
    if (!DBGridEh1->IncSearchText().isEmpty())
        text += QStringLiteral("   Търсене: ") + DBGridEh1->IncSearchText();
    lStatus->setText(text);
}

void TfrmMaintenance::CloseShown()
{
    // DataSource1 still points at the closed dataset, so the grid and navigator stay bound to it.
    if (DataSource1)
        DataSource1->Close();
}

// Does not open the dataset. Callers open it afterwards, so the navigator is already connected
// when the opened signal fires.
void TfrmMaintenance::Show(TDataSet *dataSet, bool readOnly)
{
    DataSource1 = dataSet;
    DBGridEh1->SetDataSet(dataSet);
    DBGridEh1->SetReadOnly(readOnly);
    DBNavigator1->SetDataSet(dataSet, readOnly);
}

void TfrmMaintenance::aExecuteExecute()
{
    // Blank text does nothing.
    const QString text = SynEdit1->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    Try([&] {
        if (!sqlpad::IsSelectText(text)) {
            // A statement with a cursor is opened and closed: executed without
            // an output message it would fail.
            db::Statement st(FDm.IBDatabase.Attachment(), FDm.IBTransaction.Handle());
            st.prepare(text);
            if (st.hasCursor()) {
                db::Cursor c = st.open();
                c.close();
            } else {
                st.execute();
            }
            // The "Done." message appears only on success; an exception jumps to Try's handler
            // first.
            FDm.IBTransaction.StatementDone();
            CyrMessageDlg(QStringLiteral("Done."), mtInformation, {mbOK});
            return;
        }
        // Close the shown dataset first, clear Query1's fields so the new statement's columns
        // replace the old ones, bind read-only, then open.
        CloseShown();
        Query1.ClearFields();
        Query1.SetSelectSQL(text);
        Show(&Query1, true);
        Query1.Open();
    });
    UpdateStatus();
}

void TfrmMaintenance::aOpenExecute()
{
    // Empty when no table is picked.
    const QString table = cbTable->currentText();
    if (table.isEmpty())
        return;
    Try([&] {
        CloseShown();
        QStringList columns;
        QStringList writable;
        QStringList key;
        {
            // Columns come in field-position order. A COMPUTED value of 0 marks a column as
            // writable, so computed columns are shown but never written.
            db::Statement q(FDm.IBDatabase.Attachment(), FDm.IBTransaction.Handle(), sqlpad::TableColumnsSql);
            q.setParam(QStringLiteral("TABLE"), table);
            db::Cursor c = q.open();
            while (c.fetch()) {
                columns << c.row().value(0).toString();
                if (c.row().value(1).toInt() == 0)
                    writable << c.row().value(0).toString();
            }
            db::Statement k(FDm.IBDatabase.Attachment(), FDm.IBTransaction.Handle(), sqlpad::PrimaryKeySql);
            k.setParam(QStringLiteral("TABLE"), table);
            db::Cursor kc = k.open();
            while (kc.fetch())
                key << kc.row().value(0).toString();
        }
        // The inner braces have already destroyed both statements and cursors by this point.
        FDm.IBTransaction.StatementDone();
        // The statements built from the catalog lists are loaded into Table1. The read-only flag
        // passed to Show comes from the same result.
        const sqlpad::TTableStatements s = sqlpad::BuildTableStatements(table, columns, writable, key);
        Table1.ClearFields();
        Table1.SetSelectSQL(s.select);
        Table1.SetInsertSQL(s.insert);
        Table1.SetModifySQL(s.modify);
        Table1.SetDeleteSQL(s.remove);
        Table1.SetRefreshSQL(s.refresh);
        Show(&Table1, s.ReadOnly());
        Table1.Open();
    });
    UpdateStatus();
}

void TfrmMaintenance::aCloseExecute()
{
    Try([&] { CloseShown(); });
    UpdateStatus();
}

bool TfrmMaintenance::ExecSearchDialog(TfrmSearchAct *dialog)
{
    // True only when the dialog returns mrOk.
    return dialog->exec() == mrOk;
}

bool TfrmMaintenance::aFindExecute()
{
    if (!DataSource1 || !DataSource1->Active())
        return false;
    TfrmSearchAct dlg(this);
    dlg.SetCriteria(SearchHistory);
    // Only visible fields are offered. Each one starts checked when there is no earlier selection,
    // or when the earlier selection contains its name in any case.
    for (int i = 0; i < DataSource1->FieldCount(); ++i) {
        TField &f = DataSource1->Fields(i);
        if (f.Visible)
            dlg.AddField(f.DisplayName(), f.FieldName(),
                         SearchFields.isEmpty() || SearchFields.contains(f.FieldName(), Qt::CaseInsensitive));
    }
    if (!ExecSearchDialog(&dlg))
        return false;
    SearchText = dlg.CriteriaText();
    SearchFields = dlg.CheckedFields();
    // Only non-empty text is added to the history.
    if (!SearchText.isEmpty())
        SearchHistory = UpdateSearchHistory(SearchHistory, SearchText);
    // Starts at view row 0; next = false picks the message for a first search.
    return Find(0, false);
}

bool TfrmMaintenance::aFindNextExecute()
{
    if (!DataSource1 || !DataSource1->Active())
        return false;
    // Goes on from the view row after the current record. When the grid is sorted, view rows
    // differ from dataset rows: dataset row 7 shown at view row 2 searches from view row 3.
    return Find(DBGridEh1->Model()->ViewRow(DataSource1->CurrentRow()) + 1, true);
}

bool TfrmMaintenance::Find(int fromViewRow, bool next)
{
    int found = -1;
    bool failed = true;
    Try([&] {
        // FindDataSetRow returns a 0-based dataset row, or -1. SetRecNo is 1-based, hence found +
        // 1, and it is skipped when that row is already current.
        DataSource1->CheckBrowseMode();
        found = DBGridEh1->FindDataSetRow(SearchFields, SearchText, fromViewRow);
        if (found >= 0 && found != DataSource1->CurrentRow())
            DataSource1->SetRecNo(found + 1);
        // Stays true when Try caught an error. Then no notice is shown and the result is false.
        failed = false;
    });
    if (failed)
        return false;
    // A hit brings the grid to the dataset's new record. A miss shows a notice whose wording
    // depends on whether this was Find Next.
    if (found >= 0)
        DBGridEh1->SyncToDataSet();
    else
        ShowNotice(0, next ? QStringLiteral("Друг такъв запис не е намерен!")
                                      : QStringLiteral("Такъв запис не е намерен!"));
    UpdateStatus();
    return found >= 0;
}
