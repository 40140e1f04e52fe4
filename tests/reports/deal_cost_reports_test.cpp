// The commission, expenses and detailed reports headless on a real database:
// request 10 (made by user 8, a circular one) with deal 100 (made by user 7)
// and deal 101 (made by the administrator), dated 5 March 2009; client freight
// 1500 + 800, carrier freight 1000, commission 26 %, truck share 10 %.

#include "reports/detailed_report.h"
#include "reports/expenses_report.h"
#include "reports/prizes_report.h"

#include "closure_fixture.h"
#include "db/statement.h"
#include "framework/forms/messagerecorder.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "orders/expenses_form.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace {

// Adds to the closure fixture two dispatchers, March 2009 dates and makers on request 10 and deals
// 100 and 101, a commission setting, a second charge type and a fixed clock.
class DealCostReports : public ClosureFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first because the updates below change request 10 and deals 100 and
        // 101, which must already exist.
        ClosureFixture::SetUp();
        // Settings go into this fixture's temporary directory and are destroyed in TearDown before
        // the base class tears down.
        CreateAppSettings(dir.filePath("test.xdb"));
        dm.CurrentUserId = 1;
        dm.IsAdmin = true;
        // Key 9001 holds '10' under the name KARVONEL_COMMISION2; with it the commission test
        // splits 10 % of the commission off as the truck's share.
        const char *const rows[] = {
            "insert into USERS (ID, LOGIN, NAME, PASS, USER_TYPE) values (7, 'ivanov', 'Иван Иванов', '', 2)",
            "insert into USERS (ID, LOGIN, NAME, PASS, USER_TYPE) values (8, 'petrova', 'Мария Петрова', '', 2)",
            "update RFQ set RFQ_DATE = '2009-03-05', DOC_TYPE = 2, RFQ_CREATOR_ID = 8 where ID = 10",
            "update RFQ_LOADS set LOAD_CREATOR_ID = 7, LOAD_GROSS_WEIGHT = 12000 where ID = 100",
            "update RFQ_LOADS set LOAD_CREATOR_ID = 1, LOAD_GROSS_WEIGHT = 8000 where ID = 101",
            "insert into APP_CONFIG_KEYS (KEY_ID, NAME) values (9001, 'KARVONEL_COMMISION2')",
            "insert into APP_CONFIG (KEY_ID, KEY_VALUE) values (9001, '10')",
            "insert into LOAD_CHARGE_TYPES (ID, NAME) values (2, 'Престой')",
        };
        for (const char *sql : rows)
            dm.ExecSQL(QString::fromUtf8(sql));
        dm.IBTransaction.CommitRetaining();
        // The charge-type lookup is reloaded so type 2, inserted above, is known by name to the
        // expenses report's filter and title.
        dm.RefreshDataSet(dm.qChargeTypes);
    }
    void TearDown() override
    {
        DestroyAppSettings();
        ClosureFixture::TearDown();
    }

    // A request of the same day (one load, made by user 7) whose carrier
    // freight eats the client's: no commission of any kind.
    void AddLossMakingRequest()
    {
        // Dated inside the default March period, so the commission report reads it and must still
        // give no row for it.
        dm.ExecSQL(QStringLiteral(
            "insert into RFQ (ID, RFQ_NO, RFQ_DATE, STATUS, DOC_TYPE, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, "
            "PRICE, RFQ_CREATOR_ID) values (12, '12', '2009-03-05', 1, 2, 1, 1, 1, 5000, 8)"));
        dm.ExecSQL(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, STATUS, DEAL_NO, LOAD_CREATOR_ID) "
                                  "values (120, 12, 200, 1, '0000000120', 7)"));
    }
    // Writes one expense in currency 1 with AMT and AMT_BG both net; with vat the VAT is a flat 20
    // %, e.g. net 100 gives VAT 20 and total 120, without it VAT is 0 and total equals net; side
    // goes to IO_TYPE and nothing is committed here.
    void AddExpense(int id, int load, int side, int type, double net, bool vat)
    {
        const double v = vat ? net * 0.2 : 0;
        dm.ExecSQL(QStringLiteral("insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, INFO, AMT, CURRENCY, "
                                  "AMT_BG, VAT, AMT_TOTAL, HAS_VAT) values (:ID, :L, :IO, :T, 'опис', :A, 1, :A, :V, :TOT, :H)"),
                   {{"ID", id}, {"L", load}, {"IO", side}, {"T", type}, {"A", net}, {"V", v}, {"TOT", net + v},
                    {"H", vat ? 1 : 0}});
    }

    // Collects the displayed, formatted text of one column over all rows in grid order, so
    // expectations compare strings such as "152.10".
    static QStringList Column(TfrmBaseGridReport &f, const char *field)
    {
        QStringList texts;
        const int c = f.Grid->FindColumn(QLatin1String(field));
        for (int r = 0; r < f.Grid->Model()->RowCount(); ++r)
            texts << f.Grid->Model()->CellText(r, c);
        return texts;
    }
    // The footer's formatted text for one column, such as the sum "338.00".
    static QString Footer(TfrmBaseGridReport &f, const char *field)
    {
        return f.Grid->Model()->FooterText(f.Grid->FindColumn(QLatin1String(field)));
    }

    QTemporaryDir dir;
    // Today is fixed at 20 March 2009; the default period checked below is that month, 1 to 31
    // March.
    FixedClock clock{QDateTime(QDate(2009, 3, 20), QTime(10, 0))};
    // Records messages the forms would show; each test asserts the count stays 0.
    TMessageRecorder messages;
};

TEST_F(DealCostReports, CommissionRowsForEveryUserAndForARestrictedOne)
{
    AddLossMakingRequest();
    TfrmPrizesReport f(nullptr, dm);
    EXPECT_EQ(f.objectName(), QStringLiteral("frmPrizesReport"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Справка комисионни на карвонели"));
    EXPECT_EQ(f.eDatefrom->Date(), QDate(2009, 3, 1));
    EXPECT_EQ(f.eDateto->Date(), QDate(2009, 3, 31));
    // The users of the box: everyone but the maintenance row, by name.
    EXPECT_EQ(f.qUsers.RecordCount(), 3);
    // Refreshing puts the period into the title.
    f.RefreshReport();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Справка комисионни карвонели от 01/03/2009 до 31/03/2009"));

    // Gross profit 1300, commission 338.00, the truck's 33.80 split over
    // both loads, each load 152.10; a load's two rows in one order.
    EXPECT_EQ(Column(f, "DEAL_NO"),
              (QStringList{"0000000100", "0000000100", "0000000101", "0000000101"}));
    // Request 12 loses money and adds no rows, so only deals 100 and 101 appear, each with its
    // truck row before its load row.
    EXPECT_EQ(Column(f, "PRIZE_TYPE"), (QStringList{"камион", "товар", "камион", "товар"}));
    // Traced: gross 1500 + 800 - 1000 = 1300; 26 % gives 338.00; the truck's 10 % is 33.80, halved
    // over two loads to 16.90; the remaining 304.20 halved is 152.10 per load.
    EXPECT_EQ(Column(f, "USER_PRIZE_D"), (QStringList{"16.90", "152.10", "16.90", "152.10"}));
    // Truck rows go to the request's maker (user 8); load rows go to each deal's maker, user 7 for
    // deal 100 and the administrator for deal 101.
    EXPECT_EQ(Column(f, "LOAD_USER_NAME"),
              (QStringList{"Мария Петрова", "Иван Иванов", "Мария Петрова", "Администратор"}));
    // The request's whole commission repeats on every row and is not what the footer sums.
    EXPECT_EQ(Column(f, "RFQ_COMMISSION_D"), (QStringList{"338.00", "338.00", "338.00", "338.00"}));
    // 2 × 16.90 + 2 × 152.10 = 338.00, the whole commission again.
    EXPECT_EQ(Footer(f, "USER_PRIZE_D"), QStringLiteral("338.00"));

    // Restricted to the request's maker: the truck's shares only.
    f.RestrictToUser(8);
    // Restricting disables the user box so the choice cannot be changed back; the user's name then
    // joins the title.
    EXPECT_FALSE(f.cbKarvonel->isEnabled());
    f.RefreshReport();
    EXPECT_EQ(f.windowTitle(),
              QStringLiteral("Справка комисионни карвонели от 01/03/2009 до 31/03/2009 за Мария Петрова"));
    EXPECT_EQ(Column(f, "PRIZE_TYPE"), (QStringList{"камион", "камион"}));
    // Two truck rows of 16.90 each.
    EXPECT_EQ(Footer(f, "USER_PRIZE_D"), QStringLiteral("33.80"));

    // Another month: nothing.
    f.eDatefrom->SetDate(QDate(2009, 4, 1));
    f.eDateto->SetDate(QDate(2009, 4, 30));
    f.RefreshReport();
    // An empty result still refreshes the footer to 0.00 and sets the no-records status text.
    EXPECT_EQ(f.qPrizesReport.RecordCount(), 0);
    EXPECT_EQ(Footer(f, "USER_PRIZE_D"), QStringLiteral("0.00"));
    EXPECT_EQ(f.StatusText(), QStringLiteral(" Няма намерени записи."));
    EXPECT_EQ(messages.Count(), 0);
}

TEST_F(DealCostReports, ExpensesListTheCompanysOwnCostsByType)
{
    // Only IO_TYPE 2 rows count as the company's costs: 500 (net 100, VAT 20) on deal 100 and 501
    // (net 50, no VAT) on deal 101.
    AddExpense(500, 100, 2, 1, 100, true);
    AddExpense(501, 101, 2, 2, 50, false);
    AddExpense(502, 101, 1, 1, 999, false);  // the carrier's
    AddExpense(503, 100, 3, 2, 999, false);  // the client's
    dm.IBTransaction.CommitRetaining();
    TfrmExpensesReport f(nullptr, dm);
    EXPECT_EQ(f.objectName(), QStringLiteral("frmExpensesReport"));
    f.RefreshReport();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Справка разходи от 01/03/2009 до 31/03/2009"));
    EXPECT_EQ(Column(f, "DEAL_NO"), (QStringList{"0000000100", "0000000101"}));
    EXPECT_EQ(Column(f, "EXPENSE_TYPE_D"), (QStringList{"Митница", "Престой"}));
    EXPECT_EQ(Column(f, "AMT_TOTAL_D"), (QStringList{"120.00", "50.00"}));
    // Sums: net 100 + 50 = 150, VAT 20 + 0 = 20, total 120 + 50 = 170.
    EXPECT_EQ(Footer(f, "AMT_BG_D"), QStringLiteral("150.00"));
    EXPECT_EQ(Footer(f, "VAT_D"), QStringLiteral("20.00"));
    EXPECT_EQ(Footer(f, "AMT_TOTAL_D"), QStringLiteral("170.00"));

    // Picking charge type 2 filters the rows to it and puts its name in the title, leaving only
    // expense 501.
    f.cbChargeType->SetKeyValue(2);
    f.RefreshReport();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Справка разходи Престой от 01/03/2009 до 31/03/2009"));
    EXPECT_EQ(Column(f, "DEAL_NO"), (QStringList{"0000000101"}));
    EXPECT_EQ(Footer(f, "AMT_TOTAL_D"), QStringLiteral("50.00"));
    EXPECT_EQ(messages.Count(), 0);
}

TEST_F(DealCostReports, DetailedReportShowsEachDealsCostsAndItsRequestsProfitOnce)
{
    // A deal whose confirmation has no leva price: listed here, not in the balance.
    dm.ExecSQL(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, STATUS, IS_CONTRACT, PRICE) "
                              "values (203, 1, '203', 1, 0, 0)"));
    // Deal 102 hangs on confirmation 203 with PRICE 0, the "+ 0" in the gross-profit sum; its
    // weight 500 joins the weight footer.
    dm.ExecSQL(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, STATUS, DEAL_NO, LOAD_GROSS_WEIGHT) "
                              "values (102, 10, 203, 1, '0000000102', 500)"));
    AddExpense(500, 101, 2, 1, 50, true);   // 60.00 with VAT
    AddExpense(501, 101, 1, 1, 999, false); // the carrier's: not the company's cost
    dm.IBTransaction.CommitRetaining();
    TfrmDetailedReport f(nullptr, dm);
    EXPECT_EQ(f.objectName(), QStringLiteral("frmDetailedReport"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Справка Сделки"));
    f.RefreshReport();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Подробна справка за период от 01/03/2009 до 31/03/2009"));

    // Gross profit of the request: 1500 + 800 + 0 - 1000 - 50.
    EXPECT_EQ(Column(f, "DEAL_NO"), (QStringList{"0000000100", "0000000101", "0000000102"}));
    // The request's gross profit shows on its first deal only and is blank on the others, so the
    // footer counts 1250.00 once.
    EXPECT_EQ(Column(f, "RFQ_GROSS_PRIZE"), (QStringList{"1250.00", "", ""}));
    // Deal 101: 50 net + 20 % = 60.00; the carrier's 999 is left out.
    EXPECT_EQ(Column(f, "DEAL_EXPENSES"), (QStringList{"0.00", "60.00", "0.00"}));
    // The carrier's leva freight, 1000.00, is likewise shown once per request.
    EXPECT_EQ(Column(f, "KARV_BGN"), (QStringList{"1000.00", "", ""}));
    EXPECT_EQ(Footer(f, "RFQ_GROSS_PRIZE"), QStringLiteral("1250.00"));
    EXPECT_EQ(Footer(f, "DEAL_EXPENSES"), QStringLiteral("60.00"));
    // 12000 + 8000 + 500 = 20500.
    EXPECT_EQ(Footer(f, "LOAD_GROSS_WEIGHT"), QStringLiteral("20500.00"));
    EXPECT_EQ(Footer(f, "KARV_BGN"), QStringLiteral("1000.00"));
    EXPECT_EQ(Footer(f, "KARV_TOTAL"), QStringLiteral("1200.00"));
    // 1500 + 800 + 0 from the three deals.
    EXPECT_EQ(Footer(f, "CLIENT_BGN"), QStringLiteral("2300.00"));

    // The costs' button opens the deal's expenses, read-only.
    int shown = 0;
    // The hook receives the expenses dialog built for the current deal and counts how often it is
    // called.
    f.ExecExpenses = [&](TfrmExpenses &d) {
        ++shown;
        EXPECT_EQ(d.LoadId(), 101);
        EXPECT_TRUE(d.IsReadOnly());
        // Of deal 101's two expense rows, only the company's own is in the cargo list.
        EXPECT_EQ(d.qCargoExpenses.RecordCount(), 1);
        EXPECT_FALSE(d.Cargo.btnNew->isEnabled());
        return 2;
    };
    // The current record decides whose expenses open.
    f.qPaymentsReport.Locate(QStringLiteral("ID"), 101);
    emit f.Grid->editButtonClicked(f.Grid->FindColumn(QStringLiteral("DEAL_EXPENSES")), 1);
    // A click in KARV_BGN opens nothing, so the count stays 1.
    emit f.Grid->editButtonClicked(f.Grid->FindColumn(QStringLiteral("KARV_BGN")), 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(messages.Count(), 0);
}

// However many rows, a refresh runs the same few statements: no statement per row.
TEST_F(DealCostReports, RefreshRunsTheSameStatementsForThreeDealsAndForThirty)
{
    TfrmPrizesReport prizes(nullptr, dm);
    TfrmExpensesReport expenses(nullptr, dm);
    TfrmDetailedReport detailed(nullptr, dm);
    const std::pair<TfrmBaseGridReport *, TDataSet *> reports[] = {
        {&prizes, &prizes.qPrizesReport}, {&expenses, &expenses.qDetailedReport}, {&detailed, &detailed.qPaymentsReport}};
    // Counts the statements executed during one refresh as the difference of the global counter
    // around it.
    const auto run = [](TfrmBaseGridReport &f) {
        const auto before = db::executedStatementCount();
        f.RefreshReport();
        return db::executedStatementCount() - before;
    };
    // One expense so the expenses report has a row in the first run, which the record-count check
    // needs.
    AddExpense(500, 100, 2, 1, 10, false);
    std::vector<std::uint64_t> few;
    for (const auto &[form, data] : reports) {
        few.push_back(run(*form));
        EXPECT_GE(data->RecordCount(), 1) << form->objectName().toStdString();
    }
    // 28 more deals (110 to 137), each with a 10.00 expense; e.g. id 110 gets deal number
    // "0000000110" and expense 1110.
    for (int id = 110; id < 138; ++id) {
        dm.ExecSQL(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, STATUS, DEAL_NO, LOAD_CREATOR_ID) "
                                  "values (:ID, 10, 201, 1, :NO, 7)"),
                   {{"ID", id}, {"NO", QStringLiteral("0000000%1").arg(id)}});
        AddExpense(id + 1000, id, 2, 1, 10, false);
    }
    dm.IBTransaction.CommitRetaining();
    // Each report must run exactly as many statements as it did with few rows, and at most three.
    for (size_t i = 0; i < std::size(reports); ++i) {
        const auto &[form, data] = reports[i];
        SCOPED_TRACE(form->objectName().toStdString());
        EXPECT_EQ(run(*form), few[i]);
        // For the expenses report, 29 is expense 500 plus the 28 new ones.
        EXPECT_GE(data->RecordCount(), 29);
        EXPECT_LE(few[i], 3u);
    }
}

}  // namespace
