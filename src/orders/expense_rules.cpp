#include "orders/expense_rules.h"

#include "framework/text/business_utils.h"

#include <stdexcept>

namespace {

bool isEmpty(const QVariant &v) { return !v.isValid() || v.isNull(); }

}  // namespace

ExpenseAmountValues ExpenseAmounts(const QVariant &amtBg, const QVariant &hasVat)
{
    ExpenseAmountValues r;
    r.hasVat = (!isEmpty(hasVat) && hasVat.toInt() == 1) ? 1 : 0;
    const double net = isEmpty(amtBg) ? 0.0 : amtBg.toDouble();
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
