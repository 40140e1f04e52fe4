/*
 * Edits one domestic invoice bound to the caller's dataset row. Its lines, payments, request
 * loaders and the offered bank accounts live in four child datasets that share the data module's
 * transaction. OpenInvoice must run after SetDataSet. It wraps the row's BeforePost and the IDATE
 * field's OnChange (the destructor puts both back), reserves a key and proposes a number for a new
 * row, and opens the children by that key. Once any payment exists, lines, rate, request and
 * loader are frozen. SaveInvoice validates and prepares the row, then posts the open line and the
 * invoice in one unit with the number drawn there.
 */
#include "invoicing/invoice_form.h"

#include "db/db_value.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/globalvalues.h"
#include "framework/lists/data_grid.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/abort.h"
#include "framework/text/business_utils.h"
#include "framework/text/clock.h"
#include "framework/text/format.h"
#include "framework/text/formats.h"
#include "framework/text/national_currency.h"
#include "invoicing/invoice_rules.h"
#include "invoicing/invoice_store.h"
#include "invoicing/invoice_widgets.h"
#include "masterdata/masterdata_dm.h"
#include "reports/documents/dm_invoice.h"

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
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace invoicing;

namespace {

using invoicing::TintRequired;

// Shorthands for a field's text and its null test, by Latin-1 field name.
QString Str(TDataSet &q, const char *field) { return q.FieldByName(QLatin1String(field)).AsString(); }
bool IsNull(TDataSet &q, const char *field) { return q.FieldByName(QLatin1String(field)).IsNull(); }

}  // namespace

TfrmInvoice::TfrmInvoice(QWidget *owner, TMasterDataDM &dm) : TfrmBaseDBEditForm(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmInvoice"));
    setWindowTitle(QStringLiteral("Фактура [добавяне]"));
    resize(980, 700);

    // All four child datasets are owned by the form and use the data module's transaction, so
    // their reads and writes go in the same transaction as the invoice row.
    for (TDataSet *q : {&qLines, &qPayments, &qLoaders, &qAccounts}) {
        q->setParent(this);
        q->SetTransaction(&dm.IBTransaction);
    }
    qLines.setObjectName(QStringLiteral("qLines"));
    qLines.SetSelectSQL(QStringLiteral("select * from INVOICE_DETAILS  WHERE INVOICE_ID = :INVOICE_ID\n"
                                       "ORDER BY DETAIL_ID, ROWNUM"));
    qLines.SetInsertSQL(QStringLiteral("insert into INVOICE_DETAILS (DETAIL_ID, INVOICE_ID, ROWNUM, DETAIL_TEXT, "
                                       "DETAIL_MEAS, DETAIL_QTY, DETAIL_PRICE) values (:DETAIL_ID, :INVOICE_ID, "
                                       ":ROWNUM, :DETAIL_TEXT, :DETAIL_MEAS, :DETAIL_QTY, :DETAIL_PRICE)"));
    // Updates and deletes address a line by its old DETAIL_ID, so an update never changes the key
    // itself.
    qLines.SetModifySQL(QStringLiteral("update INVOICE_DETAILS set DETAIL_TEXT = :DETAIL_TEXT, DETAIL_MEAS = "
                                       ":DETAIL_MEAS, DETAIL_QTY = :DETAIL_QTY, DETAIL_PRICE = :DETAIL_PRICE "
                                       "where DETAIL_ID = :OLD_DETAIL_ID"));
    qLines.SetDeleteSQL(QStringLiteral("delete from INVOICE_DETAILS where DETAIL_ID = :OLD_DETAIL_ID"));
    qLines.SetRefreshSQL(QStringLiteral("select * from INVOICE_DETAILS where DETAIL_ID = :DETAIL_ID"));
    // DETAIL_SUM is calculated and not stored: quantity times unit price, so 2.5 × 12.40 gives
    // 31.00.
    qLines.AddCalcField(QStringLiteral("DETAIL_SUM"), TFieldType::Float);
    qLines.OnCalcFields = [](TDataSet &q) {
        q.FieldByName(QStringLiteral("DETAIL_SUM"))
            .SetValue(q.FieldByName(QStringLiteral("DETAIL_QTY")).AsFloat() *
                      q.FieldByName(QStringLiteral("DETAIL_PRICE")).AsFloat());
    };
    // Once the invoice has payments, any insert, edit or delete through qLines shows the frozen
    // message and is aborted, whether it starts in the grid or in code.
    qLines.BeforeInsert = [this](TDataSet &) {
        if (Frozen(true))
            Abort();
    };
    qLines.BeforeEdit = [this](TDataSet &) {
        if (Frozen(true))
            Abort();
    };
    qLines.BeforeDelete = [this](TDataSet &) {
        if (Frozen(true))
            Abort();
    };
    // A new line belongs to the reserved invoice key and starts at quantity 1 and price 0, so its
    // sum is 0 until a price is typed.
    qLines.OnNewRecord = [this](TDataSet &q) {
        q.FieldByName(QStringLiteral("INVOICE_ID")).SetValue(FInvoiceId);
        q.FieldByName(QStringLiteral("DETAIL_QTY")).SetValue(1.0);
        q.FieldByName(QStringLiteral("DETAIL_PRICE")).SetValue(0.0);
    };
    // The key and the row number are given only at a line's first post. FNextRowNum then advances,
    // so an edited line keeps its number. An empty measure is stored as a single space. A blank
    // text throws, which stops the post and shows the message.
    qLines.BeforePost = [this](TDataSet &q) {
        if (q.FieldByName(QStringLiteral("DETAIL_ID")).IsNull()) {
            q.FieldByName(QStringLiteral("DETAIL_ID")).SetValue(FDm.GetCounterValue(InvoiceLineCounter));
            q.FieldByName(QStringLiteral("ROWNUM")).SetValue(FNextRowNum++);
        }
        if (q.FieldByName(QStringLiteral("DETAIL_MEAS")).AsString().isEmpty())
            q.FieldByName(QStringLiteral("DETAIL_MEAS")).SetValue(QStringLiteral(" "));
        if (q.FieldByName(QStringLiteral("DETAIL_TEXT")).AsString().trimmed().isEmpty())
            throw EDataSetError(QStringLiteral("Полето \"Стока/Услуга\" трябва да бъдe попълнено!"));
    };
    // The totals follow every post, delete and open of the lines.
    qLines.AfterPost = [this](TDataSet &) { RecalcTotals(); };
    qLines.AfterDelete = [this](TDataSet &) { RecalcTotals(); };
    qLines.AfterOpen = [this](TDataSet &) { RecalcTotals(); };

    qPayments.setObjectName(QStringLiteral("qPayments"));
    qPayments.SetSelectSQL(QStringLiteral("select * from INVOICE_PAYMENTS where INVOICE_ID = :INVOICE_ID order by ID"));
    qPayments.SetInsertSQL(QStringLiteral("insert into INVOICE_PAYMENTS (ID, INVOICE_ID, PAY_DATE, PRICE) values "
                                          "(:ID, :INVOICE_ID, :PAY_DATE, :PRICE)"));
    qPayments.SetModifySQL(QStringLiteral("update INVOICE_PAYMENTS set PAY_DATE = :PAY_DATE, PRICE = :PRICE "
                                          "where ID = :OLD_ID"));
    qPayments.SetDeleteSQL(QStringLiteral("delete from INVOICE_PAYMENTS where ID = :OLD_ID"));
    qPayments.SetRefreshSQL(QStringLiteral("select * from INVOICE_PAYMENTS where ID = :ID"));
    // The paid sum follows every payment in the payment's own unit.
    qPayments.AfterPost = [this](TDataSet &) { RecalcInvoicePaySum(FDm, FInvoiceId); };
    qPayments.AfterDelete = [this](TDataSet &) { RecalcInvoicePaySum(FDm, FInvoiceId); };

    // SetupInvoiceLoaders prepares the loaders dataset, and OpenLoaders later sets its RFQ
    // parameter.
    SetupInvoiceLoaders(qLoaders, 1);
    qAccounts.setObjectName(QStringLiteral("qAccounts"));
    // Only accounts with IS_VAT_ACCOUNT 0 and CLIENT_ID 0 are offered in the IBAN box.
    qAccounts.SetSelectSQL(
        QStringLiteral("SELECT * FROM BANK_ACCOUNTS WHERE IS_VAT_ACCOUNT=0 AND CLIENT_ID = 0 ORDER BY ID"));

    // --- Layout ---
    auto *outer = new QVBoxLayout(ClientArea());
    outer->setContentsMargins(6, 6, 6, 2);
    pcInvoice = new QTabWidget(ClientArea());
    pcInvoice->setObjectName(QStringLiteral("pcInvoice"));
    outer->addWidget(pcInvoice);

    // A width of 0 leaves the edit's width unlimited.
    auto edit = [](QWidget *parent, const char *name, int width = 0) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        if (width)
            e->setMaximumWidth(width);
        return e;
    };
    auto date = [](QWidget *parent, const char *name) {
        auto *d = new TDateEdit(parent);
        d->setObjectName(QLatin1String(name));
        d->setMaximumWidth(130);
        return d;
    };
    auto check = [](QWidget *parent, const char *name, const QString &text) {
        auto *c = new QCheckBox(text, parent);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto button = [](QWidget *parent, const char *name, const QString &text) {
        auto *b = new QPushButton(text, parent);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    // Puts a caption at (r, c) and its field at (r, c + 1) across span columns, with the field as
    // the caption's buddy.
    auto label = [](QGridLayout *g, int r, int c, const QString &text, QWidget *w, int span = 1) {
        auto *l = new QLabel(text);
        l->setBuddy(w);
        g->addWidget(l, r, c);
        g->addWidget(w, r, c + 1, 1, span);
    };

    // --- Page 1: the invoice ---
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsInvoice"));
    auto *pl = new QVBoxLayout(page);
    auto *head = new QGridLayout;
    pl->addLayout(head);
    eNumber = edit(page, "eNumber", 110);
    // The number box accepts up to ten digits and nothing else. ShowNumber adds the leading zeros
    // for display.
    eNumber->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), eNumber));
    eIDate = date(page, "eIDate");
    ePlace = edit(page, "ePlace");
    cbState = new QComboBox(page);
    cbState->setObjectName(QStringLiteral("cbState"));
    chkNotification = check(page, "chkNotification", QStringLiteral("Известие"));
    cbNotifType = new QComboBox(page);
    cbNotifType->setObjectName(QStringLiteral("cbNotifType"));
    eInvoiceNumber = edit(page, "eInvoiceNumber", 110);
    eInvoiceNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), eInvoiceNumber));
    eInvNotifDate = date(page, "eInvNotifDate");
    label(head, 0, 0, QStringLiteral("№"), eNumber);
    label(head, 0, 2, QStringLiteral("от дата"), eIDate);
    label(head, 0, 4, QStringLiteral("гр./с."), ePlace);
    label(head, 0, 6, QStringLiteral("Състояние"), cbState);
    head->addWidget(chkNotification, 1, 0, 1, 2);
    label(head, 1, 2, QStringLiteral("Тип"), cbNotifType);
    label(head, 1, 4, QStringLiteral("kъм фактура №"), eInvoiceNumber);
    label(head, 1, 6, QStringLiteral("от Дата"), eInvNotifDate);

    cbRFQ = new TLookupComboBox(page);
    cbRFQ->setObjectName(QStringLiteral("cbRFQ"));
    cbRFQ->SetListSource(&dm.qRFQ);
    cbRFQ->SetListFields(QStringLiteral("RFQ_INFO_D"));
    cbRFQLoader = new TLookupComboBox(page);
    cbRFQLoader->setObjectName(QStringLiteral("cbRFQLoader"));
    cbRFQLoader->SetListSource(&qLoaders);
    cbRFQLoader->SetListFields(QStringLiteral("CAPTION_D"));
    label(head, 2, 0, QStringLiteral("Заявка"), cbRFQ, 3);
    label(head, 2, 4, QStringLiteral("Товародател"), cbRFQLoader, 3);

    auto *client = new QGroupBox(QStringLiteral(" Получател "), page);
    auto *cg = new QGridLayout(client);
    cbClient = new TLookupComboBox(client);
    cbClient->setObjectName(QStringLiteral("cbClient"));
    cbClient->SetListSource(&dm.qClients);
    cbClient->SetListFields(QStringLiteral("NAME"));
    eCompany = edit(client, "eCompany");
    eAddress = edit(client, "eAddress");
    eCity = edit(client, "eCity");
    eDannum = edit(client, "eDannum");
    eBulstat = edit(client, "eBulstat");
    eMol = edit(client, "eMol");
    label(cg, 0, 0, QStringLiteral("Клиент"), cbClient);
    label(cg, 0, 2, QStringLiteral("Фирма/Физ. лице"), eCompany);
    label(cg, 1, 0, QStringLiteral("Гр/с"), eCity);
    label(cg, 1, 2, QStringLiteral("Адрес"), eAddress);
    label(cg, 2, 0, QStringLiteral("ИН/ЕГН"), eDannum);
    label(cg, 2, 2, QStringLiteral("ИН по ЗДДС"), eBulstat);
    label(cg, 3, 0, QStringLiteral("МОЛ"), eMol);
    pl->addWidget(client);

    auto *pay = new QGridLayout;
    pl->addLayout(pay);
    rbCash = new QRadioButton(QStringLiteral("В брой"), page);
    rbCash->setObjectName(QStringLiteral("rbCash"));
    rbBank = new QRadioButton(QStringLiteral("По банков път"), page);
    rbBank->setObjectName(QStringLiteral("rbBank"));
    cbBankAccount = new QComboBox(page);
    cbBankAccount->setObjectName(QStringLiteral("cbBankAccount"));
    cbBankAccount->setMinimumWidth(260);
    eBank = edit(page, "eBank");
    eBank->setReadOnly(true);
    eCode = edit(page, "eCode", 120);
    eCode->setReadOnly(true);
    pay->addWidget(rbCash, 0, 0);
    pay->addWidget(rbBank, 0, 1);
    label(pay, 0, 2, QStringLiteral("IBAN"), cbBankAccount);
    label(pay, 0, 4, QStringLiteral("Банка"), eBank);
    label(pay, 0, 6, QStringLiteral("BIC"), eCode);

    auto *lineButtons = new QHBoxLayout;
    btnAddLine = button(page, "btnAddLine", QStringLiteral("Нов ред"));
    btnDelLine = button(page, "btnDelLine", QStringLiteral("Изтрий ред"));
    eRate = edit(page, "eRate", 70);
    // The rate box takes only digits and dots. Whether the text is a valid rate is left to
    // ParseVatRate when the box is left.
    eRate->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), eRate));
    lineButtons->addWidget(btnAddLine);
    lineButtons->addWidget(btnDelLine);
    lineButtons->addStretch(1);
    lineButtons->addWidget(new QLabel(QStringLiteral("Данъчна ставка")));
    lineButtons->addWidget(eRate);
    lineButtons->addWidget(new QLabel(QStringLiteral("%")));
    pl->addLayout(lineButtons);

    gridLines = new TDataGrid(page);
    gridLines->setObjectName(QStringLiteral("gridLines"));
    gridLines->SetDataSet(&qLines);
    {
        TGridColumn c;
        c.FieldName = QStringLiteral("ROWNUM");
        c.Title = QStringLiteral("№");
        c.Width = 40;
        c.ReadOnly = true;
        gridLines->AddColumn(c);
        c = TGridColumn();
        c.FieldName = QStringLiteral("DETAIL_TEXT");
        c.Title = QStringLiteral("Стока/Услуга");
        c.Width = 380;
        gridLines->AddColumn(c);
        c = TGridColumn();
        c.FieldName = QStringLiteral("DETAIL_MEAS");
        c.Title = QStringLiteral("Мярка");
        c.Width = 70;
        gridLines->AddColumn(c);
        c = TGridColumn();
        c.FieldName = QStringLiteral("DETAIL_QTY");
        c.Title = QStringLiteral("Кол.");
        c.DisplayFormat = QStringLiteral(",.##");
        c.Width = 70;
        gridLines->AddColumn(c);
        c = TGridColumn();
        c.FieldName = QStringLiteral("DETAIL_PRICE");
        c.Title = QStringLiteral("Ед. цена");
        c.DisplayFormat = QStringLiteral("0,.00");
        c.Width = 90;
        gridLines->AddColumn(c);
        c = TGridColumn();
        c.FieldName = QStringLiteral("DETAIL_SUM");
        c.Title = QStringLiteral("Цена");
        c.DisplayFormat = QStringLiteral("0.00");
        c.ReadOnly = true;
        c.Width = 100;
        gridLines->AddColumn(c);
    }
    pl->addWidget(gridLines, 1);
    auto *totals = new QGridLayout;
    totals->setColumnStretch(0, 1);
    // Builds one totals row: a right-aligned caption, a bold right-aligned value, and a currency
    // label named after the value with "Currency" appended. The three labels are returned through
    // the reference parameters.
    const auto total = [&](int row, QLabel *&caption, QLabel *&value, QLabel *&currency, const char *name) {
        caption = new QLabel(page);
        value = new QLabel(page);
        value->setObjectName(QLatin1String(name));
        value->setMinimumWidth(110);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont f = value->font();
        f.setBold(true);
        value->setFont(f);
        currency = new QLabel(page);
        currency->setObjectName(QLatin1String(name) + QStringLiteral("Currency"));
        currency->setMinimumWidth(36);
        totals->addWidget(caption, row, 1, Qt::AlignRight);
        totals->addWidget(value, row, 2);
        totals->addWidget(currency, row, 3);
    };
    total(0, lblSumCaption, lblSum, lblSumCurrency, "lblSum");
    total(1, lblVatCaption, lblVat, lblVatCurrency, "lblVat");
    total(2, lblTotalCaption, lblTotal, lblTotalCurrency, "lblTotal");
    // The equivalent spans the three columns under the totals. ShowCurrency hides it whenever its
    // text is empty.
    lblEquivalent = new QLabel(page);
    lblEquivalent->setObjectName(QStringLiteral("lblEquivalent"));
    totals->addWidget(lblEquivalent, 3, 1, 1, 3, Qt::AlignRight);
    // Only the sum and total captions are fixed. The VAT caption depends on the rate and is set by
    // RecalcTotals.
    lblSumCaption->setText(SumCaption);
    lblTotalCaption->setText(TotalCaption);
    pl->addLayout(totals);
    pcInvoice->addTab(page, QStringLiteral("Фактура"));

    // --- Page 2: receiver, distance selling, VAT grounds ---
    auto *more = new QWidget;
    more->setObjectName(QStringLiteral("tsMore"));
    auto *mg = new QGridLayout(more);
    eReciever = edit(more, "eReciever");
    eSellDate = date(more, "eSellDate");
    eLkno = edit(more, "eLkno");
    ePublished = date(more, "ePublished");
    eMvr = edit(more, "eMvr");
    eLaNumber = edit(more, "eLaNumber");
    eLaDate = date(more, "eLaDate");
    eDistEik = edit(more, "eDistEik");
    eDistVat = edit(more, "eDistVat", 80);
    eDistCash = edit(more, "eDistCash", 120);
    eCreator = edit(more, "eCreator");
    eCreator->setReadOnly(true);
    int r = 0;
    label(mg, r, 0, QStringLiteral("Получил"), eReciever);
    label(mg, r++, 2, QStringLiteral("Дата на дан. събитие"), eSellDate);
    label(mg, r, 0, QStringLiteral("ЛК №"), eLkno);
    label(mg, r++, 2, QStringLiteral("Изд. на"), ePublished);
    label(mg, r, 0, QStringLiteral("МВР"), eMvr);
    label(mg, r++, 2, QStringLiteral("Съставил"), eCreator);
    label(mg, r, 0, QStringLiteral("Пълном. №"), eLaNumber);
    label(mg, r++, 2, QStringLiteral("Дата на пълном."), eLaDate);
    label(mg, r, 0, QStringLiteral("ЕИК/VAT"), eDistEik);
    label(mg, r++, 2, QStringLiteral("Ставка/ДДС"), eDistVat);
    label(mg, r++, 0, QStringLiteral("Стойност"), eDistCash);
    chkNonChargeVat = check(more, "chkNonChargeVat",
                            QStringLiteral("чл.28с(Е)(3) 77/388/ЕЕС  Основание за неначисляване на ДДС когато "
                                           "рег. лице е посредник в тристранна операция"));
    mg->addWidget(chkNonChargeVat, r++, 0, 1, 4);
    chkRequestedVat = check(more, "chkRequestedVat", QStringLiteral("Данъкът е изскуем от получателя на основание"));
    eRvDetails = edit(more, "eRvDetails");
    mg->addWidget(chkRequestedVat, r, 0, 1, 2);
    mg->addWidget(eRvDetails, r++, 2, 1, 2);
    chkNovoSredstvo = check(more, "chkNovoSredstvo", QStringLiteral("Ново превозно средство"));
    eNvDetails = edit(more, "eNvDetails");
    mg->addWidget(chkNovoSredstvo, r, 0, 1, 2);
    mg->addWidget(eNvDetails, r++, 2, 1, 2);
    chkCopy = check(more, "chkCopy", QStringLiteral("Копие"));
    mg->addWidget(chkCopy, r++, 0);
    mNotes = new QPlainTextEdit(more);
    mNotes->setObjectName(QStringLiteral("mNotes"));
    label(mg, r++, 0, QStringLiteral("Бележки"), mNotes, 3);
    mg->setRowStretch(r, 1);
    pcInvoice->addTab(more, QStringLiteral("Получател и ДДС"));

    // --- Page 3: payments ---
    auto *pays = new QWidget;
    pays->setObjectName(QStringLiteral("tsPayments"));
    auto *yl = new QVBoxLayout(pays);
    auto *ybar = new QHBoxLayout;
    btnNewPayment = button(pays, "btnNewPayment", QStringLiteral("Ново плащане"));
    btnEditPayment = button(pays, "btnEditPayment", QStringLiteral("Редакция"));
    btnDelPayment = button(pays, "btnDelPayment", QStringLiteral("Изтриване"));
    ePaySumPaid = edit(pays, "ePaySumPaid", 120);
    ePaySumPaid->setReadOnly(true);
    ybar->addWidget(btnNewPayment);
    ybar->addWidget(btnEditPayment);
    ybar->addWidget(btnDelPayment);
    ybar->addStretch(1);
    ybar->addWidget(new QLabel(QStringLiteral("Платено до момента")));
    ybar->addWidget(ePaySumPaid);
    lblPaidCurrency = new QLabel(pays);
    lblPaidCurrency->setObjectName(QStringLiteral("lblPaidCurrency"));
    ybar->addWidget(lblPaidCurrency);
    yl->addLayout(ybar);
    gridPayments = new TDataGrid(pays);
    gridPayments->setObjectName(QStringLiteral("gridPayments"));
    gridPayments->SetDataSet(&qPayments);
    gridPayments->SetReadOnly(true);
    gridPayments->SetRowSelect(true);
    {
        TGridColumn c;
        c.FieldName = QStringLiteral("PAY_DATE");
        c.Title = QStringLiteral("Дата");
        c.DisplayFormat = QStringLiteral("dd'/'mm'/'yyyy");
        c.Width = 110;
        gridPayments->AddColumn(c);
        c = TGridColumn();
        c.FieldName = QStringLiteral("PRICE");
        c.Title = QStringLiteral("Сума");
        c.DisplayFormat = QStringLiteral("0.00");
        c.Width = 120;
        gridPayments->AddColumn(c);
    }
    yl->addWidget(gridPayments, 1);
    pnlPayment = new QWidget(pays);
    pnlPayment->setObjectName(QStringLiteral("pnlPayment"));
    auto *pp = new QHBoxLayout(pnlPayment);
    ePayDate = date(pnlPayment, "ePayDate");
    ePaySum = edit(pnlPayment, "ePaySum", 120);
    // Payment amounts take at most two decimals after a dot, so 120.5 and 120.50 are accepted but
    // 120.505 is not.
    ePaySum->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[.]?[0-9]{0,2}")), ePaySum));
    btnPaySave = button(pnlPayment, "btnPaySave", QStringLiteral("Запис"));
    btnPayCancel = button(pnlPayment, "btnPayCancel", QStringLiteral("Отказ"));
    pp->addWidget(new QLabel(QStringLiteral("Дата")));
    pp->addWidget(ePayDate);
    pp->addWidget(new QLabel(QStringLiteral("Сума")));
    pp->addWidget(ePaySum);
    lblPayCurrency = new QLabel(pnlPayment);
    lblPayCurrency->setObjectName(QStringLiteral("lblPayCurrency"));
    pp->addWidget(lblPayCurrency);
    pp->addWidget(btnPaySave);
    pp->addWidget(btnPayCancel);
    pp->addStretch(1);
    // The payment panel is visible only while a payment is being added or edited. CanCloseEditor
    // uses that visibility to find an open payment.
    pnlPayment->hide();
    yl->addWidget(pnlPayment);
    pcInvoice->addTab(pays, QStringLiteral("Плащания"));

    btnPreview = button(ClientArea(), "btnPreview", QStringLiteral("Преглед"));
    outer->addWidget(btnPreview, 0, Qt::AlignLeft);

    // TintRequired only marks these fields in appearance. Validate and SavePayment do the actual
    // checks.
    for (QWidget *w : std::initializer_list<QWidget *>{eNumber, eIDate, eSellDate, ePlace, cbClient, eDannum, eCity,
                                                       eAddress, eReciever, eRate, cbRFQ, cbRFQLoader, ePayDate,
                                                       ePaySum})
        TintRequired(w);

    // --- Binding ---
    Binder->BindComboBox(cbState, QStringLiteral("IS_WAITING"),
                         {QStringLiteral("Издадена"), QStringLiteral("Чакаща"), QStringLiteral("Анулирана")}, {0, 1, 2});
    Binder->BindComboBox(cbNotifType, QStringLiteral("NOTIF_TYPE"),
                         {QStringLiteral("Кредитно известие"), QStringLiteral("Дебитно известие")}, {0, 1});
    Binder->BindDateEdit(eIDate, QStringLiteral("IDATE"));
    Binder->BindEdit(ePlace, QStringLiteral("PLACE"));
    Binder->BindCheckBox(chkNotification, QStringLiteral("NOTIFICATION"));
    Binder->BindEdit(eInvoiceNumber, QStringLiteral("INVOICE_NUMBER"));
    Binder->BindDateEdit(eInvNotifDate, QStringLiteral("INVNOTIF_DATE"));
    Binder->BindLookup(cbRFQ, QStringLiteral("RFQ_ID"));
    Binder->BindLookup(cbRFQLoader, QStringLiteral("RFQ_ADDRESS_ID"));
    Binder->BindLookup(cbClient, QStringLiteral("CLIENT_ID"));
    Binder->BindEdit(eCompany, QStringLiteral("COMPANY"));
    Binder->BindEdit(eAddress, QStringLiteral("ADDRESS"));
    Binder->BindEdit(eCity, QStringLiteral("CITY"));
    Binder->BindEdit(eDannum, QStringLiteral("DANNUM"));
    Binder->BindEdit(eBulstat, QStringLiteral("BULSTAT"));
    Binder->BindEdit(eMol, QStringLiteral("MOL"));
    Binder->BindEdit(eBank, QStringLiteral("BANK"));
    Binder->BindEdit(eCode, QStringLiteral("CODE"));
    Binder->BindEdit(eReciever, QStringLiteral("RECIEVER"));
    Binder->BindDateEdit(eSellDate, QStringLiteral("SELL_DATE"));
    Binder->BindEdit(eLkno, QStringLiteral("LKNO"));
    Binder->BindDateEdit(ePublished, QStringLiteral("PUBLISHED"));
    Binder->BindEdit(eMvr, QStringLiteral("MVR"));
    Binder->BindEdit(eLaNumber, QStringLiteral("LA_NUMBER"));
    Binder->BindDateEdit(eLaDate, QStringLiteral("LA_DATE"));
    Binder->BindEdit(eDistEik, QStringLiteral("DIST_SELLING_EIK"));
    Binder->BindEdit(eDistVat, QStringLiteral("DIST_SELLING_VAT"));
    Binder->BindEdit(eDistCash, QStringLiteral("DIST_SELLING_CASHSIZE"));
    Binder->BindEdit(eCreator, QStringLiteral("INVOICE_CREATOR"));
    Binder->BindCheckBox(chkNonChargeVat, QStringLiteral("NONCHARGE_VAT"));
    Binder->BindCheckBox(chkRequestedVat, QStringLiteral("REQUESTED_VAT"));
    Binder->BindEdit(eRvDetails, QStringLiteral("RV_DETAILS"));
    Binder->BindCheckBox(chkNovoSredstvo, QStringLiteral("NOVO_SREDSTVO"));
    Binder->BindEdit(eNvDetails, QStringLiteral("NV_DETAILS"));
    Binder->BindMemo(mNotes, QStringLiteral("NOTES"));

    // --- Behaviour ---
    connect(cbClient, &TLookupComboBox::keyChanged, this, [this] { Guard([this] { ClientChosen(); }); });
    connect(cbRFQ, &TLookupComboBox::keyChanged, this, [this] { Guard([this] { RequestChosen(); }); });
    connect(cbBankAccount, qOverload<int>(&QComboBox::activated), this, [this] { Guard([this] { AccountChosen(); }); });
    // Choosing cash disables the account box. While the row is in edit with an account set, it
    // also clears ACCOUNT, BANK and CODE, so a cash invoice carries no bank data.
    connect(rbCash, &QRadioButton::toggled, this, [this](bool on) {
        cbBankAccount->setEnabled(!on);
        if (on && DataSet() && DataSet()->IsEditing() && !Binder->DataSet()->FieldByName(QStringLiteral("ACCOUNT")).IsNull()) {
            cbBankAccount->setCurrentIndex(-1);
            for (const char *f : {"ACCOUNT", "BANK", "CODE"})
                DataSet()->FieldByName(QLatin1String(f)).Clear();
        }
    });
    // Unticking the notice clears its type, referred number and date. Either way only the enabled
    // state of the three controls changes otherwise.
    connect(chkNotification, &QCheckBox::toggled, this, [this](bool on) {
        if (!on && DataSet() && DataSet()->IsEditing()) {
            for (const char *f : {"NOTIF_TYPE", "INVOICE_NUMBER", "INVNOTIF_DATE"})
                DataSet()->FieldByName(QLatin1String(f)).Clear();
        }
        UpdateNotificationControls();
    });
    // The handler uses clicked, which fires only on a user click and not on setChecked, so loading
    // a row does not rewrite the rate. On a frozen invoice both the tick and NONCHARGE_VAT go back
    // to their state before the click. Otherwise a tick sets the rate to 0, and an untick restores
    // SECOND_VAT, or the default rate when that is null.
    connect(chkNonChargeVat, &QCheckBox::clicked, this, [this](bool on) {
        Guard([&] {
            if (Frozen(true)) {
                chkNonChargeVat->setChecked(!on);
                DataSet()->FieldByName(QStringLiteral("NONCHARGE_VAT")).SetValue(on ? 0 : 1);
                return;
            }
            ApplyRateText(on ? QStringLiteral("0")
                             : (IsNull(*DataSet(), "SECOND_VAT") ? FDefaultRate : Str(*DataSet(), "SECOND_VAT")));
        });
    });
    // Each VAT ground check box enables its detail text. Unticking it clears the detail's field,
    // so no stale ground is saved.
    auto groundBox = [this](QCheckBox *box, QLineEdit *ground, const char *field) {
        connect(box, &QCheckBox::toggled, this, [this, ground, field](bool on) {
            ground->setEnabled(on);
            if (!on && DataSet() && DataSet()->IsEditing())
                DataSet()->FieldByName(QLatin1String(field)).Clear();
        });
    };
    groundBox(chkRequestedVat, eRvDetails, "RV_DETAILS");
    groundBox(chkNovoSredstvo, eNvDetails, "NV_DETAILS");
    connect(cbState, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { TintStateBox(); });
    connect(btnAddLine, &QPushButton::clicked, this, [this] { Guard([this] { AddLine(); }); });
    connect(btnDelLine, &QPushButton::clicked, this, [this] { Guard([this] { DeleteLine(); }); });
    connect(btnNewPayment, &QPushButton::clicked, this, [this] { Guard([this] { NewPayment(); }); });
    connect(btnEditPayment, &QPushButton::clicked, this, [this] { Guard([this] { EditPayment(); }); });
    connect(btnDelPayment, &QPushButton::clicked, this, [this] { Guard([this] { DeletePayment(); }); });
    connect(btnPaySave, &QPushButton::clicked, this, [this] { Guard([this] { SavePayment(); }); });
    connect(btnPayCancel, &QPushButton::clicked, this, [this] { Guard([this] { CancelPayment(); }); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { Guard([this] { Preview(); }); });
    connect(gridPayments, &TDataGrid::rowDoubleClicked, this, [this] { Guard([this] { EditPayment(); }); });
    // Focus loss on these is handled in eventFilter: the rate is checked, place, city and MVR
    // names are offered to the cities list, and an open grid line is posted.
    for (QWidget *w : std::initializer_list<QWidget *>{eRate, ePlace, eCity, eMvr, gridLines})
        w->installEventFilter(this);
    // A choice from the list counts as leaving the field.
    connect(cbRFQLoader, &TLookupComboBox::keyChanged, this, [this] { Guard([this] { LoaderLeft(); }); });
    connect(cbRFQLoader, &TLookupComboBox::editingFinished, this, [this] { Guard([this] { LoaderLeft(); }); });
}

TfrmInvoice::~TfrmInvoice()
{
    // Puts back the BeforePost and IDATE OnChange handlers that OpenInvoice replaced, so the
    // shared dataset stops calling into this form once it is gone.
    if (DataSet()) {
        DataSet()->BeforePost = FPrevBeforePost;
        if (TField *f = DataSet()->FindField(QStringLiteral("IDATE")))
            f->OnChange = FPrevDateChange;
    }
}

QDate TfrmInvoice::InvoiceDate() const
{
    // Null when no dataset is bound or the row's date is empty.
    return DataSet() ? DataSet()->FieldByName(QStringLiteral("IDATE")).Value().toDate() : QDate();
}

void TfrmInvoice::ShowCurrency()
{
    // Everything the editor shows is in the currency of the invoice's date.
    const QDate date = FAcceptedDate.isValid() ? FAcceptedDate : InvoiceDate();
    const TInvoiceCurrency cur = InvoiceCurrency(date);
    for (QLabel *l : {lblSumCurrency, lblVatCurrency, lblTotalCurrency, lblPaidCurrency, lblPayCurrency})
        l->setText(cur.shortName);
    // The equivalent appears only for a net above zero cents. LevaEquivalentText gets the total,
    // the date and FDualDisplayEnd, and an empty result hides the label.
    const QString equivalent = MoneyCents(FNet) > 0 ? LevaEquivalentText(FTotal, date, FDualDisplayEnd) : QString();
    lblEquivalent->setText(equivalent);
    lblEquivalent->setVisible(!equivalent.isEmpty());
}

void TfrmInvoice::DateChanged(TField &field)
{
    // Runs as the IDATE field's OnChange, after any handler that was there before.
    if (FPrevDateChange)
        FPrevDateChange(field);
    // Set only while a refused date is written back, so that write does not re-enter the check.
    if (FDateReverting)
        return;
    const QDate date = field.Value().toDate();
    if (!date.isValid())
        return;  // an empty date is the check's to refuse; the currency stays
    // Lines or payments count whether they are shown in the child datasets or, for payments, only
    // stored under the key. DateMoveRefusal judges the move from FAcceptedDate to the new date
    // with that knowledge.
    const bool hasLinesOrPayments = (qLines.Active() && !qLines.IsEmpty()) ||
                                    (qPayments.Active() && !qPayments.IsEmpty()) ||
                                    InvoiceHasPayments(FDm, FInvoiceId);
    const QString refusal = DateMoveRefusal(FAcceptedDate, date, hasLinesOrPayments);
    if (!refusal.isEmpty()) {
        FDateReverting = true;
        field.SetValue(FAcceptedDate);
        FDateReverting = false;
        eIDate->SetDate(FAcceptedDate);  // the box is being written: put it back by hand
        CyrMessageDlg(refusal, mtError, {mbOK});
        FocusField(eIDate);
        return;
    }
    // Only an accepted date becomes the base for the next check and for the currency captions.
    FAcceptedDate = date;
    ShowCurrency();
}

void TfrmInvoice::Guard(const std::function<void()> &step)
{
    // Runs one step and hands any exception to HandleException, so a failing handler shows its
    // message and the event loop goes on.
    try {
        step();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TfrmInvoice::FocusField(QWidget *w)
{
    // Walks up the parents until one is a page of the tab widget and switches to that page. Lookup
    // and date boxes take their input in their line edit, so that is what gets the focus.
    for (QWidget *p = w; p; p = p->parentWidget()) {
        const int i = pcInvoice->indexOf(p);
        if (i >= 0) {
            pcInvoice->setCurrentIndex(i);
            break;
        }
    }
    if (auto *l = qobject_cast<TLookupComboBox *>(w))
        l->LineEdit()->setFocus();
    else if (auto *d = qobject_cast<TDateEdit *>(w))
        d->LineEdit()->setFocus();
    else
        w->setFocus();
}

// Zero or a negative number empties the box. Any other number is padded by PadInvoiceNumber.
void TfrmInvoice::ShowNumber(qint64 n) { eNumber->setText(n > 0 ? PadInvoiceNumber(n) : QString()); }

void TfrmInvoice::OpenInvoice()
{
    TDataSet &q = *DataSet();
    // IS_WAITING NULL is stored as 0, whoever posts the row.
    FPrevBeforePost = q.BeforePost;
    // The new handler keeps the previous one in its own capture and calls it after defaulting
    // IS_WAITING, so the earlier BeforePost still runs.
    q.BeforePost = [prev = FPrevBeforePost](TDataSet &ds) {
        if (ds.FieldByName(QStringLiteral("IS_WAITING")).IsNull())
            ds.FieldByName(QStringLiteral("IS_WAITING")).SetValue(0);
        if (prev)
            prev(ds);
    };
    // The default rate is read from the BG_VAT setting on each open.
    FDefaultRate = FDm.GetConfigValue(QStringLiteral("BG_VAT")).trimmed();
    // A row in insert, or one whose ID is still null, is treated as new. FFirstSave goes to
    // DrawInvoiceNumber and lets CloseQuery delete the key's children when the editor is left
    // without a save.
    const bool isNew = q.State() == TDataSetState::Insert || IsNull(q, "ID");
    FFirstSave = isNew;
    if (isNew) {
        setWindowTitle(QStringLiteral("Фактура [добавяне]"));
        // The key is reserved from the counter now, so lines and payments can be written under it
        // before the invoice row itself is posted.
        FInvoiceId = FDm.GetCounterValue(InvoiceCounter);
        q.FieldByName(QStringLiteral("CREATOR_ID")).SetValue(FDm.CurrentUserId);
        q.FieldByName(QStringLiteral("INVOICE_CREATOR")).SetValue(FDm.CurrentUserName.left(40));
        // The proposal is kept in FProposed for the draw at save time. NUMBER itself is set only
        // in SaveInvoice.
        FProposed = ProposeInvoiceNumber(FDm, Clock::today());
        ShowNumber(FProposed);
        q.FieldByName(QStringLiteral("IS_WAITING")).SetValue(0);
        q.FieldByName(QStringLiteral("IDATE")).SetValue(Clock::today());
        q.FieldByName(QStringLiteral("SELL_DATE")).SetValue(Clock::today());
        q.FieldByName(QStringLiteral("DIST_SELLING_VAT")).SetValue(QStringLiteral("0"));
        q.FieldByName(QStringLiteral("PAYSUM")).SetValue(0.0);
        q.FieldByName(QStringLiteral("WITH_BANKS")).SetValue(0);
        q.FieldByName(QStringLiteral("NOTIFICATION")).SetValue(0);
        for (const char *f : {"NONCHARGE_VAT", "REQUESTED_VAT", "NOVO_SREDSTVO"})
            q.FieldByName(QLatin1String(f)).SetValue(0);
        // With no VAT rate configured, the user is told and "20" is used for this editor.
        if (FDefaultRate.isEmpty()) {
            CyrMessageDlg(QStringLiteral("Моля, попълнете ДДС ставка в \"Настройки\"!"), mtInformation, {mbOK});
            FDefaultRate = QStringLiteral("20");
        }
        ApplyRateText(FDefaultRate);
        // What another screen asked for, taken once.
        const QString go = TakeGlobalValue(QStringLiteral("INVOICE:GOFILL"), QString()).toString();
        // Every value is taken whether or not GO is set, so nothing lingers for a later invoice.
        const QVariant rfq = TakeGlobalValue(QStringLiteral("INVOICE:RFQ_ID"), -1);
        const QVariant loader = TakeGlobalValue(QStringLiteral("INVOICE:RFQ_ADDRESS_ID"), -1);
        const QVariant clientId = TakeGlobalValue(QStringLiteral("INVOICE:CLIENT_ID"), 0);
        const QVariant noVat = TakeGlobalValue(QStringLiteral("INVOICE:NO_VAT"), -1);
        // A GO request fills the client first, which copies its details. It then sets the request
        // and opens its loaders before the loader key, so the lookup can show it. NO_VAT 1 sets
        // the rate to 0.
        if (go == QLatin1String("GO")) {
            q.FieldByName(QStringLiteral("CLIENT_ID")).SetValue(clientId);
            ClientChosen();
            q.FieldByName(QStringLiteral("RFQ_ID")).SetValue(rfq);
            OpenLoaders();
            q.FieldByName(QStringLiteral("RFQ_ADDRESS_ID")).SetValue(loader);
            if (noVat.toInt() == 1)
                ApplyRateText(QStringLiteral("0"));
        }
    } else {
        setWindowTitle(QStringLiteral("Фактура [редакция]"));
        FInvoiceId = q.FieldByName(QStringLiteral("ID")).AsInteger();
        FProposed = 0;
        ShowNumber(q.FieldByName(QStringLiteral("NUMBER")).Value().toLongLong());
        // An empty DIST_SELLING_VAT on a stored row is shown as "0", the same as on a new one.
        if (Str(q, "DIST_SELLING_VAT").isEmpty())
            q.FieldByName(QStringLiteral("DIST_SELLING_VAT")).SetValue(QStringLiteral("0"));
        // A stored rate that ParseVatRate rejects falls back to the default rate converted with
        // toInt.
        QString rate = IsNull(q, "SECOND_VAT") ? FDefaultRate : Str(q, "SECOND_VAT");
        if (!ParseVatRate(rate))
            rate = QString::number(FDefaultRate.toInt());
        ApplyRateText(rate);
        OpenLoaders();
    }
    // WITH_BANKS 1 selects bank payment, and any other value selects cash.
    rbBank->setChecked(q.FieldByName(QStringLiteral("WITH_BANKS")).AsInteger() == 1);
    rbCash->setChecked(!rbBank->isChecked());
    cbBankAccount->setEnabled(rbBank->isChecked());
    // The account list is read again on every open. Each item shows code, bank and BIC and carries
    // the code as its data, which is how the row's ACCOUNT is found again.
    qAccounts.Close();
    qAccounts.Open();
    cbBankAccount->clear();
    for (qAccounts.First(); !qAccounts.Eof(); qAccounts.Next())
        cbBankAccount->addItem(Str(qAccounts, "ACCOUNT_CODE") + QStringLiteral(", ") + Str(qAccounts, "BANK_NAME") +
                                   QStringLiteral(", ") + Str(qAccounts, "BANK_CODE"),
                               Str(qAccounts, "ACCOUNT_CODE"));
    // An ACCOUNT that is not in the list gives index -1, which leaves the box empty.
    cbBankAccount->setCurrentIndex(cbBankAccount->findData(Str(q, "ACCOUNT")));
    // NextRowNum gives the number the next posted line will take, and BeforePost advances it.
    FNextRowNum = NextRowNum(FDm, FInvoiceId);
    FDm.SetParamAndReopen(qLines, QStringLiteral("INVOICE_ID"), FInvoiceId);
    FDm.SetParamAndReopen(qPayments, QStringLiteral("INVOICE_ID"), FInvoiceId);
    ReadPaid();
    eRvDetails->setEnabled(chkRequestedVat->isChecked());
    eNvDetails->setEnabled(chkNovoSredstvo->isChecked());
    UpdateNotificationControls();
    TintStateBox();
    // LoaderLeft compares against the loader at entry, and restores it when a change is refused.
    FLoaderAtEnter = q.FieldByName(QStringLiteral("RFQ_ADDRESS_ID")).Value();
    FDualDisplayEnd = DualDisplayEndFromText(FDm.GetConfigValue(QLatin1String(kDualDisplayEndKey)));
    // The accepted date is taken before the OnChange hook is installed, so the writes to IDATE
    // above are not checked.
    FAcceptedDate = InvoiceDate();
    TField &idate = q.FieldByName(QStringLiteral("IDATE"));
    FPrevDateChange = idate.OnChange;
    idate.OnChange = [this](TField &f) { DateChanged(f); };
    RecalcTotals();
}

void TfrmInvoice::UpdateNotificationControls()
{
    const bool on = chkNotification->isChecked();
    cbNotifType->setEnabled(on);
    eInvoiceNumber->setEnabled(on);
    eInvNotifDate->setEnabled(on);
}

void TfrmInvoice::TintStateBox()
{
    QPalette p = cbState->palette();
    const int s = cbState->currentIndex();
    // Waiting (1) shows blue and cancelled (2) red. Any other index uses the form's normal text
    // colour, and ButtonText follows so the closed box shows it too.
    p.setColor(QPalette::Text, s == 1 ? QColor(Qt::blue) : s == 2 ? QColor(Qt::red) : palette().color(QPalette::Text));
    p.setColor(QPalette::ButtonText, p.color(QPalette::Text));
    cbState->setPalette(p);
}

void TfrmInvoice::TakeStoredPaySum()
{
    // The paid sum as stored, into the row being edited: the typed values stay
    // and the row's save never writes it back.
    TDataSet &q = *DataSet();
    // The row is put into edit when needed so that PAYSUM can be set.
    if (!q.IsEditing())
        q.Edit();
    q.FieldByName(QStringLiteral("PAYSUM"))
        .SetValue(FDm.QueryFloat(Format("select PAYSUM from INVOICES where ID = %d", FInvoiceId)));
}

void TfrmInvoice::ReadPaid()
{
    // Shows the row's PAYSUM. Whether any payment is shown decides the edit and delete buttons and
    // whether the line grid is read-only.
    ePaySumPaid->setText(FormatMoney(DataSet() ? DataSet()->FieldByName(QStringLiteral("PAYSUM")).AsFloat() : 0));
    const bool any = qPayments.Active() && !qPayments.IsEmpty();
    btnEditPayment->setEnabled(any);
    btnDelPayment->setEnabled(any);
    gridLines->SetReadOnly(any);
}

bool TfrmInvoice::Frozen(bool tell)
{
    // The invoice is frozen when payments are shown or, with none shown, stored under the key.
    // With tell, the frozen message is shown before true is returned.
    if (!(qPayments.Active() && !qPayments.IsEmpty()) && !InvoiceHasPayments(FDm, FInvoiceId))
        return false;
    if (tell)
        CyrMessageDlg(FrozenText, mtInformation, {mbOK});
    return true;
}

void TfrmInvoice::ApplyRateText(const QString &text)
{
    eRate->setText(text);
    // The text goes into the box even when it does not parse, but FRate then becomes 0. "20" gives
    // an FRate of 0.20.
    FRate = ParseVatRate(text).value_or(0) / 100.0;
    RecalcTotals();
}

bool TfrmInvoice::RateLeft()
{
    // An unparsable rate is reported, the box gets the focus, and false is returned without
    // touching FRate.
    const auto v = ParseVatRate(eRate->text());
    if (!v) {
        CyrMessageDlg(InvalidVatRateText, mtError, {mbOK});
        FocusField(eRate);
        return false;
    }
    const double rate = *v / 100.0;
    // A changed rate on a frozen invoice is refused, and the box shows the previous FRate again as
    // a percentage, so 0.2 shows as FormatFloat(20).
    if (rate != FRate && Frozen(true)) {
        eRate->setText(FormatFloat(FRate * 100));
        return false;
    }
    FRate = rate;
    RecalcTotals();
    return true;
}

void TfrmInvoice::RecalcTotals()
{
    double sum = 0;
    if (qLines.Active()) {
        TField &qty = qLines.FieldByName(QStringLiteral("DETAIL_QTY"));
        TField &price = qLines.FieldByName(QStringLiteral("DETAIL_PRICE"));
        // Sums quantity × price over every loaded line by index, without moving the cursor. Lines
        // of 2 × 10.00 and 1 × 5.50 give 25.50.
        for (int r = 0; r < qLines.RecordCount(); ++r)
            sum += qty.ValueAt(r).toDouble() * price.ValueAt(r).toDouble();
    }
    // InvoiceTotals turns the sum, FRate and the rate text into the net, VAT and total and their
    // texts. FNet and FTotal then feed the payments and the equivalent.
    const TInvoiceTotals t = InvoiceTotals(sum, FRate, eRate->text());
    FNet = t.net;
    FVat = t.vat;
    FTotal = t.total;
    lblSum->setText(t.netText);
    lblVatCaption->setText(t.vatCaption);
    lblVat->setText(t.vatText);
    lblTotal->setText(t.totalText);
    ShowCurrency();
}

void TfrmInvoice::ClientChosen()
{
    TDataSet &q = *DataSet();
    const QVariant id = q.FieldByName(QStringLiteral("CLIENT_ID")).Value();
    // Does nothing unless a client is set and the row is in edit, so loading a row never
    // overwrites its stored recipient.
    if (db::isNull(id) || !q.IsEditing())
        return;
    // The client and its city's name are read in a local dataset on the same transaction.
    TDataSet c;
    c.SetTransaction(&FDm.IBTransaction);
    c.SetSelectSQL(QStringLiteral("select cl.*, ci.NAME CITY_D from CLIENTS cl left join CITIES ci on ci.ID = "
                                  "cl.CITY where cl.ID = :ID"));
    c.ParamByName(QStringLiteral("ID")).SetValue(id);
    c.Open();
    if (c.IsEmpty())
        return;
    // Cut to the invoice's columns, visibly, before anything is saved.
    q.FieldByName(QStringLiteral("COMPANY")).SetValue(Str(c, "NAME").left(40));
    q.FieldByName(QStringLiteral("ADDRESS")).SetValue(Str(c, "ADDRESS").left(40));
    q.FieldByName(QStringLiteral("CITY")).SetValue(Str(c, "CITY_D").left(40));
    // DANNUM takes the client's IDENT_NUM and BULSTAT its IDENT_NUM_LAW, each cut to 20
    // characters.
    q.FieldByName(QStringLiteral("DANNUM")).SetValue(Str(c, "IDENT_NUM").left(20));
    q.FieldByName(QStringLiteral("BULSTAT")).SetValue(Str(c, "IDENT_NUM_LAW").left(20));
    q.FieldByName(QStringLiteral("MOL")).SetValue(Str(c, "MOL").left(40));
}

void TfrmInvoice::AccountChosen()
{
    TDataSet &q = *DataSet();
    const QString account = cbBankAccount->currentData().toString();
    // The chosen item's data is the account code, which is looked up in qAccounts. If it is not
    // found, nothing changes.
    if (!qAccounts.Locate(QStringLiteral("ACCOUNT_CODE"), account))
        return;
    const QString bic = Str(qAccounts, "BANK_CODE");
    const auto code = InvoiceBic(bic);
    // When InvoiceBic rejects the bank code, the box goes back to the row's ACCOUNT and nothing is
    // written.
    if (!code) {
        cbBankAccount->setCurrentIndex(cbBankAccount->findData(Str(q, "ACCOUNT")));
        CyrMessageDlg(Format(BicTooLongText, bic), mtError, {mbOK});
        return;
    }
    // The row is put into edit before ACCOUNT, BANK (cut to 80 characters) and the checked CODE
    // are written.
    if (!q.IsEditing())
        q.Edit();
    q.FieldByName(QStringLiteral("ACCOUNT")).SetValue(account);
    q.FieldByName(QStringLiteral("BANK")).SetValue(Str(qAccounts, "BANK_NAME").left(80));
    q.FieldByName(QStringLiteral("CODE")).SetValue(*code);
}

void TfrmInvoice::OpenLoaders()
{
    const QVariant rfq = DataSet()->FieldByName(QStringLiteral("RFQ_ID")).Value();
    // A null request is passed as -1 to the RFQ parameter. After the reload, the loader box is set
    // again from the row's key so that it shows that loader.
    FDm.SetParamAndReopen(qLoaders, QStringLiteral("RFQ"), db::isNull(rfq) ? QVariant(-1) : rfq, QStringLiteral("ID"));
    cbRFQLoader->SetKeyValue(DataSet()->FieldByName(QStringLiteral("RFQ_ADDRESS_ID")).Value());
}

void TfrmInvoice::RequestChosen()
{
    TDataSet &q = *DataSet();
    // A change is refused only on a row in edit whose loader was set at entry and that has
    // payments. The request is then read back from the stored invoice. Any other change reopens
    // the loaders for the new request.
    if (q.IsEditing() && !db::isNull(FLoaderAtEnter) && Frozen(false)) {
        CyrMessageDlg(FrozenText, mtInformation, {mbOK});
        // Back to the stored request.
        q.FieldByName(QStringLiteral("RFQ_ID")).SetValue(FDm.QueryValue(
            Format("select RFQ_ID from INVOICES where ID = %d", FInvoiceId)));
        return;
    }
    OpenLoaders();
}

bool TfrmInvoice::LoaderLeft()
{
    // Both a list choice and leaving the box call this, and the SetValue calls below can fire
    // keyChanged again. FLoaderChecking makes such nested calls return true at once, and Reset
    // clears it on every exit, exceptions included.
    if (FLoaderChecking)
        return true;
    FLoaderChecking = true;
    struct Reset {
        bool &f;
        ~Reset() { f = false; }
    } reset{FLoaderChecking};
    TDataSet &q = *DataSet();
    const QVariant loader = q.FieldByName(QStringLiteral("RFQ_ADDRESS_ID")).Value();
    // The loader is the same when both values are null or both hold the same integer. Entry 7 and
    // now 7 is the same; entry null and now 7 is not.
    const bool same = db::isNull(loader) ? db::isNull(FLoaderAtEnter)
                                         : (!db::isNull(FLoaderAtEnter) && loader.toInt() == FLoaderAtEnter.toInt());
    // An unchanged loader with lines already loaded needs no rebuild.
    if (same && !db::isNull(loader) && qLines.Active() && !qLines.IsEmpty())
        return true;
    // With payments, the loader goes back to its entry value.
    if (Frozen(false)) {
        CyrMessageDlg(FrozenText, mtInformation, {mbOK});
        q.FieldByName(QStringLiteral("RFQ_ADDRESS_ID")).SetValue(FLoaderAtEnter);
        return false;
    }
    const int rfq = q.FieldByName(QStringLiteral("RFQ_ID")).AsInteger();
    // LoaderInvoiceCount counts other invoices for this loader and request, excluding this key.
    // Any count refuses the choice, clears the loader and focuses the box.
    if (!db::isNull(loader) && LoaderInvoiceCount(FDm, loader.toInt(), rfq, FInvoiceId) != 0) {
        CyrMessageDlg(QStringLiteral("Към тази товародател вече има издадена фактура! Изберете друг!"), mtWarning,
                      {mbOK});
        q.FieldByName(QStringLiteral("RFQ_ADDRESS_ID")).Clear();
        FocusField(cbRFQLoader);
        return false;
    }
    OpenLoaders();
    // The freight price is computed only when the loader is found in the reopened list.
    // FreightInInvoiceCurrency turns its BGN_PRICE from the loader's document date into the
    // invoice date's currency. Otherwise the default TFreightPrice is used.
    TFreightPrice freight;
    if (!db::isNull(loader) && qLoaders.Locate(QStringLiteral("ID"), loader))
        freight = FreightInInvoiceCurrency(qLoaders.FieldByName(QStringLiteral("BGN_PRICE")).AsFloat(),
                                           qLoaders.FieldByName(QStringLiteral("DOC_DATE")).Value().toDate(),
                                           InvoiceDate());
    // An unposted line is dropped before RebuildInvoiceLines rewrites the key's lines in the
    // database and returns the next row number. qLines is then refreshed from there.
    if (qLines.IsEditing())
        qLines.Cancel();
    FNextRowNum = RebuildInvoiceLines(FDm, FInvoiceId, rfq, db::isNull(loader) ? 0 : loader.toInt(), freight.price);
    FDm.RefreshDataSet(qLines);
    if (!freight.notice.isEmpty() && FNextRowNum > 1)  // the freight line was written
        CyrMessageDlg(freight.notice, mtInformation, {mbOK});
    // The new loader becomes the entry value for the next comparison. A set loader also makes its
    // owner the client and copies that client's details.
    FLoaderAtEnter = loader;
    if (!db::isNull(loader)) {
        q.FieldByName(QStringLiteral("CLIENT_ID")).SetValue(qLoaders.FieldByName(QStringLiteral("OWNER_CLIENT_ID")).Value());
        ClientChosen();
    }
    RecalcTotals();
    return true;
}

void TfrmInvoice::AddCityIfMissing(QLineEdit *edit, bool ask)
{
    const QString name = edit->text().trimmed();
    // Blank names, and names already in CITIES, are left alone.
    if (name.isEmpty() ||
        FDm.QueryHasRows(QStringLiteral("select ID from CITIES where NAME = :N"), {{QStringLiteral("N"), name}}))
        return;
    // With ask, the user confirms first. Without it, as for the MVR box, the city is added without
    // asking.
    if (ask && CyrMessageDlg(QStringLiteral("Нас. място не е описано в базата данни.\r\nЖелаете ли да го добавите?"),
                             mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    const QVariant bg = FDm.QueryValue(QStringLiteral("select ID from COUNTRIES where CODE = 'BG'"));
    if (db::isNull(bg))
        return;  // no Bulgaria to add it to: the text just stays
    // The new city goes under the country whose CODE is 'BG'.
    FDm.AddCity(bg.toInt(), name, QString(), QString());
}

bool TfrmInvoice::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == eRate) {
            // The rate is checked only when the text differs from FRate as FormatFloat shows it,
            // or does not parse, so tabbing through an unchanged box does nothing.
            if (eRate->text() != FormatFloat(FRate * 100) || !ParseVatRate(eRate->text()))
                Guard([this] { RateLeft(); });
        } else if (watched == ePlace || watched == eCity) {
            Guard([&] { AddCityIfMissing(static_cast<QLineEdit *>(watched), true); });
        } else if (watched == eMvr) {
            Guard([this] { AddCityIfMissing(eMvr, false); });
        } else if (watched == gridLines && qLines.IsEditing()) {
            // A line that cannot be posted says why and stays in edit.
            Guard([this] { qLines.Post(); });
        }
    }
    // The event is passed on in every case, so the focus change goes ahead.
    return TfrmBaseDBEditForm::eventFilter(watched, event);
}

bool TfrmInvoice::Check(bool ok, const QString &message, QWidget *control)
{
    // Returns ok. On failure it shows the message and moves to the control's page and field, so
    // Validate stops at the first broken rule.
    if (ok)
        return true;
    CyrMessageDlg(message, mtError, {mbOK});
    FocusField(control);
    return false;
}

bool TfrmInvoice::Validate()
{
    TDataSet &q = *DataSet();
    // Most checks read the bound row, so Binder->UpdateRecord has to run first, as SaveInvoice
    // does. The number, the rate and the check boxes are read from the controls.
    auto empty = [&](const char *f) { return Str(q, f).trimmed().isEmpty(); };
    auto noDate = [&](const char *f) { return IsNull(q, f); };
    if (!Check(!eNumber->text().trimmed().isEmpty(), QStringLiteral("Полето \"№\" трябва да бъде попълнено !"), eNumber))
        return false;
    if (!Check(ParseInvoiceNumber(eNumber->text()).has_value(), InvalidNumberText, eNumber))
        return false;
    if (!Check(!noDate("IDATE"), QStringLiteral("Полето \"от дата\" трябва да има стойност !"), eIDate) ||
        !Check(!empty("PLACE"), QStringLiteral("Полето \"гр./с.\" трябва да бъде попълнено !"), ePlace))
        return false;
    // The three notice fields are required only while the notice is ticked.
    if (chkNotification->isChecked()) {
        if (!Check(!IsNull(q, "NOTIF_TYPE"), QStringLiteral("Моля, изберете тип на известието !"), cbNotifType) ||
            !Check(!empty("INVOICE_NUMBER"), QStringLiteral("Моля, попълнете полето \"към фактура №\" !"),
                   eInvoiceNumber) ||
            !Check(!noDate("INVNOTIF_DATE"), QStringLiteral("Моля, полълнете полето \"от Дата\" !"), eInvNotifDate))
            return false;
    }
    if (!Check(!empty("COMPANY"), QStringLiteral("Полето \"Фирма/Физ. лице\" трябва да бъде попълнено !"), eCompany) ||
        !Check(!empty("DANNUM"), QStringLiteral("Полето \"ИН/ЕГН\" трябва да бъде попълнено !"), eDannum) ||
        !Check(!empty("CITY"), QStringLiteral("Полето \"Гр/с\" трябва да бъде попълнено !"), eCity) ||
        !Check(!empty("ADDRESS"), QStringLiteral("Полето \"Адрес\" трябва да бъде попълнено !"), eAddress))
        return false;
    // Distance selling counts as used when any of its three fields is set, with a VAT of "0" or
    // blank counting as unset. All three are then required, and the VAT must not be "0". With only
    // an EIK typed, the default VAT "0" fails with the rate message.
    const bool dist = !empty("DIST_SELLING_EIK") || (Str(q, "DIST_SELLING_VAT").trimmed() != QLatin1String("0") &&
                                                      !empty("DIST_SELLING_VAT")) ||
                      !IsNull(q, "DIST_SELLING_CASHSIZE");
    if (dist) {
        if (!Check(!empty("DIST_SELLING_EIK"), QStringLiteral("Моля, попълнете \"ЕИК/VAT\" !"), eDistEik) ||
            !Check(!empty("DIST_SELLING_VAT") && Str(q, "DIST_SELLING_VAT").trimmed() != QLatin1String("0"),
                   QStringLiteral("Моля, задайте \"Ставка/ДДС\" !"), eDistVat) ||
            !Check(!IsNull(q, "DIST_SELLING_CASHSIZE"), QStringLiteral("Моля, попълнете \"Стойност\" !"), eDistCash))
            return false;
    }
    if (!Check(!empty("RECIEVER"), QStringLiteral("Полето \"Получил\" трябва да бъде попълнено !"), eReciever) ||
        !Check(!noDate("SELL_DATE"), QStringLiteral("Полето \"Дата на дан. събитие\" не е попълнено !"), eSellDate))
        return false;
    // The authorisation number and date go together: either both are filled or neither is.
    if (!empty("LA_NUMBER") || !noDate("LA_DATE")) {
        if (!Check(!empty("LA_NUMBER"), QStringLiteral("Полето \"Пълном. №\" не е попълнено !"), eLaNumber) ||
            !Check(!noDate("LA_DATE"), QStringLiteral("Полето \"Дата на пълном.\" не е попълнено !"), eLaDate))
            return false;
    }
    // The ID card number, the issuer (MVR) and the issue date go together in the same way.
    if (!empty("LKNO") || !empty("MVR") || !noDate("PUBLISHED")) {
        if (!Check(!empty("LKNO"), QStringLiteral("Полето \"ЛК №\" не е попълнено !"), eLkno) ||
            !Check(!empty("MVR"), QStringLiteral("Полето \"МВР\" не е попълнено !"), eMvr) ||
            !Check(!noDate("PUBLISHED"), QStringLiteral("Полето \"Изд. на\" не е попълнено !"), ePublished))
            return false;
    }
    // A bank invoice needs an account, and every invoice needs some text in the rate box.
    if (!Check(!(rbBank->isChecked() && empty("ACCOUNT")), QStringLiteral("Полето \"IBAN\" трябва да има стойност !"),
               cbBankAccount) ||
        !Check(!eRate->text().trimmed().isEmpty(), QStringLiteral("Полето \"Данъчна ставка\" трябва да има стойност !"),
               eRate))
        return false;
    // Each ticked VAT ground needs its detail, and the non-charge ground needs the recipient's VAT
    // number.
    if (!Check(!(chkNonChargeVat->isChecked() && empty("BULSTAT")), QStringLiteral("Моля, попълнете ИН по ЗДДС !"),
               eBulstat) ||
        !Check(!(chkRequestedVat->isChecked() && empty("RV_DETAILS")),
               QStringLiteral("Моля, попълнете информацията за изискуем данък!"), eRvDetails) ||
        !Check(!(chkNovoSredstvo->isChecked() && empty("NV_DETAILS")),
               QStringLiteral("Моля, попълнете информацията за ново превозно средство !"), eNvDetails))
        return false;
    // A request and a loader with positive keys are both required.
    if (!Check(!IsNull(q, "RFQ_ID") && q.FieldByName(QStringLiteral("RFQ_ID")).AsInteger() > 0,
               QStringLiteral("Моля, изберете сделка за която се отнася фактурата!"), cbRFQ) ||
        !Check(!IsNull(q, "RFQ_ADDRESS_ID") && q.FieldByName(QStringLiteral("RFQ_ADDRESS_ID")).AsInteger() > 0,
               QStringLiteral("Моля, изберете товародател за който се отнася фактурата!"), cbRFQLoader))
        return false;
    return true;
}

void TfrmInvoice::PrepareSave()
{
    // Writes into the row what the controls hold without being bound to it. That covers the key of
    // a new row, the creator if it is missing, the five flags from buttons and check boxes, and
    // the rate text as SECOND_VAT.
    TDataSet &q = *DataSet();
    if (!q.IsEditing())
        q.Edit();
    if (IsNull(q, "ID"))
        q.FieldByName(QStringLiteral("ID")).SetValue(FInvoiceId);
    if (IsNull(q, "INVOICE_CREATOR"))
        q.FieldByName(QStringLiteral("INVOICE_CREATOR")).SetValue(FDm.CurrentUserName.left(40));
    q.FieldByName(QStringLiteral("WITH_BANKS")).SetValue(rbBank->isChecked() ? 1 : 0);
    q.FieldByName(QStringLiteral("NOTIFICATION")).SetValue(chkNotification->isChecked() ? 1 : 0);
    q.FieldByName(QStringLiteral("NONCHARGE_VAT")).SetValue(chkNonChargeVat->isChecked() ? 1 : 0);
    q.FieldByName(QStringLiteral("REQUESTED_VAT")).SetValue(chkRequestedVat->isChecked() ? 1 : 0);
    q.FieldByName(QStringLiteral("NOVO_SREDSTVO")).SetValue(chkNovoSredstvo->isChecked() ? 1 : 0);
    // An unticked notice clears its type. A ticked one pads the referred number to ten digits, so
    // "123" becomes "0000000123".
    if (!chkNotification->isChecked())
        q.FieldByName(QStringLiteral("NOTIF_TYPE")).Clear();
    else if (!IsNull(q, "INVOICE_NUMBER"))
        q.FieldByName(QStringLiteral("INVOICE_NUMBER")).SetValue(StrPadLeft(Str(q, "INVOICE_NUMBER").trimmed(), 10, u'0'));
    if (!eRate->text().isEmpty())
        q.FieldByName(QStringLiteral("SECOND_VAT")).SetValue(eRate->text());
    if (IsNull(q, "IS_WAITING"))
        q.FieldByName(QStringLiteral("IS_WAITING")).SetValue(0);
}

bool TfrmInvoice::SaveInvoice(bool close)
{
    try {
        // The controls are written into the row first. A conversion error there is shown and stops
        // the save before validation.
        Binder->UpdateRecord();
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
    if (!Validate())
        return false;
    TDataSet &q = *DataSet();
    // Validate has already checked that the number parses, so the optional holds a value here.
    const qint64 shown = *ParseInvoiceNumber(eNumber->text());
    qint64 stored = shown;
    try {
        PrepareSave();
        // One unit, given both datasets and TBaseDM::ContentionAttempts, posts any open line,
        // draws the number for the key from the date, the shown and proposed numbers and
        // FFirstSave, writes it, and posts the invoice. The drawn number may differ from the shown
        // one.
        FDm.RunInUnit(
            [&] {
                if (qLines.IsEditing())
                    qLines.Post();
                stored = DrawInvoiceNumber(FDm, FInvoiceId, q.FieldByName(QStringLiteral("IDATE")).Value().toDate(),
                                           shown, FProposed, FFirstSave);
                q.FieldByName(QStringLiteral("NUMBER")).SetValue(stored);
                q.Post();
            },
            {&qLines, &q}, TBaseDM::ContentionAttempts);
    } catch (const EInvoiceRefused &e) {
        // On a refused number, the controls are reloaded from the row and the number box gets the
        // focus. Any other failure reloads the controls and is handed to HandleException.
        Binder->LoadControls();
        CyrMessageDlg(e.text(), mtError, {mbOK});
        FocusField(eNumber);
        return false;
    } catch (...) {
        Binder->LoadControls();
        HandleException(std::current_exception());
        return false;
    }
    // The invoice stops counting as new only after a successful unit, so a failed first save still
    // lets CloseQuery clear the key's children.
    FFirstSave = false;
    ShowNumber(stored);
    // The user is told when the drawn number differs from the shown one, for example shown 125 and
    // stored 126.
    if (stored != shown)
        CyrMessageDlg(Format(NumberRedrawnText, PadInvoiceNumber(stored)), mtInformation, {mbOK});
    // The recently used texts; they never hold the save back.
    if (RememberRecent) {
        try {
            RememberRecent(1, Str(q, "PLACE"), 300);
            RememberRecent(2, Str(q, "COMPANY"), 500);
            RememberRecent(3, Str(q, "ADDRESS"), 500);
            RememberRecent(4, Str(q, "MOL"), 500);
            // MOL and RECIEVER are both remembered in list 4.
            RememberRecent(4, Str(q, "RECIEVER"), 500);
            RememberRecent(5, Str(q, "MVR"), 50);
        } catch (...) {
        }
    }
    // Closing sets the OK result. Otherwise the saved row alone is refreshed and put back into
    // edit so work can continue, for example on a payment.
    if (close)
        SetModalResult(mrOk);
    else {
        q.RefreshRecord();  // the row alone, not the whole list
        q.Edit();
        setWindowTitle(QStringLiteral("Фактура [редакция]"));
    }
    return true;
}

void TfrmInvoice::btnOkClick() { SaveInvoice(true); }

bool TfrmInvoice::CanCloseEditor()
{
    // An open payment must save before the editor may close. A payment that fails its checks keeps
    // the editor open.
    if (!pnlPayment->isHidden() && !SavePayment())
        return false;
    return true;
}

bool TfrmInvoice::CloseQuery(int Result)
{
    // The base check runs first. Only a close that is not OK, on an invoice never saved, removes
    // the lines and payments written under the reserved key.
    if (!TfrmBaseDBEditForm::CloseQuery(Result))
        return false;
    if (Result != mrOk && FFirstSave) {
        // A draft never saved leaves nothing under its key.
        if (qLines.IsEditing())
            qLines.Cancel();
        DeleteInvoiceChildren(FDm, FInvoiceId);
    }
    return true;
}

void TfrmInvoice::AddLine()
{
    // Also refused by BeforeInsert when frozen. The check here keeps the page from switching
    // first.
    if (Frozen(true))
        return;
    pcInvoice->setCurrentIndex(0);
    qLines.Append();
    gridLines->setFocus();
}

void TfrmInvoice::DeleteLine()
{
    if (Frozen(true) || !qLines.Active() || qLines.IsEmpty())
        return;
    if (CyrMessageDlg(QStringLiteral("Моля, потвърдете изтриването!"), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    qLines.Delete();
}

void TfrmInvoice::NewPayment()
{
    // A payment is refused when PAYSUM already equals the total in cents, when there are no lines,
    // or when the stored payments already sum to the total.
    if (MoneyCents(FTotal) == MoneyCents(DataSet()->FieldByName(QStringLiteral("PAYSUM")).AsFloat())) {
        CyrMessageDlg(QStringLiteral("Всички суми са платени!\r\nПoвече плащания не са необходими!"), mtInformation,
                      {mbOK});
        return;
    }
    if (!qLines.Active() || qLines.IsEmpty()) {
        CyrMessageDlg(QStringLiteral("Преди да направите плащане, въведете стоки или услуги, които трябва да се "
                                     "платят!"),
                      mtInformation, {mbOK});
        return;
    }
    const double sp = InvoicePaymentsSum(FDm, FInvoiceId);
    if (MoneyCents(FTotal) == MoneyCents(sp)) {
        CyrMessageDlg(QStringLiteral("Сумите по фактурата са платени!"), mtInformation, {mbOK});
        return;
    }
    // The invoice is saved and kept open first, so its row is posted before its payment.
    if (!SaveInvoice(false))
        return;
    pcInvoice->setCurrentWidget(pnlPayment->parentWidget());
    qPayments.Append();
    qPayments.FieldByName(QStringLiteral("INVOICE_ID")).SetValue(FInvoiceId);
    ePayDate->SetDate(Clock::today());
    // The proposed amount is what remains, so a total of 240.00 with 100.00 paid proposes 140.00.
    ePaySum->setText(FormatMoney(FTotal - sp));
    pnlPayment->show();
    ePaySum->setFocus();
}

void TfrmInvoice::EditPayment()
{
    if (!qPayments.Active() || qPayments.IsEmpty())
        return;
    // The current payment goes into edit, and its date and amount are copied into the panel for
    // SavePayment to write back.
    qPayments.Edit();
    ePayDate->SetDate(qPayments.FieldByName(QStringLiteral("PAY_DATE")).Value().toDate());
    ePaySum->setText(FormatMoney(qPayments.FieldByName(QStringLiteral("PRICE")).AsFloat()));
    pnlPayment->show();
    ePaySum->setFocus();
}

bool TfrmInvoice::SavePayment()
{
    // With no payment in edit, only the panel is hidden.
    if (!qPayments.IsEditing()) {
        pnlPayment->hide();
        return true;
    }
    const bool isNew = qPayments.State() == TDataSetState::Insert;
    const int payId = isNew ? 0 : qPayments.FieldByName(QStringLiteral("ID")).AsInteger();
    // When editing, this payment's stored amount is left out of the paid sum. On a 300.00 total
    // with 200.00 paid, of which this payment is 50.00, up to 150.00 is allowed.
    const double remaining = roundx2(FTotal - InvoicePaymentsSum(FDm, FInvoiceId, payId));
    if (!ePayDate->Date().isValid()) {
        CyrMessageDlg(QStringLiteral("Моля, попълнете дата на плащането!"), mtError, {mbOK});
        ePayDate->LineEdit()->setFocus();
        return false;
    }
    const auto amount = ParseNumber(ePaySum->text());
    if (ePaySum->text().trimmed().isEmpty() || !amount) {
        CyrMessageDlg(QStringLiteral("Моля, попълнете платена сума!"), mtError, {mbOK});
        ePaySum->setFocus();
        return false;
    }
    // ClampPayment cuts an amount above the remaining one. The user is told, the box shows the cut
    // amount, and that amount is what is stored.
    const TClampedPayment c = ClampPayment(*amount, remaining);
    if (c.cut) {
        CyrMessageDlg(Format("Останалата за плащане сума е %.2f и не може да бъде превишена!", remaining),
                      mtInformation, {mbOK});
        ePaySum->setText(FormatMoney(c.amount));
    }
    FDm.RunInUnit(
        [&] {
            // A counter key is taken only for a new payment. Edits keep their ID.
            if (qPayments.FieldByName(QStringLiteral("ID")).IsNull())
                qPayments.FieldByName(QStringLiteral("ID")).SetValue(FDm.GetCounterValue(InvoicePaymentCounter));
            qPayments.FieldByName(QStringLiteral("PAY_DATE")).SetValue(ePayDate->Date());
            qPayments.FieldByName(QStringLiteral("PRICE")).SetValue(c.amount);
            qPayments.Post();  // AfterPost keeps PAYSUM in this unit
        },
        {&qPayments});
    pnlPayment->hide();
    // The paid sum as stored.
    TakeStoredPaySum();
    ReadPaid();
    return true;
}

void TfrmInvoice::CancelPayment()
{
    // Drops the unposted payment. Nothing was written for it.
    if (qPayments.IsEditing())
        qPayments.Cancel();
    pnlPayment->hide();
}

void TfrmInvoice::DeletePayment()
{
    if (!qPayments.Active() || qPayments.IsEmpty())
        return;
    if (CyrMessageDlg(QStringLiteral("Моля потвърдете изтриване!"), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // Deleted in its own unit, with AfterDelete recomputing PAYSUM there. The stored sum is then
    // read back into the row and the controls.
    FDm.RunInUnit([&] { qPayments.Delete(); }, {&qPayments});
    TakeStoredPaySum();
    ReadPaid();
}

void TfrmInvoice::Preview()
{
    // Printing needs the page size and the number of copies to be configured.
    const QString docSize = FDm.GetConfigValue(QStringLiteral("DOCSIZE"));
    if (docSize.isEmpty()) {
        CyrMessageDlg(QStringLiteral("Изберете размер на страница за печат в \"Настройки\" преди да продължите!"),
                      mtError, {mbOK});
        return;
    }
    if (FDm.GetConfigValue(QStringLiteral("INVOICECOPIES")).isEmpty()) {
        CyrMessageDlg(QStringLiteral("Изберете брой копия за печат в \"Настройки\" преди да продължите!"), mtError,
                      {mbOK});
        return;
    }
    // An open line is posted first so its text counts in the row weights.
    if (qLines.IsEditing())
        qLines.Post();
    int rows = 0;
    TField &text = qLines.FieldByName(QStringLiteral("DETAIL_TEXT"));
    for (int r = 0; r < qLines.RecordCount(); ++r)
        rows += PrintRowWeight(text.ValueAt(r).toString());
    // The summed PrintRowWeight of the line texts is checked against the page size, and a document
    // too long for it is refused.
    const QString refusal = CheckPrintCapacity(docSize, rows);
    if (!refusal.isEmpty()) {
        CyrMessageDlg(refusal, mtError, {mbOK});
        return;
    }
    TDataSet &q = *DataSet();
    // Only a row in edit is previewed. It is saved and kept open before printing, so the print
    // reads the stored invoice.
    if (!q.IsEditing())
        return;
    if (!SaveInvoice(false))
        return;
    TInvoicePrintInput in;
    in.notification = chkNotification->isChecked();
    in.notifType = IsNull(q, "NOTIF_TYPE") ? -1 : q.FieldByName(QStringLiteral("NOTIF_TYPE")).AsInteger();
    in.referredNumber = Str(q, "INVOICE_NUMBER");
    in.referredDate = q.FieldByName(QStringLiteral("INVNOTIF_DATE")).Value().toDate();
    in.number = q.FieldByName(QStringLiteral("NUMBER")).Value().toLongLong();
    in.date = q.FieldByName(QStringLiteral("IDATE")).Value().toDate();
    in.place = Str(q, "PLACE");
    in.company = Str(q, "COMPANY");
    in.dannum = Str(q, "DANNUM");
    in.bulstat = Str(q, "BULSTAT");
    in.city = Str(q, "CITY");
    in.address = Str(q, "ADDRESS");
    in.mol = Str(q, "MOL");
    in.distEik = Str(q, "DIST_SELLING_EIK");
    in.distVat = Str(q, "DIST_SELLING_VAT");
    in.distCash = IsNull(q, "DIST_SELLING_CASHSIZE") ? QString()
                                                     : FormatMoney(q.FieldByName(QStringLiteral("DIST_SELLING_CASHSIZE")).AsFloat());
    in.creator = Str(q, "INVOICE_CREATOR");
    in.receiver = Str(q, "RECIEVER");
    in.sellDate = q.FieldByName(QStringLiteral("SELL_DATE")).Value().toDate();
    in.laNumber = Str(q, "LA_NUMBER");
    in.laDate = q.FieldByName(QStringLiteral("LA_DATE")).Value().toDate();
    in.lkNo = Str(q, "LKNO");
    in.mvr = Str(q, "MVR");
    in.cardDate = q.FieldByName(QStringLiteral("PUBLISHED")).Value().toDate();
    in.rateText = eRate->text();
    in.nonChargedVat = chkNonChargeVat->isChecked();
    in.requestedVat = chkRequestedVat->isChecked();
    in.newVehicle = chkNovoSredstvo->isChecked();
    in.rvDetails = Str(q, "RV_DETAILS");
    in.nvDetails = Str(q, "NV_DETAILS");
    // The lines' sum is counted again here, as in RecalcTotals, for the print input.
    double sum = 0;
    for (int r = 0; r < qLines.RecordCount(); ++r)
        sum += qLines.FieldByName(QStringLiteral("DETAIL_QTY")).ValueAt(r).toDouble() *
               qLines.FieldByName(QStringLiteral("DETAIL_PRICE")).ValueAt(r).toDouble();
    in.sumOfLines = sum;
    in.rate = FRate;
    in.bank = rbBank->isChecked();
    in.bankName = Str(q, "BANK");
    in.bankCode = Str(q, "CODE");
    in.account = Str(q, "ACCOUNT");
    in.copy = chkCopy->isChecked();
    in.dualDisplayEnd = FDualDisplayEnd;
    // The print values are put as global values for TdmInvoice, which prints the invoice by its
    // key.
    const QVariantMap values = BuildInvoicePrintValues(in);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        PutGlobalValue(it.key(), it.value());
    {
        // The report exists only for the print inside this block.
        documents::TdmInvoice report(FDm, AppSettings());
        report.PrintInvoice(FInvoiceId);
    }
    // The row goes back into edit after printing so editing can continue.
    if (!q.IsEditing())
        q.Edit();
}
