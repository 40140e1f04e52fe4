/*
 * Lets the user pick a central-bank reference-rate file and a date, reads the file into FFile,
 * shows that date's rates in grdRates, and on Запиши writes them. The constructor builds the
 * widgets and wires them up. Editing the path drops the cached file and clears the grid; editing
 * the date clears only the grid. LoadRates parses the date and calls ReadFile, which reuses FFile
 * while the path and modification time stay the same. ShowRates then fills the grid and FShown.
 * btnOkClick writes only FShown, and every change calls Clear, so what is written is what was last
 * shown.
 */
#include "masterdata/rates_import_form.h"

#include "framework/data/basedm.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/lists/date_edit.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/formats.h"
#include "framework/text/national_currency.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The first entry combines both extensions, so the dialog starts out listing CSV and XML files
// together; ";;" separates the entries as QFileDialog expects.
const QString TfrmRatesImport::FileFilter =
    QStringLiteral("Курсове на ЕЦБ (*.csv *.xml);;CSV файлове (*.csv);;XML файлове (*.xml);;Всички файлове (*)");

namespace {

// Fixed day.month.year text with zero-padded day and month, independent of the machine's locale.
QString ShownDate(const QDate &date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

// The wait cursor while a file is read.
struct WaitCursor
{
    // The constructor pushes the override cursor and the destructor pops it, so the cursor is
    // restored on every exit, including an exception.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Items lack Qt::ItemIsEditable, so cells are read-only. number right-aligns, dim paints with the
// palette's disabled text colour, and setItem makes the table the item's owner.
QTableWidgetItem *Cell(const QString &text, bool number = false, bool dim = false)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (dim)
        item->setForeground(QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    return item;
}

} // namespace

TfrmRatesImport::TfrmRatesImport(QWidget *owner, TBaseDM &dm) : TfrmYesNo(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmRatesImport"));
    setWindowTitle(QStringLiteral("Курсове от ЕЦБ"));
    SetBorderStyle(TBorderStyle::Sizeable);
    resize(640, 520);

    auto *outer = new QVBoxLayout(ClientArea());
    outer->setContentsMargins(8, 8, 8, 4);
    auto *top = new QGridLayout;
    eFile = new QLineEdit(ClientArea());
    eFile->setObjectName(QStringLiteral("eFile"));
    eFile->setPlaceholderText(QStringLiteral("eurofxref.csv, eurofxref-hist.xml ..."));
    btnFile = new QToolButton(ClientArea());
    btnFile->setObjectName(QStringLiteral("btnFile"));
    btnFile->setText(QStringLiteral("..."));
    btnFile->setToolTip(QStringLiteral("Избор на файла с курсовете"));
    eDate = new TDateEdit(ClientArea());
    eDate->setObjectName(QStringLiteral("eDate"));
    eDate->SetDate(Clock::today());
    btnLoad = new QPushButton(QStringLiteral("Зареди"), ClientArea());
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    // Keeps the button from becoming the default when it has focus, so Enter does not start a load
    // by itself.
    btnLoad->setAutoDefault(false);
    auto *fileLabel = new QLabel(QStringLiteral("Файл"), ClientArea());
    fileLabel->setBuddy(eFile);
    auto *dateLabel = new QLabel(QStringLiteral("Дата"), ClientArea());
    // The buddy is the date editor's inner line edit, so the label's shortcut lands where text can
    // be typed.
    dateLabel->setBuddy(eDate->LineEdit());
    top->addWidget(fileLabel, 0, 0);
    top->addWidget(eFile, 0, 1, 1, 3);
    top->addWidget(btnFile, 0, 4);
    top->addWidget(dateLabel, 1, 0);
    top->addWidget(eDate, 1, 1);
    top->addWidget(btnLoad, 1, 2);
    // Only column 3 stretches, so the file box (columns 1 to 3) takes the spare width while the
    // date box and the load button keep their size.
    top->setColumnStretch(3, 1);
    outer->addLayout(top);

    auto *hint = new QLabel(QStringLiteral("Файлът с еврови референтни курсове на Европейската централна банка: "
                                           "дневният или историческият, CSV или XML (разархивиран)."),
                            ClientArea());
    hint->setWordWrap(true);
    outer->addWidget(hint);

    grdRates = new QTableWidget(0, 4, ClientArea());
    grdRates->setObjectName(QStringLiteral("grdRates"));
    grdRates->setHorizontalHeaderLabels({QStringLiteral("Код"), QStringLiteral("Валута"),
                                         QStringLiteral("ЕЦБ: за 1 EUR"), RateCaption(Clock::today())});
    grdRates->verticalHeader()->hide();
    grdRates->verticalHeader()->setDefaultSectionSize(grdRates->fontMetrics().height() + 6);
    grdRates->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRates->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdRates->setColumnWidth(0, 60);
    grdRates->setColumnWidth(2, 130);
    grdRates->setColumnWidth(3, 150);
    outer->addWidget(grdRates, 1);

    pbRead = new QProgressBar(ClientArea());
    pbRead->setObjectName(QStringLiteral("pbRead"));
    // 0 to 100 matches the percent values the reading callback passes.
    pbRead->setRange(0, 100);
    pbRead->hide();
    outer->addWidget(pbRead);
    lblInfo = new QLabel(ClientArea());
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    outer->addWidget(lblInfo);

    btnOk->setText(QStringLiteral("Запиши"));
    // Stays disabled until ShowRates finds at least one rate.
    btnOk->setEnabled(false);
    btnCancel->setText(QStringLiteral("Затвори"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    setTabOrder(eFile, btnFile);
    setTabOrder(btnFile, eDate);
    setTabOrder(eDate, btnLoad);
    setTabOrder(btnLoad, grdRates);
    setTabOrder(grdRates, btnOk);
    setTabOrder(btnOk, btnCancel);

    // A new path makes the cached file useless, so FFile is reset and the next load reads the file
    // again.
    connect(eFile, &QLineEdit::textChanged, this, [this] {
        FFile.reset();
        Clear();
    });
    // Only the shown rates are cleared; FFile is kept, so another date of the same file needs no
    // new read.
    connect(eDate->LineEdit(), &QLineEdit::textChanged, this, [this] { Clear(); });
    connect(btnFile, &QToolButton::clicked, this, [this] {
        // Exceptions are caught inside the slot so they do not leave the signal handler;
        // HandleException reports them.
        try {
            ChooseFile();
        } catch (...) {
            HandleException(std::current_exception());
        }
    });
    connect(btnLoad, &QPushButton::clicked, this, [this] {
        try {
            LoadRates();
        } catch (...) {
            HandleException(std::current_exception());
        }
    });
    // FFile is still empty here, so Clear puts the initial instruction into lblInfo.
    Clear();
}

void TfrmRatesImport::FirstShow()
{
    TfrmYesNo::FirstShow();
    eFile->setFocus();
}

// Resets FShown, empties the grid and disables Запиши. The instruction text appears only while no
// file is cached; otherwise the label is emptied.
void TfrmRatesImport::Clear()
{
    FShown.reset();
    grdRates->setRowCount(0);
    btnOk->setEnabled(false);
    lblInfo->setText(FFile ? QString() : QStringLiteral("Изберете файла и датата и натиснете \"Зареди\"."));
}

QString TfrmRatesImport::AskRatesFile(const QString &folder)
{
    QFileDialog dialog(this, QStringLiteral("Файл с курсовете на ЕЦБ"), folder);
    // Qt's own dialog, in ExistingFile mode, so only a file that exists can be returned;
    // cancelling or selecting nothing yields an empty string.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(FileFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void TfrmRatesImport::ChooseFile()
{
    // Starts in the folder of the typed path; with an empty box it falls back to the saved
    // "Folder" setting when the form has settings.
    QString folder = eFile->text().trimmed().isEmpty() ? QString() : QFileInfo(eFile->text().trimmed()).absolutePath();
    if (folder.isEmpty() && HasSettings())
        folder = Settings()->ReadString(QStringLiteral("Folder"), QString());
    const QString file = AskRatesFile(folder);
    if (file.isEmpty())
        return;
    // Setting the text fires textChanged, which resets FFile and clears the grid before the new
    // folder is saved.
    eFile->setText(file);
    if (HasSettings())
        Settings()->WriteString(QStringLiteral("Folder"), QFileInfo(file).absolutePath());
}

void TfrmRatesImport::ReadFile(const QString &path)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    // The cache key is path plus modification time, so a file rewritten under the same name is
    // read again.
    if (FFile && FFilePath == path && FFileModified == modified)
        return;
    // FFile is reset before reading, so if the read throws no earlier file stays cached under the
    // new path.
    FFile.reset();
    WaitCursor wait;
    pbRead->setValue(0);
    pbRead->show();
    // Declared after the wait cursor, so it is destroyed first: on every exit, including a throw,
    // the bar is hidden and then the cursor restored.
    struct HideBar
    {
        QProgressBar *bar;
        ~HideBar() { bar->hide(); }
    } hide{pbRead};
    TEcbRates file = ReadEcbRatesFile(path, [this](int percent) {
        pbRead->setValue(percent);
        // repaint draws at once, because the read runs on the GUI thread without returning to the
        // event loop.
        pbRead->repaint();
    });
    // The file, path and time are stored only after ReadEcbRatesFile returned, so the three always
    // describe the same read.
    FFile = std::move(file);
    FFilePath = path;
    FFileModified = modified;
}

bool TfrmRatesImport::LoadRates()
{
    // Clears first, so a refused date or file leaves nothing shown and Запиши disabled.
    Clear();
    const QString typed = eDate->Text().trimmed();
    const QDate date = ParseDate(typed);
    if (!date.isValid()) {
        // An empty box asks for a date; any other unparsable text is quoted back in the error.
        CyrMessageDlg(typed.isEmpty() ? QStringLiteral("Изберете датата на курсовете!")
                                      : QStringLiteral("\"%1\" не е дата!").arg(typed),
                      mtError, {mbOK});
        eDate->LineEdit()->setFocus();
        return false;
    }
    try {
        ReadFile(eFile->text().trimmed());
        // ERatesRefused is answered here with its own text. Any other exception goes on to the
        // button slot's HandleException.
        ShowRates(RatesForDate(*FFile, date, ReadCurrencies(FDm)));
    } catch (const ERatesRefused &refused) {
        // Clear runs again so lblInfo matches FFile, which ReadFile may have reset.
        Clear();
        CyrMessageDlg(refused.text(), mtError, {mbOK});
        return false;
    }
    return true;
}

void TfrmRatesImport::ShowRates(const TRatesOfDate &rates)
{
    // The fourth column takes the caption that came with these rates, replacing the one set in the
    // constructor.
    grdRates->setHorizontalHeaderItem(3, new QTableWidgetItem(rates.RateCaption));
    grdRates->setRowCount(int(rates.Rows.size()));
    int missing = 0;
    for (int r = 0; r < int(rates.Rows.size()); ++r) {
        const TImportedRate &row = rates.Rows[r];
        grdRates->setItem(r, 0, Cell(row.Currency.Code));
        grdRates->setItem(r, 1, Cell(row.Currency.Name));
        // Fixed rows show a fixed-rate label instead of a number; rows with no bank rate leave the
        // cell empty.
        const QString ecb = row.Fixed ? QStringLiteral("фиксиран курс")
                                      : (row.EcbRate ? FormatFloat(*row.EcbRate) : QString());
        grdRates->setItem(r, 2, Cell(ecb, true));
        // A missing rate shows NoRateText, dimmed, and is counted. With 2 such rows among 30, the
        // info line ends with a count of 2 rates left unchanged.
        grdRates->setItem(r, 3, Cell(row.Rate ? FormatNumber(*row.Rate, 5) : NoRateText, true, !row.Rate));
        missing += !row.Rate;
    }
    // FShown keeps exactly what the grid shows; Запиши needs RateCount() above zero.
    FShown = rates;
    btnOk->setEnabled(rates.RateCount() > 0);
    // The info line gives the file name, its number of days with its first and last date, then the
    // chosen date, the caption and the rate count.
    QString info = QStringLiteral("Файл: %1, %2 дати от %3 до %4.")
                       .arg(QFileInfo(FFilePath).fileName())
                       .arg(FFile->Days.size())
                       .arg(ShownDate(FFile->First()), ShownDate(FFile->Last()));
    info += QStringLiteral(" Курсове към %1 (%2): %3").arg(ShownDate(rates.Date), rates.RateCaption).arg(rates.RateCount());
    if (missing)
        info += QStringLiteral("; без курс във файла: %1 (остават непроменени)").arg(missing);
    lblInfo->setText(info + QLatin1Char('.'));
}

void TfrmRatesImport::btnOkClick()
{
    // Nothing is written without shown rates, even if the handler is reached with the button
    // disabled.
    if (!FShown || FShown->RateCount() == 0)
        return;
    // Picks the phrase for documents from the changeover date on, or before it, depending on
    // whether the shown date's national currency is the euro.
    const QString side = NationalCurrency(FShown->Date).euro ? QStringLiteral("от %1 нататък") : QStringLiteral("преди %1");
    const QString question =
        QStringLiteral("Да се запишат ли курсовете на %1 валути към %2 (%3)?\r\n"
                       "Те ще се предлагат в документите с дата %4; запомнените досега курсове на тези валути "
                       "ще бъдат заменени.")
            .arg(FShown->RateCount())
            .arg(ShownDate(FShown->Date), FShown->RateCaption, side.arg(ShownDate(EuroChangeoverDate())));
    if (CyrMessageDlg(question, mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    try {
        // A failed write is reported and the dialog stays open; mrOk is set only after a
        // successful write.
        WriteImportedRates(FDm, *FShown);
    } catch (...) {
        HandleException(std::current_exception());
        return;
    }
    SetModalResult(mrOk);
}
