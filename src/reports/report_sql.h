#pragma once
// The statements of the management reports, built as text (no database
// needed to build them; the report tests run them). Every value is a named
// parameter (see report_rules.h for their values); requests that share a
// number are ordered by number and key, so a request's rows stay together.
//
//   TBalanceQuery q;                                    // the balance
//   q.AfterStatus = QStringLiteral("and c.client_bgint_type=1");
//   q.AfterPrice = QStringLiteral("and cinv.invoice_due_amount > 0");
//   dataset.SetSelectSQL(BalanceQuery(q));
//
// The deal statements' variants (more columns, more joins, the price line
// dropped) are options of TBalanceQuery, so every report of the family reads
// one statement with the same columns and order.

#include <QString>
#include <QStringList>

namespace reports {

// The balance statement: one row per deal (a load in state 1 or 2 whose
// confirmation has a leva price) with the client side of the deal from
// GET_DEAL_INVOICE_INFO(1,0,load) and the carrier side from
// GET_DEAL_INVOICE_INFO(2,request,0).
struct TBalanceQuery
{
    // A line added to the WHERE clause right after "((rl.status in (1,2)))".
    QString AfterStatus;
    // A line added right after "and rc.PRICE >0".
    QString AfterPrice;
    // Without the condition "and rc.PRICE >0" (AfterPrice is then not used).
    bool WithoutPriceCondition = false;
    // More select-list items (each "expression ALIAS"), after the balance's columns.
    QStringList ExtraColumns;
    // More joins, after the balance's joins.
    QStringList ExtraJoins;
};

// The statement's text, one line per source, condition and order item.
QString BalanceQuery(const TBalanceQuery &options = {});

// The unpaid-amount family: Bulgarian (leva) or foreign (currency) clients or
// carriers with an amount still due.
enum class UnpaidKind { ClientsBGN, ClientsEUR, KarvonelsBGN, KarvonelsEUR };
TBalanceQuery UnpaidQuery(UnpaidKind kind);
bool IsClientSide(UnpaidKind kind);

// The payment registers: the client's payments (by load) or the carrier's
// (by request, listed once per deal of the request), in a period of payment
// dates, by party and payment type.
enum class RegisterSide { Client, Karvonel };
QString PaymentsRegisterQuery(RegisterSide side);

}  // namespace reports
