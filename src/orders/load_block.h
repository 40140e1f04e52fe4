#pragma once
// The block of one load: pick-up and drop-off places (country, city by name
// and by post code, address, additional description), the customs offices
// of departure and destination, dates and free-text hours, the cargo
// (kind, loading metres, gross kg, packages, description) and the deadline.
// It is bound to the current row of a load dataset (RFQ_LOADS columns), so
// the request editor's pages and the confirmation's cargo row share it:
//
//   auto *block = new TLoadBlock(dm, qLoads, page);
//   block->SetForeign(carrierIsForeign);   // English names and cargo kinds
//
// The city lists of the four countries and the customs-office lists of the
// pick-up and drop-off countries follow the row: each is re-read when the
// load or its country changes and is closed while the country is empty.
// The country and city buttons open the country list and the country's city
// list for picking; tests replace them through PickCountry and PickCity.

#include "framework/data/dataset.h"

#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TDateEdit;
class TFieldBinder;
class TLookupComboBox;
class TMasterDataDM;
class TfrmBaseForm;
class TfrmInsertCity;

class TLoadBlock : public QWidget
{
    Q_OBJECT
public:
    TLoadBlock(TMasterDataDM &dm, TDataSet &loads, QWidget *parent = nullptr);
    ~TLoadBlock() override;

    TDataSet &Loads() const { return FLoads; }
    // The names of a foreign carrier's document: countries "CODE;NAME_ENG",
    // cities NAME_ENG, the English cargo kinds.
    void SetForeign(bool foreign);
    bool IsForeign() const { return FForeign; }
    // The hidden hour field's text ("  :  " when nothing was typed).
    QString HourMask() const;
    // Re-reads the city list of every country whose key differs from the one
    // it was read for (all of them when force). A block on a page that is not
    // shown (while its window is) reads them when it shows.
    void ReopenCities(bool force = false);

    // The places of the load, as CityLeft takes them.
    enum Place { LoadPlace, UnloadPlace, LoadDouanePlace, UnloadDouanePlace };
    // Leaving a city box (by name or post code) with text that names no city
    // of the place's country: without a country the place's "Моля изберете
    // държава (...)!", otherwise the question whether to add it, the city
    // dialog prefilled with the typed text, the city stored in the country
    // and chosen. Declined or cancelled: the text stays beside an empty key.
    void CityLeft(Place place, TLookupComboBox *box);
    // Shows the city dialog modally (null: exec); true on OK.
    std::function<bool(TfrmInsertCity *dialog)> ExecCityDialog;

    // "Избор на държава" of a place: the country list in pick mode; the
    // chosen country goes into the place (a city of another country is
    // cleared). Nothing changes when no country is picked.
    void btnCountryClick(Place place);
    // "Картотека градове" of a place: the city list of the place's country
    // in pick mode (without a country "Моля изберете държава!"); the chosen
    // city goes into both boxes of the place.
    void btnCityClick(Place place);
    // Seams of the pickers (null: the country list, the city list). key: the
    // current value on entry, the picked one on true.
    std::function<bool(QVariant &key)> PickCountry;
    std::function<bool(const QVariant &country, QVariant &key)> PickCity;

    TFieldBinder *Binder = nullptr;
    TLookupComboBox *cbLoadCountry = nullptr, *cbLoadCity = nullptr, *cbLoadPostCode = nullptr;
    TLookupComboBox *cbLoadDouaneCountry = nullptr, *cbLoadDouaneCity = nullptr;
    TLookupComboBox *cbUnloadCountry = nullptr, *cbUnloadCity = nullptr, *cbUnloadPostCode = nullptr;
    TLookupComboBox *cbUnloadDouaneCountry = nullptr, *cbUnloadDouaneCity = nullptr;
    QLineEdit *eLoadAddress = nullptr, *eLoadInfo = nullptr, *eLoadHour = nullptr, *eLoadTimeMask = nullptr;
    QLineEdit *eLoadDouaneAddress = nullptr;
    QLineEdit *eUnloadAddress = nullptr, *eUnloadInfo = nullptr, *eUnloadHour = nullptr;
    QLineEdit *eUnloadDouaneAddress = nullptr;
    QLineEdit *eLoadLength = nullptr, *eLoadWeight = nullptr, *eLoadPackage = nullptr;
    TDateEdit *eLoadDate = nullptr, *eDeadline = nullptr;
    QComboBox *cbCargoType = nullptr;
    QPlainTextEdit *mLoadDescription = nullptr;
    // The country and city buttons of each place (in the order of Place).
    QToolButton *btnLoadCountry = nullptr, *btnLoadCity = nullptr;
    QToolButton *btnUnloadCountry = nullptr, *btnUnloadCity = nullptr;
    QToolButton *btnLoadDouaneCountry = nullptr, *btnLoadDouaneCity = nullptr;
    QToolButton *btnUnloadDouaneCountry = nullptr, *btnUnloadDouaneCity = nullptr;
    // The customs offices of the pick-up country (for the departure customs)
    // and of the drop-off country (for the destination customs). Choosing
    // one fills the customs place: country, city and address.
    TLookupComboBox *cbLoadDouane = nullptr, *cbUnloadDouane = nullptr;

    // The cities of the pick-up, drop-off and the two customs countries. A
    // city stored through one of them takes its key from counter 9 and the
    // load's country of that list. A place whose country an earlier place
    // (in this order) already shows is given that list, and its own stays
    // closed, so no country is read twice for one load.
    TDataSet qLoadCities, qUnloadCities, qLoadDouaneCities, qUnloadDouaneCities;
    // The list of cities the boxes of a place show.
    TDataSet &CitiesOf(Place place) const;
    // The customs offices of the pick-up and drop-off countries.
    TDataSet qLoadDouanes, qUnloadDouanes;

protected:
    void showEvent(QShowEvent *event) override;

signals:
    // A city was added: every city list showing its country is re-read.
    void cityAdded();

private:
    struct CityList {
        TDataSet *list;
        QString countryField;
        QVariant readFor;
        std::vector<TLookupComboBox *> combos;
        QString cityField;
        QString noCountryText;
        TDataSet *shown;    // the list the boxes show: list, or an earlier place's of the same country
        QVariant shownFor;  // the country the boxes were last shown for
    };
    struct DouaneList {
        TDataSet *list;
        QString countryField;
        QVariant readFor;
        TLookupComboBox *combo;
        Place place;
    };
    void Build();
    void ReadLists(bool force, bool followUser);
    static void Reread(TDataSet &list, const QVariant &country);
    void PaintUnknown(TLookupComboBox *box);
    void ShowDouanes();
    void DouaneChosen(const DouaneList &d);
    TfrmBaseForm *OwnerForm() const;

    TMasterDataDM &FDm;
    TDataSet &FLoads;
    bool FForeign = false;
    bool FInCityLeft = false;
    bool FShowingDouanes = false;
    bool FStale = false, FStaleForce = false;  // hidden while the row or a country changed
    std::vector<CityList> FCityLists;
    std::vector<DouaneList> FDouaneLists;
};
