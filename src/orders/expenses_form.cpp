/*
 * Builds the deal-expense window and the modal editor for one expense row. The window has three
 * side panels, each a group box with New, Edit and Delete buttons over a read-only grid. Each grid
 * is bound to its own RFQ_EXPENSES dataset, filtered by IO_TYPE. Open has to run before any
 * action: the lists stay closed until it opens them, and BeforePost stamps new rows with the load
 * id it stores. New and Edit put the side's dataset into insert or edit and pass it to
 * TfrmEditExpense, whose bound controls write into the record while field handlers keep VAT and
 * total in step.
 */
#include "orders/expenses_form.h"

#include "framework/forms/application.h"
#include "framework/lists/data_grid.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/format.h"
#include "masterdata/masterdata_dm.h"
#include "orders/expense_rules.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// %1 becomes the side's number, 1 to 3, in SetupDataSet; :LOAD_ID is filled by Open before each
// list opens.
const QString SelectText = QStringLiteral("select * from RFQ_EXPENSES where IO_TYPE=%1 and RFQ_LOADS_ID=:LOAD_ID");
const QString InsertText = QStringLiteral(
    "insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, INFO, AMT, CURRENCY, AMT_BG, VAT, AMT_TOTAL, "
    "HAS_VAT, INCLUDE_IN_PRICE, TRANSIT) values (:ID, :RFQ_LOADS_ID, :IO_TYPE, :EXPENSE_TYPE, :INFO, :AMT, :CURRENCY, "
    ":AMT_BG, :VAT, :AMT_TOTAL, :HAS_VAT, :INCLUDE_IN_PRICE, :TRANSIT)");
// Writes every column, ID included, and finds the row by its previous key :OLD_ID.
const QString ModifyText = QStringLiteral(
    "update RFQ_EXPENSES set ID = :ID, RFQ_LOADS_ID = :RFQ_LOADS_ID, IO_TYPE = :IO_TYPE, EXPENSE_TYPE = :EXPENSE_TYPE, "
    "INFO = :INFO, AMT = :AMT, CURRENCY = :CURRENCY, AMT_BG = :AMT_BG, VAT = :VAT, AMT_TOTAL = :AMT_TOTAL, "
    "HAS_VAT = :HAS_VAT, INCLUDE_IN_PRICE = :INCLUDE_IN_PRICE, TRANSIT = :TRANSIT where ID = :OLD_ID");
const QString DeleteText = QStringLiteral("delete from RFQ_EXPENSES where ID = :OLD_ID");
// Re-reads a single row by its key.
const QString RefreshText = QStringLiteral("select * from RFQ_EXPENSES where ID = :ID");
// Shared display format of every money field, grid column and footer.
const QString MoneyFormat = QStringLiteral("0,.00");
// Counter passed to GetCounterValue for the ID of each new row.
constexpr int ExpenseCounter = 48;

// Wraps a slot so that any exception it throws goes to HandleException instead of escaping into
// Qt's signal dispatch.
template <class F>
auto guarded(QWidget *, F f)
{
    return [f] {
        try {
            f();
        } catch (...) {
            HandleException(std::current_exception());
        }
    };
}

}  // namespace

// ===========================================================================
// TfrmEditExpense

TfrmEditExpense::TfrmEditExpense(QWidget *owner, TMasterDataDM &dm, TExpenseSide side)
    : TfrmBaseDBEditForm(owner), FSide(side)
{
    setObjectName(QStringLiteral("frmEditExpense"));
    setWindowTitle(QStringLiteral("Редакция на разход"));
    SetBorderStyle(TBorderStyle::Dialog);

    // Rows 0 to 5 are the same for every side; the flag rows after them depend on the side.
    auto *g = new QGridLayout(ClientArea());
    auto label = [this](const QString &text) { return new QLabel(text, ClientArea()); };
    auto edit = [this](const char *name, bool readOnly = false) {
        auto *e = new QLineEdit(ClientArea());
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(readOnly);
        return e;
    };
    cbExpenseType = new TLookupComboBox(ClientArea());
    cbExpenseType->setObjectName(QStringLiteral("cbExpenseType"));
    cbExpenseType->SetListSource(&dm.qChargeTypes);
    cbExpenseType->SetListFields(QStringLiteral("NAME"));
    cbCurrency = new TLookupComboBox(ClientArea());
    cbCurrency->setObjectName(QStringLiteral("cbCurrency"));
    cbCurrency->SetListSource(&dm.qCurrencies);
    cbCurrency->SetListFields(QStringLiteral("TYPE"));
    eInfo = edit("eInfo");
    eAmt = edit("eAmt");
    eAmtBg = edit("eAmtBg");
    // VAT and total are read-only here because AmountsChanged in TfrmExpenses fills them from the
    // net amount and the VAT box.
    eVat = edit("eVat", true);
    eTotal = edit("eTotal", true);
    QFont bold = eTotal->font();
    bold.setBold(true);
    eTotal->setFont(bold);
    chkHasVat = new QCheckBox(ClientArea());
    chkHasVat->setObjectName(QStringLiteral("chkHasVat"));

    g->addWidget(label(QStringLiteral("Вид разход:")), 0, 0);
    g->addWidget(cbExpenseType, 0, 1, 1, 3);
    g->addWidget(label(QStringLiteral("Описание:")), 1, 0);
    g->addWidget(eInfo, 1, 1, 1, 3);
    g->addWidget(label(QStringLiteral("Сума:")), 2, 0);
    g->addWidget(eAmt, 2, 1);
    g->addWidget(cbCurrency, 2, 2, 1, 2);
    // Starts with the caption for a null date; ShowNationalCurrency replaces it once the deal's
    // date is known.
    lblAmtBg = label(ExpenseCaptionsOf(QDate()).editorNet);
    lblAmtBg->setObjectName(QStringLiteral("lblAmtBg"));
    g->addWidget(lblAmtBg, 3, 0);
    g->addWidget(eAmtBg, 3, 1);
    g->addWidget(label(QStringLiteral("ДДС:")), 4, 0);
    g->addWidget(chkHasVat, 4, 1, Qt::AlignLeft);
    g->addWidget(eVat, 4, 2, 1, 2);
    g->addWidget(label(QStringLiteral("СТОЙНОСТ:")), 5, 0);
    g->addWidget(eTotal, 5, 1);
    // Next free grid row: Carrier gets one flag row at 6, Client two at 6 and 7, and Cargo none,
    // so Cargo's flag boxes and labels stay null.
    int row = 6;
    if (side == TExpenseSide::Carrier || side == TExpenseSide::Client) {
        lblIncludeInPrice = label(QStringLiteral("Към НАВЛО:"));
        chkIncludeInPrice = new QCheckBox(ClientArea());
        chkIncludeInPrice->setObjectName(QStringLiteral("chkIncludeInPrice"));
        lblIncludeHint = label(side == TExpenseSide::Carrier
                                   ? QStringLiteral("Сумата се приспада от НАВЛОТО на превозвача?")
                                   : QStringLiteral("Сумата се добавя към НАВЛОТО на клиента?"));
        g->addWidget(lblIncludeInPrice, row, 0);
        g->addWidget(chkIncludeInPrice, row, 1, Qt::AlignLeft);
        g->addWidget(lblIncludeHint, row, 2, 1, 2);
        ++row;
    }
    if (side == TExpenseSide::Client) {
        lblTransit = label(QStringLiteral("За превозвач:"));
        chkTransit = new QCheckBox(ClientArea());
        chkTransit->setObjectName(QStringLiteral("chkTransit"));
        lblTransitHint = label(QStringLiteral("Сумата се добавя към НАВЛОТО на превозвача?"));
        g->addWidget(lblTransit, row, 0);
        g->addWidget(chkTransit, row, 1, Qt::AlignLeft);
        g->addWidget(lblTransitHint, row, 2, 1, 2);
    }
    g->setColumnStretch(3, 1);
    // The height is taken only after every row is placed, so the Client editor comes out taller
    // than the Cargo one.
    resize(520, sizeHint().height());
}

void TfrmEditExpense::ShowNationalCurrency(const QDate &date) { lblAmtBg->setText(ExpenseCaptionsOf(date).editorNet); }

void TfrmEditExpense::Bind(TDataSet *DataSet)
{
    // Set first so that the bindings below attach to this dataset.
    SetDataSet(DataSet);
    Binder->BindLookup(cbExpenseType, QStringLiteral("EXPENSE_TYPE"));
    Binder->BindEdit(eInfo, QStringLiteral("INFO"));
    Binder->BindEdit(eAmt, QStringLiteral("AMT"));
    Binder->BindLookup(cbCurrency, QStringLiteral("CURRENCY"));
    Binder->BindEdit(eAmtBg, QStringLiteral("AMT_BG"));
    // The box writes at once, so the VAT and the total follow the click.
    Binder->BindCheckBox(chkHasVat, QStringLiteral("HAS_VAT"), 1, 0);
    Binder->BindEdit(eVat, QStringLiteral("VAT"));
    Binder->BindEdit(eTotal, QStringLiteral("AMT_TOTAL"));
    // Only some sides build these boxes: INCLUDE_IN_PRICE exists for Carrier and Client, TRANSIT
    // only for Client.
    if (chkIncludeInPrice)
        Binder->BindCheckBox(chkIncludeInPrice, QStringLiteral("INCLUDE_IN_PRICE"), 1, 0);
    if (chkTransit)
        Binder->BindCheckBox(chkTransit, QStringLiteral("TRANSIT"), 1, 0);
}

// ===========================================================================
// TfrmExpenses

TfrmExpenses::TfrmExpenses(QWidget *owner, TMasterDataDM &dm) : TfrmYesNo(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmExpenses"));
    setWindowTitle(QStringLiteral("Допълнителни разходи по сделка"));
    SetBorderStyle(TBorderStyle::Sizeable);
    setMinimumSize(760, 560);
    resize(940, 680);
    // Only the cancel button stays, relabelled as close; btnClose points at that same button.
    btnOk->hide();
    btnCancel->setText(QStringLiteral("Затвори"));
    btnClose = btnCancel;

    qDeal.setObjectName(QStringLiteral("qDeal"));
    // Read only for DEAL_NO, which goes into the window title in Open.
    qDeal.SetTransaction(&dm.IBTransaction);
    qDeal.SetSelectSQL(QStringLiteral("select * from RFQ_LOADS where ID=:LOAD_ID"));

    auto *l = new QVBoxLayout(ClientArea());
    l->setContentsMargins(0, 0, 0, 0);
    SetupSide(Carrier, qKarvExpenses, TExpenseSide::Carrier, QStringLiteral("Karv"),
              QStringLiteral(" За сметка на ПРЕВОЗВАЧА "), QStringLiteral("#d8f5d0"));
    SetupSide(Cargo, qCargoExpenses, TExpenseSide::Cargo, QStringLiteral("Cargo"), QStringLiteral(" За сметка на  "),
              QStringLiteral("#fde3c4"));
    SetupSide(Client, qClientExpenses, TExpenseSide::Client, QStringLiteral("Client"),
              QStringLiteral(" За сметка на ТОВАРОДАТЕЛЯ "), QStringLiteral("#d3e6fa"));
    // Equal stretch, so the three panels share the extra height evenly.
    for (TSide *s : {&Carrier, &Cargo, &Client})
        l->addWidget(s->box, 1);
    // No list is open yet, so every button starts disabled.
    UpdateActions();
}

TfrmExpenses::~TfrmExpenses()
{
    // Drops an unposted insert or edit, so destroying the window never leaves a side's dataset
    // mid-edit.
    for (TDataSet *ds : {&qKarvExpenses, &qCargoExpenses, &qClientExpenses})
        if (ds->IsEditing())
            ds->Cancel();
}

void TfrmExpenses::SetupDataSet(TDataSet &data, TExpenseSide kind)
{
    // All three lists and their writes share the data module's main transaction.
    data.SetTransaction(&FDm.IBTransaction);
    data.SetSelectSQL(SelectText.arg(int(kind)));
    data.SetInsertSQL(InsertText);
    data.SetModifySQL(ModifyText);
    data.SetDeleteSQL(DeleteText);
    data.SetRefreshSQL(RefreshText);
    auto field = [&data](const char *name, TFieldType type, const QString &label, int size = 0) -> TField & {
        TField &f = data.AddField(QLatin1String(name), type, size);
        f.DisplayLabel = label;
        return f;
    };
    // The three key columns are hidden: IO_TYPE comes from OnNewRecord, while ID and RFQ_LOADS_ID
    // come from BeforePost.
    field("ID", TFieldType::Integer, QString()).Visible = false;
    field("RFQ_LOADS_ID", TFieldType::Integer, QString()).Visible = false;
    field("IO_TYPE", TFieldType::Integer, QString()).Visible = false;
    field("EXPENSE_TYPE", TFieldType::Integer, QStringLiteral("ВИД")).Required = true;
    field("INFO", TFieldType::String, QStringLiteral("Доп. Описание"), 400);
    TField &amt = field("AMT", TFieldType::Float, QStringLiteral("СУМА"));
    amt.Required = true;
    amt.DisplayFormat = MoneyFormat;
    field("CURRENCY", TFieldType::Integer, QStringLiteral("Валута")).Required = true;
    // Lev caption at first; Open replaces it with the caption for the deal's date.
    TField &amtBg = field("AMT_BG", TFieldType::Float, QStringLiteral("НЕТО(лв)"));
    amtBg.DisplayFormat = MoneyFormat;
    TField &vat = field("VAT", TFieldType::Float, QStringLiteral("ДДС (лв.)"));
    vat.DisplayFormat = MoneyFormat;
    TField &total = field("AMT_TOTAL", TFieldType::Float, QStringLiteral("СТОЙНОСТ"));
    total.DisplayFormat = MoneyFormat;
    TField &hasVat = field("HAS_VAT", TFieldType::Integer, QStringLiteral("ДДС"));
    // The Client column reads "Към НАВЛО" and the others "От НАВЛО", matching the grid and the
    // editor.
    field("INCLUDE_IN_PRICE", TFieldType::Integer,
          kind == TExpenseSide::Client ? QStringLiteral("Към НАВЛО") : QStringLiteral("От НАВЛО"));
    field("TRANSIT", TFieldType::Integer, QStringLiteral("За превоз."));
    // Display-only text: EXPENSE_TYPE is matched to an ID in qChargeTypes and that row's NAME is
    // shown.
    data.AddLookupField(QStringLiteral("EXPENSE_TYPE_D"), TFieldType::String, QStringLiteral("EXPENSE_TYPE"),
                        &FDm.qChargeTypes, QStringLiteral("ID"), QStringLiteral("NAME"), 80)
        .DisplayLabel = QStringLiteral("ВИД");
    data.AddLookupField(QStringLiteral("CURRENCY_D"), TFieldType::String, QStringLiteral("CURRENCY"), &FDm.qCurrencies,
                        QStringLiteral("ID"), QStringLiteral("TYPE"), 10)
        .DisplayLabel = QStringLiteral("Валута");

    // Only these two fields get a handler here, so editing VAT or AMT_TOTAL directly recomputes
    // nothing.
    amtBg.OnChange = [this](TField &f) { AmountsChanged(f); };
    hasVat.OnChange = [this](TField &f) { AmountsChanged(f); };
    // ExpenseDefaults throws for an unknown side, but each kind passed in by SetupSide is one of
    // the three.
    data.OnNewRecord = [kind](TDataSet &ds) {
        const ExpenseDefaultValues d = ExpenseDefaults(int(kind));
        ds.FieldByName(QStringLiteral("IO_TYPE")).SetValue(d.ioType);
        ds.FieldByName(QStringLiteral("HAS_VAT")).SetValue(d.hasVat);
        ds.FieldByName(QStringLiteral("INCLUDE_IN_PRICE")).SetValue(d.includeInPrice);
        ds.FieldByName(QStringLiteral("TRANSIT")).SetValue(d.transit);
    };
    // Fills only what is still empty: a new row gets its key from the counter and its load from
    // FLoadId, and an edited row keeps both.
    data.BeforePost = [this](TDataSet &ds) {
        TField &id = ds.FieldByName(QStringLiteral("ID"));
        if (id.IsNull())
            id.SetValue(FDm.GetCounterValue(ExpenseCounter));
        TField &load = ds.FieldByName(QStringLiteral("RFQ_LOADS_ID"));
        if (load.IsNull())
            load.SetValue(FLoadId);
    };
}

void TfrmExpenses::AmountsChanged(TField &field)
{
    TDataSet &ds = field.DataSet();
    // Setting HAS_VAT below can fire this handler again, and FComputing stops that nesting;
    // outside insert or edit nothing is recomputed.
    if (FComputing || !ds.IsEditing())
        return;
    FComputing = true;
    try {
        // Example: AMT_BG 250 with HAS_VAT 1 writes VAT 50 and total 300; with HAS_VAT null the
        // box is set to 0 and the total equals the net, 250.
        const ExpenseAmountValues a = ExpenseAmounts(ds.FieldValue(QStringLiteral("AMT_BG")),
                                                 ds.FieldValue(QStringLiteral("HAS_VAT")));
        // Only a null flag is written back; a stored 2 stays as it is, although it counts as 0 in
        // the calculation.
        if (ds.FieldByName(QStringLiteral("HAS_VAT")).IsNull())
            ds.FieldByName(QStringLiteral("HAS_VAT")).SetValue(a.hasVat);
        ds.FieldByName(QStringLiteral("VAT")).SetValue(a.vat);
        ds.FieldByName(QStringLiteral("AMT_TOTAL")).SetValue(a.total);
    } catch (...) {
        // The flag is cleared before rethrowing, so one failed calculation does not block every
        // later one.
        FComputing = false;
        throw;
    }
    FComputing = false;
}

void TfrmExpenses::SetupSide(TSide &side, TDataSet &data, TExpenseSide kind, const QString &name,
                             const QString &caption, const QString &colour)
{
    side.side = kind;
    side.data = &data;
    // name builds every object name of the side: q<name>Expenses, gb<name>, btnNew<name> and its
    // siblings, and grd<name>.
    data.setObjectName(QStringLiteral("q%1Expenses").arg(name));
    SetupDataSet(data, kind);

    side.box = new QGroupBox(caption, ClientArea());
    side.box->setObjectName(QStringLiteral("gb%1").arg(name));
    // The selector names this box alone; the buttons and the grid set a normal font weight of
    // their own against the box's bold.
    side.box->setStyleSheet(QStringLiteral("QGroupBox#gb%1 { background-color: %2; font-weight: bold; "
                                           "border: 1px solid #8a8a8a; margin-top: 10px; padding-top: 6px; }"
                                           "QGroupBox#gb%1::title { subcontrol-origin: margin; left: 8px; }")
                                .arg(name, colour));
    auto *v = new QVBoxLayout(side.box);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto button = [&](const char *prefix, const QString &text) {
        auto *b = new QPushButton(text, side.box);
        b->setObjectName(QLatin1String(prefix) + name);
        // Not auto-default, so Enter in the dialog does not press a side's button.
        b->setAutoDefault(false);
        b->setStyleSheet(QStringLiteral("font-weight: normal;"));
        buttons->addWidget(b);
        return b;
    };
    side.btnNew = button("btnNew", QStringLiteral("Нов"));
    side.btnEdit = button("btnEdit", QStringLiteral("Редакция"));
    side.btnDelete = button("btnDelete", QStringLiteral("Изтрий"));
    v->addLayout(buttons);

    side.grid = new TDataGrid(side.box);
    side.grid->setObjectName(QStringLiteral("grd%1").arg(name));
    side.grid->setStyleSheet(QStringLiteral("font-weight: normal;"));
    side.grid->SetRowSelect(true);
    // The grid only shows rows; every change goes through the editor or Delete.
    side.grid->SetReadOnly(true);
    // AddColumn returns an index and Column hands back the stored column, so settings made later
    // through the returned reference reach the grid; ColumnsChanged applies them all at the end.
    auto col = [&side](const char *field, const QString &title, int width) -> TGridColumn & {
        TGridColumn c;
        c.FieldName = QLatin1String(field);
        c.Title = title;
        c.Width = width;
        return side.grid->Column(side.grid->AddColumn(c));
    };
    auto check = [&](const char *field, const QString &title) {
        TGridColumn &c = col(field, title, 76);
        c.CheckBox = true;
        c.Alignment = Qt::AlignCenter;
    };
    auto sum = [&](const char *field, const QString &title) {
        TGridColumn &c = col(field, title, 80);
        c.Footer = TFooterKind::Sum;
        c.FooterFormat = MoneyFormat;
        c.DisplayFormat = MoneyFormat;
    };
    col("EXPENSE_TYPE_D", QStringLiteral("ВИД"), 120);
    col("INFO", QStringLiteral("Доп. Описание"), 160);
    col("AMT", QStringLiteral("СУМА"), 80).DisplayFormat = MoneyFormat;
    // The currency column carries the footer label, just left of the three summed money columns.
    TGridColumn &currency = col("CURRENCY_D", QStringLiteral("Валута"), 60);
    currency.Footer = TFooterKind::Text;
    currency.FooterText = QStringLiteral("ОБЩО:");
    sum("AMT_BG", QStringLiteral("НЕТО(лв)"));
    check("HAS_VAT", QStringLiteral("ДДС"));
    sum("VAT", QStringLiteral("ДДС (лв.)"));
    sum("AMT_TOTAL", QStringLiteral("СТОЙНОСТ"));
    // Flag columns follow the editor's rows: one for Carrier, two for Client, none for Cargo.
    if (kind == TExpenseSide::Carrier)
        check("INCLUDE_IN_PRICE", QStringLiteral("От НАВЛО"));
    if (kind == TExpenseSide::Client) {
        check("INCLUDE_IN_PRICE", QStringLiteral("Към НАВЛО"));
        check("TRANSIT", QStringLiteral("За превоз."));
    }
    side.grid->ColumnsChanged();
    side.grid->SetDataSet(&data);
    v->addWidget(side.grid, 1);

    // The TSide objects are members of the form, so the pointer held by these slots lives as long
    // as the connections.
    TSide *s = &side;
    connect(side.btnNew, &QPushButton::clicked, this, guarded(this, [this, s] { NewExpense(*s); }));
    connect(side.btnEdit, &QPushButton::clicked, this, guarded(this, [this, s] { EditExpense(*s); }));
    connect(side.btnDelete, &QPushButton::clicked, this, guarded(this, [this, s] { DeleteExpense(*s); }));
    // A double-click edits only when the Edit button would, so a read-only or empty list ignores
    // it.
    connect(side.grid, &TDataGrid::rowDoubleClicked, this, guarded(this, [this, s] {
                if (s->btnEdit->isEnabled())
                    EditExpense(*s);
            }));
    // Any change in a list's rows re-evaluates the buttons of all three sides.
    connect(&data, &TDataSet::refreshed, this, [this] { UpdateActions(); });
    connect(&data, &TDataSet::opened, this, [this] { UpdateActions(); });
    connect(&data, &TDataSet::rowInserted, this, [this] { UpdateActions(); });
    connect(&data, &TDataSet::rowRemoved, this, [this] { UpdateActions(); });
}

void TfrmExpenses::Open(int loadId)
{
    FLoadId = loadId;
    // Without application settings, the own-company panel's title names no company.
    const QString company = AppSettingsExists()
                                ? AppSettings().ReadString(QStringLiteral("clientinfo\\company"), QString())
                                : QString();
    Cargo.box->setTitle(QStringLiteral(" За сметка на ") + company + QLatin1Char(' '));
    // Closed and reopened with the new id, like the lists below, so Open can be called again for
    // another load.
    qDeal.Close();
    qDeal.ParamByName(QStringLiteral("LOAD_ID")).SetValue(loadId);
    qDeal.Open();
    // Found before the lists open, so the captions are set before any row is shown.
    FDocumentDate = ExpenseDocumentDate(FDm, loadId);
    const ExpenseCaptions captions = ExpenseCaptionsOf(FDocumentDate);
    for (TSide *s : {&Carrier, &Cargo, &Client}) {
        s->data->FieldByName(QStringLiteral("AMT_BG")).DisplayLabel = captions.net;
        s->data->FieldByName(QStringLiteral("VAT")).DisplayLabel = captions.vat;
        // Grid titles are kept apart from the field labels and are matched here by field name.
        for (int i = 0; i < s->grid->ColumnCount(); ++i) {
            TGridColumn &c = s->grid->Column(i);
            if (c.FieldName == QLatin1String("AMT_BG"))
                c.Title = captions.net;
            else if (c.FieldName == QLatin1String("VAT"))
                c.Title = captions.vat;
        }
        s->grid->ColumnsChanged();
    }
    for (TSide *s : {&Carrier, &Cargo, &Client}) {
        s->data->Close();
        s->data->ParamByName(QStringLiteral("LOAD_ID")).SetValue(loadId);
        s->data->Open();
    }
    // A null DEAL_NO converts to an empty string, so the title then ends with no number.
    setWindowTitle(Format(QStringLiteral("Допълнителни разходи по сделка  № %s"),
                          qDeal.FieldValue(QStringLiteral("DEAL_NO")).toString()));
    UpdateActions();
}

void TfrmExpenses::SetReadOnly()
{
    FReadOnly = true;
    for (TSide *s : {&Carrier, &Cargo, &Client})
        s->grid->SetReadOnly(true);
    UpdateActions();
}

void TfrmExpenses::UpdateActions()
{
    for (TSide *s : {&Carrier, &Cargo, &Client}) {
        // A side whose buttons are not built yet is skipped.
        if (!s->btnNew)
            continue;
        // New needs only an open list; Edit and Delete also need at least one row.
        const bool rows = s->data->Active() && !s->data->IsEmpty();
        s->btnNew->setEnabled(!FReadOnly && s->data->Active());
        s->btnEdit->setEnabled(!FReadOnly && rows);
        s->btnDelete->setEnabled(!FReadOnly && rows);
    }
}

void TfrmExpenses::RunEditor(TSide &side)
{
    // The editor built for the side shows only that side's flag rows, and it is destroyed here
    // before the buttons are refreshed.
    std::unique_ptr<TfrmEditExpense> editor(CreateChildForm<TfrmEditExpense>(FDm, side.side));
    editor->Bind(side.data);
    editor->ShowNationalCurrency(FDocumentDate);
    // The result of either way of showing the editor is ignored; the dataset state is what gets
    // checked afterwards.
    if (ExecEditor)
        ExecEditor(editor.get());
    else
        editor->exec();
    // Whatever the editor left (a failed show included) is not kept half-done.
    if (side.data->IsEditing())
        side.data->Cancel();
    editor.reset();
    UpdateActions();
}

void TfrmExpenses::NewExpense(TSide &side)
{
    // These checks repeat the button rules, so a direct call also obeys read-only and an unopened
    // list.
    if (FReadOnly || !side.data->Active())
        return;
    side.data->Append();
    RunEditor(side);
}

void TfrmExpenses::EditExpense(TSide &side)
{
    if (FReadOnly || !side.data->Active() || side.data->IsEmpty())
        return;
    side.data->Edit();
    RunEditor(side);
}

void TfrmExpenses::DeleteExpense(TSide &side)
{
    if (FReadOnly || !side.data->Active() || side.data->IsEmpty())
        return;
    // Deletes the dataset's current row with no confirmation and no editor.
    side.data->Delete();
    UpdateActions();
}
