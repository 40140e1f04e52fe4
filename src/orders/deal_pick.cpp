/*
 * Builds the deal pick dialog and the pick list it opens. TfrmPickDeal holds the typed number. Its
 * button stores a "POS" request with that number in global values under the list's name, opens
 * TfrmDealsPickList and reads back the chosen row's key, which it uses as a load ID to query that
 * load's DEAL_NO into the field. The list reads the request in ReadPickerRequest and locates the
 * number by DEAL_NO. On every refresh its filter row and tab feed deals::DealPickFilter. The
 * dialog drops the values under the list name after the list closes, and also when the list
 * throws.
 */
#include "orders/deal_pick.h"

#include "framework/forms/application.h"
#include "framework/forms/globalvalues.h"
#include "framework/lists/date_edit.h"
#include "framework/settings/settings.h"
#include "masterdata/masterdata_dm.h"
#include "orders/deal_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QVBoxLayout>

#include <memory>

namespace {

// Both the dialog and the list build their global value keys from this name, because the list
// takes it as its ListName.
const QString PickListName = QStringLiteral("DEALS_PICK");
// The marker for no selection. The dialog uses it as the default when it reads SELECTION, so a
// list that wrote nothing counts as nothing chosen.
const QString EmptySelection = QStringLiteral("-EMPTY-");

bool isEmptySelection(const QVariant &v)
{
    // An invalid value, a null value or the marker counts as no selection. Any other value passes,
    // an empty string included.
    return !v.isValid() || v.isNull() ||
           (v.typeId() == QMetaType::QString && v.toString() == EmptySelection);
}

}  // namespace

// ===========================================================================
// TfrmDealsPickList

TfrmDealsPickList::TfrmDealsPickList(QWidget *owner, TMasterDataDM &dm) : TIBGridForm(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmDealsPickList"));
    // ReadPickerRequest builds its keys from ListName, and the dialog builds them from
    // PickListName, so the two must stay equal.
    ListName = PickListName;
    setWindowTitle(QStringLiteral("Избор на сделка"));
    BaseCaption = windowTitle();
    CanInsert = false;
    CanEdit = false;
    CanDelete = false;
    CanFilter = false;
    HasLists = false;
    CanFind = true;
    ServerSort = true;
    resize(820, 520);

    qList.setObjectName(QStringLiteral("qList"));
    qList.SetTransaction(&dm.IBTransaction);
    // Lists only loads with no document (RFQ_ADDRESS_ID 0) that are pending (STATUS 0), ordered by
    // number and then by date.
    qList.SetSelectSQL(QStringLiteral(
        "select l.*,r.KARVONEL_ID,c.CLIENT_ID from RFQ_LOADS l left join RFQ r on(l.RFQ_ID=R.ID) "
        "left outer join RFQ_CONFIRM c on(l.RFQ_ADDRESS_ID=c.ID)  where (1=1) and RFQ_ADDRESS_ID = 0 "
        "and l.STATUS=0 Order by l.DEAL_NO,l.DEAL_DATE"));
    // KARVONEL_D shows the NAME of the dm.qKarvonels row whose ID matches the request's
    // KARVONEL_ID.
    qList.AddLookupField(QStringLiteral("KARVONEL_D"), TFieldType::String, QStringLiteral("KARVONEL_ID"),
                         &dm.qKarvonels, QStringLiteral("ID"), QStringLiteral("NAME"), 80);
    qList.AddCalcField(QStringLiteral("STATUS_D"), TFieldType::String, 10);
    // STATUS_D is computed for each row. PickStatusText leaves status 4, unknown codes and null
    // blank.
    qList.OnCalcFields = [](TDataSet &ds) {
        ds.FieldByName(QStringLiteral("STATUS_D")).SetValue(deals::PickStatusText(ds.FieldValue(QStringLiteral("STATUS"))));
    };
    SetDataSet(&qList);

    // Only columns passed sort = true get a title button. DEAL_NO and DEAL_DATE are the only ones,
    // and they are the two fields given to SetSortFields.
    auto col = [this](const char *field, const QString &title, int width, bool sort = false) {
        TGridColumn c;
        c.FieldName = QLatin1String(field);
        c.Title = title;
        c.Width = width;
        c.TitleButton = sort;
        Grid->AddColumn(c);
    };
    col("DEAL_NO", QStringLiteral("№"), 90, true);
    col("DEAL_DATE", QStringLiteral("Дата"), 80, true);
    col("KARVONEL_D", QStringLiteral("Превозвач"), 220);
    col("STATUS_D", QStringLiteral("Статус"), 70);
    col("LOAD_DATE_FROM", QStringLiteral("Дата на товарене"), 100);
    col("LOAD_DESCRIPTION", QStringLiteral("Товар"), 220);
    // The grid names map to l.-qualified columns because the statement joins RFQ and RFQ_CONFIRM.
    SetSortFields({QStringLiteral("DEAL_NO"), QStringLiteral("DEAL_DATE")},
                  {QStringLiteral("l.DEAL_NO"), QStringLiteral("l.DEAL_DATE")});
    SearchFields = QStringList{QStringLiteral("DEAL_NO"), QStringLiteral("LOAD_DESCRIPTION")};

    // --- The filter row ---
    auto *fl = new QHBoxLayout(FiltersPanel);
    fl->setContentsMargins(6, 2, 6, 2);
    // One digits-only validator serves both number fields. A non-empty entry therefore passes
    // IsWholeNumberText, and an empty one adds no bound.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    eNoFrom = new QLineEdit(FiltersPanel);
    eNoFrom->setObjectName(QStringLiteral("eNoFrom"));
    eNoFrom->setValidator(digits);
    eNoFrom->setMaximumWidth(90);
    eNoTo = new QLineEdit(FiltersPanel);
    eNoTo->setObjectName(QStringLiteral("eNoTo"));
    eNoTo->setValidator(digits);
    eNoTo->setMaximumWidth(90);
    eDateFrom = new TDateEdit(FiltersPanel);
    eDateFrom->setObjectName(QStringLiteral("eDateFrom"));
    eDateTo = new TDateEdit(FiltersPanel);
    eDateTo->setObjectName(QStringLiteral("eDateTo"));
    btnApply = new QPushButton(QStringLiteral("Покажи"), FiltersPanel);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    // The button is not auto-default, so it is not pressed as a default button.
    btnApply->setAutoDefault(false);
    fl->addWidget(new QLabel(QStringLiteral("от №")));
    fl->addWidget(eNoFrom);
    fl->addWidget(new QLabel(QStringLiteral("до №")));
    fl->addWidget(eNoTo);
    fl->addWidget(new QLabel(QStringLiteral("от дата")));
    fl->addWidget(eDateFrom);
    fl->addWidget(new QLabel(QStringLiteral("до дата")));
    fl->addWidget(eDateTo);
    fl->addWidget(btnApply);
    fl->addStretch(1);
    FiltersPanel->show();

    // Tab index 0 lists every row and index 1 only active ones. actnRefreshExecute reads index 1
    // as activeOnly.
    tsDocuments = new QTabBar(this);
    tsDocuments->setObjectName(QStringLiteral("tsDocuments"));
    tsDocuments->setShape(QTabBar::RoundedSouth);
    tsDocuments->setExpanding(false);
    tsDocuments->addTab(QStringLiteral("Всички"));
    tsDocuments->addTab(QStringLiteral("Активни"));
    static_cast<QVBoxLayout *>(layout())->addWidget(tsDocuments);

    // Wraps a slot so that an exception from a refresh goes to HandleException instead of escaping
    // into signal dispatch.
    auto guard = [this](const std::function<void()> &f) {
        return [this, f] {
            try {
                f();
            } catch (...) {
                HandleException(std::current_exception());
            }
        };
    };
    connect(btnApply, &QPushButton::clicked, this, guard([this] { actnRefreshExecute(); }));
    // Every tab change refreshes at once. RemoveFilter blocks this signal so that a reset
    // refreshes only once.
    connect(tsDocuments, &QTabBar::currentChanged, this, guard([this] { actnRefreshExecute(); }));
    RelayoutToolbar();
}

TfrmDealsPickList::~TfrmDealsPickList() = default;

void TfrmDealsPickList::FirstShow()
{
    TIBGridForm::FirstShow();
    // The first load already goes through the filter built from the controls, which are empty at
    // this point.
    actnRefreshExecute();
}

void TfrmDealsPickList::actnRefreshExecute()
{
    // For example, from "125", an empty to and tab 1 add " and l.DEAL_NO >= :DEAL_FROM " and " and
    // l.STATUS < 2" with DEAL_FROM = "125", and the caption reads "Активни, от № 125".
    deals::TDealPickFilterInput in;
    in.numberFrom = eNoFrom->text();
    in.numberTo = eNoTo->text();
    in.dateFrom = eDateFrom->Date();
    in.dateTo = eDateTo->Date();
    in.activeOnly = tsDocuments->currentIndex() == 1;
    const deals::TDealFilter f = deals::DealPickFilter(in);
    // Values for names the text already holds reach the statement even when
    // only they changed.
    for (auto it = f.params.cbegin(); it != f.params.cend(); ++it)
        if (TParam *p = qList.FindParam(it.key()))
            p->Value = it.value();
    const QString before = qList.SelectSQL();
    SetFilter(f.text, f.caption, f.params);
    // The set is reopened on the current row when the statement text is unchanged or the set is
    // closed. That reopen is how a change of parameter values alone takes effect.
    if (qList.SelectSQL() == before || !qList.Active())
        ReopenKeepPosition();
}

void TfrmDealsPickList::RemoveFilter()
{
    eNoFrom->clear();
    eNoTo->clear();
    eDateFrom->SetDate(QDate());
    eDateTo->SetDate(QDate());
    // Signals are blocked so that resetting the tab does not refresh from currentChanged. The
    // single refresh comes below.
    tsDocuments->blockSignals(true);
    tsDocuments->setCurrentIndex(0);
    tsDocuments->blockSignals(false);
    actnRefreshExecute();
}

void TfrmDealsPickList::ReadPickerRequest()
{
    // Command and key are read before the base ReadPickerRequest runs.
    const QString cmd = TakeGlobalValue(ListName + QStringLiteral("::SHOWCMD"), QString()).toString();
    const QVariant key = TakeGlobalValue(ListName + QStringLiteral("::KEY"), QVariant());
    TIBGridForm::ReadPickerRequest();
    // A "POS" request positions on the row whose DEAL_NO equals the trimmed key. The base list is
    // keyed by ID, so this locate is done separately. A blank key positions nowhere.
    if (cmd == QLatin1String("POS") && !isEmptySelection(key)) {
        const QString number = key.toString().trimmed();
        if (!number.isEmpty())
            LocateRecord(&qList, QStringLiteral("DEAL_NO"), {number});
    }
}

// ===========================================================================
// TfrmPickDeal

TfrmPickDeal::TfrmPickDeal(QWidget *owner, TMasterDataDM &dm) : TfrmYesNo(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmPickDeal"));
    setWindowTitle(QStringLiteral("Избор на Сделка"));
    SetBorderStyle(TBorderStyle::Dialog);
    auto *l = new QHBoxLayout(ClientArea());
    lblDealNo = new QLabel(QStringLiteral("Сделка №"), ClientArea());
    lblDealNo->setObjectName(QStringLiteral("lblDealNo"));
    eDealNo = new QLineEdit(ClientArea());
    eDealNo->setObjectName(QStringLiteral("eDealNo"));
    // The field accepts up to 25 characters.
    eDealNo->setMaxLength(25);
    eDealNo->setMinimumWidth(140);
    lblDealNo->setBuddy(eDealNo);
    btnPickDeal = new QPushButton(QStringLiteral("от списък ..."), ClientArea());
    btnPickDeal->setObjectName(QStringLiteral("btnPickDeal"));
    btnPickDeal->setAutoDefault(false);
    l->addWidget(lblDealNo);
    l->addWidget(eDealNo, 1);
    l->addWidget(btnPickDeal);
    // An exception from the list or the query goes to HandleException, so it does not escape the
    // click signal.
    connect(btnPickDeal, &QPushButton::clicked, this, [this] {
        try {
            btnPickDealClick();
        } catch (...) {
            HandleException(std::current_exception());
        }
    });
}

QString TfrmPickDeal::DealNumber() const
{
    return eDealNo->text().trimmed();
}

void TfrmPickDeal::btnPickDealClick()
{
    // Without the orders right the list is not opened.
    if (!FDm.IsAllowed(OrdersRightItem))
        return;
    // "POS" with the current number makes the list position on it. RETURN_SELECTION asks the list
    // to store the chosen row's key under SELECTION.
    PutGlobalValue(PickListName + QStringLiteral("::SHOWCMD"), QStringLiteral("POS"));
    PutGlobalValue(PickListName + QStringLiteral("::KEY"), DealNumber());
    PutGlobalValue(PickListName + QStringLiteral("::RETURN_SELECTION"), QStringLiteral("1"));
    QVariant picked;
    bool ok = false;
    try {
        std::unique_ptr<TfrmDealsPickList> list(CreateChildForm<TfrmDealsPickList>(FDm));
        // ExecList replaces the modal show. Without it, only mrOk counts as a choice.
        ok = ExecList ? ExecList(list.get()) : list->exec() == mrOk;
        picked = TakeGlobalValue(PickListName + QStringLiteral("::SELECTION"), EmptySelection);
    } catch (...) {
        DropGlobalValues(PickListName);
        throw;
    }
    DropGlobalValues(PickListName);
    if (!ok || isEmptySelection(picked))
        return;
    // The selection is a load ID, so its DEAL_NO is read back. The field changes only when a
    // valid, non-null number comes back.
    const QVariant number = FDm.QueryValue(QStringLiteral("select DEAL_NO from RFQ_LOADS where ID=:ID"), QString(),
                                           {{QStringLiteral("ID"), picked}});
    if (number.isValid() && !number.isNull())
        eDealNo->setText(number.toString());
    eDealNo->setFocus();
}

bool AskDealNumber(TfrmBaseForm *owner, TMasterDataDM &dm, QString &number,
                   const std::function<bool(TfrmPickDeal *)> &exec)
{
    // With an owner the dialog is the owner's child form, and without one it has no parent. In
    // both cases unique_ptr deletes it on return.
    std::unique_ptr<TfrmPickDeal> dialog(owner ? owner->CreateChildForm<TfrmPickDeal>(dm) : new TfrmPickDeal(nullptr, dm));
    dialog->eDealNo->setText(number);
    const bool ok = exec ? exec(dialog.get()) : dialog->exec() == mrOk;
    if (!ok)
        return false;
    // number changes only on OK. Cancel leaves the caller's text as it was.
    number = dialog->DealNumber();
    return true;
}
