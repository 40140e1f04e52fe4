// The confirmation editor "Потвърждениe": a new confirmation made from a
// request's load, the link to a deal by its number ("Сделка") and the storno.

#include "orders/client_doc_editor.h"

#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "masterdata/masterdata_dm.h"
#include "orders/client_doc_rules.h"
#include "orders/deal_links.h"
#include "orders/deal_pick.h"

#include <QAction>

namespace {

// Treats both an invalid QVariant (no value at all) and a null one as empty, so the callers below
// need only one test.
bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

}  // namespace

// Unlike the contract editor, it passes false as the third argument to TfrmEditClientDoc; the
// newDocument flag is only stored in NewDocumentMark here.
TfrmEditRFQConf::TfrmEditRFQConf(QWidget *owner, TMasterDataDM &dm, bool newDocument)
    : TfrmEditClientDoc(owner, dm, false)
{
    setObjectName(QStringLiteral("frmEditRFQConf"));
    setWindowTitle(QStringLiteral("Потвърждениe"));
    NewDocumentMark = newDocument;
    // Each action calls its Execute method, and both Execute methods call UpdateOwnActions again
    // before doing anything, so a stale enabled state does not let them run.
    actnAddDeal = MakeAction("actnAddDeal", QStringLiteral("Сделка"), QStringLiteral("Свързва потвърждението със сделка"),
                             [this] { actnAddDealExecute(); });
    actnUndoRFQ = MakeAction("actnUndoRFQ", QStringLiteral("Сторнирай"), QString(), [this] { actnUndoRFQExecute(); });
    AddActionButton(actnAddDeal);
    AddActionButton(actnUndoRFQ);
}

// Values of zero or below become 0, which the rest of the class reads as no prime load or no
// source request; for example SetPrimeCargo(-1, 7) keeps only request 7.
void TfrmEditRFQConf::SetPrimeCargo(int loadId, int requestId)
{
    FPrimeCargo = loadId > 0 ? loadId : 0;
    FPrimeRfq = requestId > 0 ? requestId : 0;
}

void TfrmEditRFQConf::SetCargoParams()
{
    TfrmEditClientDoc::SetCargoParams();
    // NEWPRIME is 1 exactly when a prime load is set, and PRIME_CARGO carries that load's id (0
    // when none); both are set after the base parameters so they are not overwritten.
    qLoads.ParamByName(QStringLiteral("NEWPRIME")).SetValue(FPrimeCargo ? 1 : 0);
    qLoads.ParamByName(QStringLiteral("PRIME_CARGO")).SetValue(FPrimeCargo);
}

void TfrmEditRFQConf::OpenNewDocument()
{
    TDataSet &q = Doc();
    // Four lookups follow: the load's deal number and request id, then the request's document type
    // and request number, the last two read as 0 when null through coalesce.
    if (FPrimeCargo) {
        // The load becomes the cargo row and gives the number.
        const QString dealNo =
            FDm.QueryValue(QStringLiteral("select DEAL_NO from RFQ_LOADS where ID = %1").arg(FPrimeCargo)).toString();
        const int requestId =
            FDm.QueryInteger(QStringLiteral("select RFQ_ID from RFQ_LOADS where ID = %1").arg(FPrimeCargo));
        const int docType =
            FDm.QueryInteger(QStringLiteral("select coalesce(DOC_TYPE, 0) from RFQ where ID = %1").arg(requestId));
        const int rfqNo = FDm.QueryInteger(QStringLiteral("select coalesce(RFQ_NO, 0) from RFQ where ID = %1").arg(requestId));
        // PRIME is set only while RFQ_ADDRESS_ID is still 0, so a load already tied to a document
        // keeps its flag as it is.
        FDm.ExecSQL(QStringLiteral("update RFQ_LOADS set PRIME = 1 where ID = %1 and RFQ_ADDRESS_ID = 0").arg(FPrimeCargo));
        // NextConfNo's next free number is one input of ConfNoFromDeal; how it weighs that against
        // the deal number, type and request number is decided inside that function.
        q.FieldByName(QStringLiteral("CONF_NO"))
            .SetValue(orders::ConfNoFromDeal(dealNo, docType, rfqNo, orders::NextConfNo(FDm, false)));
    }
    if (FPrimeRfq) {
        // The vehicle of the request where the confirmation has none.
        for (const char *name :
             {"TRUCK_TYPE_ID", "TRUCK_REGISTRATION", "TRAILER_REGISTRATION", "TRANSPORT_TYPE", "TRUCK_EQUIPMENT"}) {
            const QString f = QString::fromLatin1(name);
            const QVariant current = q.FieldValue(f);
            // A field counts as filled when it is neither null nor an empty string; filled fields
            // keep their value and are not read from the request.
            if (!isNull(current) && !current.toString().isEmpty())
                continue;
            // The field name is put straight into the select, so each name in the list must be a
            // column of RFQ; a null value from the request leaves the field untouched.
            const QVariant v = FDm.QueryValue(QStringLiteral("select %1 from RFQ where ID = %2").arg(f).arg(FPrimeRfq));
            if (!isNull(v))
                q.FieldByName(f).SetValue(v);
        }
    }
}

// Prefers the lowest-ID load whose RFQ_ADDRESS_ID is this document and which belongs to a request;
// without one, falls back to qLoads' current row, and to 0 when qLoads is closed or empty.
int TfrmEditRFQConf::DealLoadId() const
{
    const int linked = FDm.QueryInteger(
        QStringLiteral("select first 1 ID from RFQ_LOADS where RFQ_ADDRESS_ID = %1 and RFQ_ID > 0 order by ID").arg(FDocId));
    if (linked > 0)
        return linked;
    return qLoads.Active() && !qLoads.IsEmpty() ? qLoads.FieldByName(QStringLiteral("ID")).AsInteger() : 0;
}

void TfrmEditRFQConf::UpdateOwnActions()
{
    if (!actnAddDeal || !DataSet() || !Doc().Active())
        return;
    const QVariant status = Doc().FieldValue(QStringLiteral("STATUS"));
    const int s = isNull(status) ? 0 : status.toInt();
    const bool locked = requests::IsLocked(status, FIsAdmin);
    // Linking is offered only with no deal number yet, a status of 0 (null counts as 0) and no
    // lock from IsLocked for this user.
    actnAddDeal->setEnabled(Doc().FieldByName(QStringLiteral("DEAL_NO")).AsString().isEmpty() && s == 0 && !locked);
    const bool isDisabled = Doc().FieldByName(QStringLiteral("IS_DISABLED")).AsInteger() == 1;
    actnUndoRFQ->setText(FIsAdmin && isDisabled ? QStringLiteral("Активирай!") : QStringLiteral("Сторнирай"));
    // The load lookup runs only once the form is shown and the document has an id. Storno then
    // needs an admin, a document that is not disabled, a linked load whose STATUS is 1, and a
    // document status other than 4.
    const int deal = FShown && FDocId ? DealLoadId() : 0;
    const bool linked =
        deal > 0 && FDm.QueryInteger(QStringLiteral("select coalesce(STATUS, 0) from RFQ_LOADS where ID = %1").arg(deal)) == 1;
    actnUndoRFQ->setEnabled(FIsAdmin && !isDisabled && linked && s != 4);
}

void TfrmEditRFQConf::ApplyLocks()
{
    // Base locks go first so the action states are computed from the lock state just applied.
    TfrmEditClientDoc::ApplyLocks();
    UpdateOwnActions();
}

void TfrmEditRFQConf::actnAddDealExecute()
{
    UpdateOwnActions();
    if (!actnAddDeal->isEnabled())
        return;
    // The confirmation is stored first: the link is one step.
    if (!SaveFirst())
        return;
    QString number;
    // AskDealNumber fills number and returns false when the user cancels; ExecPickDeal is handed
    // over as the picker it may open.
    if (!AskDealNumber(this, FDm, number, ExecPickDeal))
        return;
    DealLinkService links(FDm);
    // A result of 0 means no deal free to link matches the number, and that case gets its own
    // error text.
    const int load = links.FindUnlinkedDeal(number);
    if (load == 0) {
        CyrMessageDlg(QStringLiteral("Невалиден номер на сделка!"), mtError, {mbOK});
        return;
    }
    const LinkResult result = links.LinkConfirmation(FDocId, load);
    if (result != LinkResult::Linked) {
        // Any other result that is not Linked shows the text LinkResultText gives, as an error or
        // a warning as LinkResultIsError decides.
        CyrMessageDlg(LinkResultText(result), LinkResultIsError(result) ? mtError : mtWarning, {mbOK});
        return;
    }
    ReReadDocument();
}

void TfrmEditRFQConf::actnUndoRFQExecute()
{
    UpdateOwnActions();
    if (!actnUndoRFQ->isEnabled())
        return;
    // The load is found before the save; from it come the deal number and request id, and only
    // when a request exists, its number and document type.
    const int deal = DealLoadId();
    orders::TConfStornoInfo info;
    info.confNo = Doc().FieldByName(QStringLiteral("CONF_NO")).AsInteger();
    info.dealNo = FDm.QueryValue(QStringLiteral("select DEAL_NO from RFQ_LOADS where ID = %1").arg(deal)).toString();
    info.requestId = FDm.QueryInteger(QStringLiteral("select coalesce(RFQ_ID, 0) from RFQ_LOADS where ID = %1").arg(deal));
    if (info.requestId > 0) {
        info.rfqNo = FDm.QueryValue(QStringLiteral("select RFQ_NO_D from RFQ where ID = %1").arg(info.requestId)).toString();
        info.requestDocType =
            FDm.QueryInteger(QStringLiteral("select coalesce(DOC_TYPE, 0) from RFQ where ID = %1").arg(info.requestId));
    }
    const orders::TConfStornoQuestion question =
        orders::ConfirmationStornoQuestion(info, FDm.GetConfigValue(QStringLiteral("storno.full"), QStringLiteral("1")));
    if (CyrMessageDlg(question.text, mtWarning, {mbYes, mbCancel}) != mrYes)
        return;
    // What was typed is saved first: the cancel changes the stored rows.
    if (!SaveFirst())
        return;
    // The same load id that UpdateOwnActions checked and the question described is passed on, with
    // the request id read above.
    orders::StornoConfirmation(FDm, FDocId, deal, info.requestId, question.cancelsRequest);
    ReReadDocument();
}
