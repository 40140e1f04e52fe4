/*
 * Builds the deal-closure dialog and its two modal entry editors for invoices and payments. The
 * dialog shows one load's deal as a client side and a carrier side, each with an invoice grid, a
 * payment grid, totals and a notes memo; a user who is not an administrator sees only the client
 * side. Open must run before exec: it sets FKeys, binds the parameters of every query and opens
 * them, and opening qDeal triggers ShowDeal. Each grid action puts the side's dataset into insert
 * or edit state and binds an editor to that same row. The editor's SaveRow or SavePayment callback
 * does the write; afterwards the dialog cancels any leftover edit, refreshes the datasets and
 * rereads the side's totals.
 */
#include "reports/closure_form.h"

#include "db/db_value.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/modalresult.h"
#include "framework/lists/data_grid.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/text/business_utils.h"
#include "framework/text/clock.h"
#include "framework/text/format.h"
#include "framework/text/formats.h"
#include "framework/text/national_currency.h"
#include "masterdata/masterdata_dm.h"

#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <memory>
#include <tuple>

using namespace closure;

namespace {

// The width of the client side (and of the whole dialog for a user who is
// not an administrator).
constexpr int ClientWidth = 543;

// Display format for the date columns of both grids; the grid receives it unchanged.
const QString DateFormat = QStringLiteral("dd.mm.yy");
// Format for the money columns and their Sum footers; NameNationalColumns writes its own footers
// with the same pattern.
const QString MoneyFormat = QStringLiteral("0,.00");

// Every button is made non-auto-default, so in a dialog a focused button does not become the one
// that Enter presses.
QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// A null name leaves the label unnamed, which suits fixed captions. Bold is applied by copying the
// label's font, so its size and family stay as they were.
QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text = QString(), bool bold = false)
{
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// A money box: digits, a point and at most two decimals.
QLineEdit *MoneyEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    // The validator must match the whole text. "", "12", "12." and "12.50" are accepted, while
    // "12.505", "-3" and "12,5" are rejected, so neither a sign nor a comma can be typed.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[.]?[0-9]{0,2}")), e));
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(130);
    return e;
}

// Used when a register dataset opens. A field missing from the query is skipped. The format "0.00"
// has no thousands separator, unlike MoneyFormat, which the grid columns use.
void MoneyField(TDataSet &q, const char *name)
{
    if (TField *f = q.FindField(QLatin1String(name)))
        f->DisplayFormat = QStringLiteral("0.00");
}

// A Sum footer automatically gets MoneyFormat. Text and None footers get no footer format here, so
// a Text footer shows only the FooterText the caller sets.
TGridColumn Column(const char *field, const QString &title, int width, const QString &format = QString(),
                   TFooterKind footer = TFooterKind::None)
{
    TGridColumn c;
    c.FieldName = QLatin1String(field);
    c.Title = title;
    c.Width = width;
    c.DisplayFormat = format;
    c.Footer = footer;
    if (footer == TFooterKind::Sum)
        c.FooterFormat = MoneyFormat;
    return c;
}

// The CURRENCY key is shown through dm.qCurrencies as its TYPE, the same list and field as the
// currency combos in the editors.
TGridColumn CurrencyColumn(TMasterDataDM &dm)
{
    TGridColumn c = Column("CURRENCY", QStringLiteral("Вал."), 38);
    c.ListSource = &dm.qCurrencies;
    c.ListField = QStringLiteral("TYPE");
    return c;
}

// One row of a dialog's grid: the caption (the field's buddy) and the field,
// with an optional second widget beside it; the row counter moves on.
QLabel *AddFormRow(QGridLayout *g, int &r, const QString &caption, QWidget *w, QWidget *extra)
{
    // The label is made the buddy of the field, so its mnemonic moves focus there. The label is
    // returned so a caller can rename the caption later.
    auto *l = new QLabel(caption, g->parentWidget());
    l->setBuddy(w);
    g->addWidget(l, r, 0);
    // With a second widget, both go into a row with a trailing stretch so they stay packed at the
    // left; a lone field is aligned left.
    if (extra) {
        auto *h = new QHBoxLayout;
        h->addWidget(w);
        h->addWidget(extra);
        h->addStretch(1);
        g->addLayout(h, r, 1);
    } else {
        g->addWidget(w, r, 1, Qt::AlignLeft);
    }
    ++r;
    return l;
}

}  // namespace

// ===========================================================================
// The invoice entry

TfrmEditInvoiceEntry::TfrmEditInvoiceEntry(QWidget *owner, TMasterDataDM &dm, bool withVat,
                                           const QString &sendDateCaption)
    : TfrmBaseDBEditForm(owner), FDm(dm), FWithVat(withVat)
{
    // withVat is kept for Recalc, and sendDateCaption labels the last row, since the same editor
    // serves both sides. Bind must be called before exec to attach the fields.
    setObjectName(QStringLiteral("frmEditInvoiceEntry"));
    setWindowTitle(QStringLiteral("Регистрация на фактура"));
    // Position and size are not restored; the layout sets the size each time.
    SetRestorePosition(false);
    SetRestoreSize(false);
    auto *g = new QGridLayout(ClientArea());
    eInvoiceNo = new QLineEdit(ClientArea());
    eInvoiceNo->setObjectName(QStringLiteral("eInvoiceNo"));
    eInvoiceNo->setMaximumWidth(200);
    eInvoiceDate = new TDateEdit(ClientArea());
    eInvoiceDate->setObjectName(QStringLiteral("eInvoiceDate"));
    eAmt = MoneyEdit(ClientArea(), "eAmt");
    cbCurrency = new TLookupComboBox(ClientArea());
    cbCurrency->setObjectName(QStringLiteral("cbCurrency"));
    cbCurrency->SetListSource(&dm.qCurrencies);
    cbCurrency->SetListFields(QStringLiteral("TYPE"));
    cbCurrency->setMaximumWidth(90);
    eAmtBg = MoneyEdit(ClientArea(), "eAmtBg");
    eVat = MoneyEdit(ClientArea(), "eVat");
    eAmtTotal = MoneyEdit(ClientArea(), "eAmtTotal");
    // The total is derived by Recalc, so it is read-only and skipped by Tab.
    eAmtTotal->setReadOnly(true);
    eAmtTotal->setFocusPolicy(Qt::NoFocus);
    eSendDate = new TDateEdit(ClientArea());
    eSendDate->setObjectName(QStringLiteral("eSendDate"));

    int r = 0;
    // Each call places a row at r and advances r, so the call order below is the visual order.
    auto row = [&](const QString &caption, QWidget *w, QWidget *extra = nullptr) {
        return AddFormRow(g, r, caption, w, extra);
    };
    row(QStringLiteral("Фактура №:"), eInvoiceNo);
    row(QStringLiteral("Дата:"), eInvoiceDate);
    row(QStringLiteral("Сума:"), eAmt, cbCurrency);
    // The label is kept because Bind renames it after the currency of the invoice date.
    lblAmtBg = row(QStringLiteral("НЕТО (лв):"), eAmtBg);
    lblAmtBg->setObjectName(QStringLiteral("lblAmtBg"));
    row(QStringLiteral("ДДС:"), eVat);
    row(QStringLiteral("СТОЙНОСТ:"), eAmtTotal);
    row(sendDateCaption, eSendDate);
    g->setColumnStretch(1, 1);
    // The buttons come first in the focus chain: the typing starts at the number.
    eInvoiceNo->setFocus();
    // A height of 0 is raised to the layout's minimum, so the dialog is exactly as tall as its
    // rows.
    resize(360, 0);
}

// Bind wrapped the OnChange handlers of AMT_BG and VAT in lambdas that capture this. The dataset
// is owned by the closure dialog and stays in use, so the previous handlers are put back here. If
// Bind never ran, DataSet() is null and nothing is touched.
TfrmEditInvoiceEntry::~TfrmEditInvoiceEntry()
{
    if (TDataSet *q = DataSet()) {
        if (TField *f = q->FindField(QStringLiteral("AMT_BG")))
            f->OnChange = FPrevNetChange;
        if (TField *f = q->FindField(QStringLiteral("VAT")))
            f->OnChange = FPrevVatChange;
    }
}

void TfrmEditInvoiceEntry::Bind(TDataSet *q)
{
    // SetDataSet comes first, because the Binder calls below and the FieldByName lookups need the
    // dataset.
    SetDataSet(q);
    Binder->BindEdit(eInvoiceNo, QStringLiteral("INVOICE_NO"));
    Binder->BindDateEdit(eInvoiceDate, QStringLiteral("INVOICE_DATE"));
    Binder->BindEdit(eAmt, QStringLiteral("AMT"));
    Binder->BindLookup(cbCurrency, QStringLiteral("CURRENCY"));
    Binder->BindEdit(eAmtBg, QStringLiteral("AMT_BG"));
    Binder->BindEdit(eVat, QStringLiteral("VAT"));
    Binder->BindEdit(eAmtTotal, QStringLiteral("AMT_TOTAL"));
    Binder->BindDateEdit(eSendDate, QStringLiteral("SEND_DATE"));
    TField &net = q->FieldByName(QStringLiteral("AMT_BG"));
    TField &vat = q->FieldByName(QStringLiteral("VAT"));
    // The existing handlers are saved before they are replaced. Each new handler calls the old one
    // first and then Recalc, and the destructor restores them from these members.
    FPrevNetChange = net.OnChange;
    FPrevVatChange = vat.OnChange;
    net.OnChange = [this](TField &f) {
        if (FPrevNetChange)
            FPrevNetChange(f);
        Recalc(EntryChange::Net);
    };
    vat.OnChange = [this](TField &f) {
        if (FPrevVatChange)
            FPrevVatChange(f);
        Recalc(EntryChange::Vat);
    };
    // The net names the national currency of the entry's date.
    const auto nameCurrency = [this, q] {
        // DocumentDate must be set before Bind, because this runs at once at the end of Bind.
        // EntryDate receives it as the fallback when INVOICE_DATE gives no date.
        lblAmtBg->setText(NationalLabel(QStringLiteral("НЕТО (лв):"),
                                        EntryDate(q->FieldByName(QStringLiteral("INVOICE_DATE")).Value(), DocumentDate)));
    };
    // The connection uses this as its context, so it ends when the editor is destroyed. Any field
    // change rechecks the Ok button, and only an INVOICE_DATE change relabels the net.
    connect(q, &TDataSet::fieldChanged, this, [this, nameCurrency](TField *f) {
        if (f && f->FieldName() == QLatin1String("INVOICE_DATE"))
            nameCurrency();
        UpdateButtons();
    });
    nameCurrency();
    UpdateButtons();
}

// Recalc works only while the row is being edited. It reads the four amounts, lets RecalcEntry
// derive the rest for the change kind and the VAT flag, and writes the results back.
void TfrmEditInvoiceEntry::Recalc(EntryChange change)
{
    TDataSet *q = DataSet();
    if (!q || FRecalcing || !q->IsEditing())
        return;
    // Writing VAT during a Net change fires the VAT handler, which would call Recalc(Vat) in the
    // middle of this call. The flag makes that nested call return at once.
    FRecalcing = true;
    // The destructor clears the flag on every exit, including an exception thrown by a field
    // write. Without it one failure would block all later recalculation.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{FRecalcing};
    EntryAmounts row;
    row.amtBg = q->FieldByName(QStringLiteral("AMT_BG")).AsFloat();
    row.vat = q->FieldByName(QStringLiteral("VAT")).AsFloat();
    row.total = q->FieldByName(QStringLiteral("AMT_TOTAL")).AsFloat();
    row.paid = q->FieldByName(QStringLiteral("PAID_AMOUNT")).AsFloat();
    row = RecalcEntry(row, change, FWithVat);
    // Only a net change writes VAT. After a VAT change the typed VAT is kept, and only the total
    // and DUE_AMOUNT are recomputed from it.
    if (change == EntryChange::Net)
        q->FieldByName(QStringLiteral("VAT")).SetAsFloat(row.vat);
    q->FieldByName(QStringLiteral("AMT_TOTAL")).SetAsFloat(row.total);
    q->FieldByName(QStringLiteral("DUE_AMOUNT")).SetAsFloat(row.due);
}

// With no dataset, or with a closed one, the answer is false. Otherwise the five raw values go to
// CanSaveInvoiceEntry, which decides.
bool TfrmEditInvoiceEntry::CanSave() const
{
    const TDataSet *q = DataSet();
    if (!q || !q->Active())
        return false;
    auto v = [q](const char *name) { return q->FieldByName(QLatin1String(name)).Value(); };
    return CanSaveInvoiceEntry(v("INVOICE_NO"), v("INVOICE_DATE"), v("CURRENCY"), v("AMT"), v("AMT_BG"));
}

// btnOk comes from the base form. This runs at Bind and after every field change.
void TfrmEditInvoiceEntry::UpdateButtons() { btnOk->setEnabled(CanSave()); }

// It returns true after the save, whether or not SaveRow is set. An exception from SaveRow is not
// caught here.
bool TfrmEditInvoiceEntry::PostDetails()
{
    // The record's own save: its fills, the post and the paid columns, in
    // the unit the editor opened.
    if (SaveRow && DataSet() && DataSet()->IsEditing())
        SaveRow(*DataSet());
    return true;
}

// ===========================================================================
// The payment entry

TfrmEditPaymentEntry::TfrmEditPaymentEntry(QWidget *owner, TMasterDataDM &dm, Side side, int ownerId)
    : TfrmBaseDBEditForm(owner), FDm(dm)
{
    // The invoice list is built for one side and one owner: the load id for the client, the
    // request id for the carrier. ShowDealClosure's dialog passes these through OwnerId.
    setObjectName(QStringLiteral("frmEditPaymentEntry"));
    setWindowTitle(QStringLiteral("Регистрация на плащане"));
    SetRestorePosition(false);
    SetRestoreSize(false);
    qInvoices.setObjectName(QStringLiteral("qInvoices"));
    qInvoices.SetTransaction(&dm.IBTransaction);
    // The side's integer value selects IO_TYPE and the side picks the key column. Only rows with a
    // non-null PDATE are listed, so the combo offers only invoices that have one.
    qInvoices.SetSelectSQL(
        Format("select ID, INVOICE_NO, INVOICE_DATE, AMT, AMT_BG, AMT_TOTAL, PAID_AMOUNT, CURRENCY from RFQ_INVOICES "
               "where IO_TYPE=%d and %s=%d and PDATE is not null ORDER BY INVOICE_NO,INVOICE_DATE,ID",
               int(side), side == Side::Client ? "RFQ_LOADS_ID" : "RFQ_ID", ownerId));
    // The list is opened here, before Bind, so InvoiceChosen can find an invoice by ID as soon as
    // INVOICE_ID changes.
    qInvoices.Open();

    auto *g = new QGridLayout(ClientArea());
    cbInvoice = new TLookupComboBox(ClientArea());
    cbInvoice->setObjectName(QStringLiteral("cbInvoice"));
    cbInvoice->SetListSource(&qInvoices);
    cbInvoice->SetListFields(QStringLiteral("INVOICE_NO"));
    cbInvoice->setMinimumWidth(200);
    ePayDate = new TDateEdit(ClientArea());
    ePayDate->setObjectName(QStringLiteral("ePayDate"));
    eAmt = MoneyEdit(ClientArea(), "eAmt");
    cbCurrency = new TLookupComboBox(ClientArea());
    cbCurrency->setObjectName(QStringLiteral("cbCurrency"));
    cbCurrency->SetListSource(&dm.qCurrencies);
    cbCurrency->SetListFields(QStringLiteral("TYPE"));
    cbCurrency->setMaximumWidth(90);
    eAmtBg = MoneyEdit(ClientArea(), "eAmtBg");
    cbPaymentType = new QComboBox(ClientArea());
    cbPaymentType->setObjectName(QStringLiteral("cbPaymentType"));
    // The combo is editable and bound as text, so a payment type outside the three presets can be
    // typed and stored.
    cbPaymentType->setEditable(true);
    cbPaymentType->addItems({QStringLiteral("Банков превод"), QStringLiteral("КАСА"), QStringLiteral("Прихващане")});
    cbPaymentType->setMinimumWidth(200);
    eNotes = new QLineEdit(ClientArea());
    eNotes->setObjectName(QStringLiteral("eNotes"));
    eNotes->setMinimumWidth(260);

    int r = 0;
    auto row = [&](const QString &caption, QWidget *w, QWidget *extra = nullptr) {
        return AddFormRow(g, r, caption, w, extra);
    };
    row(QStringLiteral("По фактура №:"), cbInvoice);
    row(QStringLiteral("Дата на плащане:"), ePayDate);
    row(QStringLiteral("Сума:"), eAmt, cbCurrency);
    // The label is kept so Bind can rename it after the currency of the payment date.
    lblAmtBg = row(QStringLiteral("Сума (лв):"), eAmtBg);
    lblAmtBg->setObjectName(QStringLiteral("lblAmtBg"));
    row(QStringLiteral("Начин на плащане:"), cbPaymentType);
    row(QStringLiteral("Бележки:"), eNotes);
    g->setColumnStretch(1, 1);
    cbInvoice->setFocus();
    resize(420, 0);
}

TfrmEditPaymentEntry::~TfrmEditPaymentEntry() = default;

// Like the invoice editor, it needs DocumentDate set before this call, because InvoiceChosen
// passes it to EntryDate.
void TfrmEditPaymentEntry::Bind(TDataSet *q)
{
    SetDataSet(q);
    Binder->BindLookup(cbInvoice, QStringLiteral("INVOICE_ID"));
    Binder->BindDateEdit(ePayDate, QStringLiteral("PAY_DATE"));
    Binder->BindEdit(eAmt, QStringLiteral("AMT"));
    Binder->BindLookup(cbCurrency, QStringLiteral("CURRENCY"));
    Binder->BindEdit(eAmtBg, QStringLiteral("AMT_BG"));
    Binder->BindTextComboBox(cbPaymentType, QStringLiteral("PAYMENT_TYPE"));
    Binder->BindEdit(eNotes, QStringLiteral("NOTES"));
    // The national amount names the currency of the payment date.
    const auto nameCurrency = [this, q] {
        lblAmtBg->setText(
            NationalLabel(QStringLiteral("Сума (лв):"), q->FieldByName(QStringLiteral("PAY_DATE")).AsDate()));
    };
    // Choosing an invoice fills in default amounts, and a new pay date relabels the national
    // amount. Every field change rechecks the Ok button.
    connect(q, &TDataSet::fieldChanged, this, [this, nameCurrency](TField *f) {
        if (f && f->FieldName() == QLatin1String("INVOICE_ID"))
            InvoiceChosen();
        if (f && f->FieldName() == QLatin1String("PAY_DATE"))
            nameCurrency();
        UpdateButtons();
    });
    nameCurrency();
    UpdateButtons();
}

// Runs only while the payment row is edited. A null INVOICE_ID, or one not found in qInvoices,
// leaves the row unchanged. LocateByKey moves qInvoices to the chosen invoice, whose amounts are
// then read.
void TfrmEditPaymentEntry::InvoiceChosen()
{
    TDataSet *q = DataSet();
    if (!q || !q->IsEditing())
        return;
    const QVariant id = q->FieldByName(QStringLiteral("INVOICE_ID")).Value();
    if (db::isNull(id) || !FDm.LocateByKey(qInvoices, QStringLiteral("ID"), id))
        return;
    PaidInvoice inv;
    inv.amt = qInvoices.FieldByName(QStringLiteral("AMT")).AsFloat();
    inv.amtBg = qInvoices.FieldByName(QStringLiteral("AMT_BG")).AsFloat();
    inv.total = qInvoices.FieldByName(QStringLiteral("AMT_TOTAL")).AsFloat();
    inv.paid = qInvoices.FieldByName(QStringLiteral("PAID_AMOUNT")).AsFloat();
    inv.currency = qInvoices.FieldByName(QStringLiteral("CURRENCY")).Value();
    inv.date = EntryDate(qInvoices.FieldByName(QStringLiteral("INVOICE_DATE")).Value(), DocumentDate);
    // The typed values are passed with the invoice so that PaymentDefaults can decide which of
    // them to keep and which to replace.
    PaymentValues typed;
    typed.date = q->FieldByName(QStringLiteral("PAY_DATE")).AsDate();
    typed.amt = q->FieldByName(QStringLiteral("AMT")).Value();
    typed.amtBg = q->FieldByName(QStringLiteral("AMT_BG")).Value();
    typed.currency = q->FieldByName(QStringLiteral("CURRENCY")).Value();
    const PaymentValues d = PaymentDefaults(typed, inv);
    // A field is written only when the default differs from what is there. Two nulls count as
    // equal even if QVariant compares them as unequal, so a null field is not rewritten with
    // another null.
    auto put = [q](const char *name, const QVariant &was, const QVariant &now) {
        if (now != was && !(db::isNull(now) && db::isNull(was)))
            q->FieldByName(QLatin1String(name)).SetValue(now);
    };
    put("AMT_BG", typed.amtBg, d.amtBg);
    put("AMT", typed.amt, d.amt);
    put("CURRENCY", typed.currency, d.currency);
}

// Mirrors the invoice editor's CanSave with the payment's own five fields.
bool TfrmEditPaymentEntry::CanSave() const
{
    const TDataSet *q = DataSet();
    if (!q || !q->Active())
        return false;
    auto v = [q](const char *name) { return q->FieldByName(QLatin1String(name)).Value(); };
    return CanSavePaymentEntry(v("INVOICE_ID"), v("PAY_DATE"), v("CURRENCY"), v("AMT"), v("AMT_BG"));
}

void TfrmEditPaymentEntry::UpdateButtons() { btnOk->setEnabled(CanSave()); }

// Same contract as the invoice editor's PostDetails: it writes through SavePayment only while the
// row is edited, and then reports true.
bool TfrmEditPaymentEntry::PostDetails()
{
    if (SavePayment && DataSet() && DataSet()->IsEditing())
        SavePayment(*DataSet());
    return true;
}

// ===========================================================================
// The closure

TfrmClosure::TfrmClosure(QWidget *owner, TMasterDataDM &dm) : TfrmBaseForm(owner), FDm(dm)
{
    // Until Open reads the deal, the title is built from an empty deal number.
    setObjectName(QStringLiteral("frmClosure"));
    setWindowTitle(ClosureTitle(QString()));
    SetRestorePosition(false);
    SetRestoreSize(false);

    // Every query shares dm.IBTransaction. qDeal and the two state queries get their SQL here, and
    // the register queries get theirs from the Setup calls.
    const auto init = [&dm](TDataSet &q, const char *name, const QString &sql) {
        q.setObjectName(QLatin1String(name));
        q.SetTransaction(&dm.IBTransaction);
        q.SetSelectSQL(sql);
    };
    // One row per load. The left outer joins keep the load even when the request, carrier,
    // confirmation, client or currency is missing; those fields then read as null. CL_ and KV_
    // aliases separate the client's terms from the carrier's.
    init(qDeal, "qDeal",
         QStringLiteral("select l.*,r.KARVONEL_ID, sp.NAME KARVONEL_D,c.CLIENT_ID, "
                        "r.TRUCK_REGISTRATION,r.TRAILER_REGISTRATION,r.PRICE, c.IS_CONTRACT,c.CONF_NO,c.CONF_DATE,\n"
                        "r.KV_CURRENCY_PAY_PRICE KV_NAVLO,\n"
                        "r.KV_CURRENCY_TYPE KV_CURRENCY,\n"
                        "r.WITH_VAT KV_VAT,\n"
                        "r.PRICE_DAYS KV_DAYS,\n"
                        "r.PRICE_PCS KV_DAYS_PCS,\n"
                        "c.KV_CURRENCY_PAY_PRICE CL_NAVLO,\n"
                        "c.KV_CURRENCY_TYPE CL_CURRENCY,\n"
                        "c.WITH_VAT CL_VAT,\n"
                        "c.PRICE_DAYS CL_DAYS,\n"
                        "c.PRICE_PCS CL_DAYS_PCS,\n"
                        "c.PRICE CL_PRICE, cl.NAME CLIENT_D, kc.TYPE KV_CURRENCY_D, cc.TYPE CL_CURRENCY_D, r.RFQ_DATE R_RFQ_DATE\n"
                        "from RFQ_LOADS l\n"
                        "left outer join RFQ r on(l.RFQ_ID=R.ID)\n"
                        "left outer join KARVONELS sp on(r.KARVONEL_ID=sp.ID)\n"
                        "left outer join RFQ_CONFIRM c on(l.RFQ_ADDRESS_ID=c.ID)\n"
                        "left outer join CLIENTS cl on(c.CLIENT_ID=cl.ID)\n"
                        "left outer join CURRENCIES kc on(r.KV_CURRENCY_TYPE=kc.ID)\n"
                        "left outer join CURRENCIES cc on(c.KV_CURRENCY_TYPE=cc.ID)\n"
                        " where l.ID=:LOAD_ID"));
    qClientInvoices.setObjectName(QStringLiteral("qClientInvoices"));
    qClientInvoices.SetTransaction(&dm.IBTransaction);
    // Open sets LOAD_ID on the client queries and RFQ_ID on the carrier queries, so these setups
    // must declare those parameters.
    SetupRegisterDataSet(qClientInvoices, Side::Client);
    qKarvInvoices.setObjectName(QStringLiteral("qKarvInvoices"));
    qKarvInvoices.SetTransaction(&dm.IBTransaction);
    SetupRegisterDataSet(qKarvInvoices, Side::Carrier);
    qClientPayments.setObjectName(QStringLiteral("qClientPayments"));
    qClientPayments.SetTransaction(&dm.IBTransaction);
    SetupPaymentDataSet(qClientPayments, Side::Client);
    qKarvPayments.setObjectName(QStringLiteral("qKarvPayments"));
    qKarvPayments.SetTransaction(&dm.IBTransaction);
    SetupPaymentDataSet(qKarvPayments, Side::Carrier);
    // The state rows hold the INVOICED flag and the notes: the load row for the client side, the
    // request row for the carrier side.
    init(qLoadState, "qLoadState",
         QStringLiteral("select ID,INVOICED,INVOICE_NOTES,INVOICED_BY\nfrom RFQ_LOADS where ID=:LOAD_ID"));
    init(qRfqState, "qRfqState", QStringLiteral("select ID,INVOICED,INVOICE_NOTES,INVOICED_BY\nfrom RFQ where ID=:RFQ_ID"));
    // ShowDeal runs on both the first open and each refresh of qDeal, so CompleteDealClick only
    // has to refresh it.
    connect(&qDeal, &TDataSet::opened, this, [this] { ShowDeal(); });
    connect(&qDeal, &TDataSet::refreshed, this, [this] { ShowDeal(); });
    // The money display formats are set on each open, when FindField can see the fields, and
    // reopening applies them again.
    for (TDataSet *q : {&qClientInvoices, &qKarvInvoices, &qClientPayments, &qKarvPayments})
        connect(q, &TDataSet::opened, this, [q] {
            for (const char *f : {"AMT", "AMT_BG", "VAT", "AMT_TOTAL", "PAID_AMOUNT", "DUE_AMOUNT"})
                MoneyField(*q, f);
        });

    // Each SideView groups one side's datasets and, after BuildSide, its widgets, so the actions
    // below work on a Side alone.
    FClient.side = Side::Client;
    FClient.invoices = &qClientInvoices;
    FClient.payments = &qClientPayments;
    FClient.state = &qLoadState;
    FKarv.side = Side::Carrier;
    FKarv.invoices = &qKarvInvoices;
    FKarv.payments = &qKarvPayments;
    FKarv.state = &qRfqState;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 6, 0, 6);
    lblDealTitle = MakeLabel(this, "lblDealTitle", QString(), true);
    QFont tf = lblDealTitle->font();
    // The title font is scaled from the label's own size, 1.3 times larger.
    tf.setPointSizeF(tf.pointSizeF() * 1.3);
    lblDealTitle->setFont(tf);
    lblDealTitle->setContentsMargins(8, 0, 8, 0);
    outer->addWidget(lblDealTitle);
    auto *sides = new QHBoxLayout;
    sides->setSpacing(0);
    outer->addLayout(sides, 1);

    pnlClient = new QWidget(this);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    // The client panel has a fixed width and the carrier panel takes all extra width, so hiding
    // the carrier panel lets the dialog shrink to ClientWidth.
    pnlClient->setFixedWidth(ClientWidth);
    pnlKarv = new QWidget(this);
    pnlKarv->setObjectName(QStringLiteral("pnlKarv"));
    pnlKarv->setMinimumWidth(ClientWidth);
    sides->addWidget(pnlClient);
    sides->addWidget(pnlKarv, 1);

    // --- The client side ---
    {
        auto *v = new QVBoxLayout(pnlClient);
        v->setContentsMargins(8, 4, 8, 4);
        auto *g = new QGridLayout;
        v->addLayout(g);
        lblClientName = MakeLabel(pnlClient, "lblClientName", QString(), true);
        lblClientFreight = MakeLabel(pnlClient, "lblClientFreight", QString(), true);
        // Shown only for a side with VAT; ShowDeal sets the visibility.
        lblClientVat = MakeLabel(pnlClient, "lblClientVat", QStringLiteral("+ ДДС"));
        lblClientTerm = MakeLabel(pnlClient, "lblClientTerm", QString(), true);
        lblClientExpCaption = MakeLabel(pnlClient, "lblClientExpCaption", QStringLiteral("Разходи +НАВЛО: "));
        lblClientExp = MakeLabel(pnlClient, "lblClientExp", QString(), true);
        g->addWidget(MakeLabel(pnlClient, nullptr, QStringLiteral("Клиент: ")), 0, 0);
        g->addWidget(lblClientName, 0, 1, 1, 3);
        g->addWidget(MakeLabel(pnlClient, nullptr, QStringLiteral("Навло: ")), 1, 0);
        g->addWidget(lblClientFreight, 1, 1);
        g->addWidget(lblClientVat, 1, 2);
        g->addWidget(MakeLabel(pnlClient, nullptr, QStringLiteral("Срок на плащане: ")), 2, 0);
        g->addWidget(lblClientTerm, 2, 1);
        g->addWidget(lblClientExpCaption, 3, 0);
        g->addWidget(lblClientExp, 3, 1);
        g->setColumnStretch(3, 1);
        // BuildSide gets the panel's layout through panel->layout(). This QVBoxLayout must already
        // be installed, and the header grid added, so the grids come below it.
        BuildSide(FClient, pnlClient, true);
    }
    // --- The carrier side ---
    {
        auto *v = new QVBoxLayout(pnlKarv);
        v->setContentsMargins(8, 4, 8, 4);
        auto *g = new QGridLayout;
        v->addLayout(g);
        lblKarvName = MakeLabel(pnlKarv, "lblKarvName", QString(), true);
        lblKarvFreight = MakeLabel(pnlKarv, "lblKarvFreight", QString(), true);
        lblKarvVat = MakeLabel(pnlKarv, "lblKarvVat", QStringLiteral("+ ДДС"));
        lblKarvTerm = MakeLabel(pnlKarv, "lblKarvTerm", QString(), true);
        lblKarvExpCaption = MakeLabel(pnlKarv, "lblKarvExpCaption", QStringLiteral("Разходи - НАВЛО: "));
        lblKarvExp = MakeLabel(pnlKarv, "lblKarvExp", QString(), true);
        lblKarvClientExpCaption =
            MakeLabel(pnlKarv, "lblKarvClientExpCaption", QStringLiteral("Разходи от клиент: "));
        lblKarvClientExp = MakeLabel(pnlKarv, "lblKarvClientExp", QString(), true);
        g->addWidget(MakeLabel(pnlKarv, nullptr, QStringLiteral("Превозвач: ")), 0, 0);
        g->addWidget(lblKarvName, 0, 1, 1, 3);
        g->addWidget(MakeLabel(pnlKarv, nullptr, QStringLiteral("Навло: ")), 1, 0);
        g->addWidget(lblKarvFreight, 1, 1);
        g->addWidget(lblKarvVat, 1, 2);
        g->addWidget(MakeLabel(pnlKarv, nullptr, QStringLiteral("Срок на плащане: ")), 2, 0);
        g->addWidget(lblKarvTerm, 2, 1);
        g->addWidget(lblKarvExpCaption, 3, 0);
        g->addWidget(lblKarvExp, 3, 1);
        g->addWidget(lblKarvClientExpCaption, 4, 0);
        g->addWidget(lblKarvClientExp, 4, 1);
        g->setColumnStretch(3, 1);
        BuildSide(FKarv, pnlKarv, false);
    }
    // These members are the same widgets BuildSide created, under the names used elsewhere in the
    // form; no separate objects are made.
    btnClientInvNew = FClient.invNew;
    btnClientInvEdit = FClient.invEdit;
    btnClientInvDel = FClient.invDel;
    btnClientPmtNew = FClient.pmtNew;
    btnClientPmtEdit = FClient.pmtEdit;
    btnClientPmtDel = FClient.pmtDel;
    btnClientInvoiced = FClient.finish;
    btnClientReopen = FClient.reopen;
    gridClientInvoices = FClient.invoiceGrid;
    gridClientPayments = FClient.paymentGrid;
    lblClientInvoicedSum = FClient.invoiced;
    lblClientPaidSum = FClient.paid;
    lblClientRemaining = FClient.remaining;
    mClientNotes = FClient.notes;
    btnKarvInvNew = FKarv.invNew;
    btnKarvInvEdit = FKarv.invEdit;
    btnKarvInvDel = FKarv.invDel;
    btnKarvPmtNew = FKarv.pmtNew;
    btnKarvPmtEdit = FKarv.pmtEdit;
    btnKarvPmtDel = FKarv.pmtDel;
    btnKarvInvoiced = FKarv.finish;
    btnKarvReopen = FKarv.reopen;
    gridKarvInvoices = FKarv.invoiceGrid;
    gridKarvPayments = FKarv.paymentGrid;
    lblKarvInvoicedSum = FKarv.invoiced;
    lblKarvPaidSum = FKarv.paid;
    lblKarvRemaining = FKarv.remaining;
    mKarvNotes = FKarv.notes;

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    btnCompleteDeal = MakeButton(this, "btnCompleteDeal", QStringLiteral("Приключване на сделката"));
    btnClose = MakeButton(this, "btnClose", QStringLiteral("Затвори"));
    bottom->addWidget(btnCompleteDeal);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    outer->addLayout(bottom);
    // Every action runs inside Guard, so an exception becomes a message box instead of leaving the
    // slot.
    connect(btnCompleteDeal, &QPushButton::clicked, this, [this] { Guard([this] { CompleteDealClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });

    for (SideView *v : {&FClient, &FKarv}) {
        const Side s = v->side;
        // s is captured by value, and View(s) resolves the side's widgets at click time.
        connect(v->invNew, &QPushButton::clicked, this, [this, s] { Guard([this, s] { NewInvoice(s); }); });
        connect(v->invEdit, &QPushButton::clicked, this, [this, s] { Guard([this, s] { EditInvoice(s); }); });
        connect(v->invDel, &QPushButton::clicked, this, [this, s] { Guard([this, s] { DeleteInvoice(s); }); });
        connect(v->pmtNew, &QPushButton::clicked, this, [this, s] { Guard([this, s] { NewPayment(s); }); });
        connect(v->pmtEdit, &QPushButton::clicked, this, [this, s] { Guard([this, s] { EditPayment(s); }); });
        connect(v->pmtDel, &QPushButton::clicked, this, [this, s] { Guard([this, s] { DeletePayment(s); }); });
        connect(v->finish, &QPushButton::clicked, this, [this, s] { Guard([this, s] { SetInvoiced(s, true); }); });
        connect(v->reopen, &QPushButton::clicked, this, [this, s] { Guard([this, s] { SetInvoiced(s, false); }); });
        // A double-click edits an invoice only when its Edit button is both visible and enabled,
        // so a finished side cannot be edited from the grid.
        connect(v->invoiceGrid, &TDataGrid::rowDoubleClicked, this, [this, s] {
            if (View(s).invEdit->isVisible() && View(s).invEdit->isEnabled())
                Guard([this, s] { EditInvoice(s); });
        });
        connect(v->paymentGrid, &TDataGrid::rowDoubleClicked, this, [this, s] {
            // Payment buttons are never hidden by UpdateButtons, so only the enabled state is
            // checked.
            if (View(s).pmtEdit->isEnabled())
                Guard([this, s] { EditPayment(s); });
        });
        // The filter saves the memo when it loses focus; see eventFilter.
        v->notes->installEventFilter(this);
    }
    // Two panels of ClientWidth plus room for margins. Open narrows the dialog back to ClientWidth
    // for a user who is not an administrator.
    resize(2 * ClientWidth + 40, 700);
}

TfrmClosure::~TfrmClosure() = default;

// Fills a side's panel top to bottom: invoice grid, invoice buttons, payment grid, payment
// buttons, totals row and notes memo. It stores every widget in v for the rest of the form.
void TfrmClosure::BuildSide(SideView &v, QWidget *panel, bool client)
{
    auto *box = static_cast<QVBoxLayout *>(panel->layout());
    const char *const invNames[] = {"btnClientInvNew", "btnClientInvEdit", "btnClientInvDel",
                                    "btnKarvInvNew",   "btnKarvInvEdit",   "btnKarvInvDel"};
    const char *const pmtNames[] = {"btnClientPmtNew", "btnClientPmtEdit", "btnClientPmtDel",
                                    "btnKarvPmtNew",   "btnKarvPmtEdit",   "btnKarvPmtDel"};
    // Offset into the name tables: the client uses entries 0 to 2 and the carrier entries 3 to 5.
    // For example, the carrier's delete-invoice button is invNames[3 + 2], "btnKarvInvDel".
    const int o = client ? 0 : 3;

    box->addWidget(MakeLabel(panel, nullptr, client ? QStringLiteral("Фактури към клиента")
                                                    : QStringLiteral("Фактури от превозвача"), true));
    v.invoiceGrid = new TDataGrid(panel);
    v.invoiceGrid->setObjectName(client ? QStringLiteral("gridClientInvoices") : QStringLiteral("gridKarvInvoices"));
    v.invoiceGrid->SetDataSet(v.invoices);
    v.invoiceGrid->SetReadOnly(true);
    v.invoiceGrid->SetRowSelect(true);
    v.invoiceGrid->AddColumn(Column("INVOICE_NO", QStringLiteral("Фактура №"), 88));
    {
        // The date column's footer carries the totals caption, and the money columns to its right
        // carry sums.
        TGridColumn c = Column("INVOICE_DATE", QStringLiteral("Дата"), 64, DateFormat, TFooterKind::Text);
        c.FooterText = QStringLiteral("ОБЩО:");
        v.invoiceGrid->AddColumn(c);
    }
    v.invoiceGrid->AddColumn(Column("AMT", QStringLiteral("Сума"), 64, MoneyFormat, TFooterKind::Sum));
    v.invoiceGrid->AddColumn(CurrencyColumn(FDm));
    // The Sum footers of AMT_BG, VAT and AMT_TOTAL are only a start; NameNationalColumns replaces
    // them with Text footers holding converted sums.
    v.invoiceGrid->AddColumn(Column("AMT_BG", QStringLiteral("НЕТО(лв)"), 84, MoneyFormat, TFooterKind::Sum));
    v.invoiceGrid->AddColumn(Column("VAT", QStringLiteral("ДДС"), 58, MoneyFormat, TFooterKind::Sum));
    v.invoiceGrid->AddColumn(Column("AMT_TOTAL", QStringLiteral("СТОЙНОСТ"), 72, MoneyFormat, TFooterKind::Sum));
    v.invoiceGrid->AddColumn(
        Column("SEND_DATE", client ? QStringLiteral("Изпратена") : QStringLiteral("Получена"), 64, DateFormat));
    // The invoice grid gets stretch 3 and the payment grid stretch 2, so extra height is shared
    // 3:2.
    box->addWidget(v.invoiceGrid, 3);

    auto *invBar = new QHBoxLayout;
    v.invNew = MakeButton(panel, invNames[o], QStringLiteral("Ново"));
    v.invEdit = MakeButton(panel, invNames[o + 1], QStringLiteral("Редакция"));
    v.invDel = MakeButton(panel, invNames[o + 2], QStringLiteral("Изтрий"));
    v.finish = MakeButton(panel, client ? "btnClientInvoiced" : "btnKarvInvoiced", QStringLiteral("Фактур. Приключено"));
    v.reopen = MakeButton(panel, client ? "btnClientReopen" : "btnKarvReopen", QStringLiteral("Промяна на фактури"));
    invBar->addWidget(v.invNew);
    invBar->addWidget(v.invEdit);
    invBar->addWidget(v.invDel);
    invBar->addStretch(1);
    invBar->addWidget(v.finish);
    invBar->addWidget(v.reopen);
    box->addLayout(invBar);

    box->addWidget(MakeLabel(panel, nullptr, QStringLiteral("Плащания"), true));
    v.paymentGrid = new TDataGrid(panel);
    v.paymentGrid->setObjectName(client ? QStringLiteral("gridClientPayments") : QStringLiteral("gridKarvPayments"));
    v.paymentGrid->SetDataSet(v.payments);
    v.paymentGrid->SetReadOnly(true);
    v.paymentGrid->SetRowSelect(true);
    v.paymentGrid->AddColumn(Column("INVOICE_NO", QStringLiteral("Фактура"), 88));
    {
        TGridColumn c = Column("PAY_DATE", QStringLiteral("Дата"), 64, DateFormat, TFooterKind::Text);
        c.FooterText = QStringLiteral("ОБЩО:");
        v.paymentGrid->AddColumn(c);
    }
    v.paymentGrid->AddColumn(Column("AMT", QStringLiteral("Сума"), 62, MoneyFormat, TFooterKind::Sum));
    v.paymentGrid->AddColumn(CurrencyColumn(FDm));
    v.paymentGrid->AddColumn(Column("AMT_BG", QStringLiteral("Сума(лв.)"), 84, MoneyFormat, TFooterKind::Sum));
    v.paymentGrid->AddColumn(Column("CONVERSION_D", QStringLiteral("Към фактурата"), 175));
    v.paymentGrid->AddColumn(Column("PAYMENT_TYPE", QStringLiteral("Начин"), 96));
    v.paymentGrid->AddColumn(Column("NOTES", QStringLiteral("Бележки"), 76));
    box->addWidget(v.paymentGrid, 2);

    auto *pmtBar = new QHBoxLayout;
    v.pmtNew = MakeButton(panel, pmtNames[o], QStringLiteral("Нов"));
    v.pmtEdit = MakeButton(panel, pmtNames[o + 1], QStringLiteral("Редакция"));
    v.pmtDel = MakeButton(panel, pmtNames[o + 2], QStringLiteral("Изтрий"));
    pmtBar->addWidget(v.pmtNew);
    pmtBar->addWidget(v.pmtEdit);
    pmtBar->addWidget(v.pmtDel);
    pmtBar->addStretch(1);
    box->addLayout(pmtBar);

    auto *totals = new QGridLayout;
    v.invoiced = MakeLabel(panel, client ? "lblClientInvoicedSum" : "lblKarvInvoicedSum", QString(), true);
    v.paid = MakeLabel(panel, client ? "lblClientPaidSum" : "lblKarvPaidSum", QString(), true);
    v.remaining = MakeLabel(panel, client ? "lblClientRemaining" : "lblKarvRemaining", QString(), true);
    int col = 0;
    // Caption and value pairs take columns 0 to 5. The currency code goes in column 6 and column 7
    // stretches, keeping the totals packed at the left.
    for (auto [caption, value] : {std::pair{QStringLiteral("Фактурирано:"), v.invoiced},
                                  std::pair{QStringLiteral("Платено:"), v.paid},
                                  std::pair{QStringLiteral("Остатък:"), v.remaining}}) {
        totals->addWidget(MakeLabel(panel, nullptr, caption), 0, col++);
        value->setMinimumWidth(80);
        totals->addWidget(value, 0, col++);
    }
    v.currency = MakeLabel(panel, client ? "lblClientTotalsCurrency" : "lblKarvTotalsCurrency", QString(), true);
    totals->addWidget(v.currency, 0, col++);
    totals->setColumnStretch(col, 1);
    box->addLayout(totals);

    box->addWidget(MakeLabel(panel, nullptr, QStringLiteral("Бележки:")));
    v.notes = new QPlainTextEdit(panel);
    v.notes->setObjectName(client ? QStringLiteral("mClientNotes") : QStringLiteral("mKarvNotes"));
    // The memo is capped at 70 pixels so the grids keep most of the height.
    v.notes->setMaximumHeight(70);
    box->addWidget(v.notes);
}

// Any value other than Client maps to the carrier view.
TfrmClosure::SideView &TfrmClosure::View(Side side) { return side == Side::Client ? FClient : FKarv; }

// The client's records hang on the load and the carrier's on the request, so each side's owner is
// the matching key.
int TfrmClosure::OwnerId(Side side) const { return side == Side::Client ? FKeys.loadId : FKeys.rfqId; }

// Only an integer 1 counts; a null or any other value means no VAT.
bool TfrmClosure::WithVat(Side side)
{
    const QVariant v = qDeal.FieldByName(side == Side::Client ? QStringLiteral("CL_VAT") : QStringLiteral("KV_VAT")).Value();
    return !db::isNull(v) && v.toInt() == 1;
}

// Returns an empty string before the deal is open or when it has no row, which the title functions
// receive unchanged.
QString TfrmClosure::DealNo() const
{
    return qDeal.Active() && !qDeal.IsEmpty() ? qDeal.FieldByName(QStringLiteral("DEAL_NO")).AsString() : QString();
}

void TfrmClosure::Open(int loadId)
{
    FKeys.loadId = loadId;
    // The request id is read once here and is used by every carrier query, by OwnerId and by the
    // saves.
    FKeys.rfqId = FDm.QueryInteger(Format("select RFQ_ID from RFQ_LOADS where ID=%d", loadId));
    // The parameters must be set before any Open below, because opening runs the SQL with them.
    for (TDataSet *q : {&qClientInvoices, &qClientPayments, &qLoadState})
        q->ParamByName(QStringLiteral("LOAD_ID")).SetAsInteger(FKeys.loadId);
    for (TDataSet *q : {&qKarvInvoices, &qKarvPayments, &qRfqState})
        q->ParamByName(QStringLiteral("RFQ_ID")).SetAsInteger(FKeys.rfqId);
    for (TDataSet *q : {&qClientInvoices, &qClientPayments, &qLoadState, &qKarvInvoices, &qKarvPayments, &qRfqState})
        q->Open();
    // The stored texts are the baseline SaveNotes compares with, so a memo the user never changed
    // is never written back.
    FClientNotesStored = qLoadState.FieldByName(QStringLiteral("INVOICE_NOTES")).AsString();
    FKarvNotesStored = qRfqState.FieldByName(QStringLiteral("INVOICE_NOTES")).AsString();
    mClientNotes->setPlainText(FClientNotesStored);
    mKarvNotes->setPlainText(FKarvNotesStored);

    // Someone who is not an administrator sees the client side only.
    const bool admin = FDm.IsAdmin;
    pnlKarv->setVisible(admin);
    if (!admin)
        resize(ClientWidth, height());  // the memo keeps the width of the grids above it
    // The display follows every read of the deal.
    qDeal.ParamByName(QStringLiteral("LOAD_ID")).SetAsInteger(loadId);
    // Opening qDeal emits opened, which runs ShowDeal. ReadSide then runs again here with the deal
    // loaded, so DocumentDate is available to it.
    qDeal.Open();
    ReadSide(Side::Client);
    ReadSide(Side::Carrier);
}

// Fills the headline labels from qDeal, rereads both sides and then sets up the expense rows. It
// runs after every open or refresh of the deal.
void TfrmClosure::ShowDeal()
{
    const QString title = ClosureTitle(DealNo());
    setWindowTitle(title);
    lblDealTitle->setText(title);
    auto v = [this](const char *name) { return qDeal.FieldByName(QLatin1String(name)).Value(); };
    lblClientName->setText(qDeal.FieldByName(QStringLiteral("CLIENT_D")).AsString());
    lblClientFreight->setText(
        FreightText(v("CL_NAVLO"), v("CL_CURRENCY"), qDeal.FieldByName(QStringLiteral("CL_CURRENCY_D")).AsString(),
                    v("CL_PRICE"), DocumentDate(Side::Client)));
    lblClientVat->setVisible(WithVat(Side::Client));
    lblClientTerm->setText(TermText(v("CL_DAYS"), v("CL_DAYS_PCS")));
    lblKarvName->setText(qDeal.FieldByName(QStringLiteral("KARVONEL_D")).AsString());
    lblKarvFreight->setText(
        FreightText(v("KV_NAVLO"), v("KV_CURRENCY"), qDeal.FieldByName(QStringLiteral("KV_CURRENCY_D")).AsString(),
                    v("PRICE"), DocumentDate(Side::Carrier)));
    lblKarvVat->setVisible(WithVat(Side::Carrier));
    lblKarvTerm->setText(TermText(v("KV_DAYS"), v("KV_DAYS_PCS")));

    const ExpenseSums e = ReadExpenseSums(FDm, FKeys);
    // A deal's expenses are in the national currency of its request's date.
    const QDate dealDate = DocumentDate(Side::Carrier);
    const auto expense = [dealDate](QLabel *caption, QLabel *value, double sum) {
        // An expense caption and its value are shown or hidden together. A hidden value also gets
        // an empty text.
        const bool shown = ShowExpense(sum);
        caption->setVisible(shown);
        value->setVisible(shown);
        value->setText(shown ? ExpenseText(sum, dealDate) : QString());
    };
    ReadSide(Side::Client);
    ReadSide(Side::Carrier);
    expense(lblClientExpCaption, lblClientExp, e.clientPlus);
    expense(lblKarvExpCaption, lblKarvExp, e.carrierMinus);
    expense(lblKarvClientExpCaption, lblKarvClientExp, e.fromClient);
    UpdateButtons();
}

// The totals come from ReadSideTotals, not from the grid rows. The currency code is shown only
// when the totals carry a valid date.
void TfrmClosure::ReadSide(Side side)
{
    SideView &v = View(side);
    const SideTotals t = ReadSideTotals(FDm, side, OwnerId(side));
    v.invoiced->setText(TotalText(t.invoiced));
    v.paid->setText(TotalText(t.paid));
    v.remaining->setText(TotalText(t.remaining));
    v.currency->setText(t.date.isValid() ? NationalCurrency(t.date).code : QString());
    // Without a totals date, the columns are named and converted against the side's document date.
    NameNationalColumns(v, t.date.isValid() ? t.date : DocumentDate(side));
    UpdateButtons();
}

// Each grid is handled in turn: it scans the rows, notes which national currency each row's date
// falls in, sums the national fields converted to totalsDate, then renames the AMT_BG column and
// rewrites the footers.
void TfrmClosure::NameNationalColumns(SideView &v, const QDate &totalsDate)
{
    // The national columns: named by the currency of their rows (both where
    // the rows lie on two sides of the changeover), footed in the currency of
    // the side's totals, each row converted from its own date.
    const QDate document = DocumentDate(v.side);
    // fields lists the columns whose footers are replaced; caption is the AMT_BG title before any
    // renaming.
    struct Grid
    {
        TDataGrid *grid;
        TDataSet *rows;
        QStringList fields;
        const char *caption;  // of AMT_BG
        bool payments;
    };
    const Grid grids[] = {
        {v.invoiceGrid, v.invoices, {QStringLiteral("AMT_BG"), QStringLiteral("VAT"), QStringLiteral("AMT_TOTAL")},
         "НЕТО(лв)", false},
        {v.paymentGrid, v.payments, {QStringLiteral("AMT_BG")}, "Сума(лв.)", true},
    };
    for (const Grid &g : grids) {
        const int n = g.rows->Active() ? g.rows->RecordCount() : 0;
        bool lev = false, euro = false;
        QVector<double> sums(g.fields.size(), 0.0);
        TField *date = g.rows->Active() ? g.rows->FindField(g.payments ? QStringLiteral("PAY_DATE")
                                                                        : QStringLiteral("INVOICE_DATE"))
                                        : nullptr;
        for (int r = 0; r < n; ++r) {
            // A payment is dated by PAY_DATE alone. An invoice goes through EntryDate with the
            // document date as fallback, and an invalid date is classed by the document date.
            const QDate d = g.payments ? (date ? date->ValueAt(r).toDate() : QDate())
                                       : EntryDate(date ? date->ValueAt(r) : QVariant(), document);
            (NationalCurrency(d.isValid() ? d : document).euro ? euro : lev) = true;
            for (qsizetype f = 0; f < g.fields.size(); ++f) {
                const TField *field = g.rows->FindField(g.fields[f]);
                if (field)
                    sums[f] += PaymentInEntryCurrency(field->ValueAt(r).toDouble(), d, totalsDate);
            }
        }
        QString caption = QString::fromUtf8(g.caption);
        // With rows in both currencies, the "(лв)" or "(лв.)" part is rewritten: "НЕТО(лв)"
        // becomes "НЕТО(лв/евро)". The column is then widened from 84 to 104 to fit it.
        if (lev && euro)
            caption.replace(QRegularExpression(QStringLiteral("\\(лв\\.?\\)")), QStringLiteral("(лв/евро)"));
        else if (n > 0)
            caption = NationalLabel(caption, euro ? EuroChangeoverDate() : EuroChangeoverDate().addDays(-1));
        else
            caption = NationalLabel(caption, document);
        const int c = g.grid->FindColumn(QStringLiteral("AMT_BG"));
        if (c >= 0) {
            g.grid->Column(c).Title = caption;
            g.grid->SetColumnWidth(c, lev && euro ? 104 : 84);
        }
        for (qsizetype f = 0; f < g.fields.size(); ++f) {
            const int col = g.grid->FindColumn(g.fields[f]);
            if (col < 0)
                continue;
            // The footer becomes Text so the grid shows these converted sums, rounded by roundx2,
            // instead of summing the raw column.
            g.grid->Column(col).Footer = TFooterKind::Text;
            g.grid->Column(col).FooterText = FormatFloatAs(QStringLiteral("0,.00"), roundx2(sums[f]));
        }
        // Tells the grid that titles, widths and footers changed.
        g.grid->ColumnsChanged();
    }
}

// Invalid until the deal has a row. The carrier is dated by the request date. The client is dated
// by the confirmation date, falling back to the request date when CONF_DATE gives no valid date.
QDate TfrmClosure::DocumentDate(Side side) const
{
    if (!qDeal.Active() || qDeal.IsEmpty())
        return QDate();
    const QDate request = qDeal.FieldByName(QStringLiteral("R_RFQ_DATE")).AsDate();
    if (side == Side::Carrier)
        return request;
    const QDate conf = qDeal.FieldByName(QStringLiteral("CONF_DATE")).AsDate();
    return conf.isValid() ? conf : request;
}

void TfrmClosure::UpdateButtons()
{
    for (SideView *v : {&FClient, &FKarv}) {
        // SideButtonsFor gets the INVOICED value, or a null variant when the state row is missing,
        // and the number of invoices. It decides which invoice buttons are shown and enabled.
        const SideButtons b = SideButtonsFor(v->state->Active() && !v->state->IsEmpty()
                                                 ? v->state->FieldByName(QStringLiteral("INVOICED")).Value()
                                                 : QVariant(),
                                             v->invoices->Active() ? v->invoices->RecordCount() : 0);
        // Without a state row every action button is disabled, whatever SideButtonsFor allows.
        const bool known = v->state->Active() && !v->state->IsEmpty();
        v->invNew->setVisible(b.invoiceButtonsVisible);
        v->invEdit->setVisible(b.invoiceButtonsVisible);
        v->invDel->setVisible(b.invoiceButtonsVisible);
        v->invNew->setEnabled(b.newEnabled && known);
        v->invEdit->setEnabled(b.editEnabled && known);
        v->invDel->setEnabled(b.deleteEnabled && known);
        v->finish->setVisible(b.finishVisible);
        v->finish->setEnabled(known);
        v->reopen->setVisible(b.reopenVisible);
        // Payment buttons are always visible. Edit and delete also need at least one payment row.
        const bool payments = v->payments->Active() && !v->payments->IsEmpty();
        v->pmtNew->setEnabled(known);
        v->pmtEdit->setEnabled(known && payments);
        v->pmtDel->setEnabled(known && payments);
    }
    // Completing the deal needs a loaded deal whose STATUS and the user's admin flag pass
    // CanCompleteDeal.
    btnCompleteDeal->setEnabled(qDeal.Active() && !qDeal.IsEmpty() &&
                                CanCompleteDeal(qDeal.FieldByName(QStringLiteral("STATUS")).Value(), FDm.IsAdmin));
}

// When ExecEditor is set it runs the editor in place of the modal exec; the editor object is still
// owned by the caller.
void TfrmClosure::ExecEntry(TfrmBaseDBEditForm *editor)
{
    if (ExecEditor)
        ExecEditor(editor);
    else
        editor->exec();
}

// ERegisterRefused is caught first and shown as an error box with its own text. Any other
// exception goes to HandleException, so none leaves a Qt slot.
void TfrmClosure::Guard(const std::function<void()> &step)
{
    try {
        step();
    } catch (const ERegisterRefused &e) {
        CyrMessageDlg(e.text(), mtError, {mbOK});
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TfrmClosure::NewInvoice(Side side)
{
    SideView &v = View(side);
    // Append puts the dataset in insert state, so EditInvoice skips its empty check and its Edit
    // call.
    v.invoices->Append();
    EditInvoice(side);
}

void TfrmClosure::EditInvoice(Side side)
{
    SideView &v = View(side);
    TDataSet &q = *v.invoices;
    // An existing row is put into edit state only when there is one; on an empty grid the action
    // does nothing.
    if (!q.IsEditing()) {
        if (q.IsEmpty())
            return;
        q.Edit();
    }
    // The key is read before editing so the cursor can return to this row after the refresh. A new
    // row's ID is null, so no relocate happens for it.
    const QVariant key = q.FieldByName(QStringLiteral("ID")).Value();
    {
        std::unique_ptr<TfrmEditInvoiceEntry> ed(new TfrmEditInvoiceEntry(
            this, FDm, WithVat(side), QStringLiteral("Дата изпращане:")));
        // Set before Bind, because Bind labels the net from it at once.
        ed->DocumentDate = DocumentDate(side);
        ed->Bind(&q);
        const DealKeys keys = FKeys;
        // The keys are copied so the save uses the deal keys that were current when the editor
        // opened, along with today's date.
        ed->SaveRow = [this, side, keys](TDataSet &row) { SaveRegisterRow(FDm, row, side, keys, Clock::today()); };
        ExecEntry(ed.get());
    }
    // A row still in edit or insert state means the dialog was cancelled or the save left it
    // unposted; cancelling discards it before the refresh.
    if (q.IsEditing())
        q.Cancel();
    FDm.RefreshDataSet(q, QStringLiteral("ID"));
    if (!db::isNull(key))
        FDm.LocateByKey(q, QStringLiteral("ID"), key);
    ReadSide(side);
}

void TfrmClosure::DeleteInvoice(Side side)
{
    TDataSet &q = *View(side).invoices;
    if (!q.Active() || q.IsEmpty())
        return;
    const int id = q.FieldByName(QStringLiteral("ID")).AsInteger();
    // A row with payments is refused before the question.
    CheckRegisterRowDelete(FDm, id);
    if (CyrMessageDlg(QStringLiteral("Наистина ли желаете да изтирете фактурата?"), mtWarning, {mbYes, mbCancel}) !=
        mrYes)
        return;
    DeleteRegisterRow(FDm, id);
    FDm.RefreshDataSet(q, QStringLiteral("ID"));
    ReadSide(side);
}

void TfrmClosure::NewPayment(Side side)
{
    TDataSet &q = *View(side).payments;
    q.Append();
    // A new payment starts dated today, so the editor labels its national amount for today's
    // currency.
    q.FieldByName(QStringLiteral("PAY_DATE")).SetAsDate(Clock::today());
    EditPayment(side);
}

void TfrmClosure::EditPayment(Side side)
{
    SideView &v = View(side);
    TDataSet &q = *v.payments;
    if (!q.IsEditing()) {
        if (q.IsEmpty())
            return;
        q.Edit();
    }
    {
        std::unique_ptr<TfrmEditPaymentEntry> ed(new TfrmEditPaymentEntry(this, FDm, side, OwnerId(side)));
        ed->DocumentDate = DocumentDate(side);
        ed->Bind(&q);
        const DealKeys keys = FKeys;
        ed->SavePayment = [this, side, keys](TDataSet &p) {
            SaveRegisterPayment(FDm, p, side, keys, Clock::today());
        };
        ExecEntry(ed.get());
    }
    if (q.IsEditing())
        q.Cancel();
    // The invoices are reread too, so their PAID_AMOUNT and DUE_AMOUNT columns are current after
    // the payment change, and the totals are then read again.
    FDm.RefreshDataSet(q, QStringLiteral("ID"));
    FDm.RefreshDataSet(*v.invoices, QStringLiteral("ID"));
    ReadSide(side);
}

void TfrmClosure::DeletePayment(Side side)
{
    SideView &v = View(side);
    TDataSet &q = *v.payments;
    if (!q.Active() || q.IsEmpty())
        return;
    // Unlike invoices, a payment has no pre-check; the confirmation is the only gate before
    // deletion.
    if (CyrMessageDlg(QStringLiteral("Наистина ли желаете да изтирете плащането?"), mtWarning, {mbYes, mbCancel}) !=
        mrYes)
        return;
    DeleteRegisterPayment(FDm, q.FieldByName(QStringLiteral("ID")).AsInteger());
    FDm.RefreshDataSet(q, QStringLiteral("ID"));
    FDm.RefreshDataSet(*v.invoices, QStringLiteral("ID"));
    ReadSide(side);
}

void TfrmClosure::SetInvoiced(Side side, bool finished)
{
    // The flag is stored with the current user's id. Only the state row is refreshed, which is all
    // UpdateButtons needs to swap the finish and reopen buttons.
    SetInvoicingFinished(FDm, side, OwnerId(side), finished, FDm.CurrentUserId);
    FDm.RefreshDataSet(*View(side).state, QStringLiteral("ID"));
    UpdateButtons();
}

bool TfrmClosure::SaveNotes(Side side)
{
    SideView &v = View(side);
    QString &stored = side == Side::Client ? FClientNotesStored : FKarvNotesStored;
    const QString text = v.notes->toPlainText();
    // An unchanged memo, or a side with no owner id, counts as saved without any write.
    if (text == stored || OwnerId(side) == 0)
        return true;
    try {
        SaveInvoiceNotes(FDm, side, OwnerId(side), text);
        // The baseline moves only after a successful write, so a failed text still counts as
        // changed on the next try.
        stored = text;
        return true;
    } catch (...) {
        // The text stays in the memo for another try.
        HandleException(std::current_exception());
        return false;
    }
}

void TfrmClosure::CompleteDealClick()
{
    if (!btnCompleteDeal->isEnabled())
        return;
    if (CyrMessageDlg(CompleteDealQuestion(DealNo()), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    CompleteDeal(FDm, FKeys.loadId);
    FDm.RefreshDataSet(qDeal);
}

// FocusOut on either memo saves that side. The event is always passed on to the base filter, so
// focus handling is unchanged.
bool TfrmClosure::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == mClientNotes)
            SaveNotes(Side::Client);
        else if (watched == mKarvNotes)
            SaveNotes(Side::Carrier);
    }
    return TfrmBaseForm::eventFilter(watched, event);
}

bool TfrmClosure::CloseQuery(int Result)
{
    // The memos are saved at the close; one that cannot be stored keeps the
    // dialog open once, with its text.
    const bool saved = SaveNotes(Side::Client) & SaveNotes(Side::Carrier);
    // Only the first failure keeps the dialog open. On a later close attempt it closes even if
    // saving still fails, and the unsaved text is lost.
    if (!saved && !FNotesFailedOnce) {
        FNotesFailedOnce = true;
        return false;
    }
    return TfrmBaseForm::CloseQuery(Result);
}

// Opens the closure dialog for one load and runs it modally.
void ShowDealClosure(QWidget *owner, TMasterDataDM &dm, int loadId)
{
    // The unique_ptr deletes the dialog when this function returns. Open runs before exec so that
    // the queries are loaded and the title, labels and buttons are filled.
    std::unique_ptr<TfrmClosure> f(new TfrmClosure(owner, dm));
    f->Open(loadId);
    f->exec();
}
