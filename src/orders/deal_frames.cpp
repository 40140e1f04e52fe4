/*
 * Builds the deal list frames: a shared base with a server-side query, a filter panel, a grid and
 * a tab bar, and two lists on it, one of deal loads and one of confirmations and contracts. Each
 * list turns its own filter controls into a filter through BuildFilter; aRefreshExecute puts that
 * filter's text in place of the "(1=1)" placeholder, adds an order by from the grid's marked sort
 * titles, reopens the query and returns to the previous row. Title clicks, tab changes, period
 * buttons, Enter in the number fields and the refresh action all end there through Guarded.
 * SetSortFields must follow AddColumns, since it finds columns by field name.
 */
#include "orders/deal_frames.h"

#include "framework/forms/application.h"
#include "framework/forms/baseform.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/formutils.h"
#include "framework/forms/searchact.h"
#include "framework/lists/data_grid.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/list_form.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/win1251.h"
#include "masterdata/masterdata_dm.h"
#include "orders/request_list_rules.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Draws an antialiased 10-pixel circle on a transparent 12×12 pixmap, with a border 150% darker
// than the fill, for use as a status dot.
QIcon dotIcon(const QColor &colour)
{
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(p);
}

}  // namespace

// ===========================================================================
// TDealListFrame

TDealListFrame::TDealListFrame(QWidget *parent, TMasterDataDM &dm, const QString &name, const QString &selectSql)
    : QWidget(parent), FDm(dm), FBaseSql(selectSql)
{
    // The object name also keys the saved grid layout in LoadLayout and SaveLayout.
    setObjectName(name);
    qList.setObjectName(QStringLiteral("qList"));
    qList.SetTransaction(&dm.IBTransaction);
    qList.SetSelectSQL(selectSql);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    FilterPanel = new QWidget(this);
    FilterPanel->setObjectName(QStringLiteral("pnlFilter"));
    FFilterLayout = new QHBoxLayout(FilterPanel);
    FFilterLayout->setContentsMargins(4, 2, 4, 2);
    v->addWidget(FilterPanel);

    Grid = new TDataGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    Grid->SetRowSelect(true);
    // Neither the grid nor its model sorts rows itself; a title click only changes the markers,
    // and the handler reruns the server query with the matching order by.
    Grid->SortLocal = false;
    Grid->Model()->SortOnReset = false;  // the server sorts, by the expressions given
    Grid->OnSortMarkingChanged = [this] {
        Guarded([this] { aRefreshExecute(); });
        return true;
    };
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    Grid->SetDataSet(&qList);
    v->addWidget(Grid, 1);

    // The tab index, 0 to 2, is passed as the filter's tab by each BuildFilter, and changing the
    // tab refreshes the list.
    tsDocuments = new QTabBar(this);
    tsDocuments->setObjectName(QStringLiteral("tsDocuments"));
    tsDocuments->setShape(QTabBar::RoundedSouth);
    tsDocuments->setExpanding(false);
    tsDocuments->addTab(QStringLiteral("Всички"));
    tsDocuments->addTab(QStringLiteral("Висящи"));
    tsDocuments->addTab(QStringLiteral("Документация"));
    v->addWidget(tsDocuments);

    eDateFrom = new TDateEdit(FilterPanel);
    eDateFrom->setObjectName(QStringLiteral("eDateFrom"));
    eDateFrom->setMinimumWidth(110);
    eDateTo = new TDateEdit(FilterPanel);
    eDateTo->setObjectName(QStringLiteral("eDateTo"));
    eDateTo->setMinimumWidth(110);

    // The tooltip falls back to the caption when no hint is given.
    auto action = [this](const char *name, const QString &caption, const QString &hint = QString()) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint.isEmpty() ? caption : hint);
        addAction(a);
        return a;
    };
    aRefresh = action("aRefresh", QStringLiteral("Обнови"), QStringLiteral("Обнови списъка"));
    aFind = action("aFind", QStringLiteral("Търсене"), QStringLiteral("Търсене в списъка"));
    aDataDnes = action("aDataDnes", QStringLiteral("Днес"));
    aDataVchera = action("aDataVchera", QStringLiteral("Вчера"));
    aDataSedmica = action("aDataSedmica", QStringLiteral("Седмица"));
    aDataMesec = action("aDataMesec", QStringLiteral("Месец"));
    connect(aRefresh, &QAction::triggered, this, [this] { Guarded([this] { aRefreshExecute(); }); });
    connect(aFind, &QAction::triggered, this, [this] { Guarded([this] { aFindExecute(); }); });
    const std::pair<QAction *, RequestPeriod> periods[] = {{aDataDnes, RequestPeriod::Today},
                                                           {aDataVchera, RequestPeriod::Yesterday},
                                                           {aDataSedmica, RequestPeriod::ThisWeek},
                                                           {aDataMesec, RequestPeriod::ThisMonth}};
    // Each period action carries its RequestPeriod as an int through the lambda, and SetPeriod
    // turns it back into the enum.
    for (const auto &[a, period] : periods) {
        const int p = int(period);
        connect(a, &QAction::triggered, this, [this, p] { Guarded([this, p] { SetPeriod(p); }); });
    }
    btnExcelExport = new QToolButton(FilterPanel);
    btnExcelExport->setObjectName(QStringLiteral("btnExcelExport"));
    btnExcelExport->setText(QStringLiteral("Експорт"));
    btnExcelExport->setToolTip(QStringLiteral("Експорт към Excel"));
    // The export button starts hidden; SetAdmin shows it only for admins.
    btnExcelExport->hide();
    connect(tsDocuments, &QTabBar::currentChanged, this, [this] { Guarded([this] { aRefreshExecute(); }); });

    GridPopupMenu = new QMenu(this);
    GridPopupMenu->setObjectName(QStringLiteral("GridPopupMenu"));
    // The point arrives in viewport coordinates, so it is mapped from the viewport to global
    // coordinates before the popup.
    connect(Grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { GridPopupMenu->popup(Grid->viewport()->mapToGlobal(at)); });
}

// Any exception from the handler, standard or not, goes to HandleException instead of leaving the
// Qt slot.
void TDealListFrame::Guarded(const std::function<void()> &f)
{
    try {
        f();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TDealListFrame::AddFilter(const QString &label, QWidget *control)
{
    // An empty label adds only the control, which is how the tool buttons are placed.
    if (!label.isEmpty())
        FFilterLayout->addWidget(new QLabel(label, FilterPanel));
    FFilterLayout->addWidget(control);
}

QLineEdit *TDealListFrame::NumberEdit(const char *name)
{
    auto *e = new QLineEdit(FilterPanel);
    e->setObjectName(QLatin1String(name));
    e->setFixedWidth(70);
    SetNumbersOnly(e);
    // Enter in a number field refreshes the list with the new bounds.
    connect(e, &QLineEdit::returnPressed, this, [this] { Guarded([this] { aRefreshExecute(); }); });
    return e;
}

void TDealListFrame::AddColumns(const QList<std::pair<QString, QString>> &columns, const QList<int> &widths)
{
    // widths.value(i) gives 0 for a missing entry, so a widths list shorter than the columns
    // leaves the later columns at width 0.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        TGridColumn c;
        c.FieldName = columns[i].first;
        c.Title = columns[i].second;
        c.Width = widths.value(i);
        Grid->AddColumn(c);
    }
}

void TDealListFrame::SetSortFields(const QStringList &fields, const QStringList &expressions)
{
    FSortFields = fields;
    FSortExpressions = expressions;
    // fields[i] pairs with expressions[i]; only fields already added as columns get a title
    // button, and unknown names are skipped.
    for (const QString &f : fields) {
        const int c = Grid->FindColumn(f);
        if (c >= 0)
            Grid->Column(c).TitleButton = true;
    }
    Grid->ColumnsChanged();
}

QVariant TDealListFrame::CurrentKey() const
{
    // A null key tells the refresh there is no row to return to.
    if (!qList.Active() || qList.IsEmpty())
        return QVariant();
    return qList.FieldValue(QStringLiteral("ID"));
}

void TDealListFrame::aRefreshExecute(const QVariant &key)
{
    // The filter gives the where text, its parameters and a caption; SelectFor may choose a
    // different base statement from the same filter.
    const deals::TDealFilter f = BuildFilter();
    QString sql = SelectFor(f);
    // Only the "(1=1)" placeholder is replaced, and the parentheses keep the filter's own
    // conditions grouped.
    ReplaceWhere(sql, QStringLiteral("(1=1)"), QLatin1Char('(') + f.text + QLatin1Char(')'));
    // The marked titles, each expression part in the marker's direction.
    QStringList order;
    TDataSetModel *m = Grid->Model();
    // Marked columns are taken in the model's order; each comma-separated expression part gets the
    // direction, so DEAL_NO marked 2 in the cargo list gives "r.rfq_no DESC,l.RFQ_ID
    // DESC,l.DEAL_NO_I DESC". Any marker other than 2 sorts ascending.
    for (int c : m->SortedColumns()) {
        const qsizetype at = FSortFields.indexOf(m->Column(c).FieldName);
        if (at < 0)
            continue;
        const QString direction = m->Column(c).SortMarker == 2 ? QStringLiteral(" DESC") : QString();
        for (const QString &part : FSortExpressions[at].split(QLatin1Char(',')))
            order << part.trimmed() + direction;
    }
    // With no marked title, the statement keeps its own order by.
    if (!order.isEmpty())
        sql = WithOrderBy(sql, order.join(QLatin1Char(',')));
    // The row to return to is the key passed in, or else the current ID read before the query is
    // closed.
    const QVariant back = key.isValid() && !key.isNull() ? key : CurrentKey();
    qList.DisableControls();
    // On an exception the controls are re-enabled before it is rethrown, so the grid is not left
    // frozen.
    try {
        qList.Close();
        qList.SetSelectSQL(sql);
        // Parameters are set on the new statement, after SetSelectSQL.
        for (auto it = f.params.cbegin(); it != f.params.cend(); ++it)
            qList.ParamByName(it.key()).SetValue(it.value());
        qList.Open();
        if (back.isValid() && !back.isNull())
            qList.Locate(QStringLiteral("ID"), back);
    } catch (...) {
        qList.EnableControls();
        throw;
    }
    qList.EnableControls();
    // Brings the grid's selection to the dataset's row after the reopen.
    Grid->SyncToDataSet();
}

void TDealListFrame::SetPeriod(int period)
{
    // Dates come from RequestPeriodDates for today's date on Clock, then the list refreshes.
    const auto [from, to] = RequestPeriodDates(RequestPeriod(period), Clock::today());
    eDateFrom->SetDate(from);
    eDateTo->SetDate(to);
    aRefreshExecute();
}

bool TDealListFrame::FindText(const QString &text, const QStringList &fields)
{
    // Returns false when the list is closed or the text is empty.
    if (!qList.Active() || text.isEmpty())
        return false;
    TDataSetModel *m = Grid->Model();
    const int rows = m->RowCount();
    // The search begins at the view row after the current one and runs to the end without
    // wrapping; view and dataset rows differ when sorted, so the current row is mapped with
    // ViewRow and the hit back with DataSetRow, plus 1 because SetRecNo counts from 1.
    const int start = m->ViewRow(qList.CurrentRow()) + 1;
    for (int v = start; v < rows; ++v)
        for (const QString &f : fields) {
            const int c = Grid->FindColumn(f);
            if (c >= 0 && m->CellText(v, c).contains(text, Qt::CaseInsensitive)) {
                qList.SetRecNo(m->DataSetRow(v) + 1);
                Grid->SyncToDataSet();
                return true;
            }
        }
    return false;
}

void TDealListFrame::aFindExecute()
{
    QString text;
    QStringList fields;
    bool ok = false;
    // AskSearch, when set, takes the place of the dialog; the dialog offers each visible column
    // with a title, all checked.
    if (AskSearch) {
        ok = AskSearch(text, fields);
    } else {
        TfrmSearchAct dlg(window());
        dlg.SetCriteria(FSearchHistory);
        for (int c : Grid->VisibleColumns()) {
            const QString title = Grid->Model()->ColumnTitle(c);
            if (!title.isEmpty())
                dlg.AddField(title, Grid->Column(c).FieldName, true);
        }
        ok = dlg.exec() == mrOk;
        text = dlg.CriteriaText();
        fields = dlg.CheckedFields();
    }
    // A cancelled or empty search does nothing; otherwise the text enters the history before the
    // search runs.
    if (!ok || text.isEmpty())
        return;
    FSearchHistory = UpdateSearchHistory(FSearchHistory, text);
    if (!FindText(text, fields))
        CyrMessageDlg(QStringLiteral("Няма намерени записи."), mtInformation, {mbOK});
}

void TDealListFrame::ExportCsv(const QString &prefix)
{
    const QString text = GridToCsv(Grid);
    // The proposed name is made from the prefix and the filter caption in square brackets, inside
    // CsvReportsFolder.
    const QString proposed =
        QDir(CsvReportsFolder()).filePath(CsvFileName(prefix, QStringLiteral("[") + BuildFilter().caption + "]"));
    QString path;
    // AskCsvFileName, when set, takes the place of the dialog; an empty path cancels the export.
    if (AskCsvFileName) {
        path = AskCsvFileName(proposed);
    } else {
        QFileDialog dlg(window(), QStringLiteral("Път и име на файла за запис"), proposed,
                        QStringLiteral("Excel файл (CSV) (*.csv *.CSV);;Всички файлове (*)"));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("CSV"));
        dlg.selectFile(proposed);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            path = dlg.selectedFiles().first();
    }
    if (path.isEmpty())
        return;
    // ENotWin1251 is passed on to the caller; any other write failure only shows a message asking
    // for another name.
    try {
        WriteCsvFile(path, text);
    } catch (const ENotWin1251 &) {
        throw;
    } catch (...) {
        CyrMessageDlg(QStringLiteral("Файлът не може да се запише! Пробвайте отново с друго име!"), mtError, {mbOK});
    }
}

void TDealListFrame::LoadLayout(TfrmBaseForm *window)
{
    if (!window->HasSettings())
        return;
    // The layout is kept in base64 under the frame's object name with "_Layout"; an empty value
    // leaves the grid as built.
    const QString text = window->Settings()->ReadString(objectName() + QStringLiteral("_Layout"), QString());
    if (!text.isEmpty())
        Grid->LoadLayout(QByteArray::fromBase64(text.toLatin1()));
}

void TDealListFrame::SaveLayout(TfrmBaseForm *window)
{
    if (!window->HasSettings())
        return;
    window->Settings()->WriteString(objectName() + QStringLiteral("_Layout"),
                                    QString::fromLatin1(Grid->SaveLayout().toBase64()));
}

void TDealListFrame::SetAdmin(bool admin)
{
    // The export button is shown only to admins.
    btnExcelExport->setVisible(admin);
}

// ===========================================================================
// TframeDealsCargoList

TframeDealsCargoList::TframeDealsCargoList(QWidget *parent, TMasterDataDM &dm)
    : TDealListFrame(parent, dm, QStringLiteral("frameDealsCargoList"), deals::DealListSql())
{
    // The document number text is built with IS_CONTRACT from the same row.
    TField &confNo = qList.AddField(QStringLiteral("CONF_NO"), TFieldType::Integer);
    confNo.OnGetText = [](TField &f, bool) {
        return deals::DocumentNumberText(f.Value(), f.DataSet().FieldValue(QStringLiteral("IS_CONTRACT")));
    };
    TField &expenses = qList.AddField(QStringLiteral("EXPENSES"), TFieldType::Float);
    expenses.OnGetText = [](TField &f, bool) { return deals::ExpensesText(f.Value()); };
    qList.AddCalcField(QStringLiteral("DESTINATION_D"), TFieldType::String, 25);
    qList.AddCalcField(QStringLiteral("STATUS_D"), TFieldType::String, 10);
    // DESTINATION_D joins the load and unload codes with " - ", and STATUS_D is the text for
    // STATUS.
    qList.OnCalcFields = [](TDataSet &ds) {
        ds.FieldByName(QStringLiteral("DESTINATION_D"))
            .SetValue(ds.FieldValue(QStringLiteral("LOAD_CODE")).toString() + QStringLiteral(" - ") +
                      ds.FieldValue(QStringLiteral("UNLOAD_CODE")).toString());
        ds.FieldByName(QStringLiteral("STATUS_D")).SetValue(deals::DealStatusText(ds.FieldValue(QStringLiteral("STATUS"))));
    };

    // Ten columns with ten widths, matched by position.
    AddColumns({{QStringLiteral("DEAL_NO"), QStringLiteral("№")},
                {QStringLiteral("RFQ_DATE"), QStringLiteral("Дата")},
                {QStringLiteral("CONF_NO"), QStringLiteral("П/Д №")},
                {QStringLiteral("DESTINATION_D"), QStringLiteral("ОТ - ДО")},
                {QStringLiteral("CLIENT_D"), QStringLiteral("Товародател")},
                {QStringLiteral("KARVONEL_D"), QStringLiteral("Превозвач")},
                {QStringLiteral("EXPENSES"), QStringLiteral("Разходи")},
                {QStringLiteral("STATUS_D"), QStringLiteral("Статус")},
                {QStringLiteral("INVOICED_D"), QStringLiteral(" ")},
                {QStringLiteral("DEAL_INFO"), QStringLiteral("Информация")}},
               {80, 75, 70, 110, 190, 190, 70, 80, 26, 200});
    // The named field must already be a column, since the index from FindColumn is used as it
    // stands.
    auto button = [this](const char *field, const QString &hint) {
        TGridColumn &c = Grid->Column(Grid->FindColumn(QLatin1String(field)));
        c.EditButton = true;
        c.EditButtonHint = hint;
    };
    button("CLIENT_D", QStringLiteral("Редакция на потвърждение"));
    button("KARVONEL_D", QString());
    button("EXPENSES", QStringLiteral("Разходи"));
    button("STATUS_D", QStringLiteral("Приключване"));
    Grid->Column(Grid->FindColumn(QStringLiteral("EXPENSES"))).Alignment = Qt::AlignCenter;
    TGridColumn &invoiced = Grid->Column(Grid->FindColumn(QStringLiteral("INVOICED_D")));
    // The INVOICED_D column gets three dots, red, yellow and green.
    invoiced.Icons = {dotIcon(QColor(0xE0, 0x40, 0x30)), dotIcon(QColor(0xF0, 0xC0, 0x20)),
                      dotIcon(QColor(0x30, 0xA0, 0x40))};
    invoiced.Hint = QStringLiteral("Неприключено фактуриране!");
    // DEAL_NO sorts by three expressions, so deals group by request number and request before
    // their own number.
    SetSortFields({QStringLiteral("DEAL_NO"), QStringLiteral("RFQ_DATE")},
                  {QStringLiteral("r.rfq_no,l.RFQ_ID,l.DEAL_NO_I"), QStringLiteral("r.RFQ_DATE")});
    // The status column in the request list's colours.
    Grid->Model()->OnGetCellParams = [this](TCellParams &p) {
        if (!qList.Active() || !p.Field || p.Field->FieldName() != QLatin1String("STATUS_D"))
            return;
        const auto tint = RequestStatusTint(qList.FieldByName(QStringLiteral("STATUS")).ValueAt(p.Row));
        if (tint)
            p.Background = BlendColor(Grid->palette().color(QPalette::Base), tint->tint, tint->f);
    };

    eNoFrom = NumberEdit("eNoFrom");
    eNoTo = NumberEdit("eNoTo");
    cbCarrier = new TLookupComboBox(FilterPanel);
    cbCarrier->setObjectName(QStringLiteral("cbCarrier"));
    cbCarrier->SetListSource(&dm.qKarvonels);
    cbCarrier->SetListFields(QStringLiteral("NAME"));
    cbCarrier->setMinimumWidth(150);
    cbClient = new TLookupComboBox(FilterPanel);
    cbClient->setObjectName(QStringLiteral("cbClient"));
    cbClient->SetListSource(&dm.qClients);
    cbClient->SetListFields(QStringLiteral("NAME"));
    cbClient->setMinimumWidth(150);
    AddFilter(QStringLiteral("от №"), eNoFrom);
    AddFilter(QStringLiteral("до №"), eNoTo);
    AddFilter(QStringLiteral("от дата"), eDateFrom);
    AddFilter(QStringLiteral("до дата"), eDateTo);
    AddFilter(QStringLiteral("Превозвач"), cbCarrier);
    AddFilter(QStringLiteral("Клиент"), cbClient);
    // Tool buttons share the frame's actions, so the buttons and the menus trigger the same
    // handlers.
    for (QAction *a : {aRefresh, aDataDnes, aDataVchera, aDataSedmica, aDataMesec, aFind}) {
        auto *b = new QToolButton(FilterPanel);
        b->setDefaultAction(a);
        AddFilter(QString(), b);
    }
    AddFilter(QString(), btnExcelExport);
    FFilterLayout->addStretch(1);

    auto action = [this](const char *name, const QString &caption) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        addAction(a);
        return a;
    };
    actnEditRFQ = action("actnEditRFQ", QStringLiteral("Заявка"));
    actnPickConfirmation = action("actnPickConfirmation", QStringLiteral("Избор на потвърждение"));
    actnNewConfirmation = action("actnNewConfirmation", QStringLiteral("Ново потвърждение"));
    actnPickContract = action("actnPickContract", QStringLiteral("Връзка към Договор"));
    actnEditConfirmation = action("actnEditConfirmation", QStringLiteral("Потвърждение"));
    actnEditContract = action("actnEditContract", QStringLiteral("Договор"));
    actnDealClosure = action("actnDealClosure", QStringLiteral("Приключване"));
    actnDealExpenses = action("actnDealExpenses", QStringLiteral("Разходи"));
    actnUnattach = action("actnUnattach", QStringLiteral("!!! Разваляне на сделка!"));
    actnUndoComplete = action("actnUndoComplete", QStringLiteral("!!! Върни в документация!"));
    // The same action objects appear in several menus, so enabling or disabling one changes every
    // place it is shown.
    ClientMenu = new QMenu(this);
    ClientMenu->setObjectName(QStringLiteral("ClientMenu"));
    ClientMenu->addActions({actnPickConfirmation, actnNewConfirmation, actnPickContract});
    ClientMenu->addSeparator();
    ClientMenu->addActions({actnEditConfirmation, actnEditContract});
    CarrierMenu = new QMenu(this);
    CarrierMenu->setObjectName(QStringLiteral("CarrierMenu"));
    CarrierMenu->addAction(actnEditRFQ);
    GridPopupMenu->addActions({actnEditRFQ, actnPickConfirmation, actnNewConfirmation, actnPickContract});
    GridPopupMenu->addSeparator();
    GridPopupMenu->addActions({actnEditConfirmation, actnEditContract, actnDealExpenses, actnDealClosure});
    GridPopupMenu->addSeparator();
    GridPopupMenu->addActions({actnUnattach, actnUndoComplete});
    GridPopupMenu->addSeparator();
    GridPopupMenu->addActions({aRefresh, aFind});
}

deals::TDealFilter TframeDealsCargoList::BuildFilter() const
{
    deals::TDealListFilterInput in;
    in.numberFrom = eNoFrom->text();
    in.numberTo = eNoTo->text();
    in.dateFrom = eDateFrom->Date();
    in.dateTo = eDateTo->Date();
    in.tab = tsDocuments->currentIndex();
    // Carrier and client are added only when one is chosen, together with the displayed name for
    // the caption.
    const QVariant carrier = cbCarrier->KeyValue();
    if (carrier.isValid() && !carrier.isNull()) {
        in.carrierId = carrier.toInt();
        in.carrierName = cbCarrier->DisplayTextOf(carrier);
    }
    const QVariant client = cbClient->KeyValue();
    if (client.isValid() && !client.isNull()) {
        in.clientId = client.toInt();
        in.clientName = cbClient->DisplayTextOf(client);
    }
    return deals::DealListFilter(in);
}

QString TframeDealsCargoList::SelectFor(const deals::TDealFilter &f) const
{
    // The filter's requestsFirst flag picks the variant of the deal list statement.
    return deals::DealListSql(f.requestsFirst);
}

// ===========================================================================
// TframeDealsConfList

TframeDealsConfList::TframeDealsConfList(QWidget *parent, TMasterDataDM &dm)
    : TDealListFrame(parent, dm, QStringLiteral("frameDealsConfList"),
                     // The document's columns the list shows or computes
                     // from, not the whole row.
                     QStringLiteral("select c.ID,c.IS_CONTRACT,c.CONF_NO,c.CONF_DATE,c.CLIENT_ID,c.DEAL_NO,c.DEAL_DATE,"
                                    "c.STATUS,c.PRICE,c.KV_CURRENCY_PAY_PRICE,c.TRUCK_REGISTRATION,"
                                    "c.TRAILER_REGISTRATION,c.LOAD_DESCRIPTION,c.START_DATE,c.END_DATE,c.TOTAL_DEALS,"
                                    "c.COUNT_DEALS,c.TOTAL_WEIGHT,c.COUNT_WEIGHT,cl.NAME CLIENT_D, l.DIRECTION, "
                                    "l.LOAD_DATE_FROM from RFQ_CONFIRM c "
                                    "LEFT OUTER JOIN RFQ_LOADS l on(l.RFQ_ADDRESS_ID = c.ID and l.prime=1) left outer "
                                    "join CLIENTS cl on(c.CLIENT_ID=cl.ID) where (1=1) Order by c.conf_no"))
{
    // As in the cargo list, the number text also depends on IS_CONTRACT.
    TField &confNo = qList.AddField(QStringLiteral("CONF_NO"), TFieldType::Integer);
    confNo.OnGetText = [](TField &f, bool) {
        return deals::DocumentNumberText(f.Value(), f.DataSet().FieldValue(QStringLiteral("IS_CONTRACT")));
    };
    TField &price = qList.AddField(QStringLiteral("KV_CURRENCY_PAY_PRICE"), TFieldType::Float);
    // The freight is shown with two decimals.
    price.DisplayFormat = QStringLiteral("0.00");
    qList.AddCalcField(QStringLiteral("STATUS_D"), TFieldType::String, 10);
    qList.AddCalcField(QStringLiteral("REMAINING_DEALS"), TFieldType::Integer);
    qList.AddCalcField(QStringLiteral("REMAINING_WEIGHT"), TFieldType::Float);
    qList.AddCalcField(QStringLiteral("INFO"), TFieldType::String, 400);
    qList.OnCalcFields = [](TDataSet &ds) {
        auto v = [&ds](const char *name) { return ds.FieldValue(QLatin1String(name)); };
        ds.FieldByName(QStringLiteral("STATUS_D")).SetValue(deals::DocumentStatusText(v("STATUS")));
        // Remaining is the agreed total less the used amount, with nulls read as 0; for example 10
        // agreed runs with 3 used show 7.
        ds.FieldByName(QStringLiteral("REMAINING_DEALS")).SetValue(v("TOTAL_DEALS").toInt() - v("COUNT_DEALS").toInt());
        ds.FieldByName(QStringLiteral("REMAINING_WEIGHT"))
            .SetValue(v("TOTAL_WEIGHT").toDouble() - v("COUNT_WEIGHT").toDouble());
        deals::TDocumentInfoInput in;
        // A row counts as a contract only when IS_CONTRACT is 1; DocumentInfoText gets both the
        // contract and the confirmation data.
        in.isContract = v("IS_CONTRACT").toInt() == 1;
        in.startDate = v("START_DATE").toDate();
        in.endDate = v("END_DATE").toDate();
        in.totalDeals = v("TOTAL_DEALS");
        in.totalWeight = v("TOTAL_WEIGHT");
        in.countDeals = v("COUNT_DEALS");
        in.countWeight = v("COUNT_WEIGHT");
        in.truck = v("TRUCK_REGISTRATION").toString();
        in.trailer = v("TRAILER_REGISTRATION").toString();
        in.loadDate = v("LOAD_DATE_FROM").toDate();
        in.price = v("PRICE");
        in.documentDate = v("CONF_DATE").toDate();
        in.description = v("LOAD_DESCRIPTION").toString();
        ds.FieldByName(QStringLiteral("INFO")).SetValue(deals::DocumentInfoText(in));
    };

    AddColumns({{QStringLiteral("CONF_NO"), QStringLiteral("№")},
                {QStringLiteral("CONF_DATE"), QStringLiteral("Дата")},
                {QStringLiteral("CLIENT_D"), QStringLiteral("Товародател")},
                {QStringLiteral("DEAL_NO"), QStringLiteral("Към Сделка №")},
                {QStringLiteral("STATUS_D"), QStringLiteral("Статус")},
                {QStringLiteral("TRUCK_REGISTRATION"), QStringLiteral("Влекач")},
                {QStringLiteral("TRAILER_REGISTRATION"), QStringLiteral("Ремарке")},
                {QStringLiteral("LOAD_DATE_FROM"), QStringLiteral("Дата товарене")},
                {QStringLiteral("LOAD_DESCRIPTION"), QStringLiteral("Товар")},
                {QStringLiteral("KV_CURRENCY_PAY_PRICE"), QStringLiteral("Навло")},
                {QStringLiteral("INFO"), QStringLiteral("Информация")}},
               {70, 75, 180, 110, 65, 90, 90, 95, 150, 70, 420});
    // DEAL_NO is the only column with an edit button in this list.
    TGridColumn &deal = Grid->Column(Grid->FindColumn(QStringLiteral("DEAL_NO")));
    deal.EditButton = true;
    deal.EditButtonHint = QStringLiteral("Избор на сделка");
    SetSortFields({QStringLiteral("CONF_NO"), QStringLiteral("CONF_DATE")},
                  {QStringLiteral("c.conf_no"), QStringLiteral("c.conf_date")});

    eNoFrom = NumberEdit("eNoFrom");
    eNoTo = NumberEdit("eNoTo");
    eDealNo = new QLineEdit(FilterPanel);
    eDealNo->setObjectName(QStringLiteral("eDealNo"));
    eDealNo->setMaximumWidth(100);
    // The deal number filter takes up to 20 characters, and Enter refreshes.
    eDealNo->setMaxLength(20);
    connect(eDealNo, &QLineEdit::returnPressed, this, [this] { Guarded([this] { aRefreshExecute(); }); });
    cbClient = new TLookupComboBox(FilterPanel);
    cbClient->setObjectName(QStringLiteral("cbClient"));
    cbClient->SetListSource(&dm.qClients);
    cbClient->SetListFields(QStringLiteral("NAME"));
    cbClient->setMinimumWidth(160);
    AddFilter(QStringLiteral("от №"), eNoFrom);
    AddFilter(QStringLiteral("до №"), eNoTo);
    AddFilter(QStringLiteral("от дата"), eDateFrom);
    AddFilter(QStringLiteral("до дата"), eDateTo);
    AddFilter(QStringLiteral("Сделка №"), eDealNo);
    AddFilter(QStringLiteral("Клиент"), cbClient);
    for (QAction *a : {aRefresh, aDataDnes, aDataVchera, aDataSedmica, aDataMesec, aFind}) {
        auto *b = new QToolButton(FilterPanel);
        b->setDefaultAction(a);
        AddFilter(QString(), b);
    }
    FFilterLayout->addStretch(1);

    actnLinkDeal = new QAction(QStringLiteral("Към Сделка №"), this);
    actnLinkDeal->setObjectName(QStringLiteral("actnLinkDeal"));
    addAction(actnLinkDeal);
    GridPopupMenu->addAction(actnLinkDeal);
    GridPopupMenu->addSeparator();
    GridPopupMenu->addActions({aRefresh, aFind});
}

deals::TDealFilter TframeDealsConfList::BuildFilter() const
{
    deals::TDocumentFilterInput in;
    in.numberFrom = eNoFrom->text();
    in.numberTo = eNoTo->text();
    in.dateFrom = eDateFrom->Date();
    in.dateTo = eDateTo->Date();
    // Unlike the cargo list this filter has no carrier, but takes the deal number text as typed.
    in.dealNo = eDealNo->text();
    in.tab = tsDocuments->currentIndex();
    const QVariant client = cbClient->KeyValue();
    if (client.isValid() && !client.isNull()) {
        in.clientId = client.toInt();
        in.clientName = cbClient->DisplayTextOf(client);
    }
    return deals::DocumentListFilter(in);
}
