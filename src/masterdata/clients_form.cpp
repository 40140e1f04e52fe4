/*
 * Specialises the shared party list and editor for clients. The editor adds a cargo memo bound to
 * CARGO. It also keeps qActivityCities, the city choices of the activity grid's CITY column,
 * filtered by the current activity's country. Changes to the activity row, its opening, or a
 * change to COUNTRY re-read that list through ActivityCountryChanged. FActivityCitiesCountry
 * remembers which country the list was last read for. PickClient runs the client list as a picker
 * through PickParty.
 */
#include "masterdata/clients_form.h"

#include "db/db_value.h"
#include "framework/forms/application.h"
#include "framework/forms/globalvalues.h"
#include "framework/lists/field_binder.h"
#include "framework/settings/settings.h"
#include "masterdata/masterdata_dm.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// ---------------------------------------------------------------------------
// TfrmClients

TfrmClients::TfrmClients(QWidget *owner, TMasterDataDM &dm)
    : TfrmPartyList(owner, dm, ClientRegister(dm), dm.qClients)
{
    // CanPrint is set after the base constructor, so the toolbar is laid out again to match it.
    CanPrint = dm.IsAdmin;
    RelayoutToolbar();
}

TfrmPartyEditor *TfrmClients::CreateEditor() { return CreateChildForm<TfrmEditClient>(FDm); }

// ---------------------------------------------------------------------------
// TfrmEditClient

TfrmEditClient::TfrmEditClient(QWidget *owner, TMasterDataDM &dm)
    : TfrmPartyEditor(owner, dm, ClientRegister(dm))
{
    qActivityCities.setObjectName(QStringLiteral("qActivityCities"));
    qActivityCities.SetTransaction(&dm.IBTransaction);
    qActivityCities.SetSelectSQL(QStringLiteral("select ID,COUNTRY_ID, NAME from CITIES\nwhere\nCOUNTRY_ID = :COUNTRY order by NAME"));

    // The memo joins the parent of eName, the editor's own field area.
    mmoCargo = new QPlainTextEdit(eName->parentWidget());
    mmoCargo->setObjectName(QStringLiteral("mmoCargo"));
    mmoCargo->setFixedHeight(48);
    AddOwnField(QStringLiteral("Товари"), mmoCargo);
    Binder->BindMemo(mmoCargo, QStringLiteral("CARGO"));

    // The activity's city is chosen among the cities of its country.
    TDataGrid *grid = DetailGrid(0);
    const int city = grid->FindColumn(QStringLiteral("CITY"));
    if (city >= 0) {
        // The column gets the filtered cities as its choices. ColumnsChanged applies the change
        // only when the grid has a CITY column.
        grid->Column(city).ChoiceSource = &qActivityCities;
        grid->ColumnsChanged();
    }
    TDataSet &activities = qActivities();
    connect(&activities, &TDataSet::rowChanged, this, [this] { ActivityCountryChanged(); });
    connect(&activities, &TDataSet::opened, this, [this] { ActivityCountryChanged(); });
    connect(&activities, &TDataSet::fieldChanged, this, [this](TField *field) {
        if (field && field->FieldName() == QLatin1String("COUNTRY")) {
            // The city goes only when the country really changed.
            const QVariant country = field->Value();
            // Null and null count as the same country, and so do equal integer values. For
            // example, changing 5 to 7 clears the city, while 5 to 5 keeps it.
            if (!(db::isNull(country) ? db::isNull(FActivityCitiesCountry)
                                      : (!db::isNull(FActivityCitiesCountry) &&
                                         country.toInt() == FActivityCitiesCountry.toInt()))) {
                TField &cityField = qActivities().FieldByName(QStringLiteral("CITY"));
                if (!cityField.IsNull())
                    cityField.Clear();
            }
            // The list is re-read in either case. This also records the new country in
            // FActivityCitiesCountry.
            ActivityCountryChanged();
        }
    });
    // A city added through the editor shows in the activity's list.
    auto previous = qCities.AfterPost;
    qCities.AfterPost = [this, previous](TDataSet &ds) {
        if (previous)
            previous(ds);
        if (qActivityCities.Active())
            FDm.RefreshDataSet(qActivityCities, QStringLiteral("ID"));
    };
}

void TfrmEditClient::FirstShow()
{
    TfrmPartyEditor::FirstShow();
    ActivityCountryChanged();
}

void TfrmEditClient::ActivityCountryChanged()
{
    TDataSet &activities = qActivities();
    // With no open activity or no rows, the country is null.
    const QVariant country = activities.Active() && !activities.IsEmpty()
                                 ? activities.FieldValue(QStringLiteral("COUNTRY"))
                                 : QVariant();
    FActivityCitiesCountry = country;
    try {
        // A null country is passed as -1, not as a null parameter. A failure is reported here
        // instead of being passed to the caller.
        FDm.SetParamAndReopen(qActivityCities, QStringLiteral("COUNTRY"),
                              db::isNull(country) ? QVariant(-1) : country, QStringLiteral("ID"));
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// ---------------------------------------------------------------------------

bool PickClient(TfrmBaseForm *owner, TMasterDataDM &dm, const QString &caption, QVariant &key,
                const std::function<bool(TfrmClients *)> &exec)
{
    // The factory always creates a TfrmClients, which is why the static_cast in the exec adapter
    // holds. A null exec becomes an empty function for PickParty.
    return PickParty(
        ClientRegister(dm).ListName, [&]() -> TfrmPartyList * { return owner->CreateChildForm<TfrmClients>(dm); },
        caption, key, exec ? [&](TfrmPartyList *list) { return exec(static_cast<TfrmClients *>(list)); }
                           : std::function<bool(TfrmPartyList *)>());
}
