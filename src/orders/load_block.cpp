#include "orders/load_block.h"

#include "orders/request_rules.h"

#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/insertcity.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/field_binder.h"
#include "framework/lists/lookup_combo.h"
#include "masterdata/masterdata_dm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTime>
#include <QVBoxLayout>

namespace {

const QString CitiesSql = QStringLiteral(
    "select ID,COUNTRY_ID, NAME,NAME_ENG, POST_CODE from CITIES where COUNTRY_ID = :COUNTRY order by NAME");

bool hasKey(const QVariant &v) { return v.isValid() && !v.isNull() && v.toInt() != 0; }

QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

TLookupComboBox *lookup(QWidget *parent, const char *name, TDataSet *list, const QString &fields, int shown = 0)
{
    auto *c = new TLookupComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->SetListSource(list);
    c->SetListFields(fields);
    c->ListFieldIndex = shown;
    c->AutoDropDown = true;
    return c;
}

}  // namespace

TLoadBlock::TLoadBlock(TMasterDataDM &dm, TDataSet &loads, QWidget *parent) : QWidget(parent), FDm(dm), FLoads(loads)
{
    setObjectName(QStringLiteral("LoadBlock"));
    for (TDataSet *q : {&qLoadCities, &qUnloadCities, &qLoadDouaneCities, &qUnloadDouaneCities}) {
        q->setParent(this);
        q->SetTransaction(&FDm.IBTransaction);
        q->SetSelectSQL(CitiesSql);
    }
    qLoadCities.setObjectName(QStringLiteral("qLoadCities"));
    qUnloadCities.setObjectName(QStringLiteral("qUnloadCities"));
    qLoadDouaneCities.setObjectName(QStringLiteral("qLoadDouaneCities"));
    qUnloadDouaneCities.setObjectName(QStringLiteral("qUnloadDouaneCities"));
    Build();
    // The city lists follow the load and its countries.
    connect(&FLoads, &TDataSet::rowChanged, this, [this] { ReopenCities(); });
    connect(&FLoads, &TDataSet::opened, this, [this] { ReopenCities(); });
    connect(&FLoads, &TDataSet::refreshed, this, [this] { ReopenCities(); });
    connect(&FLoads, &TDataSet::fieldChanged, this, [this](TField *f) {
        ReopenCities();
        if (!f || f->FieldName() == QStringLiteral("LOAD_TIME_FROM")) {
            const QVariant t = FLoads.Active() && !FLoads.IsEmpty() ? FLoads.FieldValue(QStringLiteral("LOAD_TIME_FROM"))
                                                                   : QVariant();
            eLoadTimeMask->setText(t.isValid() && !t.isNull() ? t.toTime().toString(QStringLiteral("HH:mm")) : QString());
        }
    });
    SetForeign(false);
    ReopenCities(true);
}

TLoadBlock::~TLoadBlock() = default;

void TLoadBlock::Build()
{
    Binder = new TFieldBinder(&FLoads, this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *places = new QHBoxLayout;
    root->addLayout(places);

    // One place: country, city by name and by post code, address, description.
    struct Place {
        QGroupBox *box;
        QGridLayout *grid;
    };
    auto place = [this](const QString &title, const char *name) {
        auto *box = new QGroupBox(title, this);
        box->setObjectName(QString::fromLatin1(name));
        auto *grid = new QGridLayout(box);
        grid->setColumnStretch(1, 1);
        return Place{box, grid};
    };
    TDataSet *countries = &FDm.qCountries;

    const Place load = place(QStringLiteral("АДРЕС НА ТОВАРЕНЕ"), "gbLoad");
    cbLoadCountry = lookup(load.box, "cbLoadCountry", countries, QStringLiteral("CODE;NAME"), 1);
    cbLoadCity = lookup(load.box, "cbLoadCity", &qLoadCities, QStringLiteral("NAME"));
    cbLoadPostCode = lookup(load.box, "cbLoadPostCode", &qLoadCities, QStringLiteral("POST_CODE;NAME"));
    eLoadAddress = edit(load.box, "eLoadAddress");
    eLoadInfo = edit(load.box, "eLoadInfo");
    eLoadDate = new TDateEdit(load.box);
    eLoadDate->setObjectName(QStringLiteral("eLoadDate"));
    eLoadHour = edit(load.box, "eLoadHour");
    eLoadTimeMask = edit(load.box, "eLoadTimeMask");
    eLoadTimeMask->setInputMask(QStringLiteral("99:99"));
    eLoadTimeMask->setVisible(false);

    const Place loadDouane = place(QStringLiteral("ОТПРАВНА МИТНИЦА"), "gbLoadDouane");
    cbLoadDouaneCountry = lookup(loadDouane.box, "cbLoadDouaneCountry", countries, QStringLiteral("CODE;NAME"), 1);
    cbLoadDouaneCity = lookup(loadDouane.box, "cbLoadDouaneCity", &qLoadDouaneCities, QStringLiteral("NAME"));
    eLoadDouaneAddress = edit(loadDouane.box, "eLoadDouaneAddress");

    const Place unload = place(QStringLiteral("АДРЕС НА РАЗТОВАРВАНЕ"), "gbUnload");
    cbUnloadCountry = lookup(unload.box, "cbUnloadCountry", countries, QStringLiteral("CODE;NAME"), 1);
    cbUnloadCity = lookup(unload.box, "cbUnloadCity", &qUnloadCities, QStringLiteral("NAME"));
    cbUnloadPostCode = lookup(unload.box, "cbUnloadPostCode", &qUnloadCities, QStringLiteral("POST_CODE;NAME"));
    eUnloadAddress = edit(unload.box, "eUnloadAddress");
    eUnloadInfo = edit(unload.box, "eUnloadInfo");
    eDeadline = new TDateEdit(unload.box);
    eDeadline->setObjectName(QStringLiteral("eDeadline"));
    eUnloadHour = edit(unload.box, "eUnloadHour");

    const Place unloadDouane = place(QStringLiteral("ПОЛУЧАВАЩА МИТНИЦА"), "gbUnloadDouane");
    cbUnloadDouaneCountry =
        lookup(unloadDouane.box, "cbUnloadDouaneCountry", countries, QStringLiteral("CODE;NAME"), 1);
    cbUnloadDouaneCity = lookup(unloadDouane.box, "cbUnloadDouaneCity", &qUnloadDouaneCities, QStringLiteral("NAME"));
    eUnloadDouaneAddress = edit(unloadDouane.box, "eUnloadDouaneAddress");

    auto row = [](const Place &p, int r, const QString &caption, QWidget *w, QWidget *w2 = nullptr) {
        p.grid->addWidget(new QLabel(caption, p.box), r, 0);
        p.grid->addWidget(w, r, 1, 1, w2 ? 1 : 2);
        if (w2)
            p.grid->addWidget(w2, r, 2);
    };
    row(load, 0, QStringLiteral("Държава"), cbLoadCountry);
    row(load, 1, QStringLiteral("Град / п.к."), cbLoadCity, cbLoadPostCode);
    row(load, 2, QStringLiteral("Адрес"), eLoadAddress);
    row(load, 3, QStringLiteral("Доп. описание"), eLoadInfo);
    row(load, 4, QStringLiteral("ДАТА И ЧАС НА ТОВАРЕНЕ"), eLoadDate, eLoadHour);
    load.grid->addWidget(eLoadTimeMask, 5, 1);
    row(loadDouane, 0, QStringLiteral("Държава"), cbLoadDouaneCountry);
    row(loadDouane, 1, QStringLiteral("Град"), cbLoadDouaneCity);
    row(loadDouane, 2, QStringLiteral("Адрес"), eLoadDouaneAddress);
    row(unload, 0, QStringLiteral("Държава"), cbUnloadCountry);
    row(unload, 1, QStringLiteral("Град / п.к."), cbUnloadCity, cbUnloadPostCode);
    row(unload, 2, QStringLiteral("Адрес"), eUnloadAddress);
    row(unload, 3, QStringLiteral("Доп. описание"), eUnloadInfo);
    row(unload, 4, QStringLiteral("СРОК НА ДОСТАВКА"), eDeadline, eUnloadHour);
    row(unloadDouane, 0, QStringLiteral("Държава"), cbUnloadDouaneCountry);
    row(unloadDouane, 1, QStringLiteral("Град"), cbUnloadDouaneCity);
    row(unloadDouane, 2, QStringLiteral("Адрес"), eUnloadDouaneAddress);
    auto *left = new QVBoxLayout, *right = new QVBoxLayout;
    left->addWidget(load.box);
    left->addWidget(loadDouane.box);
    right->addWidget(unload.box);
    right->addWidget(unloadDouane.box);
    places->addLayout(left, 1);
    places->addLayout(right, 1);

    // The cargo.
    auto *cargo = new QGroupBox(QStringLiteral("ТОВАР"), this);
    cargo->setObjectName(QStringLiteral("gbCargo"));
    auto *cg = new QGridLayout(cargo);
    cbCargoType = new QComboBox(cargo);
    cbCargoType->setObjectName(QStringLiteral("cbCargoType"));
    cbCargoType->setEditable(true);
    cbCargoType->setInsertPolicy(QComboBox::NoInsert);
    eLoadLength = edit(cargo, "eLoadLength");
    eLoadWeight = edit(cargo, "eLoadWeight");
    eLoadPackage = edit(cargo, "eLoadPackage");
    const QRegularExpression number(QStringLiteral("\\d*([.,]\\d*)?"));
    eLoadLength->setValidator(new QRegularExpressionValidator(number, eLoadLength));
    eLoadWeight->setValidator(new QRegularExpressionValidator(number, eLoadWeight));
    eLoadPackage->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), eLoadPackage));
    mLoadDescription = new QPlainTextEdit(cargo);
    mLoadDescription->setObjectName(QStringLiteral("mLoadDescription"));
    mLoadDescription->setTabChangesFocus(true);
    mLoadDescription->setFixedHeight(44);
    cg->addWidget(new QLabel(QStringLiteral("ВИД ТОВАР"), cargo), 0, 0);
    cg->addWidget(mLoadDescription, 0, 1, 1, 7);
    cg->addWidget(cbCargoType, 1, 1);
    cg->addWidget(new QLabel(QStringLiteral("Ладе метри"), cargo), 1, 2);
    cg->addWidget(eLoadLength, 1, 3);
    cg->addWidget(new QLabel(QStringLiteral("Бруто кг."), cargo), 1, 4);
    cg->addWidget(eLoadWeight, 1, 5);
    cg->addWidget(new QLabel(QStringLiteral("Брой колети"), cargo), 1, 6);
    cg->addWidget(eLoadPackage, 1, 7);
    root->addWidget(cargo);

    // Bindings.
    struct Lookup {
        TLookupComboBox *box;
        const char *field;
    };
    for (const Lookup &l : {Lookup{cbLoadCountry, "LOAD_COUNTRY"}, Lookup{cbLoadCity, "LOAD_CITY"},
                            Lookup{cbLoadPostCode, "LOAD_CITY"}, Lookup{cbLoadDouaneCountry, "LOAD_DOUANNE_COUNTRY"},
                            Lookup{cbLoadDouaneCity, "LOAD_DOUANNE_CITY"}, Lookup{cbUnloadCountry, "UNLOAD_COUNTRY"},
                            Lookup{cbUnloadCity, "UNLOAD_CITY"}, Lookup{cbUnloadPostCode, "UNLOAD_CITY"},
                            Lookup{cbUnloadDouaneCountry, "UNLOAD_DOUANNE_COUTRY"},
                            Lookup{cbUnloadDouaneCity, "UNLOAD_DOUANNE_CITY"}}) {
        Binder->BindLookup(l.box, QString::fromLatin1(l.field));
        l.box->TextAllowed = l.box->ListSource() != countries;
        connect(l.box, &TLookupComboBox::keyChanged, this, [this, box = l.box] { PaintUnknown(box); });
        connect(l.box, &TLookupComboBox::textEdited, this, [this, box = l.box] { PaintUnknown(box); });
    }
    struct Edit {
        QLineEdit *edit;
        const char *field;
    };
    for (const Edit &e : {Edit{eLoadAddress, "LOAD_ADDRESS"}, Edit{eLoadInfo, "LOAD_INFO"},
                          Edit{eLoadHour, "LOAD_HOUR_TEXT"}, Edit{eLoadDouaneAddress, "LOAD_DOUANNE_ADDRESS"},
                          Edit{eUnloadAddress, "UNLOAD_ADDRESS"}, Edit{eUnloadInfo, "UNLOAD_INFO"},
                          Edit{eUnloadHour, "UNLOAD_HOUR_TEXT"}, Edit{eUnloadDouaneAddress, "UNLOAD_DOUANNE_ADDRESS"},
                          Edit{eLoadLength, "LOAD_LENGTH"}, Edit{eLoadWeight, "LOAD_GROSS_WEIGHT"},
                          Edit{eLoadPackage, "LOAD_PACKAGE"}})
        Binder->BindEdit(e.edit, QString::fromLatin1(e.field));
    Binder->BindDateEdit(eLoadDate, QStringLiteral("LOAD_DATE_FROM"));
    Binder->BindDateEdit(eDeadline, QStringLiteral("DEADLINE"));
    Binder->BindTextComboBox(cbCargoType, QStringLiteral("CARGO_TYPE"));
    Binder->BindMemo(mLoadDescription, QStringLiteral("LOAD_DESCRIPTION"));

    // In the order of Place.
    FCityLists = {{&qLoadCities, QStringLiteral("LOAD_COUNTRY"), QVariant(), {cbLoadCity, cbLoadPostCode},
                   QStringLiteral("LOAD_CITY"), QStringLiteral("Моля изберете държава (товарен пункт)!")},
                  {&qUnloadCities, QStringLiteral("UNLOAD_COUNTRY"), QVariant(), {cbUnloadCity, cbUnloadPostCode},
                   QStringLiteral("UNLOAD_CITY"), QStringLiteral("Моля изберете държава (разтов. пункт)!")},
                  {&qLoadDouaneCities, QStringLiteral("LOAD_DOUANNE_COUNTRY"), QVariant(), {cbLoadDouaneCity},
                   QStringLiteral("LOAD_DOUANNE_CITY"), QStringLiteral("Моля изберете държава (товарна митница)!")},
                  {&qUnloadDouaneCities, QStringLiteral("UNLOAD_DOUANNE_COUTRY"), QVariant(), {cbUnloadDouaneCity},
                   QStringLiteral("UNLOAD_DOUANNE_CITY"),
                   QStringLiteral("Моля изберете държава (разтоварна митница)!")}};
    for (int place = 0; place < int(FCityLists.size()); ++place)
        for (TLookupComboBox *box : FCityLists[place].combos)
            connect(box, &TLookupComboBox::editingFinished, this, [this, place, box] {
                CityLeft(TLoadBlock::Place(place), box);
            });
}

void TLoadBlock::SetForeign(bool foreign)
{
    FForeign = foreign;
    const requests::TRequestVocabulary v = requests::RequestVocabulary(foreign);
    for (TLookupComboBox *c : {cbLoadCountry, cbLoadDouaneCountry, cbUnloadCountry, cbUnloadDouaneCountry})
        c->SetListFields(v.countryFields);
    for (TLookupComboBox *c : {cbLoadCity, cbLoadDouaneCity, cbUnloadCity, cbUnloadDouaneCity})
        c->SetListFields(v.cityField);
    for (TLookupComboBox *c : {cbLoadPostCode, cbUnloadPostCode})
        c->SetListFields(QStringLiteral("POST_CODE;") + v.cityField);
    const QString shown = cbCargoType->currentText();
    {
        const QSignalBlocker block(cbCargoType);
        cbCargoType->clear();
        cbCargoType->addItems(v.cargoTypes);
        cbCargoType->setEditText(shown);
    }
    Binder->LoadControls();
}

QString TLoadBlock::HourMask() const { return eLoadTimeMask->text(); }

void TLoadBlock::ReopenCities(bool force)
{
    const bool hasRow = FLoads.Active() && !FLoads.IsEmpty();
    for (CityList &c : FCityLists) {
        const QVariant country = hasRow ? FLoads.FieldValue(c.countryField) : QVariant();
        const QVariant key = hasKey(country) ? QVariant(country.toInt()) : QVariant();
        if (!force && key == c.readFor && c.list->Active() == !key.isNull())
            continue;
        const bool countryChanged = !force && FLoads.IsEditing() && key != c.readFor;
        c.readFor = key;
        if (key.isNull())
            c.list->Close();
        else
            FDm.SetParamAndReopen(*c.list, QStringLiteral("COUNTRY"), key, QStringLiteral("ID"));
        // A country changed by the user drops a city of another country.
        if (countryChanged) {
            const QVariant city = FLoads.FieldValue(c.cityField);
            if (hasKey(city) && (key.isNull() || c.list->FindRow(QStringLiteral("ID"), {QVariant(city.toInt())}) < 0))
                FLoads.FieldByName(c.cityField).Clear();
        }
        // The combos show the row's key against the new list.
        for (TLookupComboBox *box : c.combos) {
            const QVariant cityKey = hasRow ? FLoads.FieldValue(Binder->FieldOf(box)) : QVariant();
            box->SetKeyValue(cityKey);
            PaintUnknown(box);
        }
    }
}

void TLoadBlock::PaintUnknown(TLookupComboBox *box)
{
    // Text without a key (a city not chosen from the list) is light yellow.
    const QVariant key = box->KeyValue();
    const bool unknown = (!key.isValid() || key.isNull()) && !box->Text().isEmpty();
    box->setStyleSheet(unknown ? QStringLiteral("QLineEdit { background: #FFFFE0; }") : QString());
}

void TLoadBlock::CityLeft(Place place, TLookupComboBox *box)
{
    const QString typed = box->Text().trimmed();
    if (FInCityLeft || typed.isEmpty() || hasKey(box->KeyValue()) || !FLoads.Active())
        return;
    FInCityLeft = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{FInCityLeft};
    try {
        CityList &c = FCityLists.at(place);
        const QVariant country = FLoads.IsEmpty() ? QVariant() : FLoads.FieldValue(c.countryField);
        if (!hasKey(country)) {
            CyrMessageDlg(c.noCountryText, mtWarning, {mbOK});
            PaintUnknown(box);
            return;
        }
        if (CyrMessageDlg(QStringLiteral("Този град не е описан в базата данни.\r\nЖелаете ли да го добавите?"),
                          mtConfirmation, {mbYes, mbNo}) != mrYes) {
            PaintUnknown(box);
            return;
        }
        const bool byCode = box->ListFields().startsWith(QStringLiteral("POST_CODE"));
        TfrmInsertCity dialog(window());
        dialog.setWindowTitle(QStringLiteral("Въвеждане на град"));
        const QString name = byCode ? QString() : typed;
        dialog.SetTexts(byCode ? typed : QString(), FForeign ? QString() : name, FForeign ? name : QString());
        const bool ok = ExecCityDialog ? ExecCityDialog(&dialog) : dialog.exec() == mrOk;
        if (!ok) {
            PaintUnknown(box);
            return;
        }
        const int id = FDm.AddCity(country.toInt(), dialog.eName->text(), dialog.eCode->text(),
                                   dialog.eCityName->text());
        if (!FLoads.IsEditing())
            FLoads.Edit();
        FLoads.FieldByName(c.cityField).SetValue(id);
        ReopenCities(true);
        for (TLookupComboBox *b : c.combos) {
            b->SetKeyValue(id);
            PaintUnknown(b);
        }
        emit cityAdded();
    } catch (...) {
        HandleException(std::current_exception());
    }
}
