#pragma once
// The requests to carriers (RFQ) as the request list and its editor see them:
// one dataset over every column of the table with the carrier's name joined,
// written back column by column, with the fields' captions, formats, lookups
// and calculated values.
//
//   TDataSet qRFQ;
//   SetupRequestDataSet(qRFQ, dm);   // dm connected: the columns are read
//   qRFQ.Open();                     // every request by RFQ_NO
//
// The editor edits the very row of this dataset, so what the calculated
// fields give is also what the editor shows.

#include <QString>
#include <QVariant>

class TDataSet;
class TMasterDataDM;
class TField;

// The list's select: "where (1=1)" is the filter's placeholder, the statement
// ends with its order (the list's title sort rewrites it).
extern const QString RequestSelectSQL;
// The same select for one request by :ID.
extern const QString RequestRefreshSQL;

// Gives qRFQ the select, refresh, insert, modify (by :OLD_ID) and delete
// statements (every stored column of RFQ written), the main transaction of
// dm, the required fields (KARVONEL_ID "Превозвач", RECV_CLIENT_ID
// "Получател", OWNER_CLIENT_ID), the display formats, the lookups over
// dm.qCountries and dm.qUsers, the calculated fields DESTINATION_D, RFQ_TYPE,
// PRICE_VAT and PRICE_TOTAL with OnCalcFields (CalcRequestFields), and the
// text of DEADLINE (RequestDeadlineText), and OnNewRecord giving a new row
// INVOICED and INVOICED_BY 0 (the columns are NOT NULL; a screen that sets
// its own OnNewRecord calls this one first). qRFQ must be closed; its object
// name becomes "qRFQ" when it has none.
void SetupRequestDataSet(TDataSet &qRFQ, TMasterDataDM &dm);

// --- Request status (RFQ.STATUS) ---
inline constexpr int rsPending = 0;    // "Висяща"
inline constexpr int rsDocuments = 1;  // "Документация"
inline constexpr int rsClosed = 2;     // "Приключена"
inline constexpr int rsCancelled = 4;  // "Сторнирана"

// The status text: "Висяща" (0 and any value not listed, NULL included),
// "Документация", "Приключена", "Сторнирана".
QString RequestStatusText(const QVariant &status);

// The calculated values of one request.
struct TRequestCalcValues {
    QString destination;   // DESTINATION_D: LOAD_CODE + " - " + UNLOAD_CODE
    QVariant statusText;   // RFQ_TYPE: the status text; NULL when the ID is empty
    QVariant priceVat;     // PRICE_VAT: PRICE x 0.2 with VAT, else NULL
    QVariant priceTotal;   // PRICE_TOTAL: PRICE x 1.2 with VAT, else PRICE
};
// Unrounded; a NULL PRICE gives NULL amounts; WITH_VAT counts when it is 1.
TRequestCalcValues RequestCalcValues(const QVariant &id, const QVariant &status, const QVariant &loadCode,
                                     const QVariant &unloadCode, const QVariant &withVat,
                                     const QVariant &price);

// The OnCalcFields body: the four values of the current row.
void CalcRequestFields(TDataSet &q);

// The shown text of a delivery date: empty for NULL and for the zero date of
// older data (30.12.1899), else the date as "dd.M.yyyy".
QString RequestDeadlineText(const QVariant &deadline);
