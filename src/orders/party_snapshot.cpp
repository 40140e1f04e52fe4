/*
 * Copies a partner's printed data onto an order document in three steps that the caller runs in
 * order. ReadPartySnapshot builds a map keyed by the document's column names from the client's or
 * carrier's row and newest contacts. PartySnapshotRefusal checks each value against its column's
 * size. ApplyPartySnapshot then writes the map into the row. The map's keys are the only link
 * between the steps, so the prefix chosen at reading must name the document's own columns.
 */
#include "orders/party_snapshot.h"

#include "framework/data/basedm.h"
#include "framework/data/dataset.h"
#include "framework/text/format.h"
#include "masterdata/shared_ops.h"

namespace orders {

namespace {

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }
QString text(const QVariant &v) { return isNull(v) ? QString() : v.toString(); }

}  // namespace

QVariantMap ReadPartySnapshot(TBaseDM &dm, TPartyKind kind, int partyId)
{
    const bool client = kind == TPartyKind::Client;
    const QString prefix = client ? QStringLiteral("CLIENT_") : QStringLiteral("KARVONEL_");
    // The same from-and-where tail serves the three selects below, one query per column.
    const QString where = (client ? QStringLiteral(" from CLIENTS where ID = %1") : QStringLiteral(" from KARVONELS where ID = %1"))
                              .arg(partyId);
    auto contact = [&](int type) {
        return client ? LastClientContact(dm, partyId, type) : LastKarvonelContact(dm, partyId, type);
    };
    QVariantMap v;
    v[prefix + QStringLiteral("VAT_NO")] = dm.QueryValue(QStringLiteral("select IDENT_NUM_LAW") + where);
    v[prefix + QStringLiteral("ADDR")] = dm.QueryValue(QStringLiteral("select BILLING_ADDRESS") + where);
    v[prefix + QStringLiteral("ADDR2")] = dm.QueryValue(QStringLiteral("select ADDRESS") + where);
    v[prefix + QStringLiteral("PHONE")] = contact(1);
    v[prefix + QStringLiteral("FAX")] = contact(4);
    v[prefix + QStringLiteral("EMAIL")] = contact(7);
    // Every empty text becomes NULL, so a blank address is stored as NULL rather than as an empty
    // string.
    for (auto it = v.begin(); it != v.end(); ++it)
        if (text(it.value()).isEmpty())
            it.value() = QVariant();
    return v;
}

QString PartySnapshotRefusal(const TDataSet &document, const QVariantMap &snapshot, const QString &partyWord)
{
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        const TField &f = document.FieldByName(it.key());
        const QString value = text(it.value());
        // A column with Size 0 is not checked. For example, a 45-character address against a
        // 40-character column answers the message at once, before anything is written.
        if (f.Size > 0 && value.size() > f.Size)
            return Format(QStringLiteral("Стойността \"%s\" е по-дълга от %d знака и не се побира в полето "
                                         "\"%s\"! Данните на %s не са заредени."),
                          value, f.Size, f.DisplayName(), partyWord);
    }
    return QString();
}

void ApplyPartySnapshot(TDataSet &document, const QVariantMap &snapshot)
{
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it)
        document.FieldByName(it.key()).SetValue(it.value());
}

}  // namespace orders
