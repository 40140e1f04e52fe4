/*
 * Builds the two list forms over RFQ_CONFIRM rows: confirmations, where IS_CONTRACT is not 1, and
 * contracts, where it is 1. The shared constructor sets up the dataset through SetupDocDataSet,
 * then the grid, the notes panel, the filter panel and the tab strip, and it wires every signal
 * through a guard that hands exceptions to HandleException. actnRefreshExecute turns the filter
 * widgets into a where text and its parameters. Editors come from a static slot for each kind,
 * which each list copies when it is built, and OpenEditor runs them over qDocs. After a post,
 * AfterPost regenerates entries and notifies other forms. The two subclasses add their own columns
 * and sort mappings.
 */
#include "orders/client_doc_lists.h"

#include "db/db_value.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/formutils.h"
#include "framework/forms/globalvalues.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/edit_form.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/national_currency.h"
#include "masterdata/masterdata_dm.h"
#include "masterdata/table_statements.h"
#include "orders/client_doc_rules.h"
#include "orders/doc_list_parts.h"
#include "orders/request_dataset.h"
#include "orders/request_list_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

// Selects confirmations. coalesce makes a null IS_CONTRACT count as 0, so such rows are included;
// "(1=1)" is where the filter text is put in.
const QString ConfirmationListSQL = QStringLiteral(
    "select c.name CLIENT_D, r.* from RFQ_CONFIRM r left outer join CLIENTS c on(c.ID=r.CLIENT_ID) "
    "where (1=1) and coalesce(r.IS_CONTRACT,0)<>1 Order by CONF_NO");
// Re-reads one confirmation row by ID, with the same columns as the list select.
const QString ConfirmationRefreshSQL = QStringLiteral(
    "select c.name CLIENT_D, r.* from RFQ_CONFIRM r left outer join CLIENTS c on(c.ID=r.CLIENT_ID) "
    "where r.ID = :ID");
// The left join picks each contract's prime load row (RFQ_ID=0, PRIME=1) for its unload city. A
// contract without such a row is still listed, with UNLOAD_CITY null.
const QString ContractListSQL = QStringLiteral(
    "select r.*, c.name UNLOAD_CITY, cl.NAME CLIENT_D from RFQ_CONFIRM r "
    "left join RFQ_LOADS rl on(rl.RFQ_ADDRESS_ID=r.ID and rl.RFQ_ID=0 and rl.PRIME=1) "
    "left outer join CITIES c on(rl.UNLOAD_CITY=c.ID) left outer join CLIENTS cl on(cl.ID=r.CLIENT_ID) "
    "where (1=1) and r.IS_CONTRACT=1 Order by r.CONF_NO");
// "first 1" keeps the re-read to a single row even if several prime load rows match one contract;
// the list select above has no such limit.
const QString ContractRefreshSQL = QStringLiteral(
    "select first 1 r.*, c.name UNLOAD_CITY, cl.NAME CLIENT_D from RFQ_CONFIRM r "
    "left join RFQ_LOADS rl on(rl.RFQ_ADDRESS_ID=r.ID and rl.RFQ_ID=0 and rl.PRIME=1) "
    "left outer join CITIES c on(rl.UNLOAD_CITY=c.ID) left outer join CLIENTS cl on(cl.ID=r.CLIENT_ID) "
    "where r.ID = :ID");

namespace {

// Holds one slot per kind, index 1 for contracts and 0 for confirmations. Both start as empty
// std::function objects and last for the whole run. The slot is returned by reference so
// SetClientDocEditorFactory can write into it.
TClientDocEditorFactory &DefaultFactory(bool isContract)
{
    static TClientDocEditorFactory factories[2];
    return factories[isContract ? 1 : 0];
}

bool isNull(const QVariant &v) { return db::isNull(v); }

// The dataset of a list: the select, the write statements (the modify leaves
// the runs and tonnes used alone: only a link counts them), the shown
// formats and the calculated columns.
void SetupDocDataSet(TDataSet &q, TMasterDataDM &dm, bool isContract)
{
    q.SetTransaction(&dm.IBTransaction);
    q.SetSelectSQL(isContract ? ContractListSQL : ConfirmationListSQL);
    // The full column list of the table feeds the statements assigned on the next line.
    QStringList columns = TableColumns(dm, QStringLiteral("RFQ_CONFIRM"));
    AssignTableStatements(q, QStringLiteral("RFQ_CONFIRM"), columns,
                          isContract ? ContractRefreshSQL : ConfirmationRefreshSQL);
    // These removals come after AssignTableStatements, so only the modify statement built below
    // loses the two columns. Moving them earlier would drop the columns from the other statements
    // as well.
    columns.removeAll(QStringLiteral("COUNT_DEALS"));
    columns.removeAll(QStringLiteral("COUNT_WEIGHT"));
    q.SetModifySQL(ModifyStatement(QStringLiteral("RFQ_CONFIRM"), columns));

    q.AddField(QStringLiteral("ID"), TFieldType::Integer);
    q.AddField(QStringLiteral("CLIENT_D"), TFieldType::String, 80).DisplayLabel = QStringLiteral("Товародател");
    TField &no = q.AddField(QStringLiteral("CONF_NO"), TFieldType::Integer);
    no.DisplayLabel = QStringLiteral("№");
    const QString prefix = isContract ? QStringLiteral("Д-") : QStringLiteral("П-");
    // Display text gets the kind's prefix, while edit text is the bare number. For example,
    // CONF_NO 15 shows as "Д-15" in the contract list and as "15" when edited. A null value shows
    // as empty. The prefix is captured by value because the lambda outlives this function.
    no.OnGetText = [prefix](TField &f, bool display) {
        if (isNull(f.Value()))
            return QString();
        return display ? prefix + QString::number(f.AsInteger()) : QString::number(f.AsInteger());
    };
    q.AddField(QStringLiteral("CONF_DATE"), TFieldType::Date).DisplayLabel = QStringLiteral("Дата");
    q.AddField(QStringLiteral("PRICE"), TFieldType::Float).DisplayFormat = QStringLiteral("0.00");
    q.AddField(QStringLiteral("LOAD_WEIGHT"), TFieldType::Float).DisplayFormat = QStringLiteral("0.00");
    TField &deadline = q.AddField(QStringLiteral("DEADLINE"), TFieldType::Date);
    deadline.DisplayLabel = QStringLiteral("Дата на дост.");
    deadline.OnGetText = [](TField &f, bool) { return RequestDeadlineText(f.Value()); };
    // Calculated fields are not in the select; OnCalcFields below fills them for each row.
    q.AddCalcField(QStringLiteral("DESTINATION_D"), TFieldType::String, 25).DisplayLabel = QStringLiteral("ОТ - ДО");
    q.AddCalcField(QStringLiteral("RFQ_TYPE"), TFieldType::String, 30).DisplayLabel = QStringLiteral("Статус");
    q.AddCalcField(QStringLiteral("PRICE_VAT"), TFieldType::Float).DisplayFormat = QStringLiteral("0.##");
    q.AddCalcField(QStringLiteral("PRICE_TOTAL"), TFieldType::Float).DisplayFormat = QStringLiteral("0.##");
    q.AddCalcField(QStringLiteral("PRICE_CURRENCY"), TFieldType::String, 3).DisplayLabel = QStringLiteral("Валута");
    if (isContract) {
        q.AddField(QStringLiteral("TOTAL_DEALS"), TFieldType::Integer);
        q.AddField(QStringLiteral("COUNT_DEALS"), TFieldType::Integer);
        // Format "0" shows the tonnage totals as whole numbers.
        q.AddField(QStringLiteral("TOTAL_WEIGHT"), TFieldType::Float).DisplayFormat = QStringLiteral("0");
        q.AddField(QStringLiteral("COUNT_WEIGHT"), TFieldType::Float).DisplayFormat = QStringLiteral("0");
        q.AddField(QStringLiteral("UNLOAD_CITY"), TFieldType::String, 40).DisplayLabel =
            QStringLiteral("Дестинация Град");
        TField &months = q.AddCalcField(QStringLiteral("MONTHS"), TFieldType::Integer);
        // A null month count and a count of 0 both show as a blank cell.
        months.OnGetText = [](TField &f, bool) {
            return isNull(f.Value()) || f.AsInteger() == 0 ? QString() : QString::number(f.AsInteger());
        };
        q.AddCalcField(QStringLiteral("REMAINING_DEALS"), TFieldType::Integer);
        q.AddCalcField(QStringLiteral("REMAINING_WEIGHT"), TFieldType::Float).DisplayFormat = QStringLiteral("0");
    }
    // isContract is captured so that confirmation rows never write MONTHS or the REMAINING fields,
    // which only the contract dataset defines.
    q.OnCalcFields = [isContract](TDataSet &ds) {
        auto value = [&ds](const char *name) { return ds.FieldValue(QString::fromLatin1(name)); };
        // RequestCalcValues derives the route text, the VAT part and the total from the raw row
        // values.
        const TRequestCalcValues v = RequestCalcValues(value("ID"), value("STATUS"), value("LOAD_CODE"),
                                                       value("UNLOAD_CODE"), value("WITH_VAT"), value("PRICE"));
        ds.SetFieldValue(QStringLiteral("DESTINATION_D"), v.destination);
        ds.SetFieldValue(QStringLiteral("PRICE_VAT"), v.priceVat);
        ds.SetFieldValue(QStringLiteral("PRICE_TOTAL"), v.priceTotal);
        // The national currency the freight is in: that of the document's date.
        const QVariant date = value("CONF_DATE");
        // A null date passes a default QDate to NationalCurrency.
        ds.SetFieldValue(QStringLiteral("PRICE_CURRENCY"), NationalCurrency(isNull(date) ? QDate() : date.toDate()).code);
        // A null STATUS converts to 0.
        const int status = value("STATUS").toInt();
        // The confirmation status text also depends on DEAL_NO. The early return skips the
        // contract-only fields.
        if (!isContract) {
            ds.SetFieldValue(QStringLiteral("RFQ_TYPE"),
                             orders::ConfirmationStatusText(status, value("DEAL_NO").toString()));
            return;
        }
        ds.SetFieldValue(QStringLiteral("RFQ_TYPE"), orders::ContractStatusText(status));
        ds.SetFieldValue(QStringLiteral("MONTHS"),
                         orders::MonthsBetween(value("START_DATE").toDate(), value("END_DATE").toDate()));
        // Example: TOTAL_DEALS 12 and COUNT_DEALS 5 give 7. A null count converts to 0, so 12 and
        // null give 12.
        ds.SetFieldValue(QStringLiteral("REMAINING_DEALS"), value("TOTAL_DEALS").toInt() - value("COUNT_DEALS").toInt());
        // Example: 100.0 minus 37.4 gives 62.6, which rounds to 63. std::round rounds halves away
        // from zero.
        ds.SetFieldValue(QStringLiteral("REMAINING_WEIGHT"),
                         std::round(value("TOTAL_WEIGHT").toDouble() - value("COUNT_WEIGHT").toDouble()));
    };
}

}  // namespace

// Replaces the slot. Lists already built keep the copy they took in their constructor, so only
// lists built afterwards see the new factory.
void SetClientDocEditorFactory(bool isContract, TClientDocEditorFactory factory)
{
    DefaultFactory(isContract) = std::move(factory);
}
const TClientDocEditorFactory &ClientDocEditorFactory(bool isContract) { return DefaultFactory(isContract); }

TfrmClientDocList::TfrmClientDocList(QWidget *owner, TMasterDataDM &dm, bool isContract)
    : TfrmDocListBase(owner), IsContract(isContract), FDm(dm)
{
    // Searching, filtering and comments are on, list tabs are off, and printing is for
    // administrators only.
    CanFind = true;
    CanFilter = true;
    HasLists = false;
    HasComments = true;
    CanPrint = dm.IsAdmin;
    // Copies the factory. An empty one makes UpdateActions disable insert and edit.
    EditorFactory = ClientDocEditorFactory(isContract);
    resize(1000, 620);

    qDocs.setObjectName(isContract ? QStringLiteral("qRFQContracts") : QStringLiteral("qRFQConf"));
    SetupDocDataSet(qDocs, dm, isContract);
    // These callbacks capture this; the destructor clears them.
    qDocs.AfterPost = [this](TDataSet &) { AfterPost(); };
    qDocs.AfterDelete = [this](TDataSet &) { AfterDelete(); };
    SetDataSet(&qDocs);

    // The grid cannot be edited and selects whole rows, several at once. Sorting goes to the
    // server, using the column-to-SQL mapping the subclasses give to SetSortFields.
    Grid->SetReadOnly(true);
    Grid->SetRowSelect(true);
    Grid->SetMultiSelect(true);
    Grid->MultiSortMarking = true;
    Grid->SortLocal = false;
    ServerSort = true;
    // The status column by status.
    Grid->Model()->OnGetCellParams = [this](TCellParams &p) {
        // StatusColumn is read when the grid asks for cell parameters, so the index a subclass
        // sets after this constructor applies. An invalid colour from StatusColor leaves the
        // default background.
        if (p.Column != StatusColumn || !qDocs.Active())
            return;
        const QColor c = StatusColor(qDocs.FieldByName(QStringLiteral("STATUS")).ValueAt(p.Row));
        if (c.isValid())
            p.Background = c;
    };

    // The label and memo are kept so DataSourceDataChange can show the current row's NOTES.
    const orders::TNotesPanel notes = orders::AddNotesPanel(pnlComments, CommentSplitter);
    lblComments = notes.label;
    mmoComments = notes.memo;
    btnCommentPanel->setChecked(true);
    btnExcelExport = orders::MakeExportButton(ToolbarPanel);

    // --- The filter panel ---
    auto *fl = new QHBoxLayout(FiltersPanel);
    fl->setContentsMargins(6, 2, 6, 2);
    fl->setSpacing(4);
    auto button = [this](const char *name, const char *text) { return orders::FilterButton(FiltersPanel, name, text); };
    auto label = [this](const char *text) { return new QLabel(QString::fromUtf8(text), FiltersPanel); };
    auto lookup = [this](const char *name, TDataSet &list, const char *fields, int width) {
        return orders::FilterLookup(FiltersPanel, name, list, fields, width);
    };
    // Both country lookups are built over dm.qCountries, and the four shortcut buttons come with
    // the date edits.
    const orders::TPeriodFilters period = orders::AddPeriodFilters(FiltersPanel, dm.qCountries);
    eDatefrom = period.from;
    eDateto = period.to;
    btnToday = period.today;
    btnYesterday = period.yesterday;
    btnThisWeek = period.week;
    btnThisMonth = period.month;
    cbCountryFrom = period.countryFrom;
    cbCountryTo = period.countryTo;
    // The client lookup shows the NAME field, at width 220; KeyValue later supplies the client ID
    // to the filter.
    cbClient = lookup("cbClient", dm.qClients, "NAME", 220);
    // The pattern accepts empty text, "12", "12.5", ".5" and "12.", but not "1.2.3". The raw text
    // goes into the filter input.
    auto weight = [this](const char *name) {
        auto *e = new QLineEdit(FiltersPanel);
        e->setObjectName(QLatin1String(name));
        // Digits and one point.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), e));
        e->setMaximumWidth(60);
        return e;
    };
    eStartWeight = weight("eStartWeight");
    eEndWeight = weight("eEndWeight");
    btnRefresh = button("btnRefresh", "Обнови");
    btnRefresh->setToolTip(QStringLiteral("Обнови списъка"));
    auto *lblFilter = label("Филтър:");
    // The "Филтър:" label borrows the comments label's font.
    lblFilter->setFont(lblComments->font());
    // The panel has two rows: the dates and shortcuts on one, and the countries, client, tonnage
    // and refresh button on the other.
    auto *rows = new QVBoxLayout;
    rows->setSpacing(2);
    auto *dates = new QHBoxLayout;
    auto *others = new QHBoxLayout;
    dates->addWidget(label("Дата от"));
    dates->addWidget(eDatefrom);
    dates->addWidget(label("Дата до"));
    dates->addWidget(eDateto);
    for (QPushButton *b : {btnToday, btnYesterday, btnThisWeek, btnThisMonth})
        dates->addWidget(b);
    dates->addStretch(1);
    others->addWidget(label("Превоз от"));
    others->addWidget(cbCountryFrom);
    others->addWidget(label("до"));
    others->addWidget(cbCountryTo);
    others->addSpacing(8);
    others->addWidget(label("Клиент"));
    others->addWidget(cbClient, 1);
    others->addSpacing(8);
    others->addWidget(label("Тонаж"));
    others->addWidget(label("от"));
    others->addWidget(eStartWeight);
    others->addWidget(label("до"));
    others->addWidget(eEndWeight);
    others->addWidget(btnRefresh);
    others->addStretch(1);
    rows->addLayout(dates);
    rows->addLayout(others);
    fl->addWidget(lblFilter, 0, Qt::AlignTop);
    fl->addLayout(rows, 1);
    FiltersPanel->show();

    // Confirmations get a third tab. The current tab index goes to the filter as in.tab.
    QStringList tabs{QStringLiteral("Всички"), QStringLiteral("Висящи")};
    if (!isContract)
        tabs << QStringLiteral("Документация");
    const orders::TDocListStrip strip = orders::AddDocListStrip(this, tabs);
    tsDocuments = strip.tabs;
    lblStatus = strip.counter;
    lblLegend = strip.legend;
    LegendSwatches = strip.swatches;

    // Wraps a slot so an exception from a refresh, a date shortcut or the export goes to
    // HandleException instead of escaping through Qt's signal dispatch.
    auto guard = [this](const std::function<void()> &f) {
        return [this, f] {
            try {
                f();
            } catch (...) {
                HandleException(std::current_exception());
            }
        };
    };
    // Changing the tab reloads the list with the new tab index.
    connect(tsDocuments, &QTabBar::currentChanged, this, guard([this] { actnRefreshExecute(); }));
    connect(btnRefresh, &QPushButton::clicked, this, guard([this] { actnRefreshExecute(); }));
    connect(btnToday, &QPushButton::clicked, this, guard([this] { DateShortcut(int(RequestPeriod::Today)); }));
    connect(btnYesterday, &QPushButton::clicked, this, guard([this] { DateShortcut(int(RequestPeriod::Yesterday)); }));
    connect(btnThisWeek, &QPushButton::clicked, this, guard([this] { DateShortcut(int(RequestPeriod::ThisWeek)); }));
    connect(btnThisMonth, &QPushButton::clicked, this, guard([this] { DateShortcut(int(RequestPeriod::ThisMonth)); }));
    connect(btnExcelExport, &QToolButton::clicked, this, guard([this] { btnExcelExportClick(); }));
    // Any change to the dataset's rows or state updates the counter label and the notes memo.
    for (auto signal : {&TDataSet::rowChanged, &TDataSet::refreshed, &TDataSet::opened, &TDataSet::closed,
                        &TDataSet::stateChanged})
        connect(&qDocs, signal, this, [this] { DataSourceDataChange(); });
    connect(&qDocs, &TDataSet::rowUpdated, this, [this] { DataSourceDataChange(); });
    connect(&qDocs, &TDataSet::rowRemoved, this, [this] { DataSourceDataChange(); });
}

TfrmClientDocList::~TfrmClientDocList()
{
    // qDocs is a member destroyed after this body. Clearing the callbacks leaves it with nothing
    // that calls into the form being torn down.
    qDocs.AfterPost = nullptr;
    qDocs.AfterDelete = nullptr;
}

void TfrmClientDocList::actnRefreshExecute()
{
    // An empty lookup gives an invalid KeyValue, which toInt turns into 0. The tab, countries,
    // client, tonnage texts, dates and picker restriction all go into one input.
    orders::TDocFilterInput in;
    in.tab = tsDocuments->currentIndex();
    in.countryFrom = cbCountryFrom->KeyValue().toInt();
    in.countryTo = cbCountryTo->KeyValue().toInt();
    in.clientId = cbClient->KeyValue().toInt();
    in.weightFrom = eStartWeight->text();
    in.weightTo = eEndWeight->text();
    in.dateFrom = eDatefrom->Date();
    in.dateTo = eDateto->Date();
    in.onlyUnlinked = OnlyUnlinked;
    const orders::TDocFilter f = IsContract ? orders::ContractFilter(in) : orders::ConfirmationFilter(in);
    // When the where text is unchanged and only the parameter values differ, the open query is
    // kept: its parameters are set, and it is reopened at the same row.
    const QString where = QStringLiteral("where (") + f.text + QLatin1Char(')');
    if (where != WhereClause) {
        SetFilter(f.text, f.caption, f.params);
    } else {
        for (auto it = f.params.cbegin(); it != f.params.cend(); ++it)
            qDocs.ParamByName(it.key()).SetValue(it.value());
        ShowFilterCaption(f.caption);
        // FilterActive is set here by hand because SetFilter is not called on this path.
        FilterActive = true;
        ReopenKeepPosition();
    }
    DataSourceDataChange();
    UpdateActions();
}

// Confirmations only. TakeGlobalValue removes each value as it reads it.
void TfrmClientDocList::ReadPickerRequest()
{
    if (!IsContract) {
        const QVariant only = TakeGlobalValue(ListName + QStringLiteral("::ONLY_UNLINKED"));
        const int cargo = TakeGlobalValue(ListName + QStringLiteral("::PRIME_CARGO"), 0).toInt();
        const int rfq = TakeGlobalValue(ListName + QStringLiteral("::PRIME_RFQ"), 0).toInt();
        // isValid tells an absent value from a present one. A present but null value becomes an
        // empty, non-null string, which differs from the null default that means no restriction.
        if (only.isValid()) {
            OnlyUnlinked = only.isNull() ? QString(QLatin1String("")) : only.toString();
            // If the list is not open yet, the stored value takes effect when it is first opened.
            if (qDocs.Active())
                actnRefreshExecute();
        }
        // The request ID is taken along with the cargo, and only when the cargo ID is positive.
        if (cargo > 0) {
            PrimeCargo = cargo;
            PrimeRfq = rfq;
        }
    }
    TfrmDocListBase::ReadPickerRequest();
}

void TfrmClientDocList::RemoveFilter()
{
    // Signals are blocked so the tab change does not run actnRefreshExecute while the other filter
    // widgets still hold their old values.
    tsDocuments->blockSignals(true);
    tsDocuments->setCurrentIndex(0);
    tsDocuments->blockSignals(false);
    cbCountryFrom->SetKeyValue(QVariant());
    cbCountryTo->SetKeyValue(QVariant());
    cbClient->SetKeyValue(QVariant());
    eStartWeight->clear();
    eEndWeight->clear();
    TIBGridForm::RemoveFilter();
    DataSourceDataChange();
}

void TfrmClientDocList::DateShortcut(int period)
{
    // Example: RequestPeriod::Today with today's date from Clock gives the range into the two date
    // edits, after which the list is reloaded.
    const auto [from, to] = RequestPeriodDates(RequestPeriod(period), Clock::today());
    eDatefrom->SetDate(from);
    eDateto->SetDate(to);
    actnRefreshExecute();
}

void TfrmClientDocList::DataSourceDataChange()
{
    // Updates the counter first. The notes are empty when the dataset is closed or has no rows.
    ShowStatus(lblStatus);
    const QString notes = qDocs.Active() && !qDocs.IsEmpty() ? qDocs.FieldByName(QStringLiteral("NOTES")).AsString()
                                                             : QString();
    // The memo is only reset when the text differs, since setPlainText also resets the cursor and
    // undo history.
    if (mmoComments->toPlainText() != notes)
        mmoComments->setPlainText(notes);
}

void TfrmClientDocList::UpdateActions()
{
    // The base sets the actions first. Without a factory, insert and edit are then turned off
    // whatever the base decided.
    TIBGridForm::UpdateActions();
    if (!EditorFactory) {
        actnInsert->setEnabled(false);
        actnEdit->setEnabled(false);
    }
    // Export is enabled only while the dataset is open.
    if (btnExcelExport)
        btnExcelExport->setEnabled(qDocs.Active());
}

// Virtual so a subclass can run the editor another way. The result is ignored by OpenEditor.
int TfrmClientDocList::ExecEditor(TfrmBaseDBEditForm *editor) { return editor->exec(); }

void TfrmClientDocList::OpenEditor(bool newDocument, const QString &caption)
{
    std::unique_ptr<TfrmBaseDBEditForm> editor;
    try {
        // The unique_ptr owns the editor. A null result from the factory is raised as
        // EDataSetError.
        editor.reset(EditorFactory(this, FDm, newDocument));
        if (!editor)
            throw EDataSetError(QStringLiteral("Редакторът на документа не е наличен."));
        AdoptChildForm(editor.get(), nullptr);
        editor->setWindowTitle(caption);
        // The prime load goes only to a new-document editor that implements TPrimeCargoReceiver.
        // It is then cleared, so only the first such editor gets it.
        if (auto *receiver = dynamic_cast<TPrimeCargoReceiver *>(editor.get()); receiver && newDocument && PrimeCargo) {
            receiver->SetPrimeCargo(PrimeCargo, PrimeRfq);
            PrimeCargo = PrimeRfq = 0;
        }
        editor->SetDataSet(&qDocs);
        ExecEditor(editor.get());
    } catch (...) {
        // On any exception, a pending edit is cancelled before rethrowing, and unwinding deletes
        // the editor.
        if (qDocs.IsEditing())
            qDocs.Cancel();
        throw;
    }
    // An edit the editor left open, for example after closing without saving, is cancelled before
    // the editor is deleted and the notes are refreshed.
    if (qDocs.IsEditing())
        qDocs.Cancel();
    editor.reset();
    DataSourceDataChange();
}

void TfrmClientDocList::actnInsertExecute()
{
    // Does nothing without a factory or an open dataset.
    if (!EditorFactory || !qDocs.Active())
        return;
    // The base call comes before the editor, so the new row is in place when the editor opens over
    // qDocs.
    TfrmDocListBase::actnInsertExecute();   // a picker learns of the post
    OpenEditor(true, (IsContract ? QStringLiteral("Договор") : QStringLiteral("Потвърждениe")) +
                         QStringLiteral(" [добавяне]"));
}

void TfrmClientDocList::actnEditExecute()
{
    if (!EditorFactory || !qDocs.Active() || qDocs.IsEmpty())
        return;
    // Editing depends on the DOC_ISOLATION setting, the current user and the row's RFQ_CREATOR_ID.
    // A refusal shows a warning and stops before the base action.
    const users::TUserInfo user = FDm.GetUserInfo(FDm.CurrentUserId);
    if (!RequestEditAllowed(FDm.GetConfigValue(QStringLiteral("DOC_ISOLATION")), user, FDm.CurrentUserId,
                            qDocs.FieldValue(QStringLiteral("RFQ_CREATOR_ID")))) {
        CyrMessageDlg(NoAccessToDealText, mtWarning, {mbOK});
        return;
    }
    TfrmDocListBase::actnEditExecute();
    OpenEditor(false, (IsContract ? QStringLiteral("Договор") : QStringLiteral("Потвърждениe")) +
                          QStringLiteral(" [редакция]"));
}

void TfrmClientDocList::actnDeleteExecute()
{
    if (!qDocs.Active() || qDocs.IsEmpty())
        return;
    // Unlike editing, the delete check uses only the setting and the user, not the row's creator.
    const users::TUserInfo user = FDm.GetUserInfo(FDm.CurrentUserId);
    if (!RequestDeleteAllowed(FDm.GetConfigValue(QStringLiteral("DOC_ISOLATION")), user)) {
        CyrMessageDlg(NoRightToDeleteDealsText, mtWarning, {mbOK});
        return;
    }
    // The guard, the question, then the cargo rows and the document in one
    // unit (the base's delete).
    TIBGridForm::actnDeleteExecute();
    DataSourceDataChange();
}

bool TfrmClientDocList::DeleteBlocked()
{
    // An empty refusal text means the delete may go ahead. Otherwise the text is shown as an error
    // and true blocks the delete.
    const QString refusal = orders::DocumentDeleteRefusal(FDm, qDocs.FieldByName(QStringLiteral("ID")).AsInteger(),
                                                          qDocs.FieldByName(QStringLiteral("STATUS")).AsInteger());
    if (refusal.isEmpty())
        return false;
    CyrMessageDlg(refusal, mtError, {mbOK});
    return true;
}

void TfrmClientDocList::BeforeDeleteRow()
{
    // Removes the cargo rows of the current document; the base calls this before deleting the
    // document row itself.
    orders::DeleteDocumentCargo(FDm, qDocs.FieldByName(QStringLiteral("ID")).AsInteger());
}

void TfrmClientDocList::AfterPost()
{
    // Rebuilds the entries from the saved row, then re-reads the current FDm.qRFQ row by ID. The
    // re-read is skipped if that dataset is closed or in an edit, so a pending edit there is not
    // disturbed.
    orders::RegenerateDocumentEntries(FDm, qDocs.FieldByName(QStringLiteral("ID")).AsInteger());
    if (FDm.qRFQ.Active() && !FDm.qRFQ.IsEditing())
        FDm.RefreshDataSet(FDm.qRFQ, QStringLiteral("ID"));
    NotifyForms(naPosted, nkDocuments);
}

void TfrmClientDocList::AfterDelete() { NotifyForms(naDeleted, nkDocuments); }

void TfrmClientDocList::FormNotify(QObject *sender, int action, int kind)
{
    TIBGridForm::FormNotify(sender, action, kind);
    // Notices of kind nkConfirmations reload the list at the same position, unless it is closed or
    // in an edit.
    if (kind == nkConfirmations && qDocs.Active() && !qDocs.IsEditing())
        ReopenKeepPosition();
}

void TfrmClientDocList::btnExcelExportClick()
{
    // Only administrators can export; the file-name prefix depends on the kind.
    if (!FDm.IsAdmin)
        return;
    ExportCsv(IsContract ? QStringLiteral("Договори-") : QStringLiteral("Потвърждения-"));
}

QString TfrmClientDocList::AskCsvFileName(const QString &Proposed) { return orders::AskCsvSaveName(this, Proposed); }

// --- The two lists ---

namespace {

// Returns the index from grid->AddColumn, which the subclasses keep as StatusColumn. A sortable
// column gets a title button.
int AddColumn(TDataGrid *grid, const char *field, const char *title, int width, bool sortable,
              TFooterKind footer = TFooterKind::None)
{
    TGridColumn c;
    c.FieldName = QLatin1String(field);
    c.Title = QString::fromUtf8(title);
    c.Width = width;
    c.TitleButton = sortable;
    c.Footer = footer;
    return grid->AddColumn(c);
}

}  // namespace

TfrmRFQConfList::TfrmRFQConfList(QWidget *owner, TMasterDataDM &dm) : TfrmClientDocList(owner, dm, false)
{
    setObjectName(QStringLiteral("frmRFQConfList"));
    setWindowTitle(QStringLiteral("Потвърждения"));
    BaseCaption = QStringLiteral("Потвърждения");
    // ListName must match the key prefix PickClientDocument uses for confirmations, or
    // ReadPickerRequest finds nothing.
    ListName = QStringLiteral("RFQ_CONF");
    AddColumn(Grid, "CONF_NO", "№", 70, true);
    AddColumn(Grid, "CONF_DATE", "Дата", 80, true);
    AddColumn(Grid, "DESTINATION_D", "ОТ - ДО", 80, true);
    AddColumn(Grid, "CLIENT_D", "Товародател", 200, true);
    AddColumn(Grid, "DEADLINE", "Дата на дост.", 90, true);
    AddColumn(Grid, "PRICE", "Навло", 80, false);
    AddColumn(Grid, "PRICE_CURRENCY", "Валута", 50, false);
    // The status column's index drives the cell colouring set up in the base constructor.
    StatusColumn = AddColumn(Grid, "RFQ_TYPE", "Статус", 100, false);
    AddColumn(Grid, "LOAD_DESCRIPTION", "Описание на товара", 240, false);
    Grid->ColumnsChanged();
    // Maps grid fields to order-by text. The calculated DESTINATION_D sorts by
    // LOAD_CODE,UNLOAD_CODE.
    SetSortFields({QStringLiteral("CONF_NO"), QStringLiteral("CONF_DATE"), QStringLiteral("DESTINATION_D"),
                   QStringLiteral("CLIENT_D"), QStringLiteral("DEADLINE")},
                  {QStringLiteral("CONF_NO"), QStringLiteral("CONF_DATE"), QStringLiteral("LOAD_CODE,UNLOAD_CODE"),
                   QStringLiteral("CLIENT_D"), QStringLiteral("DEADLINE")});
    RelayoutToolbar();
    UpdateActions();
}

TfrmRFQContractsList::TfrmRFQContractsList(QWidget *owner, TMasterDataDM &dm) : TfrmClientDocList(owner, dm, true)
{
    setObjectName(QStringLiteral("frmRFQContractsList"));
    setWindowTitle(QStringLiteral("Договори"));
    BaseCaption = QStringLiteral("Договори");
    // Must match the key prefix PickClientDocument uses for contracts.
    ListName = QStringLiteral("RFQ_CONTRACTS");
    AddColumn(Grid, "CONF_NO", "№", 70, true);
    AddColumn(Grid, "CONF_DATE", "Дата", 80, true);
    AddColumn(Grid, "DESTINATION_D", "ОТ - ДО", 80, true);
    AddColumn(Grid, "CLIENT_D", "Товародател", 180, true);
    AddColumn(Grid, "START_DATE", "Период|от дата", 80, true);
    AddColumn(Grid, "END_DATE", "Период|до дата", 80, false);
    AddColumn(Grid, "MONTHS", "Период|мес.", 40, false);
    StatusColumn = AddColumn(Grid, "RFQ_TYPE", "Статус", 90, false);
    // These four columns show sums in the footer.
    AddColumn(Grid, "TOTAL_DEALS", "БР.", 45, false, TFooterKind::Sum);
    AddColumn(Grid, "TOTAL_WEIGHT", "t", 55, false, TFooterKind::Sum);
    AddColumn(Grid, "COUNT_DEALS", "Изпълнени|БР", 50, false, TFooterKind::Sum);
    AddColumn(Grid, "COUNT_WEIGHT", "Изпълнени|t", 55, false, TFooterKind::Sum);
    AddColumn(Grid, "REMAINING_DEALS", "Остават|БР", 50, false);
    AddColumn(Grid, "REMAINING_WEIGHT", "Остават|t", 55, false);
    AddColumn(Grid, "UNLOAD_CITY", "Дестинация Град", 120, false);
    AddColumn(Grid, "LOAD_DESCRIPTION", "Описание на товара", 200, false);
    Grid->ColumnsChanged();
    // Columns of RFQ_CONFIRM are qualified with r because the contract select joins three more
    // tables. CLIENT_D is an output alias and stays bare.
    SetSortFields({QStringLiteral("CONF_NO"), QStringLiteral("CONF_DATE"), QStringLiteral("DESTINATION_D"),
                   QStringLiteral("CLIENT_D"), QStringLiteral("START_DATE")},
                  {QStringLiteral("r.CONF_NO"), QStringLiteral("r.CONF_DATE"),
                   QStringLiteral("r.LOAD_CODE,r.UNLOAD_CODE"), QStringLiteral("CLIENT_D"),
                   QStringLiteral("r.START_DATE")});
    // The toolbar layout and actions are refreshed once the columns are in place.
    RelayoutToolbar();
    UpdateActions();
}
