/*
 * Builds the carrier list form and its editor on the party list and party editor bases, and
 * PickKarvonel chooses a carrier through PickParty. The editor adds an equipment field, moves the
 * trucks detail into a titled strip under a vertical splitter, and fills a new truck row from its
 * type's defaults. After FirstShow it follows the carrier dataset, switching the truck-type lookup
 * column by nationality; the destructor drops those two connections.
 */
#include "masterdata/karvonels_form.h"

#include "db/db_value.h"
#include "framework/forms/application.h"
#include "framework/lists/field_binder.h"
#include "framework/settings/settings.h"
#include "masterdata/masterdata_dm.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>

// ---------------------------------------------------------------------------
// TfrmKarvonels

TfrmKarvonels::TfrmKarvonels(QWidget *owner, TMasterDataDM &dm)
    : TfrmPartyList(owner, dm, KarvonelRegister(dm), dm.qKarvonels)
{
    // CanPrint is set before RelayoutToolbar so the rebuilt toolbar follows it, and only admins
    // can print.
    CanPrint = dm.IsAdmin;
    RelayoutToolbar();
}

TfrmPartyEditor *TfrmKarvonels::CreateEditor() { return CreateChildForm<TfrmEditKarvonel>(FDm); }

// ---------------------------------------------------------------------------
// TfrmEditKarvonel

TfrmEditKarvonel::TfrmEditKarvonel(QWidget *owner, TMasterDataDM &dm)
    : TfrmPartyEditor(owner, dm, KarvonelRegister(dm))
{
    qTruckType.setObjectName(QStringLiteral("qTruckType"));
    qTruckType.SetTransaction(&dm.IBTransaction);
    // A one-row lookup of a truck type, reopened with a new parameter by TruckTypeChosen.
    qTruckType.SetSelectSQL(QStringLiteral("select * from TRUCK_TYPES where ID= :TRUCK_TYPE"));

    // Parenting to the box that holds eName places the equipment edit among the editor's own
    // fields.
    eEquipment = new QLineEdit(eName->parentWidget());
    eEquipment->setObjectName(QStringLiteral("eEquipment"));
    AddOwnField(QStringLiteral("Оборудване"), eEquipment);
    Binder->BindEdit(eEquipment, QStringLiteral("EQUIPMENT"));

    // The trucks under their strip, above the other details.
    QWidget *trucks = DetailPanel(kdTrucks);
    grdTrucks = DetailGrid(kdTrucks);
    btnNewTruck = AddButton(kdTrucks);
    btnNewTruck->setObjectName(QStringLiteral("btnNewTruck"));
    btnNewTruck->setToolTip(QStringLiteral("Нов камион"));
    btnDelTruck = DeleteButton(kdTrucks);
    btnDelTruck->setObjectName(QStringLiteral("btnDelTruck"));
    btnDelTruck->setToolTip(QStringLiteral("Изтриване на камион"));
    btnEditTruck = new QToolButton(trucks);
    btnEditTruck->setObjectName(QStringLiteral("btnEditTruck"));
    btnEditTruck->setText(QStringLiteral("..."));
    btnEditTruck->setToolTip(QStringLiteral("Редакция на камион"));
    btnEditTruck->setFocusPolicy(Qt::NoFocus);
    // The edit button goes second in the button row, which is the first item of the trucks panel's
    // layout; if that item is not a box layout, the button stays out of the row.
    if (auto *buttons = qobject_cast<QBoxLayout *>(trucks->layout()->itemAt(0)->layout()))
        buttons->insertWidget(1, btnEditTruck);

    auto *strip = new QWidget(ClientArea());
    strip->setObjectName(QStringLiteral("pnlTrucksStrip"));
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    auto *title = new QLabel(QStringLiteral(" Камиони"), strip);
    title->setAutoFillBackground(true);
    QPalette p = title->palette();
    p.setColor(QPalette::Window, palette().color(QPalette::Mid));
    p.setColor(QPalette::WindowText, palette().color(QPalette::BrightText));
    title->setPalette(p);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    title->setContentsMargins(2, 2, 2, 2);
    stripLayout->addWidget(title);
    trucks->setParent(strip);
    stripLayout->addWidget(trucks, 1);

    // The fields and the other details on top, the trucks below across the
    // whole width (their grid has many columns).
    QWidget *fieldsBox = eName->parentWidget();
    // A widget keeps only one layout, so the old one is deleted before the new outer layout is
    // set. Deleting a layout leaves the fields box and pcDetails alive for the splitter.
    delete ClientArea()->layout();
    auto *split = new QSplitter(Qt::Vertical, ClientArea());
    split->setObjectName(QStringLiteral("TrucksSplitter"));
    split->setChildrenCollapsible(false);
    auto *top = new QWidget(split);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->addWidget(fieldsBox, 0);
    topRow->addWidget(pcDetails, 1);
    pcDetails->setMinimumSize(420, 200);
    split->addWidget(top);
    split->addWidget(strip);
    // With stretch factors 0 and 1, extra height goes to the trucks; non-collapsible children and
    // the minimum sizes keep both parts visible.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    strip->setMinimumHeight(140);
    auto *outer = new QVBoxLayout(ClientArea());
    outer->setContentsMargins(8, 8, 8, 4);
    outer->addWidget(split);

    TDataSet &t = qTrucks();
    // Any change of state, opening, closing, refresh or current row may change whether there is a
    // truck to edit.
    for (auto signal : {&TDataSet::stateChanged, &TDataSet::opened, &TDataSet::closed, &TDataSet::refreshed,
                        &TDataSet::rowChanged})
        connect(&t, signal, this, [this] { UpdateTruckButtons(); });
    // Exceptions are shown through HandleException instead of leaving the Qt slot.
    connect(&t, &TDataSet::fieldChanged, this, [this](TField *field) {
        if (field && field->FieldName() == QLatin1String("TRUCK_TYPE")) {
            try {
                TruckTypeChosen();
            } catch (...) {
                HandleException(std::current_exception());
            }
        }
    });
    const auto guarded = [this](void (TfrmEditKarvonel::*f)()) {
        return [this, f] {
            try {
                (this->*f)();
            } catch (...) {
                HandleException(std::current_exception());
            }
        };
    };
    connect(btnEditTruck, &QToolButton::clicked, this, guarded(&TfrmEditKarvonel::actnEditTruckExecute));
    UpdateTruckButtons();
    cbType->installEventFilter(this);
}

TfrmEditKarvonel::~TfrmEditKarvonel()
{
    // The carrier dataset outlives the editor: nothing of it reaches a half-gone editor.
    disconnect(FNationalityConnection);
    disconnect(FRowConnection);
}

bool TfrmEditKarvonel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cbType && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A printable key without Ctrl or Alt opens the list of an enabled type combo; returning
        // false still passes the key to the combo.
        if (!key->text().trimmed().isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            cbType->isEnabled()) {
            cbType->showPopup();
            return false;
        }
    }
    return TfrmPartyEditor::eventFilter(watched, event);
}

void TfrmEditKarvonel::UpdateTruckButtons()
{
    const TDataSet &t = qTrucks();
    btnEditTruck->setEnabled(t.Active() && !t.IsEmpty());
}

void TfrmEditKarvonel::actnNewTruckExecute() { AddDetailRow(kdTrucks); }

// Does nothing without an open, non-empty truck dataset.
void TfrmEditKarvonel::actnEditTruckExecute()
{
    TDataSet &t = qTrucks();
    if (!t.Active() || t.IsEmpty())
        return;
    if (!t.IsEditing())
        t.Edit();
    grdTrucks->setFocus();
}

void TfrmEditKarvonel::actnDelTruckExecute() { DeleteDetailRow(kdTrucks); }

void TfrmEditKarvonel::FirstShow()
{
    TfrmPartyEditor::FirstShow();
    // With a null DataSet no connections are made and only the first NationalityChanged runs; the
    // handles are kept for the destructor.
    if (TDataSet *ds = DataSet()) {
        FNationalityConnection = connect(ds, &TDataSet::fieldChanged, this, [this](TField *field) {
            if (field && field->FieldName() == Register().NationalityField) {
                try {
                    NationalityChanged();
                } catch (...) {
                    HandleException(std::current_exception());
                }
            }
        });
        FRowConnection = connect(ds, &TDataSet::rowChanged, this, [this] {
            try {
                NationalityChanged();
            } catch (...) {
                HandleException(std::current_exception());
            }
        });
    }
    NationalityChanged();
}

void TfrmEditKarvonel::NationalityChanged()
{
    TDataSet &t = qTrucks();
    // A truck row being edited is posted first; if posting is refused, nothing changes, so the
    // close below cannot lose the row.
    if (t.IsEditing() && !PostDetailRow(kdTrucks))
        return;  // the refused row stays as typed
    // Nationality 1 picks the NAME column of the truck types; any other value, or null, picks
    // NAME_ENG.
    const QVariant nationality = DataSet() ? DataSet()->FieldValue(Register().NationalityField) : QVariant();
    const QString name =
        !db::isNull(nationality) && nationality.toInt() == 1 ? QStringLiteral("NAME") : QStringLiteral("NAME_ENG");
    const int column = grdTrucks->FindColumn(QStringLiteral("TRUCK_TYPE"));
    const bool wasOpen = t.Active();
    // The trucks are closed while the lookup changes and reopened only if they were open;
    // ColumnsChanged runs only when the field differs.
    t.Close();
    if (column >= 0 && grdTrucks->Column(column).ListField != name) {
        grdTrucks->Column(column).ListField = name;
        grdTrucks->ColumnsChanged();
    }
    if (wasOpen)
        t.Open();
}

void TfrmEditKarvonel::TruckTypeChosen()
{
    TDataSet &t = qTrucks();
    // Only a new row takes its type's values; a stored row keeps its own.
    if (t.State() != TDataSetState::Insert)
        return;
    // A cleared type does nothing; otherwise the lookup is requeried for that type and its
    // defaults are copied into the new row.
    const QVariant type = t.FieldValue(QStringLiteral("TRUCK_TYPE"));
    if (db::isNull(type))
        return;
    qTruckType.Close();
    qTruckType.ParamByName(QStringLiteral("TRUCK_TYPE")).Value = type;
    qTruckType.Open();
    CopyTruckTypeDefaults(t, qTruckType);
}

// ---------------------------------------------------------------------------

bool PickKarvonel(TfrmBaseForm *owner, TMasterDataDM &dm, const QString &caption, QVariant &key,
                  const std::function<bool(TfrmKarvonels *)> &exec)
{
    // The factory creates a TfrmKarvonels, so the static_cast in exec's wrapper holds; without
    // exec, an empty function is passed on.
    return PickParty(
        KarvonelRegister(dm).ListName, [&]() -> TfrmPartyList * { return owner->CreateChildForm<TfrmKarvonels>(dm); },
        caption, key, exec ? [&](TfrmPartyList *list) { return exec(static_cast<TfrmKarvonels *>(list)); }
                           : std::function<bool(TfrmPartyList *)>());
}
