/*
 * Records of payments to deals. TfrmKarvonelInvoices lists KARVONEL_INVOICES over its own dataset
 * and hands a row in insert or edit to TfrmEditKarvonelInvoice. The editor binds most fields
 * through Binder, but keeps the due amount, rate and currency amount in text boxes that
 * LoadAmounts and StoreAmounts move to and from the row, and it reacts to changes of the deal,
 * currency, date, rate and due date. Each payment is edited in TfrmEditKarvonelInvoiceDetails over
 * the editor's qPayments and posted in its own unit, together with the recalculation of
 * ACTUAL_PRICE. The row's own save never writes ACTUAL_PRICE, and TakeStoredPaid reads the stored
 * value back after every payment change.
 */
#include "invoicing/karvonel_invoices_form.h"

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
#include "framework/text/formats.h"
#include "framework/text/national_currency.h"
#include "invoicing/invoice_currency.h"
#include "invoicing/invoice_rules.h"
#include "invoicing/supplier_form_parts.h"
#include "invoicing/supplier_invoice_rules.h"
#include "invoicing/supplier_invoice_store.h"
#include "masterdata/masterdata_dm.h"
#include "masterdata/shared_ops.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace invoicing;
using namespace invoicing::parts;

namespace {

// Used by both the editor and the payment dialog.
const QString TitleNew = QStringLiteral("Плащане към сделка [добавяне]");
const QString TitleEdit = QStringLiteral("Плащане към сделка [редакция]");
// Shown by RequestLeft when another record already uses the chosen deal.
const QString RequestTakenText = QStringLiteral("Към избраната сделка вече има направено плащане! Изберете друга!");
// Asked by RateLeft before it replaces a due amount that differs from the converted one.
const QString RateQuestion =
    QStringLiteral("Има стойност в дължимо желаете ли да я промените с пресметнатото по валутата? ");
// Shown by AddPayment when the due amount is zero.
const QString DueFirstText = QStringLiteral("Преди да направите плащания, въведете дължима сума!");

// A null value shows as an empty box. Money uses 2 decimals and the rate uses 5.
void SetAmountText(QLineEdit *e, const QVariant &v, int decimals = 2)
{
    e->setText(db::isNull(v) ? QString() : FormatNumber(v.toDouble(), decimals));
}

// The typed amount as stored: Null for an empty text, else its value (0 when
// it is not a number).
QVariant TypedAmount(const QLineEdit *e, bool money = true)
{
    if (e->text().trimmed().isEmpty())
        return QVariant();
    const double v = AmountOrZero(e->text());
    // Money goes through roundx2, while a rate (money false) is kept exactly as typed.
    return money ? roundx2(v) : v;
}

}  // namespace

// ---------------------------------------------------------------------------
// The payment dialog

TfrmEditKarvonelInvoiceDetails::TfrmEditKarvonelInvoiceDetails(QWidget *owner, TMasterDataDM &dm)
    : TfrmBaseDBEditForm(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmEditKarvonelInvoiceDetails"));
    setWindowTitle(TitleNew);
    auto *g = new QGridLayout(ClientArea());
    ePmtDate = new TDateEdit(ClientArea());
    ePmtDate->setObjectName(QStringLiteral("ePmtDate"));
    ePmtSum = MoneyEdit(ClientArea(), "ePmtSum");
    g->addWidget(new QLabel(QStringLiteral("Дата")), 0, 0);
    g->addWidget(ePmtDate, 0, 1);
    // Captioned here for no particular date. RunPaymentDialog resets the caption for the invoice's
    // date.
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

// Needs a dataset in insert or edit. In insert, the caller passes the remaining amount; in edit,
// it passes the invoice's due amount.
void TfrmEditKarvonelInvoiceDetails::OpenPayment(int invoiceId, double amount)
{
    FInvoiceId = invoiceId;
    TDataSet &q = *DataSet();
    if (q.State() == TDataSetState::Insert) {
        // A new payment draws its key from KarvonelPaymentCounter and is linked to the invoice
        // straight away.
        q.FieldByName(QStringLiteral("ID")).SetValue(FDm.GetCounterValue(KarvonelPaymentCounter));
        q.FieldByName(QStringLiteral("KARVONEL_INVOICE_ID")).SetValue(invoiceId);
        // In insert, the amount given is both the limit and the proposed sum.
        FRemaining = amount;
        ePmtDate->SetDate(Clock::today());
        ePmtSum->setText(FormatMoney(amount));
    } else {
        const int id = q.FieldByName(QStringLiteral("ID")).AsInteger();
        // The limit comes from the due amount and KarvonelPaymentsSum, which is given this
        // payment's own ID. The stored date and sum are shown.
        FRemaining = PaymentRemaining(amount, KarvonelPaymentsSum(FDm, invoiceId, id));
        ePmtDate->SetDate(q.FieldByName(QStringLiteral("INVOICE_DATE")).AsDate());
        ePmtSum->setText(FormatMoney(q.FieldByName(QStringLiteral("PAY_PRICE")).AsFloat()));
    }
    // The amount is what is typed most: it starts selected.
    FocusField(ePmtSum);
    ePmtSum->selectAll();
}

bool TfrmEditKarvonelInvoiceDetails::SavePayment()
{
    // CheckedPayment checks the date and the sum against FRemaining. An empty result refuses the
    // save and leaves the dialog open.
    const std::optional<double> amount = CheckedPayment(ePmtDate, ePmtSum, FRemaining);
    if (!amount)
        return false;
    TDataSet &q = *DataSet();
    try {
        FDm.RunInUnit(
            [&] {
                // The key and the invoice link are filled here too, in case OpenPayment did not
                // set them.
                if (q.FieldByName(QStringLiteral("ID")).IsNull())
                    q.FieldByName(QStringLiteral("ID")).SetValue(FDm.GetCounterValue(KarvonelPaymentCounter));
                if (q.FieldByName(QStringLiteral("KARVONEL_INVOICE_ID")).IsNull())
                    q.FieldByName(QStringLiteral("KARVONEL_INVOICE_ID")).SetValue(FInvoiceId);
                q.FieldByName(QStringLiteral("INVOICE_DATE")).SetValue(ePmtDate->Date());
                q.FieldByName(QStringLiteral("PAY_PRICE")).SetValue(*amount);
                q.Post();
                // The recalculation runs in the same unit as the post, so the payment and the
                // invoice's ACTUAL_PRICE are committed together or not at all.
                RecalcKarvonelInvoicePaid(FDm, FInvoiceId);
            },
            {&q});
    } catch (...) {
        // On a failure the modal result is left unset, so the dialog stays open.
        HandleException(std::current_exception());
        return false;
    }
    SetModalResult(mrOk);
    return true;
}

// OK closes the dialog only through a successful SavePayment.
void TfrmEditKarvonelInvoiceDetails::btnOkClick() { SavePayment(); }

// ---------------------------------------------------------------------------
// The editor

TfrmEditKarvonelInvoice::TfrmEditKarvonelInvoice(QWidget *owner, TMasterDataDM &dm)
    : TfrmBaseDBEditForm(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmEditKarvonelInvoice"));
    setWindowTitle(TitleNew);
    resize(760, 600);

    // Not a child of the form: payments are never posted with the record,
    // each has its dialog and its own unit.
    qPayments.setObjectName(QStringLiteral("qPayments"));
    qPayments.SetTransaction(&dm.IBTransaction);
    // Lists the invoice's payments in key order. The update statement changes only the date and
    // the sum.
    qPayments.SetSelectSQL(QStringLiteral("select * from KARVONEL_INVOICE_DETAILS \n"
                                          "where KARVONEL_INVOICE_ID = :INVOICE_ID \n"
                                          "Order by ID"));
    qPayments.SetInsertSQL(QStringLiteral("insert into KARVONEL_INVOICE_DETAILS (ID, KARVONEL_INVOICE_ID, "
                                          "INVOICE_DATE, PAY_PRICE) values (:ID, :KARVONEL_INVOICE_ID, "
                                          ":INVOICE_DATE, :PAY_PRICE)"));
    qPayments.SetModifySQL(QStringLiteral("update KARVONEL_INVOICE_DETAILS set INVOICE_DATE = :INVOICE_DATE, "
                                          "PAY_PRICE = :PAY_PRICE where ID = :OLD_ID"));
    qPayments.SetDeleteSQL(QStringLiteral("delete from KARVONEL_INVOICE_DETAILS where ID = :OLD_ID"));
    qPayments.SetRefreshSQL(QStringLiteral("select * from KARVONEL_INVOICE_DETAILS where ID = :ID"));

    auto *outer = new QVBoxLayout(ClientArea());
    outer->setContentsMargins(6, 6, 6, 2);
    auto *g = new QGridLayout;
    outer->addLayout(g);
    auto label = [g](int r, int c, const QString &text, QWidget *w, int span = 1) {
        auto *l = new QLabel(text);
        l->setBuddy(w);
        g->addWidget(l, r, c);
        g->addWidget(w, r, c + 1, 1, span);
    };
    auto date = [this](const char *name) {
        auto *d = new TDateEdit(ClientArea());
        d->setObjectName(QLatin1String(name));
        d->setMaximumWidth(130);
        return d;
    };
    // Shows RFQ_INFO_D from the data module's qRFQ. Its key is bound to RFQ_ID below.
    cbRFQ = new TLookupComboBox(ClientArea());
    cbRFQ->setObjectName(QStringLiteral("cbRFQ"));
    cbRFQ->SetListSource(&dm.qRFQ);
    cbRFQ->SetListFields(QStringLiteral("RFQ_INFO_D"));
    cbKarvonel = new TLookupComboBox(ClientArea());
    cbKarvonel->setObjectName(QStringLiteral("cbKarvonel"));
    cbKarvonel->SetListSource(&dm.qKarvonels);
    cbKarvonel->SetListFields(QStringLiteral("NAME"));
    eInvoiceNo = new QLineEdit(ClientArea());
    eInvoiceNo->setObjectName(QStringLiteral("eInvoiceNo"));
    eInvoiceNo->setMaxLength(25);
    eInvoiceNo->setMaximumWidth(200);
    SetNumbersOnly(eInvoiceNo);
    eInvoiceDate = date("eInvoiceDate");
    eChargePrice = MoneyEdit(ClientArea(), "eChargePrice");
    // Shows the stored paid sum. It is not bound and is filled only by ShowPaid.
    eActualPrice = new QLineEdit(ClientArea());
    eActualPrice->setObjectName(QStringLiteral("eActualPrice"));
    eActualPrice->setReadOnly(true);
    eActualPrice->setFocusPolicy(Qt::NoFocus);
    eActualPrice->setMaximumWidth(130);
    eReceiveDate = date("eReceiveDate");
    cbTermDaysType = new QComboBox(ClientArea());
    cbTermDaysType->setObjectName(QStringLiteral("cbTermDaysType"));
    eTermDays = new QLineEdit(ClientArea());
    eTermDays->setObjectName(QStringLiteral("eTermDays"));
    eTermDays->setMaxLength(5);
    eTermDays->setMaximumWidth(70);
    SetNumbersOnly(eTermDays);
    eTermDate = date("eTermDate");
    chkNoVat = new QCheckBox(QStringLiteral("Да не се начислява ДДС"), ClientArea());
    chkNoVat->setObjectName(QStringLiteral("chkNoVat"));
    // Lists the TYPE column and is keyed by ID. CurrencyCode maps the key back to TYPE.
    cbCurrency = new TLookupComboBox(ClientArea());
    cbCurrency->setObjectName(QStringLiteral("cbCurrency"));
    cbCurrency->SetListSource(&dm.qCurrencies);
    cbCurrency->SetListFields(QStringLiteral("TYPE"));
    cbCurrency->setMaximumWidth(120);
    eCurrencyChargePrice = MoneyEdit(ClientArea(), "eCurrencyChargePrice");
    eCurrencyValue = MoneyEdit(ClientArea(), "eCurrencyValue", 5);
    mNotes = new QPlainTextEdit(ClientArea());
    mNotes->setObjectName(QStringLiteral("mNotes"));
    mNotes->setMaximumHeight(70);

    label(0, 0, QStringLiteral("Сделка"), cbRFQ, 5);
    label(1, 0, QStringLiteral("Превозвач"), cbKarvonel, 5);
    label(2, 0, QStringLiteral("Плат. докум. №"), eInvoiceNo);
    label(2, 2, QStringLiteral("от дата"), eInvoiceDate);
    label(2, 4, QStringLiteral("Получена"), eReceiveDate);
    // The caption is set by ShowCurrency, with the national unit of the document's date.
    lblChargePrice = new QLabel(ClientArea());
    lblChargePrice->setObjectName(QStringLiteral("lblChargePrice"));
    lblChargePrice->setBuddy(eChargePrice);
    g->addWidget(lblChargePrice, 3, 0);
    g->addWidget(eChargePrice, 3, 1);
    lblActualPrice = new QLabel(ClientArea());
    lblActualPrice->setObjectName(QStringLiteral("lblActualPrice"));
    g->addWidget(lblActualPrice, 3, 2);
    g->addWidget(eActualPrice, 3, 3);
    g->addWidget(chkNoVat, 3, 4, 1, 2);
    label(4, 0, QStringLiteral("Срок"), cbTermDaysType);
    label(4, 2, QStringLiteral("Дни"), eTermDays);
    label(4, 4, QStringLiteral("Падеж"), eTermDate);
    auto *currency = new QGroupBox(QStringLiteral(" Чуждестранен превозвач "), ClientArea());
    auto *cg = new QHBoxLayout(currency);
    cg->addWidget(new QLabel(QStringLiteral("Валута")));
    cg->addWidget(cbCurrency);
    cg->addWidget(new QLabel(QStringLiteral("Стойност")));
    cg->addWidget(eCurrencyChargePrice);
    lblCurrencyValue = new QLabel(ClientArea());
    lblCurrencyValue->setObjectName(QStringLiteral("lblCurrencyValue"));
    lblCurrencyValue->setBuddy(eCurrencyValue);
    cg->addWidget(lblCurrencyValue);
    cg->addWidget(eCurrencyValue);
    cg->addStretch(1);
    g->addWidget(currency, 5, 0, 1, 6);
    label(6, 0, QStringLiteral("Бележки"), mNotes, 5);
    g->setColumnStretch(5, 1);

    auto *pays = new QGroupBox(QStringLiteral(" Плащания "), ClientArea());
    auto *pl = new QVBoxLayout(pays);
    auto *bar = new QHBoxLayout;
    auto button = [pays](const char *name, const QString &text) {
        auto *b = new QPushButton(text, pays);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    btnPmtAdd = button("btnPmtAdd", QStringLiteral("Ново плащане"));
    btnPmtEdit = button("btnPmtEdit", QStringLiteral("Редакция"));
    btnPmtDel = button("btnPmtDel", QStringLiteral("Изтриване"));
    bar->addWidget(btnPmtAdd);
    bar->addWidget(btnPmtEdit);
    bar->addWidget(btnPmtDel);
    bar->addStretch(1);
    pl->addLayout(bar);
    gridPayments = new TDataGrid(pays);
    gridPayments->setObjectName(QStringLiteral("gridPayments"));
    gridPayments->SetDataSet(&qPayments);
    gridPayments->SetReadOnly(true);
    gridPayments->SetRowSelect(true);
    AddColumn(gridPayments, QStringLiteral("INVOICE_DATE"), QStringLiteral("Дата"), 110, DateFormat);
    AddColumn(gridPayments, QStringLiteral("PAY_PRICE"), QStringLiteral("Платено"), 120, QStringLiteral("0.00"));
    pl->addWidget(gridPayments, 1);
    outer->addWidget(pays, 1);

    for (QWidget *w : std::initializer_list<QWidget *>{cbRFQ, cbKarvonel, eChargePrice})
        TintRequired(w);

    // The three amount boxes and the paid box are not bound. LoadAmounts and StoreAmounts move
    // their values to and from the row.
    Binder->BindLookup(cbRFQ, QStringLiteral("RFQ_ID"));
    Binder->BindLookup(cbKarvonel, QStringLiteral("KARVONEL_ID"));
    Binder->BindEdit(eInvoiceNo, QStringLiteral("INVOICE_NO"));
    Binder->BindDateEdit(eInvoiceDate, QStringLiteral("INVOICE_DATE"));
    Binder->BindDateEdit(eReceiveDate, QStringLiteral("RECEIVE_DATE"));
    // The stored values are 1 and 2. TermDateEntered compares them with TermKindWorking.
    Binder->BindComboBox(cbTermDaysType, QStringLiteral("TERM_DAYS_TYPE"),
                         {QStringLiteral("Календарни дни"), QStringLiteral("Работни дни")}, {1, 2});
    Binder->BindEdit(eTermDays, QStringLiteral("TERM_DAYS"));
    Binder->BindDateEdit(eTermDate, QStringLiteral("TERMDATE"));
    Binder->BindCheckBox(chkNoVat, QStringLiteral("NO_VAT"));
    Binder->BindLookup(cbCurrency, QStringLiteral("CURRENCY_TYPE"));
    Binder->BindMemo(mNotes, QStringLiteral("NOTES"));

    // Each handler runs inside Guard.
    connect(cbRFQ, &TLookupComboBox::keyChanged, this, [this] { Guard([this] { RequestLeft(); }); });
    connect(cbCurrency, &TLookupComboBox::keyChanged, this, [this] { Guard([this] { CurrencyChanged(); }); });
    connect(btnPmtAdd, &QPushButton::clicked, this, [this] { Guard([this] { AddPayment(); }); });
    connect(btnPmtEdit, &QPushButton::clicked, this, [this] { Guard([this] { EditPayment(); }); });
    connect(btnPmtDel, &QPushButton::clicked, this, [this] { Guard([this] { DeletePayment(); }); });
    connect(gridPayments, &TDataGrid::rowDoubleClicked, this, [this] { Guard([this] { EditPayment(); }); });
    // After the binder has written the new date.
    connect(eInvoiceDate, &TDateEdit::dateChanged, this, [this] { Guard([this] { DateChanged(); }); });
    // Focus leaving the rate or the currency amount runs RateLeft, and focus entering the due
    // date's box runs TermDateEntered.
    eCurrencyValue->installEventFilter(this);
    eCurrencyChargePrice->installEventFilter(this);
    eTermDate->LineEdit()->installEventFilter(this);
    // Sets the captions before any record is opened.
    ShowCurrency();
}

TfrmEditKarvonelInvoice::~TfrmEditKarvonelInvoice()
{
    // The list's AfterPost holds a lambda that captures this editor. Putting back the earlier hook
    // keeps the hook from calling a destroyed form.
    if (DataSet())
        DataSet()->AfterPost = FPrevAfterPost;
}

bool TfrmEditKarvonelInvoice::eventFilter(QObject *watched, QEvent *event)
{
    // The event is never consumed: the base filter always gets it after the handler.
    if (event->type() == QEvent::FocusOut && watched == eCurrencyValue)
        Guard([this] { RateLeft(); });
    // The national currency has no rate to leave: its amount is the due one.
    else if (event->type() == QEvent::FocusOut && watched == eCurrencyChargePrice &&
             DocumentCurrency(CurrencyCode(), DocumentDate()).national)
        Guard([this] { RateLeft(); });
    else if (event->type() == QEvent::FocusIn && watched == eTermDate->LineEdit())
        Guard([this] { TermDateEntered(); });
    return TfrmBaseDBEditForm::eventFilter(watched, event);
}

// Must follow SetDataSet, with the list's row already in insert or edit.
void TfrmEditKarvonelInvoice::OpenRecord()
{
    TDataSet &q = *DataSet();
    // The paid amount follows the record's own save too (payments may be
    // stored under the key before the row exists).
    FPrevAfterPost = q.AfterPost;
    // The earlier hook is captured by value and called after the recalculation, so chained hooks
    // still run. The destructor restores it.
    q.AfterPost = [this, prev = FPrevAfterPost](TDataSet &ds) {
        RecalcKarvonelInvoicePaid(FDm, FId);
        if (prev)
            prev(ds);
    };
    // A row with no ID counts as new even when it is not in insert.
    const bool isNew = q.State() == TDataSetState::Insert || q.FieldByName(QStringLiteral("ID")).IsNull();
    if (isNew) {
        setWindowTitle(TitleNew);
        // The key is drawn when the record opens, not when it is saved, so payments can be stored
        // under it first.
        FId = FDm.GetCounterValue(KarvonelInvoiceCounter);
        FStored = false;
        q.FieldByName(QStringLiteral("ACTUAL_PRICE")).SetValue(0.0);
        // A new record starts as paid 0, and NO_VAT takes the checkbox's current state.
        q.FieldByName(QStringLiteral("NO_VAT")).SetValue(chkNoVat->isChecked() ? 1 : 0);
    } else {
        setWindowTitle(TitleEdit);
        FId = q.FieldByName(QStringLiteral("ID")).AsInteger();
        FStored = true;
    }
    // FDocDate is the date whose national currency the amounts are now in. DateChanged and
    // SaveRecord compare against it.
    FDocDate = DocumentDate();
    LoadAmounts();
    // For a new key the list is empty.
    FDm.SetParamAndReopen(qPayments, QStringLiteral("INVOICE_ID"), FId);
    ShowPaid();
    ShowCurrency();
    FocusField(cbRFQ);
}

QString TfrmEditKarvonelInvoice::CurrencyCode() const
{
    // Gives an empty code when there is no dataset or no currency. Otherwise the code is the
    // trimmed TYPE of the currency row.
    const QVariant cur = DataSet() ? DataSet()->FieldByName(QStringLiteral("CURRENCY_TYPE")).Value() : QVariant();
    if (db::isNull(cur))
        return QString();
    return FDm.qCurrencies.Lookup(QStringLiteral("ID"), {cur}, QStringLiteral("TYPE")).toString().trimmed();
}

QDate TfrmEditKarvonelInvoice::DocumentDate() const
{
    const QDate d = DataSet() ? DataSet()->FieldByName(QStringLiteral("INVOICE_DATE")).AsDate() : QDate();
    // An undated record uses today, so its amounts are in today's national currency.
    return d.isValid() ? d : Clock::today();
}

void TfrmEditKarvonelInvoice::ShowCurrency()
{
    const QDate date = DocumentDate();
    const QString code = CurrencyCode();
    lblChargePrice->setText(WithNationalUnit(QStringLiteral("Дължимо"), date));
    lblActualPrice->setText(WithNationalUnit(QStringLiteral("Платено"), date) + QLatin1Char(':'));
    lblCurrencyValue->setText(RateCaption(code, date));
    // The paid column's title carries the unit of the document's date too.
    const int paid = gridPayments->FindColumn(QStringLiteral("PAY_PRICE"));
    if (paid >= 0) {
        gridPayments->Column(paid).Title = WithNationalUnit(QStringLiteral("Платено"), date);
        gridPayments->ColumnsChanged();
    }
    // The national currency itself: rate 1, not typed.
    const bool national = DocumentCurrency(code, date).national;
    // The national currency has rate 1, so the rate box is read-only and skipped by Tab.
    eCurrencyValue->setReadOnly(national);
    eCurrencyValue->setFocusPolicy(national ? Qt::NoFocus : Qt::StrongFocus);
}

// Runs after each date change. It either undoes a date move that the rules refuse, or moves the
// amounts across a change of national currency.
bool TfrmEditKarvonelInvoice::DateChanged()
{
    TDataSet &q = *DataSet();
    const QDate now = DocumentDate();
    // DateMoveRefusal is given the previous date, the new date and whether any payment exists.
    const bool payments = qPayments.Active() && !qPayments.IsEmpty();
    const QString refusal = DateMoveRefusal(FDocDate, now, payments);
    if (!refusal.isEmpty()) {
        if (!q.IsEditing())
            q.Edit();
        // The old date is written back into the row, and LoadControls shows it in the box again
        // before the message.
        q.FieldByName(QStringLiteral("INVOICE_DATE")).SetValue(FDocDate);
        Binder->LoadControls();
        CyrMessageDlg(refusal, mtError, {mbOK});
        FocusField(eInvoiceDate);
        return false;
    }
    // Only a move between dates whose national currencies differ converts anything. A move within
    // the same currency keeps the amounts as they are.
    if (!SameNationalCurrency(FDocDate, now) && q.IsEditing()) {
        // The amount due and the rate move to the new date's currency; a
        // rate the rule fixes is proposed anew.
        StoreAmounts();
        // StoreAmounts puts the typed boxes into the row first, so the conversion works on what is
        // on screen.
        TField &due = q.FieldByName(QStringLiteral("CHARGE_PRICE"));
        if (!due.IsNull())
            due.SetValue(ToNational(due.AsFloat(), FDocDate, now));
        TField &rate = q.FieldByName(QStringLiteral("CURRENCY_VALUE"));
        const TDocumentCurrency dc = DocumentCurrency(CurrencyCode(), now);
        // A rate fixed by the rule for the new date wins. Otherwise a typed rate is carried across
        // with RateAcrossTheDay, and a null rate stays null.
        if (dc.rate)
            rate.SetValue(*dc.rate);
        else if (!rate.IsNull())
            rate.SetValue(RateAcrossTheDay(rate.AsFloat(), FDocDate, now));
        // The converted values go back into the boxes.
        LoadAmounts();
    }
    FDocDate = now;
    ShowCurrency();
    return true;
}

void TfrmEditKarvonelInvoice::LoadAmounts()
{
    TDataSet &q = *DataSet();
    SetAmountText(eChargePrice, q.FieldByName(QStringLiteral("CHARGE_PRICE")).Value());
    // The rate shows with 5 decimals, like the box's own format.
    SetAmountText(eCurrencyValue, q.FieldByName(QStringLiteral("CURRENCY_VALUE")).Value(), 5);
    SetAmountText(eCurrencyChargePrice, q.FieldByName(QStringLiteral("CURRENCY_CHARGE_PRICE")).Value());
}

void TfrmEditKarvonelInvoice::StoreAmounts()
{
    TDataSet &q = *DataSet();
    // Writing the amounts puts the row into edit when it is not there yet.
    if (!q.IsEditing())
        q.Edit();
    q.FieldByName(QStringLiteral("CHARGE_PRICE")).SetValue(TypedAmount(eChargePrice));
    q.FieldByName(QStringLiteral("CURRENCY_VALUE")).SetValue(TypedAmount(eCurrencyValue, false));
    q.FieldByName(QStringLiteral("CURRENCY_CHARGE_PRICE")).SetValue(TypedAmount(eCurrencyChargePrice));
}

void TfrmEditKarvonelInvoice::ShowPaid()
{
    eActualPrice->setText(FormatMoney(DataSet()->FieldByName(QStringLiteral("ACTUAL_PRICE")).AsFloat()));
    // Editing and deleting a payment are only possible while at least one payment row is listed.
    const bool any = qPayments.Active() && !qPayments.IsEmpty();
    btnPmtEdit->setEnabled(any);
    btnPmtDel->setEnabled(any);
}

void TfrmEditKarvonelInvoice::TakeStoredPaid()
{
    // The paid amount as stored, into the row being edited; the row's save
    // never writes it back.
    TDataSet &q = *DataSet();
    // The row goes into edit so the stored value can be set. ShowPaid then refreshes the box and
    // the buttons.
    if (!q.IsEditing())
        q.Edit();
    q.FieldByName(QStringLiteral("ACTUAL_PRICE"))
        .SetValue(FDm.QueryFloat(Format("select ACTUAL_PRICE from KARVONEL_INVOICES where ID = %d", FId)));
    ShowPaid();
}

// Shows the message and moves focus to the control when ok is false. It answers ok.
bool TfrmEditKarvonelInvoice::Check(bool ok, const QString &message, QWidget *control)
{
    if (ok)
        return true;
    CyrMessageDlg(message, mtError, {mbOK});
    FocusField(control);
    return false;
}

// Runs when the deal changes, and only while the row is in edit with a deal chosen.
bool TfrmEditKarvonelInvoice::RequestLeft()
{
    TDataSet &q = *DataSet();
    if (!q.IsEditing())
        return true;
    const QVariant rfq = q.FieldByName(QStringLiteral("RFQ_ID")).Value();
    if (db::isNull(rfq))
        return true;
    // A deal that another record (any ID other than FId) already uses is refused, and the field is
    // cleared.
    if (OtherKarvonelInvoicesOfRequest(FDm, rfq.toInt(), FId) != 0) {
        CyrMessageDlg(RequestTakenText, mtError, {mbOK});
        q.FieldByName(QStringLiteral("RFQ_ID")).Clear();
        FocusField(cbRFQ);
        return false;
    }
    // The carrier comes from the deal only while none is chosen.
    if (q.FieldByName(QStringLiteral("KARVONEL_ID")).IsNull()) {
        const QVariant k = FDm.QueryValue(Format("select KARVONEL_ID from RFQ where ID = %d", rfq.toInt()));
        if (!db::isNull(k))
            q.FieldByName(QStringLiteral("KARVONEL_ID")).SetValue(k);
    }
    // The deal's PRICE is proposed only into an empty due box, so a typed due amount is never
    // overwritten.
    if (eChargePrice->text().trimmed().isEmpty()) {
        const QVariant p = FDm.QueryValue(Format("select PRICE from RFQ where ID = %d", rfq.toInt()));
        if (!db::isNull(p)) {
            // The request's freight is in the national currency of its date.
            const QDate requestDate =
                FDm.QueryValue(Format("select RFQ_DATE from RFQ where ID = %d", rfq.toInt())).toDate();
            // PRICE is in the national currency of the request's date and is converted to that of
            // the document's date. Without a request date, both dates are the document's, and the
            // price is only rounded.
            const double due = ToNational(roundx2(p.toDouble()), requestDate.isValid() ? requestDate : DocumentDate(),
                                          DocumentDate());
            eChargePrice->setText(FormatMoney(due));
            q.FieldByName(QStringLiteral("CHARGE_PRICE")).SetValue(due);
        }
    }
    return true;
}

void TfrmEditKarvonelInvoice::CurrencyChanged()
{
    TDataSet &q = *DataSet();
    if (!q.IsEditing())
        return;
    const QVariant cur = q.FieldByName(QStringLiteral("CURRENCY_TYPE")).Value();
    const QDate date = DocumentDate();
    // A rate fixed by the rule for the currency and date comes first. Otherwise the rate
    // remembered for this currency and date is used; with neither, the rate is cleared.
    std::optional<double> rate = DocumentCurrency(CurrencyCode(), date).rate;
    if (!rate && !db::isNull(cur))
        rate = RememberedRate(FDm, cur.toInt(), date);
    eCurrencyValue->setText(rate ? FormatRate(*rate) : QString());
    // The old foreign amount belongs to the previous currency, so it is cleared from both the box
    // and the row.
    eCurrencyChargePrice->clear();
    q.FieldByName(QStringLiteral("CURRENCY_VALUE")).SetValue(rate ? QVariant(*rate) : QVariant());
    q.FieldByName(QStringLiteral("CURRENCY_CHARGE_PRICE")).Clear();
    ShowCurrency();
}

void TfrmEditKarvonelInvoice::RateLeft()
{
    TDataSet &q = *DataSet();
    // Does nothing unless the row is in edit, a currency is set, and both the foreign amount and
    // the rate are typed.
    if (!q.IsEditing() || q.FieldByName(QStringLiteral("CURRENCY_TYPE")).IsNull() ||
        eCurrencyChargePrice->text().trimmed().isEmpty() || eCurrencyValue->text().trimmed().isEmpty())
        return;
    // CurrencyDue turns the foreign amount and the rate into the due amount in the national
    // currency.
    const double due = CurrencyDue(AmountOrZero(eCurrencyChargePrice->text()), AmountOrZero(eCurrencyValue->text()));
    if (!eChargePrice->text().trimmed().isEmpty()) {
        // Amounts equal to the cent leave the due box alone. An empty due box is filled without
        // asking.
        if (MoneyCents(AmountOrZero(eChargePrice->text())) == MoneyCents(due))
            return;
        // Cancel keeps the due amount that was typed.
        if (CyrMessageDlg(RateQuestion, mtConfirmation, {mbOK, mbCancel}) != mrOk)
            return;
    }
    // Stored in cents like every amount the program writes.
    eChargePrice->setText(FormatMoney(due));
    StoreAmounts();
}

void TfrmEditKarvonelInvoice::TermDateEntered()
{
    TDataSet &q = *DataSet();
    if (!q.IsEditing())
        return;
    // UpdateRecord first pushes the typed receive date, term kind and days into the row before
    // they are read.
    Binder->UpdateRecord();
    const QDate receive = q.FieldByName(QStringLiteral("RECEIVE_DATE")).AsDate();
    const QVariant kind = q.FieldByName(QStringLiteral("TERM_DAYS_TYPE")).Value();
    const QVariant days = q.FieldByName(QStringLiteral("TERM_DAYS")).Value();
    // Without a receive date, a term kind and a number of days, the due date is left as it is.
    if (!receive.isValid() || db::isNull(kind) || db::isNull(days))
        return;
    // Working days are counted by DueDate through the data module, and calendar days by
    // CalendarDueDate alone. An invalid result clears TERMDATE.
    const QDate due = kind.toInt() == TermKindWorking ? DueDate(FDm, days.toInt(), TermKindWorking, receive)
                                                      : CalendarDueDate(receive, days.toInt());
    q.FieldByName(QStringLiteral("TERMDATE")).SetValue(due.isValid() ? QVariant(due) : QVariant());
}

// Checks in a fixed order and stops at the first failure, showing its message and focusing its
// control.
bool TfrmEditKarvonelInvoice::Validate()
{
    TDataSet &q = *DataSet();
    auto empty = [&](const char *f) { return q.FieldByName(QLatin1String(f)).IsNull(); };
    if (!Check(!empty("RFQ_ID"), ChooseDealText, cbRFQ) ||
        !Check(!empty("KARVONEL_ID"), QStringLiteral("Моля, изберете превозвач!"), cbKarvonel))
        return false;
    // A foreign carrier needs a currency, a foreign amount and a rate.
    if (IsForeignKarvonel(FDm, q.FieldByName(QStringLiteral("KARVONEL_ID")).AsInteger())) {
        if (!Check(!empty("CURRENCY_TYPE"), QStringLiteral("Изберете валута!"), cbCurrency) ||
            !Check(!empty("CURRENCY_CHARGE_PRICE"), QStringLiteral("Попълнете стойност (валута)!"),
                   eCurrencyChargePrice) ||
            !Check(!empty("CURRENCY_VALUE"), QStringLiteral("Попълнете курс за деня!"), eCurrencyValue))
            return false;
    }
    // A rate typed for a currency other than the national one.
    const QString code = CurrencyCode();
    // A rate is checked by RateRefusal only for a currency other than the national one of the
    // date.
    if (!code.isEmpty() && !empty("CURRENCY_VALUE") && !DocumentCurrency(code, DocumentDate()).national) {
        const QString refusal =
            RateRefusal(q.FieldByName(QStringLiteral("CURRENCY_VALUE")).AsFloat(), code, DocumentDate());
        if (!Check(refusal.isEmpty(), refusal, eCurrencyValue))
            return false;
    }
    // The due amount is checked last.
    return Check(!empty("CHARGE_PRICE"), DueAmountText, eChargePrice);
}

// With close false, the editor stays open in edit after the save. AddPayment, EditPayment and
// DeletePayment use that to store the record before touching a payment.
bool TfrmEditKarvonelInvoice::SaveRecord(bool close)
{
    TDataSet &q = *DataSet();
    try {
        // The binder's fields and the typed amounts go into the row before anything is checked. A
        // failure here, for example a bad value, stops the save.
        Binder->UpdateRecord();
        StoreAmounts();
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
    // The national currency of the date is at rate 1.
    if (DocumentCurrency(CurrencyCode(), DocumentDate()).national) {
        // LoadAmounts shows the forced rate of 1 in the box.
        q.FieldByName(QStringLiteral("CURRENCY_VALUE")).SetValue(1.0);
        LoadAmounts();
    }
    if (!Validate())
        return false;
    // A paid invoice keeps the currency of its date.
    if (FStored && qPayments.Active() && !qPayments.IsEmpty()) {
        // The date as stored is compared with the one being saved, so a stored record with
        // payments cannot move across a change of currency. A refused move restores the stored
        // date.
        const QDate stored = FDm.QueryValue(Format("select INVOICE_DATE from KARVONEL_INVOICES where ID = %d", FId)).toDate();
        const QString refusal = DateMoveRefusal(stored.isValid() ? stored : FDocDate, DocumentDate(), true);
        if (!refusal.isEmpty()) {
            q.FieldByName(QStringLiteral("INVOICE_DATE")).SetValue(stored.isValid() ? QVariant(stored) : QVariant());
            FDocDate = DocumentDate();
            Binder->LoadControls();
            ShowCurrency();
            return Check(false, refusal, eInvoiceDate);
        }
    }
    try {
        // A new row gets the key drawn in OpenRecord, the same key its payments may already use.
        if (q.FieldByName(QStringLiteral("ID")).IsNull())
            q.FieldByName(QStringLiteral("ID")).SetValue(FId);
        // NO_VAT is written as 1 or 0, following the checkbox.
        q.FieldByName(QStringLiteral("NO_VAT")).SetValue(chkNoVat->isChecked() ? 1 : 0);
        // The post and the AfterPost recalculation of the paid sum share one unit. On failure,
        // LoadControls shows the row's values again.
        FDm.RunInUnit([&] { q.Post(); }, {&q});  // AfterPost keeps the paid amount in this unit
    } catch (...) {
        Binder->LoadControls();
        HandleException(std::current_exception());
        return false;
    }
    FStored = true;
    // A typed rate of a currency the rule does not fix is proposed again on
    // this side of the changeover.
    {
        const QVariant cur = q.FieldByName(QStringLiteral("CURRENCY_TYPE")).Value();
        const QVariant rate = q.FieldByName(QStringLiteral("CURRENCY_VALUE")).Value();
        // A positive rate of a currency with no rule-fixed rate is remembered for this currency
        // and date. CurrencyChanged proposes it next time.
        if (!db::isNull(cur) && !db::isNull(rate) && rate.toDouble() > 0 &&
            !DocumentCurrency(CurrencyCode(), DocumentDate()).rate)
            RememberRate(FDm, cur.toInt(), DocumentDate(), rate.toDouble());
    }
    if (close) {
        SetModalResult(mrOk);
        return true;
    }
    // The refresh select brings the stored row back with its deal columns and the stored paid sum.
    // Edit then lets the editor go on.
    q.RefreshRecord();
    q.Edit();
    setWindowTitle(TitleEdit);
    LoadAmounts();
    ShowPaid();
    return true;
}

void TfrmEditKarvonelInvoice::btnOkClick() { SaveRecord(true); }

// Runs the base checks first. Closing with anything but OK on a record never stored removes the
// payments under its key.
bool TfrmEditKarvonelInvoice::CloseQuery(int Result)
{
    if (!TfrmBaseDBEditForm::CloseQuery(Result))
        return false;
    if (Result != mrOk && !FStored)
        DeleteKarvonelInvoicePayments(FDm, FId);  // a draft leaves nothing under its key
    return true;
}

void TfrmEditKarvonelInvoice::RunPaymentDialog(bool isNew, double amount)
{
    std::unique_ptr<TfrmEditKarvonelInvoiceDetails> dialog(CreateChildForm<TfrmEditKarvonelInvoiceDetails>(FDm));
    // Takes the dataset's row into append or edit before the dialog opens it. The dialog's caption
    // follows.
    dialog->setWindowTitle(isNew ? TitleNew : TitleEdit);
    if (isNew)
        qPayments.Append();
    else
        qPayments.Edit();
    dialog->SetDataSet(&qPayments);
    // The sum's caption carries the unit of the invoice's date.
    dialog->lblPmtSum->setText(WithNationalUnit(QStringLiteral("Сума"), DocumentDate()));
    dialog->OpenPayment(FId, amount);
    // ExecDialog is passed to RunModal along with the dialog.
    RunModal(dialog.get(), ExecDialog);
    // A payment row still in edit was not saved, so it is cancelled.
    if (qPayments.IsEditing())
        qPayments.Cancel();
    dialog.reset();
    // The record goes on in edit with the paid amount as stored.
    TakeStoredPaid();
}

// Checks the due amount and what is already paid, saves the record, and opens the dialog with the
// remaining amount.
void TfrmEditKarvonelInvoice::AddPayment()
{
    TDataSet &q = *DataSet();
    const double due = AmountOrZero(eChargePrice->text());
    if (!q.IsEditing())
        q.Edit();
    // The due box's value is written into the row before the checks.
    q.FieldByName(QStringLiteral("CHARGE_PRICE")).SetValue(roundx2(due));
    // A due amount that rounds to 0 cents refuses the payment.
    if (MoneyCents(due) == 0) {
        CyrMessageDlg(DueFirstText, mtError, {mbOK});
        FocusField(eChargePrice);
        return;
    }
    const double paid = KarvonelPaymentsSum(FDm, FId);
    // IsAllPaid compares the due amount with the sum of the stored payments.
    if (IsAllPaid(due, paid)) {
        CyrMessageDlg(AllPaidText, mtInformation, {mbOK});
        return;
    }
    // The record is stored first, so the new payment hangs under a stored key. A refused save
    // opens no dialog.
    if (!SaveRecord(false))
        return;
    RunPaymentDialog(true, PaymentRemaining(due, paid));
}

void TfrmEditKarvonelInvoice::EditPayment()
{
    if (!qPayments.Active() || qPayments.IsEmpty())
        return;
    // The due text is rewritten in money format, so the value saved and the value passed to the
    // dialog are the same.
    if (!eChargePrice->text().trimmed().isEmpty())
        eChargePrice->setText(FormatMoney(AmountOrZero(eChargePrice->text())));
    if (!SaveRecord(false))
        return;
    // The dialog gets the whole due amount and works out the remaining amount itself, leaving out
    // the edited payment.
    RunPaymentDialog(false, AmountOrZero(eChargePrice->text()));
}

void TfrmEditKarvonelInvoice::DeletePayment()
{
    if (!qPayments.Active() || qPayments.IsEmpty())
        return;
    // Deletes only after a Yes.
    if (CyrMessageDlg(ConfirmDeleteText, mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // The deletion and the recalculation of ACTUAL_PRICE share one unit.
    FDm.RunInUnit(
        [&] {
            qPayments.Delete();
            RecalcKarvonelInvoicePaid(FDm, FId);
        },
        {&qPayments});
    // The row in edit takes the new stored paid sum.
    TakeStoredPaid();
    // Saved when the record passes its checks; it stays in edit either way.
    if (FStored)
        SaveRecord(false);
}

// ---------------------------------------------------------------------------
// The list

namespace {

// One invoice row with its deal's number, date and pair (a request that is
// switched off shows no deal, as in the requests' lookup list).
const QString KarvonelInvoiceRowSelect = QStringLiteral(
    "select ki.*, r.ID RFQ_KEY_D, r.RFQ_NO RFQ_NO_D, r.RFQ_DATE RFQ_DATE_D, r.ROUND_ID RFQ_ROUND_D "
    "from KARVONEL_INVOICES ki left outer join RFQ r on (r.ID = ki.RFQ_ID and "
    "((r.IS_DISABLED is null) or (r.IS_DISABLED = 0)))");

// "№<number>/<date>" with the circular trip's mark; empty without a deal.
QString KarvonelInvoiceDealText(TDataSet &ds)
{
    const QVariant key = ds.FieldByName(QStringLiteral("RFQ_KEY_D")).Value();
    // Without a deal, or with a switched-off one, the join leaves RFQ_KEY_D null and the cell
    // stays empty.
    if (db::isNull(key))
        return QString();
    return RfqNoDateText(ds.FieldByName(QStringLiteral("RFQ_NO_D")).Value(),
                         ds.FieldByName(QStringLiteral("RFQ_DATE_D")).Value(),
                         CircularTripSuffix(key, ds.FieldByName(QStringLiteral("RFQ_ROUND_D")).Value()));
}

}  // namespace

TfrmKarvonelInvoices::TfrmKarvonelInvoices(QWidget *owner, TMasterDataDM &dm) : TIBGridForm(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmKarvonelInvoices"));
    ListName = QStringLiteral("KARVONEL_INVOICES");
    setWindowTitle(QStringLiteral("Плащания към сделки"));
    BaseCaption = QStringLiteral("Плащания към сделки");
    HasLists = false;
    HasComments = true;
    resize(980, 560);

    // The list owns its dataset, parented to the window, and does not share one with other
    // windows.
    TDataSet &q = qKarvonelInvoices;
    q.setParent(this);
    q.setObjectName(QStringLiteral("qKarvonelInvoices"));
    q.SetTransaction(&dm.IBTransaction);
    // The deal's number and date come with each row (what the "Сделка"
    // column shows): the list opens without reading every request. The
    // join sits in a derived table, so a WHERE added to the list names the
    // invoice's columns unqualified.
    q.SetSelectSQL(QStringLiteral("select * from (") + KarvonelInvoiceRowSelect
                   + QStringLiteral(") where (1=1) Order by ID"));
    // A new record is inserted with ACTUAL_PRICE 0. Payments raise it later through the
    // recalculation.
    q.SetInsertSQL(QStringLiteral(
        "insert into KARVONEL_INVOICES (ID, KARVONEL_ID, RFQ_ID, INVOICE_NO, INVOICE_DATE, RECEIVE_DATE, TERM_DAYS, "
        "TERM_DAYS_TYPE, TERMDATE, CHARGE_PRICE, ACTUAL_PRICE, CURRENCY_TYPE, CURRENCY_VALUE, CURRENCY_CHARGE_PRICE, "
        "NO_VAT, NOTES) values (:ID, :KARVONEL_ID, :RFQ_ID, :INVOICE_NO, :INVOICE_DATE, :RECEIVE_DATE, :TERM_DAYS, "
        ":TERM_DAYS_TYPE, :TERMDATE, :CHARGE_PRICE, 0, :CURRENCY_TYPE, :CURRENCY_VALUE, :CURRENCY_CHARGE_PRICE, "
        ":NO_VAT, :NOTES)"));
    // The paid amount is the payments' sum: never written from the row.
    q.SetModifySQL(QStringLiteral(
        "update KARVONEL_INVOICES set KARVONEL_ID = :KARVONEL_ID, RFQ_ID = :RFQ_ID, INVOICE_NO = :INVOICE_NO, "
        "INVOICE_DATE = :INVOICE_DATE, RECEIVE_DATE = :RECEIVE_DATE, TERM_DAYS = :TERM_DAYS, TERM_DAYS_TYPE = "
        ":TERM_DAYS_TYPE, TERMDATE = :TERMDATE, CHARGE_PRICE = :CHARGE_PRICE, CURRENCY_TYPE = :CURRENCY_TYPE, "
        "CURRENCY_VALUE = :CURRENCY_VALUE, CURRENCY_CHARGE_PRICE = :CURRENCY_CHARGE_PRICE, NO_VAT = :NO_VAT, "
        "NOTES = :NOTES where ID = :OLD_ID"));
    q.SetDeleteSQL(QStringLiteral("delete from KARVONEL_INVOICES where ID = :OLD_ID"));
    // The refresh uses the same join keyed by ki.ID, so a refreshed row brings its deal columns
    // too.
    q.SetRefreshSQL(KarvonelInvoiceRowSelect + QStringLiteral(" where ki.ID = :ID"));
    SetDataSet(&q);
    // Other windows hear of a saved or deleted invoice (the requests and
    // their documents it belongs to).
    q.AfterPost = [this](TDataSet &) { NotifyForms(naPosted, nkDocuments); };
    // The same notice follows a deletion.
    q.AfterDelete = [this](TDataSet &) { NotifyForms(naDeleted, nkDocuments); };

    // Filled per row by OnCalcFields below.
    q.AddCalcField(QStringLiteral("RFQ_NO_DATE_D"), TFieldType::String, 80);

    AddColumn(Grid, QStringLiteral("INVOICE_NO"), QStringLiteral("№"), 90);
    AddColumn(Grid, QStringLiteral("INVOICE_DATE"), QStringLiteral("Дата"), 80, DateFormat);
    AddColumn(Grid, QStringLiteral("RFQ_NO_DATE_D"), QStringLiteral("Сделка"), 150, QString());
    // Shows the carrier's NAME from the data module's qKarvonels for the stored key.
    AddColumn(Grid, QStringLiteral("KARVONEL_ID"), QStringLiteral("Превозвач"), 200, QString(), &dm.qKarvonels,
              QStringLiteral("NAME"));
    AddColumn(Grid, QStringLiteral("CHARGE_PRICE"), QStringLiteral("Дължимо"), 90, QStringLiteral("0.00"));
    AddColumn(Grid, QStringLiteral("ACTUAL_PRICE"), QStringLiteral("Платено"), 90, QStringLiteral("0.00"));
    // The amounts of a row are in the national currency of its date.
    q.AddCalcField(QStringLiteral("NATIONAL_D"), TFieldType::String, 3);
    // Fills both calculated fields for each row: the national currency code of its date, and the
    // deal text.
    q.OnCalcFields = [](TDataSet &ds) {
        ds.FieldByName(QStringLiteral("NATIONAL_D"))
            .SetValue(NationalCurrency(ds.FieldByName(QStringLiteral("INVOICE_DATE")).AsDate()).code);
        ds.FieldByName(QStringLiteral("RFQ_NO_DATE_D")).SetValue(KarvonelInvoiceDealText(ds));
    };
    AddColumn(Grid, QStringLiteral("NATIONAL_D"), QStringLiteral("Валута на сумите"), 130);
    AddColumn(Grid, QStringLiteral("RECEIVE_DATE"), QStringLiteral("Получена"), 80, DateFormat);
    AddColumn(Grid, QStringLiteral("TERMDATE"), QStringLiteral("Падеж"), 80, DateFormat);
    AddColumn(Grid, QStringLiteral("CURRENCY_TYPE"), QStringLiteral("Валута"), 60, QString(), &dm.qCurrencies,
              QStringLiteral("TYPE"));
    AddColumn(Grid, QStringLiteral("CURRENCY_CHARGE_PRICE"), QStringLiteral("Стойност"), 90, QStringLiteral("0.00"));

    auto *comments = static_cast<QVBoxLayout *>(pnlComments->layout());
    comments->addWidget(new QLabel(QStringLiteral(" Бележки"), pnlComments));
    mComments = new QPlainTextEdit(pnlComments);
    mComments->setObjectName(QStringLiteral("mComments"));
    mComments->setReadOnly(true);
    comments->addWidget(mComments, 1);
    pnlComments->setMinimumHeight(70);
    // The comments panel starts open.
    CommentSplitter->setSizes({380, 90});
    btnCommentPanel->setChecked(true);
    // The notes box follows every change of the current row and every open, close, refresh and row
    // update.
    for (auto signal : {&TDataSet::rowChanged, &TDataSet::refreshed, &TDataSet::opened, &TDataSet::closed})
        connect(&q, signal, this, [this] { ShowComments(); });
    connect(&q, &TDataSet::rowUpdated, this, [this] { ShowComments(); });
    // The list opens as soon as it is built.
    q.Open();
    RelayoutToolbar();
}

void TfrmKarvonelInvoices::ShowComments()
{
    TDataSet &q = qKarvonelInvoices;
    // Empty when the dataset is closed or has no rows.
    mComments->setPlainText(q.Active() && !q.IsEmpty() ? q.FieldByName(QStringLiteral("NOTES")).AsString() : QString());
}

void TfrmKarvonelInvoices::OpenEditor()
{
    // The editor is destroyed before the list reopens.
    std::unique_ptr<TfrmEditKarvonelInvoice> editor(CreateChildForm<TfrmEditKarvonelInvoice>(FDm));
    editor->SetDataSet(&qKarvonelInvoices);
    editor->OpenRecord();
    if (ExecEditor)
        ExecEditor(editor.get());
    else
        editor->exec();
    // A row left in insert or edit when the editor closes was not saved, so it is cancelled.
    if (qKarvonelInvoices.IsEditing())
        qKarvonelInvoices.Cancel();
    editor.reset();
    // Reloads to show what the editor stored, keeping the position.
    ReopenKeepPosition();
}

// The base action appends the row that the editor treats as new.
void TfrmKarvonelInvoices::actnInsertExecute()
{
    TIBGridForm::actnInsertExecute();
    OpenEditor();
}

void TfrmKarvonelInvoices::actnEditExecute()
{
    // With no rows there is nothing to edit.
    if (!qKarvonelInvoices.Active() || qKarvonelInvoices.IsEmpty())
        return;
    TIBGridForm::actnEditExecute();
    OpenEditor();
}

void TfrmKarvonelInvoices::BeforeDeleteRow()
{
    // In the base delete's unit: the payments go with the row.
    DeleteKarvonelInvoicePayments(FDm, qKarvonelInvoices.FieldByName(QStringLiteral("ID")).AsInteger());
}
