#pragma once
// The rules of a deal's expenses (RFQ_EXPENSES) that need no window: the VAT
// and total of a typed net amount, and the defaults of a new row per side.

#include <QDate>
#include <QString>
#include <QVariant>

class TBaseDM;

// The sides of an expense (IO_TYPE): who bears the cost.
inline constexpr int ExpenseCarrierSide = 1;  // " За сметка на ПРЕВОЗВАЧА "
inline constexpr int ExpenseCargoSide = 2;    // the company's own costs of the deal
inline constexpr int ExpenseClientSide = 3;   // " За сметка на ТОВАРОДАТЕЛЯ "

// The fixed VAT rate of expenses, as of requests and confirmations.
inline constexpr double ExpenseVatRate = 0.2;

struct ExpenseAmountValues
{
    int hasVat = 0;      // HAS_VAT: NULL becomes 0; any value but 1 counts as 0
    double vat = 0;      // VAT
    double total = 0;    // AMT_TOTAL
};

// The money rule for one typed net amount in leva (AMT_BG; empty counts 0):
// VAT = roundx2(net x 0.2) when HAS_VAT is 1, else 0; total = net + VAT, in
// whole cents (roundx2), as every stored amount. AMT and CURRENCY never enter.
ExpenseAmountValues ExpenseAmounts(const QVariant &amtBg, const QVariant &hasVat);

// The values a new row of a side starts with; an invalid QVariant is a
// column the side leaves empty.
struct ExpenseDefaultValues
{
    int ioType = 0;
    QVariant hasVat;          // HAS_VAT
    QVariant includeInPrice;  // INCLUDE_IN_PRICE ("От НАВЛО" / "Към НАВЛО")
    QVariant transit;         // TRANSIT ("За превоз.")
};

// Carrier: HAS_VAT 0, INCLUDE_IN_PRICE 1. Cargo: HAS_VAT 0, the flags empty.
// Client: HAS_VAT 0, INCLUDE_IN_PRICE 0, TRANSIT 0. Another side throws
// std::invalid_argument.
ExpenseDefaultValues ExpenseDefaults(int ioType);

// The date whose national currency a deal's expenses are in (AMT_BG, VAT,
// AMT_TOTAL): the date of the deal's request, for a load without one the
// date of its client document, else the deal's own date; null when the load
// has none of them (today's currency then).
QDate ExpenseDocumentDate(TBaseDM &dm, int loadId);

// The captions of the national amounts of an expense on date's side of the
// euro changeover.
struct ExpenseCaptions
{
    QString net;        // list: "НЕТО(лв)" / "НЕТО(евро)"
    QString vat;        // list: "ДДС (лв.)" / "ДДС (евро)"
    QString editorNet;  // editor: "НЕТО (лв):" / "НЕТО (евро):"
};
ExpenseCaptions ExpenseCaptionsOf(const QDate &date);
