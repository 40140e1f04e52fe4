#pragma once
// The registers of business partners (clients, carriers): what a register
// is made of, described once as data, and the rules that hold for every
// register: the type filter of its list, the delete guard, the cascade that
// deletes a partner's detail rows, the purge of a partner that was never
// saved, and the bank-account check. The party list and the party editor
// are driven by a TPartyRegister; nothing here shows a window.
//
//   const TPartyRegister &reg = ClientRegister(dm);
//   if (PartyUsageCount(dm, reg, key) == 0)
//       dm.RunInUnit([&] { DeletePartyDetails(dm, reg, key); ... });

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TBaseDM;
class TDataSet;
class TMasterDataDM;

// A column of a detail grid: the field, its title and width in characters
// (0: the field's own); a key column over a lookup dataset shows the
// ListField of the row whose ListKeyField equals its value and offers that
// dataset's rows to choose from.
struct TPartyColumn
{
    QString Field;
    QString Title;
    int Width = 0;
    TDataSet *List = nullptr;
    QString ListKeyField = QStringLiteral("ID");
    QString ListField = QStringLiteral("NAME");
    bool AutoDropDown = false;  // the cell's list drops down as soon as it is edited
    bool CheckBox = false;      // checked = 1, unchecked = 0
    QStringList PickList;       // the cell offers these texts
    bool Visible = true;        // hidden columns are offered by the column chooser
};

// One kind of detail rows of a partner.
struct TPartyDetail
{
    QString DataSetName;   // "qActivities": the editor's dataset; the panel's has "List" before the name
    QString Table;         // "ACTIVITIES"
    QString OwnerField;    // the column that points at the partner: "CONTACT_ID"
    QString ListParam;     // the select's parameter in the list's panel: "CLIENT_ID"
    QString EditParam;     // and in the editor
    QString ListSQL;       // the panel's read-only select
    QString EditSQL;       // the editor's select
    int Counter = 0;       // keys of new rows
    QString PanelCaption;  // " Дейности" (empty: not in the panel)
    QString PageCaption;   // "Дейности" (empty: not in the editor)
    QString PageName;      // "tsActivities"
    // Not on a page of the editor's page control: the register's editor
    // places the detail's grid and buttons (DetailPanel) itself.
    bool OwnPlace = false;
    // The register's own fields of the panel's and the editor's dataset
    // (calculated texts), added before they are opened.
    std::function<void(TDataSet &)> SetupList, SetupEdit;
    QList<TPartyColumn> ListColumns, EditColumns;
    // Fields set before every post besides the key and the owner, with their
    // values (IS_VAT_ACCOUNT 0); FixedOnlyWhenNull: only where NULL.
    QStringList FixedFields;
    QList<int> FixedValues;
    bool FixedOnlyWhenNull = false;
    bool OwnerOnlyWhenNull = false;
    bool BankAccounts = false;  // the bank-account check runs before post
    QStringList RequiredFields;
};

// A tab of the list's type filter.
struct TPartyTypeTab
{
    QString Tab;          // "Внос"
    QString Expression;   // "(cl.CLIENT_TYPE = 1)"
    QString CaptionText;  // "вносители"
};

struct TPartyRegister
{
    QString ListName;        // "CLIENTS"
    QString ListObjectName;  // "frmClients"
    QString BaseCaption;     // "Картотека Клиенти"
    QString EditorName;      // "frmEditClient"
    QString EditorCaption;   // "Данни за клиент": " [добавяне]" or " [редакция]" follows
    QString Table;           // "CLIENTS"
    int KeyCounter = 0;      // keys of new partners
    int NoticeKind = 0;      // the change notice of the partner dataset
    QString NationalityField, KindField;
    QStringList Kinds;       // the texts of the kinds of business, by value from 0
    QString NameCaption;     // the editor's label of NAME
    QString TypeTabsName;    // "tsClientTypes"
    QList<TPartyTypeTab> TypeTabs;
    // The guard: counts (field "cnt") of rows that keep a partner, each
    // statement followed by the key; their sum refuses the delete.
    QStringList GuardSQL;
    // The cascade of a delete and the purge of a partner never saved: each
    // statement followed by the key, in this order.
    QStringList CascadeSQL;
    QStringList PurgeSQL;
    // The sort expressions of the list's columns (server-side sort).
    QStringList SortFields, SortExpressions;
    int TitleButtons = 0;    // title buttons on the first columns
    // The list's columns: shown in this order, then the hidden ones the
    // column chooser offers.
    QStringList ListFields, HiddenListFields;
    QList<int> ListWidths;   // pixels of the shown columns (0: the field's width)
    // The memo above the details in the panel (empty: none).
    QString TopMemoField, TopMemoCaption;
    QList<TPartyDetail> Details;
    QString FirstPage;       // the editor's page shown first
    bool PostCodeRequired = false;  // the postal-code box is tinted as a required field too
    int InfoPanelWidth = 260;       // the list's panel until the user moves it
};

// The client register over the data module's datasets.
const TPartyRegister &ClientRegister(TMasterDataDM &dm);
// The carrier register: its details in the order of the list's panel
// (trucks, destinations, contact data, accounts, contact persons; see
// KarvonelDetail).
const TPartyRegister &KarvonelRegister(TMasterDataDM &dm);
enum KarvonelDetail { kdTrucks = 0, kdDestinations, kdContactInfo, kdAccounts, kdContactPersons };

// --- Carrier trucks ---

// The size of a truck or trailer as the list shows it: "%.fm3 (%.1fx%.1fx%.1f)"
// (the volume, then width, height and length); empty unless all three are given.
QString TruckSizeText(const QVariant &width, const QVariant &height, const QVariant &length);
// The volume of a truck row as the editor shows it, from the truck's and the
// trailer's dimensions: "%.1fm3 (%.1fm3 + %.1fm3)" with both, "%.1fm3" with
// the truck only, "(0 + %.1fm3)" with the trailer only, else empty.
QString TruckVolumeText(const QVariant &width, const QVariant &height, const QVariant &length,
                        const QVariant &trailerWidth, const QVariant &trailerHeight, const QVariant &trailerLength);
// The fields a truck type gives a new truck row.
extern const QStringList TruckTypeDefaultFields;  // PRIMARY_W/H/L, SEC_W/H/L, CEMT, STANDARD
// Copies into the truck row each of those fields that the type's current
// row defines (not NULL); the others keep the truck's values.
void CopyTruckTypeDefaults(TDataSet &truck, TDataSet &truckType);
// The calculated texts of a truck dataset: the list's PRIMARY_VOL and
// SEC_VOL (TruckSizeText), the editor's VOLUME (TruckVolumeText).
void AddTruckSizeFields(TDataSet &trucks);
void AddTruckVolumeField(TDataSet &trucks);

// The filter of a type tab: its expression, and its caption text in
// caption. An index without a tab answers tab 0.
QString PartyTypeFilter(const TPartyRegister &reg, int tab, QString *caption = nullptr);

// The rows that keep the partner (the sum of the guard's counts, NULL as 0).
int PartyUsageCount(TBaseDM &dm, const TPartyRegister &reg, int key);
// Deletes the partner's detail rows (the cascade, in order). The caller
// runs it in the unit that deletes the partner row.
void DeletePartyDetails(TBaseDM &dm, const TPartyRegister &reg, int key);
// Deletes the detail rows of a partner that was never saved, in one unit.
void PurgeParty(TBaseDM &dm, const TPartyRegister &reg, int key);

// --- Bank accounts ---

// "Невалиден IBAN!"
extern const QString InvalidIbanText;
// "Тези IBAN не отговаря на въведения BIC!\n\rПроверете ги!"
extern const QString IbanBicMismatchText;

struct TAccountCheck
{
    bool Ok = false;
    QString Account, Bic;  // upper case, as they are stored
    QString Refusal;       // the message when not Ok
};
// The check of an account row: IsValidIban, then both in upper case, then,
// for a Bulgarian account, the first four characters of the BIC against
// characters 5 to 8 of the account as typed (so an empty BIC, or blanks
// there, are refused). An account longer than maxLength (after blanks are
// removed) is refused.
TAccountCheck CheckBankAccount(const QString &account, const QString &bic, int maxLength = 25);
// The check as a before-post rule of an account dataset (ACCOUNT_CODE,
// BANK_CODE): stores the upper-case values or throws the refusal (TRefusal).
void ApplyBankAccountCheck(TDataSet &accounts);
