// The balance, unpaid and payment reports headless on a real database: two
// requests that share a number (request 10 with deals 100 and 101 of a
// Bulgarian client and carrier, request 11 with deal 102 of a foreign client
// and carrier), all dated 5 March 2009, beside deals the reports leave out.

#include "reports/deal_reports.h"
#include "reports/payment_registers.h"

#include "closure_fixture.h"
#include "db/statement.h"
#include "framework/forms/messagerecorder.h"
#include "framework/forms/modalresult.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/lists/print_preview.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "reports/register_store.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

namespace {

// Drives the balance report, the unpaid-client and unpaid-carrier reports and both payment
// registers through their form objects with no window shown, on the fixture's database plus the
// rows SetUp adds. Each test builds a form through Report, sets the period on its date edits,
// calls RefreshReport or triggers an action, then reads back dataset ids, grid cells, footers,
// summary labels, caption and status line. The closure window, save dialog, file opening and
// printer check are replaced by lambdas, and message boxes go to the recorder, so no test waits on
// a user. D only shortens the QDate constructor in the expectations.
QDate D(int y, int m, int d)
{
    return QDate(y, m, d);
}

// Each test gets a fresh fixture: SetUp runs ClosureFixture's seeding and then adds the foreign
// parties, request 11 and the rows the reports leave out; TearDown drops the settings before the
// base teardown.
class ReportScreens : public ClosureFixture
{
protected:
    void SetUp() override
    {
        ClosureFixture::SetUp();
        // The settings file lives in the per-test temporary folder, so nothing carries over from
        // one test to the next.
        CreateAppSettings(dir.filePath("test.xdb"));
        dm.CurrentUserId = 1;
        dm.IsAdmin = true;
        // Request 11 carries the carrier price 700 at 5 days of kind 2, and confirmation 202 the
        // client price 978 at 10 days of kind 1; these are the figures the footers and deadlines
        // below add up.
        const char *const rows[] = {
            "insert into CLIENTS (ID, NAME, COUNTRY, CITY, ADDRESS, CLIENT_BGINT_TYPE, CLIENT_TYPE) "
            "values (2, 'Kunde GmbH', 2, 2, 'Str. 1', 2, 0)",
            "insert into KARVONELS (ID, NAME, COUNTRY, CITY, ADDRESS, KARVONEL_BGINT_TYPE, KARVONEL_TYPE) "
            "values (2, 'Spedition AG', 2, 2, 'Str. 2', 2, 1)",
            "update RFQ set RFQ_DATE = '2009-03-05' where ID = 10",
            "update RFQ_LOADS set LOAD_COUNTRY = 1, UNLOAD_COUNTRY = 2 where ID = 100",
            "insert into RFQ (ID, RFQ_NO, RFQ_DATE, STATUS, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, PRICE, "
            "WITH_VAT, PRICE_DAYS, PRICE_PCS, INVOICED) values (11, '10', '2009-03-05', 1, 2, 2, 2, 700, 0, 5, 2, 0)",
            "insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, STATUS, IS_CONTRACT, PRICE, WITH_VAT, PRICE_DAYS, "
            "PRICE_PCS) values (202, 2, '202', 1, 0, 978, 0, 10, 1)",
            // Sorted by number alone, this deal would fall between request 10's two.
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, STATUS, DEAL_NO, INVOICED) "
            "values (102, 11, 202, 1, '0000000100B', 0)",
            // Left out: a load in state 4, a confirmation without a leva price.
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, STATUS, DEAL_NO, INVOICED) "
            "values (103, 10, 200, 4, '0000000103', 0)",
            "insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, STATUS, IS_CONTRACT, PRICE, WITH_VAT, PRICE_DAYS, "
            "PRICE_PCS) values (203, 1, '203', 1, 0, 0, 0, 10, 1)",
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, STATUS, DEAL_NO, INVOICED) "
            "values (104, 11, 203, 1, '0000000104', 0)",
            "insert into HOLIDAYS (THE_DAY) values ('2009-03-03')",
        };
        // Executed in order; the holiday row is what the working-day count in the deadline test
        // has to skip.
        for (const char *sql : rows)
            dm.ExecSQL(QString::fromUtf8(sql));
        // Builds the client entry for deal 102 and the carrier entry for request 11 before the
        // SEND_DATE updates below, which target those entries.
        RefreshClientInvoiceEntry(dm, 102);
        RefreshCarrierInvoiceEntry(dm, 11);
        // Sent on a Friday: the working-day terms run over a weekend and the holiday.
        dm.ExecSQL(QStringLiteral("update RFQ_INVOICES set SEND_DATE = '2009-02-27' where IO_TYPE = 1 and RFQ_LOADS_ID = 100"));
        dm.ExecSQL(QStringLiteral("update RFQ_INVOICES set SEND_DATE = '2009-02-27' where IO_TYPE = 2 and RFQ_ID = 11"));
        // Commits while keeping the transaction open, so the reports' own queries see every row
        // above.
        dm.IBTransaction.CommitRetaining();
        // Reloads the client and carrier lists so the rows with ID 2 are in them; the carrier
        // filter in the empty-grid test selects that key.
        dm.RefreshDataSet(dm.qClients);
        dm.RefreshDataSet(dm.qKarvonels);
    }
    void TearDown() override
    {
        // Removes the settings created in SetUp; the temporary folder goes with the fixture.
        DestroyAppSettings();
        ClosureFixture::TearDown();
    }

    // Builds a report form with no parent on the fixture's data module; the unique_ptr deletes it
    // when the test ends.
    template <class T>
    std::unique_ptr<T> Report()
    {
        return std::make_unique<T>(nullptr, dm);
    }
    // Sets both bounds; invalid QDates leave them empty, which the empty-grid test uses to reach
    // the whole-period caption.
    static void Period(TfrmBaseGridReport &f, const QDate &from, const QDate &to)
    {
        f.eDatefrom->SetDate(from);
        f.eDateto->SetDate(to);
    }
    // Collects the key column of every row by index; the default is "ID", and the carrier register
    // check passes "LOAD_ID".
    static QList<int> Ids(TDataSet &q, const char *key = "ID")
    {
        QList<int> ids;
        for (int r = 0; r < q.RecordCount(); ++r)
            ids << q.FieldByName(QLatin1String(key)).ValueAt(r).toInt();
        return ids;
    }
    // Returns the text as the grid model formats it, so amounts compare as strings such as
    // "1800.00".
    static QString Cell(TfrmBaseGridReport &f, int row, const char *field)
    {
        return f.Grid->Model()->CellText(row, f.Grid->FindColumn(QLatin1String(field)));
    }
    static QString Footer(TfrmBaseGridReport &f, const char *field)
    {
        return f.Grid->Model()->FooterText(f.Grid->FindColumn(QLatin1String(field)));
    }
    // Pays a deal's client invoice: finds the IO_TYPE 1 entry of the load, adds the payment, sets
    // its type, then recalculates what that entry has received.
    void Pay(int payment, int load, double amount, const char *date = "2009-03-20", const char *type = "КАСА")
    {
        const int invoice = EntryId(1, "RFQ_LOADS_ID", load);
        AddPayment(payment, 1, 0, load, invoice, date, amount);
        // AddPayment takes no payment type, so it is set afterwards by the payment's ID.
        dm.ExecSQL(QStringLiteral("update RFQ_PAYMENTS set PAYMENT_TYPE = :T where ID = :ID"),
                   {{"T", QString::fromUtf8(type)}, {"ID", payment}});
        // Without this the paid and due columns would still show the amounts from before the
        // payment.
        closure::RecalcRegisterPaid(dm, invoice);
    }

    QTemporaryDir dir;
    // Pins today to the month of the seeded requests, so the forms' default periods cover them.
    FixedClock clock{QDateTime(QDate(2009, 3, 20), QTime(10, 0))};
    // Records every message box and supplies the answers queued with Answer.
    TMessageRecorder messages;
};

TEST_F(ReportScreens, BalanceListsEachDealOnceWithTheCarrierOnItsRequestsFirstRow)
{
    auto f = Report<TfrmPaymentsReport>();
    EXPECT_EQ(f->objectName(), QStringLiteral("frmPaymentsReport"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Справка БАЛАНС"));
    EXPECT_EQ(f->eDatefrom->Date(), D(2009, 3, 1));  // the current month at creation
    EXPECT_EQ(f->eDateto->Date(), D(2009, 3, 31));
    // A period that "dd/mm/yyyy" text would read as 4 April to 6 June.
    Period(*f, D(2009, 3, 4), D(2009, 3, 6));
    // The caption shows the period as dd/MM/yyyy.
    f->RefreshReport();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Справка баланс от 04/03/2009 до 06/03/2009"));

    TDataSet &q = f->qPaymentsReport;
    // Rows run by request and then by deal, so 102 comes last even though its deal number sorts
    // between the two of request 10.
    ASSERT_EQ(Ids(q), (QList<int>{100, 101, 102}));
    // True on the first row of each request, which is the only row that shows carrier figures.
    EXPECT_TRUE(f->IsRfqRow(0));
    EXPECT_FALSE(f->IsRfqRow(1));
    EXPECT_TRUE(f->IsRfqRow(2));
    EXPECT_EQ(Cell(*f, 0, "S_NAME"), QStringLiteral("Превозвач ЕООД"));
    EXPECT_EQ(Cell(*f, 1, "S_NAME"), QString());
    EXPECT_EQ(Cell(*f, 1, "KARV_BGN"), QString());
    EXPECT_EQ(Cell(*f, 2, "S_NAME"), QStringLiteral("Spedition AG"));
    EXPECT_EQ(Cell(*f, 0, "DESTINATION"), QStringLiteral("BG-DE"));
    // Deal 101 has no countries set, so its route shows as a dash.
    EXPECT_EQ(Cell(*f, 1, "DESTINATION"), QStringLiteral("-"));
    // Row 0's terms count working days and row 1's calendar days.
    EXPECT_EQ(q.FieldByName("C_TERM_DAYS").ValueAt(0).toString(), QStringLiteral("15 р.дни"));
    EXPECT_EQ(q.FieldByName("C_TERM_DAYS").ValueAt(1).toString(), QStringLiteral("10 к.дни"));
    EXPECT_EQ(Cell(*f, 0, "C_GROSS"), QStringLiteral("1800.00"));

    // Bands: the first request plain, the second grey.
    EXPECT_FALSE(f->Grid->Model()->CellParams(1, 0).Background.isValid());
    EXPECT_EQ(f->Grid->Model()->CellParams(2, 0).Background, f->BandColor());

    // Clients over every row, carriers once per request.
    EXPECT_EQ(Footer(*f, "CLIENT_BGN"), QStringLiteral("3278.00"));
    EXPECT_EQ(Footer(*f, "C_GROSS"), QStringLiteral("3578.00"));
    EXPECT_EQ(Footer(*f, "CLIENT_DUE_D"), QStringLiteral("3578.00"));
    // Carrier columns count each request once: 1000 for request 10 and 700 for request 11 give
    // 1700, where adding per row would give 2700.
    EXPECT_EQ(Footer(*f, "KARV_BGN"), QStringLiteral("1700.00"));
    EXPECT_EQ(Footer(*f, "S_GROSS"), QStringLiteral("1900.00"));
    EXPECT_EQ(f->SummaryValue[0][2]->text(), QStringLiteral("3578.00"));
    EXPECT_EQ(f->SummaryValue[1][2]->text(), QStringLiteral("1900.00"));
    // The third summary row is client minus carrier: 3278 - 1700 = 1578 in leva, and 3578 - 1900 =
    // 1678 gross.
    EXPECT_EQ(f->SummaryValue[2][0]->text(), QStringLiteral("1578.00"));
    EXPECT_EQ(f->SummaryValue[2][4]->text(), QStringLiteral("1678.00"));
    // The status line follows the dataset's current record, so Next moves it to record 2.
    EXPECT_EQ(f->StatusLine->text(), QStringLiteral(" Запис № 1 от общо 3"));
    q.Next();
    EXPECT_EQ(f->StatusLine->text(), QStringLiteral(" Запис № 2 от общо 3"));
}

TEST_F(ReportScreens, DeadlinesEqualTheDueDateOverWeekendsAndHolidays)
{
    auto f = Report<TfrmPaymentsReport>();
    f->RefreshReport();
    TDataSet &q = f->qPaymentsReport;
    ASSERT_EQ(Ids(q), (QList<int>{100, 101, 102}));
    // Fifteen working days after a Friday send skip three weekends and the holiday, so the client
    // deadline lands 24 calendar days later.
    const QDate client = DueDate(dm, 15, 2, D(2009, 2, 27));
    const QDate carrier = DueDate(dm, 5, 2, D(2009, 2, 27));
    EXPECT_EQ(client, D(2009, 3, 23));
    EXPECT_EQ(q.FieldByName("CONF_DEADLINE").ValueAt(0).toDate(), client);
    EXPECT_EQ(q.FieldByName("S_DEADLINE").ValueAt(2).toDate(), carrier);
    // Deal 101's client entry has no send date, so no deadline can be counted.
    EXPECT_TRUE(q.FieldByName("CONF_DEADLINE").ValueAt(1).isNull());  // not sent
}

TEST_F(ReportScreens, NothingMatchingGivesAnEmptyGridZeroTotalsAndTheNoRowsStatus)
{
    auto f = Report<TfrmPaymentsReport>();
    // A start after the end matches no deal, which gives zero footers and the no-rows status.
    Period(*f, D(2009, 3, 31), D(2009, 3, 1));
    f->RefreshReport();
    EXPECT_EQ(f->qPaymentsReport.RecordCount(), 0);
    EXPECT_EQ(Footer(*f, "CLIENT_BGN"), QStringLiteral("0.00"));
    EXPECT_EQ(f->SummaryValue[2][4]->text(), QStringLiteral("0.00"));
    EXPECT_EQ(f->StatusLine->text(), QStringLiteral(" Няма намерени записи."));

    // A date typed wrong stops the refresh with the binder's message.
    Period(*f, D(2009, 3, 1), D(2009, 3, 31));
    // Typing into the line edit bypasses SetDate, so the invalid text reaches the validation that
    // runs when the refresh action fires.
    f->eDateto->LineEdit()->setText(QStringLiteral("32.13.2009"));
    f->actnRefresh->trigger();
    EXPECT_EQ(messages.Last().Text, QStringLiteral("\"32.13.2009\" не е валидна дата!"));
    // The failed refresh leaves the dataset as the previous refresh left it, empty.
    EXPECT_EQ(f->qPaymentsReport.RecordCount(), 0);

    // The parties filter by key; the whole period drops them from the caption.
    f->eDateto->SetDate(D(2009, 3, 31));
    // Only request 11 has carrier 2, so only deal 102 stays.
    f->cbKarvonel->SetKeyValue(2);
    f->RefreshReport();
    EXPECT_EQ(Ids(f->qPaymentsReport), (QList<int>{102}));
    EXPECT_TRUE(f->windowTitle().endsWith(QStringLiteral(" Превозвач Spedition AG")));
    Period(*f, QDate(), QDate());
    f->RefreshReport();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Справка баланс - цялостен"));
}

TEST_F(ReportScreens, UnpaidClientsLoseADealOncePaidThroughItsClosure)
{
    auto f = Report<TfrmClientPaymentsReportBGN>();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Клиенти неплатени - лева"));
    // The unpaid reports open without a start date, unlike the balance report.
    EXPECT_TRUE(f->eDatefrom->IsEmpty());
    f->RefreshReport();
    TDataSet &q = f->qPaymentsReport;
    // Deal 102's client is foreign, so it appears only in the euro version of this report.
    ASSERT_EQ(Ids(q), (QList<int>{100, 101}));  // the foreign client's deal is elsewhere
    // FindColumn gives a negative index when the field has no column, which would make the Column
    // calls below invalid.
    const int paid = f->Grid->FindColumn("CLIENT_PAID");
    ASSERT_GE(paid, 0);
    EXPECT_TRUE(f->Grid->Column(paid).EditButton);
    EXPECT_EQ(f->Grid->Column(paid).Title, QStringLiteral("Плащания от клиент|Сума лв"));

    QList<int> opened;
    double amount = 300;
    // Stands in for the closure window: records which deal was opened and pays that deal the
    // current amount, with payment IDs 901, 902 and so on.
    f->OpenDealClosure = [&](int load) {
        opened << load;
        Pay(900 + opened.size(), load, amount);
    };
    ASSERT_TRUE(q.Locate("ID", 101));
    // Clicking the edit button of row 1 opens the closure for that row's deal.
    emit f->Grid->editButtonClicked(paid, 1);
    EXPECT_EQ(opened, (QList<int>{101}));
    EXPECT_EQ(Ids(q), (QList<int>{100, 101}));
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 101);  // the same deal stays current
    // Deal 101 owed 800, so after paying 300 it stays listed with 500 due.
    EXPECT_EQ(Cell(*f, 1, "CLIENT_DUE_D"), QStringLiteral("500.00"));
    EXPECT_EQ(Footer(*f, "CLIENT_PAID"), QStringLiteral("300.00"));

    amount = 500;  // the rest
    // The action opens the closure of the current deal, still 101, and paying the remaining 500
    // leaves nothing due.
    f->actnClosure->trigger();
    EXPECT_EQ(opened, (QList<int>{101, 101}));
    EXPECT_EQ(Ids(q), (QList<int>{100}));
}

TEST_F(ReportScreens, ForeignCarriersShowTheAgreedFreightAndFootTheInvoiced)
{
    auto f = Report<TfrmTransPaymentsReportEUR>();
    // The invoice is set to 650 while the request's agreed price stays 700.
    dm.ExecSQL(QStringLiteral("update RFQ_INVOICES set AMT_BG = 650, VAT = 0, AMT_TOTAL = 650, DUE_AMOUNT = 650 "
                              "where IO_TYPE = 2 and RFQ_ID = 11"));
    f->RefreshReport();
    ASSERT_EQ(Ids(f->qPaymentsReport), (QList<int>{102}));
    EXPECT_EQ(Cell(*f, 0, "S_PRICE"), QStringLiteral("700.00"));
    // The cell shows the agreed freight but the footer adds the invoiced amount.
    EXPECT_EQ(Footer(*f, "S_PRICE"), QStringLiteral("650.00"));
    EXPECT_EQ(Footer(*f, "S_VAT"), QStringLiteral("0.00"));
    EXPECT_EQ(Footer(*f, "KARV_DUE"), QStringLiteral("650.00"));
    EXPECT_EQ(f->Grid->Column(f->Grid->FindColumn("S_PRICE")).Title, QStringLiteral("Фактурирано|Лева"));

    auto bgn = Report<TfrmTransPaymentsReportBGN>();
    bgn->RefreshReport();
    EXPECT_EQ(Ids(bgn->qPaymentsReport), (QList<int>{100, 101}));
    // The two deals of request 10 share one carrier entry, which the footer counts once.
    EXPECT_EQ(Footer(*bgn, "KARV_BGN"), QStringLiteral("1000.00"));  // the request once
}

TEST_F(ReportScreens, RegistersFilterByTypeAndCountACarrierPaymentOnce)
{
    Pay(901, 100, 1000, "2009-03-10", "КАСА");
    Pay(902, 101, 200, "2009-03-12", "Банков превод");
    const int carrierEntry = EntryId(2, "RFQ_ID", 10);
    // A carrier payment belongs to request 10 and to no single load.
    AddPayment(903, 2, 10, 0, carrierEntry, "2009-03-15", 600);
    closure::RecalcRegisterPaid(dm, carrierEntry);

    auto c = Report<TfrmPaymentsReportClient>();
    EXPECT_EQ(c->eDatefrom->Date(), D(2009, 3, 1));
    c->RefreshReport();
    EXPECT_EQ(Ids(c->qDetailedReport), (QList<int>{901, 902}));
    EXPECT_EQ(Cell(*c, 0, "CURRENCY_D"), QStringLiteral("BGN"));
    c->cbPaymentType->setEditText(QStringLiteral("КАСА"));
    c->RefreshReport();
    EXPECT_EQ(Ids(c->qDetailedReport), (QList<int>{901}));
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Справка плащания - Клиенти КАСА от 01/03/2009 до 31/03/2009"));
    // A partial type matches nothing, so the filter compares the whole text.
    c->cbPaymentType->setEditText(QStringLiteral("КАС"));  // exact text only
    c->RefreshReport();
    EXPECT_EQ(c->qDetailedReport.RecordCount(), 0);
    // Empty text removes the type filter.
    c->cbPaymentType->setEditText(QString());
    c->RefreshReport();
    EXPECT_EQ(c->qDetailedReport.RecordCount(), 2);

    auto t = Report<TfrmPaymentsReportTrans>();
    t->RefreshReport();
    // The register repeats the carrier payment on each deal of request 10, yet the footer counts
    // 600 once rather than 1200.
    EXPECT_EQ(Ids(t->qDetailedReport), (QList<int>{903, 903}));  // once per deal of the request
    EXPECT_EQ(Ids(t->qDetailedReport, "LOAD_ID"), (QList<int>{100, 101}));
    EXPECT_EQ(Footer(*t, "AMT_BG_D"), QStringLiteral("600.00"));
}

TEST_F(ReportScreens, ARefreshRunsTheSameStatementsForThreeDealsAndForThirty)
{
    auto f = Report<TfrmPaymentsReport>();
    auto statements = [&] {
        // The statement counter is global, so only the difference across one refresh is used.
        const auto before = db::executedStatementCount();
        f->RefreshReport();
        return db::executedStatementCount() - before;
    };
    const auto few = statements();
    ASSERT_EQ(f->qPaymentsReport.RecordCount(), 3);
    // Adds 27 deals to request 10, bringing the report from 3 to 30 rows.
    for (int id = 110; id < 137; ++id)
        dm.ExecSQL(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, STATUS, DEAL_NO, INVOICED) "
                                  "values (:ID, 10, 201, 1, :NO, 0)"),
                   {{"ID", id}, {"NO", QStringLiteral("0000000%1").arg(id)}});
    const auto many = statements();
    ASSERT_EQ(f->qPaymentsReport.RecordCount(), 30);
    // An equal count shows that no statement runs per row.
    EXPECT_EQ(many, few);
    EXPECT_LE(few, 3u);
}

TEST_F(ReportScreens, ExportProposesTheCaptionAndAsksToOpenTheFile)
{
    auto f = Report<TfrmPaymentsReport>();
    f->RefreshReport();
    QString proposed, title, suffix;
    QStringList filters;
    bool native = true;
    const QString path = dir.filePath(QStringLiteral("balance.csv"));
    // Receives the dialog as the form configured it and returns the chosen path without showing
    // anything.
    f->RunSaveDialog = [&](QFileDialog &d) {
        proposed = d.selectedFiles().value(0);
        title = d.windowTitle();
        suffix = d.defaultSuffix();
        filters = d.nameFilters();
        native = !d.testOption(QFileDialog::DontUseNativeDialog);
        return path;
    };
    QString opened;
    f->OpenExportedFile = [&](const QString &p) { opened = p; };
    // Answers yes in advance to the question that follows the export.
    messages.Answer(mrYes);
    f->btnExcelExport->click();
    // The proposed name is the caption with dashes instead of slashes and the CSV suffix, placed
    // in the export folder.
    EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("Справка баланс от 01-03-2009 до 31-03-2009.CSV"));
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), QFileInfo(TfrmBaseGridReport::ExportFolder()).absoluteFilePath());
    EXPECT_EQ(title, QStringLiteral("Път и име на файла за запис"));
    EXPECT_EQ(suffix, QStringLiteral("CSV"));
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Excel файл (CSV) (*.csv)"), QStringLiteral("Всички файлове (*)")}));
    EXPECT_FALSE(native);
    EXPECT_EQ(messages.Last().Text, QStringLiteral("Справката е експортирана. Желаете ли да отворите файла в excel?"));
    EXPECT_EQ(opened, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The export is written in windows-1251.
    const QString text = QStringDecoder("windows-1251").decode(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("\"Сделка|№\"")) || text.startsWith(QStringLiteral("\"Сделка")));
    EXPECT_TRUE(text.contains(QStringLiteral("Spedition AG")));

    // A file that cannot be written: the writer's message, no question.
    messages.Clear();
    // The missing subfolder makes the file impossible to open for writing.
    f->RunSaveDialog = [&](QFileDialog &) { return dir.filePath(QStringLiteral("missing/balance.csv")); };
    f->btnExcelExport->click();
    // A single message shows that the open-the-file question is skipped after a failed write.
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Text, QStringLiteral("Файлът не може да се запише! Пробвайте отново с друго име!"));

    // No printer.
    SetPrintersInstalledCheck([] { return false; });
    f->actnPrint->trigger();
    // Restores the default check so later code sees the real printers.
    SetPrintersInstalledCheck({});
    EXPECT_EQ(messages.Last().Text, QStringLiteral("Няма инсталиран принтер!"));
}

}  // namespace
