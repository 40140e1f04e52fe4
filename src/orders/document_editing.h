#pragma once
// What the request editor and the client document editor do alike: the save
// of the document with its details in one unit of work, and the partner
// (carrier or client) and its contact person chosen in the editor's combos.
// Parameterised by the document's partner key field (KARVONEL_ID,
// CLIENT_ID), the partner list and the partner's contact-person table.

#include <QString>
#include <QVariant>

class QGridLayout;
class QLayout;
class QWidget;
class TDataSet;
class TLookupComboBox;
class TMasterDataDM;
class TfrmBaseDBEditForm;

namespace orders {

// Posts the form's details (its PostDetails) and then doc in one unit of
// work over the details and doc. On an error the controls are reloaded, the
// error is shown and nothing is kept; false then, and when PostDetails
// refuses.
bool SaveDocumentInUnit(TfrmBaseDBEditForm &form, TDataSet &doc);

// Puts doc in edit when it is not and writes value into field.
void SetDocumentField(TDataSet &doc, const QString &field, const QVariant &value);

// The exit of the partner combo: typed text with no key chosen takes the
// first partner whose name starts with it (nothing when none does).
void PartnerComboExit(TLookupComboBox &combo, TDataSet &partners, TDataSet &doc, const QString &keyField);

// The exit of the contact-person combo: a name typed for a chosen partner
// that is not in its list is, once the user agrees, added to contactors
// (ID from counter, keyField, PERSON) and written to contactorField.
void ContactPersonExit(TMasterDataDM &dm, TLookupComboBox &combo, TDataSet &doc, const QString &keyField,
                       TDataSet &contactors, int counter, const QString &contactorField);

// The partner's fields in its group box, laid on grid: the partner's row
// (caption, then partnerRow over three columns), the contact person with the
// VAT number, the billing and the postal address, phone with fax, e-mail.
struct TPartnerBoxFields {
    QWidget *ContactPerson, *VatNo, *Addr, *Addr2, *Phone, *Fax, *Email;
};
void LayPartnerFields(QGridLayout &grid, QWidget &box, const QString &partnerCaption, QLayout *partnerRow,
                      const TPartnerBoxFields &fields);

}  // namespace orders
