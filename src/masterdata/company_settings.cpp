/*
 * Reads, checks and writes the company settings. LoadCompanySettings takes the company's own data
 * from the optional settings store, and everything else from the database configuration, with
 * defaults. CheckCompanySettings returns the first failing field together with its page and
 * message. StoreCompanySettings writes all the editable values in one unit. The message texts and
 * currency labels are shared with the settings dialog.
 */
#include "masterdata/company_settings.h"

#include "framework/data/basedm.h"
#include "framework/settings/settings.h"
#include "framework/text/formats.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

const QString InvalidVatText = QStringLiteral("Невалидна данъчна ставка !");
const QString MissingFileText = QStringLiteral(
    "Въведеният файл не съществува!\r\nЗа да сте сигурни, че въвеждате правилно използвайте бутона (...)");

TCompanySettings LoadCompanySettings(TBaseDM &dm, TSettings *store)
{
    TCompanySettings s;
    // The company data is read from the store's "clientinfo\" keys. It stays empty when no store
    // is given.
    if (store) {
        const auto read = [store](const char *key) {
            return store->ReadString(QStringLiteral("clientinfo\\") + QLatin1String(key), QString());
        };
        s.Company = read("company");
        s.Site = read("site");
        s.Address = read("address");
        s.City = read("city");
        s.CompanyEn = read("company_en");
        s.AddressEn = read("address_en");
        s.CityEn = read("city_en");
        s.VatNum = read("vat_num");
        s.Bulstat = read("bulstat");
    }
    // key reads a configuration value, and def is returned when no value is stored.
    const auto key = [&dm](const char *name, const QString &def = QString()) {
        return dm.GetConfigValue(QLatin1String(name), def);
    };
    s.Manager = key("COMPANY_MGR");
    s.Ceo = key("COMPANY_CEO");
    s.PostCode = key("COMPANY_POST_CODE");
    s.Info = key("COMPANY_INFO");
    s.ConfTitle = key("CONF_TITLE", QStringLiteral("Потвърждение №"));
    s.ConfTitleEn = key("CONF_TITLE_EN", QStringLiteral("Confirmation No."));
    s.ConfBegin = key("CONF_BEGIN_TEXT", QStringLiteral("Потвърждаваме изпълнението на автомобилен превоз както следва:"));
    s.ConfBeginEn = key("CONF_BEGIN_TEXT_EN", QStringLiteral("We confirm the following loading order:"));
    s.RfqTitle = key("RFQ_TITLE", QStringLiteral("ЗАЯВКА-ДОГОВОР №"));
    s.RfqTitleEn = key("RFQ_TITLE_EN", QStringLiteral("CONTRACT APPLICATION No."));
    s.RfqBegin = key("RFQ_BEGIN_TEXT", QStringLiteral("С настоящата заявка-договор, Ви възлагаме извършването на "
                                                      "автомобилен транспорт, както следва:"));
    s.RfqBeginEn = key("RFQ_BEGIN_TEXT_EN");
    s.Logo = key("LOGO_FILE");
    s.Logo2 = key("LOGO2_FILE");
    s.LogoEn = key("LOGO_FILE_EN");
    s.Logo2En = key("LOGO2_FILE_EN");
    // An unset key counts as "1", so emailing is on unless some other value is stored.
    s.AskToEmail = key("DOC_ASK_TO_EMAIL", QStringLiteral("1")) == QLatin1String("1");
    s.Vat = key("BG_VAT");
    s.RfqPhones = key("RFQ_PHONES");
    s.Commission = key("KARVONEL_COMMISION", QStringLiteral("26"));
    s.Commission2 = key("KARVONEL_COMMISION2", QStringLiteral("30"));
    s.DualDisplayEnd = DualDisplayEndFromText(dm.GetConfigValue(QLatin1String(kDualDisplayEndKey)));
    return s;
}

// Accepts an optional sign, digits with an optional point and decimals, or a point followed by
// digits, with surrounding blanks allowed. Texts longer than 10 characters are rejected. Examples:
// "20", " 9.5 " and ".5" pass, while "1.2.3" and "" fail.
bool IsValidVatRate(const QString &text)
{
    if (text.isEmpty() || text.size() > 10)
        return false;
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    return number.match(text).hasMatch();
}

// A blank text is valid. Otherwise the trimmed text must name an existing file, and a folder
// fails.
bool FileFieldIsValid(const QString &text)
{
    return text.trimmed().isEmpty() || QFileInfo(text.trimmed()).isFile();
}

// Text that does not parse counts as 0, and numbers are clamped to 0..100. For example, "150"
// gives 100 and "-3" gives 0, both formatted by FormatFloat.
QString ClampCommission(const QString &text)
{
    const std::optional<double> n = ParseNumber(text.trimmed());
    const double value = n ? std::clamp(*n, 0.0, 100.0) : 0.0;
    return FormatFloat(value);
}

// The checks run in a fixed order: postal code, info, VAT, dual-display date, logos. Only the
// first failure is returned.
std::optional<TSettingsFailure> CheckCompanySettings(const TCompanySettings &s)
{
    if (s.PostCode.trimmed().isEmpty())
        return TSettingsFailure{QStringLiteral("Полето \"Пощ. код\" трябва да бъде попълнено !"),
                                TSettingsField::PostCode, TSettingsPage::Company};
    if (s.Info.trimmed().isEmpty())
        return TSettingsFailure{QStringLiteral("Полето \"Доп. инф.\" трябва да бъде попълнено !"),
                                TSettingsField::Info, TSettingsPage::Company};
    if (s.Vat.trimmed().isEmpty())
        return TSettingsFailure{QStringLiteral("Полето \"ДДС ставка\" трябва да бъде попълнено!"),
                                TSettingsField::Vat, TSettingsPage::Settings};
    if (!IsValidVatRate(s.Vat))
        return TSettingsFailure{InvalidVatText, TSettingsField::Vat, TSettingsPage::Settings};
    if (!s.DualDisplayEnd.isValid())
        return TSettingsFailure{QStringLiteral("Полето \"Двойно показване в лева до\" трябва да съдържа дата!"),
                                TSettingsField::DualDisplayEnd, TSettingsPage::Settings};
    // The dual display cannot end before the changeover day. Ending on that day itself passes.
    if (s.DualDisplayEnd < EuroChangeoverDate())
        return TSettingsFailure{
            QStringLiteral("Краят на двойното показване в лева (%1) не може да бъде преди смяната на "
                           "националната валута (%2)!")
                .arg(s.DualDisplayEnd.toString(QStringLiteral("dd.MM.yyyy")),
                     EuroChangeoverDate().toString(QStringLiteral("dd.MM.yyyy"))),
            TSettingsField::DualDisplayEnd, TSettingsPage::Settings};
    const std::pair<const QString *, TSettingsField> logos[] = {{&s.Logo, TSettingsField::Logo},
                                                                {&s.Logo2, TSettingsField::Logo2},
                                                                {&s.LogoEn, TSettingsField::LogoEn},
                                                                {&s.Logo2En, TSettingsField::Logo2En}};
    // A missing logo file is a warning, marked by the last argument, unlike the errors above it.
    for (const auto &[text, field] : logos)
        if (!FileFieldIsValid(*text))
            return TSettingsFailure{MissingFileText, field, TSettingsPage::Documents, true};
    return std::nullopt;
}

void StoreCompanySettings(TBaseDM &dm, const TCompanySettings &s)
{
    // Every write goes into one unit, so the settings are stored together.
    dm.RunInUnit([&] {
        const auto put = [&dm](const char *name, const QString &value) { dm.SetConfigValue(QLatin1String(name), value); };
        put("COMPANY_POST_CODE", s.PostCode);
        put("COMPANY_INFO", s.Info);
        // The VAT, phones and logo paths are stored trimmed. The titles and opening texts are
        // stored as typed.
        put("BG_VAT", s.Vat.trimmed());
        put("RFQ_PHONES", s.RfqPhones.trimmed());
        put("LOGO_FILE", s.Logo.trimmed());
        put("LOGO2_FILE", s.Logo2.trimmed());
        put("LOGO_FILE_EN", s.LogoEn.trimmed());
        put("LOGO2_FILE_EN", s.Logo2En.trimmed());
        put("CONF_TITLE", s.ConfTitle);
        put("CONF_TITLE_EN", s.ConfTitleEn);
        put("RFQ_TITLE", s.RfqTitle);
        put("RFQ_TITLE_EN", s.RfqTitleEn);
        put("CONF_BEGIN_TEXT", s.ConfBegin);
        put("CONF_BEGIN_TEXT_EN", s.ConfBeginEn);
        put("RFQ_BEGIN_TEXT", s.RfqBegin);
        put("RFQ_BEGIN_TEXT_EN", s.RfqBeginEn);
        put("KARVONEL_COMMISION", ClampCommission(s.Commission));
        put("KARVONEL_COMMISION2", ClampCommission(s.Commission2));
        put("DOC_ASK_TO_EMAIL", s.AskToEmail ? QStringLiteral("1") : QStringLiteral("0"));
        // The date is stored in ISO form, yyyy-MM-dd.
        put(kDualDisplayEndKey, s.DualDisplayEnd.toString(QStringLiteral("yyyy-MM-dd")));
    });
}

QString NationalCurrencyTodayText(const QDate &today)
{
    const TNationalCurrency c = NationalCurrency(today);
    return QStringLiteral("Национална валута днес: %1 (%2)").arg(c.code, c.nameBG);
}

QString CurrencyChangeoverText()
{
    const QDate day = EuroChangeoverDate();
    // The currency of the day before the changeover is the old one, and that of the changeover day
    // is the new one.
    const QString before = NationalCurrency(day.addDays(-1)).code, after = NationalCurrency(day).code;
    return QStringLiteral("Смяна: %1 %2 → %3, 1 %3 = %4 %2")
        .arg(day.toString(QStringLiteral("dd.MM.yyyy")), before, after, FormatFloat(kEuroFixedRate));
}
