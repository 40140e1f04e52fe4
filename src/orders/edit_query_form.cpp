#include "orders/edit_query_form.h"

#include "orders/request_dataset.h"

#include "framework/data/dbtransaction.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/globalvalues.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/lists/main_lists.h"
#include "framework/settings/settings.h"
#include "framework/text/abort.h"
#include "framework/text/clock.h"
#include "framework/text/format.h"
#include "framework/text/formats.h"
#include "framework/text/win1251.h"
#include "masterdata/karvonels_form.h"
#include "masterdata/masterdata_dm.h"
#include "masterdata/shared_ops.h"
#include "reports/documents/dm_report.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

using namespace requests;

namespace {

const QString DuplicateNumberText = QStringLiteral("Повтарящ се номер на Заявка!");
const QString MoneyRefusedText = QStringLiteral("В полето се въвеждат само цифри и точка, до два знака след точката!");
const QString RateRefusedText = QStringLiteral("В полето се въвеждат само цифри и точка!");
const QString SeriesRefusedText =
    QStringLiteral("Серията съдържа само цифри и букви (латински или кирилица)!");

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

void Guard(const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// A validator over a plain rule of the text.
class TRuleValidator : public QValidator
{
public:
    TRuleValidator(std::function<bool(const QString &)> rule, QObject *parent) : QValidator(parent), FRule(std::move(rule)) {}
    State validate(QString &input, int &) const override { return FRule(input) ? Acceptable : Invalid; }

private:
    std::function<bool(const QString &)> FRule;
};

QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QPlainTextEdit *memo(QWidget *parent, const char *name, int height = 48)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setTabChangesFocus(true);
    m->setFixedHeight(height);
    return m;
}

QComboBox *textCombo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

TLookupComboBox *lookup(QWidget *parent, const char *name, TDataSet *list, const QString &fields)
{
    auto *c = new TLookupComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->SetListSource(list);
    c->SetListFields(fields);
    return c;
}

QToolButton *actionButton(QWidget *parent, QAction *action)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("btn") + action->objectName().mid(4));
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

}  // namespace

TRequestEmailSender &RequestEmailSender()
{
    static TRequestEmailSender sender;
    return sender;
}

// ---------------------------------------------------------------------------
// Construction

TfrmEditQuery2::TfrmEditQuery2(QWidget *owner, TMasterDataDM &dm) : TfrmBaseDBEditForm(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmEditQuery2"));
    setWindowTitle(QStringLiteral("Заявка - Договор"));
    resize(1000, 760);
    FVocabulary = RequestVocabulary(false);
    SetupDataSets();
    BuildControls();
}

TfrmEditQuery2::~TfrmEditQuery2()
{
    disconnect(FChangeConnection);
    disconnect(FRowConnection);
}

void TfrmEditQuery2::SetupDataSets()
{
    for (TDataSet *q : {&qLoads, &qLoadsR, &qLoadsCopy, &qKarvonelContactInfo, &qKarvonelTrucks, &qKarvonelContactors})
        q->setParent(this);
    qLoads.setObjectName(QStringLiteral("qLoads"));
    qLoadsR.setObjectName(QStringLiteral("qLoadsR"));
    qLoadsCopy.setObjectName(QStringLiteral("qLoadsCopy"));
    SetupLoadsDataSet(qLoads, FDm, Annex1);
    SetupLoadsDataSet(qLoadsR, FDm, Annex2);
    SetupLoadsCopyDataSet(qLoadsCopy, FDm);
    // Moving between loads applies the locks of the current one.
    qLoads.AfterScroll = [this](TDataSet &) { ApplyLocks(); };
    qLoadsR.AfterScroll = [this](TDataSet &) { ApplyLocks(); };

    qKarvonelContactInfo.setObjectName(QStringLiteral("qKarvonelContactInfo"));
    qKarvonelContactInfo.SetTransaction(&FDm.IBTransaction);
    qKarvonelContactInfo.SetSelectSQL(QStringLiteral(
        "select * from KARVONEL_CONTACTINFO where CONTACT_ID = :KARVONEL order by ID desc"));
    qKarvonelTrucks.setObjectName(QStringLiteral("qKarvonelTrucks"));
    qKarvonelTrucks.SetTransaction(&FDm.IBTransaction);
    qKarvonelContactors.setObjectName(QStringLiteral("qKarvonelContactors"));
    qKarvonelContactors.SetTransaction(&FDm.IBTransaction);
    qKarvonelContactors.SetSelectSQL(
        QStringLiteral("select * from KARVONEL_CONTACTORS where KARVONEL_ID = :KARVONEL order by PERSON"));
    qKarvonelContactors.SetInsertSQL(QStringLiteral(
        "insert into KARVONEL_CONTACTORS (ID, KARVONEL_ID, PERSON) values (:ID, :KARVONEL_ID, :PERSON)"));
    qKarvonelContactors.SetRefreshSQL(QStringLiteral("select * from KARVONEL_CONTACTORS where ID = :ID"));
}

void TfrmEditQuery2::BuildControls()
{
    auto *outer = new QVBoxLayout(ClientArea());
    outer->setContentsMargins(0, 0, 0, 0);

    // The actions.
    auto action = [this](const char *name, const QString &caption, const QString &hint,
                         std::function<void()> run) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint.isEmpty() ? caption : hint);
        connect(a, &QAction::triggered, this, [run] { Guard(run); });
        return a;
    };
    actnPreview = action("actnPreview", QStringLiteral("Преглед"), QString(), [this] { actnPreviewExecute(); });
    actnCopyRFQ = action("actnCopyRFQ", QStringLiteral("Копие"), QString(), [this] { btnSaveDifferentClick(); });
    actnUndoRFQ = action("actnUndoRFQ", QStringLiteral("Сторнирай"), QString(), [this] { actnUndoRFQExecute(); });
    actnEmail = action("actnEmail", QStringLiteral("E-mail"), QString(), [this] { actnEmailExecute(); });
    actnImportContactInfo = action("actnImportContactInfo", QStringLiteral("Контакти"),
                                   QStringLiteral("Зареди контакти от картотеката"),
                                   [this] { actnImportContactInfoExecute(); });
    actnSaveKarvonel = action("actnSaveKarvonel", QStringLiteral("Запис"),
                              QStringLiteral("Записва данните за превозвача в картотеката"),
                              [this] { actnSaveKarvonelExecute(); });
    actnPickTruck = action("actnPickTruck", QStringLiteral("Камион"), QStringLiteral("Избор на камион"),
                           [this] { actnPickTruckExecute(); });
    actnAnnex1 = action("actnAnnex1", QStringLiteral("Приложение 1"), QString(),
                        [this] { pcQuery->setCurrentWidget(tsAnnex1); });
    actnAnnex2 = action("actnAnnex2", QStringLiteral("Приложение 2"), QString(),
                        [this] { pcQuery->setCurrentWidget(tsAnnex2); });

    // The top panel: number, series, date, type, status.
    pnlTop = new QWidget(ClientArea());
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto *top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(6, 6, 6, 2);
    eRFQNo = edit(pnlTop, "eRFQNo");
    eRFQNo->setToolTip(QStringLiteral("Номер на заявка"));
    eRFQNo->setMaximumWidth(90);
    eRFQNo->setValidator(new TRuleValidator([](const QString &t) { return IsRateText(t) && !t.contains('.'); }, eRFQNo));
    eRFQSeria = edit(pnlTop, "eRFQSeria");
    eRFQSeria->setToolTip(QStringLiteral("Серия"));
    eRFQSeria->setMaximumWidth(80);
    eRFQSeria->setValidator(new TRuleValidator([](const QString &t) { return IsSeriesText(t); }, eRFQSeria));
    connect(eRFQSeria, &QLineEdit::inputRejected, this, [this] {
        if (eRFQSeria->text().size() < eRFQSeria->maxLength())
            ShowNotice(0, SeriesRefusedText);
    });
    eRFQDate = new TDateEdit(pnlTop);
    eRFQDate->setObjectName(QStringLiteral("eRFQDate"));
    cbDocType = new QComboBox(pnlTop);
    cbDocType->setObjectName(QStringLiteral("cbDocType"));
    lblStatus = new QLabel(pnlTop);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    chkSent = new QCheckBox(QStringLiteral("Изпратен заявка/договор"), pnlTop);
    chkSent->setObjectName(QStringLiteral("chkSent"));
    chkSent->setEnabled(false);
    top->addWidget(new QLabel(QStringLiteral("№"), pnlTop));
    top->addWidget(eRFQNo);
    top->addWidget(eRFQSeria);
    top->addWidget(new QLabel(QStringLiteral("Дата"), pnlTop));
    top->addWidget(eRFQDate);
    top->addWidget(new QLabel(QStringLiteral("Вид"), pnlTop));
    top->addWidget(cbDocType, 1);
    top->addWidget(lblStatus);
    top->addWidget(chkSent);
    outer->addWidget(pnlTop);

    auto *bar = new QWidget(ClientArea());
    bar->setObjectName(QStringLiteral("pnlActions"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 0, 6, 0);
    for (QAction *a : {actnPreview, actnCopyRFQ, actnUndoRFQ, actnEmail, actnAnnex1, actnAnnex2})
        barLayout->addWidget(actionButton(bar, a));
    barLayout->addStretch();
    outer->addWidget(bar);

    pcQuery = new QTabWidget(ClientArea());
    pcQuery->setObjectName(QStringLiteral("pcQuery"));
    tsDocument = BuildDocumentPage();
    tsAnnex1 = BuildAnnexPage(1);
    tsAnnex2 = BuildAnnexPage(2);
    pcQuery->addTab(tsDocument, QStringLiteral("Документ"));
    pcQuery->addTab(tsAnnex1, QStringLiteral("Приложение 1"));
    pcQuery->addTab(tsAnnex2, QStringLiteral("Приложение 2"));
    outer->addWidget(pcQuery, 1);

    // The bindings.
    const QStringList docTypes = {QStringLiteral("Заявка в една посока"), QStringLiteral("Заявка за вътрешен транспорт"),
                                  QStringLiteral("Заявка в една посока с приложение"), QStringLiteral("Кръгова заявка")};
    Binder->BindEdit(eRFQNo, QStringLiteral("RFQ_NO"));
    Binder->BindEdit(eRFQSeria, QStringLiteral("RFQ_NO2"));
    Binder->BindDateEdit(eRFQDate, QStringLiteral("RFQ_DATE"));
    Binder->BindComboBox(cbDocType, QStringLiteral("DOC_TYPE"), docTypes, {0, 100, 1, 2});
    Binder->BindCheckBox(chkSent, QStringLiteral("KV_SEND_CONFIRM"));
    Binder->BindLookup(cbKarvonel, QStringLiteral("KARVONEL_ID"));
    Binder->BindLookup(cbContactPerson, QStringLiteral("KARVONEL_CONTACTOR_ID"));
    Binder->BindEdit(eVatNo, QStringLiteral("KARVONEL_VAT_NO"));
    Binder->BindEdit(eAddr, QStringLiteral("KARVONEL_ADDR"));
    Binder->BindEdit(eAddr2, QStringLiteral("KARVONEL_ADDR2"));
    Binder->BindTextComboBox(cbPhone, QStringLiteral("KARVONEL_PHONE"));
    Binder->BindTextComboBox(cbFax, QStringLiteral("KARVONEL_FAX"));
    Binder->BindTextComboBox(cbEmail, QStringLiteral("KARVONEL_EMAIL"));
    Binder->BindLookup(cbTruckType, QStringLiteral("TRUCK_TYPE_ID"));
    Binder->BindEdit(eTruckRegistration, QStringLiteral("TRUCK_REGISTRATION"));
    Binder->BindEdit(eTrailerRegistration, QStringLiteral("TRAILER_REGISTRATION"));
    Binder->BindTextComboBox(cbTransportType, QStringLiteral("TRANSPORT_TYPE"));
    Binder->BindMemo(mTruckEquipment, QStringLiteral("TRUCK_EQUIPMENT"));
    Binder->BindLookup(cbCurrency, QStringLiteral("KV_CURRENCY_TYPE"));
    Binder->BindEdit(eCurrencyValue, QStringLiteral("KV_CURRENCY_VALUE"));
    Binder->BindEdit(eCurrencyPayPrice, QStringLiteral("KV_CURRENCY_PAY_PRICE"));
    Binder->BindEdit(eKarvonelPrice, QStringLiteral("PRICE"));
    Binder->BindEdit(ePriceVat, QStringLiteral("PRICE_VAT"));
    Binder->BindEdit(ePriceTotal, QStringLiteral("PRICE_TOTAL"));
    Binder->BindCheckBox(chkWithVat, QStringLiteral("WITH_VAT"));
    Binder->BindEdit(ePriceDays, QStringLiteral("PRICE_DAYS"));
    Binder->BindComboBox(cbDaysType, QStringLiteral("PRICE_PCS"), FVocabulary.dayKinds,
                         {1, 2});
    Binder->BindMemo(mArrangements, QStringLiteral("ARRANGEMENTS"));
    Binder->BindEdit(eDriver1Name, QStringLiteral("DRIVER1_NAME"));
    Binder->BindEdit(eDriver1Egn, QStringLiteral("DRIVER1_EGN"));
    Binder->BindEdit(eDriver1IdNum, QStringLiteral("DRIVER1_IDNUM"));
    Binder->BindEdit(eDriver1Mobile, QStringLiteral("DRIVER1_MOBILE"));
    Binder->BindEdit(eDriver2Name, QStringLiteral("DRIVER2_NAME"));
    Binder->BindEdit(eDriver2Egn, QStringLiteral("DRIVER2_EGN"));
    Binder->BindEdit(eDriver2IdNum, QStringLiteral("DRIVER2_IDNUM"));
    Binder->BindEdit(eDriver2Mobile, QStringLiteral("DRIVER2_MOBILE"));
    Binder->BindMemo(mAnnex1Top, QStringLiteral("ANNEX1_TOP_INFO"));
    Binder->BindMemo(mAnnex1Bottom, QStringLiteral("ANNEX1_BOTTOM_INFO"));
    Binder->BindMemo(mAnnex2Top, QStringLiteral("ANNEX2_TOP_INFO"));
    Binder->BindMemo(mAnnex2Bottom, QStringLiteral("ANNEX2_BOTTOM_INFO"));

    connect(cbKarvonel, &TLookupComboBox::editingFinished, this, [this] { Guard([this] { cbKarvonelExit(); }); });
    connect(cbContactPerson, &TLookupComboBox::editingFinished, this,
            [this] { Guard([this] { cbContactPersonExit(); }); });
    connect(pcQuery, &QTabWidget::currentChanged, this, [this] { ShowPages(); });
    btnOk->setText(QStringLiteral("Запис"));
}

QWidget *TfrmEditQuery2::BuildDocumentPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsDocument"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    sbDocument = new QScrollArea(page);
    sbDocument->setObjectName(QStringLiteral("sbDocument"));
    sbDocument->setWidgetResizable(true);
    pageLayout->addWidget(sbDocument);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("pnlDocument"));
    sbDocument->setWidget(body);
    auto *v = new QVBoxLayout(body);

    // The carrier as printed.
    auto *carrier = new QGroupBox(QStringLiteral("ПРЕВОЗВАЧ"), body);
    carrier->setObjectName(QStringLiteral("gbKarvonel"));
    auto *cg = new QGridLayout(carrier);
    cbKarvonel = lookup(carrier, "cbKarvonel", &FDm.qKarvonels, QStringLiteral("NAME"));
    cbKarvonel->AutoDropDown = true;
    btnKarvonels = new QToolButton(carrier);
    btnKarvonels->setObjectName(QStringLiteral("btnKarvonels"));
    btnKarvonels->setText(QStringLiteral("..."));
    btnKarvonels->setToolTip(QStringLiteral("Картотека превозвачи"));
    connect(btnKarvonels, &QToolButton::clicked, this, [this] { Guard([this] { btnKarvonelsClick(); }); });
    cbContactPerson = lookup(carrier, "cbContactPerson", &qKarvonelContactors, QStringLiteral("PERSON"));
    cbContactPerson->TextAllowed = true;
    eVatNo = edit(carrier, "eVatNo");
    eAddr = edit(carrier, "eAddr");
    eAddr2 = edit(carrier, "eAddr2");
    cbPhone = textCombo(carrier, "cbPhone");
    cbFax = textCombo(carrier, "cbFax");
    cbEmail = textCombo(carrier, "cbEmail");
    auto *carrierRow = new QHBoxLayout;
    carrierRow->addWidget(cbKarvonel, 1);
    carrierRow->addWidget(btnKarvonels);
    carrierRow->addWidget(actionButton(carrier, actnImportContactInfo));
    carrierRow->addWidget(actionButton(carrier, actnSaveKarvonel));
    int r = 0;
    cg->addWidget(new QLabel(QStringLiteral("Превозвач"), carrier), r, 0);
    cg->addLayout(carrierRow, r, 1, 1, 3);
    cg->addWidget(new QLabel(QStringLiteral("Лице за контакт"), carrier), ++r, 0);
    cg->addWidget(cbContactPerson, r, 1);
    cg->addWidget(new QLabel(QStringLiteral("VAT No. (ДДС №)"), carrier), r, 2);
    cg->addWidget(eVatNo, r, 3);
    cg->addWidget(new QLabel(QStringLiteral("ДАНЪЧЕН АДРЕС"), carrier), ++r, 0);
    cg->addWidget(eAddr, r, 1, 1, 3);
    cg->addWidget(new QLabel(QStringLiteral("ЗА КОРЕСПОНДЕНЦИЯ"), carrier), ++r, 0);
    cg->addWidget(eAddr2, r, 1, 1, 3);
    cg->addWidget(new QLabel(QStringLiteral("ТЕЛ, МОБ. ТЕЛЕФОН"), carrier), ++r, 0);
    cg->addWidget(cbPhone, r, 1);
    cg->addWidget(new QLabel(QStringLiteral("ФАКС"), carrier), r, 2);
    cg->addWidget(cbFax, r, 3);
    cg->addWidget(new QLabel(QStringLiteral("e-mail:"), carrier), ++r, 0);
    cg->addWidget(cbEmail, r, 1);
    cg->setColumnStretch(1, 1);
    cg->setColumnStretch(3, 1);
    v->addWidget(carrier);

    // The vehicle.
    auto *truck = new QGroupBox(QStringLiteral("ПРЕВОЗНО СРЕДСТВО"), body);
    truck->setObjectName(QStringLiteral("gbTruck"));
    auto *tg = new QGridLayout(truck);
    cbTruckType = lookup(truck, "cbTruckType", &FDm.qTruckTypes, QStringLiteral("NAME"));
    eTruckRegistration = edit(truck, "eTruckRegistration");
    eTrailerRegistration = edit(truck, "eTrailerRegistration");
    cbTransportType = textCombo(truck, "cbTransportType");
    mTruckEquipment = memo(truck, "mTruckEquipment", 40);
    mTruckEquipment->setToolTip(QStringLiteral("Допълнително описание"));
    BitBtn2 = new QToolButton(truck);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setText(QStringLiteral("Превозвачи"));
    BitBtn2->setToolTip(QStringLiteral("Картотека превозвачи"));
    connect(BitBtn2, &QToolButton::clicked, this, [this] { Guard([this] { btnKarvonelsClick(); }); });
    tg->addWidget(new QLabel(QStringLiteral("Камион вид"), truck), 0, 0);
    tg->addWidget(cbTruckType, 0, 1);
    tg->addWidget(actionButton(truck, actnPickTruck), 0, 2);
    tg->addWidget(BitBtn2, 0, 3);
    tg->addWidget(new QLabel(QStringLiteral("Влекач №"), truck), 1, 0);
    tg->addWidget(eTruckRegistration, 1, 1);
    tg->addWidget(new QLabel(QStringLiteral("Ремарке №"), truck), 1, 2);
    tg->addWidget(eTrailerRegistration, 1, 3);
    tg->addWidget(new QLabel(QStringLiteral("Тип транспорт"), truck), 2, 0);
    tg->addWidget(cbTransportType, 2, 1);
    tg->addWidget(mTruckEquipment, 2, 2, 1, 2);
    tg->setColumnStretch(1, 1);
    tg->setColumnStretch(3, 1);
    v->addWidget(truck);

    // The loads as the document shows them.
    pnlDocumentLoads = new QWidget(body);
    pnlDocumentLoads->setObjectName(QStringLiteral("pnlDocumentLoads"));
    auto *dl = new QVBoxLayout(pnlDocumentLoads);
    dl->setContentsMargins(0, 0, 0, 0);
    lblAnnexLoads = new QLabel(QStringLiteral("Товарене, разтоварване и товар: Съгласно проложение 1"), pnlDocumentLoads);
    lblAnnexLoads->setObjectName(QStringLiteral("lblAnnexLoads"));
    dl->addWidget(lblAnnexLoads);
    v->addWidget(pnlDocumentLoads);

    // The freight.
    auto *price = new QGroupBox(QStringLiteral("НАВЛО"), body);
    price->setObjectName(QStringLiteral("gbPrice"));
    auto *pg = new QGridLayout(price);
    cbCurrency = lookup(price, "cbCurrency", &FDm.qCurrencies, QStringLiteral("TYPE"));
    eCurrencyValue = edit(price, "eCurrencyValue");
    eCurrencyPayPrice = edit(price, "eCurrencyPayPrice");
    eKarvonelPrice = edit(price, "eKarvonelPrice");
    ePriceVat = edit(price, "ePriceVat");
    ePriceTotal = edit(price, "ePriceTotal");
    ePriceVat->setReadOnly(true);
    ePriceTotal->setReadOnly(true);
    chkWithVat = new QCheckBox(QStringLiteral("ДДС"), price);
    chkWithVat->setObjectName(QStringLiteral("chkWithVat"));
    ePriceDays = edit(price, "ePriceDays");
    ePriceDays->setValidator(new TRuleValidator([](const QString &t) { return IsRateText(t) && !t.contains('.'); }, ePriceDays));
    cbDaysType = new QComboBox(price);
    cbDaysType->setObjectName(QStringLiteral("cbDaysType"));
    mArrangements = memo(price, "mArrangements");
    mArrangements->setToolTip(QStringLiteral("Допълнително описание"));
    for (QLineEdit *money : {eCurrencyPayPrice, eKarvonelPrice, ePriceVat, ePriceTotal}) {
        money->setValidator(new TRuleValidator([](const QString &t) { return IsMoneyText(t); }, money));
        connect(money, &QLineEdit::inputRejected, this, [this, money] { MoneyRefused(money); });
    }
    eCurrencyValue->setValidator(new TRuleValidator([](const QString &t) { return IsRateText(t); }, eCurrencyValue));
    connect(eCurrencyValue, &QLineEdit::inputRejected, this, [this] { MoneyRefused(eCurrencyValue); });
    for (QLineEdit *leva : {eKarvonelPrice, ePriceVat, ePriceTotal})
        leva->installEventFilter(this);
    eCurrencyValue->installEventFilter(this);
    connect(eCurrencyValue, &QLineEdit::editingFinished, this, [this] { Guard([this] { eCurrencyValueExit(); }); });
    pg->addWidget(new QLabel(QStringLiteral("Валута"), price), 0, 0);
    pg->addWidget(cbCurrency, 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("Курс"), price), 0, 2);
    pg->addWidget(eCurrencyValue, 0, 3);
    pg->addWidget(new QLabel(QStringLiteral("Сума"), price), 0, 4);
    pg->addWidget(eCurrencyPayPrice, 0, 5);
    pg->addWidget(new QLabel(QStringLiteral("Сума НЕТО лв."), price), 1, 0);
    pg->addWidget(eKarvonelPrice, 1, 1);
    pg->addWidget(chkWithVat, 1, 2);
    pg->addWidget(new QLabel(QStringLiteral("Сума ДДС"), price), 1, 3);
    pg->addWidget(ePriceVat, 1, 4);
    pg->addWidget(new QLabel(QStringLiteral("Сума БРУТО лв."), price), 2, 3);
    pg->addWidget(ePriceTotal, 2, 4);
    pg->addWidget(new QLabel(QStringLiteral("Срок за плащане (дни)"), price), 2, 0);
    pg->addWidget(ePriceDays, 2, 1);
    pg->addWidget(cbDaysType, 2, 2);
    pg->addWidget(mArrangements, 3, 0, 1, 6);
    v->addWidget(price);
    v->addStretch();
    return page;
}

QWidget *TfrmEditQuery2::BuildAnnexPage(int annex)
{
    auto *page = new QWidget;
    page->setObjectName(annex == 1 ? QStringLiteral("tsAnnex1") : QStringLiteral("tsAnnex2"));
    auto *v = new QVBoxLayout(page);
    auto *actions = new QWidget(page);
    actions->setObjectName(annex == 1 ? QStringLiteral("pnlAnnex1Actions") : QStringLiteral("pnlAnnex2Actions"));
    auto *al = new QHBoxLayout(actions);
    al->setContentsMargins(0, 0, 0, 0);
    al->addStretch();
    auto *drivers = new QGroupBox(annex == 1 ? QStringLiteral("ШОФЬОР 1:") : QStringLiteral("ШОФЬОР 2:"), page);
    auto *dg = new QGridLayout(drivers);
    const char *names[2][4] = {{"eDriver1Name", "eDriver1Egn", "eDriver1IdNum", "eDriver1Mobile"},
                               {"eDriver2Name", "eDriver2Egn", "eDriver2IdNum", "eDriver2Mobile"}};
    QLineEdit *e[4];
    for (int i = 0; i < 4; ++i)
        e[i] = edit(drivers, names[annex - 1][i]);
    dg->addWidget(e[0], 0, 0, 1, 6);
    dg->addWidget(new QLabel(QStringLiteral("ЕГН"), drivers), 1, 0);
    dg->addWidget(e[1], 1, 1);
    dg->addWidget(new QLabel(QStringLiteral("ЛК"), drivers), 1, 2);
    dg->addWidget(e[2], 1, 3);
    dg->addWidget(new QLabel(QStringLiteral("МОБ."), drivers), 1, 4);
    dg->addWidget(e[3], 1, 5);
    auto *topText = memo(page, annex == 1 ? "mAnnex1Top" : "mAnnex2Top");
    auto *bottomText = memo(page, annex == 1 ? "mAnnex1Bottom" : "mAnnex2Bottom");
    auto *loads = new QWidget(page);
    loads->setObjectName(annex == 1 ? QStringLiteral("pnlAnnex1Loads") : QStringLiteral("pnlAnnex2Loads"));
    loads->setMinimumHeight(120);
    new QVBoxLayout(loads);
    v->addWidget(actions);
    v->addWidget(drivers);
    v->addWidget(new QLabel(QStringLiteral("Допълнителен текст - ГОРЕ"), page));
    v->addWidget(topText);
    v->addWidget(loads, 1);
    v->addWidget(new QLabel(QStringLiteral("Допълнителен текст - ДОЛУ"), page));
    v->addWidget(bottomText);
    if (annex == 1) {
        pnlAnnex1Actions = actions;
        pnlAnnex1Loads = loads;
        eDriver1Name = e[0], eDriver1Egn = e[1], eDriver1IdNum = e[2], eDriver1Mobile = e[3];
        mAnnex1Top = topText, mAnnex1Bottom = bottomText;
    } else {
        pnlAnnex2Actions = actions;
        pnlAnnex2Loads = loads;
        eDriver2Name = e[0], eDriver2Egn = e[1], eDriver2IdNum = e[2], eDriver2Mobile = e[3];
        mAnnex2Top = topText, mAnnex2Bottom = bottomText;
    }
    return page;
}

// ---------------------------------------------------------------------------
// Opening and data change

void TfrmEditQuery2::showEvent(QShowEvent *event)
{
    if (!FShown && DataSet())
        Guard([this] { FormShow(); });
    TfrmBaseDBEditForm::showEvent(event);
}

void TfrmEditQuery2::FormShow()
{
    if (FShown || !DataSet())
        return;
    FShown = true;
    TDataSet &q = Rfq();
    const users::TUserInfo user = FDm.GetUserInfo(FDm.CurrentUserId);
    FIsAdmin = user.UserType == QStringLiteral("1");
    chkSent->setEnabled(FIsAdmin);

    // The binary annex text keeps Windows-1251 bytes.
    if (TField *blob = q.FindField(QStringLiteral("ANNEX2_BOTTOM_INFO")); blob && blob->DataType() == TFieldType::Blob) {
        blob->OnGetText = [](TField &f, bool) {
            const QVariant v = f.Value();
            return isNull(v) ? QString() : FromWin1251(v.toByteArray());
        };
        blob->OnSetText = [](TField &f, const QString &text) {
            if (text.isEmpty())
                f.Clear();
            else
                f.SetValue(ToWin1251OrThrow(text));
        };
    }

    if (!q.IsEditing())
        q.Edit();
    if (q.FieldByName(QStringLiteral("ID")).IsNull()) {
        FRequestId = FDm.GetCounterValue(RequestCounter);
        FExisted = false;
        q.FieldByName(QStringLiteral("RFQ_NO")).SetValue(NextRfqNo(FDm));
        if (q.FieldByName(QStringLiteral("RFQ_DATE")).IsNull())
            q.FieldByName(QStringLiteral("RFQ_DATE")).SetValue(Clock::today());
        q.FieldByName(QStringLiteral("RFQ_CREATOR_ID")).SetValue(FDm.CurrentUserId);
        q.FieldByName(QStringLiteral("IS_DISABLED")).SetValue(0);
        q.FieldByName(QStringLiteral("DOC_TYPE")).SetValue(0);
        eRFQNo->setFocus();
    } else {
        FRequestId = q.FieldByName(QStringLiteral("ID")).AsInteger();
        FExisted = true;
        FStoredRfqNoD = q.FieldByName(QStringLiteral("RFQ_NO_D")).AsString();
        if (!isNull(q.FieldValue(QStringLiteral("ROUND_ID"))) && q.FieldByName(QStringLiteral("ROUND_ID")).AsInteger() != 0)
            setWindowTitle(windowTitle() + QStringLiteral("  - Кръгова"));
    }
    if (q.FieldByName(QStringLiteral("WITH_VAT")).IsNull())
        q.FieldByName(QStringLiteral("WITH_VAT")).SetValue(0);
    FDm.SetParamAndReopen(qLoads, QStringLiteral("RFQ"), FRequestId);
    FDm.SetParamAndReopen(qLoadsR, QStringLiteral("RFQ"), FRequestId);

    FLastCarrier = q.FieldValue(QStringLiteral("KARVONEL_ID"));
    DataSourceDataChange(nullptr);
    FChangeConnection = connect(&q, &TDataSet::fieldChanged, this, [this](TField *f) {
        Guard([this, f] { DataSourceDataChange(f); });
    });
    FRowConnection = connect(&q, &TDataSet::rowChanged, this, [this] { Guard([this] { DataSourceDataChange(nullptr); }); });
    sbDocument->ensureVisible(0, 0);
    actnEmail->setEnabled(bool(RequestEmailSender()));
    ApplyLocks();
}

void TfrmEditQuery2::DataSourceDataChange(TField *field)
{
    if (FDetached || !DataSet() || !Rfq().Active())
        return;
    const QString name = field ? field->FieldName() : QString();
    if (!field || name == QStringLiteral("KARVONEL_ID")) {
        ReopenCarrierLists();
        const QVariant carrier = Rfq().FieldValue(QStringLiteral("KARVONEL_ID"));
        if (field && carrier != FLastCarrier && !isNull(carrier))
            ImportContacts(false);
        FLastCarrier = carrier;
        SwitchLanguage();
    }
    if (name == QStringLiteral("RFQ_NO") || name == QStringLiteral("RFQ_NO2"))
        NumberChanged();
    if (!field || name == QStringLiteral("DOC_TYPE")) {
        ShowPages();
        if (field)
            DocTypeChanged();
    }
    if (!field || name == QStringLiteral("STATUS"))
        RefreshStatus();
    actnImportContactInfo->setEnabled(!isNull(Rfq().FieldValue(QStringLiteral("KARVONEL_ID"))));
    actnSaveKarvonel->setEnabled(actnImportContactInfo->isEnabled());
    actnPickTruck->setEnabled(actnImportContactInfo->isEnabled());
}

void TfrmEditQuery2::ReopenCarrierLists()
{
    const QVariant carrier = Rfq().FieldValue(QStringLiteral("KARVONEL_ID"));
    const int id = isNull(carrier) ? 0 : carrier.toInt();
    FDm.SetParamAndReopen(qKarvonelContactInfo, QStringLiteral("KARVONEL"), id);
    FDm.SetParamAndReopen(qKarvonelContactors, QStringLiteral("KARVONEL"), id, QStringLiteral("ID"));
    // The trucks with their type's name in the document's language.
    const bool foreign = id != 0 && IsForeignCarrier(FDm, id);
    qKarvonelTrucks.Close();
    qKarvonelTrucks.SetSelectSQL(QStringLiteral("select kt.ID, kt.REGISTRATION, kt.REGISTRATION2, kt.TRUCK_TYPE, "
                                                "tt.%1 TRUCK_TYPE_D from KARVONEL_TRUCKS kt left join TRUCK_TYPES tt "
                                                "on tt.ID = kt.TRUCK_TYPE where kt.KARVONEL_ID = :KARVONEL order by kt.ID")
                                     .arg(foreign ? QStringLiteral("NAME_ENG") : QStringLiteral("NAME")));
    qKarvonelTrucks.ParamByName(QStringLiteral("KARVONEL")).Value = id;
    qKarvonelTrucks.Open();
    // The drop-down lists of the three contact boxes.
    struct Box {
        QComboBox *box;
        int kind;
    };
    for (const Box &b : {Box{cbPhone, 1}, Box{cbFax, 4}, Box{cbEmail, 7}}) {
        QStringList values;
        if (id)
            KarvonelContactList(FDm, id, b.kind, values);
        const QString shown = b.box->currentText();
        const QSignalBlocker block(b.box);
        b.box->clear();
        b.box->addItems(values);
        b.box->setEditText(shown);
    }
}

void TfrmEditQuery2::SwitchLanguage()
{
    const QVariant carrier = Rfq().FieldValue(QStringLiteral("KARVONEL_ID"));
    FVocabulary = RequestVocabulary(!isNull(carrier) && IsForeignCarrier(FDm, carrier.toInt()));
    {
        const QString shown = cbTransportType->currentText();
        const QSignalBlocker block(cbTransportType);
        cbTransportType->clear();
        cbTransportType->addItems(FVocabulary.transportTypes);
        cbTransportType->setEditText(shown);
    }
    for (int i = 0; i < cbDaysType->count() && i < FVocabulary.dayKinds.size(); ++i)
        cbDaysType->setItemText(i, FVocabulary.dayKinds.at(i));
    cbTruckType->SetListFields(FVocabulary.truckTypeField);
    cbTruckType->SetKeyValue(Rfq().FieldValue(QStringLiteral("TRUCK_TYPE_ID")));
}

void TfrmEditQuery2::RefreshStatus()
{
    const QVariant status = Rfq().FieldValue(QStringLiteral("STATUS"));
    const QString text = RequestStatusText(status);
    const unsigned rgb = RequestStatusColor(isNull(status) ? QVariant(0) : status);
    lblStatus->setText(QStringLiteral("СТАТУС: ") + text);
    lblStatus->setStyleSheet(QStringLiteral("QLabel { color: #%1; font-weight: bold; }").arg(rgb, 6, 16, QChar('0')));
    const int s = isNull(status) ? 0 : status.toInt();
    cbDocType->setEnabled(s != 2 && s != 4);
}

void TfrmEditQuery2::NumberChanged()
{
    TDataSet &q = Rfq();
    const QString shown = RfqNoD(q.FieldValue(QStringLiteral("RFQ_NO")), q.FieldValue(QStringLiteral("RFQ_NO2")));
    if (q.FieldByName(QStringLiteral("RFQ_NO_D")).AsString() != shown)
        q.FieldByName(QStringLiteral("RFQ_NO_D")).SetValue(shown.isEmpty() ? QVariant() : QVariant(shown));
    if (!shown.isEmpty())
        RenumberDeals(FDm, qLoads, qLoadsR, shown);
}

void TfrmEditQuery2::ShowPages()
{
    if (!DataSet() || !Rfq().Active())
        return;
    const int type = Rfq().FieldByName(QStringLiteral("DOC_TYPE")).AsInteger();
    const bool annex = type == 1 || type == 2;
    pcQuery->setTabVisible(pcQuery->indexOf(tsAnnex1), annex);
    pcQuery->setTabVisible(pcQuery->indexOf(tsAnnex2), type == 2);
    lblAnnexLoads->setVisible(annex);
    actnAnnex1->setEnabled(annex);
    actnAnnex2->setEnabled(type == 2);
    actnUndoRFQUpdate();
}

void TfrmEditQuery2::DocTypeChanged()
{
    const int type = Rfq().FieldByName(QStringLiteral("DOC_TYPE")).AsInteger();
    if (type != 0 && type != 100)
        return;
    if (qLoads.RecordCount() <= 1 && qLoadsR.RecordCount() == 0)
        return;
    if (CyrMessageDlg(QStringLiteral("Заявката има повече от един товар! Желаете ли да изтриете следващите?"),
                      mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    DeleteExtraLoads(FDm, FRequestId);
    FDm.RefreshDataSet(qLoads, QStringLiteral("ID"));
    FDm.RefreshDataSet(qLoadsR, QStringLiteral("ID"));
}

// ---------------------------------------------------------------------------
// Carrier data

void TfrmEditQuery2::ImportContacts(bool ask)
{
    Q_UNUSED(ask);
    TDataSet &q = Rfq();
    const QVariant carrier = q.FieldValue(QStringLiteral("KARVONEL_ID"));
    if (isNull(carrier))
        return;
    const int id = carrier.toInt();
    QVariantMap values;
    const QString where = QStringLiteral(" from KARVONELS where ID = %1").arg(id);
    values[QStringLiteral("KARVONEL_VAT_NO")] = FDm.QueryValue(QStringLiteral("select IDENT_NUM_LAW") + where);
    values[QStringLiteral("KARVONEL_ADDR")] = FDm.QueryValue(QStringLiteral("select BILLING_ADDRESS") + where);
    values[QStringLiteral("KARVONEL_ADDR2")] = FDm.QueryValue(QStringLiteral("select ADDRESS") + where);
    values[QStringLiteral("KARVONEL_PHONE")] = LastKarvonelContact(FDm, id, 1);
    values[QStringLiteral("KARVONEL_FAX")] = LastKarvonelContact(FDm, id, 4);
    values[QStringLiteral("KARVONEL_EMAIL")] = LastKarvonelContact(FDm, id, 7);
    // A value longer than its column is refused, never cut.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const TField &f = q.FieldByName(it.key());
        const QString text = isNull(it.value()) ? QString() : it.value().toString();
        if (f.Size > 0 && text.size() > f.Size) {
            CyrMessageDlg(Format(QStringLiteral("Стойността \"%s\" е по-дълга от %d знака и не се побира в полето "
                                                "\"%s\"! Данните на превозвача не са заредени."),
                                 text, f.Size, f.DisplayName()),
                          mtError, {mbOK});
            return;
        }
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString text = isNull(it.value()) ? QString() : it.value().toString();
        q.FieldByName(it.key()).SetValue(text.isEmpty() ? QVariant() : QVariant(text));
    }
    ReopenCarrierLists();
}

void TfrmEditQuery2::actnImportContactInfoExecute()
{
    if (!Rfq().IsEditing())
        Rfq().Edit();
    ImportContacts(true);
}

void TfrmEditQuery2::actnSaveKarvonelExecute()
{
    Binder->UpdateRecord();
    const QVariant carrier = Rfq().FieldValue(QStringLiteral("KARVONEL_ID"));
    if (isNull(carrier))
        return;
    if (CyrMessageDlg(QStringLiteral("Желаете ли да запишете данните в картотека превозвачи?"), mtConfirmation,
                      {mbYes, mbNo}) != mrYes)
        return;
    const int id = carrier.toInt();
    TDataSet &k = FDm.qKarvonels;
    auto text = [this](const char *name) { return Rfq().FieldByName(QString::fromLatin1(name)).AsString(); };
    FDm.RunInUnit(
        [&] {
            if (!FDm.LocateByKey(k, QStringLiteral("ID"), id))
                throw EDataSetError(QStringLiteral("Превозвачът не е намерен в картотеката!"));
            k.Edit();
            auto set = [&k](const char *name, const QString &value) {
                k.FieldByName(QString::fromLatin1(name)).SetValue(value.isEmpty() ? QVariant() : QVariant(value));
            };
            set("IDENT_NUM_LAW", text("KARVONEL_VAT_NO"));
            set("BILLING_ADDRESS", text("KARVONEL_ADDR"));
            set("ADDRESS", text("KARVONEL_ADDR2"));
            k.Post();
            struct Kind {
                int kind;
                const char *field;
            };
            for (const Kind &c : {Kind{1, "KARVONEL_PHONE"}, Kind{4, "KARVONEL_FAX"}, Kind{7, "KARVONEL_EMAIL"}})
                if (!text(c.field).isEmpty())
                    AddKarvonelContact(FDm, id, c.kind, text(c.field));
        },
        {&k});
    ReopenCarrierLists();
}

void TfrmEditQuery2::btnKarvonelsClick()
{
    QVariant key = Rfq().FieldValue(QStringLiteral("KARVONEL_ID"));
    const bool picked =
        PickCarrier ? PickCarrier(key) : PickKarvonel(this, FDm, QStringLiteral("Избор на превозвач"), key);
    if (!picked)
        return;
    if (!Rfq().IsEditing())
        Rfq().Edit();
    Rfq().FieldByName(QStringLiteral("KARVONEL_ID")).SetValue(key);
}

void TfrmEditQuery2::cbKarvonelExit()
{
    if (cbKarvonel->Text().isEmpty() || !isNull(cbKarvonel->KeyValue()))
        return;
    const int row = cbKarvonel->FindPrefix(cbKarvonel->Text());
    if (row < 0)
        return;
    const QVariant key = FDm.qKarvonels.ValueAt(row, FDm.qKarvonels.FieldByName(QStringLiteral("ID")).Index());
    if (!Rfq().IsEditing())
        Rfq().Edit();
    Rfq().FieldByName(QStringLiteral("KARVONEL_ID")).SetValue(key);
}

void TfrmEditQuery2::cbContactPersonExit()
{
    const QString person = cbContactPerson->Text().trimmed();
    const QVariant carrier = Rfq().FieldValue(QStringLiteral("KARVONEL_ID"));
    if (person.isEmpty() || !isNull(cbContactPerson->KeyValue()) || isNull(carrier))
        return;
    if (cbContactPerson->FindExact(person) >= 0)
        return;
    if (CyrMessageDlg(QStringLiteral("Това лице не е записано в базата данни.\r\nЖелаете ли да го добавите?"),
                      mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    TDataSet &c = qKarvonelContactors;
    const int id = FDm.GetCounterValue(ContactPersonCounter);
    FDm.RunInUnit(
        [&] {
            c.Append();
            c.FieldByName(QStringLiteral("ID")).SetValue(id);
            c.FieldByName(QStringLiteral("KARVONEL_ID")).SetValue(carrier);
            c.FieldByName(QStringLiteral("PERSON")).SetValue(person);
            c.Post();
        },
        {&c});
    if (!Rfq().IsEditing())
        Rfq().Edit();
    Rfq().FieldByName(QStringLiteral("KARVONEL_CONTACTOR_ID")).SetValue(id);
    cbContactPerson->SetKeyValue(id);
}

void TfrmEditQuery2::actnPickTruckExecute()
{
    if (isNull(Rfq().FieldValue(QStringLiteral("KARVONEL_ID"))))
        return;
    QVariant key;
    const bool picked = PickTruck ? PickTruck(key)
                                  : PickFromDatasetList(this, &qKarvonelTrucks, QStringLiteral("Камиони на превозвача"),
                                                        key, QStringLiteral("PICK_KARVONEL_TRUCK"));
    if (!picked || !qKarvonelTrucks.Locate(QStringLiteral("ID"), key))
        return;
    TDataSet &q = Rfq();
    auto text = [this](const char *name) { return qKarvonelTrucks.FieldByName(QString::fromLatin1(name)).AsString(); };
    // A registration longer than the request's column is refused, never cut.
    struct Target {
        const char *from, *to;
    };
    for (const Target &t : {Target{"REGISTRATION", "TRUCK_REGISTRATION"}, Target{"REGISTRATION2", "TRAILER_REGISTRATION"}}) {
        const TField &f = q.FieldByName(QString::fromLatin1(t.to));
        if (f.Size > 0 && text(t.from).size() > f.Size) {
            CyrMessageDlg(Format(QStringLiteral("Стойността \"%s\" е по-дълга от %d знака и не се побира в полето \"%s\"!"),
                                 text(t.from), f.Size, f.DisplayName()),
                          mtError, {mbOK});
            return;
        }
    }
    if (!q.IsEditing())
        q.Edit();
    q.FieldByName(QStringLiteral("TRUCK_TYPE_ID")).SetValue(qKarvonelTrucks.FieldValue(QStringLiteral("TRUCK_TYPE")));
    q.FieldByName(QStringLiteral("TRUCK_REGISTRATION")).SetValue(qKarvonelTrucks.FieldValue(QStringLiteral("REGISTRATION")));
    q.FieldByName(QStringLiteral("TRAILER_REGISTRATION"))
        .SetValue(qKarvonelTrucks.FieldValue(QStringLiteral("REGISTRATION2")));
}

// ---------------------------------------------------------------------------
// Money

bool TfrmEditQuery2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == eKarvonelPrice || watched == ePriceVat || watched == ePriceTotal)
            Guard([this] { eKarvonelPriceEnter(); });
        else if (watched == eCurrencyValue)
            Guard([this] { eCurrencyValueEnter(); });
    }
    return TfrmBaseDBEditForm::eventFilter(watched, event);
}

void TfrmEditQuery2::MoneyRefused(QWidget *box)
{
    ShowNotice(0, box == eCurrencyValue ? RateRefusedText : MoneyRefusedText);
}

void TfrmEditQuery2::eKarvonelPriceEnter()
{
    Binder->UpdateRecord();
    TDataSet &q = Rfq();
    const QVariant amount = q.FieldValue(QStringLiteral("KV_CURRENCY_PAY_PRICE"));
    const QVariant rate = q.FieldValue(QStringLiteral("KV_CURRENCY_VALUE"));
    if (isNull(amount) || isNull(rate))
        return;
    if (!q.IsEditing())
        q.Edit();
    q.FieldByName(QStringLiteral("PRICE")).SetValue(LevaFromCurrency(rate.toDouble(), amount.toDouble()));
}

void TfrmEditQuery2::eCurrencyValueEnter()
{
    TDataSet &q = Rfq();
    const QVariant currency = q.FieldValue(QStringLiteral("KV_CURRENCY_TYPE"));
    if (isNull(currency) || !isNull(q.FieldValue(QStringLiteral("KV_CURRENCY_VALUE"))))
        return;
    const QVariant rate = ReadCurrencyRate(FDm, currency.toInt());
    if (isNull(rate))
        return;
    if (!q.IsEditing())
        q.Edit();
    q.FieldByName(QStringLiteral("KV_CURRENCY_VALUE")).SetValue(rate);
}

void TfrmEditQuery2::eCurrencyValueExit()
{
    Binder->UpdateRecord();
    TDataSet &q = Rfq();
    const QVariant currency = q.FieldValue(QStringLiteral("KV_CURRENCY_TYPE"));
    const QVariant rate = q.FieldValue(QStringLiteral("KV_CURRENCY_VALUE"));
    if (isNull(currency) || isNull(rate))
        return;
    WriteCurrencyRate(FDm, currency.toInt(), rate.toDouble());
}

// ---------------------------------------------------------------------------
// Saving

bool TfrmEditQuery2::Validate()
{
    TDataSet &q = Rfq();
    for (const char *name : {"RFQ_NO", "RFQ_DATE", "KARVONEL_ID"})
        if (!CheckRequired(QString::fromLatin1(name)))
            return false;
    const QString shown = RfqNoD(q.FieldValue(QStringLiteral("RFQ_NO")), q.FieldValue(QStringLiteral("RFQ_NO2")));
    if (CountSameShownNumber(FDm, shown, FRequestId) > 0) {
        CyrMessageDlg(DuplicateNumberText, mtError, {mbOK});
        eRFQNo->setFocus();
        return false;
    }
    return true;
}

bool TfrmEditQuery2::Prepare()
{
    TDataSet &q = Rfq();
    if (!q.IsEditing())
        q.Edit();
    auto field = [&q](const char *name) -> TField & { return q.FieldByName(QString::fromLatin1(name)); };
    if (field("ID").IsNull())
        field("ID").SetValue(FRequestId);
    if (field("STATUS").IsNull())
        field("STATUS").SetValue(0);
    const QString shown = RfqNoD(field("RFQ_NO").Value(), field("RFQ_NO2").Value());
    if (field("RFQ_NO_D").AsString() != shown)
        field("RFQ_NO_D").SetValue(shown);
    const TRequestRoute route = PrepareFromLoads(LoadPlacesOf(qLoads));
    RenumberDeals(FDm, qLoads, qLoadsR, shown);
    ApplyRoute(q, route);
    if (field("RFQ_SPCONFSEND_ID").IsNull())
        field("RFQ_SPCONFSEND_ID").SetValue(FDm.CurrentUserId);
    for (const char *client : {"OWNER_CLIENT_ID", "RECV_CLIENT_ID"})
        if (field(client).IsNull())
            field(client).SetValue(-5);
    if (field("RFQ_CREATOR_ID").IsNull())
        field("RFQ_CREATOR_ID").SetValue(FDm.CurrentUserId);
    if (qLoads.Active() && !qLoads.IsEmpty()) {
        const QString description = qLoads.FieldByName(QStringLiteral("LOAD_DESCRIPTION")).AsString();
        if (field("LOAD_DESCRIPTION").AsString() != description)
            field("LOAD_DESCRIPTION").SetValue(description.isEmpty() ? QVariant() : QVariant(description));
    }
    return true;
}

bool TfrmEditQuery2::PostDetails()
{
    if (!Prepare())
        return false;
    return TfrmBaseDBEditForm::PostDetails();
}

bool TfrmEditQuery2::RunSave()
{
    TDataSet &q = Rfq();
    try {
        std::vector<TDataSet *> guarded;
        for (TDataSet *ds : DetailDataSets())
            guarded.push_back(ds);
        guarded.push_back(&q);
        TUnitOfWork unit(*q.Transaction(), guarded);
        if (!PostDetails())
            return false;
        if (q.IsEditing())
            q.Post();
        unit.Commit();
    } catch (...) {
        Binder->LoadControls();
        HandleException(std::current_exception());
        return false;
    }
    FExisted = true;
    FStoredRfqNoD = q.FieldByName(QStringLiteral("RFQ_NO_D")).AsString();
    return true;
}

bool TfrmEditQuery2::SaveFirst()
{
    TDataSet &q = Rfq();
    if (!q.IsEditing())
        q.Edit();
    try {
        Binder->UpdateRecord();
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
    if (!Validate())
        return false;
    if (!RunSave())
        return false;
    if (!q.IsEditing())
        q.Edit();
    for (TDataSet *l : {&qLoads, &qLoadsR})
        if (l->IsEditing())
            l->Post();
    return true;
}

bool TfrmEditQuery2::RequestStored() const
{
    return FDm.QueryHasRows(QStringLiteral("select ID from RFQ where ID = %1").arg(FRequestId));
}

bool TfrmEditQuery2::CanCloseEditor()
{
    if (FRequestId && !RequestStored())
        DeleteUnsavedRequestLoads(FDm, FRequestId);
    return true;
}

bool TfrmEditQuery2::CloseQuery(int Result)
{
    if (!TfrmBaseDBEditForm::CloseQuery(Result))
        return false;
    // The loads of a stored request were renumbered as its number was
    // typed: a close without saving numbers them back.
    if (FExisted && Result != mrOk) {
        Guard([this] {
            const QString stored =
                FDm.QueryValue(QStringLiteral("select RFQ_NO_D from RFQ where ID = %1").arg(FRequestId)).toString();
            if (!stored.isEmpty())
                RenumberDeals(FDm, qLoads, qLoadsR, stored);
        });
    }
    disconnect(FChangeConnection);
    disconnect(FRowConnection);
    return true;
}

// ---------------------------------------------------------------------------
// Locks

void TfrmEditQuery2::ApplyLocks()
{
    if (!DataSet() || !Rfq().Active())
        return;
    const bool locked = IsLocked(Rfq().FieldValue(QStringLiteral("STATUS")), FIsAdmin);
    SetControlsEnabled(pnlTop, !locked);
    SetControlsEnabled(tsDocument, !locked);
    btnOk->setEnabled(!locked);
    struct Annex {
        TDataSet *loads;
        QWidget *page;
    };
    for (const Annex &a : {Annex{&qLoads, tsAnnex1}, Annex{&qLoadsR, tsAnnex2}}) {
        if (!a.loads->Active() || a.loads->IsEmpty())
            continue;
        const bool loadLocked = IsLocked(a.loads->FieldValue(QStringLiteral("STATUS")), FIsAdmin);
        SetControlsEnabled(a.page, !loadLocked);
        if (!loadLocked)
            btnOk->setEnabled(true);
    }
    // The cancel works on a locked deal; the status rules of its update hold.
    actnUndoRFQUpdate();
    chkSent->setEnabled(FIsAdmin && !locked);
}

bool TfrmEditQuery2::MayDisable(QWidget *Control)
{
    return !(qobject_cast<QTabWidget *>(Control) || qobject_cast<QScrollArea *>(Control) || Control == tsDocument ||
             Control == tsAnnex1 || Control == tsAnnex2 || Control == pnlAnnex1Actions || Control == pnlAnnex2Actions ||
             (sbDocument && Control == sbDocument->widget()) || Control->objectName() == QStringLiteral("qt_scrollarea_viewport"));
}

bool TfrmEditQuery2::MayDescend(QWidget *Container)
{
    // The load navigation stays usable on a locked page.
    return Container != pnlAnnex1Actions && Container != pnlAnnex2Actions;
}

// ---------------------------------------------------------------------------
// Copy and cancel

void TfrmEditQuery2::btnSaveDifferentClick()
{
    TDataSet &q = Rfq();
    if (!q.IsEditing())
        q.Edit();
    Binder->UpdateRecord();
    if (!Validate())
        return;
    FDetached = true;
    struct Attach {
        bool &flag;
        ~Attach() { flag = false; }
    } attach{FDetached};
    int newId = 0;
    try {
        std::vector<TDataSet *> guarded{&q, &qLoads, &qLoadsR, &qLoadsCopy};
        TUnitOfWork unit(*q.Transaction(), guarded);
        Prepare();
        newId = CopyRequest(FDm, q, qLoads, qLoadsR, qLoadsCopy, FDm.CurrentUserId);
        unit.Commit();
    } catch (...) {
        Binder->LoadControls();
        HandleException(std::current_exception());
        return;
    }
    FRequestId = newId;
    FExisted = true;
    FStoredRfqNoD = q.FieldByName(QStringLiteral("RFQ_NO_D")).AsString();
    if (!q.IsEditing())
        q.Edit();
    FDetached = false;
    FLastCarrier = q.FieldValue(QStringLiteral("KARVONEL_ID"));
    DataSourceDataChange(nullptr);
    ApplyLocks();
    CyrMessageDlg(QStringLiteral("Документа е копиран успешно!"), mtInformation, {mbOK});
}

void TfrmEditQuery2::actnUndoRFQUpdate()
{
    if (!DataSet() || !Rfq().Active())
        return;
    const QVariant disabled = Rfq().FieldValue(QStringLiteral("IS_DISABLED"));
    const bool isDisabled = !isNull(disabled) && disabled.toInt() == 1;
    actnUndoRFQ->setText(FIsAdmin && isDisabled ? QStringLiteral("Активирай!") : QStringLiteral("Сторнирай"));
    const bool linked = qLoads.Active() && !qLoads.IsEmpty() &&
                        qLoads.FieldByName(QStringLiteral("STATUS")).AsInteger() == 1;
    actnUndoRFQ->setEnabled(FIsAdmin && !isDisabled && linked);
}

void TfrmEditQuery2::actnUndoRFQExecute()
{
    actnUndoRFQUpdate();
    if (!actnUndoRFQ->isEnabled())
        return;
    TDataSet &q = Rfq();
    const int docType = q.FieldByName(QStringLiteral("DOC_TYPE")).AsInteger();
    const bool full = IsFullCancel(docType, FDm.GetConfigValue(QStringLiteral("storno.full"), QStringLiteral("1")));
    const QVariant confNo = qLoads.FieldValue(QStringLiteral("CONF_NO"));
    const bool contract = qLoads.FieldByName(QStringLiteral("IS_CONTRACT")).AsInteger() == 1;
    const QString question = StornoQuestion(qLoads.FieldByName(QStringLiteral("DEAL_NO")).AsString(),
                                            isNull(confNo) ? QString() : QString::number(confNo.toInt()), contract,
                                            full, q.FieldByName(QStringLiteral("RFQ_NO_D")).AsString());
    if (CyrMessageDlg(question, mtWarning, {mbYes, mbCancel}) != mrYes)
        return;
    // What was typed is saved first: the cancel changes the stored row.
    if (!SaveFirst())
        return;
    const int loadId = qLoads.FieldByName(QStringLiteral("ID")).AsInteger();
    ExecuteStorno(FDm, loadId, FRequestId, full);
    q.Cancel();
    q.RefreshRecord();
    q.Edit();
    FDm.RefreshDataSet(qLoads, QStringLiteral("ID"));
    FDm.RefreshDataSet(qLoadsR, QStringLiteral("ID"));
    RefreshStatus();
    ApplyLocks();
}

// ---------------------------------------------------------------------------
// Print and e-mail

void TfrmEditQuery2::actnPreviewExecute()
{
    if (!SaveFirst())
        return;
    TDataSet &q = Rfq();
    const QVariant round = q.FieldValue(QStringLiteral("ROUND_ID"));
    if (!isNull(round) && round.toInt() != 0)
        return;
    const bool hasLoad = qLoads.Active() && !qLoads.IsEmpty();
    const TRfqPrintInput in = ReadRfqPrintInput(
        FDm, RowValues(q), hasLoad ? qLoads.FieldValue(QStringLiteral("DEADLINE")) : QVariant(),
        hasLoad ? qLoads.FieldByName(QStringLiteral("UNLOAD_HOUR_TEXT")).AsString() : QString());
    const QMap<QString, QString> values = RfqPrintValues(in);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        PutGlobalValue(it.key(), it.value());
    const QVariant nationality = FDm.QueryValue(
        QStringLiteral("select KARVONEL_BGINT_TYPE from KARVONELS where ID = %1")
            .arg(q.FieldByName(QStringLiteral("KARVONEL_ID")).AsInteger()));
    const int kind = isNull(nationality) ? 0 : nationality.toInt();
    if (kind == 1 || kind == 2) {
        documents::TdmReport report(FDm, AppSettings());
        if (kind == 1)
            report.PrintRequestBG(FRequestId);
        else
            report.PrintRequestEN(FRequestId);
    } else {
        DropDocumentValues(QStringLiteral("RFQ:"));
    }
    if (!RequestEmailSender())
        return;
    const bool sent = q.FieldByName(QStringLiteral("KV_SEND_CONFIRM")).AsInteger() == 1;
    if (FDm.GetConfigValue(QStringLiteral("DOC_ASK_TO_EMAIL"), QStringLiteral("1")) == QStringLiteral("1") && !sent &&
        CyrMessageDlg(QStringLiteral("Желаете ли да изпратите документа по e-mail ?"), mtConfirmation,
                      {mbOK, mbCancel}) == mrOk)
        actnEmailExecute();
}

void TfrmEditQuery2::actnEmailExecute()
{
    const TRequestEmailSender &send = RequestEmailSender();
    if (!send)
        return;
    TDataSet &q = Rfq();
    Binder->UpdateRecord();
    TRequestEmail mail;
    mail.requestId = FRequestId;
    mail.receiverName = cbContactPerson->Text();
    mail.address = cbEmail->currentText();
    mail.subject = Format(QStringLiteral("Заявка - договор %s"), q.FieldByName(QStringLiteral("RFQ_NO_D")).AsString());
    if (!send(this, mail))
        return;
    if (!q.IsEditing())
        q.Edit();
    q.FieldByName(QStringLiteral("KV_SEND_CONFIRM")).SetValue(1);
    q.FieldByName(QStringLiteral("RFQ_SPCONFSEND_ID")).SetValue(FDm.CurrentUserId);
    // A stored request keeps that it was sent even when the editor is
    // cancelled afterwards.
    if (RequestStored())
        SaveFirst();
}
