#pragma once
// The rules of the printed documents, as plain functions of their inputs: the
// computed columns of a load row and of a clause row, the variables a print
// derives from the document type, and the invoice's row and page counts. The
// report modules call them; nothing here touches a dataset or a widget.
//
//   TLoadPlace p{"Германия", "80331", "Мюнхен", "Str. 1", "рампа 3"};
//   PointText(p);            // "Германия, 80331, Мюнхен, Str. 1; рампа 3"
//   InvoiceRowCount(3, 4, 0, "1");   // 7: a long line takes two rows

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

#include <vector>

namespace documents {

enum class TLanguage { BG, EN };

// --- Computed columns of a load row ---

// LOAD_DATE_D: "от 05/03/2009     08:00ч до 06/03/2009     17:00ч     text".
struct TLoadDates
{
    QDate From, To;
    QTime TimeFrom, TimeTo;  // invalid: not set
    QString HourText;
};
QString LoadDateText(const TLoadDates &dates);

// LOAD_TYPE_D / LOAD_TYPE_EN_D: cargo, packages, dimensions, loading metres,
// volume, gross weight, CR LF, description.
struct TCargo
{
    QString CargoType;
    double Packages = 0;
    QString Dimensions;
    double LoadingMetres = 0;
    double Volume = 0;
    double GrossWeight = 0;
    QString Description;
};
QString LoadTypeText(const TCargo &cargo, TLanguage language);

// START_POINT_D / END_POINT_D: "country, post code, city, address; info".
struct TLoadPlace
{
    QString Country, PostCode, City, Address, Info;
};
QString PointText(const TLoadPlace &place);
// The same, or "ЧМР (CMR)" when every part is empty.
QString EndPointText(const TLoadPlace &place);

// LOAD_DOUANE_D / UNLOAD_DOUANE_D: the country, ", post code, city" when the
// city is set, ", address" when set; "----" when all is empty.
struct TCustoms
{
    QString Country;
    bool CitySet = false;
    QString PostCode, City, Address;
};
QString CustomsText(const TCustoms &customs);

// CLAUSE_INFO: "<b>3.1  <u>Title</u></b>  text" (minor number and title only
// when set). The marks are the only markup a printed value brings.
QString ClauseInfo(int majorNum, const QVariant &minorNum, const QString &title, const QString &text);

// --- Request and confirmation variables ---
int DocTypeVariable(int docType);                      // 100 prints as 0
QString AndTwo(int docType, TLanguage language);       // "и 2" / "e 2" for type 2
QString CmrText(int docType, TLanguage language);      // "CMR " / "CMR and "; empty for 100
int RequestRepType(int docType);                       // 100 for 100, else 1
int ConfirmationRepType(const QString &rfqDocType);    // 200 for "100", else 2
int LangId(TLanguage language);                        // 1 Bulgarian, 2 English
// The template pages a request prints: 1; 1, 2 for type 1; 1, 2, 3 for type 2.
std::vector<int> RequestPages(int docType);

// --- Issued invoice ---
// A line counts 2 row units when its text is longer than 44 characters.
int LineWeight(const QString &detailText);
// "yes" when the number of ticked checks is 2 or more.
QString ChecksText(int checks);
// The rows of the line table: the rule's count for count lines of weight b,
// never fewer than the lines themselves. A full page without two checks
// holds 46 units.
int InvoiceRowCount(int count, int weighted, int checks, const QString &docSize);
// The template pages: 1 two halves (original and copy), 2 full original,
// 3 one unmarked half, 4 and 5 unmarked full pages.
std::vector<int> InvoicePages(const QString &copyOnly, const QString &docSize, const QString &checks,
                              const QString &copies);

// --- Values in a template ---
// "<", ">", "&" and quotes escaped; CR LF (or a lone LF) becomes "<br/>".
QString EscapeValue(const QString &value);
// EscapeValue, then the clause marks <b>, </b>, <u>, </u> restored.
QString EscapeKeepingMarks(const QString &value);

}  // namespace documents
