/*
 * Helpers shared by the document editors: a save that posts the form's details and the document
 * inside one unit of work, a field setter that first puts the document in edit, exit handlers for
 * the partner and contact-person lookup combos, and the grid layout of a partner's fields. Both
 * combo handlers act only when text was typed but no key was chosen. Both write their result
 * through SetDocumentField, so the document is in edit before any write.
 */
#include "orders/document_editing.h"

#include "framework/data/dbtransaction.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/lists/edit_form.h"
#include "framework/lists/field_binder.h"
#include "framework/lists/lookup_combo.h"
#include "masterdata/masterdata_dm.h"

#include <QGridLayout>
#include <QLabel>

#include <exception>
#include <vector>

namespace orders {

namespace {
// An invalid variant counts as null too, so a value that was never set and a database null are
// handled alike.
bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }
}  // namespace

bool SaveDocumentInUnit(TfrmBaseDBEditForm &form, TDataSet &doc)
{
    try {
        // The unit of work spans every detail dataset of the form followed by doc.
        std::vector<TDataSet *> guarded;
        for (TDataSet *ds : form.DetailDataSets())
            guarded.push_back(ds);
        guarded.push_back(&doc);
        TUnitOfWork unit(*doc.Transaction(), guarded);
        // A refusal returns false before Commit, so the unit ends without committing.
        if (!form.PostDetails())
            return false;
        // Doc is posted after the details, and only while it is still in edit, so a dataset that
        // is already browsing is not posted again.
        if (doc.IsEditing())
            doc.Post();
        unit.Commit();
    } catch (...) {
        // Reloads the controls from the datasets, so after a failed save the editor shows the
        // values that remain rather than what was typed.
        form.Binder->LoadControls();
        HandleException(std::current_exception());
        return false;
    }
    return true;
}

void SetDocumentField(TDataSet &doc, const QString &field, const QVariant &value)
{
    if (!doc.IsEditing())
        doc.Edit();
    doc.FieldByName(field).SetValue(value);
}

void PartnerComboExit(TLookupComboBox &combo, TDataSet &partners, TDataSet &doc, const QString &keyField)
{
    // Empty text or a key that is already chosen leaves the document untouched.
    if (combo.Text().isEmpty() || !isNull(combo.KeyValue()))
        return;
    // Example: with "Ab" typed and no key, FindPrefix returns the first row whose name starts with
    // "Ab" (say row 3), and the ID of row 3 is written into keyField.
    const int row = combo.FindPrefix(combo.Text());
    if (row < 0)
        return;
    // The combo's row index is read against the ID column of partners, so the combo's rows must
    // match the rows of partners.
    const QVariant key = partners.ValueAt(row, partners.FieldByName(QStringLiteral("ID")).Index());
    SetDocumentField(doc, keyField, key);
}

void ContactPersonExit(TMasterDataDM &dm, TLookupComboBox &combo, TDataSet &doc, const QString &keyField,
                       TDataSet &contactors, int counter, const QString &contactorField)
{
    const QString person = combo.Text().trimmed();
    const QVariant partner = doc.FieldValue(keyField);
    // The name is filed under the document's partner, so a partner must already be set, and the
    // name must be typed rather than chosen.
    if (person.isEmpty() || !isNull(combo.KeyValue()) || isNull(partner))
        return;
    // An exact match means the person already exists, so nothing is added even though no key was
    // picked.
    if (combo.FindExact(person) >= 0)
        return;
    if (CyrMessageDlg(QStringLiteral("Това лице не е записано в базата данни.\r\nЖелаете ли да го добавите?"),
                      mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    const int id = dm.GetCounterValue(counter);
    // Only contactors is guarded by this unit; the ID was drawn from the counter before the unit
    // started.
    dm.RunInUnit(
        [&] {
            contactors.Append();
            contactors.FieldByName(QStringLiteral("ID")).SetValue(id);
            contactors.FieldByName(keyField).SetValue(partner);
            contactors.FieldByName(QStringLiteral("PERSON")).SetValue(person);
            contactors.Post();
        },
        {&contactors});
    // The document and the combo get the ID only after the unit has run, so they point to a posted
    // contact.
    SetDocumentField(doc, contactorField, id);
    combo.SetKeyValue(id);
}

void LayPartnerFields(QGridLayout &grid, QWidget &box, const QString &partnerCaption, QLayout *partnerRow,
                      const TPartnerBoxFields &f)
{
    const auto label = [&](const QString &text) { return new QLabel(text, &box); };
    // The row counter r steps up with ++r: row 0 holds the partner, 1 the contact and VAT, 2 and 3
    // the two addresses, 4 phone and fax, and 5 e-mail.
    int r = 0;
    grid.addWidget(label(partnerCaption), r, 0);
    grid.addLayout(partnerRow, r, 1, 1, 3);
    grid.addWidget(label(QStringLiteral("Лице за контакт")), ++r, 0);
    grid.addWidget(f.ContactPerson, r, 1);
    grid.addWidget(label(QStringLiteral("VAT No. (ДДС №)")), r, 2);
    grid.addWidget(f.VatNo, r, 3);
    grid.addWidget(label(QStringLiteral("ДАНЪЧЕН АДРЕС")), ++r, 0);
    grid.addWidget(f.Addr, r, 1, 1, 3);
    grid.addWidget(label(QStringLiteral("ЗА КОРЕСПОНДЕНЦИЯ")), ++r, 0);
    grid.addWidget(f.Addr2, r, 1, 1, 3);
    grid.addWidget(label(QStringLiteral("ТЕЛ, МОБ. ТЕЛЕФОН")), ++r, 0);
    grid.addWidget(f.Phone, r, 1);
    grid.addWidget(label(QStringLiteral("ФАКС")), r, 2);
    grid.addWidget(f.Fax, r, 3);
    grid.addWidget(label(QStringLiteral("e-mail:")), ++r, 0);
    grid.addWidget(f.Email, r, 1);
    // Only the field columns 1 and 3 take extra width; the label columns 0 and 2 stay at their
    // natural size.
    grid.setColumnStretch(1, 1);
    grid.setColumnStretch(3, 1);
}

}  // namespace orders
