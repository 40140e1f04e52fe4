/*
 * The list window of issued invoices, built over the data module's shared qInvoices dataset. The
 * constructor lays out the grid columns, the filter row, the search panel, the state tabs, the
 * information panel and the status line, and routes the filter, quick-period and search buttons
 * through a guard. The state tab, dates and client go through InvoiceFilter and then into
 * SetFilter or the base RemoveFilter. UpdateInfo runs after each of these and on every row change
 * or refresh of the dataset. Insert and edit let the base action put the shared row into insert or
 * edit first, then run TfrmInvoice modally on that same row.
 */
#include "invoicing/invoices_form.h"

#include "db/db_value.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/business_utils.h"
#include "framework/text/clock.h"
#include "framework/text/format.h"
#include "invoicing/invoice_form.h"
#include "invoicing/invoice_rules.h"
#include "invoicing/invoice_store.h"
#include "masterdata/masterdata_dm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

using namespace invoicing;

TfrmInvoices::TfrmInvoices(QWidget *owner, TMasterDataDM &dm) : TIBGridForm(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmInvoices"));
    ListName = QStringLiteral("INVOICES");
    setWindowTitle(QStringLiteral("Фактури"));
    BaseCaption = QStringLiteral("Фактури");
    HasLists = false;
    resize(980, 600);

    // The grid and every column below read qInvoices, the dataset that the editor and the delete
    // hook also use.
    SetDataSet(&dm.qInvoices);
    auto col = [this](const char *field, const QString &title, int width, const QString &format = QString()) {
        TGridColumn c;
        c.FieldName = QLatin1String(field);
        c.Title = title;
        c.Width = width;
        c.DisplayFormat = format;
        Grid->AddColumn(c);
    };
    // The display format pads the number with zeros to ten digits, so invoice 42 shows as
    // 0000000042.
    col("NUMBER", QStringLiteral("№"), 90, QStringLiteral("0000000000"));
    col("IDATE", QStringLiteral("Дата"), 80, QStringLiteral("dd'/'mm'/'yyyy"));
    col("COMPANY", QStringLiteral("Клиент"), 220);
    col("CITY", QStringLiteral("Град"), 100);
    col("NOTIF_TYPE_D", QStringLiteral("Известие"), 70);
    col("INVOICE_NUMBER", QStringLiteral("Към фактура"), 90);
    col("PAYSUM", QStringLiteral("Платено"), 80, QStringLiteral("0.00"));
    col("INVOICE_CREATOR", QStringLiteral("Издал"), 110);
    // Each painted row is coloured by its own IS_WAITING value: 1 is blue, 2 is red, and any other
    // value keeps the default colour. A closed or missing dataset paints nothing special.
    Grid->Model()->OnGetCellParams = [this](TCellParams &p) {
        TDataSet *ds = DataSet();
        if (!ds || !ds->Active())
            return;
        // ValueAt(p.Row) reads the row being painted, not the current record, so the colours stay
        // right while the cursor is elsewhere.
        const int state = ds->FieldByName(QStringLiteral("IS_WAITING")).ValueAt(p.Row).toInt();
        if (state == 1)
            p.Foreground = QColor(Qt::blue);
        else if (state == 2)
            p.Foreground = QColor(Qt::red);
    };

    // --- The filter row ---
    auto *fl = new QHBoxLayout(FiltersPanel);
    fl->setContentsMargins(6, 2, 6, 2);
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, FiltersPanel);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    eDateFrom = new TDateEdit(FiltersPanel);
    eDateFrom->setObjectName(QStringLiteral("eDateFrom"));
    eDateTo = new TDateEdit(FiltersPanel);
    eDateTo->setObjectName(QStringLiteral("eDateTo"));
    cbClient = new TLookupComboBox(FiltersPanel);
    cbClient->setObjectName(QStringLiteral("cbClient"));
    cbClient->SetListSource(&dm.qClients);
    cbClient->SetListFields(QStringLiteral("NAME"));
    cbClient->setMinimumWidth(200);
    btnApply = button("btnApply", QStringLiteral("Покажи"));
    btnToday = button("btnToday", QStringLiteral("Днес"));
    btnYesterday = button("btnYesterday", QStringLiteral("Вчера"));
    btnThisWeek = button("btnThisWeek", QStringLiteral("Тази седмица"));
    btnThisMonth = button("btnThisMonth", QStringLiteral("Този месец"));
    btnShowSearch = button("btnShowSearch", QStringLiteral("Търсене"));
    btnShowSearch->setCheckable(true);
    fl->addWidget(new QLabel(QStringLiteral("От дата")));
    fl->addWidget(eDateFrom);
    fl->addWidget(new QLabel(QStringLiteral("До дата")));
    fl->addWidget(eDateTo);
    fl->addWidget(new QLabel(QStringLiteral("Клиент")));
    fl->addWidget(cbClient, 1);
    fl->addWidget(btnApply);
    for (QPushButton *b : {btnToday, btnYesterday, btnThisWeek, btnThisMonth})
        fl->addWidget(b);
    fl->addWidget(btnShowSearch);
    FiltersPanel->show();

    // --- Under the grid: the search panel, the tabs, the information, the status ---
    auto *main = static_cast<QVBoxLayout *>(layout());
    pnlSearch = new QWidget(this);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    auto *sl = new QHBoxLayout(pnlSearch);
    sl->setContentsMargins(6, 2, 6, 2);
    cbSearchField = new QComboBox(pnlSearch);
    cbSearchField->setObjectName(QStringLiteral("cbSearchField"));
    cbSearchField->addItems({QStringLiteral("Номер"), QStringLiteral("Клиент")});
    // No search field is chosen at the start, so QuickSearch refuses to run until the user picks
    // "Номер" or "Клиент".
    cbSearchField->setCurrentIndex(-1);
    eSearchValue = new QLineEdit(pnlSearch);
    eSearchValue->setObjectName(QStringLiteral("eSearchValue"));
    btnSearch = new QPushButton(QStringLiteral("Търси"), pnlSearch);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearchNext = new QPushButton(QStringLiteral("Следващ"), pnlSearch);
    btnSearchNext->setObjectName(QStringLiteral("btnSearchNext"));
    sl->addWidget(new QLabel(QStringLiteral("Търсене")));
    sl->addWidget(cbSearchField);
    sl->addWidget(eSearchValue, 1);
    sl->addWidget(btnSearch);
    sl->addWidget(btnSearchNext);
    main->addWidget(pnlSearch);

    tcState = new QTabBar(this);
    tcState->setObjectName(QStringLiteral("tcState"));
    tcState->setShape(QTabBar::RoundedSouth);
    // The tab order must match InvoiceTab, because ApplyInvoiceFilter casts currentIndex straight
    // to it. Index 0, "Всички", is the tab that RemoveFilter returns to.
    for (const char *t : {"Всички", "Издадени", "Чакащи", "Анулирани"})
        tcState->addTab(QString::fromUtf8(t));
    main->addWidget(tcState);

    auto *info = new QWidget(this);
    info->setObjectName(QStringLiteral("pnlInfo"));
    auto *il = new QGridLayout(info);
    il->setContentsMargins(6, 2, 6, 2);
    lblCreator = new QLabel(info);
    lblCreator->setObjectName(QStringLiteral("lblCreator"));
    lblPaid = new QLabel(info);
    lblPaid->setObjectName(QStringLiteral("lblPaid"));
    lblRfq = new QLabel(info);
    lblRfq->setObjectName(QStringLiteral("lblRfq"));
    mInfoNotes = new QPlainTextEdit(info);
    mInfoNotes->setObjectName(QStringLiteral("mInfoNotes"));
    mInfoNotes->setReadOnly(true);
    mInfoNotes->setFixedHeight(54);
    il->addWidget(new QLabel(QStringLiteral("Издал:")), 0, 0);
    il->addWidget(lblCreator, 0, 1);
    il->addWidget(new QLabel(QStringLiteral("Платено:")), 1, 0);
    il->addWidget(lblPaid, 1, 1);
    il->addWidget(new QLabel(QStringLiteral("Заявка:")), 2, 0);
    il->addWidget(lblRfq, 2, 1);
    il->addWidget(mInfoNotes, 0, 2, 3, 1);
    il->setColumnStretch(2, 1);
    main->addWidget(info);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    main->addWidget(lblStatus);

    // Wraps a handler so that any exception it throws goes to HandleException and does not leave
    // the Qt slot.
    auto guard = [this](const std::function<void()> &f) {
        return [this, f] {
            try {
                f();
            } catch (...) {
                HandleException(std::current_exception());
            }
        };
    };
    connect(tcState, &QTabBar::currentChanged, this, guard([this] { ApplyInvoiceFilter(); }));
    connect(btnApply, &QPushButton::clicked, this, guard([this] { ApplyInvoiceFilter(); }));
    connect(btnToday, &QPushButton::clicked, this, guard([this] { QuickButton(int(QuickPeriodKind::Today)); }));
    connect(btnYesterday, &QPushButton::clicked, this, guard([this] { QuickButton(int(QuickPeriodKind::Yesterday)); }));
    connect(btnThisWeek, &QPushButton::clicked, this, guard([this] { QuickButton(int(QuickPeriodKind::ThisWeek)); }));
    connect(btnThisMonth, &QPushButton::clicked, this, guard([this] { QuickButton(int(QuickPeriodKind::ThisMonth)); }));
    connect(btnSearch, &QPushButton::clicked, this, guard([this] { QuickSearch(false); }));
    connect(btnSearchNext, &QPushButton::clicked, this, guard([this] { QuickSearch(true); }));
    // The toggle is not guarded. It only shows or hides the panel and stores the choice in the
    // settings.
    connect(btnShowSearch, &QPushButton::toggled, this, [this](bool on) { ShowQuickSearch(on); });
    // Refilling the information panel on every row move and refresh keeps it on the current
    // invoice.
    connect(&dm.qInvoices, &TDataSet::rowChanged, this, [this] { UpdateInfo(); });
    connect(&dm.qInvoices, &TDataSet::refreshed, this, [this] { UpdateInfo(); });
    RelayoutToolbar();
}

TfrmInvoices::~TfrmInvoices()
{
    // The shared dataset goes back to every invoice.
    try {
        // Exceptions are dropped here, because one thrown out of a destructor would end the
        // program.
        TIBGridForm::RemoveFilter();
    } catch (...) {
    }
}

void TfrmInvoices::FirstShow()
{
    TIBGridForm::FirstShow();
    // Without settings, the search panel starts hidden.
    bool show = false;
    if (HasSettings())
        show = Settings()->ReadBool(QStringLiteral("ShowQuickSearch"), false);
    // setChecked emits toggled only when the state changes, so the direct call below sets the
    // panel even when it stays unchecked.
    btnShowSearch->setChecked(show);
    ShowQuickSearch(show);
    UpdateInfo();
}

void TfrmInvoices::ShowQuickSearch(bool on)
{
    pnlSearch->setVisible(on);
    if (HasSettings())
        Settings()->WriteBool(QStringLiteral("ShowQuickSearch"), on);
}

// The client lookup's key is turned into its display text. InvoiceFilter takes the client's name,
// not its key, and gets an empty name when no client is chosen.
void TfrmInvoices::ApplyInvoiceFilter()
{
    const QVariant client = cbClient->KeyValue();
    const QString name = db::isNull(client) ? QString() : cbClient->DisplayTextOf(client);
    const TInvoiceFilter f = InvoiceFilter(InvoiceTab(tcState->currentIndex()), eDateFrom->Date(), eDateTo->Date(), name);
    // An empty filter calls the base removal, not this class's override, so the dates, the client
    // and the tab keep what the user set.
    if (f.IsEmpty()) {
        TIBGridForm::RemoveFilter();
        setWindowTitle(BaseCaption);
    } else {
        SetFilter(f.text, f.caption, f.params);
    }
    UpdateInfo();
}

// Clears every filter control and then removes the list's filter.
void TfrmInvoices::RemoveFilter()
{
    eDateFrom->SetDate(QDate());
    eDateTo->SetDate(QDate());
    cbClient->SetKeyValue(QVariant());
    // Signals are blocked so that moving to tab 0 does not fire currentChanged. Otherwise
    // ApplyInvoiceFilter would run halfway through the reset.
    tcState->blockSignals(true);
    tcState->setCurrentIndex(0);
    tcState->blockSignals(false);
    TIBGridForm::RemoveFilter();
    setWindowTitle(BaseCaption);
    UpdateInfo();
}

void TfrmInvoices::QuickButton(int kind)
{
    // Gives a from/to pair around Clock::today for the chosen period. The tab and the client are
    // left as they are before the filter is applied again.
    const auto [from, to] = QuickPeriod(QuickPeriodKind(kind), Clock::today());
    eDateFrom->SetDate(from);
    eDateTo->SetDate(to);
    ApplyInvoiceFilter();
}

bool TfrmInvoices::QuickSearch(bool next)
{
    TDataSet &q = FDm.qInvoices;
    // Index 0 searches the number and index 1 the client's company. The -1 set in the constructor
    // means no criterion yet.
    const int field = cbSearchField->currentIndex();
    if (field < 0) {
        CyrMessageDlg(next ? QStringLiteral("МОЛЯ, задайте критерий за търсене !")
                           : QStringLiteral("МОЛЯ, задайте критерий за търсене!"),
                      mtInformation, {mbOK});
        return false;
    }
    const QString value = eSearchValue->text().trimmed();
    // Walks view rows, in the grid's shown order, and maps each back to its dataset row. A "next"
    // search starts at the view row after the current record, and std::max keeps the start from
    // going below the first shown row.
    const int count = q.Active() ? q.RecordCount() : 0;
    // The shown rows in their shown order.
    const int start = next ? Grid->Model()->ViewRow(q.RecNo() - 1) + 1 : 0;
    for (int v = std::max(start, 0); v < count; ++v) {
        const int row = Grid->Model()->DataSetRow(v);
        // The number is compared in its padded form, so typing 42 or 0042 both find invoice 42.
        // The match is a case-insensitive substring, so an empty value matches the first row
        // searched.
        const QString text = field == 0 ? PadInvoiceNumber(q.FieldByName(QStringLiteral("NUMBER")).ValueAt(row).toLongLong())
                                        : q.FieldByName(QStringLiteral("COMPANY")).ValueAt(row).toString();
        if (text.contains(value, Qt::CaseInsensitive)) {
            // RecNo is 1-based while the dataset row is 0-based. SyncToDataSet then moves the
            // grid's selection onto the found record.
            q.SetRecNo(row + 1);
            Grid->SyncToDataSet();
            return true;
        }
    }
    // No wraparound: a "next" search that reaches the last shown row reports that no other match
    // exists.
    const char *msg = field == 0 ? (next ? "Друг такъв номер не е намерен!" : "Търсеният номер не е намерен!")
                                 : (next ? "Друг такъв клиент не е намерен!" : "Няма такъв клиент в показаните записи!");
    CyrMessageDlg(QString::fromUtf8(msg), mtInformation, {mbOK});
    return false;
}

// Refills the status line and the information panel for the current invoice.
void TfrmInvoices::UpdateInfo()
{
    TDataSet &q = FDm.qInvoices;
    const int count = q.Active() ? q.RecordCount() : 0;
    lblStatus->setText(count > 0 ? Format(" Запис № %d от общо %d", q.RecNo(), count)
                                 : QStringLiteral(" Няма намерени записи."));
    // A row in insert has no stored ID yet, so the panel is cleared, just as it is with no rows.
    if (count == 0 || q.State() == TDataSetState::Insert) {
        lblCreator->clear();
        lblPaid->clear();
        lblRfq->clear();
        mInfoNotes->clear();
        return;
    }
    // The details come from a fresh one-row select by ID, not from qInvoices. This way the paid
    // sum and the names are as stored.
    const int id = q.FieldByName(QStringLiteral("ID")).AsInteger();
    TDataSet info;
    info.SetTransaction(&FDm.IBTransaction);
    // Left joins keep the invoice row even when its creator or its request has no matching row.
    info.SetSelectSQL(QStringLiteral("Select i.ID, i.RFQ_ID, i.CREATOR_ID, i.PAYSUM, u.NAME CREATOR_D, r.RFQ_NO_D "
                                     "from INVOICES i left join USERS u on u.ID = i.CREATOR_ID "
                                     "left join RFQ r on r.ID = i.RFQ_ID where i.ID = :INVOICE_ID"));
    info.ParamByName(QStringLiteral("INVOICE_ID")).SetAsInteger(id);
    info.Open();
    // If the invoice no longer exists, the labels keep what they showed before.
    if (info.IsEmpty())
        return;
    const QString creator = info.FieldByName(QStringLiteral("CREATOR_D")).AsString();
    // When the joined user has no name, the list's own INVOICE_CREATOR text is shown.
    lblCreator->setText(creator.isEmpty() ? q.FieldByName(QStringLiteral("INVOICE_CREATOR")).AsString() : creator);
    // Paid in the currency of the invoice's own date.
    lblPaid->setText(FormatMoney(info.FieldByName(QStringLiteral("PAYSUM")).AsFloat()) + u' ' +
                     InvoiceCurrency(q.FieldByName(QStringLiteral("IDATE")).Value().toDate()).shortName);
    lblRfq->setText(info.FieldByName(QStringLiteral("RFQ_NO_D")).AsString());
    mInfoNotes->setPlainText(q.FieldByName(QStringLiteral("NOTES")).AsString());
}

// Runs TfrmInvoice modally on the shared row, which the base action has already put into insert or
// edit.
void TfrmInvoices::OpenEditor()
{
    // The unique_ptr destroys the editor before the list reopens.
    std::unique_ptr<TfrmInvoice> editor(CreateChildForm<TfrmInvoice>(FDm));
    editor->RememberRecent = RememberRecent;
    editor->SetDataSet(&FDm.qInvoices);
    editor->OpenInvoice();
    if (ExecEditor)
        ExecEditor(editor.get());
    else
        editor->exec();
    // A row still in insert or edit after the editor closes was not saved. It is cancelled so that
    // the shared dataset is not left open for editing.
    if (FDm.qInvoices.IsEditing())
        FDm.qInvoices.Cancel();
    editor.reset();
    // Reloading shows what the editor stored, and the list keeps its position.
    ReopenKeepPosition();
    UpdateInfo();
}

// The base action appends the new row before the editor opens it.
void TfrmInvoices::actnInsertExecute()
{
    TIBGridForm::actnInsertExecute();
    OpenEditor();
}

// With no rows there is nothing to edit, so the action does nothing, silently.
void TfrmInvoices::actnEditExecute()
{
    if (!FDm.qInvoices.Active() || FDm.qInvoices.IsEmpty())
        return;
    TIBGridForm::actnEditExecute();
    OpenEditor();
}

// Called by the base delete before the row goes, so the ID read here is that of the row being
// deleted.
void TfrmInvoices::BeforeDeleteRow()
{
    // In the base delete's unit: the lines and payments go with the row.
    DeleteInvoiceChildren(FDm, FDm.qInvoices.FieldByName(QStringLiteral("ID")).AsInteger());
}
