// The deal links on a database of many deals: finding a deal by its typed
// number, linking it to a confirmation and unlinking it again, each with
// the deal's expected entry rebuilt. Beside each find stands the raw fetch
// of the lookup's select with the same number (bench/raw_dataset.h); linking
// and unlinking are writes, whose reads are single values of one row.
//
//   bench_deal_links [--rows N]   (N loads of N / 2 requests; 20 000 by default)

#include "bench_support.h"
#include "raw_dataset.h"

#include "framework/data/basedm.h"
#include "orders/deal_links.h"
#include "support/db/test_database.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// The select by which a deal is found by its typed number: the deal number's
// index, then the few rows of that number filtered.
const QString FindDealSQL = QStringLiteral(
    "select first 1 ID from RFQ_LOADS where DEAL_NO = :DEAL_NO and RFQ_ADDRESS_ID + 0 = 0 and RFQ_ID + 0 > 0 "
    "and coalesce(PRIME,0) = 0 and coalesce(STATUS,0) = 0 order by ID + 0");

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int loads = bench::RowsArgument(app.arguments(), 20000);
    const int requests = loads / 2;
    const int documents = loads / 4;

    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    bench::Timer fill;
    tdb.exec(QStringLiteral(
                 "execute block as declare i integer = 1; begin "
                 "while (i <= %1) do begin "
                 "insert into RFQ (ID, RFQ_NO, STATUS, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, "
                 "TRUCK_REGISTRATION) values (:i, :i, 1, 1, 1, 1, 'CA' || :i); i = i + 1; end "
                 "i = 1; while (i <= %2) do begin "
                 "insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, IS_CONTRACT, STATUS, PRICE, WITH_VAT) "
                 "values (:i, 1, :i, 0, iif(:i > 10, 1, 0), 100, 1); i = i + 1; end "
                 "i = 1; while (i <= %3) do begin "
                 "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, DIRECTION, LOAD_NUMBER, DEAL_NO, "
                 "DEAL_DATE, STATUS, LOAD_GROSS_WEIGHT) values (:i, (:i + 1) / 2, iif(:i <= %2 and :i > 10, :i, 0), "
                 "0, 0, 2 - mod(:i, 2), ((:i + 1) / 2) || '-0' || (2 - mod(:i, 2)), current_date, "
                 "iif(:i <= %2 and :i > 10, 1, 0), 24000); "
                 "insert into RFQ_INVOICES (ID, IO_TYPE, RFQ_ID, RFQ_LOADS_ID, PDATE, AMT_TOTAL) "
                 "values (1000000 + :i, 1, 0, :i, iif(mod(:i, 3) = 0, current_date, null), 120); i = i + 1; end end")
                 .arg(requests)
                 .arg(documents)
                 .arg(loads));
    std::printf("database: %d loads, %d requests, %d confirmations, %d entries (%.0f ms to fill)\n", loads,
                requests, documents, loads, fill.ms());

    TBaseDM dm;
    dm.IBDatabase.Params = tdb.params();
    dm.ConnectPauseMs = 0;
    if (!dm.Connect())
        return 1;
    DealLinkService links(dm);

    const int rounds = 50;
    // The last deals of the table, free and pending.
    const int firstFree = loads - rounds + 1;
    double find = 0, link = 0, unlink = 0, missing = 0, rawFind = 0, rawMissing = 0;
    const auto rawLookup = [&](const QString &number) {
        return bench::BestRawFetch(dm.IBDatabase.Attachment(), dm.IBTransaction.Handle(), FindDealSQL, 1,
                                   {{QStringLiteral("DEAL_NO"), number}});
    };
    for (int k = 0; k < rounds; ++k) {
        const int load = firstFree + k;
        const QString number = QStringLiteral("%1-0%2").arg((load + 1) / 2).arg(2 - load % 2);
        bench::Timer t1;
        const int found = links.FindUnlinkedDeal(QStringLiteral(" %1 ").arg(number));
        find += t1.ms();
        if (found != load) {
            std::printf("deal %s not found (%d)\n", qPrintable(number), found);
            return 1;
        }
        bench::Timer t2;
        links.FindUnlinkedDeal(QStringLiteral("%1-99").arg(load));
        missing += t2.ms();
        const bench::RawFetchResult raw = rawLookup(number);
        if (raw.rows != 1) {
            std::printf("the raw lookup of %s fetched %lld rows\n", qPrintable(number), raw.rows);
            return 1;
        }
        rawFind += raw.ms;
        rawMissing += rawLookup(QStringLiteral("%1-99").arg(load)).ms;
        bench::Timer t3;
        if (links.LinkConfirmation(1 + k % 10, load) != LinkResult::Linked) {
            std::printf("link of %d refused\n", load);
            return 1;
        }
        link += t3.ms();
        bench::Timer t4;
        if (!links.Unlink(load)) {
            std::printf("unlink of %d refused\n", load);
            return 1;
        }
        unlink += t4.ms();
    }
    bench::ReportWithLimit("find a deal by number", find / rounds, bench::RawFetchResult{rawFind / rounds, 0, 1});
    bench::ReportWithLimit("find a missing number", missing / rounds, bench::RawFetchResult{rawMissing / rounds, 0, 0});
    std::printf("link to a confirmation  %.2f ms (with the entry; writes, no raw fetch beside)\n", link / rounds);
    std::printf("unlink                  %.2f ms (with the entry; writes, no raw fetch beside)\n", unlink / rounds);
    dm.Disconnect();
    return 0;
}
