// Each document from its values fixture: the variables and band rows it
// printed, its template pages, no value of its prefix left behind, and the
// PDF read back.
#include "documents_fixture.h"

#include "framework/forms/messagerecorder.h"

#include <QImage>
#include <QTemporaryDir>

using namespace documents;

namespace {

// Writes the report into the given folder as its own name plus ".pdf" and returns that path, so
// the test reads back the same file. Reports with the same name overwrite each other there, which
// is why one folder serves a whole loop of cases.
QString Pdf(TPreparedReport &report, const QTemporaryDir &dir)
{
    const QString file = dir.filePath(report.Name() + ".pdf");
    report.WritePdf(file);
    return file;
}

// pdftotext -raw keeps words apart by single spaces and lines by newlines.
QString Flat(QString text)
{
    // Turning newlines into spaces lets an expected phrase match even where the PDF wraps it over
    // two lines. simplified() then collapses runs of whitespace and trims the ends, so "Ред
    // едно\nРед две" becomes "Ред едно Ред две", as case 0 expects.
    text.replace('\n', ' ');
    return text.simplified();
}

} // namespace

// Adds nothing to DocumentsFixture. It only groups the request tests under their own name while
// sharing the fixture's dm, Put and Left.
class RequestTest : public DocumentsFixture
{
};

// Prints the Bulgarian request once per doc type and compares the variables, band rows, template
// pages and PDF text. Doc type 100 is the odd case: it prints with DOC_TYPE "0", REP_TYPE "100"
// and an empty CMR. The other types keep DOC_TYPE equal to their number and REP_TYPE "1".
TEST_F(RequestTest, DocumentTypes)
{
    struct Case
    {
        int docType;
        // The template pages the prepared report used, in order. Their count must equal the PDF's
        // page count, so {1, 2, 3} means a three-page PDF.
        std::vector<int> pages;
        // Page sizes in points as "width x height", one per PDF page. "595 x 842" is A4, so case 2
        // is the only case whose last page differs.
        QStringList sizes;
        const char *cmr;
        QStringList printed;     // in the PDF
        // Phrases that must be absent, such as the annex headings of a higher doc type than the
        // one printed.
        QStringList notPrinted;
    } cases[] = {
        {0, {1}, {"595 x 842"}, "CMR ",
         {"ЗАЯВКА-ДОГОВОР № 1001/05.03.2009", "A&B <X> [RFQ_NUMBER] ЕООД", "ЧМР (CMR)", "----",
          "от 05/03/2009 08:00ч до 06/03/2009 сутрин", "Германия, 80331, Мюнхен, Leopoldstr. 5; рампа 3",
          "Германия, 80331, Мюнхен, Zoll Nord", "без забележки CMR товарителници", "3.1 Плащане Плащане до 30 дни.",
          "Клауза едно A&B <X>", "Ред едно Ред две", "чрез Спедитор ООД.", "Страница 1 от 1",
          "Спедитор ООД, ул. Първа 1, София"},
         {"Съгласно Приложение", "ПРИЛОЖЕНИЕ"}},
        {1, {1, 2}, {"595 x 842", "595 x 842"}, "CMR ",
         {"Съгласно Приложение 1", "ПРИЛОЖЕНИЕ № 1 КЪМ ЗАЯВКА № 1001/05.03.2009", "1. Адрес", "2. Адрес",
          "Шофьор 1: Георги Георгиев", "Горна бележка 1", "Долна бележка 1", "подпис и печат", "Страница 2 от 2"},
         {"Приложение 1 и 2", "ПРИЛОЖЕНИЕ № 2"}},
        {2, {1, 2, 3}, {"595 x 842", "595 x 842", "612 x 792"}, "CMR ",
         {"Съгласно Приложение 1 и 2", "ПРИЛОЖЕНИЕ № 2 КЪМ ЗАЯВКА № 1001/05.03.2009", "България - Германия",
          "Шофьор 2: Стоян Стоянов", "Горна бележка 2", "12/03/2009", "Страница 3 от 3"},
         {}},
        {100, {1}, {"595 x 842"}, "",
         {"Клауза за вътрешен превоз.", "без забележки товарителници"},
         {"CMR товарителници", "Плащане до 30 дни."}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.docType);
        Put(RequestValues(c.docType));
        PutGlobalValue("RFQ:LEFT_BY_ANOTHER_PRINT", "x");
        PutGlobalValue("RFQ::SHOWCMD", 1);  // a list's value stays
        // The recorder exists before the print call so it collects the report the call produces.
        // The count of 1 proves exactly one report came out.
        TReportRecorder reports;
        {
            // The module lives in its own scope, so every check below runs after it has been
            // destroyed.
            TdmReport rep(dm, AppSettings());
            rep.PrintRequestBG(docfix::Request);
        }
        ASSERT_EQ(reports.Count(), 1);
        TPreparedReport &r = reports.Last();
        EXPECT_EQ(r.Name(), "SingleRFQBG");
        EXPECT_EQ(r.TemplatePages(), c.pages);
        EXPECT_EQ(r.Value("CMR"), QString::fromUtf8(c.cmr));
        EXPECT_EQ(r.Value("DOC_TYPE"), c.docType == 100 ? "0" : QString::number(c.docType));
        EXPECT_EQ(r.Value("REP_TYPE"), c.docType == 100 ? "100" : "1");
        EXPECT_EQ(r.Value("LANG_ID"), "1");
        // Reads as empty although nothing put it. Compare NOBODY_FILLS_THIS on the next line,
        // which reads as the "-not_set-" marker with an underscore.
        EXPECT_EQ(r.Value("KARVONEL_MOBILE"), "");  // nobody put it
        EXPECT_EQ(r.Value("NOBODY_FILLS_THIS"), "-not_set-");
        // Left lists the global names still carrying the prefix after printing. Only the list name
        // may remain.
        EXPECT_EQ(Left("RFQ:"), QStringList{"RFQ::SHOWCMD"});
        // Clears everything so the surviving list value cannot leak into the next case's Left
        // check.
        GlobalValues().Clear();

        // The fixture supplies two loads, so two rows. The first row's LOAD_TYPE_D joins packing,
        // count, dimensions, metres, volume and gross weight into one line, then adds the note
        // after a CRLF.
        const TBandRows loads = r.BandRows("frxDBSingleRFQ");
        ASSERT_EQ(loads.size(), 2);
        EXPECT_EQ(loads[0]["LOAD_TYPE_D"],
                  "Палети, 12бр. колети, размери: 120x80, 13.60лин. м., 80.50куб.м. Бруто: 20000.00кг.\r\nЧупливо");
        EXPECT_EQ(loads[0]["UNLOAD_DOUANE_D"], "----");
        EXPECT_EQ(loads[1]["END_POINT_D"], "ЧМР (CMR)");
        // The second load has empty address parts, yet the separators are kept, leaving only ", ,
        // , ; ".
        EXPECT_EQ(loads[1]["START_POINT_D"], ", , , ; ");
        ASSERT_EQ(r.BandRows("frxDBSingleRFQ_R").size(), 1);
        // The date field is compared exactly, including its five trailing spaces.
        EXPECT_EQ(r.BandRows("frxDBSingleRFQ_R")[0]["LOAD_DATE_D"], "12/03/2009     ");

        const QString pdf = Pdf(r, dir);
        const TPdfInfo info = PdfInfo(pdf);
        EXPECT_EQ(info.Pages, int(c.pages.size()));
        // Sizes are compared page by page, so a wrong paper size on any single page fails the
        // case.
        EXPECT_EQ(info.Sizes, c.sizes);
        const QString text = Flat(PdfText(pdf));
        for (const QString &s : c.printed)
            EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
        for (const QString &s : c.notPrinted)
            EXPECT_FALSE(text.contains(s)) << s.toStdString();
        // No unresolved marker of either spelling may reach the printed text, even though
        // NOBODY_FILLS_THIS resolves to one.
        EXPECT_FALSE(text.contains("-not"));
    }
}

// Prints the English request for doc type 2, where the joining words and the title come in
// English. In the load address, the country and city are translated while the stored street part
// "Leopoldstr. 5; рампа 3" is left as stored. The checked phrases include a driver's name kept in
// Cyrillic under an English label.
TEST_F(RequestTest, EnglishWithClausesAndNamesOfItsLanguage)
{
    Put(RequestValues(2));
    TReportRecorder reports;
    TdmReport rep(dm, AppSettings());
    rep.PrintRequestEN(docfix::Request);
    ASSERT_EQ(reports.Count(), 1);
    TPreparedReport &r = reports.Last();
    EXPECT_EQ(r.Name(), "SingleRFQEN");
    EXPECT_EQ(r.Value("AND_TWO"), "e 2");
    EXPECT_EQ(r.Value("CMR"), "CMR and ");
    EXPECT_EQ(r.Value("LANG_ID"), "2");
    EXPECT_EQ(r.Value("RFQ_TITLE"), "CONTRACT APPLICATION No.");
    EXPECT_EQ(r.BandRows("frxDBSingleRFQ")[0]["START_POINT_D"], "Germany, 80331, Munich, Leopoldstr. 5; рампа 3");
    // Exactly one clause row reaches the English document.
    ASSERT_EQ(r.BandRows("frxDBClauses").size(), 1);

    QTemporaryDir dir;
    const QString text = Flat(PdfText(Pdf(r, dir)));
    for (const char *s : {"CONTRACT APPLICATION No. 1001/05.03.2009", "According to Annex 1 e 2",
                          "ANNEX No. 2 TO CONTRACT No.1001/05.03.2009", "12packages, dimensions: 120x80",
                          "without remarks CMR and invoice", "Clause one in English.", "Page 1 / 3", "Page 3 / 3",
                          "Forwarder Ltd, 1 Parva Str., Sofia", "Driver 2: Стоян Стоянов", "1. Address"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
}

TEST_F(RequestTest, NoLoadsNoClausesNoDrivers)
{
    // Deletes every clause row before printing.
    dm.ExecSQL("delete from REPORT_CLAUSES");
    // The only value put is the doc type, so the document still plans for two annexes.
    PutGlobalValue("RFQ:DOC_TYPE", 2);
    TReportRecorder reports;
    TdmReport rep(dm, AppSettings());
    rep.PrintRequestBG(999);
    ASSERT_EQ(reports.Count(), 1);
    EXPECT_TRUE(reports.Last().BandRows("frxDBSingleRFQ").isEmpty());
    QTemporaryDir dir;
    const QString pdf = Pdf(reports.Last(), dir);
    EXPECT_EQ(PdfInfo(pdf).Pages, 3);
    const QString text = Flat(PdfText(pdf));
    // The annexes keep their headings and drivers' labels, with no load block.
    EXPECT_FALSE(text.contains("1. Адрес"));
    EXPECT_FALSE(text.contains("Дата и час на товарене: от"));
    EXPECT_TRUE(text.contains("ЗАЯВКА-ДОГОВОР №"));
    // The driver label is followed directly by the next label, so the driver's name printed as
    // nothing.
    EXPECT_TRUE(text.contains("Шофьор 2: ЕГН:")) << text.toStdString();
    EXPECT_TRUE(reports.Last().BandRows("frxDBClauses").isEmpty());
}

// Both logo settings first point at a real picture: the print succeeds with no message, and the
// picture shows on the page. Then only LOGO2_FILE is pointed at a missing file. That print
// produces no report, exactly one error message naming the file, and still drops every request
// value.
TEST_F(RequestTest, ALogoThatCannotBeLoadedShowsNoDocument)
{
    QTemporaryDir dir;
    // A plain dark-blue picture, so its colour can be recognised in the rendered page.
    QImage logo(200, 80, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    ASSERT_TRUE(logo.save(dir.filePath("logo.png")));
    dm.SetConfigValue("LOGO_FILE", dir.filePath("logo.png"));
    dm.SetConfigValue("LOGO2_FILE", dir.filePath("logo.png"));
    {
        Put(RequestValues(0));
        TReportRecorder reports;
        TMessageRecorder messages;
        TdmReport rep(dm, AppSettings());
        rep.PrintRequestBG(docfix::Request);
        EXPECT_EQ(messages.Count(), 0);
        ASSERT_EQ(reports.Count(), 1);
        // The header band holds the picture: dark blue ink at the top left.
        const QStringList pages = reports.Last().WriteImages(dir.filePath("page.jpg"), 50);
        QImage page(pages[0]);
        // Scales Mm(15) from UnitDpi to the 50 used by WriteImages, which samples the same point
        // in pixels of the first page image.
        const QColor c = page.pixelColor(Mm(15) * 50 / UnitDpi, Mm(15) * 50 / UnitDpi);
        // Loose limits instead of exact values, because the page is read back from a JPEG.
        EXPECT_LT(c.red(), 60);
        EXPECT_GT(c.blue(), 80);
    }
    dm.SetConfigValue("LOGO2_FILE", dir.filePath("missing.png"));
    Put(RequestValues(0));
    TReportRecorder reports;
    TMessageRecorder messages;
    TdmReport rep(dm, AppSettings());
    rep.PrintRequestBG(docfix::Request);
    EXPECT_EQ(reports.Count(), 0);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Text, QString("Файлът с логото \"%1\" не може да бъде зареден!").arg(dir.filePath("missing.png")));
    EXPECT_EQ(messages.Last().Type, mtError);
    EXPECT_TRUE(Left("RFQ:").isEmpty());
}

class ConfirmationTest : public DocumentsFixture
{
};

// Starts each case from ConfirmationValues and overrides a few keys. With load number 2, the
// document refers to annex 1 and leaves out the registration plate. A contract doc type of 100
// gives REP_TYPE "200" and swaps the confirmation clause for the contract clause. The English case
// must print no Bulgarian packing word.
TEST_F(ConfirmationTest, Variants)
{
    struct Case
    {
        const char *name;
        bool english;
        QMap<QString, QVariant> changes;
        const char *repType;
        QStringList printed, notPrinted;
    } cases[] = {
        {"bg", false, {}, "2",
         {"Потвърждение № 501 / 04.03.2009", "ДО ФИРМА: Клиент ООД", "1. Вид автомобил и рег. № PB 1234 AB",
          "4. Товарен пункт: -CMR-", "6. Разтоварен пункт: София, склад 2",
          "8. Навло: 1500.00 EUR (хиляда и петстотин евро), без ДДС", "Клауза на потвърждението.",
          "Клиент ООД:", "Спедитор ООД:", "подпис, печат", "Страница 1 от 1"},
         {"Съгласно приложение 1"}},
        {"load_no_2", false, {{"CC:LOAD_NO", "2"}}, "2",
         {"Съгласно приложение 1", "8. Навло: 1500.00 EUR"}, {"PB 1234 AB"}},
        {"contract", false, {{"CC:RFQ_DOC_TYPE", "100"}, {"CC:NUMBER", "D-7"}}, "200",
         {"Потвърждение № D-7 / 04.03.2009", "Клауза по договор."}, {"Клауза на потвърждението."}},
        {"en", true, {}, "2",
         {"Confirmation No. 501 / 04.03.2009", "We confirm the following loading order:", "Pallets, 20000 kg.",
          "Clause of the confirmation.", "Forwarder Ltd:", "signature", "Page 1 / 1",
          "Forwarder Ltd, 1 Parva Str., Sofia"},
         {"Палети"}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, QVariant> values = ConfirmationValues();
        // Overrides replace fixture values with the same key and add keys the fixture lacks.
        for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it)
            values[it.key()] = it.value();
        Put(values);
        TReportRecorder reports;
        {
            TdmReport rep(dm, AppSettings());
            // Both print methods are called the same way, so only the template name and language
            // differ between the variants.
            c.english ? rep.PrintConfirmationEN() : rep.PrintConfirmationBG();
        }
        ASSERT_EQ(reports.Count(), 1);
        TPreparedReport &r = reports.Last();
        EXPECT_EQ(r.Name(), c.english ? "ClientConfirmationEN" : "ClientConfirmationBG");
        EXPECT_EQ(r.Value("REP_TYPE"), c.repType);
        // The same in every variant, and printed as "4. Товарен пункт: -CMR-".
        EXPECT_EQ(r.Value("START_POINT"), "-CMR-");
        EXPECT_EQ(r.Value("LOAD_NUMBER"), "-not-set-");  // taken, not printed
        EXPECT_TRUE(Left("CC:").isEmpty());
        const QString text = Flat(PdfText(Pdf(r, dir)));
        for (const QString &s : c.printed)
            EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
        for (const QString &s : c.notPrinted)
            EXPECT_FALSE(text.contains(s)) << s.toStdString();
    }
}

class ForeignInvoiceTest : public DocumentsFixture
{
};

// Prints the foreign invoice with PRN_LOGO_AND_FOOTER "0" and "1". The invoice body is checked in
// both passes. The phone, the page footer and the company name must appear exactly when the flag
// is "1".
TEST_F(ForeignInvoiceTest, WithAndWithoutLetterhead)
{
    QTemporaryDir dir;
    for (const char *flag : {"0", "1"}) {
        SCOPED_TRACE(flag);
        dm.SetConfigValue("PRN_LOGO_AND_FOOTER", flag);
        // The phone number is set in each pass, so its absence under "0" comes from the flag
        // alone.
        dm.SetConfigValue("RFQ_PHONES", "+359 2 111 222");
        Put(ForeignInvoiceValues());
        TReportRecorder reports;
        {
            TdmReport rep(dm, AppSettings());
            rep.PrintForeignInvoice();
        }
        ASSERT_EQ(reports.Count(), 1);
        TPreparedReport &r = reports.Last();
        EXPECT_EQ(r.Name(), "ForeignInvoice");
        EXPECT_EQ(r.Value("PRINT_LOGO_AND_FOOTER"), flag);
        EXPECT_EQ(r.Value("COMPANY_ACCOUNT"), "BG80STSA93000012345678");  // the first own non-VAT account
        EXPECT_TRUE(Left("FORINV:").isEmpty());
        const QString pdf = Pdf(r, dir);
        // One A4 page in both passes: the letterhead adds no page.
        EXPECT_EQ(PdfInfo(pdf).Sizes, QStringList{"595 x 842"});
        const QString text = Flat(PdfText(pdf));
        for (const char *s : {"INVOICE", "Invoice Number: 0000000077", "Kunde GmbH Ring 9, 80331 Munich",
                              "International transport 1 EUR 1500.00 1500.00", "Total Amount: EUR 1500.00",
                              "Terms of payment: 30 days", "Bank: Bank DSK", "BIC STSABGSF",
                              "Arrival Date: 09/03/09"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
        const bool letterhead = QString(flag) == "1";
        EXPECT_EQ(text.contains("Tel.: +359 2 111 222"), letterhead);
        EXPECT_EQ(text.contains("Page 1 of 1"), letterhead);
        EXPECT_EQ(text.contains("Forwarder Ltd"), letterhead);
    }
}

class InvoiceTest : public DocumentsFixture
{
};

// Each case sets DOCSIZE and INVOICECOPIES, then checks the template pages, the band rows and how
// often the two headings print. For example, "half, one copy" uses pages 1 and 3 with 7 rows,
// printing one "О Р И Г И Н А Л" and three "Ф А К Т У Р А". "copy only" keeps just page 3, with no
// original and one heading. Two checks, or a full page, raise the row count to 45.
TEST_F(InvoiceTest, PagesRowsAndValues)
{
    struct Case
    {
        const char *name;
        // The invoice id to print. An id with no lines, such as 999, still yields 8 rows.
        int invoice;
        const char *docSize, *copies;
        // Passed to InvoiceValues. From 2 upward, CHECKS reads "yes" and the page plan changes.
        int checks;
        const char *copyOnly;
        std::vector<int> pages;
        int rows;
        int originals;  // "О Р И Г И Н А Л" in the PDF
        int copiesPrinted;  // "Ф А К Т У Р А"
    } cases[] = {
        {"half, one copy", docfix::Invoice, "1", "1", 0, "0", {1, 3}, 7, 1, 3},
        {"half, copy only", docfix::Invoice, "1", "1", 0, "1", {3}, 7, 0, 1},
        {"half, no copies", docfix::Invoice, "1", "0", 1, "0", {1}, 7, 1, 2},
        {"two checks", docfix::Invoice, "1", "1", 2, "0", {2, 4, 5}, 45, 1, 3},
        {"two checks, 40 lines", docfix::Invoice40, "1", "0", 2, "0", {2, 4}, 40, 1, 2},
        {"full page", docfix::Invoice, "2", "0", 0, "0", {2, 5}, 45, 1, 2},
        {"no lines", 999, "1", "0", 0, "0", {1}, 8, 1, 2},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dm.SetConfigValue("DOCSIZE", c.docSize);
        dm.SetConfigValue("INVOICECOPIES", c.copies);
        dm.SetConfigValue("COMPANY_MOL", "Иван Управителев");
        Put(InvoiceValues(c.checks, c.copyOnly));
        TReportRecorder reports;
        {
            TdmInvoice inv(dm, AppSettings());
            inv.PrintInvoice(c.invoice);
            // RowCount is checked while the module still exists, and it must match the band's row
            // count.
            EXPECT_EQ(inv.RowCount(), c.rows);
        }
        ASSERT_EQ(reports.Count(), 1);
        TPreparedReport &r = reports.Last();
        EXPECT_EQ(r.Name(), "invoiceNew");
        EXPECT_TRUE(r.ImageExport);
        EXPECT_EQ(r.TemplatePages(), c.pages);
        EXPECT_EQ(r.Value("CHECKS"), c.checks >= 2 ? "yes" : "no");
        EXPECT_TRUE(Left("PRN_INVOICE:").isEmpty());
        const TBandRows rows = r.BandRows("frxDBDatasetInvoice");
        ASSERT_EQ(rows.size(), c.rows);
        if (c.invoice == docfix::Invoice) {
            // The first line prices 3 × 1.1 = 3.3. Numbers drop trailing zeros, so a sum of 51
            // prints as "51", and the PDF shows "1 Транспорт курс 3 1.1 3.3".
            EXPECT_EQ(rows[0]["DETAIL_SUM"], "3.3");
            EXPECT_EQ(rows[0]["DETAIL_QTY"], "3");
            EXPECT_EQ(rows[0]["DETAIL_PRICE"], "1.1");
            EXPECT_EQ(rows[0]["NOMER"], "1");
            EXPECT_EQ(rows[2]["NOMER"], "3");
            EXPECT_EQ(rows[2]["DETAIL_SUM"], "51");
        }
        if (c.invoice == docfix::Invoice40) {
            EXPECT_EQ(rows[39]["DETAIL_TEXT"], "Ред 40");
        }
        // Every case except the 40-line invoice ends with an empty row, so the band is padded to
        // its fixed count. With exactly 40 lines, the last row is the invoice's own "Ред 40".
        EXPECT_EQ(rows.last()["DETAIL_TEXT"].isEmpty(), c.invoice != docfix::Invoice40);

        const QString pdf = Pdf(r, dir);
        const TPdfInfo info = PdfInfo(pdf);
        EXPECT_EQ(info.Pages, int(c.pages.size()));
        const QString text = Flat(PdfText(pdf));
        EXPECT_EQ(text.count("О Р И Г И Н А Л"), c.originals);
        EXPECT_EQ(text.count("Ф А К Т У Р А"), c.copiesPrinted);
        // These hold in every case. The total 185.16 is 154.30 plus 20% VAT.
        for (const char *s : {"№ 0000000042", "Кредитно известие", "ИН по ЗДДС BG-ДДС-112233", "ИН ИН-775566",
                              "ИН по ЗДДС BG123456789", "МОЛ: Иван Управителев", "IBAN: BG80STSA93000012345678",
                              "Банка: Банка ДСК", "Всичко: 154.30 лв.", "Общо: 185.16 лв.", "С банков превод",
                              "чл. 28с(Е)(3) 77/388/ЕЕС", "на основание чл. 21",
                              "Формулярът е съобразен с изискванията на ЗДДС"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
        // This phrase must be absent from every case.
        EXPECT_FALSE(text.contains("Обстоятелства, определящи"));
        if (c.invoice == docfix::Invoice) {
            EXPECT_TRUE(text.contains("1 Транспорт курс 3 1.1 3.3")) << text.toStdString();
        }
    }
}

// The two stored dates fall either side of the change. The earlier date prints "лв." and the later
// one "евро". Each amount and the equivalent line appear three times, once per printed copy,
// matching the three headings of the "half, one copy" case above. The equivalent agrees with the
// total: 185.16 × 1.95583 ≈ 362.14.
TEST_F(InvoiceTest, CurrencyOfTheInvoiceDateAndTheLevaEquivalent)
{
    // Without the currency put, the stored invoice's date names it; the
    // equivalent line prints under the total of every copy when put.
    const QString equivalent = "Равностойност в лева: 362.14 лв. (по фиксирания курс 1.95583 лв. за 1 евро)";
    struct Case {
        QDate date;
        const char *currency;
        bool equivalent;
    } cases[] = {{QDate(2025, 12, 31), "лв.", false}, {QDate(2026, 1, 2), "евро", true}};
    dm.SetConfigValue("DOCSIZE", "1");
    dm.SetConfigValue("INVOICECOPIES", "1");
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.currency);
        // The stored invoice row is replaced each pass, so only its date differs between the two
        // cases.
        dm.ExecSQL("delete from INVOICES");
        dm.ExecSQL("insert into INVOICES (ID, NUMBER, IDATE, PLACE, COMPANY, ADDRESS, CITY, INVOICE_CREATOR) "
                   "values (20, 42, :D, 'София', 'Клиент ООД', 'ул. 1', 'София', 'admin')",
                   {{"D", c.date}});
        QMap<QString, QVariant> values = InvoiceValues(0, "0");
        // Removing the put currency forces the document to take it from the stored invoice's date.
        values.remove("PRN_INVOICE:INVOICECURRENCY");
        values.insert("PRN_INVOICE:INVOICEEQUIVALENT", c.equivalent ? equivalent : QString());
        Put(values);
        TReportRecorder reports;
        {
            TdmInvoice inv(dm, AppSettings());
            inv.PrintInvoice(docfix::Invoice);
        }
        ASSERT_EQ(reports.Count(), 1);
        EXPECT_TRUE(Left("PRN_INVOICE:").isEmpty());
        const QString text = Flat(PdfText(Pdf(reports.Last(), dir)));
        const QString currency = QString::fromUtf8(c.currency);
        // "20 30.86" is the VAT line: 20% of 154.30 is 30.86.
        for (const QString &s : {"Всичко: 154.30 " + currency, "20 30.86 " + currency, "Общо: 185.16 " + currency})
            EXPECT_EQ(text.count(s), 3) << s.toStdString() << "\n" << text.toStdString();
        // An empty equivalent value prints nowhere, while a filled one prints under each of the
        // three totals.
        EXPECT_EQ(text.count(equivalent), c.equivalent ? 3 : 0) << text.toStdString();
    }
}

// Dropping "RFQ:" matches the prefix regardless of case, so "rfq:date" goes as well, and returns
// the count removed, here 2. A prefix followed by a second colon is a list name and stays.
// "RFQS::KEY" does not start with the prefix at all. The remaining names keep the order they were
// put in.
TEST(DocumentValues, DropDocumentValuesLeavesListNames)
{
    GlobalValues().Clear();
    PutGlobalValue("RFQ:NUMBER", 1);
    PutGlobalValue("rfq:date", 2);
    PutGlobalValue("RFQ::SHOWCMD", 3);
    PutGlobalValue("RFQS::KEY", 4);
    PutGlobalValue("CC:NUMBER", 5);
    EXPECT_EQ(DropDocumentValues("RFQ:"), 2);
    EXPECT_EQ(GlobalValues().Names(), (QStringList{"RFQ::SHOWCMD", "RFQS::KEY", "CC:NUMBER"}));
    GlobalValues().Clear();
}
