#pragma once
// "Превоз" and "Товари": the boards of carriers' free trucks and of clients'
// cargo, side by side under the main window's toolbar. Each list filters by
// period, owner, place, creator and open/closed offers, shows the current
// offer's details below the grid, opens the other board filtered to the
// same city, country or neighbourhood, and has its editor. The pickers are
// the same lists choosing one offer for a request.
//
// The main window's commands are reached through OfferHooks(): the lists run
// the other board's command, the editors the carrier, client and country
// commands.

#include "framework/lists/edit_form.h"
#include "framework/lists/list_form.h"
#include "masterdata/offer_rules.h"

#include <QColor>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class TDateEdit;
class TLookupComboBox;
class TMasterDataDM;
struct TPartyDetail;

// What the main window lends the offer screens (each may be empty).
struct TOfferHooks
{
    std::function<void()> ShowTransport, ShowCargo;        // "Превоз", "Товари"
    std::function<void()> Karvonels, Clients, Countries;   // the registers' commands
    std::function<int()> ListsTop;  // the global y of the toolbar's bottom
};
TOfferHooks &OfferHooks();

// ---------------------------------------------------------------------------

class TfrmOfferList : public TIBGridForm
{
    Q_OBJECT
public:
    TfrmOfferList(QWidget *owner, TMasterDataDM &dm, TOfferList kind);
    ~TfrmOfferList() override;

    TOfferList Kind() const { return FKind; }
    TDataSet &Offers() { return FOffers; }

    // --- Filter panel ---
    TDateEdit *eDateFrom = nullptr, *eDateTo = nullptr;
    QToolButton *btnToday = nullptr, *btnYesterday = nullptr, *btnThisWeek = nullptr, *btnThisMonth = nullptr;
    TLookupComboBox *cbCreator = nullptr;
    TLookupComboBox *cbOwner = nullptr;  // cbKarvonel or cbClient
    TLookupComboBox *cbCountryFrom = nullptr, *cbCountryTo = nullptr;
    TLookupComboBox *cbCityFrom = nullptr, *cbCityTo = nullptr;  // transport only
    QToolButton *btnShowActive = nullptr;
    TDataSet qUsersList;  // "Select * from USERS where ID > 0"

    // --- Detail panel ---
    TDataSet qContacts;
    TDataGrid *grdContacts = nullptr;
    QPlainTextEdit *mmoNotes = nullptr;
    QSplitter *ContactSplitter = nullptr;  // contacts | notes
    int DetailReads() const { return FDetailReads; }

    // The cross filter in force (kept until "без Филтър" or another one).
    const TCrossFilter &CrossFilter() const { return FCross; }
    QMenu *CrossMenu = nullptr;
    QList<QAction *> CrossActions;  // "В същия град", "В същата държава", "В околни държави 1" / "2"
    // Puts the request for the other board and runs its command.
    void RunCrossFilter(TCrossKind kind);

    void SetQuickPeriod(TQuickPeriod which);
    // The filter the next refresh builds (for tests and the caption).
    TOfferFilter CurrentFilter() const;

    bool DeleteBlocked() override;
    void BeforeDeleteRow() override;
    void ApplyServerSort() override;
    void RemoveFilter() override;
    void LayoutToolbar() override;
    void UpdateActions() override;
    void actnInsertExecute() override;
    void actnEditExecute() override;
    void actnListExecute() override;

    void LoadPlacement() override;
    void SavePlacement() override;
    // Re-reads the detail panel for the current offer.
    virtual void ShowDetails();

protected:
    // The editor of the list's offers (owned by the caller).
    virtual TfrmBaseDBEditForm *CreateEditor() = 0;
    virtual int ExecEditor(TfrmBaseDBEditForm *editor);
    // The panel values besides the boxes (the transport's hidden ranges).
    virtual TOfferPanel Panel() const;
    void FirstShow() override;
    void FormNotify(QObject *sender, int action, int kind) override;
    // Makes a titled strip around content.
    QWidget *Strip(const QString &caption, QWidget *content);
    bool MayChangeCurrent();

    TMasterDataDM &FDm;
    TOfferList FKind;
    TDataSet FOffers;
    QVariant FDetailKey;
    bool FDetailKeyValid = false;
    int FDetailReads = 0;
    bool FOpenedOnce = false;

private:
    void BuildFilterPanel();
    void OpenEditor(bool insert);
    void SetWhereClosed(const QString &expression);
    TCrossFilter FCross;
};

class TfrmTransport : public TfrmOfferList
{
    Q_OBJECT
public:
    TfrmTransport(QWidget *owner, TMasterDataDM &dm);
    TDataSet &qTransport() { return FOffers; }
    TDataSet qOfferTrucks;  // the offer's trucks (:TRANSPORT)
    TDataGrid *grdTrucks = nullptr;
    QSplitter *InfoSplitter2 = nullptr;  // trucks over (contacts | notes)
    // The validity ranges the user does not see (empty unless a screen sets them).
    QDate ValidFromStart, ValidFromEnd, ValidToStart, ValidToEnd;
    void ShowDetails() override;
    void LoadPlacement() override;
    void SavePlacement() override;

protected:
    TfrmBaseDBEditForm *CreateEditor() override;
    TOfferPanel Panel() const override;
};

class TfrmWares : public TfrmOfferList
{
    Q_OBJECT
public:
    TfrmWares(QWidget *owner, TMasterDataDM &dm);
    TDataSet &qCargo() { return FOffers; }

protected:
    TfrmBaseDBEditForm *CreateEditor() override;
};

// The pickers of the request screens.
class TfrmChooseTransport : public TfrmTransport
{
    Q_OBJECT
public:
    TfrmChooseTransport(QWidget *owner, TMasterDataDM &dm);
    void LayoutToolbar() override;
};

class TfrmChooseWares : public TfrmWares
{
    Q_OBJECT
public:
    // Takes "CLIENT_WARE" (-1: every client) once, for the picker's life.
    TfrmChooseWares(QWidget *owner, TMasterDataDM &dm);
    void ApplyServerSort() override;
    void LayoutToolbar() override;
    QVariant Client() const { return FClient; }

private:
    QVariant FClient;
};

// Has the user pick an offer for a request: the transport picker, or the
// cargo picker over one client's cargo (clientId -1 or NULL: every client).
// key: the offer to start on; changed only when one was picked. Answers
// whether an offer was picked. exec replaces the modal show (tests).
bool ChooseTransportOffer(TfrmBaseForm *owner, TMasterDataDM &dm, QVariant &key,
                          const std::function<bool(TfrmChooseTransport *)> &exec = nullptr);
bool ChooseCargoOffer(TfrmBaseForm *owner, TMasterDataDM &dm, const QVariant &clientId, QVariant &key,
                      const std::function<bool(TfrmChooseWares *)> &exec = nullptr);

// ---------------------------------------------------------------------------

// A place of an offer: country code and name boxes on one column, postal
// code and city boxes on another, over the group's own city list.
struct TOfferPlace
{
    QString CountryField, CityField;
    TLookupComboBox *cbCountryCode = nullptr, *cbCountry = nullptr, *cbPostCode = nullptr, *cbCity = nullptr;
    QToolButton *btnCountry = nullptr, *btnCity = nullptr;
    std::unique_ptr<TDataSet> qCities;
    QVariant CitiesCountry;
};

// The common part of the two editors: the place groups with their typed
// cities, the owner's read-only pages and the counter key.
class TfrmOfferEditor : public TfrmBaseDBEditForm
{
    Q_OBJECT
public:
    TfrmOfferEditor(QWidget *owner, TMasterDataDM &dm);
    ~TfrmOfferEditor() override;

    int RecordKey = 0;
    TOfferPlace &Place(int i) { return *FPlaces.at(i); }
    QTabWidget *pcOwner = nullptr;
    TDataSet *OwnerDetail(int i) const { return FOwnerSets.at(i).get(); }
    QPlainTextEdit *mmoOwnerNotes = nullptr;

    static QColor NoCityColor() { return QColor(255, 224, 224); }
    bool CityHasKey(int place) const;

    // What the controls run (tests call them).
    void CountryChanged(int place);
    void CountryChosen(int place);
    void CityLeft(int place);
    void actnCityExecute(int place);
    void actnCountryExecute();
    // Re-reads the owner's pages when the owner changed (or always).
    void ReadOwner(bool always);

protected:
    TOfferPlace &AddPlace(QWidget *parent, const QString &countryField, const QString &cityField);
    void AddOwnerPage(const TPartyDetail &detail, const QString &caption);
    void FinishOwnerPages();  // the notes page
    virtual QString OwnerField() const = 0;
    virtual QString OwnerTable() const = 0;
    virtual bool ExecCityList(TfrmBaseGridForm *list);
    void SetField(const QString &field, const QVariant &value);
    void UpdateCityColors();
    void FirstShow() override;
    void FormNotify(QObject *sender, int action, int kind) override;
    bool OwnerNotice(int kind) const;
    QList<int> FOwnerKinds;

    TMasterDataDM &FDm;

private:
    std::vector<std::unique_ptr<TOfferPlace>> FPlaces;
    std::vector<std::unique_ptr<TDataSet>> FOwnerSets;
    QList<QString> FOwnerParams;
    QVariant FOwnerKey;
    bool FOwnerRead = false;
    bool FInCityLeft = false;
    QMetaObject::Connection FFieldConnection, FRowConnection;
};

class TfrmEditTransport : public TfrmOfferEditor
{
    Q_OBJECT
public:
    TfrmEditTransport(QWidget *owner, TMasterDataDM &dm);
    ~TfrmEditTransport() override;

    TDataSet qTrucks, qTruckType;
    TLookupComboBox *cbKarvonel = nullptr;
    QToolButton *btnKarvonels = nullptr;
    TDateEdit *eActiveFrom = nullptr, *eActiveTo = nullptr;
    QCheckBox *chkActive = nullptr;
    QLineEdit *eKarvonelPrice = nullptr, *eOurPrice = nullptr, *eDescription = nullptr;
    QPlainTextEdit *mmoNotes = nullptr;
    TDataGrid *grdTrucks = nullptr;
    QToolButton *btnNewTruck = nullptr, *btnEditTruck = nullptr, *btnDelTruck = nullptr, *btnAllTrucks = nullptr;

    void actnNewTruckExecute();
    void actnDelTruckExecute();
    // "Всички": the carrier's fleet into the offer.
    void actnAllTrucksExecute();
    void TruckTypeChosen();

    bool Validate() override;
    bool PostDetails() override;

protected:
    QString OwnerField() const override { return QStringLiteral("KARVONEL_ID"); }
    QString OwnerTable() const override { return QStringLiteral("KARVONELS"); }
    void FirstShow() override;
    bool CloseQuery(int result) override;
};

class TfrmEditCargo : public TfrmOfferEditor
{
    Q_OBJECT
public:
    TfrmEditCargo(QWidget *owner, TMasterDataDM &dm);

    TDateEdit *ePostDate = nullptr, *eLoadingDate = nullptr, *eDeadline = nullptr;
    TLookupComboBox *cbClient = nullptr;
    QToolButton *btnClients = nullptr;
    QCheckBox *chkActive = nullptr;  // "Активна заявка", unbound
    QLineEdit *eLoadAddress = nullptr, *eUnloadAddress = nullptr;
    QLineEdit *eLength = nullptr, *eVolume = nullptr, *eWeight = nullptr, *ePackage = nullptr, *eDimensions = nullptr;
    QPlainTextEdit *mmoDescription = nullptr, *mmoNotes = nullptr;

    bool Validate() override;
    bool PostDetails() override;

protected:
    QString OwnerField() const override { return QStringLiteral("CLIENT_ID"); }
    QString OwnerTable() const override { return QStringLiteral("CLIENTS"); }
    void FirstShow() override;
};

// Lets through digits and one "." (typed or pasted).
void SetDecimalOnly(QLineEdit *edit);
