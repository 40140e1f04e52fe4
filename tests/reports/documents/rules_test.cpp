// The rules of the printed documents, as tables.
#include "reports/documents/document_rules.h"

#include <gtest/gtest.h>

using namespace documents;

// Each case fixes one mix of set and empty fields. The expected strings show the parts joined by
// five spaces and the "от ... до" form used only when both dates are set. Times carry the "ч"
// suffix. An all-empty TLoadDates still yields the five-space separator, not an empty string.
TEST(DocumentRules, LoadDateText)
{
    const QDate from(2009, 3, 5), to(2009, 3, 6);
    const QTime t8(8, 0), t17(17, 30);
    struct Case
    {
        TLoadDates dates;
        QString expected;
    } cases[] = {
        {{from, to, t8, t17, "след обяд"}, "от 05/03/2009     08:00ч до 06/03/2009     17:30ч     след обяд"},
        {{from, {}, {}, {}, ""}, "05/03/2009     "},
        {{{}, to, {}, {}, ""}, "06/03/2009     "},
        {{{}, to, {}, t17, "x"}, "06/03/2009     17:30ч     x"},
        {{from, to, {}, {}, ""}, "от 05/03/2009 до 06/03/2009     "},
        {{}, "     "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LoadDateText(c.dates), c.expected);
}

// Both languages keep the cargo name and the trailing note, which follows "\r\n" untranslated;
// only the unit labels change. Quantities print with two decimals, so 13.6 becomes "13.60" and
// 20000 becomes "20000.00".
TEST(DocumentRules, CargoPlacesAndCustoms)
{
    const TCargo full{"Палети", 12, "120x80", 13.6, 80.5, 20000, "Внимание"};
    EXPECT_EQ(LoadTypeText(full, TLanguage::BG),
              "Палети, 12бр. колети, размери: 120x80, 13.60лин. м., 80.50куб.м. Бруто: 20000.00кг.\r\nВнимание");
    EXPECT_EQ(LoadTypeText(full, TLanguage::EN),
              "Палети, 12packages, dimensions: 120x80, 13.60meters, 80.50m3. Weight: 20000.00kg.\r\nВнимание");
    // No packages: the dimensions go with them.
    const TCargo bare{"Кашони", 0, "120x80", 0, 0, 150.5, ""};
    // With zero packages the dimensions, meters and cubic meters all drop out, leaving the name, a
    // space and the weight, with 150.5 printed as "150.50".
    EXPECT_EQ(LoadTypeText(bare, TLanguage::BG), "Кашони Бруто: 150.50кг.\r\n");

    // The first four parts are joined by ", " and the last part follows "; ".
    EXPECT_EQ(PointText({"Германия", "80331", "Мюнхен", "Str. 1", "рампа"}), "Германия, 80331, Мюнхен, Str. 1; рампа");
    // Empty parts still keep their separators; only a wholly default point is replaced by the CMR
    // text.
    EXPECT_EQ(EndPointText({"Германия", "", "", "", ""}), "Германия, , , ; ");
    EXPECT_EQ(EndPointText({}), "ЧМР (CMR)");

    // In these cases the separators follow the parts present: a lone country prints alone, an
    // empty country still leaves a leading ", " before the last part, and a wholly default value
    // prints "----".
    EXPECT_EQ(CustomsText({"България", true, "1000", "София", "Митница Юг"}), "България, 1000, София, Митница Юг");
    EXPECT_EQ(CustomsText({"България", false, "", "", ""}), "България");
    EXPECT_EQ(CustomsText({"", false, "", "", "Терминал 2"}), ", Терминал 2");
    EXPECT_EQ(CustomsText({}), "----");
}

// The clause number and subnumber are joined by a dot inside <b>, and a null QVariant subnumber
// prints the number alone. The title is underlined only when non-empty, and the text follows two
// spaces after </b>.
TEST(DocumentRules, ClauseInfo)
{
    EXPECT_EQ(ClauseInfo(3, 1, "Плащане", "текст"), "<b>3.1  <u>Плащане</u></b>  текст");
    EXPECT_EQ(ClauseInfo(3, QVariant(), "", "текст"), "<b>3  </b>  текст");
    EXPECT_EQ(ClauseInfo(12, QVariant(), "Срок", "t"), "<b>12  <u>Срок</u></b>  t");
}

// Types 0 to 2 keep their own document type and report type 1. Type 100 maps to document type 0,
// keeps 100 as its report type and has no CMR text. Only type 2 adds the "and 2" suffix.
TEST(DocumentRules, DocumentTypes)
{
    struct Case
    {
        int type;
        int docType;
        const char *andTwoBG, *andTwoEN, *cmrBG, *cmrEN;
        int repType;
        std::vector<int> pages;
    } cases[] = {
        {0, 0, "", "", "CMR ", "CMR and ", 1, {1}},
        {1, 1, "", "", "CMR ", "CMR and ", 1, {1, 2}},
        {2, 2, "и 2", "e 2", "CMR ", "CMR and ", 1, {1, 2, 3}},
        {100, 0, "", "", "", "", 100, {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(DocTypeVariable(c.type), c.docType);
        EXPECT_EQ(AndTwo(c.type, TLanguage::BG), QString::fromUtf8(c.andTwoBG));
        EXPECT_EQ(AndTwo(c.type, TLanguage::EN), QString::fromUtf8(c.andTwoEN));
        EXPECT_EQ(CmrText(c.type, TLanguage::BG), QString::fromUtf8(c.cmrBG));
        EXPECT_EQ(CmrText(c.type, TLanguage::EN), QString::fromUtf8(c.cmrEN));
        EXPECT_EQ(RequestRepType(c.type), c.repType);
        // Pages are looked up by the mapped document type, so type 100 gets document type 0's
        // single page.
        EXPECT_EQ(RequestPages(DocTypeVariable(c.type)), c.pages);
    }
    // Only "100" maps elsewhere, to 200; "2" and an empty string both give 2.
    EXPECT_EQ(ConfirmationRepType("100"), 200);
    EXPECT_EQ(ConfirmationRepType("2"), 2);
    EXPECT_EQ(ConfirmationRepType(""), 2);
    EXPECT_EQ(LangId(TLanguage::BG), 1);
    EXPECT_EQ(LangId(TLanguage::EN), 2);
}

// LineWeight turns at 45 characters: 44 count as one row and 45 as two. ChecksText gives "no" for
// 1 and "yes" for 2 and 3.
TEST(DocumentRules, InvoiceRows)
{
    const QString longText(50, QChar(u'а'));
    EXPECT_EQ(LineWeight(QString(44, QChar(u'а'))), 1);
    EXPECT_EQ(LineWeight(QString(45, QChar(u'а'))), 2);
    EXPECT_EQ(ChecksText(1), "no");
    EXPECT_EQ(ChecksText(2), "yes");
    EXPECT_EQ(ChecksText(3), "yes");
    // count is the number of lines, weighted is their rows after LineWeight, checks is the copies
    // with checks, docSize is the size setting as text, and rows is the expected number of table
    // rows.
    struct Case
    {
        int count, weighted, checks;
        const char *docSize;
        int rows;
    } cases[] = {
        {3, 4, 0, "1", 7},     // half page, one long line takes two rows
        {3, 3, 0, "1", 8},     // the template's 8
        {3, 3, 2, "1", 35},    // two checks, short lines
        {3, 5, 2, "1", 44},    // two checks with long lines: 46 units
        {40, 40, 2, "1", 40},  // every line prints, though the rule gives 35
        {0, 0, 0, "1", 8},     // no lines: blank rows
        {10, 12, 0, "2", 44},  // full page without checks: 46 units
        {46, 46, 1, "0", 46},
        {9, 9, 0, "1", 9},     // more lines than the half page's rows
    };
    // The trace prints the four inputs, so a failing row can be found in the table.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << "/" << c.weighted << "/" << c.checks << "/" << c.docSize);
        EXPECT_EQ(InvoiceRowCount(c.count, c.weighted, c.checks, c.docSize), c.rows);
    }
}

// In every row where copyOnly is "1" there is a single page. Where copyOnly is "0", a non-zero
// copies count adds a further page after the original's pages.
TEST(DocumentRules, InvoicePages)
{
    struct Case
    {
        const char *copyOnly, *docSize, *checks, *copies;
        std::vector<int> pages;
    } cases[] = {
        {"1", "1", "yes", "0", {5}},        {"1", "1", "no", "1", {3}},      {"1", "2", "no", "0", {5}},
        {"0", "1", "yes", "0", {2, 4}},     {"0", "1", "yes", "1", {2, 4, 5}}, {"0", "1", "no", "0", {1}},
        {"0", "1", "no", "1", {1, 3}},      {"0", "2", "yes", "0", {2, 5}},  {"0", "2", "no", "2", {2, 4, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.copyOnly << c.docSize << c.checks << c.copies);
        EXPECT_EQ(InvoicePages(c.copyOnly, c.docSize, c.checks, c.copies), c.pages);
    }
}

// EscapeValue escapes all five HTML-sensitive characters and turns both "\r\n" and "\n" into
// <br/>. EscapeKeepingMarks leaves the <b> and <u> marks that ClauseInfo makes, but escapes any
// other tag such as <i> and the ampersand inside the marks.
TEST(DocumentRules, Escaping)
{
    EXPECT_EQ(EscapeValue("A&B <X> \"q\" 'a'"), "A&amp;B &lt;X&gt; &quot;q&quot; &#39;a&#39;");
    EXPECT_EQ(EscapeValue("ред 1\r\nред 2\nред 3"), "ред 1<br/>ред 2<br/>ред 3");
    EXPECT_EQ(EscapeKeepingMarks("<b>3  <u>T&C</u></b>  <i>x</i>"),
              "<b>3  <u>T&amp;C</u></b>  &lt;i&gt;x&lt;/i&gt;");
}
