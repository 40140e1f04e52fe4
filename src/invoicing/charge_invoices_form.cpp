/*
 * Expense invoices: a list, an editor for one invoice, and two modal dialogs the editor opens for
 * its expense lines and its payments. The editor lends its qLines and qPayments datasets to the
 * dialogs, which post each child row and recalculate the invoice's sums in a unit of their own.
 * The invoice key FId is taken from the counter when the editor opens, so children are stored
 * under it before the header row exists. Prepare runs before a dialog and SaveRecord after it, and
 * a draft never saved has its children deleted on close.
 */
#include "invoicing/charge_invoices_form.h"

#include "db/db_value.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/formutils.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/business_utils.h"
#include "framework/text/clock.h"
#include "framework/text/format.h"
#include "framework/text/national_currency.h"
#include "invoicing/invoice_currency.h"
#include "invoicing/supplier_form_parts.h"
#include "invoicing/supplier_invoice_rules.h"
#include "invoicing/supplier_invoice_store.h"
#include "masterdata/masterdata_dm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <memory>

using namespace invoicing;
using namespace invoicing::parts;

namespace {

const QString TitleNew = QStringLiteral("Разходна фактура [добавяне]");
const QString TitleEdit = QStringLiteral("Разходна фактура [редакция]");
const QString LineTitleNew = QStringLiteral("Разход към разходна фактура [добавяне]");
const QString LineTitleEdit = QStringLiteral("Разход към разходна фактура [редакция]");
const QString PaymentTitleNew = QStringLiteral("Плащане към разходна фактура [добавяне]");
const QString PaymentTitleEdit = QStringLiteral("Плащане към разходна фактура [редакция]");
const QString NoChargesText = QStringLiteral("Към избрания товар няма направени разходи! Изберете друг!");
const QString DueFirstText = QStringLiteral("Преди да направите плащания, въведете стойност за плащане!");

QString Str(TDataSet &q, const char *f) { return q.FieldByName(QLatin1String(f)).AsString(); }
double Num(TDataSet &q, const char *f) { return q.FieldByName(QLatin1String(f)).AsFloat(); }
// Shorthands for a named field of a dataset, used by every dataset callback below.
TField &Fld(TDataSet &q, const char *f) { return q.FieldByName(QLatin1String(f)); }

// Auto-default is off so that a button receiving focus does not become the dialog's default and
// answer Enter.
QPushButton *Button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// The grids only show rows; every change goes through the buttons and dialogs.
TDataGrid *ReadOnlyGrid(QWidget *parent, const char *name, TDataSet *ds)
{
    auto *g = new TDataGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->SetDataSet(ds);
    g->SetReadOnly(true);
    g->SetRowSelect(true);
    return g;
}

}  // namespace

// ---------------------------------------------------------------------------
// The expense line dialog

TfrmEditChargeInvoiceDetails::TfrmEditChargeInvoiceDetails(QWidget *owner, TMasterDataDM &dm)
    : TfrmBaseDBEditForm(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmEditChargeInvoiceDetails"));
    setWindowTitle(LineTitleNew);
    // Both lists need a text column for their combo. CAPTION_D is a calculated field of up to 400
    // characters, filled by OnCalcFields from the row's columns.
    for (TDataSet *q : {&qLoaders, &qLoads}) {
        q->SetTransaction(&dm.IBTransaction);
        q->AddCalcField(QStringLiteral("CAPTION_D"), TFieldType::String, 400);
    }
    qLoaders.setObjectName(QStringLiteral("qLoaders"));
    qLoaders.SetSelectSQL(ChargeLoadersSql());
    // Builds each loader row's caption from its owner, countries, term date, currency and prices,
    // so the combo shows them on one line.
    qLoaders.OnCalcFields = [](TDataSet &q) {
        Fld(q, "CAPTION_D")
            .SetValue(ChargeLoaderCaption(Str(q, "OWNER_D"), Str(q, "LOAD_COUNTRY_D"), Str(q, "UNLOAD_COUNTRY_D"),
                                          Fld(q, "INVOICE_TERMDATE").AsDate(), Str(q, "CURRENCY_D"),
                                          Num(q, "CURRENCY_CHARGE_PRICE"), Num(q, "BGN_PRICE")));
    };
    qLoads.setObjectName(QStringLiteral("qLoads"));
    qLoads.SetSelectSQL(ChargeLoadsSql());
    qLoads.OnCalcFields = [](TDataSet &q) {
        Fld(q, "CAPTION_D")
            .SetValue(ChargeLoadCaption(Fld(q, "LOAD_NUMBER").AsInteger(), Str(q, "LOAD_COUNTRY_D"),
                                        Str(q, "UNLOAD_COUNTRY_D"), Num(q, "LOAD_GROSS_WEIGHT"),
                                        Str(q, "LOAD_DIMENSIONS"), Num(q, "LOAD_VOLUME"), Num(q, "LOAD_PACKAGE")));
    };

    auto *g = new QGridLayout(ClientArea());
    auto combo = [this](const char *name, TDataSet *source, const char *field) {
        auto *c = new TLookupComboBox(ClientArea());
        c->setObjectName(QLatin1String(name));
        c->SetListSource(source);
        c->SetListFields(QLatin1String(field));
        c->setMinimumWidth(760);
        return c;
    };
    cbRFQ = combo("cbRFQ", &dm.qRFQ, "RFQ_INFO_D");
    cbLoader = combo("cbLoader", &qLoaders, "CAPTION_D");
    cbLoad = combo("cbLoad", &qLoads, "CAPTION_D");
    eChargeDate = new TDateEdit(ClientArea());
    eChargeDate->setObjectName(QStringLiteral("eChargeDate"));
    eChargeDate->setMaximumWidth(130);
    eChargePrice = new QLineEdit(ClientArea());
    eChargePrice->setObjectName(QStringLiteral("eChargePrice"));
    eChargePrice->setReadOnly(true);
    eChargePrice->setFocusPolicy(Qt::NoFocus);
    eChargePrice->setMaximumWidth(130);
    // One labelled row per control, in the order the cascade fills them: request, loader, load,
    // date.
    int r = 0;
    for (auto [text, w] : std::initializer_list<std::pair<const char *, QWidget *>>{
             {"Сделка", cbRFQ}, {"Товародател", cbLoader}, {"Товар", cbLoad}, {"Дата", eChargeDate}}) {
        g->addWidget(new QLabel(QString::fromUtf8(text)), r, 0);
        g->addWidget(w, r++, 1);
    }
    // A null date gives today's currency unit until OpenLine relabels it with the invoice's date.
    lblChargePrice = new QLabel(WithNationalUnit(QStringLiteral("Сума"), QDate()), ClientArea());
    lblChargePrice->setObjectName(QStringLiteral("lblChargePrice"));
    g->addWidget(lblChargePrice, r, 0);
    g->addWidget(eChargePrice, r++, 1);
    g->setColumnStretch(1, 1);
    for (QWidget *w : std::initializer_list<QWidget *>{cbRFQ, cbLoader, cbLoad, eChargeDate})
        TintRequired(w);

    // The three combos write RFQ_ID, RFQ_ADDRESS_ID and RFQ_LOAD_ID. CHARGE_PRICE is not bound;
    // only LoadChanged writes it.
    Binder->BindLookup(cbRFQ, QStringLiteral("RFQ_ID"));
    Binder->BindLookup(cbLoader, QStringLiteral("RFQ_ADDRESS_ID"));
    Binder->BindLookup(cbLoad, QStringLiteral("RFQ_LOAD_ID"));
    Binder->BindDateEdit(eChargeDate, QStringLiteral("CHARGE_DATE"));
    // Each key change runs the next step of the cascade: a request reopens its loaders, a loader
    // its loads, and a load sets the amount.
    connect(cbRFQ, &TLookupComboBox::keyChanged, this, [this] { Guard([this] { RequestChanged(); }); });
    connect(cbLoader, &TLookupComboBox::keyChanged, this, [this] { Guard([this] { LoaderChanged(); }); });
    connect(cbLoad, &TLookupComboBox::keyChanged, this, [this] { Guard([this] { LoadChanged(); }); });
}

// Expects the dataset already in Insert or Edit, as RunLineDialog leaves it.
void TfrmEditChargeInvoiceDetails::OpenLine(int invoiceId, const QDate &invoiceDate)
{
    FInvoiceId = invoiceId;
    // A null invoice date means today, as in DocumentDate, so the amount and its caption use
    // today's currency.
    FInvoiceDate = invoiceDate.isValid() ? invoiceDate : Clock::today();
    lblChargePrice->setText(WithNationalUnit(QStringLiteral("Сума"), FInvoiceDate));
    TDataSet &q = *DataSet();
    if (q.State() == TDataSetState::Insert) {
        setWindowTitle(LineTitleNew);
        // The line key is taken before saving so that LoadChanged can leave this line out when it
        // looks for other lines holding the load.
        FLineId = FDm.GetCounterValue(ChargeLineCounter);
        Fld(q, "CRGINV_ID").SetValue(invoiceId);
        Fld(q, "CHARGE_DATE").SetValue(Clock::today());
    } else {
        setWindowTitle(LineTitleEdit);
        FLineId = Fld(q, "ID").AsInteger();
        // With keep set to true, the stored loader and load stay selected even when they are no
        // longer listed.
        OpenLoaders(true);
        OpenLoads(true);
    }
    ShowAmount();
    FocusField(cbRFQ);
}

void TfrmEditChargeInvoiceDetails::ShowAmount()
{
    TField &f = Fld(*DataSet(), "CHARGE_PRICE");
    // A null amount shows as empty rather than 0.00, so "no load chosen" reads differently from a
    // load of zero.
    eChargePrice->setText(f.IsNull() ? QString() : FormatMoney(f.AsFloat()));
}

void TfrmEditChargeInvoiceDetails::OpenLoaders(bool keep)
{
    TDataSet &q = *DataSet();
    // The list is closed first, so with no request the combo offers nothing.
    qLoaders.Close();
    if (Fld(q, "RFQ_ID").IsNull())
        return;
    qLoaders.ParamByName(QStringLiteral("RFQ")).SetValue(Fld(q, "RFQ_ID").Value());
    qLoaders.Open();
    // With keep false, a loader that is not among the new request's loaders is cleared.
    // LoaderChanged then clears the load and the amount.
    if (!keep && !Fld(q, "RFQ_ADDRESS_ID").IsNull() &&
        qLoaders.FindRow(QStringLiteral("ID"), {Fld(q, "RFQ_ADDRESS_ID").Value()}) < 0) {
        Fld(q, "RFQ_ADDRESS_ID").Clear();
        LoaderChanged();
    }
}

void TfrmEditChargeInvoiceDetails::OpenLoads(bool keep)
{
    TDataSet &q = *DataSet();
    qLoads.Close();
    // Loads need both keys; if either is missing the list stays closed.
    if (Fld(q, "RFQ_ADDRESS_ID").IsNull() || Fld(q, "RFQ_ID").IsNull())
        return;
    qLoads.ParamByName(QStringLiteral("ADDRESS_ID")).SetValue(Fld(q, "RFQ_ADDRESS_ID").Value());
    qLoads.ParamByName(QStringLiteral("RFQ")).SetValue(Fld(q, "RFQ_ID").Value());
    qLoads.Open();
    // The same clearing as in OpenLoaders, one level down: a stale load is cleared and LoadChanged
    // empties the amount.
    if (!keep && !Fld(q, "RFQ_LOAD_ID").IsNull() &&
        qLoads.FindRow(QStringLiteral("ID"), {Fld(q, "RFQ_LOAD_ID").Value()}) < 0) {
        Fld(q, "RFQ_LOAD_ID").Clear();
        LoadChanged();
    }
}

void TfrmEditChargeInvoiceDetails::RequestChanged()
{
    TDataSet &q = *DataSet();
    // Without a request, everything under it is cleared through the same cascade.
    if (Fld(q, "RFQ_ID").IsNull()) {
        qLoaders.Close();
        Fld(q, "RFQ_ADDRESS_ID").Clear();
        LoaderChanged();
        return;
    }
    OpenLoaders(false);
}

void TfrmEditChargeInvoiceDetails::LoaderChanged()
{
    TDataSet &q = *DataSet();
    if (Fld(q, "RFQ_ADDRESS_ID").IsNull()) {
        qLoads.Close();
        Fld(q, "RFQ_LOAD_ID").Clear();
        LoadChanged();
        return;
    }
    OpenLoads(false);
}

// Returns false when the chosen load is refused and cleared; SaveLine relies on this to stop
// saving.
bool TfrmEditChargeInvoiceDetails::LoadChanged()
{
    TDataSet &q = *DataSet();
    // A refused load clears both the key and the amount and puts the focus back on the load combo.
    auto refuse = [&] {
        Fld(q, "RFQ_LOAD_ID").Clear();
        Fld(q, "CHARGE_PRICE").Clear();
        ShowAmount();
        FocusField(cbLoad);
        return false;
    };
    // Clearing the load is not a refusal: it only empties the amount.
    if (Fld(q, "RFQ_LOAD_ID").IsNull()) {
        Fld(q, "CHARGE_PRICE").Clear();
        ShowAmount();
        return true;
    }
    const int load = Fld(q, "RFQ_LOAD_ID").AsInteger();
    // The charges are in the national currency of their request's date.
    const QDate requestDate = FDm.QueryValue(Format("select RFQ_DATE from RFQ where ID = %d", Fld(q, "RFQ_ID").AsInteger())).toDate();
    // A request dated 2025 with charges of 195.58 leva, on an invoice dated 2026, gives 195.58 /
    // 1.95583 = 99.996, which rounds to 100.00 euro.
    const double total = ToNational(LoadChargeTotal(FDm, load), requestDate.isValid() ? requestDate : FInvoiceDate,
                                    FInvoiceDate);
    // Comparing whole cents treats a total under half a cent as no charges.
    if (MoneyCents(total) == 0) {
        CyrMessageDlg(NoChargesText, mtWarning, {mbOK});
        return refuse();
    }
    // FLineId is passed so that, when a line is edited, its own stored row does not count as
    // another line.
    if (OtherChargeLinesOfLoad(FDm, load, FLineId) > 0)
        return refuse();  // on another line: cleared without a word
    Fld(q, "CHARGE_PRICE").SetValue(total);
    ShowAmount();
    return true;
}

// The fields are checked in the order of the form; the first empty one shows its message and takes
// the focus.
bool TfrmEditChargeInvoiceDetails::Validate()
{
    TDataSet &q = *DataSet();
    const std::pair<const char *, std::pair<QString, QWidget *>> checks[] = {
        {"RFQ_ID", {ChooseDealText, cbRFQ}},
        {"RFQ_ADDRESS_ID", {QStringLiteral("Моля, изберете товародател!"), cbLoader}},
        {"RFQ_LOAD_ID", {QStringLiteral("Моля, изберете товар!"), cbLoad}},
        {"CHARGE_DATE", {PaymentDateText, eChargeDate}},
    };
    for (const auto &[field, what] : checks) {
        if (Fld(q, field).IsNull()) {
            CyrMessageDlg(what.first, mtError, {mbOK});
            FocusField(what.second);
            return false;
        }
    }
    return true;
}

bool TfrmEditChargeInvoiceDetails::SaveLine()
{
    TDataSet &q = *DataSet();
    try {
        // Writes the controls into the fields. A conversion error is shown and the dialog stays
        // open.
        Binder->UpdateRecord();
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
    if (!Validate())
        return false;
    // The load is checked again: another line may have taken it meanwhile.
    if (!LoadChanged()) {
        // LoadChanged has cleared the load, so this second Validate reports the missing load and
        // focuses its combo.
        Validate();
        return false;
    }
    try {
        FDm.RunInUnit(
            [&] {
                // The line key and the invoice key are filled only when empty, so an edited line
                // keeps its own.
                if (Fld(q, "ID").IsNull())
                    Fld(q, "ID").SetValue(FLineId);
                if (Fld(q, "CRGINV_ID").IsNull())
                    Fld(q, "CRGINV_ID").SetValue(FInvoiceId);
                q.Post();
                // The invoice's sums are recalculated in the same unit as the line's post, so they
                // cannot disagree with the stored lines.
                RecalcChargeInvoiceSums(FDm, FInvoiceId);
            },
            {&q});
    } catch (...) {
        // The failed post may have changed the fields, so the controls are reloaded from them
        // before the error shows.
        Binder->LoadControls();
        HandleException(std::current_exception());
        return false;
    }
    // Only a successful save closes with mrOk; RunLineDialog cancels whatever is left in edit.
    SetModalResult(mrOk);
    return true;
}

void TfrmEditChargeInvoiceDetails::btnOkClick() { SaveLine(); }

// ---------------------------------------------------------------------------
// The payment dialog

TfrmCrgInvPmts::TfrmCrgInvPmts(QWidget *owner, TMasterDataDM &dm) : TfrmBaseDBEditForm(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmCrgInvPmts"));
    setWindowTitle(PaymentTitleNew);
    auto *g = new QGridLayout(ClientArea());
    ePmtDate = new TDateEdit(ClientArea());
    ePmtDate->setObjectName(QStringLiteral("ePmtDate"));
    ePmtSum = MoneyEdit(ClientArea(), "ePmtSum");
    g->addWidget(new QLabel(QStringLiteral("Дата")), 0, 0);
    g->addWidget(ePmtDate, 0, 1);
    // Labelled with today's unit until RunPaymentDialog sets the unit of the invoice date.
    lblPmtSum = new QLabel(WithNationalUnit(QStringLiteral("Сума"), QDate()), ClientArea());
    lblPmtSum->setObjectName(QStringLiteral("lblPmtSum"));
    lblPmtSum->setBuddy(ePmtSum);
    g->addWidget(lblPmtSum, 1, 0);
    g->addWidget(ePmtSum, 1, 1);
    g->setColumnStretch(2, 1);
    TintRequired(ePmtDate);
    TintRequired(ePmtSum);
    setMinimumWidth(300);
}

// amount is the remaining sum for a new payment and the invoice's due for an edited one, as the
// editor passes them.
void TfrmCrgInvPmts::OpenPayment(int invoiceId, double amount)
{
    FInvoiceId = invoiceId;
    TDataSet &q = *DataSet();
    if (q.State() == TDataSetState::Insert) {
        // The new payment's key is taken at once; SavePayment takes another only if this one is
        // null.
        Fld(q, "ID").SetValue(FDm.GetCounterValue(ChargePaymentCounter));
        FRemaining = amount;
        ePmtDate->SetDate(Clock::today());
        ePmtSum->setText(FormatMoney(amount));
    } else {
        // For an edited payment, the allowed maximum comes from the due and from ChargePaymentsSum
        // called with this payment's ID.
        FRemaining = PaymentRemaining(amount, ChargePaymentsSum(FDm, invoiceId, Fld(q, "ID").AsInteger()));
        ePmtDate->SetDate(Fld(q, "PDATE").AsDate());
        ePmtSum->setText(FormatMoney(Num(q, "PRICE")));
    }
    // The amount is what is typed most: it starts selected.
    FocusField(ePmtSum);
    ePmtSum->selectAll();
}

bool TfrmCrgInvPmts::SavePayment()
{
    // CheckedPayment checks the date and the amount against FRemaining. It gives the amount to
    // store, or nothing when a check fails.
    const std::optional<double> amount = CheckedPayment(ePmtDate, ePmtSum, FRemaining);
    if (!amount)
        return false;
    TDataSet &q = *DataSet();
    try {
        FDm.RunInUnit(
            [&] {
                if (Fld(q, "ID").IsNull())
                    Fld(q, "ID").SetValue(FDm.GetCounterValue(ChargePaymentCounter));
                if (Fld(q, "CRGINV_ID").IsNull())
                    Fld(q, "CRGINV_ID").SetValue(FInvoiceId);
                // The date and the amount come from the controls, not from a binder: this dialog
                // binds no fields.
                Fld(q, "PDATE").SetValue(ePmtDate->Date());
                Fld(q, "PRICE").SetValue(*amount);
                q.Post();
                // Recalculated in the payment's own unit, as for lines.
                RecalcChargeInvoiceSums(FDm, FInvoiceId);
            },
            {&q});
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
    SetModalResult(mrOk);
    return true;
}

void TfrmCrgInvPmts::btnOkClick() { SavePayment(); }

// ---------------------------------------------------------------------------
// The editor

TfrmEditChargeInvoice::TfrmEditChargeInvoice(QWidget *owner, TMasterDataDM &dm) : TfrmBaseDBEditForm(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmEditChargeInvoice"));
    setWindowTitle(TitleNew);
    resize(900, 680);

    // Not children of the form: lines and payments are never posted with the
    // record, each has its dialog and its own unit.
    for (TDataSet *q : {&qLines, &qPayments, &qLineLoader, &qLineLoad})
        q->SetTransaction(&dm.IBTransaction);
    qLines.setObjectName(QStringLiteral("qLines"));
    // The lines of this invoice, selected by CRGINVOICE_ID, which OpenRecord sets to FId. Modify
    // and delete address the row by its old ID.
    qLines.SetSelectSQL(QStringLiteral("select * from CRGINV_DETAILS where CRGINV_ID = :CRGINVOICE_ID Order by ID"));
    qLines.SetInsertSQL(QStringLiteral("insert into CRGINV_DETAILS (ID, CRGINV_ID, RFQ_ID, RFQ_ADDRESS_ID, RFQ_LOAD_ID, "
                                       "CHARGE_DATE, CHARGE_PRICE) values (:ID, :CRGINV_ID, :RFQ_ID, :RFQ_ADDRESS_ID, "
                                       ":RFQ_LOAD_ID, :CHARGE_DATE, :CHARGE_PRICE)"));
    qLines.SetModifySQL(QStringLiteral("update CRGINV_DETAILS set RFQ_ID = :RFQ_ID, RFQ_ADDRESS_ID = :RFQ_ADDRESS_ID, "
                                       "RFQ_LOAD_ID = :RFQ_LOAD_ID, CHARGE_DATE = :CHARGE_DATE, CHARGE_PRICE = "
                                       ":CHARGE_PRICE where ID = :OLD_ID"));
    qLines.SetDeleteSQL(QStringLiteral("delete from CRGINV_DETAILS where ID = :OLD_ID"));
    qLines.SetRefreshSQL(QStringLiteral("select * from CRGINV_DETAILS where ID = :ID"));
    qPayments.setObjectName(QStringLiteral("qPayments"));
    // Payments are selected by CI_ID; only the date and the amount of a stored payment can change.
    qPayments.SetSelectSQL(QStringLiteral("Select * from CRGINV_PMTS where CRGINV_ID = :CI_ID Order by ID"));
    qPayments.SetInsertSQL(QStringLiteral("insert into CRGINV_PMTS (ID, CRGINV_ID, PDATE, PRICE) values (:ID, "
                                          ":CRGINV_ID, :PDATE, :PRICE)"));
    qPayments.SetModifySQL(
        QStringLiteral("update CRGINV_PMTS set PDATE = :PDATE, PRICE = :PRICE where ID = :OLD_ID"));
    qPayments.SetDeleteSQL(QStringLiteral("delete from CRGINV_PMTS where ID = :OLD_ID"));
    qPayments.SetRefreshSQL(QStringLiteral("select * from CRGINV_PMTS where ID = :ID"));
    // qLineLoader and qLineLoad show the loader and the load of the current line; FollowLine
    // reopens them.
    qLineLoader.setObjectName(QStringLiteral("qLineLoader"));
    qLineLoader.SetSelectSQL(ChargeLoaderByKeySql());
    qLineLoad.setObjectName(QStringLiteral("qLineLoad"));
    qLineLoad.SetSelectSQL(ChargeLoadByKeySql());

    auto *outer = new QVBoxLayout(ClientArea());
    outer->setContentsMargins(6, 6, 6, 2);
    auto *head = new QGridLayout;
    outer->addLayout(head);
    eInvoiceNo = new QLineEdit(ClientArea());
    eInvoiceNo->setObjectName(QStringLiteral("eInvoiceNo"));
    eInvoiceNo->setMaxLength(25);
    eInvoiceNo->setMaximumWidth(200);
    SetNumbersOnly(eInvoiceNo);
    eInvoiceDate = new TDateEdit(ClientArea());
    eInvoiceDate->setObjectName(QStringLiteral("eInvoiceDate"));
    eInvoiceDate->setMaximumWidth(130);
    auto readOnly = [this](const char *name) {
        auto *e = new QLineEdit(ClientArea());
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setMaximumWidth(130);
        return e;
    };
    // Due and paid are read-only. They are filled only from the lines and payments, through
    // TakeSums, ShowSums and the refresh after a save.
    ePayDue = readOnly("ePayDue");
    ePrice = readOnly("ePrice");
    lblPayDue = new QLabel(ClientArea());
    lblPayDue->setObjectName(QStringLiteral("lblPayDue"));
    lblPrice = new QLabel(ClientArea());
    lblPrice->setObjectName(QStringLiteral("lblPrice"));
    int c = 0;
    // Label and control pairs side by side in one header row; the stretch after them keeps them to
    // the left.
    for (auto [label, w] : std::initializer_list<std::pair<QLabel *, QWidget *>>{
             {new QLabel(QStringLiteral("Фактура №"), ClientArea()), eInvoiceNo},
             {new QLabel(QStringLiteral("Дата"), ClientArea()), eInvoiceDate},
             {lblPayDue, ePayDue},
             {lblPrice, ePrice}}) {
        head->addWidget(label, 0, c++);
        head->addWidget(w, 0, c++);
    }
    head->setColumnStretch(c, 1);

    // One titled grid with up to three buttons on its bar. Null buttons are skipped, so the two
    // detail grids get only a caption.
    auto section = [this](const QString &title, TDataGrid *grid, QPushButton *a, QPushButton *e, QPushButton *d) {
        auto *w = new QWidget;
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 4, 0, 0);
        auto *bar = new QHBoxLayout;
        auto *caption = new QLabel(title);
        QFont f = caption->font();
        f.setBold(true);
        caption->setFont(f);
        bar->addWidget(caption);
        bar->addStretch(1);
        for (QPushButton *b : {a, e, d})
            if (b)
                bar->addWidget(b);
        l->addLayout(bar);
        l->addWidget(grid, 1);
        return w;
    };
    btnLineAdd = Button(ClientArea(), "btnLineAdd", QStringLiteral("Нов разход"));
    btnLineEdit = Button(ClientArea(), "btnLineEdit", QStringLiteral("Редакция"));
    btnLineDel = Button(ClientArea(), "btnLineDel", QStringLiteral("Изтриване"));
    btnPmtAdd = Button(ClientArea(), "btnPmtAdd", QStringLiteral("Ново плащане"));
    btnPmtEdit = Button(ClientArea(), "btnPmtEdit", QStringLiteral("Редакция"));
    btnPmtDel = Button(ClientArea(), "btnPmtDel", QStringLiteral("Изтриване"));
    gridLines = ReadOnlyGrid(ClientArea(), "gridLines", &qLines);
    AddColumn(gridLines, QStringLiteral("RFQ_ID"), QStringLiteral("Заявка"), 220, QString(), &dm.qRFQ,
              QStringLiteral("RFQ_NO_DATE_D"));
    AddColumn(gridLines, QStringLiteral("CHARGE_DATE"), QStringLiteral("Дата"), 100, DateFormat);
    AddColumn(gridLines, QStringLiteral("CHARGE_PRICE"), QStringLiteral("Сума"), 110, QStringLiteral("0.00"));
    gridLoader = ReadOnlyGrid(ClientArea(), "gridLoader", &qLineLoader);
    AddColumn(gridLoader, QStringLiteral("OWNER_D"), QStringLiteral("Товародател"), 200);
    AddColumn(gridLoader, QStringLiteral("LOAD_COUNTRY_D"), QStringLiteral("Държ. от"), 100);
    AddColumn(gridLoader, QStringLiteral("UNLOAD_COUNTRY_D"), QStringLiteral("Държ. до"), 100);
    AddColumn(gridLoader, QStringLiteral("INVOICE_TERMDATE"), QStringLiteral("Падеж"), 90, DateFormat);
    AddColumn(gridLoader, QStringLiteral("CURRENCY_D"), QStringLiteral("Валута"), 60);
    AddColumn(gridLoader, QStringLiteral("CURRENCY_CHARGE_PRICE"), QStringLiteral("Валута ст-ст"), 100,
              QStringLiteral("0.00"));
    AddColumn(gridLoader, QStringLiteral("BGN_PRICE"), QStringLiteral("Навло"), 100, QStringLiteral("0.00"));
    gridLoad = ReadOnlyGrid(ClientArea(), "gridLoad", &qLineLoad);
    AddColumn(gridLoad, QStringLiteral("LOAD_NUMBER"), QStringLiteral("№"), 50);
    AddColumn(gridLoad, QStringLiteral("LOAD_COUNTRY_D"), QStringLiteral("Държ. от"), 70);
    AddColumn(gridLoad, QStringLiteral("UNLOAD_COUNTRY_D"), QStringLiteral("Държ. до"), 70);
    AddColumn(gridLoad, QStringLiteral("LOAD_GROSS_WEIGHT"), QStringLiteral("Бр. тегло"), 90, QStringLiteral("0.00"));
    AddColumn(gridLoad, QStringLiteral("LOAD_DIMENSIONS"), QStringLiteral("Размери"), 120);
    AddColumn(gridLoad, QStringLiteral("LOAD_VOLUME"), QStringLiteral("Обем"), 80, QStringLiteral("0.00"));
    AddColumn(gridLoad, QStringLiteral("LOAD_PACKAGE"), QStringLiteral("Бр."), 70, QStringLiteral("0.00"));
    gridPayments = ReadOnlyGrid(ClientArea(), "gridPayments", &qPayments);
    AddColumn(gridPayments, QStringLiteral("PDATE"), QStringLiteral("Дата"), 110, DateFormat);
    AddColumn(gridPayments, QStringLiteral("PRICE"), QStringLiteral("Сума"), 120, QStringLiteral("0.00"));

    auto *split = new QSplitter(Qt::Vertical, ClientArea());
    split->setObjectName(QStringLiteral("splitGrids"));
    split->addWidget(section(QStringLiteral("Разходи"), gridLines, btnLineAdd, btnLineEdit, btnLineDel));
    split->addWidget(section(QStringLiteral("  Товародател"), gridLoader, nullptr, nullptr, nullptr));
    split->addWidget(section(QStringLiteral("  Товар"), gridLoad, nullptr, nullptr, nullptr));
    split->addWidget(section(QStringLiteral("Платено"), gridPayments, btnPmtAdd, btnPmtEdit, btnPmtDel));
    // Initial heights of the four sections, from the top: lines, loader, load, payments.
    split->setSizes({200, 80, 80, 160});
    outer->addWidget(split, 1);

    for (QWidget *w : std::initializer_list<QWidget *>{eInvoiceNo, eInvoiceDate, ePayDue})
        TintRequired(w);
    // Only the number and the date are bound; ShowSums shows the sums from the fields.
    Binder->BindEdit(eInvoiceNo, QStringLiteral("INVOICE_NO"));
    Binder->BindDateEdit(eInvoiceDate, QStringLiteral("INVOICE_DATE"));

    connect(btnLineAdd, &QPushButton::clicked, this, [this] { Guard([this] { AddLine(); }); });
    connect(btnLineEdit, &QPushButton::clicked, this, [this] { Guard([this] { EditLine(); }); });
    connect(btnLineDel, &QPushButton::clicked, this, [this] { Guard([this] { DeleteLine(); }); });
    connect(btnPmtAdd, &QPushButton::clicked, this, [this] { Guard([this] { AddPayment(); }); });
    connect(btnPmtEdit, &QPushButton::clicked, this, [this] { Guard([this] { EditPayment(); }); });
    connect(btnPmtDel, &QPushButton::clicked, this, [this] { Guard([this] { DeletePayment(); }); });
    // A double click on a line, or on either of its detail grids, edits the current line.
    for (TDataGrid *g : {gridLines, gridLoader, gridLoad})
        connect(g, &TDataGrid::rowDoubleClicked, this, [this] { Guard([this] { EditLine(); }); });
    connect(gridPayments, &TDataGrid::rowDoubleClicked, this, [this] { Guard([this] { EditPayment(); }); });
    // The detail grids follow the current line whenever qLines moves, refreshes, opens, closes or
    // updates a row.
    for (auto signal : {&TDataSet::rowChanged, &TDataSet::refreshed, &TDataSet::opened, &TDataSet::closed})
        connect(&qLines, signal, this, [this] { Guard([this] { FollowLine(); }); });
    connect(&qLines, &TDataSet::rowUpdated, this, [this] { Guard([this] { FollowLine(); }); });
    // After the binder has written the new date.
    connect(eInvoiceDate, &TDateEdit::dateChanged, this, [this] { Guard([this] { DateChanged(); }); });
    // With no dataset yet, DocumentDate gives today, so the captions show today's unit until
    // OpenRecord runs.
    ShowCurrency();
}

QDate TfrmEditChargeInvoice::DocumentDate() const
{
    // DataSet() may be null while the form is being built. In that case, or when INVOICE_DATE is
    // empty, the date is today.
    const QDate d = DataSet() ? Fld(*DataSet(), "INVOICE_DATE").AsDate() : QDate();
    return d.isValid() ? d : Clock::today();
}

bool TfrmEditChargeInvoice::HasLinesOrPayments() const
{
    // A closed list counts as empty.
    return (qLines.Active() && !qLines.IsEmpty()) || (qPayments.Active() && !qPayments.IsEmpty());
}

void TfrmEditChargeInvoice::ShowCurrency()
{
    const QDate date = DocumentDate();
    lblPayDue->setText(WithNationalUnit(QStringLiteral("Дължимо"), date));
    lblPrice->setText(WithNationalUnit(QStringLiteral("Платено"), date));
    // Only the two amount columns change their title; a column that is not found is left alone.
    for (auto [grid, field] : std::initializer_list<std::pair<TDataGrid *, const char *>>{
             {gridLines, "CHARGE_PRICE"}, {gridPayments, "PRICE"}}) {
        const int i = grid->FindColumn(QLatin1String(field));
        if (i >= 0) {
            grid->Column(i).Title = WithNationalUnit(QStringLiteral("Сума"), date);
            grid->ColumnsChanged();
        }
    }
}

bool TfrmEditChargeInvoice::DateChanged()
{
    TDataSet &q = *DataSet();
    // FDocDate is the last accepted date, so a move is judged from there and not from the stored
    // row.
    const QDate now = DocumentDate();
    const QString refusal = DateMoveRefusal(FDocDate, now, HasLinesOrPayments());
    // On refusal the old date is written back (entering Edit if the row is not in it), the
    // controls are reloaded and the message is shown. Moving from 30.12.2025 to 05.01.2026 with
    // one line is refused.
    if (!refusal.isEmpty()) {
        if (!q.IsEditing())
            q.Edit();
        Fld(q, "INVOICE_DATE").SetValue(FDocDate);
        Binder->LoadControls();
        CyrMessageDlg(refusal, mtError, {mbOK});
        FocusField(eInvoiceDate);
        return false;
    }
    FDocDate = now;
    ShowCurrency();
    return true;
}

// OpenRecord replaced the dataset's AfterPost with a hook that captures this form. The previous
// hook is restored so that the list's dataset does not call into a destroyed form.
TfrmEditChargeInvoice::~TfrmEditChargeInvoice()
{
    if (DataSet())
        DataSet()->AfterPost = FPrevAfterPost;
}

void TfrmEditChargeInvoice::FollowLine()
{
    // With no stored current line (the list closed or empty, or a line being inserted), both
    // detail grids stay closed.
    if (!qLines.Active() || qLines.IsEmpty() || qLines.State() == TDataSetState::Insert) {
        qLineLoader.Close();
        qLineLoad.Close();
        return;
    }
    qLineLoader.Close();
    // The loader is found by request and address, the load by its own key.
    qLineLoader.ParamByName(QStringLiteral("RFQ")).SetValue(Fld(qLines, "RFQ_ID").Value());
    qLineLoader.ParamByName(QStringLiteral("ADDRESS_ID")).SetValue(Fld(qLines, "RFQ_ADDRESS_ID").Value());
    qLineLoader.Open();
    qLineLoad.Close();
    qLineLoad.ParamByName(QStringLiteral("LOAD_ID")).SetValue(Fld(qLines, "RFQ_LOAD_ID").Value());
    qLineLoad.Open();
}

void TfrmEditChargeInvoice::OpenRecord()
{
    TDataSet &q = *DataSet();
    // The sums follow the record's own save too (lines and payments may be
    // stored under the key before the row exists).
    FPrevAfterPost = q.AfterPost;
    // The previous hook, the list's notification, is captured by value and still runs after the
    // sums for FId are recalculated.
    q.AfterPost = [this, prev = FPrevAfterPost](TDataSet &ds) {
        RecalcChargeInvoiceSums(FDm, FId);
        if (prev)
            prev(ds);
    };
    // A row in Insert, or one without an ID, is new.
    const bool isNew = q.State() == TDataSetState::Insert || Fld(q, "ID").IsNull();
    if (isNew) {
        setWindowTitle(TitleNew);
        // The new key is reserved at once, because lines and payments are stored under it before
        // the row itself.
        FId = FDm.GetCounterValue(ChargeInvoiceCounter);
        FStored = false;
        // A new row gets zero sums, so the due check in Validate passes and the fields show 0.00.
        Fld(q, "PAY_DUE").SetValue(0.0);
        Fld(q, "PRICE").SetValue(0.0);
    } else {
        setWindowTitle(TitleEdit);
        FId = Fld(q, "ID").AsInteger();
        FStored = true;
    }
    // Reopened under FId: a new invoice shows empty lists, a stored one its own rows.
    FDm.SetParamAndReopen(qLines, QStringLiteral("CRGINVOICE_ID"), FId);
    FDm.SetParamAndReopen(qPayments, QStringLiteral("CI_ID"), FId);
    // The starting point from which DateChanged measures moves.
    FDocDate = DocumentDate();
    ShowSums();
    ShowCurrency();
    FocusField(eInvoiceNo);
}

void TfrmEditChargeInvoice::ShowSums()
{
    TDataSet &q = *DataSet();
    ePayDue->setText(FormatMoney(Num(q, "PAY_DUE")));
    ePrice->setText(FormatMoney(Num(q, "PRICE")));
    const bool lines = qLines.Active() && !qLines.IsEmpty();
    const bool pays = qPayments.Active() && !qPayments.IsEmpty();
    // Edit and delete are enabled only when there is a row to act on.
    btnLineEdit->setEnabled(lines);
    btnLineDel->setEnabled(lines);
    btnPmtEdit->setEnabled(pays);
    btnPmtDel->setEnabled(pays);
}

void TfrmEditChargeInvoice::TakeSums()
{
    // The sums as the lines and payments give them, into the row being
    // edited; the row's save never writes them back.
    TDataSet &q = *DataSet();
    if (!q.IsEditing())
        q.Edit();
    // Read from the lines and payments the dialogs have already committed, and rounded like every
    // money figure.
    Fld(q, "PAY_DUE").SetValue(roundx2(ChargeLinesSum(FDm, FId)));
    Fld(q, "PRICE").SetValue(roundx2(ChargePaymentsSum(FDm, FId)));
    ShowSums();
}

// Shows the message and moves the focus only on failure. control may be null when no control shows
// the field.
bool TfrmEditChargeInvoice::Check(bool ok, const QString &message, QWidget *control)
{
    if (ok)
        return true;
    CyrMessageDlg(message, mtError, {mbOK});
    if (control)
        FocusField(control);
    return false;
}

bool TfrmEditChargeInvoice::Validate()
{
    TDataSet &q = *DataSet();
    // && stops at the first failed check, so only one message appears.
    return Check(!Str(q, "INVOICE_NO").trimmed().isEmpty(),
                 QStringLiteral("Моля, попълнете номер на фактура/платежен документ!"), eInvoiceNo) &&
           Check(!Fld(q, "INVOICE_DATE").IsNull(), QStringLiteral("Моля, попълнете дата от платежния документ!"),
                 eInvoiceDate) &&
           Check(!Fld(q, "PAY_DUE").IsNull(), DueAmountText, nullptr);
}

bool TfrmEditChargeInvoice::Prepare()
{
    try {
        // The fields are refreshed from the controls before any check.
        Binder->UpdateRecord();
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
    if (!Validate())
        return false;
    TDataSet &q = *DataSet();
    // A document with lines or payments keeps the currency of its date.
    if (FStored && HasLinesOrPayments()) {
        // The stored date is read from the database, because the row in edit already holds the new
        // one.
        const QDate stored = FDm.QueryValue(Format("select INVOICE_DATE from CHARGE_INVOICES where ID = %d", FId)).toDate();
        const QString refusal = DateMoveRefusal(stored, DocumentDate(), true);
        if (!refusal.isEmpty()) {
            // The stored date is restored to the field, to FDocDate and to the captions before the
            // refusal shows.
            Fld(q, "INVOICE_DATE").SetValue(stored);
            FDocDate = stored;
            Binder->LoadControls();
            ShowCurrency();
            return Check(false, refusal, eInvoiceDate);
        }
    }
    // Filled here so that a new row posts under the key its children already use.
    if (Fld(q, "ID").IsNull())
        Fld(q, "ID").SetValue(FId);
    return true;
}

bool TfrmEditChargeInvoice::SaveRecord(bool close)
{
    if (!Prepare())
        return false;
    TDataSet &q = *DataSet();
    try {
        FDm.RunInUnit([&] { q.Post(); }, {&q});  // AfterPost keeps the sums in this unit
    } catch (...) {
        Binder->LoadControls();
        HandleException(std::current_exception());
        return false;
    }
    FStored = true;
    if (close) {
        SetModalResult(mrOk);
        return true;
    }
    // The modify statement never writes the sums, so the row is reread to show the ones AfterPost
    // recalculated, then put back in Edit to keep the editor open.
    q.RefreshRecord();
    q.Edit();
    setWindowTitle(TitleEdit);
    ShowSums();
    return true;
}

void TfrmEditChargeInvoice::btnOkClick() { SaveRecord(true); }

bool TfrmEditChargeInvoice::CloseQuery(int Result)
{
    if (!TfrmBaseDBEditForm::CloseQuery(Result))
        return false;
    // Only when the form closes without OK and the row was never posted.
    if (Result != mrOk && !FStored)
        DeleteChargeInvoiceChildren(FDm, FId);  // a draft leaves nothing under its key
    return true;
}

void TfrmEditChargeInvoice::RunLineDialog(bool isNew)
{
    std::unique_ptr<TfrmEditChargeInvoiceDetails> dialog(CreateChildForm<TfrmEditChargeInvoiceDetails>(FDm));
    // Append puts qLines in Insert, which is how OpenLine tells a new line from an edited one.
    if (isNew)
        qLines.Append();
    else
        qLines.Edit();
    dialog->SetDataSet(&qLines);
    dialog->OpenLine(FId, DocumentDate());
    RunModal(dialog.get(), ExecDialog);
    // Whatever the dialog did not post, on Cancel or after a failed save, is cancelled here before
    // the detail grids reopen.
    if (qLines.IsEditing())
        qLines.Cancel();
    dialog.reset();
    FollowLine();
}

void TfrmEditChargeInvoice::RunPaymentDialog(bool isNew, double amount)
{
    std::unique_ptr<TfrmCrgInvPmts> dialog(CreateChildForm<TfrmCrgInvPmts>(FDm));
    dialog->setWindowTitle(isNew ? PaymentTitleNew : PaymentTitleEdit);
    if (isNew)
        qPayments.Append();
    else
        qPayments.Edit();
    dialog->SetDataSet(&qPayments);
    // The caption follows the invoice date, not today.
    dialog->lblPmtSum->setText(WithNationalUnit(QStringLiteral("Сума"), DocumentDate()));
    dialog->OpenPayment(FId, amount);
    RunModal(dialog.get(), ExecDialog);
    if (qPayments.IsEditing())
        qPayments.Cancel();
    dialog.reset();
    // Due and paid are reread after any change to the payments.
    TakeSums();
}

void TfrmEditChargeInvoice::AddLine()
{
    // Prepare runs first so that the header's fields are valid and its ID is set before a line is
    // stored under FId. The header is saved afterwards whatever the dialog returned.
    if (!Prepare())
        return;
    RunLineDialog(true);
    SaveRecord(false);
}

void TfrmEditChargeInvoice::EditLine()
{
    // Nothing to edit without a current line.
    if (!qLines.Active() || qLines.IsEmpty() || !Prepare())
        return;
    RunLineDialog(false);
    SaveRecord(false);
}

void TfrmEditChargeInvoice::DeleteLine()
{
    if (!qLines.Active() || qLines.IsEmpty())
        return;
    if (CyrMessageDlg(ConfirmDeleteText, mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // The delete and the recalculation share one unit, as in the dialogs.
    FDm.RunInUnit(
        [&] {
            qLines.Delete();
            RecalcChargeInvoiceSums(FDm, FId);
        },
        {&qLines});
    // The new sums go into the row, which is then saved and kept open.
    TakeSums();
    SaveRecord(false);
}

void TfrmEditChargeInvoice::AddPayment()
{
    // The sums are refreshed first, so the checks below see the current lines and payments.
    TakeSums();
    TDataSet &q = *DataSet();
    const double due = Num(q, "PAY_DUE");
    const double paid = Num(q, "PRICE");
    // A due under half a cent rounds to 0 cents and counts as no due.
    if (MoneyCents(due) == 0) {
        CyrMessageDlg(DueFirstText, mtError, {mbOK});
        return;
    }
    if (IsAllPaid(due, paid)) {
        CyrMessageDlg(AllPaidText, mtInformation, {mbOK});
        return;
    }
    if (!Prepare())
        return;
    // A new payment is offered what PaymentRemaining gives for the due and the paid sums.
    RunPaymentDialog(true, PaymentRemaining(due, paid));
}

void TfrmEditChargeInvoice::EditPayment()
{
    if (!qPayments.Active() || qPayments.IsEmpty())
        return;
    TakeSums();
    if (!Prepare())
        return;
    // An edited payment receives the due; OpenPayment works out its own limit from it.
    RunPaymentDialog(false, Num(*DataSet(), "PAY_DUE"));
}

void TfrmEditChargeInvoice::DeletePayment()
{
    if (!qPayments.Active() || qPayments.IsEmpty())
        return;
    if (CyrMessageDlg(ConfirmDeleteText, mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    FDm.RunInUnit(
        [&] {
            qPayments.Delete();
            RecalcChargeInvoiceSums(FDm, FId);
        },
        {&qPayments});
    TakeSums();
    SaveRecord(false);
}

// ---------------------------------------------------------------------------
// The list

TfrmChargeInvoices::TfrmChargeInvoices(QWidget *owner, TMasterDataDM &dm) : TIBGridForm(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmChargeInvoices"));
    ListName = QStringLiteral("CHARGE_INVOICES");
    setWindowTitle(QStringLiteral("Разходни фактури"));
    BaseCaption = QStringLiteral("Разходни фактури");
    HasLists = false;
    resize(640, 520);

    TDataSet &q = qChargeInvoices;
    // The list owns the dataset; editors borrow it through SetDataSet.
    q.setParent(this);
    q.setObjectName(QStringLiteral("qChargeInvoices"));
    q.SetTransaction(&dm.IBTransaction);
    q.SetSelectSQL(QStringLiteral("select * from CHARGE_INVOICES where (1=1) Order by ID"));
    q.SetInsertSQL(QStringLiteral("insert into CHARGE_INVOICES (ID, INVOICE_NO, INVOICE_DATE, PAY_DUE, PRICE) "
                                  "values (:ID, :INVOICE_NO, :INVOICE_DATE, :PAY_DUE, :PRICE)"));
    // Due and paid are the sums of the lines and payments: never written
    // from the row.
    q.SetModifySQL(QStringLiteral("update CHARGE_INVOICES set INVOICE_NO = :INVOICE_NO, INVOICE_DATE = :INVOICE_DATE "
                                  "where ID = :OLD_ID"));
    q.SetDeleteSQL(QStringLiteral("delete from CHARGE_INVOICES where ID = :OLD_ID"));
    q.SetRefreshSQL(QStringLiteral("select * from CHARGE_INVOICES where ID = :ID"));
    SetDataSet(&q);
    // Other windows hear of a saved or deleted invoice (the requests and
    // their documents it belongs to).
    q.AfterPost = [this](TDataSet &) { NotifyForms(naPosted, nkDocuments); };
    q.AfterDelete = [this](TDataSet &) { NotifyForms(naDeleted, nkDocuments); };
    AddColumn(Grid, QStringLiteral("INVOICE_NO"), QStringLiteral("Фактура №"), 150);
    AddColumn(Grid, QStringLiteral("INVOICE_DATE"), QStringLiteral("Дата"), 100, DateFormat);
    AddColumn(Grid, QStringLiteral("PAY_DUE"), QStringLiteral("Дължимо"), 110, QStringLiteral("0.00"));
    AddColumn(Grid, QStringLiteral("PRICE"), QStringLiteral("Платено"), 110, QStringLiteral("0.00"));
    // The amounts of a row are in the national currency of its date.
    q.AddCalcField(QStringLiteral("NATIONAL_D"), TFieldType::String, 3);
    // The code of each row's date, BGN or EUR; a row with no date gets today's.
    q.OnCalcFields = [](TDataSet &ds) {
        Fld(ds, "NATIONAL_D").SetValue(NationalCurrency(Fld(ds, "INVOICE_DATE").AsDate()).code);
    };
    AddColumn(Grid, QStringLiteral("NATIONAL_D"), QStringLiteral("Валута на сумите"), 130);
    q.Open();
    RelayoutToolbar();
}

void TfrmChargeInvoices::OpenEditor()
{
    // The base action has already put the dataset in Insert or Edit.
    std::unique_ptr<TfrmEditChargeInvoice> editor(CreateChildForm<TfrmEditChargeInvoice>(FDm));
    editor->SetDataSet(&qChargeInvoices);
    editor->OpenRecord();
    // ExecEditor, when set, runs the editor in place of exec.
    if (ExecEditor)
        ExecEditor(editor.get());
    else
        editor->exec();
    // An editor closed without saving leaves the row in edit, which is cancelled before the list
    // reopens.
    if (qChargeInvoices.IsEditing())
        qChargeInvoices.Cancel();
    editor.reset();
    // Reopened so that the sums recalculated in the editor's units show in the list.
    ReopenKeepPosition();
}

void TfrmChargeInvoices::actnInsertExecute()
{
    TIBGridForm::actnInsertExecute();
    OpenEditor();
}

void TfrmChargeInvoices::actnEditExecute()
{
    // No editor opens for an empty or closed list.
    if (!qChargeInvoices.Active() || qChargeInvoices.IsEmpty())
        return;
    TIBGridForm::actnEditExecute();
    OpenEditor();
}

void TfrmChargeInvoices::BeforeDeleteRow()
{
    // In the base delete's unit: the lines and payments go with the row.
    DeleteChargeInvoiceChildren(FDm, qChargeInvoices.FieldByName(QStringLiteral("ID")).AsInteger());
}
