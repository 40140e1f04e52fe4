#include "orders/client_doc_rules.h"

#include "framework/data/basedm.h"
#include "framework/data/dataset.h"
#include "framework/text/amount_in_words.h"
#include "framework/text/business_utils.h"
#include "framework/text/clock.h"
#include "framework/text/format.h"
#include "framework/text/formats.h"
#include "framework/text/national_currency.h"
#include "masterdata/masterdata_dm.h"
#include "masterdata/shared_ops.h"
#include "orders/request_rules.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace orders {

namespace {

QString KindCondition(bool isContract)
{
    return isContract ? QStringLiteral("coalesce(IS_CONTRACT,0) = 1") : QStringLiteral("coalesce(IS_CONTRACT,0) <> 1");
}

// "от 1.3.2024 до 31.3.2024", either half empty when its date is.
QString PeriodText(const QDate &from, const QDate &to)
{
    const QString f = from.isValid() ? QStringLiteral("от ") + FormatDate(from) : QString();
    const QString t = to.isValid() ? QStringLiteral("до ") + FormatDate(to) : QString();
    return f + QLatin1Char(' ') + t;
}

// A typed tonnage as a number; false for a text that is none.
bool TypedNumber(const QString &text, double *value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// The parts both lists put before the placeholder: countries, client, tonnes.
QString PanelParts(const TDocFilterInput &in, const QString &countryPrefix, QVariantMap &params)
{
    QString parts;
    if (in.countryFrom > 0)
        parts += Format("(%sLOAD_COUNTRY = %d) and ", countryPrefix, in.countryFrom);
    if (in.countryTo > 0)
        parts += Format("(%sUNLOAD_COUNTRY = %d) and ", countryPrefix, in.countryTo);
    if (in.clientId > 0)
        parts += Format("(CLIENT_ID = %d) and ", in.clientId);
    double w = 0;
    if (TypedNumber(in.weightFrom, &w)) {
        parts += QStringLiteral("(LOAD_WEIGHT >= :WEIGHT_FROM) and ");
        params.insert(QStringLiteral("WEIGHT_FROM"), w);
    }
    if (TypedNumber(in.weightTo, &w)) {
        parts += QStringLiteral("(LOAD_WEIGHT <= :WEIGHT_TO) and ");
        params.insert(QStringLiteral("WEIGHT_TO"), w);
    }
    return parts;
}

void BindDates(const TDocFilterInput &in, QVariantMap &params)
{
    if (in.dateFrom.isValid())
        params.insert(QStringLiteral("RFQ_DATE_FROM"), in.dateFrom);
    if (in.dateTo.isValid())
        params.insert(QStringLiteral("RFQ_DATE_TO"), in.dateTo);
}

// The column list of a table (stored columns only), for the copies.
QStringList StoredColumns(TBaseDM &dm, const QString &table)
{
    QStringList columns;
    const QString list = dm.QueryValue(
                               QStringLiteral("select list(trim(rf.RDB$FIELD_NAME), ',') from RDB$RELATION_FIELDS rf "
                                              "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                                              "where rf.RDB$RELATION_NAME = :T and f.RDB$COMPUTED_BLR is null"),
                               QString(), {{QStringLiteral("T"), table}})
                             .toString();
    for (const QString &c : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        columns << c.trimmed();
    return columns;
}

// "insert into T (cols) select <exprs> from T where ID = :SOURCE_ID", where
// the overridden columns take the given expressions.
QString CopyStatement(const QString &table, const QStringList &columns, const QHash<QString, QString> &overrides)
{
    QStringList exprs;
    for (const QString &c : columns)
        exprs << overrides.value(c, c);
    return QStringLiteral("insert into %1 (%2) select %3 from %1 where ID = :SOURCE_ID")
        .arg(table, columns.join(QLatin1Char(',')), exprs.join(QLatin1Char(',')));
}

}  // namespace

// --- Numbers ---

int NextConfNo(TBaseDM &dm, bool isContract)
{
    const int max = dm.QueryInteger(QStringLiteral("select max(CONF_NO) maxnum from RFQ_CONFIRM where ") +
                                    KindCondition(isContract));
    return max > 0 ? max + 1 : 1;
}

bool IsConfNoFree(TBaseDM &dm, bool isContract, int number, int id)
{
    return dm.QueryInteger(QStringLiteral("select count(*) cnt from RFQ_CONFIRM where ") + KindCondition(isContract) +
                               QStringLiteral(" and CONF_NO = :NO and ID <> :ID"),
                           QString(), {{QStringLiteral("NO"), number}, {QStringLiteral("ID"), id}}) == 0;
}

QString DuplicateConfNoText(bool isContract)
{
    return isContract ? QStringLiteral("Повтарящ се номер на Договор!")
                      : QStringLiteral("Повтарящ се номер на Потвърждение!");
}

int ConfNoFromDeal(const QString &dealNo, int requestDocType, int rfqNo, int nextFree)
{
    if (requestDocType == 0)
        return rfqNo > 0 ? rfqNo : nextFree;
    const QString digits = KeepChars(dealNo, QStringLiteral("0123456789"));
    bool ok = false;
    const qlonglong n = digits.toLongLong(&ok);
    if (!ok || digits.size() > 10 || n <= 0 || n > std::numeric_limits<int>::max())
        return nextFree;
    return static_cast<int>(n);
}

// --- Texts ---

QString ConfirmationStatusText(int status, const QString &dealNo)
{
    switch (status) {
    case 1: return dealNo;
    case 2: return QStringLiteral("Прикл.(") + dealNo + QLatin1Char(')');
    case 4: return QStringLiteral("Сторн.(") + dealNo + QLatin1Char(')');
    default: return QStringLiteral("Висяща");
    }
}

QString ContractStatusText(int status)
{
    switch (status) {
    case 1: return QStringLiteral("Докум.");
    case 2: return QStringLiteral("Приключен");
    default: return QStringLiteral("Висящ");
    }
}

QString ContractDealStatusText(int status)
{
    switch (status) {
    case 0: return QStringLiteral("Висяща");
    case 1: return QStringLiteral("Недок.");
    case 2: return QStringLiteral("Прикл.");
    case 4: return QStringLiteral("СТОРНО");
    default: return QString();
    }
}

QString ContractDealInfo(const QString &tractor, const QString &trailer, const QDate &loadDate, const QString &cargo)
{
    QString info;
    if (!tractor.isEmpty())
        info += QStringLiteral(" влекач: ") + tractor;
    if (!trailer.isEmpty())
        info += QStringLiteral(" ремарке: ") + trailer;
    info += QStringLiteral("   дата на товарене: ") + (loadDate.isValid() ? FormatDate(loadDate) : QString());
    info += QStringLiteral("   товар: ") + cargo;
    return info;
}

int MonthsBetween(const QDate &start, const QDate &end)
{
    if (!start.isValid() || !end.isValid() || end < start)
        return 0;
    int months = (end.year() - start.year()) * 12 + (end.month() - start.month());
    if (end.day() < start.day() && end.day() != end.daysInMonth())
        --months;
    return months < 0 ? 0 : months;
}

QString ContractPeriodRefusal(const QDate &start, const QDate &end)
{
    if (start.isValid() && end.isValid() && end < start)
        return QStringLiteral("Началната дата на периода е след крайната!");
    return QString();
}

TContractSummary ContractSummary(int totalDeals, int countDeals, double totalWeight, double countWeight,
                                 double price, double carrierFreight)
{
    auto whole = [](double x) { return QString::number(static_cast<qlonglong>(std::llround(x))); };
    auto money = [](double x) { return FormatFloatAs(QStringLiteral("0.00"), roundx2(x)); };
    TContractSummary s;
    s.runsAgreed = QString::number(totalDeals);
    s.runsUsed = QString::number(countDeals);
    s.runsLeft = QString::number(totalDeals - countDeals);
    s.tonnesAgreed = whole(totalWeight);
    s.tonnesUsed = whole(countWeight);
    s.tonnesLeft = whole(totalWeight - countWeight);
    const double agreed = roundx2(totalDeals * price);
    const double used = roundx2(countDeals * price);
    s.freightAgreed = money(agreed);
    s.freightUsed = money(used);
    s.freightLeft = money(agreed - used);
    s.carrierFreight = money(carrierFreight);
    s.profit = money(used - carrierFreight);
    return s;
}

double ContractCarrierFreight(TBaseDM &dm, int contractId)
{
    // Each request's freight in the national currency of the contract's date:
    // a contract running across the euro changeover adds no leva to euro.
    const QVariant contractDate = dm.QueryValue(Format("select CONF_DATE from RFQ_CONFIRM where ID=%d", contractId));
    const bool undated = !contractDate.isValid() || contractDate.isNull();
    TDataSet q;
    q.SetTransaction(&dm.IBTransaction);
    q.SetSelectSQL(Format("select r.PRICE, r.RFQ_DATE from RFQ_LOADS rl inner join RFQ r on(r.ID=rl.RFQ_ID) "
                          "where rl.STATUS in (0,1,2) and rl.RFQ_ADDRESS_ID=%d",
                          contractId));
    q.Open();
    auto isNull = [](const QVariant &v) { return !v.isValid() || v.isNull(); };
    double sum = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const QVariant price = q.FieldValue(QStringLiteral("PRICE"));
        if (isNull(price))
            continue;
        const QVariant date = q.FieldValue(QStringLiteral("RFQ_DATE"));
        sum += isNull(date) || undated
                   ? price.toDouble()
                   : ToNational(price.toDouble(), date.toDate(), contractDate.toDate());
    }
    return sum;
}

// --- List filters ---

TDocFilter ConfirmationFilter(const TDocFilterInput &in)
{
    TDocFilter f;
    QString text;
    if (!in.onlyUnlinked.isNull()) {
        text += QStringLiteral("(DEAL_NO is null or DEAL_NO = :ONLY_UNLINKED) and STATUS=0 and ");
        f.params.insert(QStringLiteral("ONLY_UNLINKED"), in.onlyUnlinked);
    }
    text += PanelParts(in, QString(), f.params);
    switch (in.tab) {
    case 1: text += QStringLiteral("((status=0)) "); break;
    case 2: text += QStringLiteral("(status=1) "); break;
    default: text += QStringLiteral("(1=1) "); break;
    }
    if (in.dateFrom.isValid())
        text += QStringLiteral(" and CONF_DATE >= :RFQ_DATE_FROM");
    if (in.dateTo.isValid())
        text += QStringLiteral(" and CONF_DATE <= :RFQ_DATE_TO ");
    BindDates(in, f.params);
    f.text = text;

    static const char *const names[] = {"Всички", "Висящи", "Документация"};
    const QString name = QString::fromUtf8(names[in.tab >= 0 && in.tab <= 2 ? in.tab : 0]);
    f.caption = in.dateFrom.isValid() || in.dateTo.isValid()
                    ? name + QStringLiteral(", създадени в периода ") + PeriodText(in.dateFrom, in.dateTo)
                    : name;
    return f;
}

TDocFilter ContractFilter(const TDocFilterInput &in)
{
    TDocFilter f;
    QString text = PanelParts(in, QStringLiteral("r."), f.params);
    const bool pending = in.tab == 1;
    QString dates;
    if (pending) {
        dates = QStringLiteral("(r.status=0)");
        if (in.dateFrom.isValid() || in.dateTo.isValid())
            dates += QLatin1Char(' ');
        if (in.dateFrom.isValid())
            dates += QStringLiteral(" and CONF_DATE >= :RFQ_DATE_FROM");
        if (in.dateTo.isValid())
            dates += QStringLiteral(" and CONF_DATE <= :RFQ_DATE_TO");
    } else {
        if (in.dateFrom.isValid())
            dates = QStringLiteral(" CONF_DATE >= :RFQ_DATE_FROM");
        if (in.dateTo.isValid())
            dates += dates.isEmpty() ? QStringLiteral("CONF_DATE <= :RFQ_DATE_TO")
                                     : QStringLiteral(" and CONF_DATE <= :RFQ_DATE_TO");
        if (dates.isEmpty())
            dates = QStringLiteral("(1=1)");
    }
    text += dates;
    BindDates(in, f.params);
    f.text = text;

    const bool period = in.dateFrom.isValid() || in.dateTo.isValid();
    if (pending)
        f.caption = period ? QStringLiteral("Висящи с период на сключване ") + PeriodText(in.dateFrom, in.dateTo)
                           : QStringLiteral("Висящи");
    else
        f.caption = period ? QStringLiteral("Всички, създадени в периода ") + PeriodText(in.dateFrom, in.dateTo)
                           : QStringLiteral("Всички");
    return f;
}

// --- Deletes and unsaved documents ---

QString DocumentDeleteRefusal(TBaseDM &dm, int documentId, int status)
{
    if (status > 0)
        return QStringLiteral("Записът не може да бъде изтрит, тъй като е свързан по сделка!");
    const int deals = dm.QueryInteger(
        Format("select count(*) from RFQ_LOADS where RFQ_ADDRESS_ID = %d and RFQ_ID <> 0", documentId));
    if (deals > 0)
        return Format(TMasterDataDM::InUseText, deals);
    return QString();
}

void DeleteDocumentCargo(TBaseDM &dm, int documentId)
{
    dm.ExecSQL(Format("delete from RFQ_LOADS where RFQ_ADDRESS_ID = %d and RFQ_ID = 0", documentId));
}

void PurgeUnsavedDocument(TBaseDM &dm, int documentId, int primeCargoLoad)
{
    dm.RunInUnit([&] {
        DeleteDocumentCargo(dm, documentId);
        if (primeCargoLoad > 0)
            dm.ExecSQL(Format("update RFQ_LOADS set PRIME = 0 where ID = %d and RFQ_ADDRESS_ID = 0", primeCargoLoad));
    });
}

void RegenerateDocumentEntries(TBaseDM &dm, int documentId)
{
    RefreshClientInvoiceEntries(dm, documentId);
}

// --- Storno ---

TConfStornoQuestion ConfirmationStornoQuestion(const TConfStornoInfo &info, const QString &stornoFull)
{
    TConfStornoQuestion q;
    q.text = QStringLiteral("Сторниране на потвърждение № ") + QString::number(info.confNo) + QLatin1Char('.');
    if (!info.dealNo.isEmpty())
        q.text += QStringLiteral("\r\nСвързана сделка № ") + info.dealNo + QStringLiteral(" също ще бъде сторнирана.");
    if (info.requestId > 0) {
        if (stornoFull != QLatin1String("0")) {
            q.text += QStringLiteral("\r\nзаявка № ") + info.rfqNo + QStringLiteral(" също ще бъде сторниран" "a.");
            q.cancelsRequest = true;
        } else if (info.requestDocType == 0) {
            q.text += QStringLiteral("\r\nЕдинична заявка № ") + info.rfqNo +
                      QStringLiteral(" също ще бъде сторниран" "a.");
            q.cancelsRequest = true;
        }
    }
    q.text += QStringLiteral("\r\n\r\nЖелаете ли да продължите?");
    return q;
}

void StornoConfirmation(TBaseDM &dm, int confId, int cargoLoadId, int requestId, bool cancelRequest)
{
    dm.RunInUnit([&] {
        if (cargoLoadId > 0)
            dm.ExecSQL(Format("update RFQ_LOADS set STATUS=4 where ID=%d", cargoLoadId));
        dm.ExecSQL(Format("update RFQ_CONFIRM set STATUS=4 where ID=%d", confId));
        if (cancelRequest && requestId > 0)
            dm.ExecSQL(Format("update RFQ set STATUS=4 where ID=%d", requestId));
    });
}

// --- Copy ---

int CopyClientDocument(TBaseDM &dm, int sourceId)
{
    const bool isContract =
        dm.QueryInteger(Format("select coalesce(IS_CONTRACT,0) from RFQ_CONFIRM where ID=%d", sourceId)) == 1;
    const QStringList docColumns = StoredColumns(dm, QStringLiteral("RFQ_CONFIRM"));
    const QStringList loadColumns = StoredColumns(dm, QStringLiteral("RFQ_LOADS"));
    int newId = 0;
    dm.RunInUnit([&] {
        newId = dm.GetCounterValue(15);
        QHash<QString, QString> doc{
            {QStringLiteral("ID"), QStringLiteral(":NEW_ID")},
            {QStringLiteral("CONF_NO"), QStringLiteral(":CONF_NO")},
            {QStringLiteral("CONF_DATE"), QStringLiteral(":CONF_DATE")},
            {QStringLiteral("DEAL_NO"), QStringLiteral("null")},
            {QStringLiteral("DEAL_DATE"), QStringLiteral("null")},
            {QStringLiteral("STATUS"), QStringLiteral("0")},
            {QStringLiteral("RFQ_CREATOR_ID"), QStringLiteral(":USER_ID")},
            {QStringLiteral("CL_SEND_CONFIRM"), QStringLiteral("0")},
            {QStringLiteral("IS_DISABLED"), QStringLiteral("0")},
        };
        if (isContract) {
            doc.insert(QStringLiteral("COUNT_DEALS"), QStringLiteral("0"));
            doc.insert(QStringLiteral("COUNT_WEIGHT"), QStringLiteral("0"));
        }
        dm.ExecSQL(CopyStatement(QStringLiteral("RFQ_CONFIRM"), docColumns, doc),
                   {{QStringLiteral("NEW_ID"), newId},
                    {QStringLiteral("CONF_NO"), NextConfNo(dm, isContract)},
                    {QStringLiteral("CONF_DATE"), Clock::today()},
                    {QStringLiteral("USER_ID"), dm.CurrentUserId},
                    {QStringLiteral("SOURCE_ID"), sourceId}});
        // A copy dated across the euro changeover carries its freight into the new national currency.
        const QVariant sourceDate = dm.QueryValue(Format("select CONF_DATE from RFQ_CONFIRM where ID=%d", sourceId));
        if (sourceDate.isValid() && !sourceDate.isNull())
            requests::CarryFreightToDate(dm, QStringLiteral("RFQ_CONFIRM"), newId, sourceDate.toDate(), Clock::today());

        const QString cargo = dm.QueryValue(Format("select list(ID, ',') from (select ID from RFQ_LOADS where "
                                                   "RFQ_ADDRESS_ID = %d and PRIME = 1 order by LOAD_NUMBER, ID)",
                                                   sourceId))
                                  .toString();
        const QHash<QString, QString> load{
            {QStringLiteral("ID"), QStringLiteral(":NEW_ID")},
            {QStringLiteral("RFQ_ID"), QStringLiteral("0")},
            {QStringLiteral("RFQ_ADDRESS_ID"), QStringLiteral(":DOC_ID")},
            {QStringLiteral("DEAL_NO"), QStringLiteral("null")},
            {QStringLiteral("DEAL_DATE"), QStringLiteral("null")},
            {QStringLiteral("PRIME"), QStringLiteral("1")},
            {QStringLiteral("STATUS"), QStringLiteral("0")},
            {QStringLiteral("LOAD_CREATOR_ID"), QStringLiteral(":USER_ID")},
            {QStringLiteral("INVOICED"), QStringLiteral("0")},
            {QStringLiteral("INVOICED_BY"), QStringLiteral("0")},
            {QStringLiteral("INVOICE_NOTES"), QStringLiteral("null")},
        };
        const QString copyLoad = CopyStatement(QStringLiteral("RFQ_LOADS"), loadColumns, load);
        for (const QString &id : cargo.split(QLatin1Char(','), Qt::SkipEmptyParts))
            dm.ExecSQL(copyLoad, {{QStringLiteral("NEW_ID"), dm.GetCounterValue(31)},
                                  {QStringLiteral("DOC_ID"), newId},
                                  {QStringLiteral("USER_ID"), dm.CurrentUserId},
                                  {QStringLiteral("SOURCE_ID"), id.trimmed().toInt()}});
    });
    return newId;
}

// --- Printing ---

namespace {

QString JoinNonEmpty(const QStringList &parts, const QString &separator)
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.trimmed().isEmpty())
            kept << p;
    return kept.join(separator);
}

QString PlaceText(const TPrintPlace &p, bool withExtra)
{
    QString text = JoinNonEmpty({p.country, p.code, p.city, p.address}, QStringLiteral(", "));
    if (withExtra && !p.extra.trimmed().isEmpty())
        text += QStringLiteral("; ") + p.extra;
    return text;
}

QString CargoText(const TClientDocPrint &d, bool english)
{
    QString text = d.cargoType;
    if (d.loadingMetres > 0)
        text += QStringLiteral(", ") + FormatFloatAs(QStringLiteral("0.00"), d.loadingMetres) +
                (english ? QStringLiteral(" meters") : QStringLiteral(" лин. м."));
    if (d.packages > 0)
        text += QStringLiteral(", ") + QString::number(d.packages) +
                (english ? QStringLiteral(" packages") : QStringLiteral(" бр."));
    if (d.grossKg > 0)
        text += (english ? QStringLiteral(" Weight: ") : QStringLiteral(" Бруто: ")) + FormatFloat(d.grossKg) +
                (english ? QStringLiteral(" kg.") : QStringLiteral(" кг."));
    return text + QStringLiteral(" \r\n") + d.cargoDescription;
}

}  // namespace

bool ClientDocHasEntries(TBaseDM &dm, int docId)
{
    return dm.QueryInteger(QStringLiteral("select count(*) from RFQ_INVOICES where RFQ_LOADS_ID in "
                                          "(select ID from RFQ_LOADS where RFQ_ADDRESS_ID = %1)")
                               .arg(docId)) > 0;
}

QMap<QString, QString> ClientDocumentPrintValues(const TClientDocPrint &d)
{
    const bool en = d.foreign && !d.isContract;   // contracts print Bulgarian texts only
    const QString blanks(5, QLatin1Char(' '));
    QMap<QString, QString> v;
    v.insert(QStringLiteral("CC:NUMBER"), d.number);
    v.insert(QStringLiteral("CC:DATE"), d.date);
    v.insert(QStringLiteral("CC:LOAD_NUMBER"), QString::number(d.loadNumber));
    v.insert(QStringLiteral("CC:LOAD_NO"), d.loadNumber > 0 ? QString::number(d.loadNumber) : QStringLiteral("1"));
    v.insert(QStringLiteral("CC:RFQ_DOC_TYPE"), d.requestDocType);
    v.insert(QStringLiteral("CC:CLIENT_NAME"), d.clientName);
    v.insert(QStringLiteral("CC:CONTACT_PERSON"), d.contactPerson);
    v.insert(QStringLiteral("CC:CLIENT_ADDRESS"), d.postalAddress);
    v.insert(QStringLiteral("CC:CLIENT_BILLING_ADDRESS"), d.billingAddress);
    v.insert(QStringLiteral("CC:CLIENT_PHONE"), d.phone);
    v.insert(QStringLiteral("CC:CLIENT_FAX"), d.fax);
    v.insert(QStringLiteral("CC:CLIENT_EMAIL"), d.email);
    v.insert(QStringLiteral("CC:CLIENT_VAT"), d.vatNo);
    v.insert(QStringLiteral("CC:CLIENT_MOBILE"), d.mobile);

    QString truck = d.truckType;
    const QString plates = JoinNonEmpty({d.truckRegistration, d.trailerRegistration}, QStringLiteral("/"));
    if (!plates.isEmpty())
        truck += (en ? QStringLiteral(" Reg.No") : QStringLiteral(" Рег.№")) + plates;
    if (!d.equipment.isEmpty())
        truck += QStringLiteral(", ") + d.equipment;
    if (!d.transportType.isEmpty())
        truck += (en ? QStringLiteral(", for ") : QStringLiteral(". За ")) + d.transportType;
    v.insert(QStringLiteral("CC:TRUCKNUM"), truck);

    v.insert(QStringLiteral("CC:DEADLINE"), d.deadline + blanks + d.deadlineHour);
    v.insert(QStringLiteral("CC:LOAD_DATE"), d.loadDate + blanks + d.loadHour);
    v.insert(QStringLiteral("CC:ARRANGEMENTS"), d.arrangements);
    v.insert(QStringLiteral("CC:CARGO"), en ? QString() : CargoText(d, false));
    // A foreign client's contract prints the Bulgarian cargo text on the English form.
    v.insert(QStringLiteral("CC:CARGO_EN"), en ? CargoText(d, true) : d.foreign ? CargoText(d, false) : QString());

    const QString start = PlaceText(d.start, true), end = PlaceText(d.end, true);
    v.insert(QStringLiteral("CC:START_POINT"), start.isEmpty() ? QStringLiteral("-CMR-") : start);
    v.insert(QStringLiteral("CC:END_POINT"), end.isEmpty() ? QStringLiteral("-CMR-") : end);
    v.insert(QStringLiteral("CC:START_DOUANE"), PlaceText(d.startDouane, false));
    v.insert(QStringLiteral("CC:END_DOUANE"), PlaceText(d.endDouane, false));

    // In the national currency of the document's date: no currency chosen,
    // or the national one itself ("BGN" before the changeover, "EUR" from it).
    const bool national = d.currencyCode.isEmpty() || IsNationalCurrencyCode(d.currencyCode, d.documentDate);
    if (national) {
        const TNationalCurrency n = NationalCurrency(d.documentDate);
        // The national currency chosen in the currency box: its amount, when the national box is empty.
        const double amount = d.price == 0 && !d.currencyCode.isEmpty() ? d.currencyAmount : d.price;
        v.insert(QStringLiteral("CC:DUE"), FormatMoney(amount) + QLatin1Char(' ') + (n.euro ? n.code : QStringLiteral("лв")));
        v.insert(QStringLiteral("CC:PRICE_LITERAL"), en ? NationalAmountInWordsEN(amount, d.documentDate)
                                                        : NationalAmountInWordsBG(amount, d.documentDate));
    } else {
        v.insert(QStringLiteral("CC:DUE"), d.dueAsShown);
        v.insert(QStringLiteral("CC:PRICE_LITERAL"),
                 en ? AmountInWordsEN(d.currencyCode, d.currencyName, QString(), QString(), d.currencyAmount)
                    : AmountInWordsBG(d.currencyCode, d.currencyName, QString(), QString(), d.currencyAmount));
    }

    const QString payable = d.isContract ? QStringLiteral("платими ")
                            : en         ? QStringLiteral("Payable in ")
                                         : QStringLiteral("Навлото е платимо до ");
    v.insert(QStringLiteral("CC:DUE_DAYS"), payable + d.days + QLatin1Char(' ') + d.daysKind);
    v.insert(QStringLiteral("CC:VAT_TEXT"), d.withVat ? (d.isContract ? QStringLiteral("ПЛЮС 20% ДДС")
                                                                      : QStringLiteral("плюс 20% ДДС"))
                                                      : QStringLiteral("Към навлото не се начислява ДДС."));
    v.insert(QStringLiteral("CC:USER"), d.author);
    return v;
}

}  // namespace orders
