// The report rules as tables: parameters, captions, quick periods, export
// names, and the row pass with its totals over rows held in memory.

#include "reports/report_rows.h"
#include "reports/report_rules.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace reports;

namespace {

QDate D(int y, int m, int d)
{
    return QDate(y, m, d);
}

TEST(ReportParams, SetFiltersBindOneAndTheirValuesUnsetOnesTheirConstantAndNull)
{
    TReportFilters f;
    f.From = D(2009, 3, 1);
    f.ClientId = 7;
    f.UsePaymentType = true;
    f.PaymentType = QStringLiteral("КАСА");
    const QVariantMap p = ReportParams(f);
    EXPECT_EQ(p.value("FROM_FILTER").toInt(), 1);
    EXPECT_EQ(p.value("FROM_DATE").metaType().id(), QMetaType::QDate);  // a date, never "dd/mm/yyyy" text
    EXPECT_EQ(p.value("FROM_DATE").toDate(), D(2009, 3, 1));
    EXPECT_EQ(p.value("TO_FILTER").toInt(), 3);
    EXPECT_FALSE(p.value("TO_DATE").isValid());
    EXPECT_EQ(p.value("CLIENT_FILTER").toInt(), 1);
    EXPECT_EQ(p.value("CLIENT_ID").toInt(), 7);
    EXPECT_EQ(p.value("KARVONEL_FILTER").toInt(), 5);
    EXPECT_FALSE(p.value("KARVONEL_ID").isValid());
    EXPECT_EQ(p.value("TYPE_FILTER").toInt(), 1);
    EXPECT_EQ(p.value("PAYMENT_TYPE").toString(), QStringLiteral("КАСА"));
    EXPECT_FALSE(p.contains("CHARGE_TYPE_ID"));

    // An emptied type box removes the condition; a NULL key is no client.
    f.PaymentType.clear();
    f.ClientId = QVariant();
    const QVariantMap q = ReportParams(f);
    EXPECT_EQ(q.value("TYPE_FILTER").toInt(), 6);
    EXPECT_FALSE(q.value("PAYMENT_TYPE").isValid());
    EXPECT_EQ(q.value("CLIENT_FILTER").toInt(), 4);

    TReportFilters e;
    e.UseChargeType = true;
    e.ChargeTypeId = 2;
    EXPECT_EQ(ReportParams(e).value("TYPE_FILTER").toInt(), 1);
    EXPECT_EQ(ReportParams(e).value("CHARGE_TYPE_ID").toInt(), 2);
    EXPECT_FALSE(ReportParams(e).contains("PAYMENT_TYPE"));
}

TEST(ReportParams, TheCommissionSchemeSwitchesOffWithOneAndOnWithThree)
{
    const QVariantMap off = PrizesReportParams(QDate(), QDate(), QVariant());
    EXPECT_EQ(off.value("FROM_FILTER").toInt(), 1);
    EXPECT_EQ(off.value("TO_FILTER").toInt(), 1);
    EXPECT_EQ(off.value("USER_FILTER").toInt(), 1);
    const QVariantMap on = PrizesReportParams(D(2009, 3, 1), D(2009, 3, 31), 4);
    EXPECT_EQ(on.value("FROM_FILTER").toInt(), 3);
    EXPECT_EQ(on.value("TO_DATE").toDate(), D(2009, 3, 31));
    EXPECT_EQ(on.value("USER_FILTER").toInt(), 3);
    EXPECT_EQ(on.value("UID").toInt(), 4);
}

struct CaptionCase
{
    QDate from, to;
    QVariant client;
    QVariant carrier;
    QString type;
    QString expected;
};

TEST(ReportCaption, PartsInTheirOrderOrWholePeriodWithoutDates)
{
    const CaptionCase cases[] = {
        {D(2009, 3, 1), {}, {}, {}, {}, QStringLiteral("Справка баланс от 01/03/2009")},
        {D(2009, 3, 1), D(2009, 3, 31), 1, 2, {},
         QStringLiteral("Справка баланс от 01/03/2009 до 31/03/2009 Клиент Клиент ООД Превозвач Превозвач ЕООД")},
        {{}, D(2009, 12, 5), {}, 2, QStringLiteral("КАСА"),
         QStringLiteral("Справка баланс КАСА до 05/12/2009 Превозвач Превозвач ЕООД")},
        {{}, {}, 1, 2, QStringLiteral("КАСА"), QStringLiteral("Справка баланс - цялостен")},
    };
    for (const CaptionCase &c : cases) {
        TReportFilters f;
        f.From = c.from;
        f.To = c.to;
        f.ClientId = c.client;
        f.ClientName = QStringLiteral("Клиент ООД");
        f.KarvonelId = c.carrier;
        f.KarvonelName = QStringLiteral("Превозвач ЕООД");
        f.UsePaymentType = true;
        f.PaymentType = c.type;
        EXPECT_EQ(ReportCaption(QStringLiteral("Справка баланс"), f), c.expected);
    }
    EXPECT_EQ(PrizesReportCaption(QStringLiteral("Справка комисионни карвонели"), D(2009, 3, 1), D(2009, 3, 31),
                                  QStringLiteral("Иван")),
              QStringLiteral("Справка комисионни карвонели от 01/03/2009 до 31/03/2009 за Иван"));
    EXPECT_EQ(PrizesReportCaption(QStringLiteral("Справка комисионни карвонели"), {}, {}, QString()),
              QStringLiteral("Справка комисионни карвонели - цялостен"));
}

TEST(QuickPeriod, TodayYesterdayWeekFromMondayToSundayAndMonth)
{
    struct Case
    {
        QuickPeriodKind kind;
        QDate today, from, to;
    };
    const Case cases[] = {
        {QuickPeriodKind::Today, D(2026, 12, 15), D(2026, 12, 15), D(2026, 12, 15)},
        {QuickPeriodKind::Yesterday, D(2026, 3, 1), D(2026, 2, 28), D(2026, 2, 28)},
        {QuickPeriodKind::ThisWeek, D(2026, 12, 15), D(2026, 12, 14), D(2026, 12, 20)},  // a Tuesday
        {QuickPeriodKind::ThisWeek, D(2026, 12, 13), D(2026, 12, 7), D(2026, 12, 13)},   // a Sunday ends its week
        {QuickPeriodKind::ThisMonth, D(2024, 2, 10), D(2024, 2, 1), D(2024, 2, 29)},
        {QuickPeriodKind::ThisMonth, D(2026, 12, 31), D(2026, 12, 1), D(2026, 12, 31)},
    };
    for (const Case &c : cases) {
        const DatePeriod p = QuickPeriod(c.kind, c.today);
        EXPECT_EQ(p.From, c.from) << c.today.toString().toStdString();
        EXPECT_EQ(p.To, c.to) << c.today.toString().toStdString();
    }
}

TEST(ReportExportFileName, CharactersAFileNameCannotHoldBecomeDashes)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Справка баланс от 01/03/2009 до 31/03/2009"),
         QStringLiteral("Справка баланс от 01-03-2009 до 31-03-2009.CSV")},
        {QStringLiteral("Справка баланс Клиент \"Лале\" ООД"), QStringLiteral("Справка баланс Клиент Лале ООД.CSV")},
        {QStringLiteral("Списък [Клиент: A/B] и още"), QStringLiteral("Клиент- A-B.CSV")},
        {QStringLiteral("a*b?c<d>e|f\\g"), QStringLiteral("a-b-c-d-e-f-g.CSV")},
    };
    for (const auto &[caption, expected] : cases)
        EXPECT_EQ(ReportExportFileName(caption), expected);
}

TEST(TermDate, WorkingDaysSkipWeekendsAndHolidaysCalendarDaysDoNot)
{
    const QSet<QDate> holidays = {D(2009, 3, 3)};
    EXPECT_EQ(TermDate(D(2009, 2, 27), 15, WorkingDays, holidays), D(2009, 3, 23));
    EXPECT_EQ(TermDate(D(2009, 2, 27), 1, WorkingDays, holidays), D(2009, 3, 2));   // Friday -> Monday
    EXPECT_EQ(TermDate(D(2009, 3, 2), 1, WorkingDays, holidays), D(2009, 3, 4));    // over the holiday
    EXPECT_EQ(TermDate(D(2009, 3, 7), 0, WorkingDays, holidays), D(2009, 3, 7));    // 0 days: the start
    EXPECT_EQ(TermDate(D(2009, 2, 27), 15, CalendarDays, holidays), D(2009, 3, 14));
    EXPECT_FALSE(TermDate(QDate(), 5, CalendarDays, holidays).isValid());
}

// A request of two deals, then a request of one deal (the same number: the
// statement keeps a request's rows together).
std::vector<TDealRow> TwoRequests()
{
    TDealRow a;
    a.RfqId = 10;
    a.ClientBgn = 1500.0;
    a.ClientIvat = 300.0;
    a.ClientTotal = 1800.0;
    a.ClientPaid = 800.0;
    a.ClientDue = 1000.0;
    a.KarvBgn = 1000.0;
    a.KarvIvat = 200.0;
    a.KarvTotal = 1200.0;
    a.KarvPaid = 0.0;
    a.SPrice = 1000.0;
    a.KarvVat = 1;
    TDealRow b = a;  // the request's second deal: its carrier side repeats
    b.ClientBgn = 800.0;
    b.ClientIvat = 0.0;
    b.ClientTotal = 800.0;
    b.ClientPaid = QVariant();
    b.ClientDue = QVariant();
    TDealRow c;  // no register rows at all
    c.RfqId = 11;
    c.SPrice = 333.33;
    c.KarvVat = 0;
    return {a, b, c};
}

TEST(DealPass, FlagsBandsAndTotalsCountTheCarrierOncePerRequest)
{
    const TDealPass p = PassDealRows(TwoRequests(), {});
    ASSERT_EQ(p.Flags.size(), 3u);
    EXPECT_TRUE(p.Flags[0].IsRfq);
    EXPECT_FALSE(p.Flags[1].IsRfq);
    EXPECT_TRUE(p.Flags[2].IsRfq);
    EXPECT_TRUE(p.Flags[0].AltRec);
    EXPECT_TRUE(p.Flags[1].AltRec);
    EXPECT_FALSE(p.Flags[2].AltRec);

    EXPECT_DOUBLE_EQ(p.Calc[0].SVat, 200.0);
    EXPECT_DOUBLE_EQ(p.Calc[2].SVat, 0.0);
    EXPECT_DOUBLE_EQ(p.Calc[1].ClientDueD, 800.0);  // no due amount: the gross
    EXPECT_DOUBLE_EQ(p.Calc[2].CGross, 0.0);
    EXPECT_DOUBLE_EQ(p.Calc[2].ClientDueD, 0.0);

    const TDealTotals &t = p.Totals;
    EXPECT_DOUBLE_EQ(t.ClientBgn, 2300.0);
    EXPECT_DOUBLE_EQ(t.ClientIvat, 300.0);
    EXPECT_DOUBLE_EQ(t.CGross, 2600.0);
    EXPECT_DOUBLE_EQ(t.ClientPaid, 800.0);
    EXPECT_DOUBLE_EQ(t.ClientDueD, 1800.0);
    EXPECT_DOUBLE_EQ(t.KarvBgn, 1000.0);
    EXPECT_DOUBLE_EQ(t.KarvIvat, 200.0);
    EXPECT_DOUBLE_EQ(t.SGross, 1200.0);
    EXPECT_DOUBLE_EQ(t.KarvDueD, 1200.0);
}

TEST(DealPass, InterleavedRequestsWouldCountTheCarrierTwice)
{
    // What the number-and-key order prevents: a request split by another.
    std::vector<TDealRow> rows = TwoRequests();
    std::swap(rows[1], rows[2]);
    const TDealPass p = PassDealRows(rows, {});
    EXPECT_TRUE(p.Flags[2].IsRfq);
    EXPECT_DOUBLE_EQ(p.Totals.KarvBgn, 2000.0);
}

TEST(SumOncePerKey, APaymentListedOnTwoRowsCountsOnce)
{
    EXPECT_DOUBLE_EQ(SumOncePerKey({{1, 100.0}, {1, 100.0}, {2, 50.5}, {3, QVariant()}}), 150.5);
    EXPECT_DOUBLE_EQ(SumOncePerKey({}), 0.0);
}

}  // namespace
