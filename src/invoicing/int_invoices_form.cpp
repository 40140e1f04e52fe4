/*
 * Runs the list of foreign-currency invoices over the data module's shared qIntInvoices dataset.
 * The list has grid columns, a read-only notes memo that follows the current row, and a filter row
 * of two dates, a client and quick-period buttons. Every filter change goes through
 * ApplyIntFilter, which asks ForeignInvoiceFilter for the text, caption and parameters and then
 * either sets them on the base list or removes the filter. Insert and edit first put the shared
 * row into insert or edit through the base actions. OpenEditor then binds a TfrmEditIntInvoice to
 * that same row, runs it modally, cancels whatever it left unposted and reopens the list at its
 * position.
 */
#include "invoicing/int_invoices_form.h"

#include "db/db_value.h"
#include "framework/forms/application.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "invoicing/int_invoice_form.h"
#include "invoicing/invoice_rules.h"
#include "invoicing/invoice_store.h"
#include "masterdata/masterdata_dm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace invoicing;

TfrmIntInvoices::TfrmIntInvoices(QWidget *owner, TMasterDataDM &dm) : TIBGridForm(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmIntInvoices"));
    ListName = QStringLiteral("INTINVOICES");
    setWindowTitle(QStringLiteral("Инвойси"));
    BaseCaption = QStringLiteral("Инвойси");
    CanPrint = true;
    HasComments = true;
    HasLists = false;
    resize(900, 560);

    // The grid and the editor work on this one dataset, so the row the editor changes is the row
    // the list shows.
    SetDataSet(&dm.qIntInvoices);
    // Adds one grid column per call. An empty format leaves the field shown as stored.
    auto col = [this](const char *field, const QString &title, int width, const QString &format = QString()) {
        TGridColumn c;
        c.FieldName = QLatin1String(field);
        c.Title = title;
        c.Width = width;
        c.DisplayFormat = format;
        Grid->AddColumn(c);
    };
    // The number is padded with zeros to ten digits, so 42 shows as 0000000042.
    col("INUMBER", QStringLiteral("№"), 90, QStringLiteral("0000000000"));
    col("IDATE", QStringLiteral("Дата"), 80, QStringLiteral("dd'/'mm'/'yyyy"));
    col("CUSTOMER_D", QStringLiteral("Клиент"), 240);
    col("CURRENCY_D", QStringLiteral("Валута"), 60);
    col("CURRENCY_VALUE", QStringLiteral("Стойност"), 100, QStringLiteral("0.00"));
    col("ACTUAL_PRICE", QStringLiteral("Платено"), 100, QStringLiteral("0.00"));
    col("NATIONAL_D", QStringLiteral("Валута на платеното"), 150);
    col("TERMS_OF_PMT", QStringLiteral("Срок на пл."), 80);

    // --- The notes of the current row ---
    btnCommentPanel->setToolTip(QStringLiteral("Бележки (Показване / Скриване)"));
    // The comments panel's layout is cast to a QVBoxLayout so that the memo can take stretch
    // factor 1 under its caption.
    auto *comments = static_cast<QVBoxLayout *>(pnlComments->layout());
    auto *lbl = new QLabel(QStringLiteral(" Бележки"), pnlComments);
    lbl->setObjectName(QStringLiteral("lblComments"));
    mComments = new QPlainTextEdit(pnlComments);
    mComments->setObjectName(QStringLiteral("mComments"));
    mComments->setReadOnly(true);
    comments->addWidget(lbl);
    comments->addWidget(mComments, 1);
    pnlComments->setMinimumHeight(70);
    // The splitter starts at 380 pixels for the list and 100 for the notes, and the panel starts
    // shown.
    CommentSplitter->setSizes({380, 100});
    btnCommentPanel->setChecked(true);

    // --- The filter row ---
    auto *fl = new QHBoxLayout(FiltersPanel);
    fl->setContentsMargins(6, 2, 6, 2);
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, FiltersPanel);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    eDatefrom = new TDateEdit(FiltersPanel);
    eDatefrom->setObjectName(QStringLiteral("eDatefrom"));
    eDateto = new TDateEdit(FiltersPanel);
    eDateto->setObjectName(QStringLiteral("eDateto"));
    cbClient = new TLookupComboBox(FiltersPanel);
    cbClient->setObjectName(QStringLiteral("cbClient"));
    cbClient->SetListSource(&dm.qClients);
    cbClient->SetListFields(QStringLiteral("NAME"));
    cbClient->setMinimumWidth(180);
    btnToday = button("btnToday", QStringLiteral("Днес"));
    btnYesterday = button("btnYesterday", QStringLiteral("Вчера"));
    btnThisWeek = button("btnThisWeek", QStringLiteral("Тази седмица"));
    btnThisMonth = button("btnThisMonth", QStringLiteral("Този месец"));
    btnRefresh = button("btnRefresh", QStringLiteral("Обнови"));
    fl->addWidget(new QLabel(QStringLiteral("Филтър:")));
    fl->addWidget(new QLabel(QStringLiteral("От дата")));
    fl->addWidget(eDatefrom);
    fl->addWidget(new QLabel(QStringLiteral("До дата")));
    fl->addWidget(eDateto);
    fl->addWidget(new QLabel(QStringLiteral("Клиент")));
    fl->addWidget(cbClient, 1);
    for (QPushButton *b : {btnToday, btnYesterday, btnThisWeek, btnThisMonth, btnRefresh})
        fl->addWidget(b);
    FiltersPanel->show();

    // Wraps a button handler so that any exception it throws goes to HandleException instead of
    // leaving the Qt slot.
    auto guard = [this](const std::function<void()> &f) {
        return [this, f] {
            try {
                f();
            } catch (...) {
                HandleException(std::current_exception());
            }
        };
    };
    connect(btnRefresh, &QPushButton::clicked, this, guard([this] { actnRefreshExecute(); }));
    // Each quick button passes its period kind as an int, and QuickButton casts it back.
    connect(btnToday, &QPushButton::clicked, this, guard([this] { QuickButton(int(QuickPeriodKind::Today)); }));
    connect(btnYesterday, &QPushButton::clicked, this, guard([this] { QuickButton(int(QuickPeriodKind::Yesterday)); }));
    connect(btnThisWeek, &QPushButton::clicked, this, guard([this] { QuickButton(int(QuickPeriodKind::ThisWeek)); }));
    connect(btnThisMonth, &QPushButton::clicked, this, guard([this] { QuickButton(int(QuickPeriodKind::ThisMonth)); }));
    // The memo is refreshed on row moves, refreshes, open and close, and on row updates below. It
    // therefore shows the current row's NOTES, or nothing once the dataset is closed.
    for (auto signal : {&TDataSet::rowChanged, &TDataSet::refreshed, &TDataSet::opened, &TDataSet::closed})
        connect(&dm.qIntInvoices, signal, this, [this] { ShowNotes(); });
    connect(&dm.qIntInvoices, &TDataSet::rowUpdated, this, [this] { ShowNotes(); });
    RelayoutToolbar();
    ShowNotes();
}

TfrmIntInvoices::~TfrmIntInvoices()
{
    // The shared dataset goes back to every invoice.
    try {
        // The base version is called explicitly, so the filter controls are not touched. Any
        // exception is swallowed because a destructor must not throw.
        TIBGridForm::RemoveFilter();
    } catch (...) {
    }
}

void TfrmIntInvoices::ShowNotes()
{
    TDataSet &q = FDm.qIntInvoices;
    // A closed or empty dataset clears the memo, so no stale note stays after the last row goes.
    mComments->setPlainText(q.Active() && !q.IsEmpty() ? q.FieldByName(QStringLiteral("NOTES")).AsString() : QString());
}

void TfrmIntInvoices::ApplyIntFilter()
{
    const QVariant client = cbClient->KeyValue();
    // A null client key counts as no client (0), and then no display name is looked up.
    const int clientId = db::isNull(client) ? 0 : client.toInt();
    const QString name = clientId ? cbClient->DisplayTextOf(client) : QString();
    const TInvoiceFilter f = ForeignInvoiceFilter(eDatefrom->Date(), eDateto->Date(), clientId, name);
    // An empty filter clears the caption and removes the base filter through this class's
    // RemoveFilter, which also empties the controls.
    if (f.IsEmpty()) {
        ShowFilterCaption(QString());
        RemoveFilter();
    } else {
        SetFilter(f.text, f.caption, f.params);
    }
}

void TfrmIntInvoices::actnRefreshExecute()
{
    // The refresh builds the filter first, then reads the rows again.
    ApplyIntFilter();
    TIBGridForm::actnRefreshExecute();
}

void TfrmIntInvoices::RemoveFilter()
{
    // The dates and the client are emptied before the base removal, so a later ApplyIntFilter
    // builds an empty filter and the title goes back to BaseCaption.
    eDatefrom->SetDate(QDate());
    eDateto->SetDate(QDate());
    cbClient->SetKeyValue(QVariant());
    TIBGridForm::RemoveFilter();
    setWindowTitle(BaseCaption);
}

void TfrmIntInvoices::QuickButton(int kind)
{
    // QuickPeriod turns the kind and today's date into a from/to pair. Both boxes are set before a
    // single filter apply.
    const auto [from, to] = QuickPeriod(QuickPeriodKind(kind), Clock::today());
    eDatefrom->SetDate(from);
    eDateto->SetDate(to);
    ApplyIntFilter();
}

void TfrmIntInvoices::OpenEditor()
{
    // The caller has already put the shared row into insert or edit. The editor is owned here and
    // reads that row in OpenInvoice.
    std::unique_ptr<TfrmEditIntInvoice> editor(CreateChildForm<TfrmEditIntInvoice>(FDm));
    editor->SetDataSet(&FDm.qIntInvoices);
    editor->OpenInvoice();
    // A test hook can replace the modal run. Its return value is not used.
    if (ExecEditor)
        ExecEditor(editor.get());
    else
        editor->exec();
    // Anything the editor left in insert or edit, such as after a cancel, is dropped so the
    // dataset is browsing again before the reload.
    if (FDm.qIntInvoices.IsEditing())
        FDm.qIntInvoices.Cancel();
    // The editor is released before ReopenKeepPosition, so the list reloads with no editor bound
    // to the row.
    editor.reset();
    ReopenKeepPosition();
    ShowNotes();
}

void TfrmIntInvoices::actnInsertExecute()
{
    TIBGridForm::actnInsertExecute();
    OpenEditor();
}

void TfrmIntInvoices::actnEditExecute()
{
    // Editing a closed or empty list does nothing, so the editor never opens without a row.
    if (!FDm.qIntInvoices.Active() || FDm.qIntInvoices.IsEmpty())
        return;
    TIBGridForm::actnEditExecute();
    OpenEditor();
}

void TfrmIntInvoices::BeforeDeleteRow()
{
    // In the base delete's unit: the payments go with the row.
    DeleteIntInvoiceChildren(FDm, FDm.qIntInvoices.FieldByName(QStringLiteral("ID")).AsInteger());
}
