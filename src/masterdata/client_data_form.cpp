/*
 * Builds and runs the company settings dialog on three tabs: company data, printed-document texts
 * and logos, and commercial settings. The constructor creates every control, joins them into grid
 * rows and installs this form as the event filter on the logo and percentage fields. FirstShow
 * fills the controls through Load from LoadCompanySettings. OK reads them back through Values,
 * runs CheckCompanySettings and stores them through StoreCompanySettings. Leaving a filtered field
 * defers its check through AfterLeaving. FChecking is the shared flag that keeps the deferred
 * checks and the OK check from running inside each other's message boxes.
 */
#include "masterdata/client_data_form.h"

#include "framework/data/basedm.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/formutils.h"
#include "framework/lists/date_edit.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/formats.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Name and pattern entries alternate, split by '|', and a pattern list splits its patterns with
// ';'. qtFilters turns this into Qt's form.
const QString TfrmClientData::PictureFilter = QStringLiteral(
    "Метафайл (.emf)|*.emf|Картинка (.jpg,.bmp)|*.jpg;*.bmp|Поддържани формати (.emf, .jpg, .bmp)|*.jpg;*.bmp;*.emf");

namespace {

// "Name|patterns|Name|patterns" as Qt's filters ("Name (patterns)").
QStringList qtFilters(const QString &filter)
{
    // Example: "A|*.emf|B|*.jpg;*.bmp" splits into four parts and becomes "A (*.emf)" and "B
    // (*.jpg *.bmp)".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // The loop steps over name/pattern pairs, so a trailing name with no pattern after it is
    // dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                   QLatin1Char(')');
    return out;
}

}  // namespace

// Builds all three pages in order: company, documents, settings. ShowPage relies on this order,
// because it uses TSettingsPage's integer value as the tab index.
TfrmClientData::TfrmClientData(QWidget *owner, TBaseDM &dm) : TfrmYesNo(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmClientData"));
    setWindowTitle(QStringLiteral("Настройки"));
    SetPosition(TFormPosition::DesktopCenter);
    SetBorderStyle(TBorderStyle::Dialog);

    auto *outer = new QVBoxLayout(ClientArea());
    outer->setContentsMargins(8, 8, 8, 4);
    pcSettings = new QTabWidget(ClientArea());
    pcSettings->setObjectName(QStringLiteral("pcSettings"));
    outer->addWidget(pcSettings);

    // Read-only fields take the window colour as their base, so they look different from the
    // fields the user may edit. Every field gets the same minimum width.
    const auto edit = [this](QWidget *parent, const char *name, bool readOnly = false) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(readOnly);
        if (readOnly) {
            QPalette p = e->palette();
            p.setColor(QPalette::Base, p.color(QPalette::Window));
            e->setPalette(p);
        }
        e->setMinimumWidth(360);
        return e;
    };
    // Puts a buddy label in column 0 and the widget in column 1. An optional extra widget, such as
    // the "..." button, goes in column 2.
    const auto row = [](QGridLayout *g, int r, const QString &text, QWidget *w, QWidget *after = nullptr) {
        auto *l = new QLabel(text);
        l->setBuddy(w);
        g->addWidget(l, r, 0);
        g->addWidget(w, r, 1);
        if (after)
            g->addWidget(after, r, 2);
    };

    // --- The company ---
    auto *company = new QWidget;
    company->setObjectName(QStringLiteral("tsCompany"));
    auto *cg = new QGridLayout(company);
    eCompany = edit(company, "eCompany", true);
    eSite = edit(company, "eSite", true);
    eAddress = edit(company, "eAddress", true);
    eCity = edit(company, "eCity", true);
    eCompanyEn = edit(company, "eCompanyEn", true);
    eAddressEn = edit(company, "eAddressEn", true);
    eCityEn = edit(company, "eCityEn", true);
    ePostCode = edit(company, "ePostCode");
    eInfo = edit(company, "eInfo");
    int r = 0;
    row(cg, r++, QStringLiteral("Фирма"), eCompany);
    row(cg, r++, QStringLiteral("Сайт"), eSite);
    row(cg, r++, QStringLiteral("Адрес"), eAddress);
    row(cg, r++, QStringLiteral("Град"), eCity);
    row(cg, r++, QStringLiteral("Пощ. код"), ePostCode);
    row(cg, r++, QStringLiteral("Доп. инф."), eInfo);
    row(cg, r++, QStringLiteral("Company"), eCompanyEn);
    row(cg, r++, QStringLiteral("Address"), eAddressEn);
    row(cg, r++, QStringLiteral("City"), eCityEn);
    // The stretch row after the last field keeps the rows packed at the top of the tab.
    cg->setRowStretch(r, 1);
    pcSettings->addTab(company, QStringLiteral("Фирма"));

    // --- The printed documents ---
    auto *docs = new QWidget;
    docs->setObjectName(QStringLiteral("tsDocuments"));
    auto *dl = new QVBoxLayout(docs);
    // The object names come from the prefix. For example, "eConf" gives eConfTitle, eConfTitleEn,
    // eConfBegin and eConfBeginEn. The toLatin1 temporary lives until the edit call returns, and
    // setObjectName has already taken the name by then.
    const auto textsGroup = [&](const QString &title, QLineEdit *&t, QLineEdit *&tEn, QLineEdit *&b, QLineEdit *&bEn,
                                const char *prefix) {
        auto *box = new QGroupBox(title, docs);
        auto *g = new QGridLayout(box);
        const QString p = QLatin1String(prefix);
        t = edit(box, (p + QStringLiteral("Title")).toLatin1().constData());
        tEn = edit(box, (p + QStringLiteral("TitleEn")).toLatin1().constData());
        b = edit(box, (p + QStringLiteral("Begin")).toLatin1().constData());
        bEn = edit(box, (p + QStringLiteral("BeginEn")).toLatin1().constData());
        row(g, 0, QStringLiteral("Заглавие (БГ)"), t);
        row(g, 1, QStringLiteral("Загалавие (En)"), tEn);
        row(g, 2, QStringLiteral("Начало (БГ)"), b);
        row(g, 3, QStringLiteral("Начало (En)"), bEn);
        dl->addWidget(box);
    };
    textsGroup(QStringLiteral(" Договор - потвърждение "), eConfTitle, eConfTitleEn, eConfBegin, eConfBeginEn, "eConf");
    textsGroup(QStringLiteral(" Договор - заявка "), eRfqTitle, eRfqTitleEn, eRfqBegin, eRfqBeginEn, "eRfq");
    auto *logos = new QGridLayout;
    // field and button are references to the form's members, so each call fills the pair it was
    // given.
    const auto logoRow = [&](int at, const QString &text, QLineEdit *&field, QToolButton *&button, const char *name) {
        field = edit(docs, name);
        button = new QToolButton(docs);
        // The button's name drops the field name's first character: "eLogo" becomes "btnLogo".
        button->setObjectName(QStringLiteral("btn") + QLatin1String(name).mid(1));
        button->setText(QStringLiteral("..."));
        row(logos, at, text, field, button);
        QLineEdit *f = field;
        // An exception from the picture dialog goes to HandleException so it does not leave the Qt
        // slot.
        connect(button, &QToolButton::clicked, this, [this, f] {
            try {
                ChoosePicture(f);
            } catch (...) {
                HandleException(std::current_exception());
            }
        });
        // Leaving a logo field runs FileLeft through eventFilter.
        f->installEventFilter(this);
    };
    logoRow(0, QStringLiteral("Лого горе"), eLogo, btnLogo, "eLogo");
    logoRow(1, QStringLiteral("Лого долу"), eLogo2, btnLogo2, "eLogo2");
    logoRow(2, QStringLiteral("Лого горе (En)"), eLogoEn, btnLogoEn, "eLogoEn");
    logoRow(3, QStringLiteral("Лого долу (En)"), eLogo2En, btnLogo2En, "eLogo2En");
    dl->addLayout(logos);
    auto *size = new QLabel(QStringLiteral("Размери на картинките 190*26mm т.е. при 300dpi  2244*307px"), docs);
    size->setObjectName(QStringLiteral("lblPictureSize"));
    dl->addWidget(size);
    cbAskToEmail = new QCheckBox(QStringLiteral("Пращане по email"), docs);
    cbAskToEmail->setObjectName(QStringLiteral("cbAskToEmail"));
    dl->addWidget(cbAskToEmail);
    dl->addStretch(1);
    pcSettings->addTab(docs, QStringLiteral("Печатни Документи"));

    // --- The commercial settings ---
    auto *settings = new QWidget;
    settings->setObjectName(QStringLiteral("tsSettings"));
    auto *sg = new QGridLayout(settings);
    // A short field with its "%" right after it.
    const auto percent = [](QLineEdit *field) {
        auto *box = new QWidget(field->parentWidget());
        auto *l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        field->setParent(box);
        l->addWidget(field);
        l->addWidget(new QLabel(QStringLiteral("%"), box));
        l->addStretch(1);
        return box;
    };
    eVat = edit(settings, "eVat");
    eVat->setMaximumWidth(90);
    eVat->setMinimumWidth(60);
    // The validator lets through only digits and dots, so a text such as "1.2.3" can still be
    // typed. IsValidVatRate is what rejects it.
    eVat->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), eVat));
    eRfqPhones = edit(settings, "eRfqPhones");
    eCommission = edit(settings, "eCommission");
    eCommission2 = edit(settings, "eCommission2");
    for (QLineEdit *e : {eCommission, eCommission2}) {
        e->setMaximumWidth(90);
        e->setMinimumWidth(60);
    }
    // The buddy and the shown widget are passed separately. The label must point at the field
    // itself, while the grid cell holds the percent wrapper.
    const auto labelled = [sg](int at, const QString &text, QLineEdit *field, QWidget *shown) {
        auto *l = new QLabel(text);
        l->setBuddy(field);
        sg->addWidget(l, at, 0);
        sg->addWidget(shown, at, 1);
    };
    labelled(0, QStringLiteral("ДДС ставка"), eVat, percent(eVat));
    labelled(1, QStringLiteral("Телефони в заявката"), eRfqPhones, eRfqPhones);
    labelled(2, QStringLiteral("Комисион карвонели"), eCommission, percent(eCommission));
    labelled(3, QStringLiteral("% от това за камион "), eCommission2, percent(eCommission2));
    auto *national = new QGroupBox(QStringLiteral(" Национална валута "), settings);
    national->setObjectName(QStringLiteral("gbNationalCurrency"));
    auto *ng = new QGridLayout(national);
    lblNationalToday = new QLabel(national);
    lblNationalToday->setObjectName(QStringLiteral("lblNationalToday"));
    lblChangeover = new QLabel(national);
    lblChangeover->setObjectName(QStringLiteral("lblChangeover"));
    eDualDisplayEnd = new TDateEdit(national);
    eDualDisplayEnd->setObjectName(QStringLiteral("eDualDisplayEnd"));
    auto *dualLabel = new QLabel(QStringLiteral("Двойно показване в лева до"), national);
    dualLabel->setBuddy(eDualDisplayEnd->LineEdit());
    auto *dualHint = new QLabel(QStringLiteral("(фактурите от смяната до тази дата показват сумата и в лева)"), national);
    ng->addWidget(lblNationalToday, 0, 0, 1, 3);
    ng->addWidget(lblChangeover, 1, 0, 1, 3);
    ng->addWidget(dualLabel, 2, 0);
    ng->addWidget(eDualDisplayEnd, 2, 1);
    ng->addWidget(dualHint, 2, 2);
    ng->setColumnStretch(2, 1);
    sg->addWidget(national, 4, 0, 1, 2);
    sg->setColumnStretch(1, 1);
    sg->setRowStretch(5, 1);
    pcSettings->addTab(settings, QStringLiteral("Настройки"));
    // eventFilter sends a focus change on any of these three fields to VatLeft.
    for (QLineEdit *e : {eVat, eCommission, eCommission2})
        e->installEventFilter(this);

    // The company tab gets its own window title. Every other tab shows "Настройки".
    connect(pcSettings, &QTabWidget::currentChanged, this, [this](int page) {
        setWindowTitle(page == int(TSettingsPage::Company) ? QStringLiteral("Информация за потребител")
                                                          : QStringLiteral("Настройки"));
    });
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
}

// SetNumbersOnly runs after the base FirstShow and before Load, so the loaded commission texts
// enter fields that are already restricted.
void TfrmClientData::FirstShow()
{
    TfrmYesNo::FirstShow();
    SetNumbersOnly(eCommission);
    SetNumbersOnly(eCommission2);
    Load();
}

void TfrmClientData::Load()
{
    // When no application settings exist, a null store is passed. The read-only company fields
    // then stay empty.
    TSettings *store = AppSettingsExists() ? &AppSettings() : nullptr;
    const TCompanySettings s = LoadCompanySettings(FDm, store);
    eCompany->setText(s.Company);
    eSite->setText(s.Site);
    eAddress->setText(s.Address);
    eCity->setText(s.City);
    eCompanyEn->setText(s.CompanyEn);
    eAddressEn->setText(s.AddressEn);
    eCityEn->setText(s.CityEn);
    ePostCode->setText(s.PostCode);
    eInfo->setText(s.Info);
    eConfTitle->setText(s.ConfTitle);
    eConfTitleEn->setText(s.ConfTitleEn);
    eConfBegin->setText(s.ConfBegin);
    eConfBeginEn->setText(s.ConfBeginEn);
    eRfqTitle->setText(s.RfqTitle);
    eRfqTitleEn->setText(s.RfqTitleEn);
    eRfqBegin->setText(s.RfqBegin);
    eRfqBeginEn->setText(s.RfqBeginEn);
    eLogo->setText(s.Logo);
    eLogo2->setText(s.Logo2);
    eLogoEn->setText(s.LogoEn);
    eLogo2En->setText(s.Logo2En);
    cbAskToEmail->setChecked(s.AskToEmail);
    eVat->setText(s.Vat);
    eRfqPhones->setText(s.RfqPhones);
    eCommission->setText(s.Commission);
    eCommission2->setText(s.Commission2);
    // The two currency labels come from today's date and the changeover date, not from the stored
    // settings.
    lblNationalToday->setText(NationalCurrencyTodayText(Clock::today()));
    lblChangeover->setText(CurrencyChangeoverText());
    eDualDisplayEnd->SetDate(s.DualDisplayEnd);
}

TCompanySettings TfrmClientData::Values() const
{
    TCompanySettings s;
    s.Company = eCompany->text();
    s.PostCode = ePostCode->text();
    s.Info = eInfo->text();
    s.ConfTitle = eConfTitle->text();
    s.ConfTitleEn = eConfTitleEn->text();
    s.ConfBegin = eConfBegin->text();
    s.ConfBeginEn = eConfBeginEn->text();
    s.RfqTitle = eRfqTitle->text();
    s.RfqTitleEn = eRfqTitleEn->text();
    s.RfqBegin = eRfqBegin->text();
    s.RfqBeginEn = eRfqBeginEn->text();
    s.Logo = eLogo->text();
    s.Logo2 = eLogo2->text();
    s.LogoEn = eLogoEn->text();
    s.Logo2En = eLogo2En->text();
    s.AskToEmail = cbAskToEmail->isChecked();
    s.Vat = eVat->text();
    s.RfqPhones = eRfqPhones->text();
    s.Commission = eCommission->text();
    s.Commission2 = eCommission2->text();
    // The date is parsed from the editor's text. Text that does not parse is left for
    // CheckCompanySettings to report, as long as ParseDate returns an invalid date for it.
    s.DualDisplayEnd = ParseDate(eDualDisplayEnd->Text());
    return s;
}

void TfrmClientData::ShowPage(TSettingsPage page)
{
    pcSettings->setCurrentIndex(int(page));
}

// Returns null for any field without its own control. The caller then shows only the page.
QLineEdit *TfrmClientData::FieldOf(TSettingsField field) const
{
    switch (field) {
    case TSettingsField::PostCode: return ePostCode;
    case TSettingsField::Info: return eInfo;
    case TSettingsField::Vat: return eVat;
    case TSettingsField::Logo: return eLogo;
    case TSettingsField::Logo2: return eLogo2;
    case TSettingsField::LogoEn: return eLogoEn;
    case TSettingsField::Logo2En: return eLogo2En;
    case TSettingsField::DualDisplayEnd: return eDualDisplayEnd->LineEdit();
    }
    return nullptr;
}

// Nothing is stored while a check fails. The dialog stays open on the failing page with that field
// focused.
void TfrmClientData::btnOkClick()
{
    const TCompanySettings s = Values();
    if (const std::optional<TSettingsFailure> failure = CheckCompanySettings(s)) {
        // While the message box is open, FChecking is set. Any deferred field check that runs
        // meanwhile finds it set and returns, so it cannot show a second message.
        FChecking = true;
        CyrMessageDlg(failure->Message, failure->Warning ? mtWarning : mtError, {mbOK});
        FChecking = false;
        ShowPage(failure->Page);
        if (QLineEdit *f = FieldOf(failure->Field))
            f->setFocus();
        return;
    }
    try {
        StoreCompanySettings(FDm, s);
    } catch (...) {
        HandleException(std::current_exception());
        return;
    }
    SetModalResult(mrOk);
}

void TfrmClientData::AfterLeaving(std::function<void()> check)
{
    // Checked once the focus settled: Cancel, Esc and the close box close
    // the dialog without it.
    QTimer::singleShot(0, this, [this, check = std::move(check)] {
        // Skips the check when another check is running, the dialog is hidden, or a modal result
        // is already set because the dialog is closing.
        if (FChecking || !isVisible() || ModalResult() != 0)
            return;
        QWidget *now = QApplication::focusWidget();
        // Focus moving to Cancel or to another window means the user is leaving, not editing, so
        // no check runs.
        if (now == btnCancel || (now && now->window() != this))
            return;
        FChecking = true;
        // The guard clears FChecking even when check throws. Otherwise every later field check
        // would be skipped.
        struct Reset
        {
            bool &flag;
            ~Reset() { flag = false; }
        } reset{FChecking};
        check();
    });
}

bool TfrmClientData::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus lost because another window became active or a popup opened does not count as
        // leaving the field.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // Leaving eVat or either commission field runs the VAT check. Any other filtered line
            // edit, which here means a logo field, runs the file check.
            if (watched == eVat || watched == eCommission || watched == eCommission2)
                AfterLeaving([this] { VatLeft(); });
            else if (auto *field = qobject_cast<QLineEdit *>(watched))
                AfterLeaving([this, field] { FileLeft(field); });
        }
    }
    // The event is always passed on, so the field still receives its focus-out.
    return TfrmYesNo::eventFilter(watched, event);
}

void TfrmClientData::VatLeft()
{
    // A VAT text that fails the check brings the settings page forward and puts the focus back on
    // eVat.
    if (IsValidVatRate(eVat->text()))
        return;
    CyrMessageDlg(InvalidVatText, mtError, {mbOK});
    ShowPage(TSettingsPage::Settings);
    eVat->setFocus();
}

void TfrmClientData::FileLeft(QLineEdit *field)
{
    // A blank field or an existing file passes. Otherwise the text is cleared after the warning,
    // and the field keeps the focus.
    if (FileFieldIsValid(field->text()))
        return;
    CyrMessageDlg(MissingFileText, mtWarning, {mbOK});
    field->clear();
    field->setFocus();
}

QString TfrmClientData::AskPictureFile(const QString &folder)
{
    // The dialog is Qt's own, not the platform's, and accepts only an existing file.
    QFileDialog dialog(this, QString(), folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = qtFilters(PictureFilter);
    dialog.setNameFilters(filters);
    // Preselects the third filter, the one that lists all supported formats. value returns an
    // empty string when there are fewer filters.
    dialog.selectNameFilter(filters.value(2));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void TfrmClientData::ChoosePicture(QLineEdit *field)
{
    // The dialog opens in the application's folder. Cancelling leaves the field's text unchanged.
    const QString file = AskPictureFile(QCoreApplication::applicationDirPath());
    if (!file.isEmpty())
        field->setText(file);
}
