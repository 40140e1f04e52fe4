/*
 * Prepares printed-document tests on a fresh sample database. The constructor builds the database,
 * and SetUp inserts the docfix rows and invoice 21's forty generated lines. Only then does SetUp
 * connect the master-data module, write the company's settings and empty the global value store;
 * TearDown empties the store again before disconnecting. Put feeds one of the static value maps
 * into the store, and Left lists what remains under a prefix. PdfText and PdfInfo run poppler's
 * tools on a PDF and turn a missing or failing tool into a test failure with an empty result.
 */
#pragma once
// The printed documents' fixture: a master-data module on a fresh database
// with a request (loads both ways), clauses of every kind in both languages
// and invoices; the company's settings; the values each screen puts; and the
// PDF read back through poppler-utils (pdftotext, pdfinfo).

#include "framework/forms/globalvalues.h"
#include "framework/settings/settings.h"
#include "masterdata/masterdata_dm.h"
#include "reports/documents/dm_invoice.h"
#include "reports/documents/dm_report.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

// The text of pages first..last of a PDF by "pdftotext -raw"; a missing tool
// fails the test.
inline QString PdfText(const QString &file, int first = 0, int last = 0)
{
    // -raw keeps text in content-stream order, and -enc UTF-8 matches the fromUtf8 decoding of the
    // output below.
    QStringList args{"-raw", "-enc", "UTF-8"};
    // A page range is passed only when first is positive; last goes through as given, so a caller
    // giving first should give last too, while the defaults read the whole document.
    if (first > 0)
        args << "-f" << QString::number(first) << "-l" << QString::number(last);
    // "-" as the output file sends the text to standard output, which is read after the process
    // ends.
    args << file << "-";
    QProcess p;
    p.start("pdftotext", args);
    // A failed start, a run over 30 seconds or a non-zero exit adds a non-fatal failure and
    // returns an empty string, so the test goes on and its text checks fail as well.
    if (!p.waitForStarted() || !p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << file.toStdString() << " (poppler-utils installed?)";
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// "Pages" and "Page n size" (rounded points, "595 x 842") of a PDF by pdfinfo.
struct TPdfInfo
{
    int Pages = 0;
    QStringList Sizes;
};
// Reads the page count from the "Pages:" line and one size per "Page n size:" line; asking for
// pages 1 to 99 makes pdfinfo print those lines, for at most 99 pages.
inline TPdfInfo PdfInfo(const QString &file)
{
    TPdfInfo info;
    QProcess p;
    p.start("pdfinfo", {"-f", "1", "-l", "99", file});
    if (!p.waitForStarted() || !p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdfinfo failed on " << file.toStdString() << " (poppler-utils installed?)";
        return info;
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Both patterns are static and multiline, so each is built once and anchors at the start of
    // every output line.
    static const QRegularExpression pages("^Pages:\\s+(\\d+)", QRegularExpression::MultilineOption);
    static const QRegularExpression size("^Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+)",
                                         QRegularExpression::MultilineOption);
    // Without a Pages line the capture is empty and the count is 0.
    info.Pages = pages.match(out).captured(1).toInt();
    auto it = size.globalMatch(out);
    while (it.hasNext()) {
        const auto m = it.next();
        // Each size is rounded to whole points, e.g. 595.3 x 841.9 becomes "595 x 842".
        info.Sizes << QString("%1 x %2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
    }
    return info;
}

// The fixture's rows (keys the tests use).
namespace docfix {
// The request that the loads in Sql belong to.
constexpr int Request = 10;
// Its three lines are inserted by Sql.
constexpr int Invoice = 20;       // 3 lines, one of 50 characters
// Its lines are generated in SetUp.
constexpr int Invoice40 = 21;     // 40 short lines
const char *const LongLine = "Транспортни услуги по заявка 1001 София - Мюнхен"; // 48 characters

// The positional inserts for REPORT_CLAUSES, INVOICE_DETAILS and BANK_ACCOUNTS follow each table's
// column order, so a column change there breaks them. Clause 1 carries & and < > to test escaping.
// Invoice 20's lines add up to 3 × 1.1 + 1 × 100 + 2 × 25.5 = 154.30, the INVOICESUM that
// InvoiceValues puts.
inline const char *Sql[] = {
    // Annex 1: a full load and an empty one; annex 2: one load.
    "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, DIRECTION, CARGO_TYPE, LOAD_DESCRIPTION, LOAD_GROSS_WEIGHT,"
    " LOAD_VOLUME, LOAD_LENGTH, LOAD_PACKAGE, LOAD_DIMENSIONS, LOAD_INFO, UNLOAD_INFO, LOAD_COUNTRY, LOAD_CITY,"
    " LOAD_ADDRESS, LOAD_DATE_FROM, LOAD_DATE_TO, LOAD_TIME_FROM, LOAD_HOUR_TEXT, UNLOAD_COUNTRY, UNLOAD_CITY,"
    " UNLOAD_ADDRESS, UNLOAD_HOUR_TEXT, DEADLINE, LOAD_DOUANNE_COUNTRY, LOAD_DOUANNE_CITY, LOAD_DOUANNE_ADDRESS)"
    " values (101, 10, 0, 0, 'Палети', 'Чупливо', 20000, 80.5, 13.6, 12, '120x80', 'рампа 3', 'склад 2', 2, 2,"
    " 'Leopoldstr. 5', '2009-03-05', '2009-03-06', '08:00', 'сутрин', 1, 1, 'бул. Витоша 1', 'до 17ч',"
    " '2009-03-09', 2, 2, 'Zoll Nord')",
    "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, DIRECTION, CARGO_TYPE, LOAD_GROSS_WEIGHT)"
    " values (102, 10, 0, 0, 'Кашони', 150.5)",
    "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, DIRECTION, CARGO_TYPE, LOAD_GROSS_WEIGHT, LOAD_COUNTRY,"
    " LOAD_CITY, LOAD_ADDRESS, LOAD_DATE_TO, UNLOAD_COUNTRY, UNLOAD_CITY, UNLOAD_ADDRESS)"
    " values (103, 10, 0, 1, 'Машини', 5000, 1, 1, 'ул. Обратна 7', '2009-03-12', 2, 2, 'Ring 9')",
    "insert into REPORT_CLAUSES values (1, 1, 1, 1, null, 'Общи', 'Клауза едно A&B <X>')",
    "insert into REPORT_CLAUSES values (2, 1, 1, 3, 1, 'Плащане', 'Плащане до 30 дни.')",
    "insert into REPORT_CLAUSES values (3, 1, 2, 1, null, 'General', 'Clause one in English.')",
    "insert into REPORT_CLAUSES values (4, 2, 1, 1, null, null, 'Клауза на потвърждението.')",
    "insert into REPORT_CLAUSES values (5, 2, 2, 1, null, null, 'Clause of the confirmation.')",
    "insert into REPORT_CLAUSES values (6, 100, 1, 1, null, 'Вътрешен', 'Клауза за вътрешен превоз.')",
    "insert into REPORT_CLAUSES values (7, 200, 1, 1, null, null, 'Клауза по договор.')",
    "insert into REPORT_CLAUSES values (8, 100, 2, 1, null, null, 'Domestic clause.')",
    "insert into REPORT_CLAUSES values (9, 200, 2, 1, null, null, 'Contract clause.')",
    "insert into INVOICE_DETAILS values (201, 20, 1, 'Транспорт', 'курс', 3, 1.1)",
    "insert into INVOICE_DETAILS values (202, 20, 2, 'Транспортни услуги по заявка 1001 София - Мюнхен, 2 курса', 'бр.', 1, 100)",
    "insert into INVOICE_DETAILS values (203, 20, 3, 'Митнически услуги', 'бр.', 2, 25.5)",
    "insert into BANK_ACCOUNTS values (2, 0, 'VAT Bank', 'VATBBGSF', 'BG11VATB00000000000001', 1)",
    "insert into BANK_ACCOUNTS values (3, 0, 'Bank DSK', 'STSABGSF', 'BG80STSA93000012345678', 0)",
    "insert into BANK_ACCOUNTS values (4, 0, 'Other Bank', 'OTHRBGSF', 'BG22OTHR00000000000002', 0)",
};
}  // namespace docfix

class DocumentsFixture : public ::testing::Test
{
protected:
    // The test database is built in the constructor, before SetUp adds the document rows to it.
    DocumentsFixture() : tdb(testsupport::TestDatabase::Version::Current, testsupport::TestDatabase::Content::SampleRows)
    {
    }

    void SetUp() override
    {
        // Rows go in through tdb before dm connects, so the module sees them from its first read.
        for (const char *sql : docfix::Sql)
            tdb.exec(QString::fromUtf8(sql));
        for (int i = 1; i <= 40; ++i)
            tdb.exec(QString("insert into INVOICE_DETAILS values (%1, 21, %2, 'Ред %2', 'бр.', 1, %2)").arg(300 + i).arg(i));
        dm.IBDatabase.Params = tdb.params();
        dm.ConnectPauseMs = 0;
        // A fatal assertion in SetUp stops the test before its body when the connection fails.
        ASSERT_TRUE(dm.Connect());
        TSettings &s = AppSettings();
        // Company details, with the _en keys holding the English variant of each.
        s.WriteString("clientinfo\\company", "Спедитор ООД");
        s.WriteString("clientinfo\\company_en", "Forwarder Ltd");
        s.WriteString("clientinfo\\address", "ул. Първа 1");
        s.WriteString("clientinfo\\address_en", "1 Parva Str.");
        s.WriteString("clientinfo\\city", "София");
        s.WriteString("clientinfo\\city_en", "Sofia");
        s.WriteString("clientinfo\\site", "www.forwarder.bg");
        s.WriteString("clientinfo\\vat_num", "BG123456789");
        s.WriteString("clientinfo\\bulstat", "123456789");
        // The global value store starts empty for each test; TearDown clears it again so values do
        // not carry into the next test.
        GlobalValues().Clear();
    }
    void TearDown() override
    {
        GlobalValues().Clear();
        dm.Disconnect();
    }

    // Puts every pair into the global store, walking the map in key order.
    void Put(const QMap<QString, QVariant> &values)
    {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            PutGlobalValue(it.key(), it.value());
    }

    // The names left in the store that start with prefix.
    QStringList Left(const QString &prefix)
    {
        // The prefix match ignores case, so "rfq:" also finds "RFQ:NUMBER"; tests use it to see
        // which values remain after a document.
        QStringList names;
        for (const QString &n : GlobalValues().Names())
            if (n.startsWith(prefix, Qt::CaseInsensitive))
                names << n;
        return names;
    }

    // What the request editor puts (a carrier's name that needs escaping).
    static QMap<QString, QVariant> RequestValues(int docType)
    {
        // Only DOC_TYPE varies; the carrier's name mixes &, < >, a bracketed token and Cyrillic,
        // and ArrangementsBGText has two lines joined by CR LF.
        return {{"RFQ:DOC_TYPE", docType},
                {"RFQ:NUMBER", "1001"},
                {"RFQ:DATE", "05.03.2009"},
                {"RFQ:KARVONEL_NAME", "A&B <X> [RFQ_NUMBER] ЕООД"},
                {"RFQ:KARVONEL_ADDRESS", "ул. Втора 2, Пловдив"},
                {"RFQ:KARVONEL_PHONE", "032 111 222"},
                {"RFQ:KARVONEL_FAX", "032 111 223"},
                {"RFQ:KARVONEL_EMAIL", "carrier@example.bg"},
                {"RFQ:KARVONEL_VAT", "BG987654321"},
                {"RFQ:KARVONEL_CONTACT_PERSON", "Иван Петров"},
                {"RFQ:KARVONEL_BILLING_ADDR", "Пловдив, ул. Трета 3"},
                {"RFQ:RFQLOADCOUNTRY", "Германия"},
                {"RFQ:RFQUNLOADCOUNTRY", "България"},
                {"RFQ:TRUCK_TYPEBG", "Композиция"},
                {"RFQ:TRUCK_TYPEEN", "Truck and trailer"},
                {"RFQ:TRUCK_TYPEBG2", "PB 1234 AB / PB 5678 BB"},
                {"RFQ:TRUCK_TYPEEN2", "PB 1234 AB / PB 5678 BB"},
                {"RFQ:DEADLINE", "09.03.2009"},
                {"RFQ:ArrangementsBG", "1200 EUR"},
                {"RFQ:ArrangementsEN", "1200 EUR"},
                {"RFQ:ArrangementsBGText", "Ред едно\r\nРед две"},
                {"RFQ:ArrangementsENText", "Line one"},
                {"RFQ:VAT_TEXT", "без ДДС"},
                {"RFQ:USER", "Мария Иванова"},
                {"RFQ:UNLOAD_HOUR_TEXT", "до 17ч"},
                {"RFQ:PAY_TIMING", "30 дни"},
                {"RFQ:DRIVER1_NAME", "Георги Георгиев"},
                {"RFQ:DRIVER1_EGN", "7501011234"},
                {"RFQ:DRIVER1_IDNUM", "640000001"},
                {"RFQ:DRIVER1_MOBILE", "0888 000 001"},
                {"RFQ:DRIVER2_NAME", "Стоян Стоянов"},
                {"RFQ:DRIVER2_EGN", "8001011234"},
                {"RFQ:DRIVER2_IDNUM", "640000002"},
                {"RFQ:DRIVER2_MOBILE", "0888 000 002"},
                {"RFQ:ANNEX1_TOP_INFO", "Горна бележка 1"},
                {"RFQ:ANNEX1_BOTTOM_INFO", "Долна бележка 1"},
                {"RFQ:ANNEX2_TOP_INFO", "Горна бележка 2"},
                {"RFQ:ANNEX2_BOTTOM_INFO", "Долна бележка 2"}};
    }

    static QMap<QString, QVariant> ConfirmationValues()
    {
        // CC:RFQ_DOC_TYPE is the string "0", while RequestValues puts RFQ:DOC_TYPE as an int.
        return {{"CC:RFQ_DOC_TYPE", "0"},
                {"CC:LOAD_NUMBER", "1001-1"},
                {"CC:NUMBER", "501"},
                {"CC:DATE", "04.03.2009"},
                {"CC:CLIENT_NAME", "Клиент ООД"},
                {"CC:CLIENT_VAT", "BG111222333"},
                {"CC:CLIENT_ADDRESS", "София, ул. Клиентска 4"},
                {"CC:CLIENT_BILLING_ADDRESS", "София, ул. Данъчна 5"},
                {"CC:CONTACT_PERSON", "Петър Петров"},
                {"CC:CLIENT_PHONE", "02 999 888"},
                {"CC:CLIENT_MOBILE", "0899 111 222"},
                {"CC:CLIENT_FAX", "02 999 887"},
                {"CC:CLIENT_EMAIL", "client@example.bg"},
                {"CC:END_POINT", "София, склад 2"},
                {"CC:START_DOUANE", "Мюнхен"},
                {"CC:END_DOUANE", "София"},
                {"CC:DUE", "1500.00 EUR"},
                {"CC:PRICE_LITERAL", "хиляда и петстотин евро"},
                {"CC:DUE_DAYS", "30 дни"},
                {"CC:VAT_TEXT", "без ДДС"},
                {"CC:LOAD_DATE", "05.03.2009"},
                {"CC:CARGO", "Палети, 20000 кг."},
                {"CC:CARGO_EN", "Pallets, 20000 kg."},
                {"CC:TRUCKNUM", "PB 1234 AB"},
                {"CC:ARRANGEMENTS", "по банков път"},
                {"CC:DEADLINE", "09.03.2009"},
                {"CC:USER", "Мария Иванова"}};
    }

    static QMap<QString, QVariant> ForeignInvoiceValues()
    {
        // The client address is two lines joined by CR LF; dates use slashes, and ARRDATE has a
        // two-digit year.
        return {{"FORINV:CLIENT_ADDRESS", "Kunde GmbH\r\nRing 9, 80331 Munich"},
                {"FORINV:INUMBER", "0000000077"},
                {"FORINV:IDATE", "10/03/2009"},
                {"FORINV:OURREF", "1001-1"},
                {"FORINV:VATNO", "DE123456789"},
                {"FORINV:YOURREF", "PO-55"},
                {"FORINV:CURRENCY", "EUR"},
                {"FORINV:PAYSUM", "1500.00"},
                {"FORINV:DAYS", "30"},
                {"FORINV:LOADPLACE", "Munich"},
                {"FORINV:UNLOADPLACE", "Sofia"},
                {"FORINV:ARRDATE", "09/03/09"},
                {"FORINV:TRUCKNUM", "PB 1234 AB"}};
    }

    static QMap<QString, QVariant> InvoiceValues(int checks, const QString &copyOnly)
    {
        // The caller chooses checks and copyOnly; the totals agree, 154.30 + 20 % VAT 30.86 =
        // 185.16, and the bank code and account are those of BANK_ACCOUNTS row 3.
        return {{"PRN_INVOICE:CHECKS", checks},
                {"PRN_INVOICE:PSONLYCOPY", copyOnly},
                {"PRN_INVOICE:INVOICENOTIFY", "КРЕДИТНО"},
                {"PRN_INVOICE:INVOICENOTIFNUM", "0000000041"},
                {"PRN_INVOICE:INVOICENOTIFDATE", "01.03.2009"},
                {"PRN_INVOICE:INVOICENO", "0000000042"},
                {"PRN_INVOICE:INVOICEDATE", "10.03.2009"},
                {"PRN_INVOICE:INVOICEPLACE", "София"},
                {"PRN_INVOICE:INVOICEFIRMPERSON", "Клиент ООД"},
                {"PRN_INVOICE:INVOICEDNUM", "ИН-775566"},
                {"PRN_INVOICE:INVOICEBULSTAT", "BG-ДДС-112233"},
                {"PRN_INVOICE:INVOICECITY", "София"},
                {"PRN_INVOICE:INVOICEADDRESS", "ул. Клиентска 4"},
                {"PRN_INVOICE:INVOICEMOL", "Петър Петров"},
                {"PRN_INVOICE:INVOICECREATOR", "Мария Иванова"},
                {"PRN_INVOICE:INVOICERECIEVER", "Петър Петров"},
                {"PRN_INVOICE:INVOICESELLDATE", "09.03.2009"},
                {"PRN_INVOICE:INVOICESECOND_VAT", "20"},
                {"PRN_INVOICE:INVOICE_NCVAT", "1"},
                {"PRN_INVOICE:INVOICE_RQDETAIL", "чл. 21"},
                {"PRN_INVOICE:INVOICESPCASH", "сто осемдесет и четири лева и тридесет стотинки"},
                {"PRN_INVOICE:INVOICECURRENCY", "лв."},
                {"PRN_INVOICE:INVOICESUM", "154.30"},
                {"PRN_INVOICE:INVOICEVAT", "30.86"},
                {"PRN_INVOICE:INVOICEGRTOT", "185.16"},
                {"PRN_INVOICE:INVOICEIN_CASH", "2"},
                {"PRN_INVOICE:INVOICEBANK", "Банка ДСК"},
                {"PRN_INVOICE:INVOICEBCODE", "STSABGSF"},
                {"PRN_INVOICE:INVOICEBACCOUNT", "BG80STSA93000012345678"}};
    }

    // Declared before dm, so dm is destroyed first and the module never outlives its database.
    testsupport::TestDatabase tdb;
    TMasterDataDM dm;
};
