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
};

// The client register over the data module's datasets.
const TPartyRegister &ClientRegister(TMasterDataDM &dm);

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
