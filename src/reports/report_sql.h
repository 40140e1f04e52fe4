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
// The register's sums are read as they are stored (CLIENT_BGN_N ...
// KARV_DUE_N: each in the national currency of its rows' dates) with the
// part of the net, VAT and paid dated before the changeover (CLIENT_BGN_B,
// CLIENT_IVAT_B, CLIENT_PAID_B and the same of KARV_, bound :EURO_DAY); the
// report converts them into its currency.
QString BalanceQuery(const TBalanceQuery &options = {});

// The date a register row's amounts belong to, as SQL over RFQ_INVOICES i
// (with r the request and, for the client side, rc the confirmation): its
// invoice date, or for an expected entry not yet invoiced its document's
// date (the confirmation's for the client, the request's for the carrier).
enum class RegisterDateSide { Client, Carrier };
QString RegisterRowDate(RegisterDateSide side);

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

// The detailed deal report: the balance with deals whose confirmation has no
// leva price as well, and in the same statement the load's gross weight, its
// request's gross profit and commission (CALC_RFQ_PRIZES of the load, as
// RFQ_GROSS_PRIZE_N and RFQ_COMMISSION) and the company's own costs of the load
// (DEAL_EXPENSES_N: the AMT_TOTAL of its side-2 expenses, 0 without any); the
// "_N" amounts are in the national currency of the request's date.
TBalanceQuery DetailedQuery();

// The commission report: one row per load commission ("товар", credited to
// the user who made the load) and per share of a request's truck commission
// ("камион", split evenly over the request's loads, credited to the user who
// made the request) of the deals in state 1 or 2; zero amounts are left out.
// Columns ID, DEAL_NO, RFQ_DATE, STATUS_DATE, RFQ_COMMISSION, LOAD_USER_NAME,
// PRIZE_TYPE, USER_PRIZE, DEAL_INFO; ordered by deal number, load and type, so
// a load's two rows keep one order. The period (FROM_/TO_) applies to the
// request date; 1 switches a condition off, 3 on (PrizesReportParams).
QString PrizesReportQuery();

// The expenses report: the company's own costs (side 2) of the deals in state
// 1 or 2, by request date, client, carrier and expense type (TYPE_FILTER with
// CHARGE_TYPE_ID); every column of RFQ_EXPENSES with the deal and the parties.
QString ExpensesReportQuery();

}  // namespace reports
