#pragma once
// The company's own settings as the settings dialog edits them: the
// company's data from the settings store (read only), its postal code and
// additional information, the titles and opening texts of the confirmation
// and the request documents, the logo pictures, the e-mail question, the
// VAT rate, the phones of the request, the two commissions and the last day
// of the dual display of leva, kept as configuration keys of the database;
// the national currency of today and the changeover, shown read only. Loading with the defaults, the checks
// of OK in their order, storing all in one unit. Nothing here shows a window.

#include "framework/text/national_currency.h"

#include <QDate>
#include <QString>

#include <optional>

class TBaseDM;
class TSettings;

struct TCompanySettings
{
    // From the settings store ("clientinfo\..."), never stored here.
    QString Company, Site, Address, City, CompanyEn, AddressEn, CityEn;
    QString Manager, Ceo, VatNum, Bulstat;  // the hidden company fields
    // Configuration keys.
    QString PostCode, Info;                                   // COMPANY_POST_CODE, COMPANY_INFO
    QString ConfTitle, ConfTitleEn, ConfBegin, ConfBeginEn;   // CONF_...
    QString RfqTitle, RfqTitleEn, RfqBegin, RfqBeginEn;       // RFQ_...
    QString Logo, Logo2, LogoEn, Logo2En;                     // LOGO_FILE ...
    bool AskToEmail = true;                                   // DOC_ASK_TO_EMAIL
    QString Vat;                                              // BG_VAT
    QString RfqPhones;                                        // RFQ_PHONES
    QString Commission, Commission2;                          // KARVONEL_COMMISION, KARVONEL_COMMISION2
    QDate DualDisplayEnd = DefaultDualDisplayEnd();           // kDualDisplayEndKey; invalid: not a date
};

// The dialog's pages.
enum class TSettingsPage { Company = 0, Documents = 1, Settings = 2 };

// The fields a check can point at.
enum class TSettingsField { PostCode, Info, Vat, Logo, Logo2, LogoEn, Logo2En, DualDisplayEnd };

struct TSettingsFailure
{
    QString Message;
    TSettingsField Field;
    TSettingsPage Page;
    bool Warning = false;  // a warning, not an error
};

// "Невалидна данъчна ставка !"
extern const QString InvalidVatText;
// "Въведеният файл не съществува!\r\nЗа да сте сигурни, ..."
extern const QString MissingFileText;

// Loads the values; store may be null (then the company fields stay empty).
TCompanySettings LoadCompanySettings(TBaseDM &dm, TSettings *store);

// The checks of OK in order: the postal code, the additional information,
// the VAT rate given, the VAT rate valid, the end of the dual display a date
// not before the changeover, then every logo file that is named must exist.
// The first failure, or nothing.
std::optional<TSettingsFailure> CheckCompanySettings(const TCompanySettings &s);

// Stores every configuration key of the dialog in one unit (all or none).
void StoreCompanySettings(TBaseDM &dm, const TCompanySettings &s);

// A commission as stored: empty counts as 0, limited to 0..100, written as
// the number's text ("150" gives "100", "" gives "0", "12.5" stays).
QString ClampCommission(const QString &text);

// The VAT rate: not empty, at most 10 characters, a number with the decimal
// point.
bool IsValidVatRate(const QString &text);

// A file field that is not blank names an existing file.
bool FileFieldIsValid(const QString &text);

// What the settings show of the national currency, in the rule's words:
//   "Национална валута днес: EUR (евро)"
//   "Смяна: 01.01.2026 BGN → EUR, 1 EUR = 1.95583 BGN"
QString NationalCurrencyTodayText(const QDate &today);
QString CurrencyChangeoverText();
