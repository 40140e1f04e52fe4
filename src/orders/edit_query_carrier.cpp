// The request editor's carrier data (the picker, the contact import, the
// save back to the carrier's file, a new contact person, the truck picker)
// and its money boxes (the freight in leva from the currency amount, the
// rate kept per currency).

#include "orders/document_editing.h"
#include "orders/edit_query_form.h"
#include "orders/freight_box.h"
#include "orders/party_snapshot.h"

#include "framework/data/dbtransaction.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/lists/field_binder.h"
#include "framework/lists/lookup_combo.h"
#include "framework/lists/main_lists.h"
#include "framework/text/format.h"
#include "masterdata/karvonels_form.h"
#include "masterdata/masterdata_dm.h"
#include "masterdata/offers_forms.h"
#include "masterdata/shared_ops.h"

#include <QComboBox>

using namespace requests;

namespace {

// As elsewhere, an invalid variant counts as null.
bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

}  // namespace

// ---------------------------------------------------------------------------
// Carrier data

void TfrmEditQuery2::ImportContacts()
{
    TDataSet &q = Rfq();
    const QVariant carrier = q.FieldValue(QStringLiteral("KARVONEL_ID"));
    // Without a carrier there is nothing to import.
    if (isNull(carrier))
        return;
    // The carrier's stored data comes back as a map of field names to values; it is checked
    // against the request's columns before anything is written.
    const QVariantMap values = orders::ReadPartySnapshot(FDm, orders::TPartyKind::Carrier, carrier.toInt());
    // A value longer than its column is refused, never cut.
    const QString refusal = orders::PartySnapshotRefusal(q, values, QStringLiteral("превозвача"));
    // Any refusal stops the whole import, and no field of the request is changed.
    if (!refusal.isEmpty()) {
        CyrMessageDlg(refusal, mtError, {mbOK});
        return;
    }
    orders::ApplyPartySnapshot(q, values);
    // Reopened so that the contact combos and lists reflect the carrier just applied.
    ReopenCarrierLists();
}

void TfrmEditQuery2::actnImportContactInfoExecute()
{
    // ImportContacts does not call Edit itself, so the action enters edit mode before calling it.
    if (!Rfq().IsEditing())
        Rfq().Edit();
    ImportContacts();
}

void TfrmEditQuery2::actnSaveKarvonelExecute()
{
    // Pushes the values on screen into the request first, so the carrier's file receives what the
    // user sees.
    Binder->UpdateRecord();
    const QVariant carrier = Rfq().FieldValue(QStringLiteral("KARVONEL_ID"));
    if (isNull(carrier))
        return;
    if (CyrMessageDlg(QStringLiteral("Желаете ли да запишете данните в картотека превозвачи?"), mtConfirmation,
                      {mbYes, mbNo}) != mrYes)
        return;
    const int id = carrier.toInt();
    TDataSet &k = FDm.qKarvonels;
    auto text = [this](const char *name) { return Rfq().FieldByName(QString::fromLatin1(name)).AsString(); };
    // Only qKarvonels is guarded by the unit; AddKarvonelContact runs inside the same lambda.
    FDm.RunInUnit(
        [&] {
            // A carrier that is missing from the file throws out of the lambda, before any field
            // is edited.
            if (!FDm.LocateByKey(k, QStringLiteral("ID"), id))
                throw EDataSetError(QStringLiteral("Превозвачът не е намерен в картотеката!"));
            k.Edit();
            auto set = [&k](const char *name, const QString &value) {
                // Empty text is stored as null rather than as an empty string; for example, a
                // blank KARVONEL_ADDR2 clears ADDRESS.
                k.FieldByName(QString::fromLatin1(name)).SetValue(value.isEmpty() ? QVariant() : QVariant(value));
            };
            set("IDENT_NUM_LAW", text("KARVONEL_VAT_NO"));
            set("BILLING_ADDRESS", text("KARVONEL_ADDR"));
            set("ADDRESS", text("KARVONEL_ADDR2"));
            k.Post();
            struct Kind {
                int kind;
                const char *field;
            };
            // These are the same kind numbers that ReopenCarrierLists gives the phone, fax and
            // e-mail combos. Each non-empty value is added as a contact of its kind, and empty
            // ones are skipped.
            for (const Kind &c : {Kind{1, "KARVONEL_PHONE"}, Kind{4, "KARVONEL_FAX"}, Kind{7, "KARVONEL_EMAIL"}})
                if (!text(c.field).isEmpty())
                    AddKarvonelContact(FDm, id, c.kind, text(c.field));
        },
        {&k});
    ReopenCarrierLists();
}

void TfrmEditQuery2::btnKarvonelsClick()
{
    QVariant key = Rfq().FieldValue(QStringLiteral("KARVONEL_ID"));
    // A PickCarrier hook, when set, replaces the default picker. The key goes in holding the
    // current carrier and comes back holding the choice.
    const bool picked =
        PickCarrier ? PickCarrier(key) : PickKarvonel(this, FDm, QStringLiteral("Избор на превозвач"), key);
    if (!picked)
        return;
    orders::SetDocumentField(Rfq(), QStringLiteral("KARVONEL_ID"), key);
}

void TfrmEditQuery2::cbKarvonelExit()
{
    orders::PartnerComboExit(*cbKarvonel, FDm.qKarvonels, Rfq(), QStringLiteral("KARVONEL_ID"));
}

void TfrmEditQuery2::cbContactPersonExit()
{
    orders::ContactPersonExit(FDm, *cbContactPerson, Rfq(), QStringLiteral("KARVONEL_ID"), qKarvonelContactors,
                      ContactPersonCounter, QStringLiteral("KARVONEL_CONTACTOR_ID"));
}

void TfrmEditQuery2::actnPickTruckExecute()
{
    // The trucks belong to the carrier, so without a carrier there is nothing to pick.
    if (isNull(Rfq().FieldValue(QStringLiteral("KARVONEL_ID"))))
        return;
    QVariant key;
    const bool picked = PickTruck ? PickTruck(key)
                                  : PickFromDatasetList(this, &qKarvonelTrucks, QStringLiteral("Камиони на превозвача"),
                                                        key, QStringLiteral("PICK_KARVONEL_TRUCK"));
    // Locate checks that the picked truck still exists and also makes it the current row, which
    // the reads below depend on.
    if (!picked || !qKarvonelTrucks.Locate(QStringLiteral("ID"), key))
        return;
    TDataSet &q = Rfq();
    auto text = [this](const char *name) { return qKarvonelTrucks.FieldByName(QString::fromLatin1(name)).AsString(); };
    // A registration longer than the request's column is refused, never cut.
    struct Target {
        const char *from, *to;
    };
    for (const Target &t : {Target{"REGISTRATION", "TRUCK_REGISTRATION"}, Target{"REGISTRATION2", "TRAILER_REGISTRATION"}}) {
        const TField &f = q.FieldByName(QString::fromLatin1(t.to));
        // A column size of 0 or less skips the check. Example: a 12-character REGISTRATION against
        // a TRUCK_REGISTRATION of size 10 stops with the message before any field is written.
        if (f.Size > 0 && text(t.from).size() > f.Size) {
            CyrMessageDlg(Format(QStringLiteral("Стойността \"%s\" е по-дълга от %d знака и не се побира в полето \"%s\"!"),
                                 text(t.from), f.Size, f.DisplayName()),
                          mtError, {mbOK});
            return;
        }
    }
    // Edit starts only after both registrations have passed, so a refusal leaves the request
    // untouched.
    if (!q.IsEditing())
        q.Edit();
    q.FieldByName(QStringLiteral("TRUCK_TYPE_ID")).SetValue(qKarvonelTrucks.FieldValue(QStringLiteral("TRUCK_TYPE")));
    q.FieldByName(QStringLiteral("TRUCK_REGISTRATION")).SetValue(qKarvonelTrucks.FieldValue(QStringLiteral("REGISTRATION")));
    q.FieldByName(QStringLiteral("TRAILER_REGISTRATION"))
        .SetValue(qKarvonelTrucks.FieldValue(QStringLiteral("REGISTRATION2")));
}

void TfrmEditQuery2::actnPickTransportExecute()
{
    // The picker starts from the last offer. FLastOffer changes only after the picked offer is
    // confirmed to still exist.
    QVariant key = FLastOffer;
    const bool picked = PickTransportOffer ? PickTransportOffer(key) : ChooseTransportOffer(this, FDm, key);
    if (!picked || isNull(key))
        return;
    const QVariantMap offer{{QStringLiteral("ID"), key}};
    // The offer may be gone by the time it is picked, so its row is checked again before anything
    // is read from it.
    if (!FDm.QueryHasRows(QStringLiteral("select ID from TRANSPORT where ID = :ID"), offer)) {
        CyrMessageDlg(QStringLiteral("Офертата вече не съществува!"), mtError, {mbOK});
        return;
    }
    FLastOffer = key;
    TDataSet &q = Rfq();
    const QVariant carrier = FDm.QueryValue(QStringLiteral("select KARVONEL_ID from TRANSPORT where ID = :ID"), {}, offer);
    // The truck type when the offer's trucks are of one type.
    QVariant type;
    // count(distinct) ignores nulls, and the follow-up select skips null types to match. Example:
    // truck types {3, 3, null} count as 1 and give type 3, while {3, 5} leave type null.
    if (FDm.QueryInteger(QStringLiteral("select count(distinct TRUCK_TYPE) from TRANSPORT_TRUCKS where TRANSPORT_ID = :ID"),
                         {}, offer) == 1)
        type = FDm.QueryValue(QStringLiteral("select first 1 TRUCK_TYPE from TRANSPORT_TRUCKS "
                                             "where TRANSPORT_ID = :ID and TRUCK_TYPE is not null"),
                              {}, offer);
    // The registrations when the carrier's fleet has one truck of that type
    // (the fleet's columns fit the request's).
    QVariant truck, trailer;
    bool namesTruck = false;
    if (!isNull(carrier) && !isNull(type)) {
        const QVariantMap fleet{{QStringLiteral("K"), carrier}, {QStringLiteral("T"), type}};
        const QString where = QStringLiteral(" from KARVONEL_TRUCKS where KARVONEL_ID = :K and TRUCK_TYPE = :T");
        // Registrations are copied only when the fleet has exactly one truck of that type; with
        // none or several, the request's registrations stay as they are.
        if (FDm.QueryInteger(QStringLiteral("select count(*)") + where, {}, fleet) == 1) {
            namesTruck = true;
            truck = FDm.QueryValue(QStringLiteral("select REGISTRATION") + where, {}, fleet);
            trailer = FDm.QueryValue(QStringLiteral("select REGISTRATION2") + where, {}, fleet);
        }
    }
    // The contact person when the carrier has only one.
    QVariant contact;
    if (!isNull(carrier)) {
        const QVariantMap k{{QStringLiteral("K"), carrier}};
        // With zero or several contact persons, contact stays null.
        if (FDm.QueryInteger(QStringLiteral("select count(*) from KARVONEL_CONTACTORS where KARVONEL_ID = :K"), {}, k) == 1)
            contact = FDm.QueryValue(QStringLiteral("select ID from KARVONEL_CONTACTORS where KARVONEL_ID = :K"), {}, k);
    }

    if (!q.IsEditing())
        q.Edit();
    // The comparison is made before KARVONEL_ID is overwritten below, otherwise it could never see
    // a change.
    const bool newCarrier = !isNull(carrier) && carrier != q.FieldValue(QStringLiteral("KARVONEL_ID"));
    if (!isNull(carrier))
        q.FieldByName(QStringLiteral("KARVONEL_ID")).SetValue(carrier);  // contacts and language follow
    if (!isNull(type))
        q.FieldByName(QStringLiteral("TRUCK_TYPE_ID")).SetValue(type);
    if (namesTruck) {
        q.FieldByName(QStringLiteral("TRUCK_REGISTRATION")).SetValue(truck);
        q.FieldByName(QStringLiteral("TRAILER_REGISTRATION")).SetValue(trailer);
    }
    // Another carrier's contact person does not stay on the request.
    if (!isNull(contact) || newCarrier) {
        q.FieldByName(QStringLiteral("KARVONEL_CONTACTOR_ID")).SetValue(contact);
        cbContactPerson->SetKeyValue(contact);
    }
}

// The money boxes hand their enter and exit events to Freight.
void TfrmEditQuery2::eKarvonelPriceEnter() { Freight->LevaEnter(); }

void TfrmEditQuery2::eCurrencyValueEnter() { Freight->RateEnter(); }

void TfrmEditQuery2::eCurrencyValueExit() { Freight->RateExit(); }
