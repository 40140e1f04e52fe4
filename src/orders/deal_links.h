#pragma once
// The links between a deal (a load of a request) and its client document (a
// confirmation or a transport contract), and their reversal: every screen
// that links, unlinks or sends a deal back to documentation goes through this
// service, so the guards hold whichever station and screen acts.
//
// Each operation is one unit on the data module's main transaction, with the
// deal's client-side expected invoice entry rebuilt in it. A link changes the
// load only while it has no document ("RFQ_ADDRESS_ID = 0") and a
// confirmation only while it is free (not a contract, status 0); when either
// changed meanwhile at another station, nothing is written and the answer
// says which side was taken. A conflict with another station's open change is
// tried again a few times before it meets the guard.
//
// Call the operations outside any open unit of work: inside one, a refusal
// would roll the caller's unit back with it. Plain C++: no dialog is shown;
// the caller shows LinkResultText of the answer.

#include <QString>

class TBaseDM;
class TDataSet;

enum class LinkResult {
    Linked,         // done
    LoadTaken,      // the load has a document already (or is gone)
    DocumentTaken,  // the confirmation is linked, closed or cancelled; or no such document
    AlreadyLinked,  // LinkToDocument: the document has a deal number already
    InvalidDealNo,  // LinkToDocument: the typed number names no free pending deal
    DealNoTooLong,  // the deal number does not fit the confirmation's 20 characters
    Busy,           // another station kept its change open through every attempt
};

// The Bulgarian message of a refusal (empty for Linked): "Вече има свързана
// сделка!" for a taken load or document, "Невалиден номер на сделка!" for an
// invalid number, and clear texts for the others.
QString LinkResultText(LinkResult result);
// Whether the message is an error (InvalidDealNo, DealNoTooLong) rather than a
// warning.
bool LinkResultIsError(LinkResult result);

// The longest deal number a confirmation stores (RFQ_CONFIRM.DEAL_NO).
inline constexpr int ConfirmationDealNoLength = 20;

class DealLinkService
{
public:
    explicit DealLinkService(TBaseDM &dm) : m_dm(dm) {}

    // The load of a typed deal number: trimmed, bound, a request load
    // (RFQ_ID > 0, not a document's own cargo row) that has no document and is
    // pending (STATUS 0). 0 when there is none, for an empty text and for
    // text Windows-1251 cannot hold.
    int FindUnlinkedDeal(const QString &text) const;

    // The load becomes a deal of the confirmation: the load gets the document
    // and status 1; the confirmation status 1 with the load's deal number and
    // date; the load's request status 1; the client entry is rebuilt.
    LinkResult LinkConfirmation(int confId, int loadId);

    // The load becomes a deal of the contract: the load gets the document and
    // status 1, the load's request status 1; the contract counts one more run
    // and the load's gross weight in tonnes (roundx2(kg / 1000); no weight
    // counts 0); the client entry is rebuilt. The contract's own status is
    // not changed. Post a pending load before: an unposted load is refused.
    LinkResult LinkContract(int contractId, int loadId);

    // The "Към Сделка №" link of a client document (confirmation or
    // contract) to the deal with the typed number: AlreadyLinked when the
    // document has a deal number, InvalidDealNo when FindUnlinkedDeal finds
    // nothing; a deal without a date gets today (Clock::today()) in the
    // link's unit; then as LinkConfirmation / LinkContract.
    LinkResult LinkToDocument(int docId, const QString &dealNoText);

    // Fills the request record's empty TRUCK_TYPE_ID, TRUCK_REGISTRATION,
    // TRAILER_REGISTRATION, TRANSPORT_TYPE and TRUCK_EQUIPMENT from the
    // confirmation when the request lacks a truck type or a transport type.
    // The record is put into edit when it is browsed; nothing is posted.
    // Answers whether a value was written.
    bool FillRequestVehicle(TDataSet &request, int confId) const;

    // When the load lacks a pick-up or drop-off country or city, fills each
    // of its empty cargo columns (places, customs, dates and hours, cargo)
    // from the confirmation's own cargo row; filled columns are kept. One
    // statement. Answers whether the load was filled (false also when the
    // document has no own cargo row).
    bool FillLoadCargo(int loadId, int confId);

    // Undoes the link of a deal in status 1: a load that is also the
    // document's own cargo row (PRIME 1) leaves a copy of itself as the
    // document's cargo row first; the load goes back to pending without a
    // document; a confirmation back to status 0 without deal number and date
    // (a contract's counts stay); the request goes to 1 while another of its
    // loads is linked, else to 0; the client entry is rebuilt, so no unposted
    // entry stays. One unit. False (nothing changed) when the load is not a
    // linked deal in status 1.
    bool Unlink(int loadId);

    // A closed or cancelled deal (status 2 or 4) goes back to documentation:
    // the load, its confirmation (a contract keeps its status) and its request
    // get status 1. One unit. False (nothing changed) for another status.
    // For both: a conflict with another station that outlasts the attempts
    // reaches the caller as the database error, with nothing changed.
    bool BackToDocumentation(int loadId);

private:
    enum class Kind { Confirmation, Contract };
    LinkResult link(Kind kind, int docId, int loadId, bool dateMissingDeal);

    TBaseDM &m_dm;
};
