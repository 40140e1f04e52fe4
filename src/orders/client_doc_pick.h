#pragma once
// The client document of a load chosen in its list: the confirmation list
// (new or existing) or the contract list, opened modally in pick mode for
// the load. The request editor's link menu and the deal window both call it:
//
//   const int doc = PickClientDocument(owner, dm, TClientDocPick::PickConfirmation, loadId);
//   if (doc > 0) DealLinkService(dm).LinkConfirmation(doc, loadId);
//
// What the list is told through the named-value store:
//   new confirmation   "RFQ_CONF::SHOWCMD" "NEW", "::PRIME_CARGO" the load,
//                      "::PRIME_RFQ" its request, "::RETURN_SELECTION" "1",
//                      "::ONLY_UNLINKED" the load's deal number
//   existing one       "::PRIME_CARGO", "::RETURN_SELECTION", "::ONLY_UNLINKED";
//                      the list shows its second tab ("Висящи")
//   contract           "RFQ_CONTRACTS::RETURN_SELECTION" "1"; the list has no "Нов"
// The load must be stored (its request and deal number are read from the
// database). Nothing addressed to either list stays behind, whatever the end.

#include <functional>

class TfrmBaseForm;
class TfrmClientDocList;
class TMasterDataDM;

enum class TClientDocPick { NewConfirmation, PickConfirmation, PickContract };

// The chosen document's key; 0 when the list was closed without a choice.
// exec shows the list modally (tests answer it); null: exec().
int PickClientDocument(TfrmBaseForm *owner, TMasterDataDM &dm, TClientDocPick kind, int loadId,
                       const std::function<void(TfrmClientDocList *list)> &exec = nullptr);
