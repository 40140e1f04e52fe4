/*
 * Provides a balloon tip that points at a control, and a base edit form that binds its controls to
 * a master dataset and saves it. The form owns a TFieldBinder. Save first writes typed but
 * unwritten values into the fields through the binder and runs Validate. It then posts the detail
 * datasets and the master, inside a unit of work on the master's transaction when there is one,
 * and commits. CloseQuery asks before unsaved changes are dropped, then cancels any edit still
 * open. CheckRequired reports an empty field in a balloon beside an edit-like control, or in a
 * message dialog otherwise.
 */
#include "framework/lists/edit_form.h"

#include "framework/data/dbtransaction.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/text/format.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>

// --- TBalloonTip -----------------------------------------------------------

TBalloonTip::TBalloonTip(QWidget *AControl, const QString &ATitle, const QString &AText)
    : QWidget(AControl ? AControl->window() : nullptr, Qt::ToolTip | Qt::FramelessWindowHint),
      FTitle(ATitle), FText(AText), FControl(AControl)
{
    setObjectName(QStringLiteral("BalloonTip"));
    // Closing deletes the tip, whether it is closed by the timer, by a click or by a newer tip.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(font()), bm(bold);
    // The title's room of 30 clears the icon drawn left of it. For example, a title 100 px wide
    // and a text 300 px wide give max(130, 300) + 20 = 320.
    const int w = std::max(bm.horizontalAdvance(FTitle) + 30, fm.horizontalAdvance(FText)) + 20;
    // Width is capped at 480. The height adds one text line per 460 px of unwrapped text as an
    // estimate of the wrap, so a text 1000 px wide gets 1 + 2 = 3 lines.
    resize(std::min(w, 480), bm.height() + fm.height() * (1 + fm.horizontalAdvance(FText) / 460) + 26);
    // The tip closes itself after six seconds.
    QTimer::singleShot(6000, this, &QWidget::close);
}

void TBalloonTip::ShowAt()
{
    // The tip goes under the control's bottom edge, 12 px in, or half the width for a control
    // narrower than 24 px.
    if (FControl)
        move(FControl->mapToGlobal(QPoint(std::min(12, FControl->width() / 2), FControl->height())));
    show();
    raise();
}

void TBalloonTip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The top 6.5 px are left for the arrow. The half-pixel offsets put the 1 px pen on pixel
    // centres.
    const QRectF r = QRectF(rect()).adjusted(0.5, 6.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 6, 6);
    // The arrow is a triangle rising from the body's top edge to a point at (16, 0). It is united
    // with the body so that one outline is drawn around both.
    QPainterPath tip;
    tip.moveTo(10, 7);
    tip.lineTo(16, 0);
    tip.lineTo(22, 7);
    path = path.united(tip);
    p.fillPath(path, QColor(255, 255, 225));
    p.setPen(QColor(118, 118, 118));
    p.drawPath(path);
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    p.drawPixmap(8, 12, icon.pixmap(16, 16));
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::black);
    p.drawText(QRect(30, 10, width() - 38, QFontMetrics(bold).height() + 4), Qt::AlignLeft | Qt::AlignVCenter, FTitle);
    p.setFont(font());
    // The body text sits under the title and is word-wrapped in the remaining height.
    p.drawText(QRect(10, 16 + QFontMetrics(bold).height(), width() - 20, height() - 20 - QFontMetrics(bold).height()),
               Qt::AlignLeft | Qt::TextWordWrap, FText);
}

void TBalloonTip::mousePressEvent(QMouseEvent *)
{
    // Any click on the tip dismisses it.
    close();
}

// --- TfrmBaseDBEditForm ----------------------------------------------------

TfrmBaseDBEditForm::TfrmBaseDBEditForm(QWidget *owner) : TfrmYesNo(owner)
{
    setObjectName(QStringLiteral("frmBaseDBEditForm"));
    btnOk->setText(QStringLiteral("Запис"));
    // OK is not a default button, so a plain Enter does not save; Enter is left to the focus
    // handling.
    btnOk->setDefault(false);
    btnOk->setAutoDefault(false);
    btnCancel->setText(QStringLiteral("Отказ"));
    btnCancel->setAutoDefault(false);
    // The binder has no dataset until SetDataSet.
    Binder = new TFieldBinder(nullptr, this);
    // Ctrl+Enter saves from any control, memos included.
    auto *save = new QAction(this);
    save->setObjectName(QStringLiteral("actnSaveShortcut"));
    save->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    // With a window context, the shortcut fires wherever the focus is in the form's window.
    save->setShortcutContext(Qt::WindowShortcut);
    // The shortcut goes through the button, so it takes the same path as a click.
    connect(save, &QAction::triggered, this, [this] { btnOk->click(); });
    addAction(save);
}

TfrmBaseDBEditForm::~TfrmBaseDBEditForm()
{
    // A tip still open when the form is destroyed is removed with it.
    if (FBalloon)
        delete FBalloon.data();
}

void TfrmBaseDBEditForm::SetDataSet(TDataSet *DataSet)
{
    FDataSet = DataSet;
    // The binder follows the master, and its controls reload at once.
    Binder->SetDataSet(DataSet);
}

void TfrmBaseDBEditForm::AddDetailDataSet(TDataSet *DataSet)
{
    // Null datasets and ones already registered are ignored.
    if (DataSet && !FDetails.contains(DataSet))
        FDetails.append(DataSet);
}

QList<TDataSet *> TfrmBaseDBEditForm::DetailDataSets() const
{
    // The result holds the datasets owned by the form plus the registered ones. The master is left
    // out, each dataset appears once, and registered datasets that no longer exist are skipped.
    QList<TDataSet *> out;
    for (TDataSet *ds : findChildren<TDataSet *>())
        if (ds != FDataSet && !out.contains(ds))
            out.append(ds);
    for (const QPointer<TDataSet> &ds : FDetails)
        if (ds && ds != FDataSet && !out.contains(ds.data()))
            out.append(ds.data());
    return out;
}

int TfrmBaseDBEditForm::RecordCount() const
{
    // Answers 0 when there is no dataset or it is closed.
    return FDataSet && FDataSet->Active() ? FDataSet->RecordCount() : 0;
}

bool TfrmBaseDBEditForm::PostDetails()
{
    // Only datasets in edit or insert are posted. An exception from Post reaches the caller, so
    // the true return is reached only when all posts succeed.
    for (TDataSet *ds : DetailDataSets())
        if (ds->IsEditing())
            ds->Post();
    return true;
}

bool TfrmBaseDBEditForm::HasUnsavedChanges() const
{
    // Typed text not yet written counts as a change, just as a modified master or detail does.
    if (Binder->HasPendingEdits())
        return true;
    if (FDataSet && FDataSet->IsEditing() && FDataSet->Modified())
        return true;
    for (TDataSet *ds : DetailDataSets())
        if (ds->IsEditing() && ds->Modified())
            return true;
    return false;
}

bool TfrmBaseDBEditForm::Save()
{
    // A second Save while one runs, for example Ctrl+Enter during an error dialog, answers false.
    if (FSaving)
        return false;
    FSaving = true;
    // Reset clears FSaving on every way out, returns and exceptions alike.
    struct Reset
    {
        bool &Flag;
        ~Reset() { Flag = false; }
    } reset{FSaving};
    try {
        // Typed values must reach the fields before Validate sees them. A conversion error is
        // shown, and the form stays open with the value pending.
        Binder->UpdateRecord();
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
    // Validate runs before anything is posted, so its refusal leaves the datasets untouched.
    if (!Validate())
        return false;
    try {
        // The unit of work guards the details first and then the master, the same order in which
        // they are posted.
        std::vector<TDataSet *> guarded;
        for (TDataSet *ds : DetailDataSets())
            guarded.push_back(ds);
        if (FDataSet)
            guarded.push_back(FDataSet);
        TDBTransaction *tr = FDataSet ? FDataSet->Transaction() : nullptr;
        std::unique_ptr<TUnitOfWork> unit;
        // Without a transaction the posts stand on their own and nothing is committed.
        if (tr)
            unit = std::make_unique<TUnitOfWork>(*tr, guarded);
        if (!PostDetails())
            return false; // the unit rolls back: nothing of the save is kept
        // The master is posted after the details.
        if (FDataSet && FDataSet->IsEditing())
            FDataSet->Post();
        if (unit)
            unit->Commit();
    } catch (...) {
        // Rolled back; the datasets are as they were, typed values included.
        Binder->LoadControls();
        HandleException(std::current_exception());
        return false;
    }
    // Only a save that got through every step sets mrOk.
    SetModalResult(mrOk);
    return true;
}

void TfrmBaseDBEditForm::btnOkClick()
{
    Save();
}

bool TfrmBaseDBEditForm::CloseQuery(int Result)
{
    // The question is asked only when changes exist. For example, Cancel on an untouched record
    // closes without asking, and OK with pending text still asks.
    if (Result != mrOk || HasUnsavedChanges()) {
        // Ending on the system's request: what was not saved is cancelled.
        if (HasUnsavedChanges() && !ClosingForShutdown() &&
            CyrMessageDlg(QStringLiteral("Отказвате ли се от направените промени?"), mtConfirmation,
                          {mbYes, mbNo}) != mrYes)
            return false;
    }
    // The hook and the base form can each keep the form open.
    if (!CanCloseEditor())
        return false;
    if (!TfrmYesNo::CloseQuery(Result))
        return false;
    if (FDataSet && FDataSet->IsEditing()) {
        // The controls must not show what the dataset goes through now.
        Binder->SetEnabled(false);
        // Edit means an existing row, which is read again after the cancel. A cancelled insert has
        // no row to refresh.
        const bool existed = FDataSet->State() == TDataSetState::Edit;
        try {
            for (TDataSet *ds : DetailDataSets())
                if (ds->IsEditing())
                    ds->Cancel();
            FDataSet->Cancel();
            if (existed)
                FDataSet->RefreshRecord();
        } catch (...) {
            // A failure is shown, but the close still goes ahead.
            HandleException(std::current_exception());
        }
    }
    return true;
}

bool TfrmBaseDBEditForm::CheckRequired(TField &Field, const QString &Message, QWidget *Control)
{
    // A String field holding "" counts as empty, just as NULL does.
    if (!Field.IsNull() && !(Field.DataType() == TFieldType::String && Field.AsString().isEmpty()))
        return true;
    const QString text = Message.isEmpty()
                             ? Format(QStringLiteral("Полето \"%s\" трябва да бъдe попълнено!"), Field.DisplayName())
                             : Message;
    // Without an explicit control, the control bound to the field is used, if there is one.
    QWidget *control = Control ? Control : Binder->ControlOf(Field.FieldName());
    // A balloon where the control has an edit box, otherwise the dialog.
    const bool balloon = control && control->isVisible() &&
                         (qobject_cast<QLineEdit *>(control) || qobject_cast<TDateEdit *>(control) ||
                          qobject_cast<TLookupComboBox *>(control) ||
                          (qobject_cast<QComboBox *>(control) && static_cast<QComboBox *>(control)->isEditable()));
    // The focus moves first, so the tip appears beside the control the user must fill.
    if (control)
        control->setFocus();
    if (balloon) {
        // Only one balloon is shown at a time.
        if (FBalloon)
            FBalloon->close();
        FBalloon = new TBalloonTip(control, QStringLiteral("Внимание!"), text);
        FBalloon->ShowAt();
    } else {
        CyrMessageDlg(text, mtError, {mbOK});
        // The modal dialog took the focus, so it is given back to the control.
        if (control)
            control->setFocus();
    }
    // Answers false whenever the field is empty, after reporting it.
    return false;
}

bool TfrmBaseDBEditForm::CheckRequired(const QString &FieldName, const QString &Message, QWidget *Control)
{
    // Without a master dataset, it answers false and reports nothing.
    if (!FDataSet)
        return false;
    return CheckRequired(FDataSet->FieldByName(FieldName), Message, Control);
}

void TfrmBaseDBEditForm::SetControlsEnabled(QWidget *Container, bool Enable)
{
    if (!Container)
        return;
    // A container is exactly a QWidget or QFrame (subclasses excluded by the meta-object compare),
    // or a group box, tab widget, stacked widget, splitter or scroll area. Containers are
    // descended into, never disabled themselves.
    auto isContainer = [](QWidget *w) {
        const QMetaObject *mo = w->metaObject();
        return mo == &QWidget::staticMetaObject || mo == &QFrame::staticMetaObject ||
               qobject_cast<QGroupBox *>(w) || qobject_cast<QTabWidget *>(w) ||
               qobject_cast<QStackedWidget *>(w) || qobject_cast<QSplitter *>(w) ||
               qobject_cast<QScrollArea *>(w);
    };
    const QList<QWidget *> children = Container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : children) {
        // Separate windows parented here are left alone.
        if (w->isWindow())
            continue;
        if (isContainer(w)) {
            // Hidden containers, and those that MayDescend refuses, keep their children's state.
            if (!w->isHidden() && MayDescend(w)) {
                // A scroll area's direct children are its viewport and scroll bars, so the content
                // widget is walked instead.
                if (auto *sa = qobject_cast<QScrollArea *>(w))
                    SetControlsEnabled(sa->widget(), Enable);
                else
                    SetControlsEnabled(w, Enable);
            }
            continue;
        }
        // Enabling is unconditional; only disabling asks MayDisable.
        if (Enable)
            w->setEnabled(true);
        else if (MayDisable(w))
            w->setEnabled(false);
    }
}

bool TfrmBaseDBEditForm::EnterMovesFocus(QWidget *focused) const
{
    // The walk goes from the focused widget up to the form. Enter stays with item views and their
    // cell editors, with a lookup whose list is open, and with a date edit whose calendar is open.
    // The base form decides every other case.
    for (QWidget *w = focused; w && w != this; w = w->parentWidget()) {
        if (qobject_cast<QAbstractItemView *>(w))
            return false; // a detail grid and its cell editors keep Enter
        if (auto *l = qobject_cast<TLookupComboBox *>(w))
            if (l->IsDroppedDown())
                return false;
        if (auto *d = qobject_cast<TDateEdit *>(w))
            if (d->IsCalendarOpen())
                return false;
    }
    return TfrmYesNo::EnterMovesFocus(focused);
}

void TfrmBaseDBEditForm::keyPressEvent(QKeyEvent *Event)
{
    // Ctrl+Enter is also handled when it arrives here as a key press rather than through the
    // action's shortcut.
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) &&
        (Event->modifiers() & Qt::ControlModifier)) {
        btnOk->click();
        Event->accept();
        return;
    }
    TfrmYesNo::keyPressEvent(Event);
}
