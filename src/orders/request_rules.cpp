/*
 * Holds the rules the request editor works by: the SQL of its load datasets, request and deal
 * numbering with renumbering of the loads, and the route and deadline taken from the loads. It
 * also deletes, copies and cancels requests and loads, carries freight across a change of national
 * currency, and builds the values of the printed request. Every dataset set up here uses
 * dm.IBTransaction, and the functions that change several tables run their statements inside
 * dm.RunInUnit. Those that walk the editor's datasets hand them to the unit, then refresh,
 * re-locate or reopen them. editedLoadColumns feeds both the insert and the update of a load,
 * while carriedLoadColumns feeds only the insert, so a column's list decides whether the editor
 * ever writes it.
 */
#include "orders/request_rules.h"

#include "framework/data/basedm.h"
#include "framework/data/dataset.h"
#include "framework/text/amount_in_words.h"
#include "framework/text/business_utils.h"
#include "framework/text/clock.h"
#include "framework/text/format.h"
#include "framework/text/formats.h"
#include "framework/text/national_currency.h"
#include "framework/text/win1251.h"

#include <cmath>
#include <utility>

namespace requests {

namespace {

// NULL here is either an invalid variant or a null one of any type.
bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// A key column that names a row: set and not 0.
bool hasKey(const QVariant &v) { return !isNull(v) && v.toInt() != 0; }

// Byte arrays are read as Windows-1251 text and doubles go through FormatFloat. NULL gives an
// empty string, so col() and value() below never answer a null text.
QString text(const QVariant &v)
{
    if (isNull(v))
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return FromWin1251(v.toByteArray());
    if (v.typeId() == QMetaType::Double)
        return FormatFloat(v.toDouble());
    return v.toString();
}

// Dates come out day first with slashes: 5 March 2024 gives "05/03/2024". NULL, or a value that is
// not a date, gives an empty string.
QString slashDate(const QVariant &v)
{
    if (isNull(v))
        return QString();
    const QDate d = v.toDate();
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// The load columns the editor writes, in the order of the table.
const QStringList &editedLoadColumns()
{
    static const QStringList columns = {
        "RFQ_ID", "RFQ_ADDRESS_ID", "PRIME", "DIRECTION", "LOAD_NUMBER", "DEAL_NO", "DEAL_DATE", "STATUS",
        "CARGO_TYPE", "LOAD_DESCRIPTION", "LOAD_GROSS_WEIGHT", "LOAD_VOLUME", "LOAD_LENGTH", "LOAD_PACKAGE",
        "LOAD_DIMENSIONS", "LOAD_INFO", "UNLOAD_INFO", "LOAD_NOTES", "LOAD_COUNTRY", "LOAD_CITY", "LOAD_CODE",
        "LOAD_ADDRESS", "LOAD_DATE_FROM", "LOAD_DATE_TO", "LOAD_TIME_FROM", "LOAD_TIME_TO", "LOAD_HOUR_TEXT",
        "UNLOAD_COUNTRY", "UNLOAD_CITY", "UNLOAD_CODE", "UNLOAD_ADDRESS", "UNLOAD_HOUR_TEXT", "DEADLINE",
        "LOAD_DOUANE_ID", "LOAD_DOUANNE_COUNTRY", "LOAD_DOUANNE_CITY", "LOAD_DOUANNE_ADDRESS", "UNLOAD_DOUANE_ID",
        "UNLOAD_DOUANNE_COUTRY", "UNLOAD_DOUANNE_CITY", "UNLOAD_DOUANNE_ADDRESS", "LOAD_CREATOR_ID",
    };
    return columns;
}

// Carried with a load and copied, but written by the deal and invoicing
// screens: never part of the editor's update.
const QStringList &carriedLoadColumns()
{
    static const QStringList columns = {"KV_CHARGES_INCLUSIVE", "KV_CHARGES_INVOICE", "CL_CHARGES_EXCLUSIVE",
                                        "CL_CHARGES_INVOICE", "INVOICE_NOTES"};
    return columns;
}

QString loadInsertSQL()
{
    // ID leads, then the edited and the carried columns, each bound by a parameter of its own
    // name.
    QStringList names = QStringList{"ID"} + editedLoadColumns() + carriedLoadColumns();
    QStringList values;
    for (const QString &n : names)
        values << ":" + n;
    // The table refuses NULL for INVOICED: a new deal is not invoiced.
    names << "INVOICED" << "INVOICED_BY";
    // coalesce lets the parameter be NULL or unset and still stores 0. The result reads "insert
    // into RFQ_LOADS (ID, RFQ_ID, ..., INVOICED, INVOICED_BY) values (:ID, :RFQ_ID, ...,
    // coalesce(:INVOICED, 0), coalesce(:INVOICED_BY, 0))".
    values << "coalesce(:INVOICED, 0)" << "coalesce(:INVOICED_BY, 0)";
    return QStringLiteral("insert into RFQ_LOADS (%1) values (%2)").arg(names.join(", "), values.join(", "));
}

QString loadModifySQL()
{
    QStringList sets;
    // Only the edited columns are set, keyed by OLD_ID; the carried columns and INVOICED keep what
    // is stored.
    for (const QString &n : editedLoadColumns())
        sets << n + " = :" + n;
    return QStringLiteral("update RFQ_LOADS set %1 where ID = :OLD_ID").arg(sets.join(", "));
}

// The join brings the confirmation's CONF_NO, CONF_DATE and IS_CONTRACT through RFQ_ADDRESS_ID.
// These are only read, since no insert or update names them. The trailing space lets a where
// clause be appended.
const QString LoadsSelect = QStringLiteral(
    "select rl.*,c.CONF_NO,c.CONF_DATE,c.IS_CONTRACT from RFQ_LOADS rl LEFT OUTER JOIN RFQ_CONFIRM c "
    "ON(c.ID = rl.RFQ_ADDRESS_ID) ");

}  // namespace

// ---------------------------------------------------------------------------
// The loads

void SetupLoadsDataSet(TDataSet &q, TBaseDM &dm, int direction)
{
    q.SetTransaction(&dm.IBTransaction);
    // The direction goes into the text as a number, while the request key stays the :RFQ parameter
    // that CopyRequest looks for when it reopens the list on the copy.
    q.SetSelectSQL(LoadsSelect + QStringLiteral("where rl.RFQ_ID = :RFQ  and rl.DIRECTION = %1 Order by "
                                                "rl.LOAD_NUMBER, rl.ID")
                                     .arg(direction));
    q.SetRefreshSQL(LoadsSelect + QStringLiteral("where rl.ID = :ID"));
    q.SetInsertSQL(loadInsertSQL());
    q.SetModifySQL(loadModifySQL());
    q.SetDeleteSQL(QStringLiteral("delete from RFQ_LOADS where ID = :OLD_ID"));
    // CONF_NO is added only when the dataset has no such field yet, so setting up the same dataset
    // again does not add it twice.
    if (!q.FindField(QStringLiteral("CONF_NO")))
        q.AddField(QStringLiteral("CONF_NO"), TFieldType::Integer).DisplayFormat = QStringLiteral("П-00000");
}

void SetupCargoRowsDataSet(TDataSet &q, TBaseDM &dm, const QString &selectSQL)
{
    q.SetTransaction(&dm.IBTransaction);
    q.SetSelectSQL(selectSQL);
    // The refresh reads RFQ_LOADS alone, without the confirmation join of the load lists.
    q.SetRefreshSQL(QStringLiteral("select * from RFQ_LOADS where ID = :ID"));
    q.SetInsertSQL(loadInsertSQL());
    q.SetModifySQL(loadModifySQL());
    q.SetDeleteSQL(QStringLiteral("delete from RFQ_LOADS where ID = :OLD_ID"));
}

void SetupLoadsCopyDataSet(TDataSet &q, TBaseDM &dm)
{
    q.SetTransaction(&dm.IBTransaction);
    // "(1=0)" matches no row, so the dataset opens empty and only carries appended copies through
    // the insert statement; it has no update or delete.
    q.SetSelectSQL(QStringLiteral("select * from RFQ_LOADS where (1=0)"));
    q.SetInsertSQL(loadInsertSQL());
}

// ---------------------------------------------------------------------------
// Numbering

int NextRfqNo(TBaseDM &dm)
{
    const QVariant v = dm.QueryValue(QStringLiteral("SELECT max(RFQ_NO) maxnum FROM RFQ"));
    const int largest = isNull(v) ? 0 : v.toInt();
    // An empty table, or a largest number of 0 or below, starts at 1; a largest of 117 gives 118.
    return largest > 0 ? largest + 1 : 1;
}

QString RfqNoD(const QVariant &rfqNo, const QVariant &series)
{
    // The number and the series are joined without a separator: 118 and "K" give "118K", and a
    // NULL series gives "118".
    return text(rfqNo) + text(series);
}

bool IsSeriesChar(QChar c)
{
    const char16_t u = c.unicode();
    // Ё and ё (U+0401, U+0451) lie outside this range and are refused.
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return true;
    // Windows-1251 192-255 are the letters А-я (U+0410 to U+044F).
    return u >= 0x0410 && u <= 0x044F;
}

bool IsSeriesText(const QString &text)
{
    // An empty text holds no wrong character and passes.
    for (QChar c : text)
        if (!IsSeriesChar(c))
            return false;
    return true;
}

int CountSameShownNumber(TBaseDM &dm, const QString &rfqNoD, int requestId)
{
    // The request's own row is left out of the count. With 0 as requestId, as CopyRequest passes,
    // every row is counted.
    return dm.QueryInteger(QStringLiteral("select count(*) cnt from RFQ where RFQ_NO_D = :NO and ID <> %1").arg(requestId),
                           QString(), {{QStringLiteral("NO"), rfqNoD}});
}

QString DealNo(const QString &rfqNoD, int direction, int position)
{
    // Annex2 deals count from 51, so position 0 gives "118K-51". Others are padded to two digits,
    // so position 3 gives "118K-03".
    if (direction == Annex2)
        return rfqNoD + "-" + QString::number(51 + position);
    return rfqNoD + "-" + IntToStrPad(position, 2, '0');
}

void RenumberDeals(TBaseDM &dm, TDataSet &qLoads, TDataSet &qLoadsR, const QString &rfqNoD)
{
    // Answers the number of rows walked. An inactive list counts 0, so annex 2 load numbers then
    // start at 1.
    auto walk = [&](TDataSet &q, int direction, int firstNumber) {
        if (!q.Active())
            return 0;
        q.CheckBrowseMode();
        int count = 0;
        q.DisableControls();
        // The guard turns the controls back on even when a statement in the loop throws.
        struct Enable {
            TDataSet &q;
            ~Enable() { q.EnableControls(); }
        } enable{q};
        for (q.First(); !q.Eof(); q.Next()) {
            // Annex1 positions start at 1 and Annex2 at 0, while LOAD_NUMBER runs on across both.
            // Three annex 1 loads of "118K" become -01 to -03 with numbers 1 to 3; two annex 2
            // loads become -51 and -52 with numbers 4 and 5.
            const int position = direction == Annex1 ? count + 1 : count;
            const QString deal = DealNo(rfqNoD, direction, position);
            const int number = firstNumber + count;
            ++count;
            TField &dealNo = q.FieldByName(QStringLiteral("DEAL_NO"));
            TField &loadNo = q.FieldByName(QStringLiteral("LOAD_NUMBER"));
            // A row that already holds its deal and number is not edited at all.
            if (dealNo.AsString() == deal && !loadNo.IsNull() && loadNo.AsInteger() == number)
                continue;
            const bool dealChanged = dealNo.AsString() != deal;
            q.Edit();
            dealNo.SetAsString(deal);
            loadNo.SetAsInteger(number);
            q.Post();
            const QVariant link = q.FieldValue(QStringLiteral("RFQ_ADDRESS_ID"));
            // The confirmation follows only a changed deal number, and only when the load names
            // one; a contract (IS_CONTRACT 1) keeps its own.
            if (dealChanged && hasKey(link))
                dm.ExecSQL(QStringLiteral("update RFQ_CONFIRM set DEAL_NO = :DEAL_NO where ID = %1 and "
                                          "coalesce(IS_CONTRACT,0)<>1")
                               .arg(link.toInt()),
                           {{QStringLiteral("DEAL_NO"), deal}});
        }
        return count;
    };
    // The rows each list stands on, to stand on again afterwards.
    auto currentKey = [](TDataSet &q) {
        return q.Active() && !q.IsEmpty() ? q.FieldValue(QStringLiteral("ID")) : QVariant();
    };
    // The current keys are read before the unit, because each walk ends past the last row.
    const QVariant key1 = currentKey(qLoads), key2 = currentKey(qLoadsR);
    dm.RunInUnit(
        [&] {
            const int annex1 = walk(qLoads, Annex1, 1);
            walk(qLoadsR, Annex2, annex1 + 1);
        },
        {&qLoads, &qLoadsR});
    // After the unit each active list is read again and put back on the remembered row. An empty
    // list had no key and stays where the refresh leaves it.
    for (auto [q, key] : {std::pair{&qLoads, key1}, std::pair{&qLoadsR, key2}}) {
        if (!q->Active())
            continue;
        dm.RefreshDataSet(*q);
        if (!isNull(key))
            dm.LocateByKey(*q, QStringLiteral("ID"), key);
    }
}

// The deadline is the earliest valid one of any load; deadlines of 12 March, none and 8 March give
// 8 March. The loading code and country come from the first load with a non-zero LOAD_COUNTRY. The
// unloading ones always come from the last load, even when they are empty there.
TRequestRoute PrepareFromLoads(const std::vector<TLoadPlace> &loads)
{
    TRequestRoute r;
    // With no loads, hasLoads is false and every value stays NULL.
    r.hasLoads = !loads.empty();
    bool pickUpFound = false;
    for (const TLoadPlace &l : loads) {
        if (!isNull(l.deadline) && l.deadline.toDate().isValid()) {
            if (isNull(r.deadline) || l.deadline.toDate() < r.deadline.toDate())
                r.deadline = l.deadline.toDate();
        }
        if (!pickUpFound && hasKey(l.loadCountry)) {
            pickUpFound = true;
            r.loadCode = l.loadCode;
            r.loadCountry = l.loadCountry;
        }
    }
    if (!loads.empty()) {
        r.unloadCode = loads.back().unloadCode;
        r.unloadCountry = loads.back().unloadCountry;
    }
    return r;
}

std::vector<TLoadPlace> LoadPlacesOf(TDataSet &q)
{
    std::vector<TLoadPlace> places;
    // Rows are read by index with ValueAt rather than by walking First and Next, and the column
    // indexes are looked up once. An inactive dataset gives no places.
    if (!q.Active())
        return places;
    const int deadline = q.FieldByName(QStringLiteral("DEADLINE")).Index();
    const int loadCode = q.FieldByName(QStringLiteral("LOAD_CODE")).Index();
    const int loadCountry = q.FieldByName(QStringLiteral("LOAD_COUNTRY")).Index();
    const int unloadCode = q.FieldByName(QStringLiteral("UNLOAD_CODE")).Index();
    const int unloadCountry = q.FieldByName(QStringLiteral("UNLOAD_COUNTRY")).Index();
    for (int row = 0; row < q.RecordCount(); ++row)
        places.push_back({q.ValueAt(row, deadline), q.ValueAt(row, loadCode), q.ValueAt(row, loadCountry),
                          q.ValueAt(row, unloadCode), q.ValueAt(row, unloadCountry)});
    return places;
}

void ApplyRoute(TDataSet &rfq, const TRequestRoute &route)
{
    // A field is written only when its null-ness differs or, with both set, the value differs
    // after conversion to the field's type, so an unchanged route writes nothing.
    auto set = [&rfq](const char *name, const QVariant &value) {
        TField &f = rfq.FieldByName(QString::fromLatin1(name));
        const QVariant now = f.Value();
        if (isNull(now) != isNull(value) || (!isNull(value) && now != f.Convert(value)))
            f.SetValue(value);
    };
    set("DEADLINE", route.deadline);
    // DEADLINE is always applied, so a request whose loads carry no deadline loses its own. The
    // route fields change only when there are loads, so a request without loads keeps the route
    // typed on it.
    if (!route.hasLoads)
        return;
    set("LOAD_CODE", route.loadCode);
    set("LOAD_COUNTRY", route.loadCountry);
    set("UNLOAD_CODE", route.unloadCode);
    set("UNLOAD_COUNTRY", route.unloadCountry);
}

namespace {

// Deletes the loads the condition names with their unposted expected
// entries, one indexed statement per load.
int deleteLoads(TBaseDM &dm, const QString &condition)
{
    // All keys are read and the select is closed before the first delete; the answer is the number
    // of keys found.
    TDataSet ids;
    ids.SetTransaction(&dm.IBTransaction);
    ids.SetSelectSQL(QStringLiteral("select ID from RFQ_LOADS where ") + condition);
    ids.Open();
    QList<int> keys;
    for (int row = 0; row < ids.RecordCount(); ++row)
        keys << ids.ValueAt(row, 0).toInt();
    ids.Close();
    for (int id : keys) {
        dm.ExecSQL(QStringLiteral("delete from RFQ_INVOICES where PDATE is null and RFQ_LOADS_ID = %1").arg(id));
        dm.ExecSQL(QStringLiteral("delete from RFQ_LOADS where ID = %1").arg(id));
    }
    return int(keys.size());
}

}  // namespace

int DeleteExtraLoads(TBaseDM &dm, int requestId)
{
    int count = 0;
    dm.RunInUnit([&] {
        // The load kept is the first of direction 0 by LOAD_NUMBER, then ID. Every direction 1
        // load and every other direction 0 load goes. With no direction 0 load the key is 0, and
        // only direction 1 loads match.
        const QVariant first = dm.QueryValue(QStringLiteral(
            "select first 1 ID from RFQ_LOADS where RFQ_ID = %1 and DIRECTION = 0 order by LOAD_NUMBER, ID").arg(requestId));
        const QString extra = QStringLiteral("RFQ_ID = %1 and (DIRECTION = 1 or (DIRECTION = 0 and ID <> %2))")
                                  .arg(requestId)
                                  .arg(isNull(first) ? 0 : first.toInt());
        count = deleteLoads(dm, extra);
    });
    return count;
}

void DeleteUnsavedRequestLoads(TBaseDM &dm, int requestId)
{
    dm.RunInUnit([&] {
        // Every load of the request goes with its unposted entries, then its LOAD_CHARGES; the RFQ
        // row itself is not touched.
        deleteLoads(dm, QStringLiteral("RFQ_ID = %1").arg(requestId));
        dm.ExecSQL(QStringLiteral("delete from LOAD_CHARGES where RFQ_ID = %1").arg(requestId));
    });
}

// ---------------------------------------------------------------------------
// Copy

int CopyRequest(TBaseDM &dm, TDataSet &rfq, TDataSet &qLoads, TDataSet &qLoadsR, TDataSet &qLoadsCopy, int userId)
{
    int newId = 0;
    const QDate today = Clock::today();
    dm.RunInUnit(
        [&] {
            // A pending edit of the source is posted first, inside the unit, so the copy is made
            // from the saved row.
            if (rfq.IsEditing())
                rfq.Post();
            const QString series = rfq.FieldByName(QStringLiteral("RFQ_NO2")).AsString();
            // The number starts at NextRfqNo and moves up while the shown number with this series
            // is taken: a largest of 117 with "118K" already used gives 119.
            int n = NextRfqNo(dm);
            while (CountSameShownNumber(dm, RfqNoD(n, series), 0) > 0)
                ++n;
            const QString shown = RfqNoD(n, series);
            newId = dm.GetCounterValue(RequestCounter);
            // The source date is read before the copy, since the copy's RFQ_DATE is then set to
            // today.
            const QVariant sourceDate = rfq.FieldValue(QStringLiteral("RFQ_DATE"));
            dm.AppendCopy(rfq, newId);
            auto set = [&rfq](const char *name, const QVariant &value) {
                // Columns the dataset does not have are skipped.
                if (TField *f = rfq.FindField(QString::fromLatin1(name)))
                    f->SetValue(value);
            };
            set("RFQ_NO", n);
            set("RFQ_NO_D", shown);
            set("RFQ_DATE", today);
            set("STATUS", 0);
            set("RFQ_CREATOR_ID", userId);
            set("ROUND_ID", QVariant());
            set("KV_SEND_CONFIRM", 0);
            set("CL_SEND_CONFIRM", 0);
            set("INVOICED", 0);
            set("INVOICED_BY", 0);
            set("INVOICE_NOTES", QVariant());
            set("IS_DISABLED", 0);
            // A copy dated across the euro changeover carries its freight into the new national currency.
            if (!isNull(sourceDate) && !SameNationalCurrency(sourceDate.toDate(), today)) {
                const QVariant currency = rfq.FieldValue(QStringLiteral("KV_CURRENCY_TYPE"));
                // The currency code is looked up only for a non-zero currency key. Without one,
                // FreightForDate converts the price and leaves the rate.
                const QString code =
                    hasKey(currency)
                        ? text(dm.QueryValue(QStringLiteral("select TYPE from CURRENCIES where ID = %1").arg(currency.toInt())))
                        : QString();
                const TFreightValues f = FreightForDate(
                    {rfq.FieldValue(QStringLiteral("PRICE")), rfq.FieldValue(QStringLiteral("KV_CURRENCY_VALUE"))}, code,
                    sourceDate.toDate(), today);
                set("PRICE", f.price);
                set("KV_CURRENCY_VALUE", f.rate);
            }
            rfq.Post();

            if (!qLoadsCopy.Active())
                qLoadsCopy.Open();
            int annex1 = 0;
            auto copyLoads = [&](TDataSet &source, int direction) {
                if (!source.Active())
                    return;
                source.CheckBrowseMode();
                int k = 0;
                for (source.First(); !source.Eof(); source.Next(), ++k) {
                    // Each copied load takes a new key from LoadCounter, and RFQ_ADDRESS_ID 0
                    // leaves the copy without a confirmation.
                    dm.AppendCopy(source, qLoadsCopy, dm.GetCounterValue(LoadCounter));
                    const int position = direction == Annex1 ? k + 1 : k;
                    qLoadsCopy.SetFieldValue(QStringLiteral("RFQ_ID"), newId);
                    qLoadsCopy.SetFieldValue(QStringLiteral("RFQ_ADDRESS_ID"), 0);
                    qLoadsCopy.SetFieldValue(QStringLiteral("DIRECTION"), direction);
                    qLoadsCopy.SetFieldValue(QStringLiteral("LOAD_NUMBER"),
                                             direction == Annex1 ? k + 1 : annex1 + k + 1);
                    qLoadsCopy.SetFieldValue(QStringLiteral("DEAL_NO"), DealNo(shown, direction, position));
                    qLoadsCopy.SetFieldValue(QStringLiteral("DEAL_DATE"), today);
                    qLoadsCopy.SetFieldValue(QStringLiteral("LOAD_CREATOR_ID"), userId);
                    qLoadsCopy.SetFieldValue(QStringLiteral("STATUS"), 0);
                    qLoadsCopy.SetFieldValue(QStringLiteral("PRIME"), 0);
                    qLoadsCopy.SetFieldValue(QStringLiteral("INVOICED"), 0);
                    qLoadsCopy.SetFieldValue(QStringLiteral("INVOICED_BY"), 0);
                    qLoadsCopy.SetFieldValue(QStringLiteral("INVOICE_NOTES"), QVariant());
                    qLoadsCopy.Post();
                }
                // k holds the number of rows copied, since it grows with each Next.
                if (direction == Annex1)
                    annex1 = k;
            };
            copyLoads(qLoads, Annex1);
            copyLoads(qLoadsR, Annex2);
        },
        {&rfq, &qLoads, &qLoadsR, &qLoadsCopy});
    // After the unit, each load list set up with the :RFQ parameter reopens on the copy, so the
    // editor shows the new request's loads.
    for (TDataSet *q : {&qLoads, &qLoadsR}) {
        if (q->FindParam(QStringLiteral("RFQ")))
            dm.SetParamAndReopen(*q, QStringLiteral("RFQ"), newId);
    }
    return newId;
}

// ---------------------------------------------------------------------------
// Cancel

bool IsFullCancel(int docType, const QString &stornoFull)
{
    // Document type 0 always cancels the whole request; other types do so unless the setting is
    // exactly "0".
    return docType == 0 || stornoFull != QStringLiteral("0");
}

QString StornoQuestion(const QString &dealNo, const QString &confNo, bool isContract, bool full,
                       const QString &rfqNoD)
{
    // Deal "118K-01" with confirmation "17", not a contract, cancelled in full gives three lines,
    // a blank line and the question, joined with CR LF. The confirmation line appears only where
    // ExecuteStorno also cancels the confirmation, so contracts are left out.
    QString q = QStringLiteral("Сторниране на сделка № ") + dealNo + QStringLiteral(".");
    if (!confNo.isEmpty() && !isContract)
        q += QStringLiteral("\r\nСвързаното потвърждение № ") + confNo + QStringLiteral(" също ще бъде сторнирано.");
    if (full)
        // The last letter is a Latin "a", as the document has always read.
        q += QStringLiteral("\r\nЗаявка № ") + rfqNoD + QStringLiteral(" също ще бъде сторниран") + QChar('a') +
             QStringLiteral(".");
    q += QStringLiteral("\r\n\r\nЖелаете ли да продължите?");
    return q;
}

void ExecuteStorno(TBaseDM &dm, int loadId, int requestId, bool full)
{
    dm.RunInUnit([&] {
        // Every change sets STATUS 4: first the load's confirmation unless it is a contract, then
        // the load. A full cancel also marks the request, all its loads and every non-contract
        // confirmation any of its loads names.
        dm.ExecSQL(QStringLiteral("update RFQ_CONFIRM set STATUS=4 where coalesce(IS_CONTRACT,0)<>1 and ID = "
                                  "(select RFQ_ADDRESS_ID from RFQ_LOADS where ID = %1)")
                       .arg(loadId));
        dm.ExecSQL(QStringLiteral("update RFQ_LOADS set STATUS=4 where ID = %1").arg(loadId));
        if (!full)
            return;
        dm.ExecSQL(QStringLiteral("update RFQ set STATUS=4 where ID=%1").arg(requestId));
        dm.ExecSQL(QStringLiteral("update RFQ_LOADS set STATUS=4 where RFQ_ID=%1").arg(requestId));
        dm.ExecSQL(QStringLiteral("update RFQ_CONFIRM set STATUS=4 where coalesce(IS_CONTRACT,0)<>1 and "
                                  "exists(select ID from RFQ_LOADS where rfq_loads.rfq_address_id = rfq_confirm.id "
                                  "and rfq_loads.RFQ_ID=%1)")
                       .arg(requestId));
    });
}

// ---------------------------------------------------------------------------
// Locks, language, money, status

bool IsLocked(const QVariant &status, bool isAdmin)
{
    // NULL counts as 0. Status 4 locks everyone, administrators too; any other positive status
    // locks only non-administrators, so status 2 is open to an administrator and locked for
    // others.
    const int s = isNull(status) ? 0 : status.toInt();
    return s == 4 || (s > 0 && !isAdmin);
}

bool IsForeignCarrier(TBaseDM &dm, int carrierId)
{
    const QVariant v =
        dm.QueryValue(QStringLiteral("select KARVONEL_BGINT_TYPE from KARVONELS where ID = %1").arg(carrierId));
    // A carrier is foreign only when its KARVONEL_BGINT_TYPE reads "2"; a missing carrier or a
    // NULL value counts as domestic.
    return !isNull(v) && v.toString() == QStringLiteral("2");
}

TRequestVocabulary RequestVocabulary(bool isForeign)
{
    TRequestVocabulary v;
    v.foreign = isForeign;
    // The English and Bulgarian sets differ in the texts, the lookup name columns and the report.
    // The order of dayKinds matters, since PRICE_PCS picks from it counting from 1.
    if (isForeign) {
        v.transportTypes = {QStringLiteral("complete cargo"), QStringLiteral("groupage")};
        v.cargoTypes = {QStringLiteral("Normal cargo"), QStringLiteral("ADR")};
        v.dayKinds = {QStringLiteral("Days"), QStringLiteral("Workdays")};
        v.cityField = QStringLiteral("NAME_ENG");
        v.countryFields = QStringLiteral("CODE;NAME_ENG");
        v.truckTypeField = QStringLiteral("NAME_ENG");
        v.report = QStringLiteral("SingleRFQEN");
    } else {
        v.transportTypes = {QStringLiteral("комплектен товар"), QStringLiteral("групажен товар")};
        v.cargoTypes = {QStringLiteral("Безопасен"), QStringLiteral("ADR")};
        v.dayKinds = {QStringLiteral("Календарни дни"), QStringLiteral("Работни дни")};
        v.cityField = QStringLiteral("NAME");
        v.countryFields = QStringLiteral("CODE;NAME");
        v.truckTypeField = QStringLiteral("NAME");
        v.report = QStringLiteral("SingleRFQBG");
    }
    return v;
}

bool IsMoneyText(const QString &text)
{
    // A money text is a rate text with at most two digits after the dot: "12.5" and "12." pass,
    // "12.345" fails.
    if (!IsRateText(text))
        return false;
    const qsizetype dot = text.indexOf('.');
    return dot < 0 || text.size() - dot - 1 <= 2;
}

bool IsRateText(const QString &text)
{
    int dots = 0;
    // The empty text and "." pass. isDigit also accepts digits of other scripts, so the test
    // against '9' keeps only ASCII 0 to 9; no sign, comma or space is allowed.
    for (QChar c : text) {
        if (c == '.')
            ++dots;
        else if (!c.isDigit() || c.unicode() > '9')
            return false;
    }
    return dots <= 1;
}

double LevaFromCurrency(double rate, double amount) { return roundx2(rate * amount); }

QVariant ReadCurrencyRate(TBaseDM &dm, int currencyId, const QDate &documentDate)
{
    // The rate is kept as configuration text under a key made from the currency and the document
    // date; a missing or unreadable value answers NULL.
    const QString stored = dm.GetConfigValue(CurrencyRateKey(currencyId, documentDate));
    const std::optional<double> rate = ParseNumber(stored);
    return rate ? QVariant(*rate) : QVariant();
}

void WriteCurrencyRate(TBaseDM &dm, int currencyId, const QDate &documentDate, double rate)
{
    // The rate is written with FormatFloat so that ReadCurrencyRate can parse it back.
    dm.SetConfigValue(CurrencyRateKey(currencyId, documentDate), FormatFloat(rate));
}

TFreightCaptions FreightCaptions(const QDate &date)
{
    // The captions name the national currency of the date, so the same form reads differently on
    // either side of a changeover.
    const QString unit = NationalCurrency(date).shortBG;
    return {QStringLiteral("Курс (%1 за 1)").arg(unit), QStringLiteral("Сума НЕТО ") + unit,
            QStringLiteral("Сума БРУТО ") + unit};
}

bool HasFreight(const QVariant &price, const QVariant &currencyAmount)
{
    // Amounts are compared in cents after rounding: 0.004 reads as none, 0.01 as set.
    auto set = [](const QVariant &v) { return !isNull(v) && std::llround(v.toDouble() * 100.0) != 0; };
    return set(price) || set(currencyAmount);
}

TFreightValues FreightForDate(const TFreightValues &freight, const QString &currencyCode, const QDate &from,
                              const QDate &to)
{
    // Within one national currency the values come back unchanged.
    if (SameNationalCurrency(from, to))
        return freight;
    // The price is converted whenever the national currency changes, even when no currency is
    // chosen; only the rate depends on the code.
    auto national = [&](const QVariant &v) { return isNull(v) ? v : QVariant(ToNational(v.toDouble(), from, to)); };
    TFreightValues f{national(freight.price), freight.rate};
    const bool toEuro = NationalCurrency(to).euro;
    auto fiveDecimals = [](double x) { return std::round(x * 100000.0) / 100000.0; };
    if (currencyCode.trimmed().isEmpty())
        return f;
    // A currency that is national at the target date needs no rate, so the rate is cleared. One
    // that was national at the source date gets the fixed changeover rate, inverted when moving
    // into the euro. Any other currency's rate is divided or multiplied by the fixed rate. Both
    // results are rounded to five decimals, and a NULL rate stays NULL.
    if (IsNationalCurrencyCode(currencyCode, to))
        f.rate = QVariant();
    else if (IsNationalCurrencyCode(currencyCode, from))
        f.rate = fiveDecimals(toEuro ? 1.0 / kEuroFixedRate : kEuroFixedRate);
    else if (!isNull(freight.rate))
        f.rate = fiveDecimals(toEuro ? freight.rate.toDouble() / kEuroFixedRate : freight.rate.toDouble() * kEuroFixedRate);
    return f;
}

void CarryFreightToDate(TBaseDM &dm, const QString &table, int id, const QDate &from, const QDate &to)
{
    // Works on any table with PRICE, KV_CURRENCY_VALUE, KV_CURRENCY_TYPE and ID columns. The table
    // name goes into the SQL text while the new values are bound as parameters. A missing row
    // changes nothing.
    if (SameNationalCurrency(from, to))
        return;
    TDataSet q;
    q.SetTransaction(&dm.IBTransaction);
    q.SetSelectSQL(QStringLiteral("select d.PRICE, d.KV_CURRENCY_VALUE, c.TYPE from %1 d "
                                  "left join CURRENCIES c on c.ID = d.KV_CURRENCY_TYPE where d.ID = %2")
                       .arg(table)
                       .arg(id));
    q.Open();
    if (q.IsEmpty())
        return;
    const TFreightValues f = FreightForDate(
        {q.FieldValue(QStringLiteral("PRICE")), q.FieldValue(QStringLiteral("KV_CURRENCY_VALUE"))},
        text(q.FieldValue(QStringLiteral("TYPE"))), from, to);
    q.Close();
    dm.ExecSQL(QStringLiteral("update %1 set PRICE = :P, KV_CURRENCY_VALUE = :R where ID = %2").arg(table).arg(id),
               {{QStringLiteral("P"), f.price}, {QStringLiteral("R"), f.rate}});
}

bool RequestHasPricedRows(TBaseDM &dm, int requestId)
{
    // True when any RFQ_ADDRESSES row carries a non-zero price, or when any RFQ_INVOICES entry,
    // posted or not, belongs to the request or one of its loads. The second statement uses %1
    // twice, and one arg fills both.
    return dm.QueryInteger(QStringLiteral(
               "select count(*) from RFQ_ADDRESSES where RFQ_ID = %1 and "
               "(coalesce(BGN_PRICE, 0) <> 0 or coalesce(CURRENCY_CHARGE_PRICE, 0) <> 0)")
                               .arg(requestId)) > 0 ||
           dm.QueryInteger(QStringLiteral("select count(*) from RFQ_INVOICES where RFQ_ID = %1 or RFQ_LOADS_ID in "
                                          "(select ID from RFQ_LOADS where RFQ_ID = %1)")
                               .arg(requestId)) > 0;
}

unsigned RequestStatusColor(const QVariant &status)
{
    // NULL, and any status other than 0, 1, 2 and 4, answer 0.
    if (isNull(status))
        return 0;
    switch (status.toInt()) {
    case 0: return 0xF09200;
    case 1: return 0xD0D000;
    case 2: return 0x0000FF;
    case 4: return 0x808080;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// The printed request

QMap<QString, QString> RfqPrintValues(const TRfqPrintInput &in)
{
    // Every request column goes through text(), so a missing or NULL column prints as an empty
    // string.
    const QVariantMap &r = in.request;
    auto col = [&r](const char *name) { return text(r.value(QString::fromLatin1(name))); };
    QMap<QString, QString> v;
    v["RFQ:NUMBER"] = col("RFQ_NO_D");
    v["RFQ:DATE"] = slashDate(r.value("RFQ_DATE"));
    v["RFQ:KARVONEL_NAME"] = in.carrierName;
    // Without a contact person the field prints " - ".
    v["RFQ:KARVONEL_CONTACT_PERSON"] = in.contactPerson.isEmpty() ? QStringLiteral(" - ") : in.contactPerson;
    v["RFQ:KARVONEL_ADDRESS"] = col("KARVONEL_ADDR2");
    v["RFQ:KARVONEL_BILLING_ADDR"] = col("KARVONEL_ADDR");
    v["RFQ:KARVONEL_PHONE"] = col("KARVONEL_PHONE");
    v["RFQ:KARVONEL_FAX"] = col("KARVONEL_FAX");
    v["RFQ:KARVONEL_EMAIL"] = col("KARVONEL_EMAIL");
    v["RFQ:KARVONEL_VAT"] = col("KARVONEL_VAT_NO");
    v["RFQ:KARVONEL_MOBILE"] = QString();

    const QString tractor = col("TRUCK_REGISTRATION");
    const QString trailer = col("TRAILER_REGISTRATION");
    QString plates = tractor;
    if (!trailer.isEmpty())
        plates += QStringLiteral(" / ") + trailer;
    // Plates print only when the tractor has one: "A" and "B" give " с рег.№ A / B", while a
    // trailer alone prints nothing.
    const QString bg2 = tractor.isEmpty() ? QString() : QStringLiteral(" с рег.№ ") + plates;
    const QString en2 = tractor.isEmpty() ? QString() : QStringLiteral(" Reg.No ") + plates;
    v["RFQ:TRUCK_TYPEBG2"] = bg2;
    v["RFQ:TRUCK_TYPEEN2"] = en2;
    const QString transport = col("TRANSPORT_TYPE");
    const QString equipment = col("TRUCK_EQUIPMENT");
    // The truck line is the type name and the plates, followed by the transport and the equipment
    // when set. The BG and EN lines differ only in these joining texts.
    auto truck = [&](const QString &plateText, const QString &forText) {
        QString t = in.truckTypeName + plateText;
        if (!transport.isEmpty())
            t += forText + transport;
        if (!equipment.isEmpty())
            t += QStringLiteral(", ") + equipment;
        return t;
    };
    v["RFQ:TRUCK_TYPEBG"] = truck(bg2, QStringLiteral(". За "));
    v["RFQ:TRUCK_TYPEEN"] = truck(en2, QStringLiteral(", for "));

    v["RFQ:DEADLINE"] = slashDate(in.loadDeadline);
    v["RFQ:UNLOAD_HOUR_TEXT"] = in.unloadHourText;
    const QVariant days = r.value("PRICE_DAYS");
    // Days 30 for a foreign carrier with "Days" give " in 30 Days"; NULL days print nothing.
    v["RFQ:PAY_TIMING"] = isNull(days) ? QString()
                                       : (in.foreign ? QStringLiteral(" in ") : QStringLiteral(" до ")) +
                                             QString::number(days.toInt()) + " " + in.daysKindText;
    // Only a WITH_VAT of exactly 1 counts; NULL or any other value prints "0" and the no-VAT text.
    const bool withVat = !isNull(r.value("WITH_VAT")) && r.value("WITH_VAT").toInt() == 1;
    v["RFQ:WITH_VAT"] = withVat ? QStringLiteral("1") : QStringLiteral("0");
    const QString vatText =
        withVat ? QStringLiteral("плюс 20% ДДС") : QStringLiteral("Към навлото не се начислява ДДС.");
    v["RFQ:VAT_TEXT"] = vatText;
    // Without a currency, PRICE prints in the national currency of RFQ_DATE; with one,
    // KV_CURRENCY_PAY_PRICE prints in that currency. The English arrangement leaves the VAT text
    // empty.
    if (in.currencyCode.isEmpty()) {
        // No currency chosen: the national freight, in the currency of the request's date.
        const QDate date = r.value("RFQ_DATE").toDate();
        const double price = r.value("PRICE").toDouble();
        const QString code = NationalCurrency(date).code;
        v["RFQ:ArrangementsBG"] = Format(QStringLiteral("%.2f  %s (%s) %s. "), roundx2(price), code,
                                         NationalAmountInWordsBG(price, date), vatText);
        v["RFQ:ArrangementsEN"] = Format(QStringLiteral("%.2f  %s (%s) %s. "), roundx2(price), code,
                                         NationalAmountInWordsEN(price, date), QString());
    } else {
        const double amount = r.value("KV_CURRENCY_PAY_PRICE").toDouble();
        v["RFQ:ArrangementsBG"] =
            Format(QStringLiteral("%.2f  %s (%s) %s. "), roundx2(amount), in.currencyCode,
                   AmountInWordsBG(in.currencyCode, in.currencyName, QString(), QStringLiteral("и"), amount), vatText);
        v["RFQ:ArrangementsEN"] =
            Format(QStringLiteral("%.2f  %s (%s) %s. "), roundx2(amount), in.currencyCode,
                   AmountInWordsEN(in.currencyCode, in.currencyName, QString(), QString(), amount), QString());
    }
    // Both languages get the same ARRANGEMENTS text.
    v["RFQ:ArrangementsBGText"] = col("ARRANGEMENTS");
    v["RFQ:ArrangementsENText"] = col("ARRANGEMENTS");
    v["RFQ:RFQLOADCOUNTRY"] = in.loadCountryName;
    v["RFQ:RFQUNLOADCOUNTRY"] = in.unloadCountryName;
    v["RFQ:USER"] = in.author;
    for (const char *d : {"DRIVER1_NAME", "DRIVER1_EGN", "DRIVER1_IDNUM", "DRIVER1_MOBILE", "DRIVER2_NAME",
                          "DRIVER2_EGN", "DRIVER2_IDNUM", "DRIVER2_MOBILE", "ANNEX1_TOP_INFO",
                          "ANNEX1_BOTTOM_INFO", "ANNEX2_TOP_INFO", "ANNEX2_BOTTOM_INFO"})
        v[QStringLiteral("RFQ:") + QString::fromLatin1(d)] = col(d);
    // A NULL DOC_TYPE prints as "0".
    v["RFQ:DOC_TYPE"] = isNull(r.value("DOC_TYPE")) ? QStringLiteral("0") : QString::number(r.value("DOC_TYPE").toInt());
    return v;
}

TRfqPrintInput ReadRfqPrintInput(TBaseDM &dm, const QVariantMap &request, const QVariant &loadDeadline,
                                 const QString &unloadHourText)
{
    TRfqPrintInput in;
    in.request = request;
    in.loadDeadline = loadDeadline;
    in.unloadHourText = unloadHourText;
    const int carrier = request.value("KARVONEL_ID").toInt();
    in.foreign = IsForeignCarrier(dm, carrier);
    // A foreign carrier makes the lookups read the English name columns of truck types,
    // currencies, countries and users. The carrier's name and the contact person are read from the
    // same columns either way.
    const QString nameField = in.foreign ? QStringLiteral("NAME_ENG") : QStringLiteral("NAME");
    // A NULL or 0 key answers an empty text without running a query.
    auto value = [&](const QString &sql, const QVariant &key) {
        if (!hasKey(key))
            return QString();
        return text(dm.QueryValue(sql.arg(key.toInt())));
    };
    in.carrierName = value(QStringLiteral("select NAME from KARVONELS where ID = %1"), carrier);
    in.contactPerson =
        value(QStringLiteral("select PERSON from KARVONEL_CONTACTORS where ID = %1"), request.value("KARVONEL_CONTACTOR_ID"));
    // arg(nameField, "%1") fills in the column name and puts "%1" back in place of the key, which
    // value() then fills.
    in.truckTypeName = value(QStringLiteral("select %1 from TRUCK_TYPES where ID = %2").arg(nameField, "%1"),
                             request.value("TRUCK_TYPE_ID"));
    const QVariant currency = request.value("KV_CURRENCY_TYPE");
    in.currencyCode = value(QStringLiteral("select TYPE from CURRENCIES where ID = %1"), currency);
    in.currencyName = value(QStringLiteral("select %1 from CURRENCIES where ID = %2").arg(nameField, "%1"), currency);
    in.loadCountryName = value(QStringLiteral("select %1 from COUNTRIES where ID = %2").arg(nameField, "%1"),
                               request.value("LOAD_COUNTRY"));
    in.unloadCountryName = value(QStringLiteral("select %1 from COUNTRIES where ID = %2").arg(nameField, "%1"),
                                 request.value("UNLOAD_COUNTRY"));
    in.author = value(QStringLiteral("select %1 from USERS where ID = %2").arg(nameField, "%1"),
                      request.value("RFQ_CREATOR_ID"));
    const QVariant kind = request.value("PRICE_PCS");
    const TRequestVocabulary voc = RequestVocabulary(in.foreign);
    // PRICE_PCS counts from 1, so 1 picks the first day kind and 2 the second; anything else
    // leaves the text empty.
    if (!isNull(kind) && kind.toInt() >= 1 && kind.toInt() <= voc.dayKinds.size())
        in.daysKindText = voc.dayKinds.at(kind.toInt() - 1);
    return in;
}

QVariantMap RowValues(const TDataSet &q)
{
    QVariantMap m;
    // Builds the current row's values keyed by field name, the shape in which RfqPrintValues and
    // ReadRfqPrintInput read a request.
    for (int i = 0; i < q.FieldCount(); ++i) {
        const TField &f = q.Fields(i);
        m.insert(f.FieldName(), f.Value());
    }
    return m;
}

}  // namespace requests
