/*
 * Builds a report window with a toolbar of action buttons, an optional filter row, a read-only
 * grid and a status line. Toolbar actions and quick-period buttons go through Run, which passes
 * any exception to HandleException so the form stays open. A refresh calls PrepareQuery, where a
 * subclass binds parameters from Filters, then OpenQuery, which closes and reopens the dataset;
 * the dataset's signals keep the status line current. Filter controls stay null until an
 * Add*Filter call creates them, and Filters reads only the controls that exist. National amounts
 * get calculated "_D" fields converted by Currency, UseReportCurrency retitles their columns, and
 * the CSV export swaps in export titles only while it builds its text.
 */
#include "reports/base_grid_report.h"

#include "framework/data/dataset.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/listchoose.h"
#include "framework/forms/modalresult.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/list_error.h"
#include "framework/lists/list_form.h"
#include "framework/lists/list_icons.h"
#include "framework/lists/lookup_combo.h"
#include "framework/lists/print_preview.h"
#include "framework/text/clock.h"
#include "masterdata/masterdata_dm.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using reports::QuickPeriodKind;

TfrmBaseGridReport::TfrmBaseGridReport(QWidget *owner, TMasterDataDM &dm) : TfrmBaseForm(owner), Dm(dm)
{
    setObjectName(QStringLiteral("frmBaseGridReport"));
    resize(1000, 600);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolbarPanel = new QWidget(this);
    ToolbarPanel->setObjectName(QStringLiteral("ToolbarPanel"));
    ToolbarPanel->setFixedHeight(36);
    layout->addWidget(ToolbarPanel);

    FiltersPanel = new QWidget(this);
    FiltersPanel->setObjectName(QStringLiteral("FiltersPanel"));
    FFilterLayout = new QHBoxLayout(FiltersPanel);
    FFilterLayout->setContentsMargins(4, 2, 4, 2);
    FFilterLayout->setSpacing(4);
    // The panel is shown by ShowFilters, which each Add*Filter call runs first.
    FiltersPanel->hide();
    layout->addWidget(FiltersPanel);

    Grid = new TDataGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    Grid->EnterAsTab = false;
    // Stretch factor 1 gives the grid all the height left over by the fixed toolbar, the filter
    // row and the status line.
    layout->addWidget(Grid, 1);

    StatusLine = new QLabel(this);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setFrameShape(QFrame::StyledPanel);
    // This is the same text StatusText answers when there is no dataset or the dataset is closed.
    StatusLine->setText(GridStatusText(0, 0));
    layout->addWidget(StatusLine);

    actnRefresh = MakeAction("actnRefresh", QStringLiteral("Обнови"), QStringLiteral("Обнови списъка"),
                             QKeySequence(Qt::Key_F5));
    actnPrint = MakeAction("actnPrint", QStringLiteral("Печат"), QStringLiteral("Печат"),
                           QKeySequence(Qt::CTRL | Qt::Key_P));
    actnExit = MakeAction("actnExit", QStringLiteral("Затвори"), QStringLiteral("Затвори"),
                          QKeySequence(Qt::ALT | Qt::Key_F4));
    actnColumns = MakeAction("actnColumns", QStringLiteral("Колони"), QStringLiteral("Избор на колони"),
                             QKeySequence());
    // Each handler runs inside Run, so an exception is shown through HandleException instead of
    // leaving the Qt slot; closing is not wrapped.
    connect(actnRefresh, &QAction::triggered, this, [this] { Run([this] { actnRefreshExecute(); }); });
    connect(actnPrint, &QAction::triggered, this, [this] { Run([this] { actnPrintExecute(); }); });
    connect(actnColumns, &QAction::triggered, this, [this] { Run([this] { actnColumnsExecute(); }); });
    connect(actnExit, &QAction::triggered, this, [this] { close(); });

    btnRefresh = MakeButton("btnRefresh", actnRefresh, "view-refresh");
    btnPrint = MakeButton("btnPrint", actnPrint, "document-print");
    btnColumns = MakeButton("btnColumns", actnColumns, "view-choose");
    // The export button has no action, so it takes its icon directly and gets its own clicked
    // connection below; it has no shortcut.
    btnExcelExport = MakeButton("btnExcelExport", nullptr, "document-export");
    btnExcelExport->setToolTip(QStringLiteral("Експорт към Excel"));
    btnExcelExport->setText(QStringLiteral("Експорт"));
    connect(btnExcelExport, &QToolButton::clicked, this, [this] { Run([this] { btnExcelExportClick(); }); });
    btnExit = MakeButton("btnExit", actnExit, "window-close");
    // Every report of the program hides the column choice.
    btnColumns->hide();

    // The dialog is made once and reused; every export sets its directory and proposed file name
    // again.
    sfd = new QFileDialog(this);
    sfd->setObjectName(QStringLiteral("sfd"));
    sfd->setOption(QFileDialog::DontUseNativeDialog);
    sfd->setAcceptMode(QFileDialog::AcceptSave);
    sfd->setWindowTitle(QStringLiteral("Път и име на файла за запис"));
    sfd->setNameFilters({QStringLiteral("Excel файл (CSV) (*.csv)"), QStringLiteral("Всички файлове (*)")});
    sfd->setDefaultSuffix(QStringLiteral("CSV"));

    // These are the default steps. RunSaveDialog answers an empty string when the dialog is
    // cancelled or nothing is selected, and btnExcelExportClick treats that as no export.
    RunColumnChooser = [](TdlgListChoose &Dialog) { return Dialog.exec() == mrOk; };
    RunSaveDialog = [](QFileDialog &Dialog) {
        if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
            return QString();
        return Dialog.selectedFiles().first();
    };
    OpenExportedFile = [](const QString &Path) { QDesktopServices::openUrl(QUrl::fromLocalFile(Path)); };
}

TfrmBaseGridReport::~TfrmBaseGridReport()
{
    // The dataset links are dropped here, before the QObject base disconnects them, so a dataset
    // signal during teardown cannot reach UpdateStatus on a half-destroyed form.
    for (const auto &c : FDataSetConnections)
        disconnect(c);
}

QAction *TfrmBaseGridReport::MakeAction(const char *Name, const QString &Caption, const QString &Hint,
                                        const QKeySequence &Key)
{
    auto *a = new QAction(Caption, this);
    a->setObjectName(QLatin1String(Name));
    a->setToolTip(Hint);
    a->setStatusTip(Hint);
    // An empty sequence, as given for actnColumns, leaves the action without a shortcut.
    if (!Key.isEmpty())
        a->setShortcut(Key);
    a->setShortcutContext(Qt::WindowShortcut);
    // Adding the action to the form ties its shortcut to this window rather than to the toolbar
    // button that shows it.
    addAction(a);
    return a;
}

QToolButton *TfrmBaseGridReport::MakeButton(const char *Name, QAction *Action, const char *Icon)
{
    auto *b = new QToolButton(ToolbarPanel);
    b->setObjectName(QLatin1String(Name));
    const QIcon icon = ListIcon(QLatin1String(Icon), style()->standardIcon(QStyle::SP_FileIcon));
    if (Action) {
        // With an action, the icon goes on the action, so every button showing that action shares
        // it, btnFilterRefresh included.
        Action->setIcon(icon);
        b->setDefaultAction(Action);
    } else {
        b->setIcon(icon);
    }
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(30, 30);
    // Every button starts at x = 0; ApplyToolbarLayout places the grouped ones and PlaceExitButton
    // places btnExit.
    b->move(0, 3);
    return b;
}

// The catch-all also takes exceptions not derived from std::exception, and nothing is rethrown, so
// the caller always continues.
void TfrmBaseGridReport::Run(const std::function<void()> &Handler)
{
    try {
        Handler();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// --- toolbar ---

void TfrmBaseGridReport::LayoutToolbar()
{
    // The layout is cleared first, so repeated relayouts do not add buttons twice; btnExit is not
    // in it and is placed on its own.
    ToolbarLayout.ClearLayout();
    ToolbarLayout.StartOffset = 4;
    ToolbarLayout.AddButton(1, btnRefresh);
    ToolbarLayout.AddButton(1, btnPrint);
    ToolbarLayout.AddButton(1, btnColumns);
    ToolbarLayout.AddButton(1, btnExcelExport);
}

void TfrmBaseGridReport::ApplyToolbarLayout()
{
    try {
        ToolbarLayout.ApplyLayout();
        PlaceExitButton();
    } catch (...) {
        // Any failure is replaced by an EListError with a fixed message, so the original
        // exception's text is lost.
        throw EListError(QStringLiteral(
            "Error! You might have set form.visible=true or trying to create a designtime MDIChild!"));
    }
}

void TfrmBaseGridReport::RelayoutToolbar()
{
    LayoutToolbar();
    ApplyToolbarLayout();
}

void TfrmBaseGridReport::PlaceExitButton()
{
    // The button is right-aligned with a 4-pixel margin: a 1000-wide panel and a 30-wide button
    // give x = 966. qMax keeps it at 0 when the panel is narrower than 34.
    btnExit->move(qMax(0, ToolbarPanel->width() - btnExit->width() - 4), 3);
}

void TfrmBaseGridReport::resizeEvent(QResizeEvent *Event)
{
    TfrmBaseForm::resizeEvent(Event);
    // Only the exit button moves on resize, because the other buttons are anchored to the left.
    PlaceExitButton();
}

void TfrmBaseGridReport::AfterCreate()
{
    TfrmBaseForm::AfterCreate();
    // The toolbar is laid out here and again at every show.
    RelayoutToolbar();
}

void TfrmBaseGridReport::AfterShow()
{
    TfrmBaseForm::AfterShow();
    // Both steps run inside Run, so a failing query is reported while the window still opens.
    Run([this] {
        RelayoutToolbar();
        RefreshReport();
    });
}

// --- dataset, refresh, status ---

void TfrmBaseGridReport::SetReportDataSet(TDataSet *DataSet)
{
    // The old links are dropped first, so a previous dataset no longer updates this status line;
    // passing null empties the grid and resets the status.
    for (const auto &c : FDataSetConnections)
        disconnect(c);
    FDataSetConnections.clear();
    FDataSet = DataSet;
    Grid->SetDataSet(DataSet);
    if (DataSet) {
        auto update = [this] { UpdateStatus(); };
        // Opening, closing, refreshing and moving to another row all rewrite the status, so the
        // record number and count stay current.
        FDataSetConnections << connect(DataSet, &TDataSet::opened, this, update)
                            << connect(DataSet, &TDataSet::closed, this, update)
                            << connect(DataSet, &TDataSet::refreshed, this, update)
                            << connect(DataSet, &TDataSet::rowChanged, this, update);
    }
    UpdateStatus();
}

void TfrmBaseGridReport::OpenQuery()
{
    // With no dataset, a refresh does nothing beyond PrepareQuery and the status update.
    if (!FDataSet)
        return;
    // Closing before opening makes the statement run again with freshly bound parameters, even
    // when it is already open.
    FDataSet->Close();
    FDataSet->Open();
}

void TfrmBaseGridReport::RefreshReport()
{
    PrepareQuery();
    OpenQuery();
    // The status is written even when no dataset is set, and then shows the zero counts.
    UpdateStatus();
}

QString TfrmBaseGridReport::StatusText() const
{
    if (!FDataSet || !FDataSet->Active())
        return GridStatusText(0, 0);
    // The status shows the current record number and the total record count of the open dataset.
    return GridStatusText(FDataSet->RecNo(), FDataSet->RecordCount());
}

void TfrmBaseGridReport::UpdateStatus()
{
    StatusLine->setText(StatusText());
}

void TfrmBaseGridReport::BindParams(TDataSet &DataSet, const QVariantMap &Params)
{
    // Keys the statement has no parameter for are skipped silently, so one shared map can serve
    // statements that use only some keys; parameters missing from the map keep their values.
    for (auto it = Params.cbegin(); it != Params.cend(); ++it)
        if (TParam *p = DataSet.FindParam(it.key()))
            p->SetValue(it.value());
}

// --- filters ---

void TfrmBaseGridReport::ShowFilters()
{
    FiltersPanel->show();
}

QToolButton *TfrmBaseGridReport::MakeFilterButton(const char *Name, const QString &Caption, const QString &Hint,
                                                  QuickPeriodKind Kind)
{
    auto *b = new QToolButton(FiltersPanel);
    b->setObjectName(QLatin1String(Name));
    b->setText(Caption);
    b->setToolTip(Hint);
    b->setFocusPolicy(Qt::NoFocus);
    // Kind is captured by value, so each button carries its own period.
    connect(b, &QToolButton::clicked, this, [this, Kind] { QuickPeriodClick(Kind); });
    FFilterLayout->addWidget(b);
    return b;
}

// The period controls are appended and the row ends with a stretch, so filters added later land
// after its refresh button and before that stretch.
void TfrmBaseGridReport::AddPeriodFilter()
{
    ShowFilters();
    FFilterLayout->addWidget(new QLabel(QStringLiteral("Дата от"), FiltersPanel));
    eDatefrom = new TDateEdit(FiltersPanel);
    eDatefrom->setObjectName(QStringLiteral("eDatefrom"));
    eDatefrom->setMinimumWidth(110);
    FFilterLayout->addWidget(eDatefrom);
    FFilterLayout->addWidget(new QLabel(QStringLiteral("до"), FiltersPanel));
    eDateto = new TDateEdit(FiltersPanel);
    eDateto->setObjectName(QStringLiteral("eDateto"));
    eDateto->setMinimumWidth(110);
    FFilterLayout->addWidget(eDateto);
    btnToday = MakeFilterButton("btnToday", QStringLiteral("Днес"), QStringLiteral("За днес"), QuickPeriodKind::Today);
    btnYesterday = MakeFilterButton("btnYesterday", QStringLiteral("Вчера"), QStringLiteral("За вчера"),
                                    QuickPeriodKind::Yesterday);
    btnThisWeek = MakeFilterButton("btnThisWeek", QStringLiteral("Седмица"), QStringLiteral("За текущата седмица"),
                                   QuickPeriodKind::ThisWeek);
    btnThisMonth = MakeFilterButton("btnThisMonth", QStringLiteral("Месец"), QStringLiteral("За текущия месец"),
                                    QuickPeriodKind::ThisMonth);
    btnFilterRefresh = new QToolButton(FiltersPanel);
    btnFilterRefresh->setObjectName(QStringLiteral("btnFilterRefresh"));
    // This shares actnRefresh, so the button runs the same wrapped refresh as F5 and the toolbar
    // button.
    btnFilterRefresh->setDefaultAction(actnRefresh);
    btnFilterRefresh->setFocusPolicy(Qt::NoFocus);
    FFilterLayout->addWidget(btnFilterRefresh);
    FFilterLayout->addStretch(1);
}

namespace {

TLookupComboBox *PartyBox(QWidget *parent, QHBoxLayout *layout, const char *name, const QString &label,
                          TDataSet &list)
{
    // The stretch stays last.
    const int at = layout->count() > 0 && layout->itemAt(layout->count() - 1)->spacerItem() ? layout->count() - 1
                                                                                           : layout->count();
    auto *l = new QLabel(label, parent);
    layout->insertWidget(at, l);
    auto *cb = new TLookupComboBox(parent);
    cb->setObjectName(QLatin1String(name));
    // The box lists the given master-data dataset by NAME; Filters reads its KeyValue as the id
    // and its Text as the name.
    cb->SetListSource(&list);
    cb->SetListFields(QStringLiteral("NAME"));
    cb->setMinimumWidth(200);
    layout->insertWidget(at + 1, cb);
    return cb;
}

}  // namespace

void TfrmBaseGridReport::AddClientFilter()
{
    ShowFilters();
    cbClient = PartyBox(FiltersPanel, FFilterLayout, "cbClient", QStringLiteral("Клиент"), Dm.qClients);
}

void TfrmBaseGridReport::AddKarvonelFilter()
{
    ShowFilters();
    cbKarvonel = PartyBox(FiltersPanel, FFilterLayout, "cbKarvonel", QStringLiteral("Превозвач"), Dm.qKarvonels);
}

void TfrmBaseGridReport::AddChargeTypeFilter()
{
    ShowFilters();
    cbChargeType = PartyBox(FiltersPanel, FFilterLayout, "cbChargeType", QStringLiteral("Вид разх."), Dm.qChargeTypes);
}

void TfrmBaseGridReport::AddPaymentTypeFilter()
{
    ShowFilters();
    // The same insert-before-the-stretch rule as in PartyBox.
    const int at = FFilterLayout->count() > 0 && FFilterLayout->itemAt(FFilterLayout->count() - 1)->spacerItem()
                       ? FFilterLayout->count() - 1
                       : FFilterLayout->count();
    FFilterLayout->insertWidget(at, new QLabel(QStringLiteral("Начин на плащ."), FiltersPanel));
    cbPaymentType = new QComboBox(FiltersPanel);
    cbPaymentType->setObjectName(QStringLiteral("cbPaymentType"));
    // The box is editable but NoInsert: typed text is not added to the list, but Filters still
    // reads it through currentText.
    cbPaymentType->setEditable(true);
    cbPaymentType->setInsertPolicy(QComboBox::NoInsert);
    cbPaymentType->addItems({QStringLiteral("Банков превод"), QStringLiteral("КАСА"), QStringLiteral("Прихващане")});
    // The box starts with no selection and empty text, so the filter's PaymentType is empty until
    // the user picks or types one.
    cbPaymentType->setCurrentIndex(-1);
    cbPaymentType->setEditText(QString());
    cbPaymentType->setMinimumWidth(140);
    FFilterLayout->insertWidget(at + 1, cbPaymentType);
}

reports::TReportFilters TfrmBaseGridReport::Filters() const
{
    reports::TReportFilters f;
    // Both dates are checked before any value is read, so a bad date throws before the filters are
    // built; edits that do not exist are skipped.
    for (TDateEdit *e : {eDatefrom, eDateto}) {
        if (e && !e->HasValidText())
            throw EListError(QStringLiteral("\"%1\" не е валидна дата!").arg(e->Text()));
    }
    if (eDatefrom)
        f.From = eDatefrom->Date();
    if (eDateto)
        f.To = eDateto->Date();
    if (cbClient) {
        f.ClientId = cbClient->KeyValue();
        f.ClientName = cbClient->Text();
    }
    if (cbKarvonel) {
        f.KarvonelId = cbKarvonel->KeyValue();
        f.KarvonelName = cbKarvonel->Text();
    }
    if (cbPaymentType) {
        // UsePaymentType is true whenever the box exists, even with empty text; UseChargeType
        // below follows the same rule.
        f.UsePaymentType = true;
        f.PaymentType = cbPaymentType->currentText();
    }
    if (cbChargeType) {
        f.UseChargeType = true;
        f.ChargeTypeId = cbChargeType->KeyValue();
        f.ChargeTypeName = cbChargeType->Text();
    }
    return f;
}

void TfrmBaseGridReport::SetPeriod(const reports::DatePeriod &Period)
{
    // Only the date edits that exist are set; without a period filter this does nothing.
    if (eDatefrom)
        eDatefrom->SetDate(Period.From);
    if (eDateto)
        eDateto->SetDate(Period.To);
}

void TfrmBaseGridReport::QuickPeriodClick(QuickPeriodKind Kind)
{
    // The dates come from reports::QuickPeriod for the kind and Clock::today(), and the refresh
    // then runs inside Run so its errors are shown.
    SetPeriod(reports::QuickPeriod(Kind, Clock::today()));
    Run([this] { RefreshReport(); });
}

// --- print, columns, export ---

void TfrmBaseGridReport::actnPrintExecute()
{
    // The print takes the window title as its heading.
    PreviewGridPrint(Grid->PrintData(windowTitle()), this, false);
}

void TfrmBaseGridReport::actnColumnsExecute()
{
    TdlgListChoose dlg(this);
    dlg.setWindowTitle(QStringLiteral("Избор на колони за визуализация"));
    dlg.ShowAllNone(true);
    dlg.SetAllowDrag(false);
    TDataSetModel *m = Grid->Model();
    // Every column is listed with its current visibility, and its index is stored as the item's
    // object and read back with ItemObject.
    for (int c = 0; c < m->ColumnCount(); ++c)
        dlg.AddItem(m->ColumnTitle(c), Grid->ColumnVisible(c), c);
    // On cancel, column visibility is left unchanged.
    if (!RunColumnChooser(dlg))
        return;
    for (int i = 0; i < dlg.Count(); ++i)
        Grid->SetColumnVisible(dlg.ItemObject(i).toInt(), dlg.Checked(i));
}

QString TfrmBaseGridReport::ExportFolder()
{
    const QString folder = CsvReportsFolder();
    // If CsvReportsFolder is not an existing directory, the program's folder is used instead.
    if (QFileInfo(folder).isDir())
        return folder;
    return QCoreApplication::applicationDirPath();
}

QString TfrmBaseGridReport::UseReportCurrency(const reports::TReportFilters &Filters)
{
    // Currency follows the filters' period. The first title seen for each national column is kept
    // in FNationalTitles, so later calls build from that title and not from one already renamed.
    Currency = reports::ReportCurrency(Filters.From, Filters.To);
    for (int c = 0; c < Grid->Model()->ColumnCount(); ++c) {
        TGridColumn &column = Grid->Column(c);
        if (!NationalFields.contains(column.FieldName))
            continue;
        if (!FNationalTitles.contains(column.FieldName))
            FNationalTitles.insert(column.FieldName, column.Title);
        column.Title = reports::NationalTitle(FNationalTitles.value(column.FieldName), Currency);
    }
    // The grid is notified once, after all titles have changed.
    Grid->ColumnsChanged();
    FCaptionNote = reports::CurrencyCaptionNote(Currency);
    return FCaptionNote;
}

void TfrmBaseGridReport::AddNationalFields(TDataSet &DataSet, const QStringList &Fields, const QString &DateField)
{
    for (const QString &name : Fields) {
        // Each NAME gets a Float calculated field NAME_D, registered in NationalFields.
        DataSet.AddCalcField(name + QStringLiteral("_D"), TFieldType::Float);
        NationalFields.insert(name + QStringLiteral("_D"));
    }
    // The previous handler is chained and runs after these conversions, so several calls stack.
    // The lambda reads Currency at calculation time, so a new currency shows once the rows are
    // recalculated.
    auto previous = DataSet.OnCalcFields;
    DataSet.OnCalcFields = [this, Fields, DateField, previous](TDataSet &ds) {
        const TField *date = ds.FindField(DateField);
        // A missing date field passes a null QDate to Convert; a missing source field leaves its
        // "_D" value unset.
        const QDate day = date ? date->Value().toDate() : QDate();
        for (const QString &name : Fields) {
            const TField *from = ds.FindField(name);
            if (from)
                ds.FieldByName(name + QStringLiteral("_D")).SetValue(Currency.Convert(from->Value(), day));
        }
        if (previous)
            previous(ds);
    };
}

void TfrmBaseGridReport::btnExcelExportClick()
{
    // National amounts carry their currency's code in the export's titles.
    QList<QPair<int, QString>> shown;
    // shown keeps each national column's on-screen title so it can be restored. If
    // UseReportCurrency never ran, the current title stands in as the base title.
    for (int c = 0; c < Grid->Model()->ColumnCount(); ++c) {
        TGridColumn &column = Grid->Column(c);
        if (!NationalFields.contains(column.FieldName))
            continue;
        shown.append({c, column.Title});
        column.Title = reports::NationalCsvTitle(FNationalTitles.value(column.FieldName, column.Title), Currency);
    }
    if (!shown.isEmpty())
        Grid->ColumnsChanged();
    QString text;
    // On failure the screen titles are restored before the rethrow, so the grid is not left with
    // the export titles.
    try {
        text = GridToCsv(Grid);
    } catch (...) {
        for (const auto &[c, title] : shown)
            Grid->Column(c).Title = title;
        Grid->ColumnsChanged();
        throw;
    }
    // The titles are restored before the save dialog, so the grid shows its usual titles while the
    // user picks a file; text already holds the export.
    for (const auto &[c, title] : shown)
        Grid->Column(c).Title = title;
    if (!shown.isEmpty())
        Grid->ColumnsChanged();
    QString caption = windowTitle();
    // When the caption ends with the currency note, the note is cut off, so the file name comes
    // from the title alone.
    if (!FCaptionNote.isEmpty() && caption.endsWith(FCaptionNote))
        caption.chop(FCaptionNote.size());
    const QString folder = ExportFolder();
    sfd->setDirectory(folder);
    sfd->selectFile(QDir(folder).filePath(reports::ReportExportFileName(caption)));
    const QString path = RunSaveDialog(*sfd);
    // If the dialog is cancelled, nothing is written and the CSV text is discarded.
    if (path.isEmpty())
        return;
    WriteCsvFile(path, text);  // its message when the file cannot be written
    // The question is asked only after WriteCsvFile returns; if it throws, Run shows the error and
    // no question appears.
    if (CyrMessageDlg(QStringLiteral("Справката е експортирана. Желаете ли да отворите файла в excel?"),
                      mtInformation, {mbYes, mbNo}) == mrYes)
        OpenExportedFile(path);
}
