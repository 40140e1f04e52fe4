/*
 * Builds the widgets the document lists share and the base form's behaviour around them. The free
 * functions in orders create controls parented to the given widget (notes panel, export button,
 * bottom strip with tabs, counter and colour legend, period and country filters) and return plain
 * structs of pointers, which descendant forms store in TfrmDocListBase's members. The base class
 * places the export button beside print, sets the notes panel's first visibility, turns request
 * statuses into row colours, and refreshes on first show or when a command needs the first tab.
 */
#include "orders/doc_list_parts.h"

#include "framework/forms/formutils.h"
#include "framework/data/dataset.h"
#include "framework/lists/data_grid.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "orders/request_list_rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace orders {

TNotesPanel AddNotesPanel(QWidget *pnlComments, QSplitter *splitter)
{
    TNotesPanel p;
    // Precondition: pnlComments already has a QVBoxLayout, because its layout is cast to that type
    // without a check.
    auto *comments = static_cast<QVBoxLayout *>(pnlComments->layout());
    p.label = new QLabel(QStringLiteral(" Бележки"), pnlComments);
    p.label->setObjectName(QStringLiteral("lblComments"));
    QFont bold = p.label->font();
    bold.setBold(true);
    p.label->setFont(bold);
    p.memo = new QPlainTextEdit(pnlComments);
    p.memo->setObjectName(QStringLiteral("mmoComments"));
    p.memo->setReadOnly(true);
    comments->addWidget(p.label);
    // The memo takes all the stretch, so the label keeps its own height.
    comments->addWidget(p.memo, 1);
    pnlComments->setMinimumHeight(60);
    // Gives the splitter's two panes 440 and 80 pixels to start with.
    splitter->setSizes({440, 80});
    return p;
}

QToolButton *MakeExportButton(QWidget *toolbar)
{
    auto *b = new QToolButton(toolbar);
    b->setObjectName(QStringLiteral("btnExcelExport"));
    b->setText(QStringLiteral("Експорт"));
    b->setToolTip(QStringLiteral("Експорт към Excel"));
    b->setIcon(toolbar->style()->standardIcon(QStyle::SP_DialogSaveButton));
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setFocusPolicy(Qt::NoFocus);
    b->adjustSize();
    b->setFixedHeight(30);
    // Fixed at 30 pixels high and moved 3 pixels down; its place in the toolbar comes from
    // LayoutToolbar.
    b->move(0, 3);
    return b;
}

TDocListStrip AddDocListStrip(QWidget *form, const QStringList &tabs)
{
    TDocListStrip s;
    auto *bottom = new QWidget(form);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *bl = new QHBoxLayout(bottom);
    bl->setContentsMargins(4, 0, 6, 2);
    s.tabs = new QTabBar(bottom);
    s.tabs->setObjectName(QStringLiteral("tsDocuments"));
    s.tabs->setShape(QTabBar::RoundedSouth);
    s.tabs->setDrawBase(false);
    for (const QString &t : tabs)
        s.tabs->addTab(t);
    s.counter = new QLabel(bottom);
    s.counter->setObjectName(QStringLiteral("lblStatus"));
    bl->addWidget(s.tabs);
    bl->addStretch(1);
    bl->addWidget(s.counter);
    bl->addSpacing(12);
    s.legend = new QLabel(QStringLiteral("Легенда"), bottom);
    s.legend->setObjectName(QStringLiteral("lblLegend"));
    QPalette grey = s.legend->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    s.legend->setPalette(grey);
    bl->addWidget(s.legend);
    // Swatch colours are blended from the palette, so the legend follows the theme: the waiting
    // one from the button face and white, the others from the base colour with a pure hue, by the
    // factor given to BlendColor.
    const QColor window = form->palette().color(QPalette::Base);
    const QColor face = form->palette().color(QPalette::Button);
    const struct {
        const char *hint;
        QColor colour;
    } legend[] = {
        {"Чакащи", BlendColor(face, Qt::white, 0.5)},
        {"Приключени", BlendColor(window, QColor(0x00, 0x80, 0x00), 0.5)},
        {"Разлика в навло на клиент", BlendColor(window, QColor(0xFF, 0x00, 0x00), 0.3)},
        {"Разлика в навло на превозвача", BlendColor(window, QColor(0x00, 0x00, 0xFF), 0.3)},
        {"Разлика в навло на клиент и превозвач", BlendColor(window, QColor(0xFF, 0xFF, 0x00), 0.3)},
    };
    // Each swatch is a framed 18x14 label whose palette Window colour paints it because
    // autoFillBackground is on; its hint becomes the tooltip.
    for (const auto &l : legend) {
        auto *swatch = new QLabel(bottom);
        swatch->setFixedSize(18, 14);
        swatch->setFrameShape(QFrame::Box);
        swatch->setToolTip(QString::fromUtf8(l.hint));
        swatch->setAutoFillBackground(true);
        QPalette p = swatch->palette();
        p.setColor(QPalette::Window, l.colour);
        swatch->setPalette(p);
        s.swatches << swatch;
        bl->addWidget(swatch);
    }
    // Precondition: the form's layout is a QVBoxLayout; the strip goes after everything already
    // added.
    static_cast<QVBoxLayout *>(form->layout())->addWidget(bottom);
    return s;
}

QString AskCsvSaveName(QWidget *parent, const QString &Proposed)
{
    // The program's folder when "CSV_REPORTS" could not be made.
    QString proposed = Proposed;
    // When the proposed folder is missing, the dialog opens in the program's folder with the same
    // file name, e.g. a missing CSV_REPORTS/Сделки-1.csv becomes Сделки-1.csv beside the
    // executable.
    if (!QFileInfo(QFileInfo(Proposed).absolutePath()).isDir())
        proposed = QDir(QCoreApplication::applicationDirPath()).filePath(QFileInfo(Proposed).fileName());
    QFileDialog dlg(parent, QStringLiteral("Път и име на файла за запис"), proposed,
                    QStringLiteral("Excel файл (CSV) (*.csv);;Всички файлове (*.*)"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // A typed name without an extension gets .CSV appended.
    dlg.setDefaultSuffix(QStringLiteral("CSV"));
    dlg.selectFile(proposed);
    // A cancel or an empty selection returns an empty string, which callers take as giving up.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}

QPushButton *FilterButton(QWidget *panel, const char *name, const char *text)
{
    auto *b = new QPushButton(QString::fromUtf8(text), panel);
    b->setObjectName(QLatin1String(name));
    // With autoDefault off, the button does not become the default button of a dialog the panel
    // sits in.
    b->setAutoDefault(false);
    return b;
}

TLookupComboBox *FilterLookup(QWidget *panel, const char *name, TDataSet &list, const char *fields, int width)
{
    auto *cb = new TLookupComboBox(panel);
    cb->setObjectName(QLatin1String(name));
    cb->SetListSource(&list);
    cb->SetListFields(QLatin1String(fields));
    cb->setMinimumWidth(width);
    return cb;
}

TPeriodFilters AddPeriodFilters(QWidget *panel, TDataSet &countries)
{
    TPeriodFilters f;
    f.from = new TDateEdit(panel);
    f.from->setObjectName(QStringLiteral("eDatefrom"));
    f.to = new TDateEdit(panel);
    f.to->setObjectName(QStringLiteral("eDateto"));
    f.from->setMinimumWidth(105);
    f.to->setMinimumWidth(105);
    f.today = FilterButton(panel, "btnToday", "За днес");
    f.yesterday = FilterButton(panel, "btnYesterday", "За вчера");
    f.week = FilterButton(panel, "btnThisWeek", "За текущата седмица");
    f.month = FilterButton(panel, "btnThisMonth", "За текущия месец");
    // Both country boxes read the one countries dataset and show its CODE.
    f.countryFrom = FilterLookup(panel, "cbCountryFrom", countries, "CODE", 70);
    f.countryTo = FilterLookup(panel, "cbCountryTo", countries, "CODE", 70);
    return f;
}

}  // namespace orders

// ---------------------------------------------------------------------------

QColor TfrmDocListBase::StatusColor(const QVariant &status) const
{
    // An unknown status gives no tint, and the invalid QColor then leaves the grid's own
    // background; otherwise the tint is blended into the grid's base colour by its factor.
    const auto tint = RequestStatusTint(status);
    if (!tint)
        return QColor();
    return BlendColor(Grid->palette().color(QPalette::Base), tint->tint, tint->f);
}

void TfrmDocListBase::LayoutToolbar()
{
    // The base lays the toolbar out first; the export button is then inserted after print and
    // shown only when CanPrint, and a list without the button is left as it is.
    TIBGridForm::LayoutToolbar();
    // Export beside print, for administrators.
    if (btnExcelExport) {
        btnExcelExport->setVisible(CanPrint);
        ToolbarLayout.InsertButtonAfter(btnPrint, btnExcelExport);
    }
}

void TfrmDocListBase::LoadPlacement()
{
    // The notes are shown unless the user hid them.
    const bool stored = HasSettings() && !Settings()->ReadString(QStringLiteral("ShowCommentPanel"), QString()).isEmpty();
    TIBGridForm::LoadPlacement();
    if (!stored)
        btnCommentPanel->setChecked(true);
}

void TfrmDocListBase::FirstShow()
{
    TIBGridForm::FirstShow();
    // Loads the list right after the base's first show.
    actnRefreshExecute();
}

void TfrmDocListBase::ShowAllForCommand()
{
    // Already on the first tab with an open dataset: nothing to do.
    if (tsDocuments->currentIndex() == 0 && DataSet() && DataSet()->Active())
        return;
    // Signals are blocked while switching, so listeners of the tab change do not react and only
    // the refresh below loads the list.
    tsDocuments->blockSignals(true);
    tsDocuments->setCurrentIndex(0);
    tsDocuments->blockSignals(false);
    actnRefreshExecute();
}

