/*
 * Edits one foreign-currency invoice ("Инвойс") tied to a request and one of its loaders, together
 * with the dialog for that invoice's payments. OpenInvoice reserves an ID and proposes a number
 * for a new row, then opens the loaders, the client and the payments. Choosing a request fills the
 * trip fields. Choosing a loader copies the customer, currency and amounts, moved into the
 * currency of the invoice's date. Once any payment exists the invoice is frozen: request, loader,
 * currency and amounts can no longer change, and SaveInvoice compares them with the stored row.
 * Each payment action first saves the invoice, runs TfrmIntInvoicePayments over qPayments, and
 * then reads back the paid amount the database recalculated.
 */
#include "invoicing/int_invoice_form.h"

#include "db/db_value.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/globalvalues.h"
#include "framework/lists/data_grid.h"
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
#include "invoicing/invoice_store.h"
#include "invoicing/invoice_widgets.h"
#include "invoicing/supplier_invoice_store.h"
#include "masterdata/masterdata_dm.h"
#include "masterdata/shared_ops.h"
#include "reports/documents/dm_report.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace invoicing;

namespace {

// Shorthands used throughout this file for a field's text and its null test, taking an ASCII field
// name.
QString Str(TDataSet &q, const char *field) { return q.FieldByName(QLatin1String(field)).AsString(); }
bool IsNull(TDataSet &q, const char *field) { return q.FieldByName(QLatin1String(field)).IsNull(); }

// Restricts typing in e to text that matches pattern. The validator is parented to e, so it is
// deleted along with the box.
void Only(QLineEdit *e, const char *pattern)
{
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QLatin1String(pattern)), e));
}

// Digits and one "." (the amounts and the rate).
constexpr const char *AmountPattern = "[0-9]*[.]?[0-9]*";
// At most nine digits: always fits the integer column.
constexpr const char *ShortNumberPattern = "[0-9]{0,9}";

// A typed amount as stored: a text that is not a number counts as 0.
double AmountOf(const QString &text) { return ParseNumber(text.trimmed()).value_or(0); }

}  // namespace

// --- TfrmIntInvoicePayments ---

TfrmIntInvoicePayments::TfrmIntInvoicePayments(QWidget *owner, TMasterDataDM &dm) : TfrmBaseDBEditForm(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmIntInvoicePayments"));
    setWindowTitle(QStringLiteral("Плащане към INVOICE [добавяне]"));
    auto *g = new QGridLayout(ClientArea());
    ePmtDate = new TDateEdit(ClientArea());
    ePmtDate->setObjectName(QStringLiteral("ePmtDate"));
    ePmtSum = new QLineEdit(ClientArea());
    ePmtSum->setObjectName(QStringLiteral("ePmtSum"));
    Only(ePmtSum, AmountPattern);
    auto *l1 = new QLabel(QStringLiteral("Дата"));
    l1->setBuddy(ePmtDate);
    // The caption starts with a null date. The editor calls ShowCurrencyOf before showing the
    // dialog, which replaces it with the unit of the invoice's date.
    lblPmtSum = new QLabel(WithNationalUnit(QStringLiteral("Сума"), QDate()));
    lblPmtSum->setObjectName(QStringLiteral("lblPmtSum"));
    lblPmtSum->setBuddy(ePmtSum);
    g->addWidget(l1, 0, 0);
    g->addWidget(ePmtDate, 0, 1);
    g->addWidget(lblPmtSum, 1, 0);
    g->addWidget(ePmtSum, 1, 1);
    g->setColumnStretch(2, 1);
    // Both fields are marked as required; Validate still enforces that by refusing a null PDATE or
    // PRICE.
    TintRequired(ePmtDate);
    TintRequired(ePmtSum);
    // The binder ties the boxes to PDATE and PRICE of the dataset given by SetDataSet.
    // LoadControls copies the field values into the boxes.
    Binder->BindDateEdit(ePmtDate, QStringLiteral("PDATE"));
    Binder->BindEdit(ePmtSum, QStringLiteral("PRICE"));
    resize(320, 140);
}

// A new payment is one in insert state or without an ID. It gets a reserved ID, today's date, and
// a prefilled amount equal to largest. For an existing payment, largest is ignored and the cap is
// recomputed. Example: invoice value 1000, with payments of 300 and 200, editing the 200 one gives
// 1000 − 300 = 700.
void TfrmIntInvoicePayments::OpenPayment(int invoiceId, double invoiceValue, double largest)
{
    TDataSet &q = *DataSet();
    FInvoiceId = invoiceId;
    if (q.State() == TDataSetState::Insert || IsNull(q, "ID")) {
        setWindowTitle(QStringLiteral("Плащане към INVOICE [добавяне]"));
        // The counter value is kept in FReservedId. Validate writes it into ID only when the row
        // still has none.
        FReservedId = FDm.GetCounterValue(IntInvoicePaymentCounter);
        FLargest = largest;
        q.FieldByName(QStringLiteral("PDATE")).SetValue(Clock::today());
        q.FieldByName(QStringLiteral("PRICE")).SetValue(largest);
    } else {
        setWindowTitle(QStringLiteral("Плащане към INVOICE [редакция]"));
        FLargest = invoiceValue - IntInvoicePaymentsSum(FDm, invoiceId, q.FieldByName(QStringLiteral("ID")).AsInteger());
    }
    // Runs after the fields are set, so the boxes show the prefilled date and amount.
    Binder->LoadControls();
}

// Only the caption changes; stored amounts are never converted here.
void TfrmIntInvoicePayments::ShowCurrencyOf(const QDate &invoiceDate)
{
    lblPmtSum->setText(WithNationalUnit(QStringLiteral("Сума"), invoiceDate));
}

// Copies the boxes into the fields itself before checking, so the checks see exactly what is
// shown. An empty amount box clears PRICE so the required check catches it. Text that is not a
// number is stored as 0.
bool TfrmIntInvoicePayments::Validate()
{
    TDataSet &q = *DataSet();
    // The date and amount as the boxes show them.
    if (ePmtDate->Date().isValid())
        q.FieldByName(QStringLiteral("PDATE")).SetValue(ePmtDate->Date());
    else
        q.FieldByName(QStringLiteral("PDATE")).Clear();
    if (ePmtSum->text().trimmed().isEmpty())
        q.FieldByName(QStringLiteral("PRICE")).Clear();
    else
        q.FieldByName(QStringLiteral("PRICE")).SetValue(AmountOf(ePmtSum->text()));
    // Checked in field order: a missing date is reported before a missing amount, and the failing
    // box gets the focus.
    if (IsNull(q, "PDATE")) {
        CyrMessageDlg(QStringLiteral("Моля, попълнете дата на плащане!"), mtError, {mbOK});
        ePmtDate->LineEdit()->setFocus();
        return false;
    }
    if (IsNull(q, "PRICE")) {
        CyrMessageDlg(QStringLiteral("Моля, попълнете сума!"), mtError, {mbOK});
        ePmtSum->setFocus();
        return false;
    }
    // A payment above the cap is not refused. The user is told the limit, PRICE takes the amount
    // ClampPayment returns, and the boxes are reloaded before saving goes on. With FLargest 700
    // and 900 typed, the message names 700.00.
    const TClampedPayment c = ClampPayment(q.FieldByName(QStringLiteral("PRICE")).AsFloat(), FLargest);
    if (c.cut) {
        CyrMessageDlg(Format("Попълнената сума за плащане не може да надвишава %.2f!", FLargest), mtInformation,
                      {mbOK});
        q.FieldByName(QStringLiteral("PRICE")).SetValue(c.amount);
        Binder->LoadControls();
    }
    // ID and INT_INVOICE_ID are filled only when empty, so an edited payment keeps its own key and
    // invoice.
    if (IsNull(q, "ID"))
        q.FieldByName(QStringLiteral("ID")).SetValue(FReservedId);
    if (IsNull(q, "INT_INVOICE_ID"))
        q.FieldByName(QStringLiteral("INT_INVOICE_ID")).SetValue(FInvoiceId);
    return TfrmBaseDBEditForm::Validate();
}

// --- TfrmEditIntInvoice ---

TfrmEditIntInvoice::TfrmEditIntInvoice(QWidget *owner, TMasterDataDM &dm) : TfrmBaseDBEditForm(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmEditIntInvoice"));
    setWindowTitle(QStringLiteral("Инвойс [добавяне]"));
    resize(900, 680);

    // The three helper datasets are owned by the form and run in the data module's transaction,
    // the same one the editor's data module uses for its queries.
    for (TDataSet *q : {&qPayments, &qLoaders, &qClient}) {
        q->setParent(this);
        q->SetTransaction(&dm.IBTransaction);
    }
    qPayments.setObjectName(QStringLiteral("qPayments"));
    // Payments of one invoice in date order, with ID breaking ties. OpenInvoice sets INVOICE_ID to
    // the reserved or stored invoice ID.
    qPayments.SetSelectSQL(
        QStringLiteral("Select * from INT_INVOICE_PMTS where INT_INVOICE_ID = :INVOICE_ID Order by PDATE, ID"));
    qPayments.SetInsertSQL(QStringLiteral("insert into INT_INVOICE_PMTS (ID, INT_INVOICE_ID, PDATE, PRICE) values "
                                          "(:ID, :INT_INVOICE_ID, :PDATE, :PRICE)"));
    // An update changes only the date and amount; the invoice a payment belongs to is fixed from
    // its insert.
    qPayments.SetModifySQL(
        QStringLiteral("update INT_INVOICE_PMTS set PDATE = :PDATE, PRICE = :PRICE where ID = :OLD_ID"));
    qPayments.SetDeleteSQL(QStringLiteral("delete from INT_INVOICE_PMTS where ID = :OLD_ID"));
    qPayments.SetRefreshSQL(QStringLiteral("select * from INT_INVOICE_PMTS where ID = :ID"));
    // The paid amount follows every payment in the payment's own unit.
    qPayments.AfterPost = [this](TDataSet &) { RecalcIntInvoicePaid(FDm, FInvoiceId); };
    // A deletion recalculates the stored paid amount just as a post does. TakeStoredPaid then
    // reads the result back into the invoice row.
    qPayments.AfterDelete = [this](TDataSet &) { RecalcIntInvoicePaid(FDm, FInvoiceId); };

    // SetupInvoiceLoaders prepares qLoaders. OpenLoaders sets its RFQ parameter, and its rows
    // supply CAPTION_D for the combo and the fields LoaderChosen copies.
    SetupInvoiceLoaders(qLoaders, 2);
    qClient.setObjectName(QStringLiteral("qClient"));
    // One client by THE_ID, with its country and city names joined in. OpenClient fills the
    // read-only client boxes from it.
    qClient.SetSelectSQL(QStringLiteral("Select cl.*, co.NAME COUNTRY_D, ci.NAME CITY_D from CLIENTS cl "
                                        "left join COUNTRIES co on co.ID = cl.COUNTRY "
                                        "left join CITIES ci on ci.ID = cl.CITY where cl.ID = :THE_ID"));

    // --- Layout ---
    auto *outer = new QVBoxLayout(ClientArea());
    outer->setContentsMargins(6, 6, 6, 2);
    // A width of 0 leaves the box without a maximum width.
    auto edit = [](QWidget *parent, const char *name, int width = 0) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        if (width)
            e->setMaximumWidth(width);
        return e;
    };
    // Read-only boxes for values that come from the client or from the payments rather than from
    // typing.
    auto shown = [&](QWidget *parent, const char *name) {
        QLineEdit *e = edit(parent, name);
        e->setReadOnly(true);
        return e;
    };
    auto date = [](QWidget *parent, const char *name) {
        auto *d = new TDateEdit(parent);
        d->setObjectName(QLatin1String(name));
        d->setMaximumWidth(130);
        return d;
    };
    auto lookup = [](QWidget *parent, const char *name, TDataSet *source, const QString &fields) {
        auto *l = new TLookupComboBox(parent);
        l->setObjectName(QLatin1String(name));
        l->SetListSource(source);
        l->SetListFields(fields);
        return l;
    };
    // Auto-default is off, so focusing a button never makes it the dialog's default for Enter.
    auto button = [](QWidget *parent, const char *name, const QString &text) {
        auto *b = new QPushButton(text, parent);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    // Puts the caption in column c and the widget in column c+1, spanning span columns, and makes
    // the caption the widget's buddy.
    auto label = [](QGridLayout *g, int r, int c, const QString &text, QWidget *w, int span = 1) {
        auto *l = new QLabel(text);
        l->setBuddy(w);
        g->addWidget(l, r, c);
        g->addWidget(w, r, c + 1, 1, span);
    };

    QWidget *area = ClientArea();
    auto *head = new QGridLayout;
    outer->addLayout(head);
    // The number is not bound to a field. Validate parses its text, and PrepareSave and
    // SaveInvoice write INUMBER from it.
    eNumber = edit(area, "eNumber", 120);
    Only(eNumber, ShortNumberPattern);
    eDate = date(area, "eDate");
    eOurRefNo = edit(area, "eOurRefNo", 120);
    Only(eOurRefNo, ShortNumberPattern);
    eOurRefDate = date(area, "eOurRefDate");
    // Requests come from the data module's shared list. The loader combo lists only the chosen
    // request's loaders, in qLoaders.
    cbRFQ = lookup(area, "cbRFQ", &dm.qRFQ, QStringLiteral("RFQ_INFO_D"));
    cbRFQLoader = lookup(area, "cbRFQLoader", &qLoaders, QStringLiteral("CAPTION_D"));
    label(head, 0, 0, QStringLiteral("№"), eNumber);
    label(head, 0, 2, QStringLiteral("Дата"), eDate);
    label(head, 0, 4, QStringLiteral("Реф. №"), eOurRefNo);
    label(head, 0, 6, QStringLiteral("Реф. дата"), eOurRefDate);
    label(head, 1, 0, QStringLiteral("Заявка"), cbRFQ, 7);
    label(head, 2, 0, QStringLiteral("Товародател"), cbRFQLoader, 7);
    head->setColumnStretch(7, 1);

    auto *client = new QGroupBox(QStringLiteral("  Клиент  "), area);
    client->setObjectName(QStringLiteral("gbClient"));
    auto *cg = new QGridLayout(client);
    // The customer is never chosen by hand. LoaderChosen copies it from the loader's owner, which
    // is why the box is read-only.
    cbCustomer = lookup(client, "cbCustomer", &dm.qClients, QStringLiteral("NAME;BGINT_TYPE_D"));
    cbCustomer->SetReadOnly(true);
    eClientCountry = shown(client, "eClientCountry");
    eClientCity = shown(client, "eClientCity");
    eClientMol = shown(client, "eClientMol");
    eClientAddress = shown(client, "eClientAddress");
    eClientIdentNum = shown(client, "eClientIdentNum");
    eClientIdentNumLaw = shown(client, "eClientIdentNumLaw");
    eYourRefNo = edit(client, "eYourRefNo", 120);
    Only(eYourRefNo, ShortNumberPattern);
    eYourRefDate = date(client, "eYourRefDate");
    label(cg, 0, 0, QStringLiteral("Клиент"), cbCustomer, 3);
    label(cg, 1, 0, QStringLiteral("Държава"), eClientCountry);
    label(cg, 1, 2, QStringLiteral("Град"), eClientCity);
    label(cg, 2, 0, QStringLiteral("МОЛ"), eClientMol);
    label(cg, 2, 2, QStringLiteral("Адрес"), eClientAddress);
    label(cg, 3, 0, QStringLiteral("ИН/ЕГН"), eClientIdentNum);
    label(cg, 3, 2, QStringLiteral("ИН по ЗДДС"), eClientIdentNumLaw);
    label(cg, 4, 0, QStringLiteral("Реф. №"), eYourRefNo);
    label(cg, 4, 2, QStringLiteral("Реф. дата"), eYourRefDate);
    outer->addWidget(client);

    auto *trip = new QGridLayout;
    outer->addLayout(trip);
    eLoadPlace = edit(area, "eLoadPlace");
    eUnloadPlace = edit(area, "eUnloadPlace");
    eArrivalDate = date(area, "eArrivalDate");
    eTruckNum = edit(area, "eTruckNum");
    // Lists the data module's currencies by TYPE. CurrencyCode turns the stored CURRENCY_TYPE ID
    // back into that code.
    cbCurrencyType = lookup(area, "cbCurrencyType", &dm.qCurrencies, QStringLiteral("TYPE"));
    cbCurrencyType->setMaximumWidth(120);
    eCurrencyValue = edit(area, "eCurrencyValue", 140);
    Only(eCurrencyValue, AmountPattern);
    eCurrencyRate = edit(area, "eCurrencyRate", 140);
    Only(eCurrencyRate, AmountPattern);
    eBGNPrice = edit(area, "eBGNPrice", 140);
    Only(eBGNPrice, AmountPattern);
    eTermsOfPay = edit(area, "eTermsOfPay", 80);
    Only(eTermsOfPay, ShortNumberPattern);
    // Not bound: ReadPaid and TakeStoredPaid show ACTUAL_PRICE here.
    eActualPrice = shown(area, "eActualPrice");
    eActualPrice->setMaximumWidth(140);
    label(trip, 0, 0, QStringLiteral("Място на товарене"), eLoadPlace, 3);
    label(trip, 1, 0, QStringLiteral("Място на разтов."), eUnloadPlace, 3);
    label(trip, 2, 0, QStringLiteral("Дата на пристигане"), eArrivalDate);
    label(trip, 2, 2, QStringLiteral("Превоз №№"), eTruckNum);
    label(trip, 3, 0, QStringLiteral("Валута"), cbCurrencyType);
    label(trip, 3, 2, QStringLiteral("Стойност валута"), eCurrencyValue);
    // Starts with no currency and a null date. ShowCurrency sets the real caption once the
    // invoice's currency and date are known.
    lblCurrencyRate = new QLabel(RateCaption(QString(), QDate()));
    lblCurrencyRate->setObjectName(QStringLiteral("lblCurrencyRate"));
    lblCurrencyRate->setBuddy(eCurrencyRate);
    trip->addWidget(lblCurrencyRate, 4, 0);
    trip->addWidget(eCurrencyRate, 4, 1);
    lblBGNPrice = new QLabel(NationalCaption(QStringLiteral("Стойност"), QDate()));
    lblBGNPrice->setObjectName(QStringLiteral("lblBGNPrice"));
    lblBGNPrice->setBuddy(eBGNPrice);
    trip->addWidget(lblBGNPrice, 4, 2);
    trip->addWidget(eBGNPrice, 4, 3);
    {
        // The payment term box is followed by a "дни" caption on the same row.
        auto *days = new QHBoxLayout;
        days->addWidget(eTermsOfPay);
        days->addWidget(new QLabel(QStringLiteral("дни")));
        days->addStretch(1);
        auto *l = new QLabel(QStringLiteral("Ср. на плащане"));
        l->setBuddy(eTermsOfPay);
        trip->addWidget(l, 5, 0);
        trip->addLayout(days, 5, 1);
    }
    label(trip, 5, 2, QStringLiteral("Платено"), eActualPrice);
    trip->setColumnStretch(3, 1);

    // Notes on the left and payments on the right share the remaining height and width equally.
    auto *bottom = new QHBoxLayout;
    outer->addLayout(bottom, 1);
    auto *notes = new QVBoxLayout;
    notes->addWidget(new QLabel(QStringLiteral("Бележки")));
    mNotes = new QPlainTextEdit(area);
    mNotes->setObjectName(QStringLiteral("mNotes"));
    notes->addWidget(mNotes, 1);
    bottom->addLayout(notes, 1);
    auto *pays = new QGroupBox(QStringLiteral("  Платено"), area);
    pays->setObjectName(QStringLiteral("gbPayments"));
    auto *pl = new QVBoxLayout(pays);
    auto *pbar = new QHBoxLayout;
    btnAddPayment = button(pays, "btnAddPayment", QStringLiteral("Ново плащане"));
    btnEditPayment = button(pays, "btnEditPayment", QStringLiteral("Редакция"));
    btnDelPayment = button(pays, "btnDelPayment", QStringLiteral("Изтриване"));
    pbar->addWidget(btnAddPayment);
    pbar->addWidget(btnEditPayment);
    pbar->addWidget(btnDelPayment);
    pbar->addStretch(1);
    pl->addLayout(pbar);
    // The grid is read-only. Payments change only through the three buttons and double-click,
    // which all go through the payment dialog.
    gridPayments = new TDataGrid(pays);
    gridPayments->setObjectName(QStringLiteral("gridPayments"));
    gridPayments->SetDataSet(&qPayments);
    gridPayments->SetReadOnly(true);
    gridPayments->SetRowSelect(true);
    {
        TGridColumn c;
        c.FieldName = QStringLiteral("PDATE");
        c.Title = QStringLiteral("Дата");
        c.DisplayFormat = QStringLiteral("dd'/'mm'/'yyyy");
        c.Width = 110;
        gridPayments->AddColumn(c);
        c = TGridColumn();
        // ShowCurrency finds this column by field name and renames its title after the national
        // unit of the invoice's date.
        c.FieldName = QStringLiteral("PRICE");
        c.Title = QStringLiteral("Сума");
        c.DisplayFormat = QStringLiteral("0.00");
        c.Width = 120;
        gridPayments->AddColumn(c);
    }
    pl->addWidget(gridPayments, 1);
    bottom->addWidget(pays, 1);

    btnPreview = button(area, "btnPreview", QStringLiteral("Преглед"));
    outer->addWidget(btnPreview, 0, Qt::AlignLeft);

    // What is only shown is passed over by Tab.
    for (QWidget *w : std::initializer_list<QWidget *>{cbCustomer, cbCustomer->LineEdit(), eClientCountry, eClientCity,
                                                       eClientMol, eClientAddress, eClientIdentNum,
                                                       eClientIdentNumLaw, eActualPrice})
        w->setFocusPolicy(Qt::NoFocus);
    // Only the look of these boxes changes. Validate does the actual checks, in its own order.
    for (QWidget *w : std::initializer_list<QWidget *>{cbRFQ, cbRFQLoader, eNumber, eDate, eOurRefNo, eOurRefDate,
                                                       cbCustomer, eLoadPlace, eUnloadPlace, eArrivalDate, eTruckNum,
                                                       cbCurrencyType, eCurrencyRate, eCurrencyValue, eBGNPrice,
                                                       eTermsOfPay})
        TintRequired(w);

    // --- Binding ---
    Binder->BindDateEdit(eDate, QStringLiteral("IDATE"));
    // eNumber and eActualPrice are left unbound. The number is handled by Validate and
    // PrepareSave, and the paid amount is only shown.
    Binder->BindLookup(cbRFQ, QStringLiteral("RFQ_ID"));
    Binder->BindLookup(cbRFQLoader, QStringLiteral("RFQ_ADDRESS_ID"));
    Binder->BindLookup(cbCustomer, QStringLiteral("CUSTOMER_ID"));
    Binder->BindEdit(eOurRefNo, QStringLiteral("OUR_REF_NO"));
    Binder->BindDateEdit(eOurRefDate, QStringLiteral("OUR_REF_DATE"));
    Binder->BindEdit(eYourRefNo, QStringLiteral("YOUR_REF_NO"));
    Binder->BindDateEdit(eYourRefDate, QStringLiteral("YOUR_REF_DATE"));
    Binder->BindEdit(eLoadPlace, QStringLiteral("LOAD_PLACE"));
    Binder->BindEdit(eUnloadPlace, QStringLiteral("UNLOAD_PLACE"));
    Binder->BindDateEdit(eArrivalDate, QStringLiteral("ARRIVAL_DATE"));
    Binder->BindEdit(eTruckNum, QStringLiteral("TRUCK_NUM"));
    Binder->BindLookup(cbCurrencyType, QStringLiteral("CURRENCY_TYPE"));
    Binder->BindEdit(eCurrencyValue, QStringLiteral("CURRENCY_VALUE"));
    Binder->BindEdit(eCurrencyRate, QStringLiteral("CURRENCY_RATE"));
    Binder->BindEdit(eBGNPrice, QStringLiteral("BGN_PRICE"));
    Binder->BindEdit(eTermsOfPay, QStringLiteral("TERMS_OF_PMT"));
    Binder->BindMemo(mNotes, QStringLiteral("NOTES"));

    // --- Behaviour ---
    connect(cbRFQ, &TLookupComboBox::keyChanged, this, [this] { Guard([this] { RequestChosen(); }); });
    // A choice from the list is also leaving the field.
    connect(cbRFQLoader, &TLookupComboBox::keyChanged, this, [this] {
        // Choosing a loader first copies its values, then runs the check for another invoice of
        // the same loader.
        Guard([this] {
            LoaderChosen();
            LoaderLeft();
        });
    });
    // The same check runs again when the loader box is left. FLoaderChecking stops it from nesting
    // when both signals fire.
    connect(cbRFQLoader, &TLookupComboBox::editingFinished, this, [this] { Guard([this] { LoaderLeft(); }); });
    connect(btnAddPayment, &QPushButton::clicked, this, [this] { Guard([this] { AddPayment(); }); });
    connect(btnEditPayment, &QPushButton::clicked, this, [this] { Guard([this] { EditPayment(); }); });
    connect(btnDelPayment, &QPushButton::clicked, this, [this] { Guard([this] { DeletePayment(); }); });
    connect(gridPayments, &TDataGrid::rowDoubleClicked, this, [this] { Guard([this] { EditPayment(); }); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { Guard([this] { Preview(); }); });
    // A new currency brings a new rate and, for the national currency, a national amount equal to
    // the value.
    connect(cbCurrencyType, &TLookupComboBox::keyChanged, this, [this] { Guard([this] { CurrencyChosen(); }); });
    // Leaving the value or the rate may fill in the national amount; see AmountsLeft.
    connect(eCurrencyValue, &QLineEdit::editingFinished, this, [this] { Guard([this] { AmountsLeft(); }); });
    connect(eCurrencyRate, &QLineEdit::editingFinished, this, [this] { Guard([this] { AmountsLeft(); }); });
    // After the binder has written the new date.
    connect(eDate, &TDateEdit::dateChanged, this, [this] { Guard([this] { DateChanged(); }); });
}

TfrmEditIntInvoice::~TfrmEditIntInvoice() = default;

// Every slot body runs through here, so an exception from a dataset or query goes to
// HandleException instead of out of the Qt signal.
void TfrmEditIntInvoice::Guard(const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// Lookup and date boxes take focus in their inner line edit, where typing happens.
void TfrmEditIntInvoice::FocusField(QWidget *w)
{
    if (auto *l = qobject_cast<TLookupComboBox *>(w))
        l->LineEdit()->setFocus();
    else if (auto *d = qobject_cast<TDateEdit *>(w))
        d->LineEdit()->setFocus();
    else
        w->setFocus();
}

// Passes when ok. Otherwise it shows the message, focuses the control and returns false, which
// stops Validate's chain at the first failed check.
bool TfrmEditIntInvoice::Check(bool ok, const QString &message, QWidget *control)
{
    if (ok)
        return true;
    CyrMessageDlg(message, mtError, {mbOK});
    FocusField(control);
    return false;
}

// FOpening is set for the whole load and cleared by Reset on any exit, including an exception. The
// change slots that LoadControls triggers therefore return at once and do not copy or clear
// values.
void TfrmEditIntInvoice::OpenInvoice()
{
    TDataSet &q = *DataSet();
    FOpening = true;
    struct Reset {
        bool &f;
        ~Reset() { f = false; }
    } reset{FOpening};
    // New means the same test as in the payment dialog: insert state, or no ID yet.
    const bool isNew = q.State() == TDataSetState::Insert || IsNull(q, "ID");
    // Stays true until the first successful save. Until then, CloseQuery removes children stored
    // under the reserved ID when the form is closed without OK.
    FFirstSave = isNew;
    if (isNew) {
        setWindowTitle(QStringLiteral("Инвойс [добавяне]"));
        // The ID is reserved now because payments are keyed by it, and a payment can be added
        // before the invoice is first posted.
        FInvoiceId = FDm.GetCounterValue(IntInvoiceCounter);
        // The proposal is shown and also kept. SaveInvoice passes it to DrawForeignInvoiceNumber,
        // which decides the stored number.
        FProposed = ProposeForeignInvoiceNumber(FDm);
        eNumber->setText(QString::number(FProposed));
        q.FieldByName(QStringLiteral("IDATE")).SetValue(Clock::today());
        // A new invoice starts as unpaid.
        q.FieldByName(QStringLiteral("ACTUAL_PRICE")).SetValue(0.0);
    } else {
        setWindowTitle(QStringLiteral("Инвойс [редакция]"));
        FInvoiceId = q.FieldByName(QStringLiteral("ID")).AsInteger();
        FProposed = 0;
        eNumber->setText(IsNull(q, "INUMBER") ? QString() : QString::number(q.FieldByName(QStringLiteral("INUMBER")).AsInteger()));
    }
    // Taken before the controls load. DateChanged compares each later date with this one to find a
    // move across the changeover.
    FDocDate = DocumentDate();
    OpenLoaders();
    OpenClient();
    // The payments are opened before ReadPaid, which derives FHasPayments, and so the frozen
    // state, from whether they have rows.
    FDm.SetParamAndReopen(qPayments, QStringLiteral("INVOICE_ID"), FInvoiceId);
    Binder->LoadControls();
    ReadPaid();
    ShowCurrency();
}

// An empty code stands for "no currency chosen". Otherwise the TYPE of the chosen ID is looked up
// in the data module's currency list and trimmed.
QString TfrmEditIntInvoice::CurrencyCode() const
{
    const QVariant id = DataSet()->FieldByName(QStringLiteral("CURRENCY_TYPE")).Value();
    if (db::isNull(id))
        return QString();
    return FDm.qCurrencies.Lookup(QStringLiteral("ID"), {id}, QStringLiteral("TYPE")).toString().trimmed();
}

// An invoice without a date uses today's date for captions and currency rules.
QDate TfrmEditIntInvoice::DocumentDate() const
{
    const QDate d = DataSet()->FieldByName(QStringLiteral("IDATE")).AsDate();
    return d.isValid() ? d : Clock::today();
}

// Refreshes the rate and national captions and the payment column title for the invoice's date. It
// also records whether the currency is the national one of that date, and then reapplies which
// amount boxes are enabled.
void TfrmEditIntInvoice::ShowCurrency()
{
    const QDate date = DocumentDate();
    const QString code = CurrencyCode();
    lblCurrencyRate->setText(RateCaption(code, date));
    lblBGNPrice->setText(NationalCaption(QStringLiteral("Стойност"), date));
    const int price = gridPayments->FindColumn(QStringLiteral("PRICE"));
    if (price >= 0) {
        gridPayments->Column(price).Title = WithNationalUnit(QStringLiteral("Сума"), date);
        gridPayments->ColumnsChanged();
    }
    // The national currency itself: one amount, at rate 1, neither typed.
    FNational = DocumentCurrency(code, date).national;
    ApplyFrozen();
}

// Only an invoice that is being edited and is not frozen gets new values; otherwise just the
// captions follow. The rate comes from the rule for the currency and date, else from the rate
// remembered for that currency and date, else it is cleared.
void TfrmEditIntInvoice::CurrencyChosen()
{
    if (FOpening)
        return;
    TDataSet &q = *DataSet();
    if (Frozen() || !q.IsEditing()) {
        ShowCurrency();
        return;
    }
    const QDate date = DocumentDate();
    const QVariant id = q.FieldByName(QStringLiteral("CURRENCY_TYPE")).Value();
    const TDocumentCurrency dc = DocumentCurrency(CurrencyCode(), date);
    std::optional<double> rate = dc.rate;
    if (!rate && !db::isNull(id))
        rate = RememberedRate(FDm, id.toInt(), date);
    TField &rateField = q.FieldByName(QStringLiteral("CURRENCY_RATE"));
    if (rate)
        rateField.SetValue(*rate);
    else
        rateField.Clear();
    // In the national currency the national amount is the value itself, through roundx2.
    if (dc.national && !IsNull(q, "CURRENCY_VALUE"))
        q.FieldByName(QStringLiteral("BGN_PRICE")).SetValue(roundx2(q.FieldByName(QStringLiteral("CURRENCY_VALUE")).AsFloat()));
    Binder->LoadControls();
    ShowCurrency();
}

// UpdateRecord first writes the typed text into the fields. The national currency forces rate 1
// and a national amount equal to the value. Otherwise the national amount is filled only while it
// is empty and a rate exists, so a typed national amount is never overwritten. Example: value 1000
// at rate 1.9558 gives roundx2(1955.8).
void TfrmEditIntInvoice::AmountsLeft()
{
    if (FOpening || Frozen())
        return;
    TDataSet &q = *DataSet();
    if (!q.IsEditing())
        return;
    Binder->UpdateRecord();
    if (IsNull(q, "CURRENCY_VALUE"))
        return;
    const double value = q.FieldByName(QStringLiteral("CURRENCY_VALUE")).AsFloat();
    if (DocumentCurrency(CurrencyCode(), DocumentDate()).national) {
        q.FieldByName(QStringLiteral("CURRENCY_RATE")).SetValue(1.0);
        q.FieldByName(QStringLiteral("BGN_PRICE")).SetValue(roundx2(value));
    } else if (IsNull(q, "BGN_PRICE") && !IsNull(q, "CURRENCY_RATE")) {
        q.FieldByName(QStringLiteral("BGN_PRICE"))
            .SetValue(roundx2(value * q.FieldByName(QStringLiteral("CURRENCY_RATE")).AsFloat()));
    } else {
        // Nothing changed, so the controls are not reloaded.
        return;
    }
    Binder->LoadControls();
}

// DateMoveRefusal decides, given whether payments exist, whether the invoice may move from
// FDocDate to the new date. On refusal, the old date goes back into IDATE, entering edit if
// needed, and the focus returns to the date box.
bool TfrmEditIntInvoice::DateChanged()
{
    if (FOpening)
        return true;
    TDataSet &q = *DataSet();
    const QDate now = DocumentDate();
    const QString refusal = DateMoveRefusal(FDocDate, now, FHasPayments);
    if (!refusal.isEmpty()) {
        if (!q.IsEditing())
            q.Edit();
        q.FieldByName(QStringLiteral("IDATE")).SetValue(FDocDate);
        Binder->LoadControls();
        CyrMessageDlg(refusal, mtError, {mbOK});
        FocusField(eDate);
        return false;
    }
    // Amounts are converted only across the changeover, and only while the row is being edited.
    // FDocDate then follows the accepted date either way.
    if (!SameNationalCurrency(FDocDate, now) && q.IsEditing()) {
        MoveAmounts(FDocDate, now);
        Binder->LoadControls();
    }
    FDocDate = now;
    ShowCurrency();
    return true;
}

// With from and to on the same side, no conversion happens; only a rule's rate and the national
// amount are reapplied.
void TfrmEditIntInvoice::MoveAmounts(const QDate &from, const QDate &to)
{
    // The national amount and the rate of from's currency into to's; a rate
    // the rule fixes (the national currency, the lev and the euro) is
    // proposed anew.
    TDataSet &q = *DataSet();
    TField &bgn = q.FieldByName(QStringLiteral("BGN_PRICE"));
    TField &rate = q.FieldByName(QStringLiteral("CURRENCY_RATE"));
    const bool across = !SameNationalCurrency(from, to);
    if (across && !bgn.IsNull())
        bgn.SetValue(ToNational(bgn.AsFloat(), from, to));
    const TDocumentCurrency dc = DocumentCurrency(CurrencyCode(), to);
    // A rate fixed by the rule for the target date wins. Otherwise a typed rate is converted only
    // across the changeover, through RateAcrossTheDay.
    if (dc.rate)
        rate.SetValue(*dc.rate);
    else if (across && !rate.IsNull())
        rate.SetValue(RateAcrossTheDay(rate.AsFloat(), from, to));
    if (dc.national && !IsNull(q, "CURRENCY_VALUE"))
        bgn.SetValue(roundx2(q.FieldByName(QStringLiteral("CURRENCY_VALUE")).AsFloat()));
}

// Skips the check when there is no currency, when the currency is the national one, or when there
// is no rate, since other checks cover those cases. Otherwise an empty RateRefusal text means the
// rate passes.
bool TfrmEditIntInvoice::CheckRate()
{
    TDataSet &q = *DataSet();
    const QString code = CurrencyCode();
    const QDate date = DocumentDate();
    if (code.isEmpty() || DocumentCurrency(code, date).national || IsNull(q, "CURRENCY_RATE"))
        return true;
    return Check(RateRefusal(q.FieldByName(QStringLiteral("CURRENCY_RATE")).AsFloat(), code, date).isEmpty(),
                 RateRefusal(q.FieldByName(QStringLiteral("CURRENCY_RATE")).AsFloat(), code, date), eCurrencyRate);
}

// With no request the loader list is closed. The loader key is set after reopening, so the combo
// finds its caption in the new list.
void TfrmEditIntInvoice::OpenLoaders()
{
    const QVariant rfq = DataSet()->FieldByName(QStringLiteral("RFQ_ID")).Value();
    if (db::isNull(rfq)) {
        qLoaders.Close();
    } else {
        FDm.SetParamAndReopen(qLoaders, QStringLiteral("RFQ"), rfq, QStringLiteral("ID"));
    }
    cbRFQLoader->SetKeyValue(DataSet()->FieldByName(QStringLiteral("RFQ_ADDRESS_ID")).Value());
    // Put at the start so the owner's name is visible in a narrow box.
    cbRFQLoader->LineEdit()->setCursorPosition(0);  // the owner's name first
}

// Without a customer, or without a matching row, the client boxes are emptied rather than keeping
// the previous client.
void TfrmEditIntInvoice::OpenClient()
{
    const QVariant id = DataSet()->FieldByName(QStringLiteral("CUSTOMER_ID")).Value();
    if (db::isNull(id))
        qClient.Close();
    else
        FDm.SetParamAndReopen(qClient, QStringLiteral("THE_ID"), id);
    const bool any = qClient.Active() && !qClient.IsEmpty();
    auto put = [&](QLineEdit *e, const char *field) { e->setText(any ? Str(qClient, field) : QString()); };
    put(eClientCountry, "COUNTRY_D");
    put(eClientCity, "CITY_D");
    put(eClientMol, "MOL");
    put(eClientAddress, "ADDRESS");
    put(eClientIdentNum, "IDENT_NUM");
    put(eClientIdentNumLaw, "IDENT_NUM_LAW");
}

// Frozen exactly when ReadPaid found at least one payment row.
bool TfrmEditIntInvoice::Frozen() const { return FHasPayments; }

// Rate and national amount are also disabled for the national currency, where PrepareSave derives
// them as 1 and the value.
void TfrmEditIntInvoice::ApplyFrozen()
{
    // Paid invoices keep their deal and amounts.
    const bool frozen = Frozen();
    for (QWidget *w : std::initializer_list<QWidget *>{cbRFQ, cbRFQLoader, cbCurrencyType, eCurrencyValue})
        w->setEnabled(!frozen);
    for (QWidget *w : std::initializer_list<QWidget *>{eCurrencyRate, eBGNPrice})
        w->setEnabled(!frozen && !FNational);
}

// Edit and delete are enabled only while payments exist; adding stays possible.
void TfrmEditIntInvoice::ReadPaid()
{
    TDataSet &q = *DataSet();
    eActualPrice->setText(FormatMoney(q.FieldByName(QStringLiteral("ACTUAL_PRICE")).AsFloat()));
    FHasPayments = qPayments.Active() && !qPayments.IsEmpty();
    btnEditPayment->setEnabled(FHasPayments);
    btnDelPayment->setEnabled(FHasPayments);
    ApplyFrozen();
}

// Typed values in the row stay untouched. Only ACTUAL_PRICE is replaced with the value the
// AfterPost and AfterDelete recalculation stored.
void TfrmEditIntInvoice::TakeStoredPaid()
{
    // The paid amount as stored, into the row being edited: typed values stay
    // and the row's save never writes it back.
    TDataSet &q = *DataSet();
    if (!q.IsEditing())
        q.Edit();
    q.FieldByName(QStringLiteral("ACTUAL_PRICE"))
        .SetValue(FDm.QueryFloat(Format("select ACTUAL_PRICE from INT_INVOICE where ID = %d", FInvoiceId)));
    Binder->LoadControls();
}

// Puts the row back into edit after a payment dialog or a post, so later typing goes through the
// binder into an editing row.
void TfrmEditIntInvoice::ReEdit()
{
    TDataSet &q = *DataSet();
    if (!q.IsEditing())
        q.Edit();
}

// A frozen invoice gets its stored request back with a message. Clearing the request also clears
// the loader, arrival date and truck numbers, and LoaderChosen then clears everything copied from
// the loader.
void TfrmEditIntInvoice::RequestChosen()
{
    if (FOpening)
        return;
    TDataSet &q = *DataSet();
    if (Frozen()) {
        CyrMessageDlg(FrozenText, mtInformation, {mbOK});
        q.FieldByName(QStringLiteral("RFQ_ID"))
            .SetValue(FDm.QueryValue(Format("select RFQ_ID from INT_INVOICE where ID = %d", FInvoiceId)));
        Binder->LoadControls();
        return;
    }
    const QVariant rfq = q.FieldByName(QStringLiteral("RFQ_ID")).Value();
    if (db::isNull(rfq)) {
        qLoaders.Close();
        for (const char *f : {"RFQ_ADDRESS_ID", "ARRIVAL_DATE", "TRUCK_NUM"})
            q.FieldByName(QLatin1String(f)).Clear();
        LoaderChosen();
        Binder->LoadControls();
        return;
    }
    OpenLoaders();
    // A loader of another request does not stay.
    const QVariant loader = q.FieldByName(QStringLiteral("RFQ_ADDRESS_ID")).Value();
    // A loader that is not in the new request's list is cleared, together with what it had copied.
    if (!db::isNull(loader) && !qLoaders.Locate(QStringLiteral("ID"), loader)) {
        q.FieldByName(QStringLiteral("RFQ_ADDRESS_ID")).Clear();
        LoaderChosen();
    }
    // The request's deadline becomes the arrival date. The truck and trailer registrations become
    // the truck numbers, cut to their first 40 characters.
    TDataSet r;
    r.SetTransaction(&FDm.IBTransaction);
    r.SetSelectSQL(QStringLiteral("select DEADLINE, TRUCK_REGISTRATION, TRAILER_REGISTRATION from RFQ where ID = :ID"));
    r.ParamByName(QStringLiteral("ID")).SetValue(rfq);
    r.Open();
    if (!r.IsEmpty()) {
        q.FieldByName(QStringLiteral("ARRIVAL_DATE")).SetValue(r.FieldByName(QStringLiteral("DEADLINE")).Value());
        q.FieldByName(QStringLiteral("TRUCK_NUM"))
            .SetValue(TransportNumbers(r.FieldByName(QStringLiteral("TRUCK_REGISTRATION")).Value(),
                                       r.FieldByName(QStringLiteral("TRAILER_REGISTRATION")).Value())
                          .left(40));
    }
    Binder->LoadControls();
}

// A frozen invoice gets its stored loader back with a message, as in RequestChosen.
void TfrmEditIntInvoice::LoaderChosen()
{
    if (FOpening)
        return;
    TDataSet &q = *DataSet();
    if (Frozen()) {
        CyrMessageDlg(FrozenText, mtInformation, {mbOK});
        q.FieldByName(QStringLiteral("RFQ_ADDRESS_ID"))
            .SetValue(FDm.QueryValue(Format("select RFQ_ADDRESS_ID from INT_INVOICE where ID = %d", FInvoiceId)));
        Binder->LoadControls();
        return;
    }
    const QVariant loader = q.FieldByName(QStringLiteral("RFQ_ADDRESS_ID")).Value();
    // With no loader, or one not in the open list, the customer, currency and amounts it would
    // supply are cleared, and the client boxes empty.
    if (db::isNull(loader) || !qLoaders.Active() || !qLoaders.Locate(QStringLiteral("ID"), loader)) {
        for (const char *f : {"CUSTOMER_ID", "CURRENCY_TYPE", "CURRENCY_RATE", "CURRENCY_VALUE", "BGN_PRICE"})
            q.FieldByName(QLatin1String(f)).Clear();
        ShowCurrency();
        OpenClient();
        Binder->LoadControls();
        return;
    }
    // Every value the loader has is copied.
    const struct {
        const char *from, *to;
    } copies[] = {{"OWNER_CLIENT_ID", "CUSTOMER_ID"},      {"CURRENCY_TYPE", "CURRENCY_TYPE"},
                  {"CURRENCY_VALUE", "CURRENCY_RATE"},     {"CURRENCY_CHARGE_PRICE", "CURRENCY_VALUE"},
                  {"BGN_PRICE", "BGN_PRICE"},              {"TERM_DAYS", "TERMS_OF_PMT"}};
    for (const auto &c : copies)
        if (!IsNull(qLoaders, c.from))
            q.FieldByName(QLatin1String(c.to)).SetValue(qLoaders.FieldByName(QLatin1String(c.from)).Value());
    // The loader's amounts are in the currency of its document's date (the
    // loader source's DOC_DATE where it names one, else the request's date).
    QDate sourceDate;
    // FindField gives null when the loader rows have no DOC_DATE column; the request's date is
    // used then.
    if (const TField *doc = qLoaders.FindField(QStringLiteral("DOC_DATE")))
        sourceDate = doc->AsDate();
    if (!sourceDate.isValid())
        sourceDate = FDm.QueryValue(Format("select RFQ_DATE from RFQ where ID = %d",
                                           q.FieldByName(QStringLiteral("RFQ_ID")).AsInteger()))
                         .toDate();
    // Moves the copied amounts from the currency of the source date into that of the invoice's
    // date; on the same side only the rule's rate and national amount apply.
    MoveAmounts(sourceDate.isValid() ? sourceDate : DocumentDate(), DocumentDate());
    ShowCurrency();
    OpenClient();
    Binder->LoadControls();
    cbRFQLoader->LineEdit()->setCursorPosition(0);  // the owner's name first
}

// Refuses a loader that already has another invoice for the same request, this invoice excluded.
// The loader is then cleared and its copied values go with it. The flag is reset by Reset on any
// exit.
bool TfrmEditIntInvoice::LoaderLeft()
{
    if (FLoaderChecking || FOpening)
        return true;
    FLoaderChecking = true;
    struct Reset {
        bool &f;
        ~Reset() { f = false; }
    } reset{FLoaderChecking};
    TDataSet &q = *DataSet();
    const QVariant loader = q.FieldByName(QStringLiteral("RFQ_ADDRESS_ID")).Value();
    if (db::isNull(loader))
        return true;
    const int rfq = q.FieldByName(QStringLiteral("RFQ_ID")).AsInteger();
    if (LoaderIntInvoiceCount(FDm, loader.toInt(), rfq, FInvoiceId) > 0) {
        CyrMessageDlg(QStringLiteral("Към този товародател вече има издадена фактура!\r\nИзберете друг!"), mtWarning,
                      {mbOK});
        q.FieldByName(QStringLiteral("RFQ_ADDRESS_ID")).Clear();
        LoaderChosen();
        FocusField(cbRFQLoader);
        return false;
    }
    return true;
}

// The checks follow the order of the form's fields, so the first missing value is reported and
// focused. The number is checked from its text because it is unbound, and the rate is checked
// last.
bool TfrmEditIntInvoice::Validate()
{
    TDataSet &q = *DataSet();
    auto empty = [&](const char *f) { return Str(q, f).trimmed().isEmpty(); };
    auto none = [&](const char *f) { return IsNull(q, f); };
    if (!Check(!none("RFQ_ID"), QStringLiteral("Изберете сделка!"), cbRFQ) ||
        !Check(!none("RFQ_ADDRESS_ID"), QStringLiteral("Изберете товародател!"), cbRFQLoader) ||
        !Check(!eNumber->text().trimmed().isEmpty(), QStringLiteral("Попълнете номер на фактурата!"), eNumber) ||
        !Check(ParseShortNumber(eNumber->text()).has_value(), InvalidNumberText, eNumber) ||
        !Check(!none("IDATE"), QStringLiteral("Попълнете дата на фактурата!"), eDate) ||
        !Check(!none("OUR_REF_NO"), QStringLiteral("Попълнете реф. номер!"), eOurRefNo) ||
        !Check(!none("OUR_REF_DATE"), QStringLiteral("Попълнете Реф. дата!"), eOurRefDate) ||
        !Check(!empty("LOAD_PLACE"), QStringLiteral("Попълнете място на товарене!"), eLoadPlace) ||
        !Check(!empty("UNLOAD_PLACE"), QStringLiteral("Попълнете място на разтоварване!"), eUnloadPlace) ||
        !Check(!none("ARRIVAL_DATE"), QStringLiteral("Попълнете дата на пристигане!"), eArrivalDate) ||
        !Check(!empty("TRUCK_NUM"), QStringLiteral("Попълнете регистрационен/и номер/а на превоза!"), eTruckNum) ||
        !Check(!none("CURRENCY_TYPE"), QStringLiteral("Изберете валута!"), cbCurrencyType) ||
        !Check(!none("CURRENCY_VALUE"), QStringLiteral("Попълнете стойност за избраната валута!"), eCurrencyValue) ||
        !Check(!none("TERMS_OF_PMT"), QStringLiteral("Попълнете срок на плащане!"), eTermsOfPay) || !CheckRate())
        return false;
    return TfrmBaseDBEditForm::Validate();
}

// Fills what the user never types: the reserved ID, INUMBER from the box, and a paid amount of 0.
// A non-frozen invoice in the national currency is given rate 1 and a national amount equal to its
// value.
void TfrmEditIntInvoice::PrepareSave()
{
    TDataSet &q = *DataSet();
    if (!q.IsEditing())
        q.Edit();
    if (IsNull(q, "ID"))
        q.FieldByName(QStringLiteral("ID")).SetValue(FInvoiceId);
    if (const auto n = ParseShortNumber(eNumber->text()))
        q.FieldByName(QStringLiteral("INUMBER")).SetValue(*n);
    if (IsNull(q, "ACTUAL_PRICE"))
        q.FieldByName(QStringLiteral("ACTUAL_PRICE")).SetValue(0.0);
    // An invoice in the national currency of its date carries one amount.
    if (!Frozen() && DocumentCurrency(CurrencyCode(), DocumentDate()).national && !IsNull(q, "CURRENCY_VALUE")) {
        q.FieldByName(QStringLiteral("CURRENCY_RATE")).SetValue(1.0);
        q.FieldByName(QStringLiteral("BGN_PRICE")).SetValue(roundx2(q.FieldByName(QStringLiteral("CURRENCY_VALUE")).AsFloat()));
    }
}

// UpdateRecord may throw on text a field cannot take. That is reported like a slot's exception,
// and nothing is validated or saved.
bool TfrmEditIntInvoice::PrepareAndCheck()
{
    try {
        Binder->UpdateRecord();
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
    if (!Validate())
        return false;
    PrepareSave();
    return true;
}

// Validates and prepares the row, then posts it with a drawn number. With close false, the form
// stays open on the refreshed row in edit, which the payment actions rely on.
bool TfrmEditIntInvoice::SaveInvoice(bool close)
{
    if (!PrepareAndCheck())
        return false;
    TDataSet &q = *DataSet();
    // A paid invoice keeps its deal and amounts, whatever reached the row,
    // and the currency of its date.
    if (Frozen()) {
        // A paid invoice may not move across the changeover from its stored date. On refusal, the
        // stored date is put back into the row and into FDocDate.
        const QDate storedDate = FDm.QueryValue(Format("select IDATE from INT_INVOICE where ID = %d", FInvoiceId)).toDate();
        const QString refusal = DateMoveRefusal(storedDate, DocumentDate(), true);
        if (!refusal.isEmpty()) {
            q.FieldByName(QStringLiteral("IDATE")).SetValue(storedDate);
            FDocDate = storedDate;
            Binder->LoadControls();
            ShowCurrency();
            CyrMessageDlg(refusal, mtError, {mbOK});
            FocusField(eDate);
            return false;
        }
        // Any difference between the six stored deal and amount fields and the row refuses the
        // save with the frozen message. This catches values that reached the row in spite of the
        // disabled boxes.
        TDataSet stored;
        stored.SetTransaction(&FDm.IBTransaction);
        stored.SetSelectSQL(QStringLiteral("select RFQ_ID, RFQ_ADDRESS_ID, CURRENCY_TYPE, CURRENCY_RATE, "
                                           "CURRENCY_VALUE, BGN_PRICE from INT_INVOICE where ID = :ID"));
        stored.ParamByName(QStringLiteral("ID")).SetAsInteger(FInvoiceId);
        stored.Open();
        if (!stored.IsEmpty()) {
            for (int i = 0; i < stored.FieldCount(); ++i) {
                TField &f = stored.Fields(i);
                if (f.Value() != q.FieldByName(f.FieldName()).Value()) {
                    CyrMessageDlg(FrozenText, mtInformation, {mbOK});
                    return false;
                }
            }
        }
    }
    // Validate has already checked that the text parses, so the optional holds a value here.
    const qint64 shown = *ParseShortNumber(eNumber->text());
    qint64 stored = shown;
    try {
        // The number is drawn and the row posted inside one unit over q, tried up to
        // TBaseDM::ContentionAttempts times. The number written is the one
        // DrawForeignInvoiceNumber returns, which may differ from the one shown.
        FDm.RunInUnit(
            [&] {
                stored = DrawForeignInvoiceNumber(FDm, FInvoiceId, shown, FProposed, FFirstSave);
                q.FieldByName(QStringLiteral("INUMBER")).SetValue(stored);
                q.Post();
            },
            {&q}, TBaseDM::ContentionAttempts);
    } catch (const EInvoiceRefused &e) {
        // A refused number leaves the form open with the number box focused.
        Binder->LoadControls();
        CyrMessageDlg(e.text(), mtError, {mbOK});
        FocusField(eNumber);
        return false;
    } catch (...) {
        Binder->LoadControls();
        HandleException(std::current_exception());
        return false;
    }
    // From now on, closing without OK no longer deletes this invoice's children.
    FFirstSave = false;
    // The typed rate of a currency the rule does not fix is proposed again
    // for the next document of this side of the changeover.
    {
        // Only a positive rate of a currency without a rule rate is remembered, for that currency
        // and the side of the changeover of this date. CurrencyChosen proposes it on later
        // invoices.
        const QDate date = DocumentDate();
        const QVariant currency = q.FieldByName(QStringLiteral("CURRENCY_TYPE")).Value();
        const QVariant rate = q.FieldByName(QStringLiteral("CURRENCY_RATE")).Value();
        if (!db::isNull(currency) && !db::isNull(rate) && rate.toDouble() > 0 && !DocumentCurrency(CurrencyCode(), date).rate)
            RememberRate(FDm, currency.toInt(), date, rate.toDouble());
    }
    // The box shows the stored number, and the user is told when it differs from the typed one.
    eNumber->setText(QString::number(stored));
    if (stored != shown)
        CyrMessageDlg(Format(ForeignNumberRedrawnText, PadInvoiceNumber(stored)), mtInformation, {mbOK});
    if (close) {
        SetModalResult(mrOk);
    } else {
        // RefreshRecord reloads the posted row, and Edit reopens it so the editor can continue
        // after a payment action.
        q.RefreshRecord();
        q.Edit();
        setWindowTitle(QStringLiteral("Инвойс [редакция]"));
        Binder->LoadControls();
    }
    return true;
}

void TfrmEditIntInvoice::btnOkClick() { SaveInvoice(true); }

// Focus goes to the number only on the first show, not each time AfterShow runs.
void TfrmEditIntInvoice::AfterShow()
{
    TfrmBaseDBEditForm::AfterShow();
    // Typing starts at the number, the first field of the form.
    if (!FFocused) {
        FFocused = true;
        eNumber->setFocus();
        eNumber->selectAll();
    }
}

// The base check runs first. Only when the form closes without OK before any save are the children
// under the reserved ID deleted.
bool TfrmEditIntInvoice::CloseQuery(int Result)
{
    if (!TfrmBaseDBEditForm::CloseQuery(Result))
        return false;
    if (Result != mrOk && FFirstSave)
        DeleteIntInvoiceChildren(FDm, FInvoiceId);  // a draft never saved leaves nothing under its key
    return true;
}

// Writes the national amount straight from its box, bypassing the binder. Text that is not a
// number counts as 0.
void TfrmEditIntInvoice::StoreLevaValue()
{
    TDataSet &q = *DataSet();
    if (!q.IsEditing())
        q.Edit();
    q.FieldByName(QStringLiteral("BGN_PRICE")).SetValue(AmountOf(eBGNPrice->text()));
}

// Tests can set ExecPaymentDialog to replace the modal exec.
int TfrmEditIntInvoice::RunPaymentDialog(TfrmIntInvoicePayments *dialog)
{
    return ExecPaymentDialog ? ExecPaymentDialog(dialog) : dialog->exec();
}

// Refuses when the national amount is zero to the cent, or when it already equals the paid amount
// to the cent. Otherwise the invoice is saved so the payment has a row to belong to, and the
// dialog opens with the rest as cap. Example: amount 1000.00 with 600.00 paid prefills 400.
void TfrmEditIntInvoice::AddPayment()
{
    TDataSet &q = *DataSet();
    StoreLevaValue();
    const double leva = q.FieldByName(QStringLiteral("BGN_PRICE")).AsFloat();
    if (MoneyCents(leva) == 0) {
        CyrMessageDlg(QStringLiteral("Преди да направите плащания, въведете стойност за плащане!"), mtError, {mbOK});
        FocusField(eBGNPrice);
        return;
    }
    const double paid = q.FieldByName(QStringLiteral("ACTUAL_PRICE")).AsFloat();
    if (MoneyCents(leva) == MoneyCents(paid)) {
        CyrMessageDlg(QStringLiteral("Всички суми са платени!\r\nПoвече плащания не са необходими!"), mtInformation,
                      {mbOK});
        return;
    }
    if (!SaveInvoice(false))
        return;
    qPayments.Append();
    {
        std::unique_ptr<TfrmIntInvoicePayments> dialog(CreateChildForm<TfrmIntInvoicePayments>(FDm));
        dialog->SetDataSet(&qPayments);
        dialog->ShowCurrencyOf(DocumentDate());
        dialog->OpenPayment(FInvoiceId, leva, leva - paid);
        RunPaymentDialog(dialog.get());
    }
    // A row still being edited means the dialog was closed without saving, so the appended row is
    // dropped.
    if (qPayments.IsEditing())
        qPayments.Cancel();
    // Paid amount and frozen state are read back after every dialog, whether it saved or not.
    TakeStoredPaid();
    ReadPaid();
    ReEdit();
}

// The national amount is taken from its box only when the box is not empty. The 0 passed as
// largest is ignored, because OpenPayment recomputes the cap for an existing payment.
void TfrmEditIntInvoice::EditPayment()
{
    if (!qPayments.Active() || qPayments.IsEmpty())
        return;
    if (!eBGNPrice->text().trimmed().isEmpty())
        StoreLevaValue();
    if (!SaveInvoice(false))
        return;
    const double leva = DataSet()->FieldByName(QStringLiteral("BGN_PRICE")).AsFloat();
    qPayments.Edit();
    {
        std::unique_ptr<TfrmIntInvoicePayments> dialog(CreateChildForm<TfrmIntInvoicePayments>(FDm));
        dialog->SetDataSet(&qPayments);
        dialog->ShowCurrencyOf(DocumentDate());
        dialog->OpenPayment(FInvoiceId, leva, 0);
        RunPaymentDialog(dialog.get());
    }
    if (qPayments.IsEditing())
        qPayments.Cancel();
    TakeStoredPaid();
    ReadPaid();
    ReEdit();
}

void TfrmEditIntInvoice::DeletePayment()
{
    if (!qPayments.Active() || qPayments.IsEmpty())
        return;
    // Declining still returns the row to edit.
    if (CyrMessageDlg(QStringLiteral("Моля потвърдете изтриване!"), mtConfirmation, {mbYes, mbNo}) != mrYes) {
        ReEdit();
        return;
    }
    // The deletion runs in a unit, and AfterDelete updates the stored paid amount that
    // TakeStoredPaid then reads.
    FDm.RunInUnit([&] { qPayments.Delete(); }, {&qPayments});  // AfterDelete keeps the paid amount
    TakeStoredPaid();
    ReadPaid();
    // The invoice is saved with what is paid now.
    SaveInvoice(false);
    ReEdit();
}

// Validates and prepares the row, but does not save it. The printed values are put into global
// values, and the report reads them from there.
void TfrmEditIntInvoice::Preview()
{
    if (!PrepareAndCheck())
        return;
    TDataSet &q = *DataSet();
    TForeignPrintInput in;
    in.number = eNumber->text();
    in.date = q.FieldByName(QStringLiteral("IDATE")).Value().toDate();
    in.ourRefNo = Str(q, "OUR_REF_NO");
    in.ourRefDate = q.FieldByName(QStringLiteral("OUR_REF_DATE")).Value().toDate();
    // The VAT number printed is the client's IDENT_NUM; it is empty when no client row is open.
    in.vatNo = qClient.Active() && !qClient.IsEmpty() ? Str(qClient, "IDENT_NUM") : QString();
    in.yourRefNo = Str(q, "YOUR_REF_NO");
    in.yourRefDate = q.FieldByName(QStringLiteral("YOUR_REF_DATE")).Value().toDate();
    in.loadPlace = Str(q, "LOAD_PLACE");
    in.unloadPlace = Str(q, "UNLOAD_PLACE");
    in.arrivalDate = q.FieldByName(QStringLiteral("ARRIVAL_DATE")).Value().toDate();
    in.truckNumbers = Str(q, "TRUCK_NUM");
    // The currency printed is the combo's shown text, not the stored ID.
    in.currency = cbCurrencyType->Text();
    in.currencyValue = q.FieldByName(QStringLiteral("CURRENCY_VALUE")).AsFloat();
    in.days = eTermsOfPay->text();
    if (qClient.Active() && !qClient.IsEmpty()) {
        in.clientName = Str(qClient, "NAME");
        in.clientAddress = Str(qClient, "ADDRESS");
        in.clientCountry = Str(qClient, "COUNTRY_D");
    }
    QVariantMap values = BuildForeignInvoicePrintValues(in);
    // The national part is added from the rate, the national amount and the invoice's date, so it
    // follows the currency of that date.
    values.insert(ForeignInvoiceNationalValues(in.currency, q.FieldByName(QStringLiteral("CURRENCY_RATE")).AsFloat(),
                                               q.FieldByName(QStringLiteral("BGN_PRICE")).AsFloat(), DocumentDate()));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        PutGlobalValue(it.key(), it.value());
    documents::TdmReport report(FDm, AppSettings());
    report.PrintForeignInvoice();
}
