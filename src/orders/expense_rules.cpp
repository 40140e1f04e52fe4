/*
 * Computes the expense rules that need no window: the VAT and total of a net amount, the defaults
 * of a new row per side, the date that fixes a deal's national currency, and the net and VAT
 * captions for that date. Only ExpenseDocumentDate reads the database, through the given data
 * module.
 */
#include "orders/expense_rules.h"

#include "framework/data/basedm.h"
#include "framework/text/business_utils.h"
#include "framework/text/national_currency.h"

#include <stdexcept>

namespace {

bool isEmpty(const QVariant &v) { return !v.isValid() || v.isNull(); }

}  // namespace

ExpenseAmountValues ExpenseAmounts(const QVariant &amtBg, const QVariant &hasVat)
{
    ExpenseAmountValues r;
    // Only an exact 1 sets the flag, so null, 0 and 2 all give 0.
    r.hasVat = (!isEmpty(hasVat) && hasVat.toInt() == 1) ? 1 : 0;
    const double net = isEmpty(amtBg) ? 0.0 : amtBg.toDouble();
    // Example: net 100 with the flag set gives VAT 20 and total 120; without it, VAT 0 and total
    // 100.
    r.vat = r.hasVat ? roundx2(net * ExpenseVatRate) : 0.0;
    r.total = roundx2(net + r.vat);
    return r;
}

ExpenseDefaultValues ExpenseDefaults(int ioType)
{
    ExpenseDefaultValues d;
    d.ioType = ioType;
    d.hasVat = 0;
    switch (ioType) {
    case ExpenseCarrierSide: d.includeInPrice = 1; break;
    case ExpenseCargoSide: break;
    case ExpenseClientSide:
        d.includeInPrice = 0;
        d.transit = 0;
        break;
    default: throw std::invalid_argument("ExpenseDefaults: unknown side");
    }
    return d;
}

QDate ExpenseDocumentDate(TBaseDM &dm, int loadId)
{
    // Takes the request date, else the confirmation date, else the load's deal date; both joins
    // are left joins, so a load without them still yields its own date.
    const QVariant v = dm.QueryValue(
        QStringLiteral("select coalesce(r.RFQ_DATE, c.CONF_DATE, l.DEAL_DATE) from RFQ_LOADS l "
                       "left join RFQ r on r.ID = l.RFQ_ID left join RFQ_CONFIRM c on c.ID = l.RFQ_ADDRESS_ID "
                       "where l.ID = %1")
            .arg(loadId));
    if (!v.isValid() || v.isNull())
        return QDate();
    // The column may come back as a timestamp; only its date part is kept.
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

ExpenseCaptions ExpenseCaptionsOf(const QDate &date)
{
    const TNationalCurrency n = NationalCurrency(date);
    // Before the changeover the captions stay as they always were.
    const QString unit = n.euro ? n.shortBG : QStringLiteral("лв");
    return {QStringLiteral("НЕТО(%1)").arg(unit), QStringLiteral("ДДС (%1)").arg(n.shortBG),
            QStringLiteral("НЕТО (%1):").arg(unit)};
}
