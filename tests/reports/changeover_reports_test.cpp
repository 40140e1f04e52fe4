// The register, the balance and the payment register over a deal whose
// invoices and payments lie on both sides of 1 January 2026, when the euro
// replaced the lev at 1.95583 leva per euro. Request 10 is dated 15 December
// 2025; its register holds:
//
//   client, load 100:  A  20.12.2025  net 1000.00 leva  VAT 200.00  total 1200.00
//                          paid 600.00 leva (28.12.2025) and 200.00 euro (15.01.2026)
//                      B  10.01.2026  net  300.00 euro  VAT  60.00  total  360.00
//                          paid 360.00 euro (20.01.2026)
//   client, load 101:  C  05.01.2026  net  500.00 euro  VAT   0.00  total  500.00, unpaid
//   carrier, req. 10:  K  22.12.2025  net 1000.00 leva  VAT 200.00  total 1200.00
//                          paid 613.55 euro (25.01.2026)

#include "reports/deal_reports.h"
#include "reports/payment_registers.h"
#include "reports/register_store.h"

#include "closure_fixture.h"
#include "framework/forms/messagerecorder.h"
#include "framework/forms/modalresult.h"
#include "framework/lists/date_edit.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/national_currency.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

QDate D(int y, int m, int d) { return QDate(y, m, d); }

class ChangeoverReports : public ClosureFixture
{
protected:
    void SetUp() override
    {
        ClosureFixture::SetUp();
        CreateAppSettings(dir.filePath("test.xdb"));
        dm.ExecSQL(QStringLiteral("update RFQ set RFQ_DATE = '2025-12-15' where ID = 10"));
        dm.ExecSQL(QStringLiteral("delete from RFQ_INVOICES"));
        Entry(500, 1, 0, 100, "2025-12-20", 1, 1000, 200);
        Entry(501, 1, 0, 100, "2026-01-10", 2, 300, 60);
        Entry(502, 1, 0, 101, "2026-01-05", 2, 500, 0);
        Entry(503, 2, 10, 0, "2025-12-22", 1, 1000, 200);
        AddPayment(900, 1, 0, 100, 500, "2025-12-28", 600);
        AddPayment(901, 1, 0, 100, 500, "2026-01-15", 200);
        AddPayment(902, 1, 0, 100, 501, "2026-01-20", 360);
        AddPayment(903, 2, 10, 0, 503, "2026-01-25", 613.55);
        for (int id : {500, 501, 502, 503})
            closure::RecalcRegisterPaid(dm, id);
        dm.IBTransaction.CommitRetaining();
    }
    void TearDown() override
    {
        DestroyAppSettings();
        ClosureFixture::TearDown();
    }
    void Entry(int id, int io, int rfq, int load, const char *date, int currency, double net, double vat)
    {
        dm.ExecSQL(QStringLiteral("insert into RFQ_INVOICES (ID, IO_TYPE, RFQ_ID, RFQ_LOADS_ID, INVOICE_NO, INVOICE_DATE, "
                                  "PDATE, AMT, CURRENCY, AMT_BG, VAT, AMT_TOTAL, PAID_AMOUNT, DUE_AMOUNT) values (:ID, "
                                  ":IO, :R, :L, :NO, :D, :D, :N, :C, :N, :V, :T, 0, :T)"),
                   {{"ID", id}, {"IO", io}, {"R", rfq}, {"L", load}, {"NO", QString::number(id)},
                    {"D", QDate::fromString(QLatin1String(date), Qt::ISODate)}, {"C", currency}, {"N", net},
                    {"V", vat}, {"T", net + vat}});
    }
    static QString Footer(TfrmBaseGridReport &f, const char *field)
    {
        return f.Grid->Model()->FooterText(f.Grid->FindColumn(QLatin1String(field)));
    }
    static QString Title(TfrmBaseGridReport &f, const char *field)
    {
        return f.Grid->Column(f.Grid->FindColumn(QLatin1String(field))).Title;
    }

    QTemporaryDir dir;
    FixedClock clock{QDateTime(D(2026, 2, 10), QTime(10, 0))};
    TMessageRecorder messages;
};

// A payment counts in its entry's national currency: the euro paid on a
// leva invoice is converted at the fixed rate, and shown so.
TEST_F(ChangeoverReports, TheRegisterCountsAEuroPaymentOnALevaInvoiceInLeva)
{
    // A: 600.00 + 200.00 * 1.95583 (391.166 -> 391.17) = 991.17 leva paid,
    // 1200.00 - 991.17 = 208.83 left; nothing is paid in full.
    EXPECT_DOUBLE_EQ(dm.QueryFloat("select PAID_AMOUNT from RFQ_INVOICES where ID = 500"), 991.17);
    EXPECT_DOUBLE_EQ(dm.QueryFloat("select DUE_AMOUNT from RFQ_INVOICES where ID = 500"), 208.83);
    EXPECT_EQ(dm.QueryInteger("select PAID from RFQ_INVOICES where ID = 500"), 0);
    // K: 613.55 euro * 1.95583 = 1199.9995 -> 1200.00 leva: paid in full.
    EXPECT_DOUBLE_EQ(dm.QueryFloat("select DUE_AMOUNT from RFQ_INVOICES where ID = 503"), 0.0);
    EXPECT_EQ(dm.QueryInteger("select PAID from RFQ_INVOICES where ID = 503"), 1);
    // The stored payments are untouched.
    EXPECT_DOUBLE_EQ(dm.QueryFloat("select AMT_BG from RFQ_PAYMENTS where ID = 901"), 200.0);

    // The side's totals in the newest entry's currency (euro): A's 1200.00 and
    // 991.17 leva become 613.55 and 506.78 euro beside B's 360.00 and 360.00.
    const closure::SideTotals t = closure::ReadSideTotals(dm, closure::Side::Client, 100);
    EXPECT_EQ(NationalCurrency(t.date).code, QStringLiteral("EUR"));
    EXPECT_DOUBLE_EQ(t.invoiced, 973.55);
    EXPECT_DOUBLE_EQ(t.paid, 866.78);
    EXPECT_DOUBLE_EQ(t.remaining, 106.77);

    // The closure's payment list says what a payment of the other side counts.
    TDataSet q;
    q.SetTransaction(&dm.IBTransaction);
    closure::SetupPaymentDataSet(q, closure::Side::Client);
    q.ParamByName("LOAD_ID").SetAsInteger(100);
    q.Open();
    QStringList shown;
    for (int r = 0; r < q.RecordCount(); ++r)
        shown << q.FieldByName("CONVERSION_D").ValueAt(r).toString();
    EXPECT_EQ(shown, (QStringList{QString(), QStringLiteral("200.00 EUR → 391.17 BGN"), QString()}));
}

// The balance over December and January is in euro: the 2025 parts of each
// deal's sums are converted, the 2026 ones are as stored.
TEST_F(ChangeoverReports, TheBalanceAcrossTheDayAddsInEuro)
{
    TfrmPaymentsReport f(nullptr, dm);
    f.eDatefrom->SetDate(D(2025, 12, 1));
    f.eDateto->SetDate(D(2026, 1, 31));
    f.RefreshReport();
    ASSERT_EQ(f.qPaymentsReport.RecordCount(), 2);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Справка баланс от 01/12/2025 до 31/01/2026 (в евро; сумите преди "
                                              "01.01.2026 са преизчислени по курс 1.95583)"));
    // Deal 100: net 300.00 + 1000/1.95583 (511.29) = 811.29; VAT 60.00 +
    // 200/1.95583 (102.26) = 162.26; total 360.00 + 1200/1.95583 (613.55) =
    // 973.55; paid 360.00 + 991.17/1.95583 (506.78) = 866.78; left 0.00 +
    // 208.83/1.95583 (106.77) = 106.77. Deal 101 adds 500.00 euro unpaid.
    EXPECT_EQ(Footer(f, "CLIENT_BGN"), QStringLiteral("1311.29"));
    EXPECT_EQ(Footer(f, "CLIENT_IVAT"), QStringLiteral("162.26"));
    EXPECT_EQ(Footer(f, "C_GROSS"), QStringLiteral("1473.55"));
    EXPECT_EQ(Footer(f, "CLIENT_PAID"), QStringLiteral("866.78"));
    EXPECT_EQ(Footer(f, "CLIENT_DUE_D"), QStringLiteral("606.77"));
    // The carrier's 1000.00 + 200.00 leva: 511.29 + 102.26, total 613.55,
    // paid 1200.00 leva = 613.55, nothing left.
    EXPECT_EQ(Footer(f, "KARV_BGN"), QStringLiteral("511.29"));
    EXPECT_EQ(Footer(f, "S_GROSS"), QStringLiteral("613.55"));
    EXPECT_EQ(Footer(f, "KARV_PAID"), QStringLiteral("613.55"));
    EXPECT_EQ(Footer(f, "KARV_DUE_D"), QStringLiteral("0.00"));
    // Clients - carriers, net: 1311.29 - 511.29.
    EXPECT_EQ(f.SummaryValue[2][0]->text(), QStringLiteral("800.00"));
    EXPECT_EQ(f.SummaryTitle[0]->text(), QStringLiteral("Сума Евро"));
    EXPECT_EQ(Title(f, "CLIENT_BGN"), QStringLiteral("Фактурирано|Сума Евро"));
    EXPECT_EQ(Title(f, "CLIENT_PAID"), QStringLiteral("Плащания от клиент|Платено(евро)"));

    // The export names the currency in the titles of the national columns.
    const QString path = dir.filePath(QStringLiteral("balance.csv"));
    QString proposed;
    f.RunSaveDialog = [&](QFileDialog &d) {
        proposed = d.selectedFiles().value(0);
        return path;
    };
    f.OpenExportedFile = [](const QString &) {};
    messages.Answer(mrNo);
    f.btnExcelExport->click();
    EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("Справка баланс от 01-12-2025 до 31-01-2026.CSV"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QStringDecoder("windows-1251").decode(file.readAll());
    const QString head = text.section(QStringLiteral("\r\n"), 0, 0);
    for (const char *title : {"\"Фактурирано|Сума (EUR)\"", "\"Фактурирано|ДДС (EUR)\"",
                              "\"Плащания от клиент|Платено (EUR)\"", "\"Фактурирано|Валута\""})
        EXPECT_TRUE(head.contains(QString::fromUtf8(title))) << title;
    EXPECT_EQ(Title(f, "CLIENT_BGN"), QStringLiteral("Фактурирано|Сума Евро"));  // the grid keeps its titles

    // December alone stays in leva: A and K as stored, no note; the 2026
    // rows of its deals count in leva (B and C: 860.00 euro = 1681.01 leva).
    f.eDateto->SetDate(D(2025, 12, 31));
    f.RefreshReport();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Справка баланс от 01/12/2025 до 31/12/2025"));
    EXPECT_EQ(Title(f, "CLIENT_BGN"), QStringLiteral("Фактурирано|Сума Лева"));
    // 1000.00 + (300.00 + 500.00) * 1.95583: 300 -> 586.75 on deal 100, 500 -> 977.92 on deal 101.
    EXPECT_EQ(Footer(f, "CLIENT_BGN"), QStringLiteral("2564.67"));
    EXPECT_EQ(Footer(f, "KARV_BGN"), QStringLiteral("1000.00"));
}

// The payment register converts each payment by its own date.
TEST_F(ChangeoverReports, ThePaymentRegisterAcrossTheDayAddsInEuro)
{
    TfrmPaymentsReportClient f(nullptr, dm);
    f.eDatefrom->SetDate(D(2025, 12, 1));
    f.eDateto->SetDate(D(2026, 1, 31));
    f.RefreshReport();
    ASSERT_EQ(f.qDetailedReport.RecordCount(), 3);
    // 600.00 leva / 1.95583 = 306.775 -> 306.78, + 200.00 + 360.00 euro.
    EXPECT_EQ(Footer(f, "AMT_BG_D"), QStringLiteral("866.78"));
    EXPECT_EQ(Title(f, "AMT_BG_D"), QStringLiteral("Сума (евро)"));
    EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral("(в евро; сумите преди 01.01.2026 са преизчислени по курс 1.95583)")));
    // January alone: euro without the note, the title names it.
    f.eDatefrom->SetDate(D(2026, 1, 1));
    f.RefreshReport();
    EXPECT_EQ(Footer(f, "AMT_BG_D"), QStringLiteral("560.00"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Справка плащания - Клиенти от 01/01/2026 до 31/01/2026"));
    EXPECT_EQ(Title(f, "AMT_BG_D"), QStringLiteral("Сума (евро)"));
}

}  // namespace
