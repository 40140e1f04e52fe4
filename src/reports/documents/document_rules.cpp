/*
 * Builds the printed text of load rows and clause rows, and the numbers a print derives from a
 * document type. Each is a pure function of its arguments, with no state kept between calls.
 * TLanguage picks the Bulgarian or English wording, and values bound for a template pass through
 * EscapeValue or EscapeKeepingMarks.
 */
#include "reports/documents/document_rules.h"

#include "framework/text/formats.h"

#include <algorithm>
#include <cmath>

namespace documents {

namespace {

QString SlashDate(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QString HourText(const QTime &t)
{
    return QStringLiteral("     ") + t.toString(QStringLiteral("hh:mm")) + QStringLiteral("ч");
}

} // namespace

QString LoadDateText(const TLoadDates &d)
{
    // The words "от" and "до" appear only when both dates are valid; a lone To date is printed
    // bare. Each valid time follows as five spaces, hh:mm and "ч", and the hour text is always
    // appended, even when empty.
    const bool both = d.From.isValid() && d.To.isValid();
    QString s;
    if (d.From.isValid())
        s += (both ? QStringLiteral("от ") : QString()) + SlashDate(d.From);
    if (d.TimeFrom.isValid())
        s += HourText(d.TimeFrom);
    if (both)
        s += QStringLiteral(" до ") + SlashDate(d.To);
    else if (d.To.isValid())
        s += SlashDate(d.To);
    if (d.TimeTo.isValid())
        s += HourText(d.TimeTo);
    s += QStringLiteral("     ") + d.HourText;
    return s;
}

QString LoadTypeText(const TCargo &c, TLanguage language)
{
    const bool en = language == TLanguage::EN;
    QString s = c.CargoType;
    if (c.Packages > 0) {
        s += QStringLiteral(", ") + FormatNumber(c.Packages, 0) +
             (en ? QStringLiteral("packages") : QStringLiteral("бр. колети"));
        if (!c.Dimensions.isEmpty())
            s += (en ? QStringLiteral(", dimensions: ") : QStringLiteral(", размери: ")) + c.Dimensions;
    }
    if (c.LoadingMetres > 0)
        s += QStringLiteral(", ") + FormatNumber(c.LoadingMetres, 2) +
             (en ? QStringLiteral("meters") : QStringLiteral("лин. м."));
    if (c.Volume > 0)
        s += QStringLiteral(", ") + FormatNumber(c.Volume, 2) + (en ? QStringLiteral("m3.") : QStringLiteral("куб.м."));
    s += (en ? QStringLiteral(" Weight: ") : QStringLiteral(" Бруто: ")) + FormatNumber(c.GrossWeight, 2) +
         (en ? QStringLiteral("kg.") : QStringLiteral("кг."));
    s += QStringLiteral("\r\n") + c.Description;
    return s;
}

QString PointText(const TLoadPlace &p)
{
    return p.Country + QStringLiteral(", ") + p.PostCode + QStringLiteral(", ") + p.City + QStringLiteral(", ") +
           p.Address + QStringLiteral("; ") + p.Info;
}

QString EndPointText(const TLoadPlace &p)
{
    const QString s = PointText(p);
    // That string is what PointText yields when all five parts are empty, so only a wholly empty
    // place becomes the CMR text.
    return s == QStringLiteral(", , , ; ") ? QStringLiteral("ЧМР (CMR)") : s;
}

QString CustomsText(const TCustoms &c)
{
    QString s = c.Country;
    if (c.CitySet)
        s += QStringLiteral(", ") + c.PostCode + QStringLiteral(", ") + c.City;
    if (!c.Address.isEmpty())
        s += QStringLiteral(", ") + c.Address;
    // When CitySet is true, the separators alone keep the text non-empty. So "----" appears only
    // when the city is not set and both country and address are empty.
    return s.isEmpty() ? QStringLiteral("----") : s;
}

QString ClauseInfo(int majorNum, const QVariant &minorNum, const QString &title, const QString &text)
{
    QString number = QString::number(majorNum);
    // A null or invalid minor number prints only the major one: ClauseInfo(3, QVariant(), "", "t")
    // gives "<b>3  </b>  t".
    if (minorNum.isValid() && !minorNum.isNull())
        number += QLatin1Char('.') + QString::number(minorNum.toInt());
    const QString t = title.isEmpty() ? QString() : QStringLiteral("<u>") + title + QStringLiteral("</u>");
    return QStringLiteral("<b>%1  %2</b>  %3").arg(number, t, text);
}

int DocTypeVariable(int docType)
{
    return docType == 100 ? 0 : docType;
}

QString AndTwo(int docType, TLanguage language)
{
    if (docType != 2)
        return {};
    return language == TLanguage::EN ? QStringLiteral("e 2") : QStringLiteral("и 2");
}

QString CmrText(int docType, TLanguage language)
{
    if (docType == 100)
        return {};
    return language == TLanguage::EN ? QStringLiteral("CMR and ") : QStringLiteral("CMR ");
}

int RequestRepType(int docType)
{
    return docType == 100 ? 100 : 1;
}

int ConfirmationRepType(const QString &rfqDocType)
{
    return rfqDocType == QStringLiteral("100") ? 200 : 2;
}

int LangId(TLanguage language)
{
    return language == TLanguage::EN ? 2 : 1;
}

std::vector<int> RequestPages(int docType)
{
    std::vector<int> pages{1};
    // Type 1 gives pages 1, 2 and type 2 gives 1, 2, 3; type 100 and any other type print page 1
    // alone.
    if (docType == 1 || docType == 2)
        pages.push_back(2);
    if (docType == 2)
        pages.push_back(3);
    return pages;
}

int LineWeight(const QString &detailText)
{
    return detailText.size() > 44 ? 2 : 1;
}

QString ChecksText(int checks)
{
    return checks >= 2 ? QStringLiteral("yes") : QStringLiteral("no");
}

int InvoiceRowCount(int count, int b, int checks, const QString &docSize)
{
    int rows;
    // With two checks and fewer lines than units, the count is the rows left after a b-dependent
    // share, plus the lines: b = 4 gives trunc((28.7 − 7.3) / 0.5) = 42, so 3 lines make 45 rows.
    // Otherwise, with count 3 and b 4, a half copy gives 8 − 1 = 7 and a full page gives 46 − 1 =
    // 45.
    if (checks >= 2)
        rows = count < b ? int(std::trunc((28.7 - (b * 0.5 + 5.3)) / 0.5)) + count : 35;
    else if (docSize == QStringLiteral("1"))
        rows = count < b ? 8 - (b - count) : 8;
    else
        rows = 46 - (b - count);
    // The max keeps the table from having fewer rows than lines when b far exceeds count and the
    // formula drops low or negative.
    return std::max(rows, count);
}

std::vector<int> InvoicePages(const QString &copyOnly, const QString &docSize, const QString &checks,
                              const QString &copies)
{
    const bool half = docSize == QStringLiteral("1");
    const bool twoChecks = checks == QStringLiteral("yes");
    const bool noCopies = copies == QStringLiteral("0");
    // A copy-only print is page 3 for a half without two checks and page 5 otherwise; it ignores
    // the copies count.
    if (copyOnly == QStringLiteral("1")) {
        if (half && !twoChecks)
            return {3};
        return {5};
    }
    // Two checks put even a half-size invoice on full pages 2 and 4, with 5 added unless copies is
    // "0". A half without two checks is page 1, plus page 3 for copies.
    if (half && twoChecks)
        return noCopies ? std::vector<int>{2, 4} : std::vector<int>{2, 4, 5};
    if (half)
        return noCopies ? std::vector<int>{1} : std::vector<int>{1, 3};
    return noCopies ? std::vector<int>{2, 5} : std::vector<int>{2, 4, 5};
}

QString EscapeValue(const QString &value)
{
    QString s = value.toHtmlEscaped();  // < > & "
    s.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    // CR LF is replaced before the lone LF and CR, so one CR LF break becomes one <br/>, not two.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    s.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    s.replace(QLatin1Char('\r'), QStringLiteral("<br/>"));
    return s;
}

QString EscapeKeepingMarks(const QString &value)
{
    QString s = EscapeValue(value);
    // Only these four exact lowercase tags come back; "<B>" or a tag with attributes stays
    // escaped.
    for (const char *tag : {"b", "/b", "u", "/u"}) {
        const QString t = QString::fromLatin1(tag);
        s.replace(QStringLiteral("&lt;") + t + QStringLiteral("&gt;"), QLatin1Char('<') + t + QLatin1Char('>'));
    }
    return s;
}

} // namespace documents
