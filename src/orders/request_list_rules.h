#pragma once
// The rules of the request list that other order screens share: the filter
// the list's controls give, the colour of a request status, who may edit and
// delete requests when documents are isolated per user, what keeps a request
// from being deleted and what goes with it, and what follows every save of a
// request. Plain functions; nothing here shows a window.

#include "framework/data/users.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <utility>

class TBaseDM;

// --- Filter ---

// The tabs under the list.
inline constexpr int rtAll = 0;        // "Всички"
inline constexpr int rtPending = 1;    // "Висящи"
inline constexpr int rtDocuments = 2;  // "Документация"

struct TRequestFilter {
    QString condition;    // what goes between "where (" and ")"
    QString description;  // shown as "Заявки [description]"
    QVariantMap params;   // RFQ_DATE_FROM, RFQ_DATE_TO when their date is set
};

// The filter of the list: the countries of loading and unloading and the
// carrier (keys; NULL for an empty box) go into the text as numbers, the
// dates are bound as dates. A tab other than 1 and 2 counts as "Всички".
//
// Tab 1, carrier 12 and both dates give
//   (KARVONEL_ID = 12) and (status=0) and  RFQ_DATE >= :RFQ_DATE_FROM and RFQ_DATE <= :RFQ_DATE_TO
// with the description "Висящи, създадени в периода от 01.3.2024 до 31.3.2024".
TRequestFilter BuildRequestFilter(int tab, const QVariant &countryFrom, const QVariant &countryTo,
                                  const QVariant &carrier, const QDate &dateFrom, const QDate &dateTo);

// The date shortcuts of the filter.
enum class RequestPeriod { Today, Yesterday, ThisWeek, ThisMonth };
// Both dates of a shortcut; the week runs Monday to Sunday.
std::pair<QDate, QDate> RequestPeriodDates(RequestPeriod period, const QDate &today);

// --- Status colours ---

struct TStatusTint {
    QColor tint;
    double f = 0;  // the share of the tint in BlendColor(window colour, tint, f)
};
// 0 orange FF9900 0.5, 1 yellow FFFF00 0.5, 2 blue 0000FF 0.3, 4 olive 808000
// 0.45; none for any other status and for NULL.
std::optional<TStatusTint> RequestStatusTint(const QVariant &status);

// --- Documents isolated per user ("DOC_ISOLATION" = "1") ---

inline const QString NoAccessToDealText = QStringLiteral("Нямате достъп до тази сделка!");
inline const QString NoRightToDeleteDealsText = QStringLiteral("Нямате права за изтриване на сделки!");

// The signed-in user (userId, and the row GetUserInfo gave) may open the
// request made by creatorId: isolation off, an administrator (USER_TYPE "1"),
// or the request's creator. A request without a creator is another user's.
bool RequestEditAllowed(const QString &docIsolation, const users::TUserInfo &user, int userId,
                        const QVariant &creatorId);
// The user may delete requests: isolation off, or an administrator.
bool RequestDeleteAllowed(const QString &docIsolation, const users::TUserInfo &user);

// --- Delete ---

inline const QString RequestInUseText =
    QStringLiteral("Записът не може да бъде изтрит, тъй като е свързан по сделка!");

// What keeps the request from being deleted: its rows in INVOICES,
// CRGINV_DETAILS and KARVONEL_INVOICES, plus 1 when its STATUS is above 0;
// the same for its paired request of a circular trip (ROUND_ID), which would
// go with it. 0: the request may be deleted.
int RequestDeleteBlockers(TBaseDM &dm, int requestId);

// What goes with the request, to be run in the unit that deletes its row:
// the paired request (ROUND_ID) with its trucks, loaders, charges and loads;
// the request's own trucks, loaders, charges and loads; the unposted expected
// invoice entries of those loads and requests. The expenses of the loads
// (RFQ_EXPENSES) and posted entries stay. Answers the paired request's key
// (0 when none was deleted).
int DeleteRequestDetails(TBaseDM &dm, int requestId);

// --- After a save ---

// Runs after the request row was posted, in the save's unit: the carrier's
// expected invoice entry is made again from the saved freight, then the
// request's loads are touched so that their DEAL_INFO reads the saved plates.
void AfterRequestPosted(TBaseDM &dm, int requestId);
