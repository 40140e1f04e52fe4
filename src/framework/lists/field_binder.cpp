/*
 * Binds widgets to the fields of a dataset's current row, keeping one Link per control. Dataset
 * signals reload every control, or one field's controls, through Load, which fills the widget
 * under FLoading so that the widget's change signals are ignored. User signals go to Typed,
 * Finished or Changed. These put the dataset into edit with BeginEdit and set the field with
 * Write. FWriting names the control being written, so the reload its own write triggers leaves
 * that control alone. Pending marks typed text that is not yet in the field, until Finished,
 * UpdateRecord or a later successful write takes it.
 */
#include "framework/lists/field_binder.h"

#include "framework/forms/application.h"
#include "framework/forms/baseform.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/notifypopup.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/text/format.h"
#include "framework/text/formats.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

bool IsNull(const QVariant &v)
{
    // An invalid variant and a null one both count as empty.
    return !v.isValid() || v.isNull();
}

bool SameValue(const QVariant &A, const QVariant &B)
{
    // Two empties are equal, and an empty and a value differ. Otherwise the values compare as
    // strings, so 1 and "1" match.
    if (IsNull(A) || IsNull(B))
        return IsNull(A) == IsNull(B);
    return A.toString() == B.toString();
}

bool IsTextField(const TField *f)
{
    return f && (f->DataType() == TFieldType::String || f->DataType() == TFieldType::Memo);
}

} // namespace

TFieldBinder::TFieldBinder(TDataSet *DataSet, QObject *Parent) : QObject(Parent)
{
    SetDataSet(DataSet);
}

TFieldBinder::~TFieldBinder()
{
    // The dataset connections are broken explicitly; the widget connections have this object as
    // their context.
    for (const auto &c : FConnections)
        disconnect(c);
}

void TFieldBinder::SetDataSet(TDataSet *DataSet)
{
    // The old dataset's connections are dropped first, so it no longer reloads these controls.
    for (const auto &c : FConnections)
        disconnect(c);
    FConnections.clear();
    FDataSet = DataSet;
    if (DataSet) {
        auto all = [this] { LoadControls(); };
        FConnections << connect(DataSet, &TDataSet::opened, this, all)
                     << connect(DataSet, &TDataSet::closed, this, all)
                     << connect(DataSet, &TDataSet::refreshed, this, all)
                     << connect(DataSet, &TDataSet::rowChanged, this, all)
                     << connect(DataSet, &TDataSet::stateChanged, this, all)
                     << connect(DataSet, &TDataSet::rowUpdated, this, [this](int row) {
                            // Only an update to the current row concerns the controls.
                            if (FDataSet && row == FDataSet->CurrentRow())
                                LoadControls();
                        })
                     << connect(DataSet, &TDataSet::fieldChanged, this, [this](TField *f) {
                            // A null field stands for the whole row and reloads everything.
                            if (f)
                                LoadField(f);
                            else
                                LoadControls();
                        });
    }
    // Reloading clears the controls when the dataset is null.
    LoadControls();
}

TFieldBinder::Link *TFieldBinder::Find(const QWidget *Control)
{
    for (Link &l : FLinks)
        if (l.Control == Control)
            return &l;
    return nullptr;
}

const TFieldBinder::Link *TFieldBinder::Find(const QWidget *Control) const
{
    for (const Link &l : FLinks)
        if (l.Control == Control)
            return &l;
    return nullptr;
}

void TFieldBinder::Add(Link L)
{
    // Binding a control again replaces its link instead of adding a second one.
    if (Link *old = Find(L.Control))
        *old = L;
    else
        FLinks.push_back(L);
    QWidget *w = L.Control;
    // When a control is destroyed, its link and any links whose control is already gone are
    // removed.
    connect(w, &QObject::destroyed, this, [this, w] {
        FLinks.erase(std::remove_if(FLinks.begin(), FLinks.end(),
                                    [w](const Link &l) { return l.Control.isNull() || l.Control == w; }),
                     FLinks.end());
    });
    // The current value is shown at once.
    Load(*Find(w));
}

void TFieldBinder::BindEdit(QLineEdit *Edit, const QString &FieldName)
{
    Add(Link{Edit, FieldName, Kind::Edit, {}, {}, {}});
    // textEdited fires only for user edits, so a setText from Load does not reach Typed.
    connect(Edit, &QLineEdit::textEdited, this, [this, Edit] { Typed(Edit); });
    connect(Edit, &QLineEdit::editingFinished, this, [this, Edit] { Finished(Edit); });
    connect(Edit, &QLineEdit::inputRejected, this, [this, Edit] { Rejected(Edit); });
}

QString TFieldBinder::CutNotice(const QString &FieldName, int Length)
{
    return Format("Текстът е съкратен: полето \"%s\" побира до %d знака.", FieldName, Length);
}

void TFieldBinder::Rejected(QLineEdit *Edit)
{
    // Only a text cut at the length; a validator's refusal tells itself.
    const Link *l = Find(Edit);
    // A notice is given only when the text is at its maximum length. For example, with maxLength
    // 10 a rejection at 10 characters is a cut, and one at 4 characters came from a validator and
    // stays silent.
    if (!l || Edit->maxLength() <= 0 || Edit->text().size() < Edit->maxLength())
        return;
    const TField *f = FieldOfLink(*l);
    const QString text = CutNotice(f ? f->DisplayName() : l->FieldName, Edit->maxLength());
    if (OnNotice) {
        OnNotice(Edit, text);
    } else if (auto *form = qobject_cast<TfrmBaseForm *>(Edit->window())) {
        // FNotice is a QPointer, so it clears when that notice goes and the next cut can be shown.
        if (!FNotice)
            FNotice = form->ShowNotice(0, text);
    } else {
        CyrMessageDlg(text, mtWarning, {mbOK});
    }
}

void TFieldBinder::BindMemo(QPlainTextEdit *Memo, const QString &FieldName)
{
    Add(Link{Memo, FieldName, Kind::Memo, {}, {}, {}});
    // textChanged also fires on setPlainText during a load, which FLoading filters out.
    connect(Memo, &QPlainTextEdit::textChanged, this, [this, Memo] {
        if (!FLoading)
            Typed(Memo);
    });
}

void TFieldBinder::BindCheckBox(QCheckBox *Box, const QString &FieldName, const QVariant &Checked,
                                const QVariant &Unchecked)
{
    Add(Link{Box, FieldName, Kind::Check, Checked, Unchecked, {}});
    connect(Box, &QCheckBox::clicked, this, [this, Box] { Changed(Box); });
}

void TFieldBinder::BindComboBox(QComboBox *Box, const QString &FieldName, const QStringList &Items,
                                const QVariantList &Keys)
{
    FLoading = true;
    Box->clear();
    // Keys[i] is the key of item i, so Items and Keys must line up.
    Box->addItems(Items);
    Box->setEditable(false);
    FLoading = false;
    Add(Link{Box, FieldName, Kind::Combo, {}, {}, Keys});
    // activated fires only for a user's choice, never for setCurrentIndex in Load.
    connect(Box, qOverload<int>(&QComboBox::activated), this, [this, Box] { Changed(Box); });
}

void TFieldBinder::BindTextComboBox(QComboBox *Box, const QString &FieldName)
{
    Box->setEditable(true);
    Add(Link{Box, FieldName, Kind::TextCombo, {}, {}, {}});
    // editTextChanged also fires on loads, hence the FLoading check. activated covers picking an
    // item from the list.
    connect(Box, &QComboBox::editTextChanged, this, [this, Box] {
        if (!FLoading)
            Typed(Box);
    });
    connect(Box, qOverload<int>(&QComboBox::activated), this, [this, Box] { Typed(Box); });
}

void TFieldBinder::BindLookup(TLookupComboBox *Box, const QString &FieldName)
{
    Add(Link{Box, FieldName, Kind::Lookup, {}, {}, {}});
    // Typing starts the edit without writing; the key is written when keyChanged fires.
    connect(Box, &TLookupComboBox::textEdited, this, [this, Box] {
        // typing is a change of the record, even before a key is settled
        if (Link *l = Find(Box))
            BeginEdit(*l);
    });
    connect(Box, &TLookupComboBox::keyChanged, this, [this, Box] { Changed(Box); });
}

void TFieldBinder::BindDateEdit(TDateEdit *Edit, const QString &FieldName)
{
    Add(Link{Edit, FieldName, Kind::Date, {}, {}, {}});
    // Typing only marks the date pending, because Typed stops before writing dates. The value is
    // written on dateChanged.
    connect(Edit->LineEdit(), &QLineEdit::textEdited, this, [this, Edit] { Typed(Edit); });
    connect(Edit, &TDateEdit::dateChanged, this, [this, Edit] { Changed(Edit); });
    connect(Edit, &TDateEdit::invalidDate, this, [this, Edit](const QString &text) {
        try {
            // The message is raised and caught so that it reaches ShowError as an exception, like
            // every other error.
            throw EDataSetError(QStringLiteral("\"%1\" не е валидна дата!").arg(text));
        } catch (...) {
            ShowError(std::current_exception());
        }
        // The focus goes back to the date so the user can correct it.
        Edit->setFocus();
    });
}

void TFieldBinder::Unbind(QWidget *Control)
{
    FLinks.erase(std::remove_if(FLinks.begin(), FLinks.end(),
                                [Control](const Link &l) { return l.Control == Control; }),
                 FLinks.end());
    // This drops every connection from the control to the binder, the destroyed handler included.
    disconnect(Control, nullptr, this, nullptr);
}

QWidget *TFieldBinder::ControlOf(const QString &FieldName) const
{
    for (const Link &l : FLinks)
        if (l.Control && l.FieldName.compare(FieldName, Qt::CaseInsensitive) == 0)
            return l.Control;
    return nullptr;
}

QString TFieldBinder::FieldOf(const QWidget *Control) const
{
    const Link *l = Find(Control);
    return l ? l->FieldName : QString();
}

QList<QWidget *> TFieldBinder::Controls() const
{
    QList<QWidget *> out;
    for (const Link &l : FLinks)
        if (l.Control)
            out.append(l.Control);
    return out;
}

void TFieldBinder::SetEnabled(bool On)
{
    FEnabled = On;
    // Enabling reloads, so the controls catch up with whatever happened while they were disabled.
    if (On)
        LoadControls();
}

TField *TFieldBinder::FieldOfLink(const Link &L) const
{
    if (!FDataSet)
        return nullptr;
    return FDataSet->FindField(L.FieldName);
}

void TFieldBinder::LoadControls()
{
    if (!FEnabled)
        return;
    for (Link &l : FLinks)
        Load(l);
}

void TFieldBinder::LoadField(TField *Field)
{
    if (!FEnabled)
        return;
    for (Link &l : FLinks)
        if (l.FieldName.compare(Field->FieldName(), Qt::CaseInsensitive) == 0)
            Load(l);
}

void TFieldBinder::Load(Link &L)
{
    // The control being written is skipped, so its own write does not overwrite what the user is
    // typing.
    if (!FEnabled || !L.Control || L.Control == FWriting)
        return;
    TField *f = FieldOfLink(L);
    // There is something to show only with an open dataset, a field, and either a current row or
    // an edit (an insert into an empty dataset, for example).
    const bool active = FDataSet && FDataSet->Active() && f &&
                        (FDataSet->CurrentRow() >= 0 || FDataSet->IsEditing());
    const QVariant value = active ? f->Value() : QVariant();
    // A control whose field is missing is made read-only.
    const bool readOnly = !f || f->ReadOnly;
    FLoading = true;
    // A load replaces whatever was typed, so the text is no longer pending.
    L.Pending = false;
    switch (L.Type) {
    case Kind::Edit: {
        auto *e = static_cast<QLineEdit *>(L.Control.data());
        // A focused edit box in edit state shows the field's editing text; otherwise it shows the
        // display text.
        const QString text = active ? (e->hasFocus() && FDataSet->IsEditing() ? f->Text() : f->DisplayText())
                                    : QString();
        // The text is set only when it differs, so the cursor is not reset needlessly.
        if (e->text() != text)
            e->setText(text);
        if (f && f->DataType() == TFieldType::String && f->Size > 0)
            e->setMaxLength(f->Size);
        e->setReadOnly(readOnly);
        break;
    }
    case Kind::Memo: {
        auto *m = static_cast<QPlainTextEdit *>(L.Control.data());
        const QString text = active ? f->AsString() : QString();
        if (m->toPlainText() != text)
            m->setPlainText(text);
        m->setReadOnly(readOnly);
        break;
    }
    case Kind::Check: {
        auto *c = static_cast<QCheckBox *>(L.Control.data());
        // The box is checked only for a value equal to Checked. NULL and any other value leave it
        // unchecked.
        c->setChecked(!IsNull(value) && SameValue(value, L.Checked));
        break;
    }
    case Kind::Combo: {
        auto *c = static_cast<QComboBox *>(L.Control.data());
        // A value with no matching key shows no item. For example, Keys {1, 2} with the value 3
        // give index -1.
        int at = -1;
        for (int i = 0; i < L.Keys.size(); ++i)
            if (!IsNull(value) && SameValue(value, L.Keys[i])) {
                at = i;
                break;
            }
        c->setCurrentIndex(at);
        break;
    }
    case Kind::TextCombo: {
        auto *c = static_cast<QComboBox *>(L.Control.data());
        const QString text = active ? f->AsString() : QString();
        if (c->currentText() != text)
            c->setEditText(text);
        break;
    }
    case Kind::Lookup: {
        auto *c = static_cast<TLookupComboBox *>(L.Control.data());
        // The key is set again when it differs or the value is NULL. Only when both are empty and
        // the user is in the box is the typed text kept.
        if (!SameValue(c->KeyValue(), value) || IsNull(value))
            // keep typed text beside an empty key while the field is empty
            if (!(IsNull(value) && IsNull(c->KeyValue()) && c->LineEdit()->hasFocus()))
                c->SetKeyValue(value);
        c->SetReadOnly(readOnly);
        break;
    }
    case Kind::Date: {
        auto *d = static_cast<TDateEdit *>(L.Control.data());
        // An invalid QDate empties the box.
        d->SetDate(active ? f->AsDate() : QDate());
        d->SetReadOnly(readOnly);
        break;
    }
    }
    FLoading = false;
}

bool TFieldBinder::BeginEdit(Link &L)
{
    if (!FDataSet || !FDataSet->Active())
        return false;
    // A dataset already in edit or insert needs nothing. A browsing dataset is put into edit only
    // with AutoEdit.
    if (FDataSet->IsEditing())
        return true;
    if (!AutoEdit)
        return false;
    try {
        const QWidget *keep = FWriting;
        // FWriting covers Edit() too, so the stateChanged reload skips this control and its typed
        // text survives.
        FWriting = L.Control;
        FDataSet->Edit();
        FWriting = keep;
        return true;
    } catch (...) {
        FWriting = nullptr;
        ShowError(std::current_exception());
        // After a refused Edit, the control goes back to the field's value.
        Load(L);
        return false;
    }
}

bool TFieldBinder::Write(Link &L, bool Report)
{
    TField *f = FieldOfLink(L);
    // A missing field or a destroyed control counts as written.
    if (!f || !L.Control)
        return true;
    // When no edit can be started, this answers false and Pending is left as it was.
    if (!BeginEdit(L))
        return false;
    const QWidget *keep = FWriting;
    FWriting = L.Control;
    try {
        switch (L.Type) {
        case Kind::Edit:
            // SetText converts through the field's text rules, which can throw for text that does
            // not convert.
            f->SetText(static_cast<QLineEdit *>(L.Control.data())->text());
            break;
        case Kind::Memo:
            f->SetAsString(static_cast<QPlainTextEdit *>(L.Control.data())->toPlainText());
            break;
        case Kind::Check:
            f->SetValue(static_cast<QCheckBox *>(L.Control.data())->isChecked() ? L.Checked : L.Unchecked);
            break;
        case Kind::Combo: {
            const int i = static_cast<QComboBox *>(L.Control.data())->currentIndex();
            f->SetValue(i >= 0 && i < L.Keys.size() ? L.Keys[i] : QVariant());
            break;
        }
        case Kind::TextCombo:
            f->SetAsString(static_cast<QComboBox *>(L.Control.data())->currentText());
            break;
        case Kind::Lookup:
            f->SetValue(static_cast<TLookupComboBox *>(L.Control.data())->KeyValue());
            break;
        case Kind::Date: {
            auto *d = static_cast<TDateEdit *>(L.Control.data());
            // An empty date text passes the check and is stored as NULL.
            if (!d->HasValidText())
                throw EDataSetError(QStringLiteral("\"%1\" не е валидна дата!").arg(d->Text()));
            const QDate date = ParseDate(d->Text());
            f->SetValue(date.isValid() ? QVariant(date) : QVariant());
            break;
        }
        }
        L.Pending = false;
        FWriting = keep;
        return true;
    } catch (...) {
        FWriting = keep;
        // On failure Pending stays set, so Finished or UpdateRecord tries again. With Report the
        // error is shown and false returned; otherwise it is rethrown.
        L.Pending = true;
        if (Report) {
            ShowError(std::current_exception());
            return false;
        }
        throw;
    }
}

void TFieldBinder::Typed(QWidget *Control)
{
    Link *l = Find(Control);
    // Signals raised while Load fills the control are ignored.
    if (!l || FLoading)
        return;
    if (!BeginEdit(*l))
        return;
    l->Pending = true;
    TField *f = FieldOfLink(*l);
    // Text fields take every keystroke; others wait until the text converts.
    if (IsTextField(f) || l->Type == Kind::Memo || l->Type == Kind::TextCombo) {
        try {
            Write(*l, false);
        } catch (...) {
            // refused text (a character outside Windows-1251): reported when
            // the focus leaves
        }
        return;
    }
    if (l->Type == Kind::Date)
        return; // written when the box is left
    // Other values are tried at each keystroke. For example, "12." in a numeric field fails
    // silently and stays pending until the focus leaves.
    try {
        Write(*l, false);
    } catch (...) {
        // not a value yet
    }
}

void TFieldBinder::Finished(QWidget *Control)
{
    Link *l = Find(Control);
    // Only pending text is written when the focus leaves. A failure brings the focus back.
    if (!l || !l->Pending)
        return;
    if (!Write(*l, true))
        Control->setFocus();
}

void TFieldBinder::Changed(QWidget *Control)
{
    Link *l = Find(Control);
    if (!l || FLoading)
        return;
    // Choices are written at once, and any error is reported.
    Write(*l, true);
}

bool TFieldBinder::HasPendingEdits() const
{
    for (const Link &l : FLinks)
        if (l.Pending && l.Control)
            return true;
    return false;
}

void TFieldBinder::UpdateRecord()
{
    for (Link &l : FLinks) {
        // The first failure focuses its control and rethrows, and later links are not written.
        if (!l.Pending || !l.Control)
            continue;
        try {
            Write(l, false);
        } catch (...) {
            l.Control->setFocus();
            throw;
        }
    }
}

void TFieldBinder::ShowError(std::exception_ptr Error)
{
    // OnError replaces the application's default error handling.
    if (OnError)
        OnError(Error);
    else
        HandleException(Error);
}
