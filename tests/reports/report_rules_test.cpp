// The report rules as tables: parameters, captions, quick periods, export
// names, and the row pass with its totals over rows held in memory.

#include "reports/report_rows.h"
#include "reports/report_rules.h"

#include "framework/text/clock.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace reports;

namespace {

// Shorthand for QDate in the tables below.
QDate D(int y, int m, int d)
{
    return QDate(y, m, d);
}

// In this test a set filter binds 1 in its *_FILTER key plus its value. Each unset filter gets its
// own constant, 3 for TO and 5 for KARVONEL here, and an invalid QVariant as its value.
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
    // With the payment type in use, the charge type key is left out entirely.
    EXPECT_FALSE(p.contains("CHARGE_TYPE_ID"));

    // An emptied type box removes the condition; a NULL key is no client.
    f.PaymentType.clear();
    f.ClientId = QVariant();
    const QVariantMap q = ReportParams(f);
    EXPECT_EQ(q.value("TYPE_FILTER").toInt(), 6);
    EXPECT_FALSE(q.value("PAYMENT_TYPE").isValid());
    EXPECT_EQ(q.value("CLIENT_FILTER").toInt(), 4);

    // The charge type route also binds TYPE_FILTER 1, with CHARGE_TYPE_ID and no PAYMENT_TYPE key.
    TReportFilters e;
    e.UseChargeType = true;
    e.ChargeTypeId = 2;
    EXPECT_EQ(ReportParams(e).value("TYPE_FILTER").toInt(), 1);
    EXPECT_EQ(ReportParams(e).value("CHARGE_TYPE_ID").toInt(), 2);
    EXPECT_FALSE(ReportParams(e).contains("PAYMENT_TYPE"));
}

// Null dates and a null user give 1 in every filter; set values give 3, with the dates and UID
// bound.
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

// One caption row: the filters that are set, and the whole caption expected.
struct CaptionCase
{
    QDate from, to;
    QVariant client;
    QVariant carrier;
    QString type;
    QString expected;
};

// The cases show the order title, payment type, from, to, client, carrier. An empty payment type
// adds nothing, even with UsePaymentType on. With neither date set, the caption is the title plus
// " - цялостен", dropping client, carrier and type.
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
    // The commission caption puts the user's name after "за". Without dates it takes the same " -
    // цялостен" ending.
    EXPECT_EQ(PrizesReportCaption(QStringLiteral("Справка комисионни карвонели"), D(2009, 3, 1), D(2009, 3, 31),
                                  QStringLiteral("Иван")),
              QStringLiteral("Справка комисионни карвонели от 01/03/2009 до 31/03/2009 за Иван"));
    EXPECT_EQ(PrizesReportCaption(QStringLiteral("Справка комисионни карвонели"), {}, {}, QString()),
              QStringLiteral("Справка комисионни карвонели - цялостен"));
}

// Yesterday on 1 March 2026 crosses into a 28-day February. A week runs Monday to Sunday, so
// Sunday 13 December belongs to the week from 7 December. February 2024 ends on the 29th.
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

// From Friday 27 February 2009, fifteen working days skip three weekends and the 3 March holiday,
// ending on 23 March; fifteen calendar days end on 14 March. Zero days return the start even on
// Saturday 7 March, and an invalid start gives an invalid date.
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

// The first row of each request gets IsRfq. AltRec stays the same within a request and flips at
// the next one, so the bands alternate by request.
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

    // KarvVat 1 on an SPrice of 1000 gives SVat 200; KarvVat 0 gives none.
    EXPECT_DOUBLE_EQ(p.Calc[0].SVat, 200.0);
    EXPECT_DOUBLE_EQ(p.Calc[2].SVat, 0.0);
    EXPECT_DOUBLE_EQ(p.Calc[1].ClientDueD, 800.0);  // no due amount: the gross
    EXPECT_DOUBLE_EQ(p.Calc[2].CGross, 0.0);
    EXPECT_DOUBLE_EQ(p.Calc[2].ClientDueD, 0.0);

    const TDealTotals &t = p.Totals;
    // The client sums add all rows: 1500 + 800 = 2300 net and 1800 + 800 = 2600 gross. The due is
    // 1000 + 800 = 1800, using b's gross. The carrier's 1000 for request 10 counts once, though
    // two rows carry it.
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
    // Request 11's row now sits between request 10's two rows. The second row of request 10 then
    // opens a run again, and its carrier 1000 is added a second time.
    std::swap(rows[1], rows[2]);
    const TDealPass p = PassDealRows(rows, {});
    EXPECT_TRUE(p.Flags[2].IsRfq);
    EXPECT_DOUBLE_EQ(p.Totals.KarvBgn, 2000.0);
}

// Key 1 appears twice but counts once, and the NULL amount of key 3 adds nothing: 100 + 50.5 =
// 150.5.
TEST(SumOncePerKey, APaymentListedOnTwoRowsCountsOnce)
{
    EXPECT_DOUBLE_EQ(SumOncePerKey({{1, 100.0}, {1, 100.0}, {2, 50.5}, {3, QVariant()}}), 150.5);
    EXPECT_DOUBLE_EQ(SumOncePerKey({}), 0.0);
}

}  // namespace

namespace {

// what labels a case; euro and converted are the expected flags of the currency chosen.
struct CurrencyCase
{
    const char *what;
    QDate from, to;
    QVariant total, beforeDay;  // a register sum and its part dated before 1 January 2026
    QVariant expected;
    bool euro, converted;
};

}  // namespace

// The period's end chooses the currency; the other side's part of a sum is
// converted at 1.95583 and rounded to the cent, its own side left as stored.
TEST(ReportCurrency, ThePeriodsEndChoosesTheCurrencyAndTheOtherSideIsConverted)
{
    // The fixed clock makes today 13 December 2026, which the case with no end date relies on.
    FixedClock clock(QDateTime(D(2026, 12, 13), QTime(10, 0)));
    const QVariant null;
    // More worked values: 1200 all before the day gives 1200 / 1.95583 = 613.55, and the credit
    // note gives -100 / 1.95583 = -51.13. 0.01 / 1.95583 = 0.0051 rounds back to 0.01. In the 2025
    // report, 1000 leva plus 586.75 makes 1586.75. A wholly 2026 period keeps 360 as stored, with
    // a NULL before-day part.
    const CurrencyCase cases[] = {
        {"wholly 2025: leva as stored", D(2025, 12, 1), D(2025, 12, 31), 1200.0, 1200.0, 1200.0, false, false},
        // 300 euro of 2026 in a leva report: 300 * 1.95583 = 586.749 -> 586.75
        {"2025 report, a 2026 row in it", D(2025, 12, 1), D(2025, 12, 31), 1300.0, 1000.0, 1586.75, false, false},
        // 1000 leva / 1.95583 = 511.2918 -> 511.29, plus 300 euro
        {"across the day", D(2025, 12, 1), D(2026, 1, 31), 1300.0, 1000.0, 811.29, true, true},
        {"across the day, all before", D(2025, 12, 1), D(2026, 1, 31), 1200.0, 1200.0, 613.55, true, true},
        {"wholly 2026", D(2026, 1, 1), D(2026, 1, 31), 360.0, null, 360.0, true, false},
        {"no rows stay NULL", D(2025, 12, 1), D(2026, 1, 31), null, null, null, true, true},
        // No end: today's currency (2026); no start: reaches back before the day.
        {"whole period", QDate(), QDate(), 0.01, 0.01, 0.01, true, true},
        {"credit note", D(2025, 12, 1), D(2026, 1, 31), -100.0, -100.0, -51.13, true, true},
    };
    for (const CurrencyCase &c : cases) {
        const TReportCurrency cur = ReportCurrency(c.from, c.to);
        EXPECT_EQ(cur.Euro, c.euro) << c.what;
        EXPECT_EQ(cur.Converted, c.converted) << c.what;
        const QVariant got = cur.ConvertSplit(c.total, c.beforeDay);
        // A NULL total must come back invalid, not as 0.
        EXPECT_EQ(got.isValid(), c.expected.isValid()) << c.what;
        if (c.expected.isValid())
            EXPECT_DOUBLE_EQ(got.toDouble(), c.expected.toDouble()) << c.what;
    }
    // One row by its own date: a payment of 2025 in a 2026 report and back.
    const TReportCurrency euro = ReportCurrency(D(2025, 12, 1), D(2026, 1, 31));
    // Convert goes by one row's own date: in a euro report a 2025 amount is divided by the rate, a
    // 2026 amount is kept, and a NULL stays invalid.
    EXPECT_DOUBLE_EQ(euro.Convert(600.0, D(2025, 12, 28)), 306.78);  // 306.775...
    EXPECT_DOUBLE_EQ(euro.Convert(600.0, D(2026, 1, 2)), 600.0);
    EXPECT_FALSE(euro.Convert(QVariant(), D(2025, 12, 28)).isValid());
    // In a report ending June 2025, 100 euro dated 2026 becomes 100 * 1.95583 = 195.583, rounded
    // to 195.58.
    EXPECT_DOUBLE_EQ(ReportCurrency(QDate(), D(2025, 6, 30)).Convert(100.0, D(2026, 1, 2)), 195.58);
}

// Only a period across 1 January 2026 gets the caption note. A wholly leva or wholly euro period
// gets an empty string.
TEST(ReportCurrency, CaptionsAndTitlesNameTheCurrency)
{
    const TReportCurrency lev = ReportCurrency(D(2025, 12, 1), D(2025, 12, 31));
    const TReportCurrency across = ReportCurrency(D(2025, 12, 1), D(2026, 1, 31));
    const TReportCurrency euro = ReportCurrency(D(2026, 1, 1), D(2026, 1, 31));
    EXPECT_EQ(CurrencyCaptionNote(lev), QString());
    EXPECT_EQ(CurrencyCaptionNote(across),
              QStringLiteral(" (в евро; сумите преди 01.01.2026 са преизчислени по курс 1.95583)"));
    EXPECT_EQ(CurrencyCaptionNote(euro), QString());

    struct Case
    {
        const char *title, *shown, *csvLev, *csvEuro;
    };
    const Case cases[] = {
        {"Фактурирано|Сума Лева", "Фактурирано|Сума Евро", "Фактурирано|Сума (BGN)", "Фактурирано|Сума (EUR)"},
        {"Плащания от клиент|Платено(лв)", "Плащания от клиент|Платено(евро)", "Плащания от клиент|Платено (BGN)",
         "Плащания от клиент|Платено (EUR)"},
        {"Превозвач|Лева", "Превозвач|Евро", "Превозвач|Сума (BGN)", "Превозвач|Сума (EUR)"},
        {"Сума (лв)", "Сума (евро)", "Сума (BGN)", "Сума (EUR)"},
        {"Бруто печалба|Сума Лв.", "Бруто печалба|Сума Евро", "Бруто печалба|Сума (BGN)", "Бруто печалба|Сума (EUR)"},
        {"Фактурирано|ДДС", "Фактурирано|ДДС", "Фактурирано|ДДС (BGN)", "Фактурирано|ДДС (EUR)"},
    };
    // NationalTitle leaves titles unchanged in leva and swaps each leva word for its euro form
    // across the day. NationalCsvTitle ends each title with "(BGN)" or "(EUR)" by the period, in
    // place of the leva word or added after titles that have none, as for ДДС.
    for (const Case &c : cases) {
        const QString title = QString::fromUtf8(c.title);
        EXPECT_EQ(NationalTitle(title, lev), title);
        EXPECT_EQ(NationalTitle(title, across), QString::fromUtf8(c.shown));
        EXPECT_EQ(NationalCsvTitle(title, lev), QString::fromUtf8(c.csvLev));
        EXPECT_EQ(NationalCsvTitle(title, across), QString::fromUtf8(c.csvEuro));
    }
}
