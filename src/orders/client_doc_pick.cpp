/*
 * Runs a confirmation or contract list as a modal picker and returns the picked document ID, or 0.
 * Requests go to the list as global values keyed "<list name>::<item>", which the list reads in
 * ReadPickerRequest. The picked ID comes back under "::SELECTION". A local Drop object clears
 * every value left under that list name on any exit, exceptions included.
 */
#include "orders/client_doc_pick.h"

#include "db/db_value.h"
#include "framework/forms/globalvalues.h"
#include "framework/settings/settings.h"
#include "masterdata/masterdata_dm.h"
#include "orders/client_doc_lists.h"

#include <QTabBar>

#include <memory>

namespace {

const QString ConfList = QStringLiteral("RFQ_CONF");
const QString ContractList = QStringLiteral("RFQ_CONTRACTS");

void Put(const QString &list, const char *item, const QVariant &value)
{
    PutGlobalValue(list + QStringLiteral("::") + QLatin1String(item), value);
}

}  // namespace

// loadId is used only for confirmations. exec, if given, replaces the list's own exec.
int PickClientDocument(TfrmBaseForm *owner, TMasterDataDM &dm, TClientDocPick kind, int loadId,
                       const std::function<void(TfrmClientDocList *list)> &exec)
{
    const bool contract = kind == TClientDocPick::PickContract;
    const QString name = contract ? ContractList : ConfList;
    // Whatever happens, nothing addressed to the list outlives it.
    struct Drop {
        QString name;
        ~Drop() { DropGlobalValues(name); }
    } drop{name};
    if (contract) {
        Put(name, "RETURN_SELECTION", QStringLiteral("1"));
    } else {
        const QVariantMap key{{QStringLiteral("ID"), loadId}};
        // Reads the load's deal number; a null number becomes an empty string for ONLY_UNLINKED.
        const QVariant dealNo =
            dm.QueryValue(QStringLiteral("select DEAL_NO from RFQ_LOADS where ID = :ID"), QString(), key);
        // Only a new confirmation gets SHOWCMD NEW and the request ID of the load.
        if (kind == TClientDocPick::NewConfirmation) {
            Put(name, "SHOWCMD", QStringLiteral("NEW"));
            Put(name, "PRIME_RFQ",
                dm.QueryInteger(QStringLiteral("select RFQ_ID from RFQ_LOADS where ID = :ID"), QString(), key));
        }
        Put(name, "PRIME_CARGO", loadId);
        Put(name, "RETURN_SELECTION", QStringLiteral("1"));
        Put(name, "ONLY_UNLINKED", db::isNull(dealNo) ? QString() : dealNo.toString());
    }

    std::unique_ptr<TfrmClientDocList> list;
    if (contract)
        list.reset(owner->CreateChildForm<TfrmRFQContractsList>(dm));
    else
        list.reset(owner->CreateChildForm<TfrmRFQConfList>(dm));
    // Contracts cannot be created from the picker. When picking a confirmation, the second tab is
    // selected with signals blocked, so the change does not trigger a refresh before the list
    // runs.
    if (contract) {
        // A contract is picked, never made here.
        list->CanInsert = false;
        list->RelayoutToolbar();
        list->UpdateActions();
    } else if (kind == TClientDocPick::PickConfirmation && list->tsDocuments->count() > 1) {
        list->tsDocuments->blockSignals(true);
        list->tsDocuments->setCurrentIndex(1);
        list->tsDocuments->blockSignals(false);
    }
    if (exec)
        exec(list.get());
    else
        list->exec();
    // The selection is taken while the list still exists. An absent or null value returns 0.
    const QVariant picked = TakeGlobalValue(name + QStringLiteral("::SELECTION"));
    list.reset();
    return db::isNull(picked) ? 0 : picked.toInt();
}
