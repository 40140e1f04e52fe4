#pragma once
// The rules of a request's loads (RFQ_LOADS rows with a request) that need
// no window: the next load number, the first deal number, the texts of the
// address list, who may delete a load, the preparation before a load is
// posted and the delete of a load with its planned invoice entries.
//
// DEAL_NO_I, DEAL_INFO and STATUS_DATE are kept by the database (trigger
// RFQ_LOADS_BIU0); nothing here computes them.

#include <QString>
#include <QTime>

class TBaseDM;
class TDataSet;

// Annex 1 (first driver) and annex 2 (the return of a circular request).
inline constexpr int LoadDirectionOut = 0;
inline constexpr int LoadDirectionReturn = 1;

// The number of a new load of the annex: the highest LOAD_NUMBER of the
// request's loads of that direction plus 1; 1 when there is none (or the
// highest is 0).
int NextLoadNumber(TBaseDM &dm, int requestId, int direction);

// The deal number a load gets at its first post: annex 1 RFQ_NO + "-" + the
// load number as two digits ("77-01"; only the last two digits remain, so
// load 100 gives "77-00"); annex 2 RFQ_NO + "-" + (load number + 50) ("77-51").
QString DefaultDealNo(const QString &rfqNo, int loadNumber, int direction);

// The names the address list shows of one load (the lookups' values).
struct LoadPlaceNames
{
    QString loadAddress, loadCity, loadCountry;
    QString unloadAddress, unloadCity, unloadCountry;
    QString loadDouaneAddress, loadDouaneCity, loadDouaneCountryCode;
    QString unloadDouaneAddress, unloadDouaneCity, unloadDouaneCountryCode;
};

// The calculated fields of a load in the list ("Всички Адреси").
struct LoadInfo
{
    int nomer = 0;                // the record number
    QString loadAddressInfo;      // LOAD_ADDRESS_INFO: "%s, %s, %s" address, city, country
    QString unloadAddressInfo;    // UNLOAD_ADDRESS_INFO
    QString loadDouaneInfo;       // LOAD_DOUANE_INFO: address, customs city, customs country code
    QString unloadDouaneInfo;     // UNLOAD_DOUANE_INFO
};
LoadInfo LoadInfoTexts(int recNo, const LoadPlaceNames &names);

// "Изтрий" of a load: the list holds a load, and the user is an administrator
// or the load is pending (STATUS 0; NULL counts 0).
bool CanDeleteLoad(bool isAdmin, bool hasRows, int status);

// The steps before a load of the request editor is posted, on the load's row
// (in edit or insert) and the request's record:
//  - annex 1: hourMask (the hidden hour field's text) holding a time sets
//    LOAD_TIME_FROM; a mask without digits leaves it;
//  - RFQ_ADDRESS_ID, STATUS and PRIME empty become 0;
//  - DEAL_NO empty: DefaultDealNo of the request's RFQ_NO, DEAL_DATE today
//    (Clock::today());
//  - the request's DEADLINE: annex 1 takes the load's when the request has
//    none or the load's is earlier, annex 2 only when the request has none
//    (the request is put into edit when it is browsed);
//  - LOAD_CODE and UNLOAD_CODE: the codes of the pick-up and drop-off
//    countries (COUNTRIES.CODE by key; NULL without a country).
void PrepareLoadForPost(TBaseDM &dm, TDataSet &load, TDataSet &request, int direction,
                        const QString &hourMask = QString());
// The time the hidden hour field holds ("hh:mm"); invalid when it holds no
// digits or no valid time.
QTime LoadHourMaskTime(const QString &hourMask);

// Deletes the load and its planned invoice entries (RFQ_INVOICES rows of the
// load without PDATE) in one unit; posted entries, payments and expenses
// stay. Unless isAdmin, only a pending load (STATUS 0) is deleted, so a load
// another station linked meanwhile stays. Answers whether the load was
// deleted (false: nothing changed). A conflict with another station that
// outlasts a few attempts reaches the caller as the database error, with
// nothing changed.
bool DeleteLoad(TBaseDM &dm, int loadId, bool isAdmin);
