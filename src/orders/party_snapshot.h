#pragma once
// The partner's data as an order document prints it (VAT number, billing
// and postal address, phone, fax, e-mail): read from the carrier's or the
// client's file into the document's snapshot columns (KARVONEL_... on a
// request, CLIENT_... on a confirmation or contract). Plain C++ over the
// data module.

#include <QString>
#include <QVariantMap>

class TBaseDM;
class TDataSet;

namespace orders {

enum class TPartyKind { Carrier, Client };

// The snapshot columns of the partner's file by the document's column names
// (prefix + "VAT_NO", "ADDR", "ADDR2", "PHONE", "FAX", "EMAIL"): IDENT_NUM_LAW,
// BILLING_ADDRESS, ADDRESS and the newest contact values of the kinds 1, 4
// and 7. Empty texts are NULL.
QVariantMap ReadPartySnapshot(TBaseDM &dm, TPartyKind kind, int partyId);
// The message for the first value longer than its column of the document
// (nothing is cut); empty when all fit.
QString PartySnapshotRefusal(const TDataSet &document, const QVariantMap &snapshot, const QString &partyWord);
// Writes the snapshot into the document's row (in edit).
void ApplyPartySnapshot(TDataSet &document, const QVariantMap &snapshot);

}  // namespace orders
