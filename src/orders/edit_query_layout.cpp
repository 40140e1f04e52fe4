// The controls of the request editor: the top panel, the actions, the
// document page (carrier, vehicle, the place of the loads, freight) and the
// two annex pages, bound to the request's fields.

#include "orders/document_editing.h"
#include "orders/edit_query_form.h"
#include "orders/freight_box.h"

#include "framework/forms/application.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/field_binder.h"
#include "framework/lists/lookup_combo.h"
#include "masterdata/masterdata_dm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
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

// Shown by the series box's inputRejected handler when a typed character does not pass
// IsSeriesText.
const QString SeriesRefusedText =
    QStringLiteral("Серията съдържа само цифри и букви (латински или кирилица)!");

// Runs one action or handler step and hands any exception to HandleException, so no exception
// leaves the Qt slot that called it; the failed step is abandoned at the throw.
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
    // Wraps a yes/no rule over the whole text; the rule is moved in and kept for the validator's
    // life, and the validator is parented to its edit.
    TRuleValidator(std::function<bool(const QString &)> rule, QObject *parent) : QValidator(parent), FRule(std::move(rule)) {}
    // Only Acceptable or Invalid is returned, never Intermediate, so each keystroke's resulting
    // text must pass the rule on its own; a partial text the rule refuses can't be typed through.
    // The cursor position is ignored.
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

// A QPlainTextEdit of fixed height (48 by default, 40 for the truck equipment) that keeps Tab for
// moving focus, so tabbing through the form doesn't insert tab characters.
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
    // The list is editable but typed text is never added as an item; it stays only as the box's
    // current text.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// A lookup combo listing the given dataset by the given display fields; which row value it holds
// comes from the BindLookup calls in BuildControls.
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
    // The button's name is "btn" plus the action's name from its fifth character, e.g.
    // "actnPreview" gives "btnPreview". The button shows the action's text only and follows its
    // enabled state through setDefaultAction.
    b->setObjectName(QStringLiteral("btn") + action->objectName().mid(4));
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

}  // namespace

void TfrmEditQuery2::BuildControls()
{
    // One zero-margin column on the client area: the top panel, the action bar and the tab pages,
    // the pages taking the spare height.
    auto *outer = new QVBoxLayout(ClientArea());
    outer->setContentsMargins(0, 0, 0, 0);

    // The actions.
    auto action = [this](const char *name, const QString &caption, const QString &hint,
                         std::function<void()> run) {
        // Each action is parented to the form, shows its hint as tooltip or its caption when the
        // hint is empty, and runs its step inside Guard on every trigger.
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint.isEmpty() ? caption : hint);
        connect(a, &QAction::triggered, this, [run] { Guard(run); });
        return a;
    };
    // The actions are created before any widget because actionButton needs them for the action bar
    // and for the carrier and truck group boxes built in BuildDocumentPage.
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
    actnPickTransport = action("actnPickTransport", QStringLiteral("Изберете транспорт"),
                               QStringLiteral("Превозвач и камион от оферта за наличен транспорт"),
                               [this] { actnPickTransportExecute(); });
    // The annex actions only switch the tab; the currentChanged connection below then runs
    // ShowPages.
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
    // The number accepts only text IsRateText accepts and that has no dot; with no Intermediate
    // state, each keystroke's result must pass both checks.
    eRFQNo->setValidator(new TRuleValidator([](const QString &t) { return IsRateText(t) && !t.contains('.'); }, eRFQNo));
    eRFQSeria = edit(pnlTop, "eRFQSeria");
    eRFQSeria->setToolTip(QStringLiteral("Серия"));
    eRFQSeria->setMaximumWidth(80);
    eRFQSeria->setValidator(new TRuleValidator([](const QString &t) { return IsSeriesText(t); }, eRFQSeria));
    // inputRejected fires both for a refused character and for typing past maxLength; the notice
    // is shown only while the text is still shorter than maxLength, so a full box refuses
    // silently.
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
    // The user can't change the sent flag here; the box only shows KV_SEND_CONFIRM through the
    // binding below.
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
    // One text button per action, in this order, with a stretch after them pushing the buttons to
    // the left.
    for (QAction *a : {actnPreview, actnCopyRFQ, actnUndoRFQ, actnEmail, actnAnnex1, actnAnnex2})
        barLayout->addWidget(actionButton(bar, a));
    barLayout->addStretch();
    outer->addWidget(bar);

    pcQuery = new QTabWidget(ClientArea());
    pcQuery->setObjectName(QStringLiteral("pcQuery"));
    // The pages are built before the bindings because the binder calls below need the carrier,
    // truck, driver and annex widgets those builders create; binding first would pass null
    // widgets.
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
    // Each control is bound to a column of the request row by name; the binder moves values
    // between them.
    Binder->BindEdit(eRFQNo, QStringLiteral("RFQ_NO"));
    Binder->BindEdit(eRFQSeria, QStringLiteral("RFQ_NO2"));
    Binder->BindDateEdit(eRFQDate, QStringLiteral("RFQ_DATE"));
    // The fourth argument gives the DOC_TYPE values in the captions' order: 0, 100, 1 and 2, so
    // the second caption does not store 1.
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

    // Leaving the carrier or contact-person combo runs its exit handler through Guard, so a
    // failure there is reported and the editor stays open.
    connect(cbKarvonel, &TLookupComboBox::editingFinished, this, [this] { Guard([this] { cbKarvonelExit(); }); });
    connect(cbContactPerson, &TLookupComboBox::editingFinished, this,
            [this] { Guard([this] { cbContactPersonExit(); }); });
    // Every tab change reruns ShowPages, which also refreshes the status label.
    connect(pcQuery, &QTabWidget::currentChanged, this, [this] { ShowPages(); });
    // The base form's OK button is relabelled "Запис" for this editor.
    btnOk->setText(QStringLiteral("Запис"));
}

QWidget *TfrmEditQuery2::BuildDocumentPage()
{
    // The page is created without a parent; addTab in BuildControls reparents it to pcQuery.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsDocument"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    sbDocument = new QScrollArea(page);
    sbDocument->setObjectName(QStringLiteral("sbDocument"));
    // widgetResizable lets the body follow the scroll area's width, so only a body taller than the
    // view scrolls.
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
    // The carrier combo lists the data module's carriers by NAME and opens its list on its own
    // when entered.
    cbKarvonel = lookup(carrier, "cbKarvonel", &FDm.qKarvonels, QStringLiteral("NAME"));
    cbKarvonel->AutoDropDown = true;
    btnKarvonels = new QToolButton(carrier);
    btnKarvonels->setObjectName(QStringLiteral("btnKarvonels"));
    btnKarvonels->setText(QStringLiteral("..."));
    btnKarvonels->setToolTip(QStringLiteral("Картотека превозвачи"));
    connect(btnKarvonels, &QToolButton::clicked, this, [this] { Guard([this] { btnKarvonelsClick(); }); });
    // The contact-person combo lists the form's own qKarvonelContactors dataset, not a data-module
    // list.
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
    carrierRow->addWidget(actionButton(carrier, actnPickTransport));
    // The carrier row with its buttons and the seven contact fields are laid out in the group's
    // grid by the shared partner layout, in the order given.
    orders::LayPartnerFields(*cg, *carrier, QStringLiteral("Превозвач"), carrierRow,
                             {cbContactPerson, eVatNo, eAddr, eAddr2, cbPhone, cbFax, cbEmail});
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
    // BitBtn2 opens the same carrier list as btnKarvonels; both run btnKarvonelsClick under Guard.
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
    // The label is the panel's first child; whatever the load screens add to this layout comes
    // after it.
    lblAnnexLoads = new QLabel(QStringLiteral("Товарене, разтоварване и товар: Съгласно проложение 1"), pnlDocumentLoads);
    lblAnnexLoads->setObjectName(QStringLiteral("lblAnnexLoads"));
    dl->addWidget(lblAnnexLoads);
    v->addWidget(pnlDocumentLoads);

    // The freight.
    Freight = new TFreightBox(FDm, *Binder, [this] { return DataSet(); }, QStringLiteral("RFQ_DATE"), body);
    // The form's own pointers alias the freight box's controls, so eKarvonelPrice is the box's
    // ePrice and the price and currency handlers reach those controls by the form's names.
    cbCurrency = Freight->cbCurrency;
    eCurrencyValue = Freight->eCurrencyValue;
    eCurrencyPayPrice = Freight->eCurrencyPayPrice;
    eKarvonelPrice = Freight->ePrice;
    ePriceVat = Freight->ePriceVat;
    ePriceTotal = Freight->ePriceTotal;
    chkWithVat = Freight->chkWithVat;
    ePriceDays = Freight->ePriceDays;
    cbDaysType = Freight->cbDaysType;
    mArrangements = Freight->mArrangements;
    v->addWidget(Freight);
    v->addStretch();
    return page;
}

// annex must be 1 or 2: it picks the names row as names[annex - 1], and every other choice treats
// anything but 1 as annex 2.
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
    // Each annex page carries one driver: annex 1 holds driver 1's fields, annex 2 driver 2's.
    auto *drivers = new QGroupBox(annex == 1 ? QStringLiteral("ШОФЬОР 1:") : QStringLiteral("ШОФЬОР 2:"), page);
    auto *dg = new QGridLayout(drivers);
    const char *names[2][4] = {{"eDriver1Name", "eDriver1Egn", "eDriver1IdNum", "eDriver1Mobile"},
                               {"eDriver2Name", "eDriver2Egn", "eDriver2IdNum", "eDriver2Mobile"}};
    QLineEdit *e[4];
    for (int i = 0; i < 4; ++i)
        e[i] = edit(drivers, names[annex - 1][i]);
    // The driver's name spans all six columns of the first row; the second row pairs each label
    // with its field.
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
    // The minimum height keeps room for the loads while the panel is still empty, and the stretch
    // factor of 1 below gives it the page's spare height.
    loads->setMinimumHeight(120);
    // The layout is made with the panel as parent and so becomes its layout; it is not kept here,
    // and code that fills the panel reaches it through layout().
    new QVBoxLayout(loads);
    v->addWidget(actions);
    v->addWidget(drivers);
    v->addWidget(new QLabel(QStringLiteral("Допълнителен текст - ГОРЕ"), page));
    v->addWidget(topText);
    v->addWidget(loads, 1);
    v->addWidget(new QLabel(QStringLiteral("Допълнителен текст - ДОЛУ"), page));
    v->addWidget(bottomText);
    // The form's members for this annex are set only here, after the page is built, so they stay
    // null until BuildAnnexPage has run for that annex.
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

