#pragma once
// "Картотека Превозвачи": the carrier register on the party list and editor,
// with what is the carrier's own: the equipment, the trucks (their type's
// name in the carrier's language, a new truck taking its type's sizes), and
// every bank account, VAT accounts included. PickKarvonel is the list as a
// picker for the request screens.

#include "masterdata/party_forms.h"

class TfrmEditKarvonel;

class TfrmKarvonels : public TfrmPartyList
{
    Q_OBJECT
public:
    // Over the data module's carriers (qKarvonels); printing for administrators.
    TfrmKarvonels(QWidget *owner, TMasterDataDM &dm);

protected:
    TfrmPartyEditor *CreateEditor() override;
};

class TfrmEditKarvonel : public TfrmPartyEditor
{
    Q_OBJECT
public:
    TfrmEditKarvonel(QWidget *owner, TMasterDataDM &dm);
    ~TfrmEditKarvonel() override;

    // The type of the truck row whose type was chosen.
    TDataSet qTruckType;
    TDataSet &qTrucks() const { return *Detail(kdTrucks); }

    QLineEdit *eEquipment = nullptr;  // "Оборудване"
    TDataGrid *grdTrucks = nullptr;
    QToolButton *btnNewTruck = nullptr, *btnEditTruck = nullptr, *btnDelTruck = nullptr;

    // The truck buttons (what they run; tests call them).
    void actnNewTruckExecute();
    void actnEditTruckExecute();
    void actnDelTruckExecute();
    // A change of record or of the nationality: the pending truck row is
    // posted and the trucks are read again with their type's name in the
    // carrier's language (NAME for a Bulgarian carrier, NAME_ENG otherwise).
    void NationalityChanged();
    // The type of the current truck row was chosen: a row being inserted
    // takes the type's sizes, CEMT and EU class where the type defines them.
    void TruckTypeChosen();

protected:
    void FirstShow() override;
    // The kind of business drops its list down as soon as a key is typed in it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateTruckButtons();
    QMetaObject::Connection FNationalityConnection, FRowConnection;
};

// The carrier list as a picker: the current carrier's key in and the chosen
// one out (key is changed only when a carrier was picked). Answers whether a
// carrier was picked. Nothing addressed to "KARVONELS" stays behind.
// exec replaces the modal show (tests answer it); null: exec().
bool PickKarvonel(TfrmBaseForm *owner, TMasterDataDM &dm, const QString &caption, QVariant &key,
                  const std::function<bool(TfrmKarvonels *)> &exec = nullptr);
