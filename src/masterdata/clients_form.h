#pragma once
// "Картотека Клиенти": the client register on the party list and editor,
// with what is the client's own: the cargo memo, the activities with the
// cities of each activity's country, and only ordinary bank accounts in the
// editor. PickClient is the list as a picker for the document screens.

#include "masterdata/party_forms.h"

class TfrmEditClient;

class TfrmClients : public TfrmPartyList
{
    Q_OBJECT
public:
    // Over the data module's clients (qClients); printing for administrators.
    TfrmClients(QWidget *owner, TMasterDataDM &dm);

protected:
    TfrmPartyEditor *CreateEditor() override;
};

class TfrmEditClient : public TfrmPartyEditor
{
    Q_OBJECT
public:
    TfrmEditClient(QWidget *owner, TMasterDataDM &dm);

    // The cities of the current activity's country.
    TDataSet qActivityCities;
    QPlainTextEdit *mmoCargo = nullptr;  // "Товари"
    TDataSet &qActivities() const { return *Detail(0); }

    // Re-reads qActivityCities for the current activity's country.
    void ActivityCountryChanged();

protected:
    void FirstShow() override;

private:
    QVariant FActivityCitiesCountry;
};

// The client list as a picker: the current client's key in and the chosen
// one out (key is changed only when a client was picked). Answers whether a
// client was picked. Nothing addressed to "CLIENTS" stays behind.
// exec replaces the modal show (tests answer it); null: exec().
bool PickClient(TfrmBaseForm *owner, TMasterDataDM &dm, const QString &caption, QVariant &key,
                const std::function<bool(TfrmClients *)> &exec = nullptr);
