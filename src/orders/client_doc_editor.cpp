/*
 * Editor of one client document, a confirmation or, with isContract, a contract. It works on the
 * data module's document row (DataSet()/Doc()), one prime cargo row in qLoads, and the client's
 * contact persons. FormShow runs once, on the first show with a dataset: it puts the row into
 * edit, gives a new document its key and number, opens the cargo row and connects the row's change
 * signals to DataSourceDataChange, which reloads the client lists, imports contacts, picks the
 * language and repaints the status. Saving runs Validate, then Prepare through PostDetails, then
 * SaveDocumentInUnit; copy, preview and e-mail save first. Closing removes a document whose key
 * was taken but never stored. Every action runs under Guard.
 */
#include "orders/client_doc_editor.h"

#include "framework/data/basedm.h"
#include "framework/data/dbtransaction.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/globalvalues.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/business_utils.h"
#include "framework/text/clock.h"
#include "framework/text/format.h"
#include "framework/text/formats.h"
#include "masterdata/clients_form.h"
#include "masterdata/masterdata_dm.h"
#include "masterdata/shared_ops.h"
#include "orders/client_doc_rules.h"
#include "orders/document_editing.h"
#include "orders/edit_query_form.h"
#include "orders/freight_box.h"
#include "orders/load_block.h"
#include "orders/load_rules.h"
#include "orders/party_snapshot.h"
#include "orders/request_dataset.h"
#include "reports/documents/dm_report.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace requests;

namespace {

// Treats both an invalid QVariant and a typed null as NULL; text then gives an empty string for
// either.
bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }
QString text(const QVariant &v) { return isNull(v) ? QString() : v.toString(); }

// Runs a step and passes any exception to HandleException, so nothing thrown by a handler escapes
// the Qt slot that called it.
void Guard(const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QComboBox *textCombo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    // NoInsert leaves typed text as the edit text and keeps it out of the list, whose items come
    // only from the stored contact data.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

TLookupComboBox *lookup(QWidget *parent, const char *name, TDataSet *list, const QString &fields)
{
    auto *c = new TLookupComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->SetListSource(list);
    c->SetListFields(fields);
    return c;
}

const QString InvalidDealNoText = QStringLiteral("Невалиден номер на сделка!");
// Passed to ContactPersonExit together with qClientContactors, whose insert statement takes an
// explicit ID.
constexpr int ClientContactorCounter = 44;

}  // namespace

// ---------------------------------------------------------------------------
// Construction

TfrmEditClientDoc::TfrmEditClientDoc(QWidget *owner, TMasterDataDM &dm, bool isContract)
    : TfrmBaseDBEditForm(owner), IsContract(isContract), FDm(dm)
{
    // A document page scrolls: the window is sized by the user, not by it.
    SetBorderStyle(TBorderStyle::Sizeable);
    resize(980, 760);
    // Starts with the domestic vocabulary; SwitchLanguage replaces it once the document's client
    // is known.
    FVocabulary = RequestVocabulary(false);
    // The datasets are set up before the controls because BuildControls binds cbContactPerson to
    // qClientContactors and the load block to qLoads.
    SetupDataSets();
    BuildControls();
}

TfrmEditClientDoc::~TfrmEditClientDoc()
{
    // Disconnecting first keeps the dataset's signals from reaching this form while it is being
    // destroyed. GiveBackNumberText then gives CONF_NO its list formatting back.
    disconnect(FChangeConnection);
    disconnect(FRowConnection);
    GiveBackNumberText();
}

void TfrmEditClientDoc::GiveBackNumberText()
{
    // Restores the handler only when FormShow took it and a dataset is still attached. Clearing
    // the flag makes the calls from CloseQuery and from the destructor restore it at most once.
    if (FNumberTextTaken && DataSet())
        DataSet()->FieldByName(QStringLiteral("CONF_NO")).OnGetText = FListNumberText;
    FNumberTextTaken = false;
}

void TfrmEditClientDoc::SetupDataSets()
{
    qLoads.setParent(this);
    qClientContactors.setParent(this);
    qLoads.setObjectName(QStringLiteral("qLoads"));
    // A contract reads only its own prime cargo rows. A confirmation also admits the row whose ID
    // is :PRIME_CARGO when :NEWPRIME is 1.
    SetupCargoRowsDataSet(qLoads, FDm,
                          IsContract ? QStringLiteral("select * from RFQ_LOADS where (RFQ_ADDRESS_ID = :RFQ and PRIME=1) "
                                                      "Order by LOAD_NUMBER")
                                     : QStringLiteral("select * from RFQ_LOADS where (RFQ_ADDRESS_ID = :RFQ and PRIME=1) "
                                                      "or (1=:NEWPRIME and ID=:PRIME_CARGO)  Order by LOAD_NUMBER"));
    // These hooks give a new cargo row its key and defaults, and before each post copy the row's
    // route and deadline into the document.
    qLoads.AfterInsert = [this](TDataSet &ds) { CargoAfterInsert(ds); };
    qLoads.BeforePost = [this](TDataSet &ds) { CargoBeforePost(ds); };

    qClientContactors.setObjectName(QStringLiteral("qClientContactors"));
    qClientContactors.SetTransaction(&FDm.IBTransaction);
    qClientContactors.SetSelectSQL(
        QStringLiteral("select * from CLIENT_CONTACTORS where CLIENT_ID = :CLIENT order by PERSON"));
    // Only insert and refresh statements are set: contact persons are added from this form but
    // never changed or deleted through it.
    qClientContactors.SetInsertSQL(
        QStringLiteral("insert into CLIENT_CONTACTORS (ID, CLIENT_ID, PERSON) values (:ID, :CLIENT_ID, :PERSON)"));
    qClientContactors.SetRefreshSQL(QStringLiteral("select * from CLIENT_CONTACTORS where ID = :ID"));
}

QAction *TfrmEditClientDoc::MakeAction(const char *name, const QString &caption, const QString &hint,
                                       std::function<void()> run)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint.isEmpty() ? caption : hint);
    // run is captured by value, so the action's lambda stays valid after MakeAction returns; every
    // trigger goes through Guard.
    connect(a, &QAction::triggered, this, [run] { Guard(run); });
    return a;
}

QToolButton *TfrmEditClientDoc::AddActionButton(QAction *action)
{
    auto *b = new QToolButton(pnlActions);
    // The button takes the action's name with its four-letter prefix replaced, e.g. actnPreview
    // becomes btnPreview.
    b->setObjectName(QStringLiteral("btn") + action->objectName().mid(4));
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *layout = static_cast<QHBoxLayout *>(pnlActions->layout());
    // The stretch is the bar's last item. Inserting just before it lines the buttons up on the
    // left in the order they are added, with the stretch on their right.
    layout->insertWidget(layout->count() - 1, b);
    return b;
}

void TfrmEditClientDoc::BuildControls()
{
    auto *outer = new QVBoxLayout(ClientArea());
    outer->setContentsMargins(0, 0, 0, 0);

    actnPreview = MakeAction("actnPreview", QStringLiteral("Преглед"), QString(), [this] { actnPreviewExecute(); });
    actnCopy = MakeAction("actnCopy", QStringLiteral("Копие"), QString(), [this] { btnSaveDifferentClick(); });
    actnEmail = MakeAction("actnEmail", QStringLiteral("E-mail"), QString(), [this] { actnEmailExecute(); });
    actnImportContactInfo = MakeAction("actnImportContactInfo", QStringLiteral("Контакти"),
                                       QStringLiteral("Зареди контакти от картотеката"),
                                       [this] { actnImportContactInfoExecute(); });
    actnSaveClient = MakeAction("actnSaveClient", QStringLiteral("Запис"),
                                QStringLiteral("Записва данните за клиента в картотеката"),
                                [this] { actnSaveClientExecute(); });

    // The top panel: number, date, status.
    pnlTop = new QWidget(ClientArea());
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto *top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(6, 6, 6, 2);
    eConfNo = edit(pnlTop, "eConfNo");
    eConfNo->setToolTip(IsContract ? QStringLiteral("Номер на договор") : QStringLiteral("Номер на потвърждение"));
    eConfNo->setMaximumWidth(100);
    // At most nine digits, so the number always fits the int that Validate reads with AsInteger
    // (999999999 < 2^31).
    eConfNo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), eConfNo));
    eConfDate = new TDateEdit(pnlTop);
    eConfDate->setObjectName(QStringLiteral("eConfDate"));
    lblStatus = new QLabel(pnlTop);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    chkSent = new QCheckBox(QStringLiteral("Изпратено на клиента"), pnlTop);
    chkSent->setObjectName(QStringLiteral("chkSent"));
    // The box stays disabled until FormShow learns whether the current user is an administrator.
    chkSent->setEnabled(false);
    top->addWidget(new QLabel(IsContract ? QStringLiteral("Договор №") : QStringLiteral("Потвърждение №"), pnlTop));
    top->addWidget(eConfNo);
    top->addWidget(new QLabel(QStringLiteral("Дата"), pnlTop));
    top->addWidget(eConfDate);
    top->addStretch(1);
    top->addWidget(lblStatus);
    top->addWidget(chkSent);
    outer->addWidget(pnlTop);

    pnlActions = new QWidget(ClientArea());
    pnlActions->setObjectName(QStringLiteral("pnlActions"));
    auto *bar = new QHBoxLayout(pnlActions);
    bar->setContentsMargins(6, 0, 6, 0);
    bar->addStretch();
    for (QAction *a : {actnPreview, actnCopy, actnEmail})
        AddActionButton(a);
    outer->addWidget(pnlActions);

    sbDocument = new QScrollArea(ClientArea());
    sbDocument->setObjectName(QStringLiteral("sbDocument"));
    sbDocument->setWidgetResizable(true);
    pnlDocument = new QWidget;
    pnlDocument->setObjectName(QStringLiteral("pnlDocument"));
    sbDocument->setWidget(pnlDocument);
    FBody = new QVBoxLayout(pnlDocument);
    outer->addWidget(sbDocument, 1);

    // The client as printed.
    auto *client = new QGroupBox(QStringLiteral("ТОВАРОДАТЕЛ"), pnlDocument);
    client->setObjectName(QStringLiteral("gbClient"));
    auto *cg = new QGridLayout(client);
    cbClient = lookup(client, "cbClient", &FDm.qClients, QStringLiteral("NAME"));
    cbClient->AutoDropDown = true;
    btnClients = new QToolButton(client);
    btnClients->setObjectName(QStringLiteral("btnClients"));
    btnClients->setText(QStringLiteral("..."));
    btnClients->setToolTip(QStringLiteral("Картотека клиенти"));
    connect(btnClients, &QToolButton::clicked, this, [this] { Guard([this] { btnClientsClick(); }); });
    cbContactPerson = lookup(client, "cbContactPerson", &qClientContactors, QStringLiteral("PERSON"));
    cbContactPerson->TextAllowed = true;
    eVatNo = edit(client, "eVatNo");
    eAddr = edit(client, "eAddr");
    eAddr2 = edit(client, "eAddr2");
    cbPhone = textCombo(client, "cbPhone");
    cbFax = textCombo(client, "cbFax");
    cbEmail = textCombo(client, "cbEmail");
    auto *clientRow = new QHBoxLayout;
    clientRow->addWidget(cbClient, 1);
    clientRow->addWidget(btnClients);
    for (QAction *a : {actnImportContactInfo, actnSaveClient}) {
        auto *b = new QToolButton(client);
        b->setObjectName(QStringLiteral("btn") + a->objectName().mid(4));
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        clientRow->addWidget(b);
    }
    orders::LayPartnerFields(*cg, *client, QStringLiteral("Клиент"), clientRow,
                             {cbContactPerson, eVatNo, eAddr, eAddr2, cbPhone, cbFax, cbEmail});
    FBody->addWidget(client);

    // The vehicle as promised.
    auto *truck = new QGroupBox(QStringLiteral("ПРЕВОЗНО СРЕДСТВО"), pnlDocument);
    truck->setObjectName(QStringLiteral("gbTruck"));
    auto *tg = new QGridLayout(truck);
    cbTruckType = lookup(truck, "cbTruckType", &FDm.qTruckTypes, QStringLiteral("NAME"));
    eTruckRegistration = edit(truck, "eTruckRegistration");
    eTrailerRegistration = edit(truck, "eTrailerRegistration");
    cbTransportType = textCombo(truck, "cbTransportType");
    mTruckEquipment = new QPlainTextEdit(truck);
    mTruckEquipment->setObjectName(QStringLiteral("mTruckEquipment"));
    mTruckEquipment->setTabChangesFocus(true);
    mTruckEquipment->setFixedHeight(40);
    mTruckEquipment->setToolTip(QStringLiteral("Допълнително описание"));
    tg->addWidget(new QLabel(QStringLiteral("Камион вид"), truck), 0, 0);
    tg->addWidget(cbTruckType, 0, 1);
    tg->addWidget(new QLabel(QStringLiteral("Влекач №"), truck), 1, 0);
    tg->addWidget(eTruckRegistration, 1, 1);
    tg->addWidget(new QLabel(QStringLiteral("Ремарке №"), truck), 1, 2);
    tg->addWidget(eTrailerRegistration, 1, 3);
    tg->addWidget(new QLabel(QStringLiteral("Тип транспорт"), truck), 2, 0);
    tg->addWidget(cbTransportType, 2, 1);
    tg->addWidget(mTruckEquipment, 2, 2, 1, 2);
    tg->setColumnStretch(1, 1);
    tg->setColumnStretch(3, 1);
    FBody->addWidget(truck);

    // The cargo row in the request editor's load block.
    CargoBlock = new TLoadBlock(FDm, qLoads, pnlDocument);
    CargoBlock->setObjectName(QStringLiteral("CargoBlock"));
    FBody->addWidget(CargoBlock);

    // The box gets a function that returns DataSet() rather than the dataset itself, because
    // DataSet() can still be null at construction; FormShow and showEvent check for that.
    Freight = new TFreightBox(FDm, *Binder, [this] { return DataSet(); }, QStringLiteral("CONF_DATE"), pnlDocument);
    FBody->addWidget(Freight);

    Binder->BindEdit(eConfNo, QStringLiteral("CONF_NO"));
    Binder->BindDateEdit(eConfDate, QStringLiteral("CONF_DATE"));
    Binder->BindCheckBox(chkSent, QStringLiteral("CL_SEND_CONFIRM"));
    Binder->BindLookup(cbClient, QStringLiteral("CLIENT_ID"));
    Binder->BindLookup(cbContactPerson, QStringLiteral("CLIENT_CONTACTOR_ID"));
    Binder->BindEdit(eVatNo, QStringLiteral("CLIENT_VAT_NO"));
    Binder->BindEdit(eAddr, QStringLiteral("CLIENT_ADDR"));
    Binder->BindEdit(eAddr2, QStringLiteral("CLIENT_ADDR2"));
    Binder->BindTextComboBox(cbPhone, QStringLiteral("CLIENT_PHONE"));
    Binder->BindTextComboBox(cbFax, QStringLiteral("CLIENT_FAX"));
    Binder->BindTextComboBox(cbEmail, QStringLiteral("CLIENT_EMAIL"));
    Binder->BindLookup(cbTruckType, QStringLiteral("TRUCK_TYPE_ID"));
    Binder->BindEdit(eTruckRegistration, QStringLiteral("TRUCK_REGISTRATION"));
    Binder->BindEdit(eTrailerRegistration, QStringLiteral("TRAILER_REGISTRATION"));
    Binder->BindTextComboBox(cbTransportType, QStringLiteral("TRANSPORT_TYPE"));
    Binder->BindMemo(mTruckEquipment, QStringLiteral("TRUCK_EQUIPMENT"));

    // A client or contact name typed in the lookup is resolved when editing finishes, through the
    // Exit handlers, under Guard.
    connect(cbClient, &TLookupComboBox::editingFinished, this, [this] { Guard([this] { cbClientExit(); }); });
    connect(cbContactPerson, &TLookupComboBox::editingFinished, this,
            [this] { Guard([this] { cbContactPersonExit(); }); });
    btnOk->setText(QStringLiteral("Запис"));
}

// ---------------------------------------------------------------------------
// Opening and data change

void TfrmEditClientDoc::showEvent(QShowEvent *event)
{
    // FormShow runs before the base class's showEvent, only while it has not run and only once a
    // dataset is attached.
    if (!FShown && DataSet())
        Guard([this] { FormShow(); });
    TfrmBaseDBEditForm::showEvent(event);
}

// RFQ, set to the document key, is the only cargo-query parameter this method sets.
void TfrmEditClientDoc::SetCargoParams() { qLoads.ParamByName(QStringLiteral("RFQ")).SetValue(FDocId); }

void TfrmEditClientDoc::FormShow()
{
    if (FShown || !DataSet())
        return;
    FShown = true;
    TDataSet &q = Doc();
    const users::TUserInfo user = FDm.GetUserInfo(FDm.CurrentUserId);
    // Only user type "1" counts as an administrator; it decides the Sent box and, through
    // IsLocked, the locks.
    FIsAdmin = user.UserType == QStringLiteral("1");
    chkSent->setEnabled(FIsAdmin);
    // The required fields' names in the messages.
    for (auto [name, label] : {std::pair{"CONF_NO", "№"}, std::pair{"CONF_DATE", "Дата"},
                               std::pair{"CLIENT_ID", "Клиент"}})
        q.FieldByName(QString::fromLatin1(name)).DisplayLabel = QString::fromUtf8(label);
    // The number box shows the bare number (the list shows it with "П-" / "Д-").
    TField &number = q.FieldByName(QStringLiteral("CONF_NO"));
    // Keeps the list's OnGetText handler and clears it, so the bound edit shows and writes the
    // bare number; LoadControls runs after the clear for that reason, and GiveBackNumberText puts
    // the handler back.
    FListNumberText = number.OnGetText;
    number.OnGetText = nullptr;
    FNumberTextTaken = true;
    Binder->LoadControls();

    // The document row stays in edit for as long as the form is open: SaveFirst, the copy and
    // ReReadDocument each put it back into edit.
    if (!q.IsEditing())
        q.Edit();
    const bool isNew = q.FieldByName(QStringLiteral("ID")).IsNull();
    if (isNew) {
        // A new document draws its key now, not when it is posted, so its cargo row
        // (RFQ_ADDRESS_ID) can point at it before the document is stored. CanCloseEditor purges
        // whatever was written under a key that never reached RFQ_CONFIRM.
        FDocId = FDm.GetCounterValue(RequestCounter);
        q.FieldByName(QStringLiteral("CONF_NO")).SetValue(orders::NextConfNo(FDm, IsContract));
        if (q.FieldByName(QStringLiteral("CONF_DATE")).IsNull())
            q.FieldByName(QStringLiteral("CONF_DATE")).SetValue(Clock::today());
        q.FieldByName(QStringLiteral("RFQ_CREATOR_ID")).SetValue(FDm.CurrentUserId);
        q.FieldByName(QStringLiteral("IS_DISABLED")).SetValue(0);
        q.FieldByName(QStringLiteral("IS_CONTRACT")).SetValue(IsContract ? 1 : 0);
        q.FieldByName(QStringLiteral("STATUS")).SetValue(0);
        OpenNewDocument();
        eConfNo->setFocus();
    } else {
        FDocId = q.FieldByName(QStringLiteral("ID")).AsInteger();
    }
    if (q.FieldByName(QStringLiteral("WITH_VAT")).IsNull())
        q.FieldByName(QStringLiteral("WITH_VAT")).SetValue(0);

    qLoads.Close();
    SetCargoParams();
    qLoads.Open();
    // A new document whose query finds no cargo row gets an empty one appended, which
    // CargoAfterInsert fills, but only when WantsFirstCargoRow allows it.
    if (isNew && WantsFirstCargoRow() && qLoads.IsEmpty())
        qLoads.Append();

    // FLastClient is set before the first refresh and before the signals are connected. That load
    // therefore fills the lists without importing contacts, and only a later change of the client
    // is compared against it.
    FLastClient = q.FieldValue(QStringLiteral("CLIENT_ID"));
    DataSourceDataChange(nullptr);
    FChangeConnection = connect(&q, &TDataSet::fieldChanged, this, [this](TField *f) {
        Guard([this, f] { DataSourceDataChange(f); });
    });
    // Both connections are kept so that CloseQuery and the destructor can cut them.
    FRowConnection = connect(&q, &TDataSet::rowChanged, this, [this] { Guard([this] { DataSourceDataChange(nullptr); }); });
    sbDocument->ensureVisible(0, 0);
    // The e-mail action is enabled only when an e-mail sender is installed.
    actnEmail->setEnabled(bool(RequestEmailSender()));
    ApplyLocks();
}

void TfrmEditClientDoc::DataSourceDataChange(TField *field)
{
    if (!DataSet() || !Doc().Active())
        return;
    const QString name = field ? field->FieldName() : QString();
    // A null field stands for a new row or the first load, and refreshes everything. Contacts are
    // imported only on a real field change to a different, non-null client.
    if (!field || name == QStringLiteral("CLIENT_ID")) {
        ReopenClientLists();
        const QVariant client = Doc().FieldValue(QStringLiteral("CLIENT_ID"));
        if (field && client != FLastClient && !isNull(client))
            ImportContacts();
        FLastClient = client;
        SwitchLanguage();
    }
    if (!field)
        Freight->DocumentLoaded();
    else if (name == QStringLiteral("CONF_DATE"))
        Freight->DocumentDateChanged(eConfDate, [this] { return orders::ClientDocHasEntries(FDm, FDocId); });
    if (!field || name == QStringLiteral("STATUS"))
        RefreshStatus();
    actnImportContactInfo->setEnabled(!isNull(Doc().FieldValue(QStringLiteral("CLIENT_ID"))));
    actnSaveClient->setEnabled(actnImportContactInfo->isEnabled());
    if (!field || name == QStringLiteral("STATUS") || name == QStringLiteral("DEAL_NO") ||
        name == QStringLiteral("IS_DISABLED"))
        UpdateOwnActions();
}

void TfrmEditClientDoc::ReopenClientLists()
{
    const QVariant client = Doc().FieldValue(QStringLiteral("CLIENT_ID"));
    // Without a client the key 0 reopens an empty contact-person list and leaves the three combo
    // lists empty.
    const int id = isNull(client) ? 0 : client.toInt();
    FDm.SetParamAndReopen(qClientContactors, QStringLiteral("CLIENT"), id, QStringLiteral("ID"));
    cbContactPerson->SetKeyValue(Doc().FieldValue(QStringLiteral("CLIENT_CONTACTOR_ID")));
    struct Box {
        QComboBox *box;
        int kind;
    };
    // Kinds 1, 4 and 7 fill phone, fax and e-mail; for kind 1 ClientContactList also takes kinds
    // 2, 3 and 6.
    for (const Box &b : {Box{cbPhone, 1}, Box{cbFax, 4}, Box{cbEmail, 7}}) {
        QStringList values;
        if (id)
            ClientContactList(FDm, id, b.kind, values);
        // The shown text is saved and put back because clear() would empty the editable combo. The
        // blocker keeps the clear and refill from reaching the combo's listeners as edits.
        const QString shown = b.box->currentText();
        const QSignalBlocker block(b.box);
        b.box->clear();
        b.box->addItems(values);
        b.box->setEditText(shown);
    }
}

void TfrmEditClientDoc::SwitchLanguage()
{
    const QVariant client = Doc().FieldValue(QStringLiteral("CLIENT_ID"));
    // Foreign only when the client's CLIENT_BGINT_TYPE reads "2". No client, a NULL or any other
    // value gives the domestic vocabulary.
    const bool foreign =
        !isNull(client) &&
        text(FDm.QueryValue(QStringLiteral("select CLIENT_BGINT_TYPE from CLIENTS where ID = %1").arg(client.toInt()))) ==
            QStringLiteral("2");
    FVocabulary = RequestVocabulary(foreign);
    {
        const QString shown = cbTransportType->currentText();
        const QSignalBlocker block(cbTransportType);
        cbTransportType->clear();
        cbTransportType->addItems(FVocabulary.transportTypes);
        cbTransportType->setEditText(shown);
    }
    Freight->SetDayKinds(FVocabulary.dayKinds);
    cbTruckType->SetListFields(FVocabulary.truckTypeField);
    // The key is set again after the list field changes, so the combo shows the truck type's name
    // from the field of the new language.
    cbTruckType->SetKeyValue(Doc().FieldValue(QStringLiteral("TRUCK_TYPE_ID")));
    CargoBlock->SetForeign(FVocabulary.foreign);
}

void TfrmEditClientDoc::RefreshStatus()
{
    const QVariant status = Doc().FieldValue(QStringLiteral("STATUS"));
    const int s = isNull(status) ? 0 : status.toInt();
    const QString shown = IsContract ? orders::ContractStatusText(s) : RequestStatusText(s);
    lblStatus->setText(QStringLiteral("СТАТУС: ") + shown);
    // The colour is written as six hex digits padded with zeros: a value of 255 gives "#0000ff".
    lblStatus->setStyleSheet(QStringLiteral("QLabel { color: #%1; font-weight: bold; }")
                                 .arg(RequestStatusColor(s), 6, 16, QChar('0')));
}

// ---------------------------------------------------------------------------
// The cargo row

void TfrmEditClientDoc::CargoAfterInsert(TDataSet &ds)
{
    // Each cargo row gets its own key from LoadCounter. RFQ_ID 0 means no request yet, which the
    // invoice refresh skips because it takes only RFQ_ID > 0.
    ds.FieldByName(QStringLiteral("ID")).SetValue(FDm.GetCounterValue(LoadCounter));
    ds.FieldByName(QStringLiteral("RFQ_ADDRESS_ID")).SetValue(FDocId);
    ds.FieldByName(QStringLiteral("RFQ_ID")).SetValue(0);
    ds.FieldByName(QStringLiteral("LOAD_CREATOR_ID")).SetValue(FDm.CurrentUserId);
    ds.FieldByName(QStringLiteral("LOAD_NUMBER")).SetValue(1);
    ds.FieldByName(QStringLiteral("DIRECTION")).SetValue(0);
    ds.FieldByName(QStringLiteral("PRIME")).SetValue(1);
    ds.FieldByName(QStringLiteral("STATUS")).SetValue(0);
}

void TfrmEditClientDoc::CargoBeforePost(TDataSet &ds)
{
    // The block's controls are written into the row first, so the defaults, country codes and
    // route copy below work on what the user entered.
    CargoBlock->Binder->UpdateRecord();
    const QTime t = LoadHourMaskTime(CargoBlock->HourMask());
    // An hour mask that does not give a valid time leaves LOAD_TIME_FROM as it is.
    if (t.isValid())
        ds.FieldByName(QStringLiteral("LOAD_TIME_FROM")).SetAsTime(t);
    if (ds.FieldByName(QStringLiteral("RFQ_ADDRESS_ID")).IsNull())
        ds.FieldByName(QStringLiteral("RFQ_ADDRESS_ID")).SetValue(FDocId);
    if (ds.FieldByName(QStringLiteral("RFQ_ID")).IsNull())
        ds.FieldByName(QStringLiteral("RFQ_ID")).SetValue(0);
    if (ds.FieldByName(QStringLiteral("STATUS")).IsNull())
        ds.FieldByName(QStringLiteral("STATUS")).SetValue(0);
    // PRIME is forced to 1 on every post, because both forms of the cargo query select only prime
    // rows.
    ds.FieldByName(QStringLiteral("PRIME")).SetValue(1);
    auto code = [this](const QVariant &country) {
        // A NULL or 0 country gives a NULL code without running the query.
        return isNull(country) || country.toInt() == 0
                   ? QVariant()
                   : FDm.QueryValue(QStringLiteral("select CODE from COUNTRIES where ID = %1").arg(country.toInt()));
    };
    ds.FieldByName(QStringLiteral("LOAD_CODE")).SetValue(code(ds.FieldValue(QStringLiteral("LOAD_COUNTRY"))));
    ds.FieldByName(QStringLiteral("UNLOAD_CODE")).SetValue(code(ds.FieldValue(QStringLiteral("UNLOAD_COUNTRY"))));
    // The document takes the route and the deadline of its cargo row.
    TDataSet &q = Doc();
    if (!q.IsEditing())
        q.Edit();
    for (const char *name : {"DEADLINE", "LOAD_CODE", "UNLOAD_CODE", "LOAD_COUNTRY", "UNLOAD_COUNTRY"}) {
        const QString f = QString::fromLatin1(name);
        // Only fields whose values differ are written, so an unchanged document field is left
        // untouched.
        if (q.FieldValue(f) != ds.FieldValue(f))
            q.FieldByName(f).SetValue(ds.FieldValue(f));
    }
}

// ---------------------------------------------------------------------------
// Client data

void TfrmEditClientDoc::ImportContacts()
{
    TDataSet &q = Doc();
    const QVariant client = q.FieldValue(QStringLiteral("CLIENT_ID"));
    if (isNull(client))
        return;
    const QVariantMap values = orders::ReadPartySnapshot(FDm, orders::TPartyKind::Client, client.toInt());
    // When the snapshot is refused, the message is shown and none of its values reach the
    // document.
    const QString refusal = orders::PartySnapshotRefusal(q, values, QStringLiteral("клиента"));
    if (!refusal.isEmpty()) {
        CyrMessageDlg(refusal, mtError, {mbOK});
        return;
    }
    orders::ApplyPartySnapshot(q, values);
    // The lists are reopened after the snapshot is applied, so the combos show the contact data
    // and contact person it brought.
    ReopenClientLists();
}

void TfrmEditClientDoc::actnImportContactInfoExecute()
{
    if (!Doc().IsEditing())
        Doc().Edit();
    ImportContacts();
}

void TfrmEditClientDoc::actnSaveClientExecute()
{
    // The controls are written into the row first, so the card receives what the user sees.
    Binder->UpdateRecord();
    const QVariant client = Doc().FieldValue(QStringLiteral("CLIENT_ID"));
    if (isNull(client))
        return;
    if (CyrMessageDlg(QStringLiteral("Желаете ли да запишете данните в картотека клиенти?"), mtConfirmation,
                      {mbYes, mbNo}) != mrYes)
        return;
    const int id = client.toInt();
    auto value = [this](const char *name) { return Doc().FieldValue(QString::fromLatin1(name)); };
    // The CLIENTS update and the contact additions run as one unit and are committed or lost
    // together. Typed text is bound as parameters while the key is placed in the statement text.
    // CLIENT_ADDR goes to BILLING_ADDRESS and CLIENT_ADDR2 to ADDRESS.
    FDm.RunInUnit([&] {
        FDm.ExecSQL(QStringLiteral("update CLIENTS set IDENT_NUM_LAW = :VAT, BILLING_ADDRESS = :ADDR, ADDRESS = :ADDR2 "
                                   "where ID = %1")
                        .arg(id),
                    {{QStringLiteral("VAT"), value("CLIENT_VAT_NO")},
                     {QStringLiteral("ADDR"), value("CLIENT_ADDR")},
                     {QStringLiteral("ADDR2"), value("CLIENT_ADDR2")}});
        struct Kind {
            int kind;
            const char *field;
        };
        // An empty phone, fax or e-mail is skipped; AddClientContact itself skips a text the
        // client already has under that kind.
        for (const Kind &c : {Kind{1, "CLIENT_PHONE"}, Kind{4, "CLIENT_FAX"}, Kind{7, "CLIENT_EMAIL"}})
            if (!text(value(c.field)).isEmpty())
                AddClientContact(FDm, id, c.kind, text(value(c.field)));
    });
    // The shared client list is refreshed only when it is open and not being edited, so an edit
    // pending there is not lost.
    if (FDm.qClients.Active() && !FDm.qClients.IsEditing())
        FDm.RefreshDataSet(FDm.qClients, QStringLiteral("ID"));
    ReopenClientLists();
}

void TfrmEditClientDoc::btnClientsClick()
{
    QVariant key = Doc().FieldValue(QStringLiteral("CLIENT_ID"));
    // When PickClientSeam is set it replaces the picker dialog. In both cases key comes in as the
    // current client and goes out as the choice.
    const bool picked = PickClientSeam ? PickClientSeam(key) : PickClient(this, FDm, QStringLiteral("Избор на клиент"), key);
    if (!picked)
        return;
    orders::SetDocumentField(Doc(), QStringLiteral("CLIENT_ID"), key);
}

void TfrmEditClientDoc::cbClientExit()
{
    orders::PartnerComboExit(*cbClient, FDm.qClients, Doc(), QStringLiteral("CLIENT_ID"));
}

void TfrmEditClientDoc::cbContactPersonExit()
{
    orders::ContactPersonExit(FDm, *cbContactPerson, Doc(), QStringLiteral("CLIENT_ID"), qClientContactors,
                      ClientContactorCounter, QStringLiteral("CLIENT_CONTACTOR_ID"));
}

// ---------------------------------------------------------------------------
// Saving

bool TfrmEditClientDoc::Validate()
{
    TDataSet &q = Doc();
    for (const char *name : {"CONF_NO", "CONF_DATE", "CLIENT_ID"})
        if (!CheckRequired(QString::fromLatin1(name)))
            return false;
    // The number must be unused among documents of the same kind, leaving out this document's own
    // key, so saving again keeps its number.
    if (!orders::IsConfNoFree(FDm, IsContract, q.FieldByName(QStringLiteral("CONF_NO")).AsInteger(), FDocId)) {
        CyrMessageDlg(orders::DuplicateConfNoText(IsContract), mtError, {mbOK});
        eConfNo->setFocus();
        return false;
    }
    return Freight->CheckRate();
}

bool TfrmEditClientDoc::Prepare()
{
    TDataSet &q = Doc();
    if (!q.IsEditing())
        q.Edit();
    auto field = [&q](const char *name) -> TField & { return q.FieldByName(QString::fromLatin1(name)); };
    // A new document gets the key taken in FormShow, which its cargo row already points at.
    if (field("ID").IsNull())
        field("ID").SetValue(FDocId);
    if (field("STATUS").IsNull())
        field("STATUS").SetValue(0);
    if (field("IS_CONTRACT").IsNull())
        field("IS_CONTRACT").SetValue(IsContract ? 1 : 0);
    // A pending cargo row is posted first, so its route is in the row before LoadPlacesOf reads it
    // and CargoBeforePost has already copied it into the document.
    if (qLoads.IsEditing())
        qLoads.Post();
    const TRequestRoute route = PrepareFromLoads(LoadPlacesOf(qLoads));
    if (q.FieldValue(QStringLiteral("DEADLINE")) != route.deadline)
        field("DEADLINE").SetValue(route.deadline);
    if (field("RFQ_CREATOR_ID").IsNull())
        field("RFQ_CREATOR_ID").SetValue(FDm.CurrentUserId);
    if (qLoads.Active() && !qLoads.IsEmpty()) {
        for (const char *name : {"LOAD_CODE", "UNLOAD_CODE", "LOAD_COUNTRY", "UNLOAD_COUNTRY", "LOAD_DESCRIPTION"}) {
            const QString f = QString::fromLatin1(name);
            if (q.FieldValue(f) != qLoads.FieldValue(f))
                q.FieldByName(f).SetValue(qLoads.FieldValue(f));
        }
        // The tonnage filter of the lists finds the document by its cargo.
        const QVariant gross = qLoads.FieldValue(QStringLiteral("LOAD_GROSS_WEIGHT"));
        // Tonnes from kilograms: 24500 gives LOAD_WEIGHT 24.5. A NULL gross weight leaves
        // LOAD_WEIGHT as it was.
        if (!isNull(gross))
            field("LOAD_WEIGHT").SetValue(gross.toDouble() / 1000.0);
    }
    return true;
}

bool TfrmEditClientDoc::PostDetails()
{
    // Prepare runs before the base class posts the details, so the document's key, defaults and
    // route are in place first.
    if (!Prepare())
        return false;
    return TfrmBaseDBEditForm::PostDetails();
}

bool TfrmEditClientDoc::RunSave()
{
    return orders::SaveDocumentInUnit(*this, Doc());
}

bool TfrmEditClientDoc::SaveFirst()
{
    // Copy, preview and e-mail call this so that they read a stored document. A binder error is
    // shown and stops the save, as does a failed validation or save.
    TDataSet &q = Doc();
    if (!q.IsEditing())
        q.Edit();
    try {
        Binder->UpdateRecord();
        CargoBlock->Binder->UpdateRecord();
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
    if (!Validate())
        return false;
    if (!RunSave())
        return false;
    // The row is put back into edit after the save, keeping the rule that it stays in edit while
    // the form is open.
    if (!q.IsEditing())
        q.Edit();
    return true;
}

bool TfrmEditClientDoc::DocumentStored() const
{
    // Asks the database, not the dataset's state, whether a row with this key exists in
    // RFQ_CONFIRM.
    return FDm.QueryHasRows(QStringLiteral("select ID from RFQ_CONFIRM where ID = %1").arg(FDocId));
}

bool TfrmEditClientDoc::CanCloseEditor()
{
    // A key that was taken but never stored: the pending cargo row is cancelled and
    // PurgeUnsavedDocument removes what was written under the key. Closing is never refused here.
    if (FDocId && !DocumentStored()) {
        if (qLoads.IsEditing())
            qLoads.Cancel();
        orders::PurgeUnsavedDocument(FDm, FDocId, FPrimeCargo);
    }
    return true;
}

bool TfrmEditClientDoc::CloseQuery(int Result)
{
    if (!TfrmBaseDBEditForm::CloseQuery(Result))
        return false;
    // Once the close is accepted, later changes to the shared dataset no longer call this form.
    disconnect(FChangeConnection);
    disconnect(FRowConnection);
    GiveBackNumberText();
    return true;
}

void TfrmEditClientDoc::ReReadDocument()
{
    TDataSet &q = Doc();
    // Cancelling first lets RefreshRecord replace unsaved edits with the stored row; the row then
    // goes back into edit.
    if (q.IsEditing())
        q.Cancel();
    q.RefreshRecord();
    q.Edit();
    FDm.RefreshDataSet(qLoads, QStringLiteral("ID"));
    RefreshStatus();
    UpdateOwnActions();
    ApplyLocks();
    // The deal and its request changed with the document.
    NotifyForms(naPosted, nkDocuments);
}

// ---------------------------------------------------------------------------
// Locks

void TfrmEditClientDoc::ApplyLocks()
{
    if (!DataSet() || !Doc().Active())
        return;
    // IsLocked decides from STATUS and the administrator flag; a locked document disables its top
    // panel, the group boxes of the page (except one named gbDeals) and the Save button.
    const bool locked = IsLocked(Doc().FieldValue(QStringLiteral("STATUS")), FIsAdmin);
    SetControlsEnabled(pnlTop, !locked);
    // The deals under a contract stay browsable.
    for (QWidget *w : pnlDocument->findChildren<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->objectName() != QStringLiteral("gbDeals"))
            SetControlsEnabled(w, !locked);
    btnOk->setEnabled(!locked);
    if (qLoads.Active() && !qLoads.IsEmpty()) {
        const bool cargoLocked = IsLocked(qLoads.FieldValue(QStringLiteral("STATUS")), FIsAdmin);
        // The cargo block is disabled when either the document or its own cargo row is locked.
        SetControlsEnabled(CargoBlock, !cargoLocked && !locked);
    }
    chkSent->setEnabled(FIsAdmin && !locked);
    UpdateOwnActions();
}

// ---------------------------------------------------------------------------
// Copy, print and e-mail

void TfrmEditClientDoc::btnSaveDifferentClick()
{
    if (!SaveFirst())
        return;
    // The document is saved first, then copied. Only when the copy is found in the refreshed
    // dataset does the form switch to its key and clear FPrimeCargo; otherwise it stays on the
    // original, whose cargo row is reloaded.
    const int newId = orders::CopyClientDocument(FDm, FDocId);
    TDataSet &q = Doc();
    if (q.IsEditing())
        q.Cancel();
    FDm.RefreshDataSet(q, QStringLiteral("ID"));
    if (FDm.LocateByKey(q, QStringLiteral("ID"), newId)) {
        FDocId = newId;
        FPrimeCargo = 0;
    }
    q.Edit();
    qLoads.Close();
    SetCargoParams();
    qLoads.Open();
    // FLastClient is taken from the current row, so the refresh that follows fills the lists
    // without importing contacts.
    FLastClient = q.FieldValue(QStringLiteral("CLIENT_ID"));
    DataSourceDataChange(nullptr);
    ApplyLocks();
    CyrMessageDlg(QStringLiteral("Документа е копиран успешно!"), mtInformation, {mbOK});
}

void TfrmEditClientDoc::actnPreviewExecute()
{
    if (!SaveFirst())
        return;
    TDataSet &q = Doc();
    const bool foreign = FVocabulary.foreign;
    const QString nameField = foreign ? QStringLiteral("NAME_ENG") : QStringLiteral("NAME");
    // Names come from NAME_ENG for a foreign client and from NAME otherwise; a NULL or 0 key gives
    // an empty text without a query.
    auto name = [&](const QString &table, const QVariant &key) {
        if (isNull(key) || key.toInt() == 0)
            return QString();
        return text(FDm.QueryValue(QStringLiteral("select %1 from %2 where ID = %3").arg(nameField, table).arg(key.toInt())));
    };
    auto code = [&](const QVariant &key) {
        if (isNull(key) || key.toInt() == 0)
            return QString();
        return text(FDm.QueryValue(QStringLiteral("select CODE from COUNTRIES where ID = %1").arg(key.toInt())));
    };
    auto value = [&q](const char *n) { return q.FieldValue(QString::fromLatin1(n)); };
    const bool hasCargo = qLoads.Active() && !qLoads.IsEmpty();
    auto cargo = [&](const char *n) { return hasCargo ? qLoads.FieldValue(QString::fromLatin1(n)) : QVariant(); };
    auto date = [](const QVariant &v) { return isNull(v) ? QString() : FormatDate(v.toDate()); };

    orders::TClientDocPrint d;
    d.isContract = IsContract;
    d.foreign = foreign;
    d.number = text(value("CONF_NO"));
    d.date = date(value("CONF_DATE"));
    d.documentDate = isNull(value("CONF_DATE")) ? QDate() : value("CONF_DATE").toDate();
    // Without a cargo row the printed load number is 1.
    d.loadNumber = hasCargo ? cargo("LOAD_NUMBER").toInt() : 1;
    int requestId = cargo("RFQ_ID").toInt();
    // A confirmation whose cargo row has no request takes the request of the document's first load
    // that has one; a contract does not look further.
    if (requestId <= 0 && !IsContract)
        requestId = FDm.QueryInteger(
            QStringLiteral("select first 1 RFQ_ID from RFQ_LOADS where RFQ_ADDRESS_ID = %1 and RFQ_ID > 0").arg(FDocId));
    if (requestId > 0)
        d.requestDocType = text(FDm.QueryValue(QStringLiteral("select DOC_TYPE from RFQ where ID=%1").arg(requestId)));
    d.clientName = cbClient->Text();
    d.contactPerson = cbContactPerson->Text();
    d.postalAddress = text(value("CLIENT_ADDR2"));
    d.billingAddress = text(value("CLIENT_ADDR"));
    d.phone = text(value("CLIENT_PHONE"));
    d.fax = text(value("CLIENT_FAX"));
    d.email = text(value("CLIENT_EMAIL"));
    d.vatNo = text(value("CLIENT_VAT_NO"));
    d.mobile = LastClientContact(FDm, value("CLIENT_ID").toInt(), 6);
    d.truckType = name(QStringLiteral("TRUCK_TYPES"), value("TRUCK_TYPE_ID"));
    d.truckRegistration = text(value("TRUCK_REGISTRATION"));
    d.trailerRegistration = text(value("TRAILER_REGISTRATION"));
    d.equipment = text(value("TRUCK_EQUIPMENT"));
    d.transportType = text(value("TRANSPORT_TYPE"));
    d.deadline = date(cargo("DEADLINE"));
    d.deadlineHour = text(cargo("UNLOAD_HOUR_TEXT"));
    d.loadDate = date(cargo("LOAD_DATE_FROM"));
    d.loadHour = text(cargo("LOAD_HOUR_TEXT"));
    d.price = value("PRICE").toDouble();
    const QVariant currency = value("KV_CURRENCY_TYPE");
    if (!isNull(currency) && currency.toInt() != 0) {
        d.currencyCode = text(FDm.QueryValue(QStringLiteral("select TYPE from CURRENCIES where ID = %1").arg(currency.toInt())));
        d.currencyName = name(QStringLiteral("CURRENCIES"), currency);
    }
    d.currencyAmount = value("KV_CURRENCY_PAY_PRICE").toDouble();
    // The amount as FormatMoney writes it, a space, then the currency code, which stays empty when
    // KV_CURRENCY_TYPE is NULL or 0.
    d.dueAsShown = FormatMoney(d.currencyAmount) + QLatin1Char(' ') + d.currencyCode;
    d.arrangements = text(value("ARRANGEMENTS"));
    d.cargoType = text(cargo("CARGO_TYPE"));
    d.loadingMetres = cargo("LOAD_LENGTH").toDouble();
    d.grossKg = cargo("LOAD_GROSS_WEIGHT").toDouble();
    d.packages = cargo("LOAD_PACKAGE").toInt();
    d.cargoDescription = text(cargo("LOAD_DESCRIPTION"));
    d.start = {name(QStringLiteral("COUNTRIES"), cargo("LOAD_COUNTRY")), code(cargo("LOAD_COUNTRY")),
               name(QStringLiteral("CITIES"), cargo("LOAD_CITY")), text(cargo("LOAD_ADDRESS")), text(cargo("LOAD_INFO"))};
    d.end = {name(QStringLiteral("COUNTRIES"), cargo("UNLOAD_COUNTRY")), code(cargo("UNLOAD_COUNTRY")),
             name(QStringLiteral("CITIES"), cargo("UNLOAD_CITY")), text(cargo("UNLOAD_ADDRESS")),
             text(cargo("UNLOAD_INFO"))};
    d.startDouane = {name(QStringLiteral("COUNTRIES"), cargo("LOAD_DOUANNE_COUNTRY")), code(cargo("LOAD_DOUANNE_COUNTRY")),
                     name(QStringLiteral("CITIES"), cargo("LOAD_DOUANNE_CITY")), text(cargo("LOAD_DOUANNE_ADDRESS")),
                     QString()};
    d.endDouane = {name(QStringLiteral("COUNTRIES"), cargo("UNLOAD_DOUANNE_COUTRY")),
                   code(cargo("UNLOAD_DOUANNE_COUTRY")), name(QStringLiteral("CITIES"), cargo("UNLOAD_DOUANNE_CITY")),
                   text(cargo("UNLOAD_DOUANNE_ADDRESS")), QString()};
    d.days = text(value("PRICE_DAYS"));
    const int kind = value("PRICE_PCS").toInt();
    // PRICE_PCS is a 1-based index into the vocabulary's day kinds: 2 takes dayKinds[1], and 0 or
    // a value past the end gives an empty text.
    d.daysKind = kind >= 1 && kind <= FVocabulary.dayKinds.size() ? FVocabulary.dayKinds.at(kind - 1) : QString();
    d.withVat = value("WITH_VAT").toInt() == 1;
    d.author = name(QStringLiteral("USERS"), value("RFQ_CREATOR_ID"));

    const QMap<QString, QString> values = orders::ClientDocumentPrintValues(d);
    // The print values become global values, from which the report reads them.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        PutGlobalValue(it.key(), it.value());
    const QVariant nationality =
        FDm.QueryValue(QStringLiteral("select CLIENT_BGINT_TYPE from CLIENTS where ID = %1").arg(value("CLIENT_ID").toInt()));
    const int language = isNull(nationality) ? 0 : nationality.toInt();
    // Only nationality 1 prints the BG form and only 2 the EN form. For a client with any other
    // value nothing is printed and the values under "CC:" are dropped.
    if (language == 1 || language == 2) {
        documents::TdmReport report(FDm, AppSettings());
        if (language == 1)
            report.PrintConfirmationBG();
        else
            report.PrintConfirmationEN();
    } else {
        DropDocumentValues(QStringLiteral("CC:"));
    }
    if (!RequestEmailSender())
        return;
    const bool sent = value("CL_SEND_CONFIRM").toInt() == 1;
    // The offer to e-mail appears only when DOC_ASK_TO_EMAIL reads "1", which is also the value
    // taken when it is unset, and the document is not yet marked as sent.
    if (FDm.GetConfigValue(QStringLiteral("DOC_ASK_TO_EMAIL"), QStringLiteral("1")) == QStringLiteral("1") && !sent &&
        CyrMessageDlg(QStringLiteral("Желаете ли да изпратите документа по e-mail ?"), mtConfirmation,
                      {mbOK, mbCancel}) == mrOk)
        actnEmailExecute();
}

void TfrmEditClientDoc::actnEmailExecute()
{
    const TRequestEmailSender &send = RequestEmailSender();
    if (!send)
        return;
    TDataSet &q = Doc();
    Binder->UpdateRecord();
    TRequestEmail mail;
    mail.requestId = FDocId;
    mail.receiverName = cbContactPerson->Text();
    // The combo's current text is used, so an address typed but not in the list is still used.
    mail.address = cbEmail->currentText();
    mail.subject = Format(QStringLiteral("Потвърждение %s"), q.FieldByName(QStringLiteral("CONF_NO")).AsString());
    // The document is marked as sent only after the sender reports success.
    if (!send(this, mail))
        return;
    if (!q.IsEditing())
        q.Edit();
    q.FieldByName(QStringLiteral("CL_SEND_CONFIRM")).SetValue(1);
    q.FieldByName(QStringLiteral("RFQ_CLCONFSEND_ID")).SetValue(FDm.CurrentUserId);
    // The mark is saved at once only for a document already stored; for an unstored one it stays
    // in the edit row until the user saves.
    if (DocumentStored())
        SaveFirst();
}
