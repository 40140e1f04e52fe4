// The transport contract editor "Договор - Поръчка": the period, the runs
// and tonnes agreed, the deals under the contract with the summary of what
// is used and left, "Вържи сделка" and "Приключване".

#include "orders/client_doc_editor.h"

#include "db/db_value.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/lists/data_grid.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/field_binder.h"
#include "masterdata/masterdata_dm.h"
#include "orders/client_doc_rules.h"
#include "orders/deal_links.h"
#include "orders/deal_pick.h"
#include "orders/request_rules.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Delegates to db::isNull; used below to read a null STATUS as 0.
bool isNull(const QVariant &v) { return db::isNull(v); }

// Lists loads with PRIME=0 that belong to a request and whose RFQ_ADDRESS_ID equals the
// CONTRACT_ID parameter, joined to their request for carrier, vehicle and price; ROW_NO numbers
// the rows in the same deal_no order as the final order by.
const QString ContractDealsSQL = QStringLiteral(
    "select l.*,r.KARVONEL_ID, sp.NAME KARVONEL_D, r.TRUCK_REGISTRATION,r.TRAILER_REGISTRATION,r.PRICE, "
    "row_number() over (order by l.deal_no) ROW_NO from "
    "RFQ_LOADS l left outer join RFQ r on(l.RFQ_ID=R.ID) left outer join KARVONELS sp on(r.KARVONEL_ID=sp.ID) "
    "where (1=1) and l.PRIME=0 and l.RFQ_ID<>0 and RFQ_ADDRESS_ID=:CONTRACT_ID order by l.deal_no");

}  // namespace

TfrmEditRFQContract::TfrmEditRFQContract(QWidget *owner, TMasterDataDM &dm, bool newDocument)
    : TfrmEditClientDoc(owner, dm, true)
{
    setObjectName(QStringLiteral("frmEditRFQContract"));
    setWindowTitle(QStringLiteral("Договор - Поръчка"));
    NewDocumentMark = newDocument;
    actnAddDeal = MakeAction("actnAddDeal", QStringLiteral("Вържи сделка"), QStringLiteral("Свързва сделка с договора"),
                             [this] { actnAddDealExecute(); });
    actnComplete = MakeAction("actnComplete", QStringLiteral("Приключване"),
                              QStringLiteral("Отбелязва договора като приключен"), [this] { actnCompleteExecute(); });
    AddActionButton(actnAddDeal);
    AddActionButton(actnComplete);

    // The period and the volumes.
    auto *period = new QGroupBox(QStringLiteral("ПЕРИОД и ОБЕМИ"), pnlDocument);
    period->setObjectName(QStringLiteral("gbPeriod"));
    auto *pg = new QGridLayout(period);
    eStartDate = new TDateEdit(period);
    eStartDate->setObjectName(QStringLiteral("eStartDate"));
    eEndDate = new TDateEdit(period);
    eEndDate->setObjectName(QStringLiteral("eEndDate"));
    eTotalDeals = new QLineEdit(period);
    eTotalDeals->setObjectName(QStringLiteral("eTotalDeals"));
    // The runs field accepts up to six digits; the weight field up to nine integer digits, an
    // optional point and three decimals, for example "12500.250"; both may be left empty.
    eTotalDeals->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), eTotalDeals));
    eTotalWeight = new QLineEdit(period);
    eTotalWeight->setObjectName(QStringLiteral("eTotalWeight"));
    eTotalWeight->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}\\.?[0-9]{0,3}")), eTotalWeight));
    // Value labels are right-aligned with a minimum width of 70 so the numbers line up under the
    // column headers.
    auto label = [period](const QString &name) {
        auto *l = new QLabel(period);
        l->setObjectName(name);
        l->setMinimumWidth(70);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    lblRunsAgreed = label(QStringLiteral("lblRunsAgreed"));
    lblRunsUsed = label(QStringLiteral("lblRunsUsed"));
    lblRunsLeft = label(QStringLiteral("lblRunsLeft"));
    lblTonnesAgreed = label(QStringLiteral("lblTonnesAgreed"));
    lblTonnesUsed = label(QStringLiteral("lblTonnesUsed"));
    lblTonnesLeft = label(QStringLiteral("lblTonnesLeft"));
    lblFreightAgreed = label(QStringLiteral("lblFreightAgreed"));
    lblFreightUsed = label(QStringLiteral("lblFreightUsed"));
    lblFreightLeft = label(QStringLiteral("lblFreightLeft"));
    lblCarrierFreight = label(QStringLiteral("lblCarrierFreight"));
    lblProfit = label(QStringLiteral("lblProfit"));
    // r counts grid rows: 0 the dates, 1 the agreed counts, 2 the column headers, 3 to 5 agreed,
    // used and left, 6 the carrier freight and 7 the profit.
    int r = 0;
    pg->addWidget(new QLabel(QStringLiteral("от дата"), period), r, 0);
    pg->addWidget(eStartDate, r, 1);
    pg->addWidget(new QLabel(QStringLiteral("до дата"), period), r, 2);
    pg->addWidget(eEndDate, r, 3);
    pg->addWidget(new QLabel(QStringLiteral("брой автомобили"), period), ++r, 0);
    pg->addWidget(eTotalDeals, r, 1);
    pg->addWidget(new QLabel(QStringLiteral("тонаж"), period), r, 2);
    pg->addWidget(eTotalWeight, r, 3);
    ++r;
    pg->addWidget(new QLabel(QStringLiteral("<b>Курсове</b>"), period), r, 1, Qt::AlignRight);
    pg->addWidget(new QLabel(QStringLiteral("<b>Тонаж (t)</b>"), period), r, 2, Qt::AlignRight);
    pg->addWidget(new QLabel(QStringLiteral("<b>Навло Кл.</b>"), period), r, 3, Qt::AlignRight);
    struct Row {
        const char *caption;
        QLabel *runs, *tonnes, *freight;
    };
    for (const Row &row : {Row{"По договор:", lblRunsAgreed, lblTonnesAgreed, lblFreightAgreed},
                           Row{"Използвани:", lblRunsUsed, lblTonnesUsed, lblFreightUsed},
                           Row{"Остатък:", lblRunsLeft, lblTonnesLeft, lblFreightLeft}}) {
        // The captions are UTF-8 literals in a plain char pointer, so fromUtf8 decodes them.
        pg->addWidget(new QLabel(QString::fromUtf8(row.caption), period), ++r, 0);
        pg->addWidget(row.runs, r, 1);
        pg->addWidget(row.tonnes, r, 2);
        pg->addWidget(row.freight, r, 3);
    }
    pg->addWidget(new QLabel(QStringLiteral("Навло Пр.:"), period), ++r, 2, Qt::AlignRight);
    pg->addWidget(lblCarrierFreight, r, 3);
    pg->addWidget(new QLabel(QStringLiteral("Печалба:"), period), ++r, 2, Qt::AlignRight);
    pg->addWidget(lblProfit, r, 3);
    FBody->insertWidget(0, period);

    // Only the four edits are bound to document fields; the summary labels are not bound and are
    // filled only by qListAfterOpen.
    Binder->BindDateEdit(eStartDate, QStringLiteral("START_DATE"));
    Binder->BindDateEdit(eEndDate, QStringLiteral("END_DATE"));
    Binder->BindEdit(eTotalDeals, QStringLiteral("TOTAL_DEALS"));
    Binder->BindEdit(eTotalWeight, QStringLiteral("TOTAL_WEIGHT"));

    // The deals under the contract.
    qList.setParent(this);
    qList.setObjectName(QStringLiteral("qList"));
    qList.SetTransaction(&dm.IBTransaction);
    qList.SetSelectSQL(ContractDealsSQL);
    qList.AddCalcField(QStringLiteral("STATUS_D"), TFieldType::String, 20);
    qList.AddCalcField(QStringLiteral("INFO"), TFieldType::String, 600);
    // Each row's STATUS_D comes from its numeric STATUS, and INFO from the truck, trailer, load
    // date and description.
    qList.OnCalcFields = [](TDataSet &ds) {
        auto value = [&ds](const char *n) { return ds.FieldValue(QString::fromLatin1(n)); };
        ds.SetFieldValue(QStringLiteral("STATUS_D"), orders::ContractDealStatusText(value("STATUS").toInt()));
        ds.SetFieldValue(QStringLiteral("INFO"),
                         orders::ContractDealInfo(value("TRUCK_REGISTRATION").toString(),
                                                  value("TRAILER_REGISTRATION").toString(),
                                                  value("LOAD_DATE_FROM").toDate(), value("LOAD_DESCRIPTION").toString()));
    };
    // Every open of the deal list recomputes the summary labels, so reopening it after a link also
    // refreshes the figures.
    qList.AfterOpen = [this](TDataSet &) { qListAfterOpen(); };
    auto *deals = new QGroupBox(QStringLiteral("Сделки по договора"), pnlDocument);
    deals->setObjectName(QStringLiteral("gbDeals"));
    auto *dl = new QVBoxLayout(deals);
    gridList = new TDataGrid(deals);
    gridList->setObjectName(QStringLiteral("gridList"));
    gridList->SetReadOnly(true);
    gridList->SetRowSelect(true);
    gridList->setMinimumHeight(150);
    gridList->SetDataSet(&qList);
    gridList->AddColumn(QStringLiteral("ROW_NO"), QStringLiteral("#"), 30);
    gridList->AddColumn(QStringLiteral("DEAL_NO"), QStringLiteral("Сделка №"), 90);
    gridList->AddColumn(QStringLiteral("DEAL_DATE"), QStringLiteral("Дата"), 80);
    gridList->AddColumn(QStringLiteral("KARVONEL_D"), QStringLiteral("Превозвач"), 160);
    gridList->AddColumn(QStringLiteral("STATUS_D"), QStringLiteral("Статус"), 60);
    gridList->AddColumn(QStringLiteral("LOAD_DATE_FROM"), QStringLiteral("Дата на товарене"), 90);
    gridList->AddColumn(QStringLiteral("LOAD_DESCRIPTION"), QStringLiteral("Товар"), 140);
    gridList->AddColumn(QStringLiteral("INFO"), QStringLiteral("Информация"), 300);
    gridList->AddColumn(QStringLiteral("PRICE"), QStringLiteral("Навло"), 80);
    gridList->ColumnsChanged();
    dl->addWidget(gridList);
    FBody->addWidget(deals);
}

void TfrmEditRFQContract::OpenNewDocument()
{
    // A new contract starts with zero used runs and zero used tonnes.
    Doc().FieldByName(QStringLiteral("COUNT_DEALS")).SetValue(0);
    Doc().FieldByName(QStringLiteral("COUNT_WEIGHT")).SetValue(0);
}

void TfrmEditRFQContract::OpenList()
{
    // Binds FDocId to CONTRACT_ID and reopens the deal list for this contract.
    FDm.SetParamAndReopen(qList, QStringLiteral("CONTRACT_ID"), FDocId, QStringLiteral("ID"));
}

void TfrmEditRFQContract::qListAfterOpen()
{
    if (!DataSet() || !Doc().Active())
        return;
    auto value = [this](const char *n) { return Doc().FieldValue(QString::fromLatin1(n)); };
    // TOTAL_DEALS and TOTAL_WEIGHT are the agreed amounts, COUNT_DEALS and COUNT_WEIGHT what is
    // used; PRICE and the carrier freight from ContractCarrierFreight feed the freight and profit
    // lines, and ContractSummary returns them as ready texts.
    const orders::TContractSummary s = orders::ContractSummary(
        value("TOTAL_DEALS").toInt(), value("COUNT_DEALS").toInt(), value("TOTAL_WEIGHT").toDouble(),
        value("COUNT_WEIGHT").toDouble(), value("PRICE").toDouble(), orders::ContractCarrierFreight(FDm, FDocId));
    lblRunsAgreed->setText(s.runsAgreed);
    lblRunsUsed->setText(s.runsUsed);
    lblRunsLeft->setText(s.runsLeft);
    lblTonnesAgreed->setText(s.tonnesAgreed);
    lblTonnesUsed->setText(s.tonnesUsed);
    lblTonnesLeft->setText(s.tonnesLeft);
    lblFreightAgreed->setText(s.freightAgreed);
    lblFreightUsed->setText(s.freightUsed);
    lblFreightLeft->setText(s.freightLeft);
    lblCarrierFreight->setText(s.carrierFreight);
    lblProfit->setText(s.profit);
}

void TfrmEditRFQContract::UpdateOwnActions()
{
    if (!actnAddDeal || !DataSet() || !Doc().Active())
        return;
    const QVariant status = Doc().FieldValue(QStringLiteral("STATUS"));
    const int s = isNull(status) ? 0 : status.toInt();
    // Both actions are open only while the status is neither 2, which Приключване writes, nor 4,
    // and IsLocked allows it; a completed contract therefore disables both.
    const bool open = s != 2 && s != 4 && !requests::IsLocked(status, FIsAdmin);
    actnAddDeal->setEnabled(open);
    actnComplete->setEnabled(open);
    // The deal list is opened on demand, the first time actions are updated once the form is shown
    // for a contract with an id.
    if (FShown && !qList.Active() && FDocId)
        OpenList();
}

bool TfrmEditRFQContract::Validate()
{
    if (!TfrmEditClientDoc::Validate())
        return false;
    // An empty refusal means the period is accepted; otherwise the text is shown and focus moves
    // to the start date.
    const QString refusal = orders::ContractPeriodRefusal(Doc().FieldValue(QStringLiteral("START_DATE")).toDate(),
                                                          Doc().FieldValue(QStringLiteral("END_DATE")).toDate());
    if (!refusal.isEmpty()) {
        CyrMessageDlg(refusal, mtError, {mbOK});
        eStartDate->setFocus();
        return false;
    }
    return true;
}

void TfrmEditRFQContract::actnAddDealExecute()
{
    UpdateOwnActions();
    if (!actnAddDeal->isEnabled())
        return;
    // Saving first gives the contract a stored id before a deal is linked to it.
    if (!SaveFirst())
        return;
    QString number;
    if (!AskDealNumber(this, FDm, number, ExecPickDeal))
        return;
    DealLinkService links(FDm);
    const int load = links.FindUnlinkedDeal(number);
    if (load == 0) {
        CyrMessageDlg(QStringLiteral("Невалиден номер на сделка!"), mtError, {mbOK});
        return;
    }
    const LinkResult result = links.LinkContract(FDocId, load);
    if (result != LinkResult::Linked) {
        CyrMessageDlg(LinkResultText(result), LinkResultIsError(result) ? mtError : mtWarning, {mbOK});
        return;
    }
    // The document and the list are both reloaded; reopening the list also refreshes the summary
    // through AfterOpen.
    ReReadDocument();
    OpenList();
}

void TfrmEditRFQContract::actnCompleteExecute()
{
    UpdateOwnActions();
    if (!actnComplete->isEnabled())
        return;
    if (CyrMessageDlg(QStringLiteral("Наистина ли желаете да отбележите този договор като приключен?"), mtWarning,
                      {mbYes, mbNo}) != mrYes)
        return;
    // The record goes into edit mode if needed, then status 2 is written and saved through
    // SaveFirst.
    TDataSet &q = Doc();
    if (!q.IsEditing())
        q.Edit();
    const QVariant before = q.FieldValue(QStringLiteral("STATUS"));
    q.FieldByName(QStringLiteral("STATUS")).SetValue(2);
    // When the save fails, the old status is put back, entering edit mode again if needed, so the
    // form does not show the contract as completed.
    if (!SaveFirst()) {
        if (!q.IsEditing())
            q.Edit();
        q.FieldByName(QStringLiteral("STATUS")).SetValue(before);
        return;
    }
    // After a good save the status is refreshed and locks reapplied, so the completed state
    // disables the actions.
    RefreshStatus();
    ApplyLocks();
}
