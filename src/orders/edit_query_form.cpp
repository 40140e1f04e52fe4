/*
 * Implements the request-contract editor. The constructor wires the load datasets and carrier
 * lookups. FormShow fills in a new request or reads a stored one, then connects the request's
 * field and row signals to DataSourceDataChange, which sends each change on to the carrier lists,
 * language, numbering, pages, freight and status. A save runs Validate, then the shared
 * unit-of-work save, whose PostDetails calls Prepare to derive the number, route and defaults.
 * ApplyLocks enables controls from the request's and the loads' status. FDetached silences change
 * handling while a copy rewrites the record, and FExisted marks a request that is stored.
 */
#include "orders/edit_query_form.h"

#include "orders/document_editing.h"
#include "orders/freight_box.h"

#include "orders/load_link_menu.h"
#include "orders/load_pages.h"
#include "orders/request_dataset.h"

#include "framework/data/dbtransaction.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/globalvalues.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/lists/main_lists.h"
#include "framework/settings/settings.h"
#include "framework/text/abort.h"
#include "framework/text/clock.h"
#include "framework/text/format.h"
#include "framework/text/formats.h"
#include "framework/text/win1251.h"
#include "masterdata/karvonels_form.h"
#include "masterdata/masterdata_dm.h"
#include "masterdata/shared_ops.h"
#include "reports/documents/dm_report.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

using namespace requests;

namespace {

const QString DuplicateNumberText = QStringLiteral("Повтарящ се номер на Заявка!");

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// Runs a step and reports any exception through HandleException instead of letting it escape, so
// an error in a signal or event handler is shown to the user.
void Guard(const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

}  // namespace

TRequestEmailSender &RequestEmailSender()
{
    // A single sender for the whole process; its bool value decides whether e-mail is offered in
    // FormShow, in preview and in actnEmailExecute.
    static TRequestEmailSender sender;
    return sender;
}

// ---------------------------------------------------------------------------
// Construction

TfrmEditQuery2::TfrmEditQuery2(QWidget *owner, TMasterDataDM &dm) : TfrmBaseDBEditForm(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmEditQuery2"));
    setWindowTitle(QStringLiteral("Заявка - Договор"));
    resize(1000, 760);
    // Starts with the vocabulary for false; SwitchLanguage replaces it once the carrier is known.
    FVocabulary = RequestVocabulary(false);
    SetupDataSets();
    BuildControls();
    // The load pages and link menu are built last and receive the form after its datasets and
    // controls exist.
    LoadPages = new TLoadPages(*this, dm);
    LinkMenu = new TLoadLinkMenu(*this, dm);
}

TfrmEditQuery2::~TfrmEditQuery2()
{
    // CloseQuery disconnects the same connections, so the form can be destroyed without a close.
    disconnect(FChangeConnection);
    disconnect(FRowConnection);
}

void TfrmEditQuery2::SetupDataSets()
{
    for (TDataSet *q : {&qLoads, &qLoadsR, &qLoadsCopy, &qKarvonelContactInfo, &qKarvonelTrucks, &qKarvonelContactors})
        q->setParent(this);
    qLoads.setObjectName(QStringLiteral("qLoads"));
    qLoadsR.setObjectName(QStringLiteral("qLoadsR"));
    qLoadsCopy.setObjectName(QStringLiteral("qLoadsCopy"));
    SetupLoadsDataSet(qLoads, FDm, Annex1);
    SetupLoadsDataSet(qLoadsR, FDm, Annex2);
    SetupLoadsCopyDataSet(qLoadsCopy, FDm);
    // Moving between loads applies the locks of the current one.
    qLoads.AfterScroll = [this](TDataSet &) { ApplyLocks(); };
    qLoadsR.AfterScroll = [this](TDataSet &) { ApplyLocks(); };

    qKarvonelContactInfo.setObjectName(QStringLiteral("qKarvonelContactInfo"));
    // Shares the data module's transaction, as do the other two carrier lists.
    qKarvonelContactInfo.SetTransaction(&FDm.IBTransaction);
    qKarvonelContactInfo.SetSelectSQL(QStringLiteral(
        "select * from KARVONEL_CONTACTINFO where CONTACT_ID = :KARVONEL order by ID desc"));
    qKarvonelTrucks.setObjectName(QStringLiteral("qKarvonelTrucks"));
    qKarvonelTrucks.SetTransaction(&FDm.IBTransaction);
    qKarvonelContactors.setObjectName(QStringLiteral("qKarvonelContactors"));
    qKarvonelContactors.SetTransaction(&FDm.IBTransaction);
    qKarvonelContactors.SetSelectSQL(
        QStringLiteral("select * from KARVONEL_CONTACTORS where KARVONEL_ID = :KARVONEL order by PERSON"));
    // The insert covers exactly the three columns that ContactPersonExit fills: ID, KARVONEL_ID
    // and PERSON.
    qKarvonelContactors.SetInsertSQL(QStringLiteral(
        "insert into KARVONEL_CONTACTORS (ID, KARVONEL_ID, PERSON) values (:ID, :KARVONEL_ID, :PERSON)"));
    // Re-reads a posted contact by its ID.
    qKarvonelContactors.SetRefreshSQL(QStringLiteral("select * from KARVONEL_CONTACTORS where ID = :ID"));
}

// ---------------------------------------------------------------------------
// Opening and data change

void TfrmEditQuery2::showEvent(QShowEvent *event)
{
    // FShown makes this run only on the first show with a dataset; FormShow repeats the check, so
    // a second call does nothing.
    if (!FShown && DataSet())
        Guard([this] { FormShow(); });
    TfrmBaseDBEditForm::showEvent(event);
}

void TfrmEditQuery2::FormShow()
{
    if (FShown || !DataSet())
        return;
    FShown = true;
    TDataSet &q = Rfq();
    const users::TUserInfo user = FDm.GetUserInfo(FDm.CurrentUserId);
    // An admin is user type "1"; only an admin may toggle chkSent, and ApplyLocks narrows this
    // further.
    FIsAdmin = user.UserType == QStringLiteral("1");
    chkSent->setEnabled(FIsAdmin);

    // The binary annex text keeps Windows-1251 bytes.
    if (TField *blob = q.FindField(QStringLiteral("ANNEX2_BOTTOM_INFO")); blob && blob->DataType() == TFieldType::Blob) {
        // A null blob shows as empty text, empty text clears the field, and any other text is
        // stored through ToWin1251OrThrow.
        blob->OnGetText = [](TField &f, bool) {
            const QVariant v = f.Value();
            return isNull(v) ? QString() : FromWin1251(v.toByteArray());
        };
        blob->OnSetText = [](TField &f, const QString &text) {
            if (text.isEmpty())
                f.Clear();
            else
                f.SetValue(ToWin1251OrThrow(text));
        };
    }

    if (!q.IsEditing())
        q.Edit();
    // A null ID marks a new request. Its ID is drawn from the counter now, so its loads can be
    // keyed to it at once, but the ID is written into the row only in Prepare.
    if (q.FieldByName(QStringLiteral("ID")).IsNull()) {
        FRequestId = FDm.GetCounterValue(RequestCounter);
        FExisted = false;
        q.FieldByName(QStringLiteral("RFQ_NO")).SetValue(NextRfqNo(FDm));
        if (q.FieldByName(QStringLiteral("RFQ_DATE")).IsNull())
            q.FieldByName(QStringLiteral("RFQ_DATE")).SetValue(Clock::today());
        q.FieldByName(QStringLiteral("RFQ_CREATOR_ID")).SetValue(FDm.CurrentUserId);
        q.FieldByName(QStringLiteral("IS_DISABLED")).SetValue(0);
        q.FieldByName(QStringLiteral("DOC_TYPE")).SetValue(0);
        eRFQNo->setFocus();
    } else {
        FRequestId = q.FieldByName(QStringLiteral("ID")).AsInteger();
        FExisted = true;
        FStoredRfqNoD = q.FieldByName(QStringLiteral("RFQ_NO_D")).AsString();
        // A non-null, non-zero ROUND_ID marks the request in the window title; preview skips such
        // requests.
        if (!isNull(q.FieldValue(QStringLiteral("ROUND_ID"))) && q.FieldByName(QStringLiteral("ROUND_ID")).AsInteger() != 0)
            setWindowTitle(windowTitle() + QStringLiteral("  - Кръгова"));
    }
    if (q.FieldByName(QStringLiteral("WITH_VAT")).IsNull())
        q.FieldByName(QStringLiteral("WITH_VAT")).SetValue(0);
    // The loads of both annexes are read by FRequestId, which for a new request has no stored row
    // yet.
    FDm.SetParamAndReopen(qLoads, QStringLiteral("RFQ"), FRequestId);
    FDm.SetParamAndReopen(qLoadsR, QStringLiteral("RFQ"), FRequestId);

    // FLastCarrier is captured before the signals are connected. The call with nullptr then does a
    // full refresh that imports no contacts.
    FLastCarrier = q.FieldValue(QStringLiteral("KARVONEL_ID"));
    DataSourceDataChange(nullptr);
    // A field change passes the changed field; a row change passes nullptr, which means refresh
    // everything.
    FChangeConnection = connect(&q, &TDataSet::fieldChanged, this, [this](TField *f) {
        Guard([this, f] { DataSourceDataChange(f); });
    });
    FRowConnection = connect(&q, &TDataSet::rowChanged, this, [this] { Guard([this] { DataSourceDataChange(nullptr); }); });
    sbDocument->ensureVisible(0, 0);
    actnEmail->setEnabled(bool(RequestEmailSender()));
    LoadPages->Opened();
    ApplyLocks();
}

void TfrmEditQuery2::DataSourceDataChange(TField *field)
{
    // FDetached is set while a copy rewrites the record, and this handler then ignores every
    // change.
    if (FDetached || !DataSet() || !Rfq().Active())
        return;
    const QString name = field ? field->FieldName() : QString();
    if (!field || name == QStringLiteral("KARVONEL_ID")) {
        ReopenCarrierLists();
        const QVariant carrier = Rfq().FieldValue(QStringLiteral("KARVONEL_ID"));
        // Contacts are imported only when the field itself changes to a different, non-null
        // carrier. Example: 5 to 7 imports carrier 7's contacts; 7 to null only reopens the lists
        // and stores null in FLastCarrier.
        if (field && carrier != FLastCarrier && !isNull(carrier))
            ImportContacts();
        FLastCarrier = carrier;
        SwitchLanguage();
    }
    if (name == QStringLiteral("RFQ_NO") || name == QStringLiteral("RFQ_NO2"))
        NumberChanged();
    if (!field || name == QStringLiteral("DOC_TYPE")) {
        ShowPages();
        // A change of type on screen may offer to delete extra loads; loading a record only shows
        // the pages.
        if (field)
            DocTypeChanged();
    }
    if (!field)
        Freight->DocumentLoaded();
    else if (name == QStringLiteral("RFQ_DATE"))
        Freight->DocumentDateChanged(eRFQDate, [this] { return RequestHasPricedRows(FDm, FRequestId); });
    if (!field || name == QStringLiteral("STATUS"))
        RefreshStatus();
    // The import, save-to-file and truck actions are enabled together exactly when a carrier is
    // set.
    actnImportContactInfo->setEnabled(!isNull(Rfq().FieldValue(QStringLiteral("KARVONEL_ID"))));
    actnSaveKarvonel->setEnabled(actnImportContactInfo->isEnabled());
    actnPickTruck->setEnabled(actnImportContactInfo->isEnabled());
}

void TfrmEditQuery2::ReopenCarrierLists()
{
    const QVariant carrier = Rfq().FieldValue(QStringLiteral("KARVONEL_ID"));
    // With no carrier the lists are reopened with ID 0.
    const int id = isNull(carrier) ? 0 : carrier.toInt();
    FDm.SetParamAndReopen(qKarvonelContactInfo, QStringLiteral("KARVONEL"), id);
    FDm.SetParamAndReopen(qKarvonelContactors, QStringLiteral("KARVONEL"), id, QStringLiteral("ID"));
    // The trucks with their type's name in the document's language.
    const bool foreign = id != 0 && IsForeignCarrier(FDm, id);
    // The select text depends on the language, so the dataset is closed, given new SQL and its
    // parameter, and opened again.
    qKarvonelTrucks.Close();
    qKarvonelTrucks.SetSelectSQL(QStringLiteral("select kt.ID, kt.REGISTRATION, kt.REGISTRATION2, kt.TRUCK_TYPE, "
                                                "tt.%1 TRUCK_TYPE_D from KARVONEL_TRUCKS kt left join TRUCK_TYPES tt "
                                                "on tt.ID = kt.TRUCK_TYPE where kt.KARVONEL_ID = :KARVONEL order by kt.ID")
                                     .arg(foreign ? QStringLiteral("NAME_ENG") : QStringLiteral("NAME")));
    qKarvonelTrucks.ParamByName(QStringLiteral("KARVONEL")).Value = id;
    qKarvonelTrucks.Open();
    // The drop-down lists of the three contact boxes.
    struct Box {
        QComboBox *box;
        int kind;
    };
    // Each box keeps its typed text through the refill. The text is saved, the items are replaced
    // with signals blocked, then the text is put back, so the first item never replaces the
    // request's value.
    for (const Box &b : {Box{cbPhone, 1}, Box{cbFax, 4}, Box{cbEmail, 7}}) {
        QStringList values;
        if (id)
            KarvonelContactList(FDm, id, b.kind, values);
        const QString shown = b.box->currentText();
        const QSignalBlocker block(b.box);
        b.box->clear();
        b.box->addItems(values);
        b.box->setEditText(shown);
    }
}

void TfrmEditQuery2::SwitchLanguage()
{
    const QVariant carrier = Rfq().FieldValue(QStringLiteral("KARVONEL_ID"));
    FVocabulary = RequestVocabulary(!isNull(carrier) && IsForeignCarrier(FDm, carrier.toInt()));
    {
        const QString shown = cbTransportType->currentText();
        const QSignalBlocker block(cbTransportType);
        cbTransportType->clear();
        cbTransportType->addItems(FVocabulary.transportTypes);
        cbTransportType->setEditText(shown);
    }
    // Only the positions present both in the combo and in the vocabulary are renamed; any extra
    // items keep their text.
    for (int i = 0; i < cbDaysType->count() && i < FVocabulary.dayKinds.size(); ++i)
        cbDaysType->setItemText(i, FVocabulary.dayKinds.at(i));
    cbTruckType->SetListFields(FVocabulary.truckTypeField);
    if (LoadPages)
        LoadPages->SetForeign(FVocabulary.foreign);
    // The key is set again after SetListFields, so the shown type is looked up with the new field.
    cbTruckType->SetKeyValue(Rfq().FieldValue(QStringLiteral("TRUCK_TYPE_ID")));
}

void TfrmEditQuery2::RefreshStatus()
{
    const QVariant status = Rfq().FieldValue(QStringLiteral("STATUS"));
    const QString text = RequestStatusText(status);
    // A null status takes status 0's colour.
    const unsigned rgb = RequestStatusColor(isNull(status) ? QVariant(0) : status);
    lblStatus->setText(QStringLiteral("СТАТУС: ") + text);
    // The colour is written as six zero-padded hex digits, so 0xFF00 becomes #00ff00.
    lblStatus->setStyleSheet(QStringLiteral("QLabel { color: #%1; font-weight: bold; }").arg(rgb, 6, 16, QChar('0')));
    const int s = isNull(status) ? 0 : status.toInt();
    // Statuses 2 and 4 freeze the document type, the same rule that ApplyLocks applies.
    cbDocType->setEnabled(s != 2 && s != 4);
}

void TfrmEditQuery2::NumberChanged()
{
    TDataSet &q = Rfq();
    const QString shown = RfqNoD(q.FieldValue(QStringLiteral("RFQ_NO")), q.FieldValue(QStringLiteral("RFQ_NO2")));
    // RFQ_NO_D is written only when the combined number differs, and an empty result is stored as
    // null.
    if (q.FieldByName(QStringLiteral("RFQ_NO_D")).AsString() != shown)
        q.FieldByName(QStringLiteral("RFQ_NO_D")).SetValue(shown.isEmpty() ? QVariant() : QVariant(shown));
    // Deals are renumbered as the number is typed; CloseQuery numbers them back when a stored
    // request is closed without saving.
    if (!shown.isEmpty())
        RenumberDeals(FDm, qLoads, qLoadsR, shown);
}

void TfrmEditQuery2::ShowPages()
{
    if (!DataSet() || !Rfq().Active())
        return;
    const int type = Rfq().FieldByName(QStringLiteral("DOC_TYPE")).AsInteger();
    // Type 1 shows annex 1, type 2 shows both annexes, and any other type shows neither.
    const bool annex = type == 1 || type == 2;
    pcQuery->setTabVisible(pcQuery->indexOf(tsAnnex1), annex);
    pcQuery->setTabVisible(pcQuery->indexOf(tsAnnex2), type == 2);
    lblAnnexLoads->setVisible(annex);
    actnAnnex1->setEnabled(annex);
    actnAnnex2->setEnabled(type == 2);
    actnUndoRFQUpdate();
    if (LoadPages)
        LoadPages->UpdateActions();
}

void TfrmEditQuery2::DocTypeChanged()
{
    const int type = Rfq().FieldByName(QStringLiteral("DOC_TYPE")).AsInteger();
    // Only types 0 and 100 are limited to a single load; other types keep all their loads.
    if (type != 0 && type != 100)
        return;
    // With at most one load in qLoads and none in qLoadsR there is nothing to ask.
    if (qLoads.RecordCount() <= 1 && qLoadsR.RecordCount() == 0)
        return;
    if (CyrMessageDlg(QStringLiteral("Заявката има повече от един товар! Желаете ли да изтриете следващите?"),
                      mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // Deletes in the database first, then refreshes both load lists so the editor shows the
    // result.
    DeleteExtraLoads(FDm, FRequestId);
    FDm.RefreshDataSet(qLoads, QStringLiteral("ID"));
    FDm.RefreshDataSet(qLoadsR, QStringLiteral("ID"));
}

// ---------------------------------------------------------------------------
// Saving

bool TfrmEditQuery2::Validate()
{
    TDataSet &q = Rfq();
    // The required fields are checked in this order, and the first one missing stops the check.
    for (const char *name : {"RFQ_NO", "RFQ_DATE", "KARVONEL_ID"})
        if (!CheckRequired(QString::fromLatin1(name)))
            return false;
    const QString shown = RfqNoD(q.FieldValue(QStringLiteral("RFQ_NO")), q.FieldValue(QStringLiteral("RFQ_NO2")));
    // Another request showing the same combined number is a duplicate; the request being edited is
    // excluded by its ID.
    if (CountSameShownNumber(FDm, shown, FRequestId) > 0) {
        CyrMessageDlg(DuplicateNumberText, mtError, {mbOK});
        eRFQNo->setFocus();
        return false;
    }
    // The freight rate is checked last, once the number is known to be unique.
    return Freight->CheckRate();
}

bool TfrmEditQuery2::Prepare()
{
    TDataSet &q = Rfq();
    if (!q.IsEditing())
        q.Edit();
    auto field = [&q](const char *name) -> TField & { return q.FieldByName(QString::fromLatin1(name)); };
    // A new request receives the ID drawn in FormShow, which its loads already use.
    if (field("ID").IsNull())
        field("ID").SetValue(FRequestId);
    if (field("STATUS").IsNull())
        field("STATUS").SetValue(0);
    const QString shown = RfqNoD(field("RFQ_NO").Value(), field("RFQ_NO2").Value());
    if (field("RFQ_NO_D").AsString() != shown)
        field("RFQ_NO_D").SetValue(shown);
    // A load still being entered is stored first: the route reads the
    // country codes its post gives it.
    for (TDataSet *loads : {&qLoads, &qLoadsR})
        if (loads->Active())
            loads->CheckBrowseMode();
    // The route is derived from the annex 1 loads only.
    const TRequestRoute route = PrepareFromLoads(LoadPlacesOf(qLoads));
    RenumberDeals(FDm, qLoads, qLoadsR, shown);
    ApplyRoute(q, route);
    if (field("RFQ_SPCONFSEND_ID").IsNull())
        field("RFQ_SPCONFSEND_ID").SetValue(FDm.CurrentUserId);
    for (const char *client : {"OWNER_CLIENT_ID", "RECV_CLIENT_ID"})
        if (field(client).IsNull())
            field(client).SetValue(-5);
    if (field("RFQ_CREATOR_ID").IsNull())
        field("RFQ_CREATOR_ID").SetValue(FDm.CurrentUserId);
    // LOAD_DESCRIPTION follows the current qLoads row, with an empty description stored as null.
    if (qLoads.Active() && !qLoads.IsEmpty()) {
        const QString description = qLoads.FieldByName(QStringLiteral("LOAD_DESCRIPTION")).AsString();
        if (field("LOAD_DESCRIPTION").AsString() != description)
            field("LOAD_DESCRIPTION").SetValue(description.isEmpty() ? QVariant() : QVariant(description));
    }
    return true;
}

bool TfrmEditQuery2::PostDetails()
{
    // This runs inside the unit of work of SaveDocumentInUnit, before the base class posts the
    // details.
    if (!Prepare())
        return false;
    return TfrmBaseDBEditForm::PostDetails();
}

bool TfrmEditQuery2::RunSave()
{
    TDataSet &q = Rfq();
    if (!orders::SaveDocumentInUnit(*this, q))
        return false;
    // After a successful save the request counts as stored, which CloseQuery relies on.
    FExisted = true;
    FStoredRfqNoD = q.FieldByName(QStringLiteral("RFQ_NO_D")).AsString();
    return true;
}

bool TfrmEditQuery2::SaveFirst()
{
    TDataSet &q = Rfq();
    if (!q.IsEditing())
        q.Edit();
    try {
        // A binder error is reported here and ends the save before validation.
        Binder->UpdateRecord();
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
    if (!Validate())
        return false;
    if (!RunSave())
        return false;
    // The save posts the request, so edit is entered again to keep the editor editable; loads
    // still in edit are then posted.
    if (!q.IsEditing())
        q.Edit();
    for (TDataSet *l : {&qLoads, &qLoadsR})
        if (l->IsEditing())
            l->Post();
    return true;
}

bool TfrmEditQuery2::RequestStored() const
{
    // The request counts as stored only if its row exists in RFQ.
    return FDm.QueryHasRows(QStringLiteral("select ID from RFQ where ID = %1").arg(FRequestId));
}

bool TfrmEditQuery2::CanCloseEditor()
{
    // Loads that were keyed to the ID of a request that was never saved are deleted when the
    // editor closes.
    if (FRequestId && !RequestStored())
        DeleteUnsavedRequestLoads(FDm, FRequestId);
    return true;
}

bool TfrmEditQuery2::CloseQuery(int Result)
{
    if (!TfrmBaseDBEditForm::CloseQuery(Result))
        return false;
    // The loads of a stored request were renumbered as its number was
    // typed: a close without saving numbers them back.
    if (FExisted && Result != mrOk) {
        Guard([this] {
            // The number is read back from the database, not from the edited row.
            const QString stored =
                FDm.QueryValue(QStringLiteral("select RFQ_NO_D from RFQ where ID = %1").arg(FRequestId)).toString();
            if (!stored.isEmpty())
                RenumberDeals(FDm, qLoads, qLoadsR, stored);
        });
    }
    // Disconnected here so that later changes while the form closes no longer reach the handler.
    disconnect(FChangeConnection);
    disconnect(FRowConnection);
    return true;
}

// ---------------------------------------------------------------------------
// Locks

void TfrmEditQuery2::ApplyLocks()
{
    if (!DataSet() || !Rfq().Active())
        return;
    // The request's status locks the top panel and the document page. Each non-empty annex page is
    // then locked by its current load's own status, and an unlocked load turns OK back on even
    // when the request is locked.
    const bool locked = IsLocked(Rfq().FieldValue(QStringLiteral("STATUS")), FIsAdmin);
    SetControlsEnabled(pnlTop, !locked);
    SetControlsEnabled(tsDocument, !locked);
    btnOk->setEnabled(!locked);
    struct Annex {
        TDataSet *loads;
        QWidget *page;
    };
    for (const Annex &a : {Annex{&qLoads, tsAnnex1}, Annex{&qLoadsR, tsAnnex2}}) {
        if (!a.loads->Active() || a.loads->IsEmpty())
            continue;
        const bool loadLocked = IsLocked(a.loads->FieldValue(QStringLiteral("STATUS")), FIsAdmin);
        SetControlsEnabled(a.page, !loadLocked);
        if (!loadLocked)
            btnOk->setEnabled(true);
    }
    // The cancel works on a locked deal; the status rules of its update hold.
    actnUndoRFQUpdate();
    // chkSent needs an admin and an unlocked request.
    chkSent->setEnabled(FIsAdmin && !locked);
    // A closed or cancelled request keeps its type.
    const QVariant status = Rfq().FieldValue(QStringLiteral("STATUS"));
    if (!isNull(status) && (status.toInt() == 2 || status.toInt() == 4))
        cbDocType->setEnabled(false);
}

bool TfrmEditQuery2::MayDisable(QWidget *Control)
{
    // Tab widgets, scroll areas, the annex pages, the load action panels, the document's scroll
    // content and viewport, and any widget with keepEnabled are never disabled.
    return !(qobject_cast<QTabWidget *>(Control) || qobject_cast<QScrollArea *>(Control) || Control == tsDocument ||
             Control == tsAnnex1 || Control == tsAnnex2 || Control == pnlAnnex1Actions || Control == pnlAnnex2Actions ||
             (sbDocument && Control == sbDocument->widget()) || Control->objectName() == QStringLiteral("qt_scrollarea_viewport") ||
             Control->property("keepEnabled").toBool());
}

bool TfrmEditQuery2::MayDescend(QWidget *Container)
{
    // The load navigation stays usable on a locked page.
    return Container != pnlAnnex1Actions && Container != pnlAnnex2Actions && !Container->property("keepEnabled").toBool();
}

// ---------------------------------------------------------------------------
// Copy and cancel

void TfrmEditQuery2::btnSaveDifferentClick()
{
    TDataSet &q = Rfq();
    if (!q.IsEditing())
        q.Edit();
    Binder->UpdateRecord();
    if (!Validate())
        return;
    // Attach sets FDetached back to false on every way out of this method, including the error
    // return.
    FDetached = true;
    struct Attach {
        bool &flag;
        ~Attach() { flag = false; }
    } attach{FDetached};
    int newId = 0;
    try {
        // The unit spans the request and all three load datasets.
        std::vector<TDataSet *> guarded{&q, &qLoads, &qLoadsR, &qLoadsCopy};
        TUnitOfWork unit(*q.Transaction(), guarded);
        // The result of Prepare is not checked here; as shown, it always returns true.
        Prepare();
        newId = CopyRequest(FDm, q, qLoads, qLoadsR, qLoadsCopy, FDm.CurrentUserId);
        unit.Commit();
    } catch (...) {
        Binder->LoadControls();
        HandleException(std::current_exception());
        return;
    }
    // The editor now edits the copy, which is already stored under newId.
    FRequestId = newId;
    FExisted = true;
    FStoredRfqNoD = q.FieldByName(QStringLiteral("RFQ_NO_D")).AsString();
    if (!q.IsEditing())
        q.Edit();
    FDetached = false;
    FLastCarrier = q.FieldValue(QStringLiteral("KARVONEL_ID"));
    // With FDetached cleared, a full refresh and the locks bring the screen in line with the copy.
    DataSourceDataChange(nullptr);
    ApplyLocks();
    CyrMessageDlg(QStringLiteral("Документа е копиран успешно!"), mtInformation, {mbOK});
}

void TfrmEditQuery2::actnUndoRFQUpdate()
{
    if (!DataSet() || !Rfq().Active())
        return;
    const QVariant disabled = Rfq().FieldValue(QStringLiteral("IS_DISABLED"));
    // With IS_DISABLED equal to 1, an admin sees the other caption, but the action stays disabled
    // either way.
    const bool isDisabled = !isNull(disabled) && disabled.toInt() == 1;
    actnUndoRFQ->setText(FIsAdmin && isDisabled ? QStringLiteral("Активирай!") : QStringLiteral("Сторнирай"));
    // The action is enabled only for an admin, on a request that is not disabled, whose current
    // load has STATUS 1.
    const bool linked = qLoads.Active() && !qLoads.IsEmpty() &&
                        qLoads.FieldByName(QStringLiteral("STATUS")).AsInteger() == 1;
    actnUndoRFQ->setEnabled(FIsAdmin && !isDisabled && linked);
}

void TfrmEditQuery2::actnUndoRFQExecute()
{
    // Enablement is checked again, since the action can run while its state is out of date.
    actnUndoRFQUpdate();
    if (!actnUndoRFQ->isEnabled())
        return;
    TDataSet &q = Rfq();
    const int docType = q.FieldByName(QStringLiteral("DOC_TYPE")).AsInteger();
    // The setting storno.full defaults to "1" when it is not configured.
    const bool full = IsFullCancel(docType, FDm.GetConfigValue(QStringLiteral("storno.full"), QStringLiteral("1")));
    const QVariant confNo = qLoads.FieldValue(QStringLiteral("CONF_NO"));
    const bool contract = qLoads.FieldByName(QStringLiteral("IS_CONTRACT")).AsInteger() == 1;
    // A null CONF_NO appears as empty text in the question.
    const QString question = StornoQuestion(qLoads.FieldByName(QStringLiteral("DEAL_NO")).AsString(),
                                            isNull(confNo) ? QString() : QString::number(confNo.toInt()), contract,
                                            full, q.FieldByName(QStringLiteral("RFQ_NO_D")).AsString());
    if (CyrMessageDlg(question, mtWarning, {mbYes, mbCancel}) != mrYes)
        return;
    // What was typed is saved first: the cancel changes the stored row.
    if (!SaveFirst())
        return;
    const int loadId = qLoads.FieldByName(QStringLiteral("ID")).AsInteger();
    ExecuteStorno(FDm, loadId, FRequestId, full);
    // Cancel drops the edit buffer, RefreshRecord re-reads the row that the storno changed, and
    // Edit resumes editing.
    q.Cancel();
    q.RefreshRecord();
    q.Edit();
    FDm.RefreshDataSet(qLoads, QStringLiteral("ID"));
    FDm.RefreshDataSet(qLoadsR, QStringLiteral("ID"));
    RefreshStatus();
    ApplyLocks();
}

// ---------------------------------------------------------------------------
// Print and e-mail

void TfrmEditQuery2::actnPreviewExecute()
{
    if (!SaveFirst())
        return;
    TDataSet &q = Rfq();
    const QVariant round = q.FieldValue(QStringLiteral("ROUND_ID"));
    // A request with a non-zero ROUND_ID is saved but not printed.
    if (!isNull(round) && round.toInt() != 0)
        return;
    const bool hasLoad = qLoads.Active() && !qLoads.IsEmpty();
    const TRfqPrintInput in = ReadRfqPrintInput(
        FDm, RowValues(q), hasLoad ? qLoads.FieldValue(QStringLiteral("DEADLINE")) : QVariant(),
        hasLoad ? qLoads.FieldByName(QStringLiteral("UNLOAD_HOUR_TEXT")).AsString() : QString());
    const QMap<QString, QString> values = RfqPrintValues(in);
    // The print values are published as global values for the report.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        PutGlobalValue(it.key(), it.value());
    const QVariant nationality = FDm.QueryValue(
        QStringLiteral("select KARVONEL_BGINT_TYPE from KARVONELS where ID = %1")
            .arg(q.FieldByName(QStringLiteral("KARVONEL_ID")).AsInteger()));
    const int kind = isNull(nationality) ? 0 : nationality.toInt();
    // Type 1 calls PrintRequestBG and type 2 calls PrintRequestEN; any other value prints nothing
    // and drops the "RFQ:" values published above.
    if (kind == 1 || kind == 2) {
        documents::TdmReport report(FDm, AppSettings());
        if (kind == 1)
            report.PrintRequestBG(FRequestId);
        else
            report.PrintRequestEN(FRequestId);
    } else {
        DropDocumentValues(QStringLiteral("RFQ:"));
    }
    if (!RequestEmailSender())
        return;
    const bool sent = q.FieldByName(QStringLiteral("KV_SEND_CONFIRM")).AsInteger() == 1;
    // The user is asked only when DOC_ASK_TO_EMAIL is "1", which is also its default, and the
    // request is not yet marked as sent.
    if (FDm.GetConfigValue(QStringLiteral("DOC_ASK_TO_EMAIL"), QStringLiteral("1")) == QStringLiteral("1") && !sent &&
        CyrMessageDlg(QStringLiteral("Желаете ли да изпратите документа по e-mail ?"), mtConfirmation,
                      {mbOK, mbCancel}) == mrOk)
        actnEmailExecute();
}

void TfrmEditQuery2::actnEmailExecute()
{
    const TRequestEmailSender &send = RequestEmailSender();
    if (!send)
        return;
    TDataSet &q = Rfq();
    // The typed values are pushed into the request first, so the subject uses the current number.
    Binder->UpdateRecord();
    TRequestEmail mail;
    mail.requestId = FRequestId;
    mail.receiverName = cbContactPerson->Text();
    mail.address = cbEmail->currentText();
    mail.subject = Format(QStringLiteral("Заявка - договор %s"), q.FieldByName(QStringLiteral("RFQ_NO_D")).AsString());
    // If the send fails or is cancelled, the request is not marked as sent.
    if (!send(this, mail))
        return;
    if (!q.IsEditing())
        q.Edit();
    q.FieldByName(QStringLiteral("KV_SEND_CONFIRM")).SetValue(1);
    q.FieldByName(QStringLiteral("RFQ_SPCONFSEND_ID")).SetValue(FDm.CurrentUserId);
    // A stored request keeps that it was sent even when the editor is
    // cancelled afterwards.
    if (RequestStored())
        SaveFirst();
}
