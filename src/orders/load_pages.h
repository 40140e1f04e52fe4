#pragma once
// The loads inside the request editor: the load block on "Документ" (the
// current load of annex 1, for the one-way types) and on the detail tab
// "Адрес %d" of each annex page, the annex actions "Нов", "Изтрий",
// "Предходен", "Следващ" with the "%d / %d" label, and the rules the load
// datasets run (after insert, before post, a cancel that posts). A new request gets its first
// load as soon as it is shown; "Приложение 2" opened while empty gets one.

#include "orders/load_rules.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>

class QAction;
class QLabel;
class QTabWidget;
class QToolButton;
class QWidget;
class TDataSet;
class TLoadBlock;
class TMasterDataDM;
class TfrmEditQuery2;

class TLoadPages : public QObject
{
    Q_OBJECT
public:
    TLoadPages(TfrmEditQuery2 &editor, TMasterDataDM &dm);

    // After the editor opened its request and the loads: the language and,
    // for a new request without loads, the first load.
    void Opened();
    void SetForeign(bool foreign);

    // direction 0: annex 1 (qLoads), 1: annex 2 (qLoadsR).
    void actnNewLoadExecute(int direction);
    void actnDelLoadExecute(int direction);
    void actnPrevLoadExecute(int direction);
    void actnNextLoadExecute(int direction);
    // "Изберете товар": a cargo offer (of the client of the current load's
    // document when it has one) gives a new load its places, dates and cargo;
    // a load just started and not stored yet is filled instead of another.
    // Nothing changes when no offer is picked.
    void actnPickCargoExecute(int direction);
    // Seam of the cargo offer picker (null: the offers' own picker).
    // clientId: the client whose offers are shown (NULL: every client);
    // key: the offer to start on, set to the picked one.
    std::function<bool(const QVariant &clientId, QVariant &key)> PickCargoOffer;
    // The enabling of every load action and the labels and captions.
    void UpdateActions();
    // Re-reads the cards of "Всички Адреси" of the annex (one per load:
    // date, places, customs, cargo, deadline); done while the tab shows.
    void RefreshCards(int direction);
    // The calculated fields of a load: nomer (the record number) and the
    // texts of the card (LoadInfoTexts over the names of the places in the
    // document's language; the customs countries by code).
    void qLoadsCalcFields(TDataSet &ds);
    // The texts of the cards of an annex, as shown.
    QStringList CardTexts(int direction) const;

    TLoadBlock *DocumentBlock = nullptr, *Annex1Block = nullptr, *Annex2Block = nullptr;
    QTabWidget *pcAnnex1 = nullptr, *pcAnnex2 = nullptr;
    QWidget *tsAllLoads1 = nullptr, *tsAllLoads2 = nullptr;  // "Всички Адреси"
    QLabel *lblLoads = nullptr, *lblLoadsR = nullptr;
    QAction *actnNewLoad = nullptr, *actnDelLoad = nullptr, *actnPrevLoad = nullptr, *actnNextLoad = nullptr;
    QAction *actnNewLoadR = nullptr, *actnDelLoadR = nullptr, *actnPrevLoadR = nullptr, *actnNextLoadR = nullptr;
    QAction *actnPickCargo = nullptr, *actnPickCargoR = nullptr;
    // The same on "Документ", for the load being entered (or the first).
    QAction *actnPickCargoDocument = nullptr;
    QToolButton *btnPickCargoDocument = nullptr;

private:
    LoadPlaceNames PlaceNames(const std::function<QVariant(const char *)> &value) const;
    TDataSet &LoadsOf(int direction) const;
    void BuildAnnex(int direction);
    void SetupRules(int direction);
    bool IsAdmin() const;

    TfrmEditQuery2 &FEditor;
    TMasterDataDM &FDm;
    bool FBusy = false;
    QVariant FLastCargo;  // the cargo offer picked last
};
