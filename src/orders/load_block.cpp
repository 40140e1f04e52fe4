/*
 * Edits the four places of a load row (pick-up, departure customs, drop-off, destination customs)
 * and its cargo, with every box bound to FLoads through one TFieldBinder. Each place has a city
 * list read for the country in the row. Changes to the row's position, fields, opening or refresh
 * go through ReopenCities to ReadLists, which rereads only lists whose country changed and lets a
 * place borrow an earlier place's open list for the same country. Customs office lists are read
 * for the pick-up and drop-off countries. ShowDouanes shows the office of each customs city, and
 * choosing an office writes its country, city and address into the row. The "..." buttons and
 * leaving a city box with unknown text open pickers or an add-city dialog. Each of these writes
 * into FLoads, whose fieldChanged brings the lists back in line.
 */
#include "orders/load_block.h"

#include "orders/request_rules.h"

#include "framework/forms/application.h"
#include "framework/forms/baseform.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/globalvalues.h"
#include "framework/forms/insertcity.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/field_binder.h"
#include "framework/lists/list_form.h"
#include "framework/settings/settings.h"
#include "framework/lists/lookup_combo.h"
#include "masterdata/cities_form.h"
#include "masterdata/masterdata_dm.h"
#include "masterdata/reference_lists.h"
#include "masterdata/refdata_rules.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

// The offices of one country, ordered by city; Reread fills :COUNTRY with the row's country key.
const QString DouanesSql = QStringLiteral("select * from DOUANES where COUNTRY_ID = :COUNTRY order by CITY_ID");
// What a picker answers when it was closed without a choice.
const QString EmptySelection = QStringLiteral("-EMPTY-");

// A key counts only when it converts to a nonzero int: a null variant, an invalid one, 0 or a
// non-numeric string all answer false. So an id of 0 is treated everywhere as "nothing chosen".
bool hasKey(const QVariant &v) { return v.isValid() && !v.isNull() && v.toInt() != 0; }

// The button takes no focus, so a click leaves the keyboard focus in the box being edited.
QToolButton *dots(QWidget *parent, const char *name, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("..."));
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// The list fields are separated by ';' and shown picks one of them, counted from 0; the country
// boxes pass 1, the NAME of CODE;NAME.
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

// Build must run before the connections and the first ReopenCities, because it fills FCityLists
// and FDouaneLists and creates eLoadTimeMask and Binder, all of which those handlers use.
TLoadBlock::TLoadBlock(TMasterDataDM &dm, TDataSet &loads, QWidget *parent) : QWidget(parent), FDm(dm), FLoads(loads)
{
    setObjectName(QStringLiteral("LoadBlock"));
    // A city stored through a list takes counter 9 and the load's country
    // of that list (qLoadCitiesBeforePost and its twins).
    struct Cities {
        TDataSet *list;
        const char *name, *countryField;
    };
    // The country field names here must match the ones Build puts into FCityLists, since both read
    // the same row columns.
    for (const Cities &c : {Cities{&qLoadCities, "qLoadCities", "LOAD_COUNTRY"},
                            Cities{&qUnloadCities, "qUnloadCities", "UNLOAD_COUNTRY"},
                            Cities{&qLoadDouaneCities, "qLoadDouaneCities", "LOAD_DOUANNE_COUNTRY"},
                            Cities{&qUnloadDouaneCities, "qUnloadDouaneCities", "UNLOAD_DOUANNE_COUTRY"}}) {
        c.list->setParent(this);
        const QString field = QString::fromLatin1(c.countryField);
        // The country is read from the row only when the list asks for it, and is an invalid
        // QVariant while FLoads is closed or empty.
        SetupDouaneCitiesDataSet(FDm, *c.list, [this, field] {
            return FLoads.Active() && !FLoads.IsEmpty() ? FLoads.FieldValue(field) : QVariant();
        });
        c.list->setObjectName(QString::fromLatin1(c.name));
    }
    // Both office lists run in the data module's transaction on the same SQL; only the country
    // parameter differs, set in Reread.
    for (TDataSet *q : {&qLoadDouanes, &qUnloadDouanes}) {
        q->setParent(this);
        q->SetTransaction(&FDm.IBTransaction);
        q->SetSelectSQL(DouanesSql);
    }
    qLoadDouanes.setObjectName(QStringLiteral("qLoadDouanes"));
    qUnloadDouanes.setObjectName(QStringLiteral("qUnloadDouanes"));
    Build();
    // The city lists follow the load and its countries.
    connect(&FLoads, &TDataSet::rowChanged, this, [this] { ReopenCities(); });
    connect(&FLoads, &TDataSet::opened, this, [this] { ReopenCities(); });
    connect(&FLoads, &TDataSet::refreshed, this, [this] { ReopenCities(); });
    // Every field change goes through ReopenCities, which is cheap when no country moved because
    // ReadLists skips unchanged places. A null field, or LOAD_TIME_FROM, also copies the time into
    // the hidden mask box.
    connect(&FLoads, &TDataSet::fieldChanged, this, [this](TField *f) {
        ReopenCities();
        if (!f || f->FieldName() == QStringLiteral("LOAD_TIME_FROM")) {
            const QVariant t = FLoads.Active() && !FLoads.IsEmpty() ? FLoads.FieldValue(QStringLiteral("LOAD_TIME_FROM"))
                                                                   : QVariant();
            // For example, a stored time of 08:30 shows as "08:30"; a null or missing value leaves
            // the box empty.
            eLoadTimeMask->setText(t.isValid() && !t.isNull() ? t.toTime().toString(QStringLiteral("HH:mm")) : QString());
        }
    });
    // SetForeign sets the list fields and cargo types and loads the controls from the row.
    // ReopenCities(true) then forces the first read of every list, whatever readFor holds.
    SetForeign(false);
    ReopenCities(true);
}

TLoadBlock::~TLoadBlock() = default;

void TLoadBlock::Build()
{
    // The binder comes first: the bindings below and SetForeign's LoadControls use it.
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
    // Column 1 stretches, so the main box of each row takes the spare width while the labels and
    // buttons keep theirs.
    auto place = [this](const QString &title, const char *name) {
        auto *box = new QGroupBox(title, this);
        box->setObjectName(QString::fromLatin1(name));
        auto *grid = new QGridLayout(box);
        grid->setColumnStretch(1, 1);
        return Place{box, grid};
    };
    // The four country boxes share the data module's country list. Later, TextAllowed is set from
    // a comparison with this pointer.
    TDataSet *countries = &FDm.qCountries;

    const Place load = place(QStringLiteral("АДРЕС НА ТОВАРЕНЕ"), "gbLoad");
    cbLoadCountry = lookup(load.box, "cbLoadCountry", countries, QStringLiteral("CODE;NAME"), 1);
    cbLoadCity = lookup(load.box, "cbLoadCity", &qLoadCities, QStringLiteral("NAME"));
    cbLoadPostCode = lookup(load.box, "cbLoadPostCode", &qLoadCities, QStringLiteral("POST_CODE;NAME"));
    eLoadAddress = edit(load.box, "eLoadAddress");
    eLoadInfo = edit(load.box, "eLoadInfo");
    eLoadDate = new TDateEdit(load.box);
    eLoadDate->setObjectName(QStringLiteral("eLoadDate"));
    eLoadDate->setMinimumWidth(110);
    eLoadHour = edit(load.box, "eLoadHour");
    eLoadTimeMask = edit(load.box, "eLoadTimeMask");
    // Only digits fit the 99:99 mask. The box is hidden and is filled from LOAD_TIME_FROM by the
    // fieldChanged handler; HourMask reads it.
    eLoadTimeMask->setInputMask(QStringLiteral("99:99"));
    eLoadTimeMask->setVisible(false);
    btnLoadCountry = dots(load.box, "btnLoadCountry", QStringLiteral("Избор на държава"));
    btnLoadCity = dots(load.box, "btnLoadCity", QStringLiteral("Картотека градове"));

    const Place loadDouane = place(QStringLiteral("ОТПРАВНА МИТНИЦА"), "gbLoadDouane");
    cbLoadDouaneCountry = lookup(loadDouane.box, "cbLoadDouaneCountry", countries, QStringLiteral("CODE;NAME"), 1);
    cbLoadDouaneCity = lookup(loadDouane.box, "cbLoadDouaneCity", &qLoadDouaneCities, QStringLiteral("NAME"));
    eLoadDouaneAddress = edit(loadDouane.box, "eLoadDouaneAddress");
    cbLoadDouane = lookup(loadDouane.box, "cbLoadDouane", &qLoadDouanes, QStringLiteral("DOUANE_INFO"));
    cbLoadDouane->setToolTip(QStringLiteral("Митниците в държавата на товарене"));
    btnLoadDouaneCountry = dots(loadDouane.box, "btnLoadDouaneCountry", QStringLiteral("Избор на държава"));
    btnLoadDouaneCity = dots(loadDouane.box, "btnLoadDouaneCity", QStringLiteral("Картотека градове"));

    const Place unload = place(QStringLiteral("АДРЕС НА РАЗТОВАРВАНЕ"), "gbUnload");
    cbUnloadCountry = lookup(unload.box, "cbUnloadCountry", countries, QStringLiteral("CODE;NAME"), 1);
    cbUnloadCity = lookup(unload.box, "cbUnloadCity", &qUnloadCities, QStringLiteral("NAME"));
    cbUnloadPostCode = lookup(unload.box, "cbUnloadPostCode", &qUnloadCities, QStringLiteral("POST_CODE;NAME"));
    eUnloadAddress = edit(unload.box, "eUnloadAddress");
    eUnloadInfo = edit(unload.box, "eUnloadInfo");
    eDeadline = new TDateEdit(unload.box);
    eDeadline->setObjectName(QStringLiteral("eDeadline"));
    eDeadline->setMinimumWidth(110);
    eUnloadHour = edit(unload.box, "eUnloadHour");
    btnUnloadCountry = dots(unload.box, "btnUnloadCountry", QStringLiteral("Избор на държава"));
    btnUnloadCity = dots(unload.box, "btnUnloadCity", QStringLiteral("Картотека градове"));

    const Place unloadDouane = place(QStringLiteral("ПОЛУЧАВАЩА МИТНИЦА"), "gbUnloadDouane");
    cbUnloadDouaneCountry =
        lookup(unloadDouane.box, "cbUnloadDouaneCountry", countries, QStringLiteral("CODE;NAME"), 1);
    cbUnloadDouaneCity = lookup(unloadDouane.box, "cbUnloadDouaneCity", &qUnloadDouaneCities, QStringLiteral("NAME"));
    eUnloadDouaneAddress = edit(unloadDouane.box, "eUnloadDouaneAddress");
    cbUnloadDouane = lookup(unloadDouane.box, "cbUnloadDouane", &qUnloadDouanes, QStringLiteral("DOUANE_INFO"));
    cbUnloadDouane->setToolTip(QStringLiteral("Митниците в държавата на разтоварване"));
    btnUnloadDouaneCountry = dots(unloadDouane.box, "btnUnloadDouaneCountry", QStringLiteral("Избор на държава"));
    btnUnloadDouaneCity = dots(unloadDouane.box, "btnUnloadDouaneCity", QStringLiteral("Картотека градове"));

    // The main widget spans columns 1 and 2 unless a second one is given, which then takes column
    // 2; a button goes in column 3. For example, the country row has its combo over columns 1–2
    // and the button in 3, and the city row has city in 1, post code in 2 and button in 3.
    auto row = [](const Place &p, int r, const QString &caption, QWidget *w, QWidget *w2 = nullptr,
                  QWidget *button = nullptr) {
        p.grid->addWidget(new QLabel(caption, p.box), r, 0);
        p.grid->addWidget(w, r, 1, 1, w2 ? 1 : 2);
        if (w2)
            p.grid->addWidget(w2, r, 2);
        if (button)
            p.grid->addWidget(button, r, 3);
    };
    row(load, 0, QStringLiteral("Държава"), cbLoadCountry, nullptr, btnLoadCountry);
    row(load, 1, QStringLiteral("Град / п.к."), cbLoadCity, cbLoadPostCode, btnLoadCity);
    row(load, 2, QStringLiteral("Адрес"), eLoadAddress);
    row(load, 3, QStringLiteral("Доп. описание"), eLoadInfo);
    row(load, 4, QStringLiteral("ДАТА И ЧАС НА ТОВАРЕНЕ"), eLoadDate, eLoadHour);
    // The mask box sits under the date on its own row, outside the row helper, since it has no
    // caption.
    load.grid->addWidget(eLoadTimeMask, 5, 1);
    row(loadDouane, 0, QStringLiteral("Митница"), cbLoadDouane);
    row(loadDouane, 1, QStringLiteral("Държава"), cbLoadDouaneCountry, nullptr, btnLoadDouaneCountry);
    row(loadDouane, 2, QStringLiteral("Град"), cbLoadDouaneCity, nullptr, btnLoadDouaneCity);
    row(loadDouane, 3, QStringLiteral("Адрес"), eLoadDouaneAddress);
    row(unload, 0, QStringLiteral("Държава"), cbUnloadCountry, nullptr, btnUnloadCountry);
    row(unload, 1, QStringLiteral("Град / п.к."), cbUnloadCity, cbUnloadPostCode, btnUnloadCity);
    row(unload, 2, QStringLiteral("Адрес"), eUnloadAddress);
    row(unload, 3, QStringLiteral("Доп. описание"), eUnloadInfo);
    row(unload, 4, QStringLiteral("СРОК НА ДОСТАВКА"), eDeadline, eUnloadHour);
    row(unloadDouane, 0, QStringLiteral("Митница"), cbUnloadDouane);
    row(unloadDouane, 1, QStringLiteral("Държава"), cbUnloadDouaneCountry, nullptr, btnUnloadDouaneCountry);
    row(unloadDouane, 2, QStringLiteral("Град"), cbUnloadDouaneCity, nullptr, btnUnloadDouaneCity);
    row(unloadDouane, 3, QStringLiteral("Адрес"), eUnloadDouaneAddress);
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
    // Accepts digits with an optional point or comma and decimals, for example "12", "12,5" or
    // "12.", and also the empty text. The package count takes digits only.
    const QRegularExpression number(QStringLiteral("\\d*([.,]\\d*)?"));
    eLoadLength->setValidator(new QRegularExpressionValidator(number, eLoadLength));
    eLoadWeight->setValidator(new QRegularExpressionValidator(number, eLoadWeight));
    eLoadPackage->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), eLoadPackage));
    mLoadDescription = new QPlainTextEdit(cargo);
    mLoadDescription->setObjectName(QStringLiteral("mLoadDescription"));
    // Tab moves on to the next box instead of typing a tab into the description.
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
    // A city box and its post-code box are bound to the same city field, so both show one key
    // through different list fields.
    for (const Lookup &l : {Lookup{cbLoadCountry, "LOAD_COUNTRY"}, Lookup{cbLoadCity, "LOAD_CITY"},
                            Lookup{cbLoadPostCode, "LOAD_CITY"}, Lookup{cbLoadDouaneCountry, "LOAD_DOUANNE_COUNTRY"},
                            Lookup{cbLoadDouaneCity, "LOAD_DOUANNE_CITY"}, Lookup{cbUnloadCountry, "UNLOAD_COUNTRY"},
                            Lookup{cbUnloadCity, "UNLOAD_CITY"}, Lookup{cbUnloadPostCode, "UNLOAD_CITY"},
                            Lookup{cbUnloadDouaneCountry, "UNLOAD_DOUANNE_COUTRY"},
                            Lookup{cbUnloadDouaneCity, "UNLOAD_DOUANNE_CITY"}}) {
        Binder->BindLookup(l.box, QString::fromLatin1(l.field));
        // TextAllowed is false only for the four boxes on the country list. The city boxes accept
        // free text, which CityLeft then offers to add, and PaintUnknown marks it while it has no
        // key.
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
                   QStringLiteral("LOAD_CITY"), QStringLiteral("Моля изберете държава (товарен пункт)!"), &qLoadCities},
                  {&qUnloadCities, QStringLiteral("UNLOAD_COUNTRY"), QVariant(), {cbUnloadCity, cbUnloadPostCode},
                   QStringLiteral("UNLOAD_CITY"), QStringLiteral("Моля изберете държава (разтов. пункт)!"),
                   &qUnloadCities},
                  {&qLoadDouaneCities, QStringLiteral("LOAD_DOUANNE_COUNTRY"), QVariant(), {cbLoadDouaneCity},
                   QStringLiteral("LOAD_DOUANNE_CITY"), QStringLiteral("Моля изберете държава (товарна митница)!"),
                   &qLoadDouaneCities},
                  {&qUnloadDouaneCities, QStringLiteral("UNLOAD_DOUANNE_COUTRY"), QVariant(), {cbUnloadDouaneCity},
                   QStringLiteral("UNLOAD_DOUANNE_CITY"),
                   QStringLiteral("Моля изберете държава (разтоварна митница)!"), &qUnloadDouaneCities}};
    // The index into FCityLists is passed as a Place, so the list order must follow the Place
    // values the buttons below use.
    for (int place = 0; place < int(FCityLists.size()); ++place)
        for (TLookupComboBox *box : FCityLists[place].combos)
            connect(box, &TLookupComboBox::editingFinished, this, [this, place, box] {
                CityLeft(TLoadBlock::Place(place), box);
            });
    struct Buttons {
        QToolButton *country, *city;
        TLoadBlock::Place place;
    };
    for (const Buttons &b : {Buttons{btnLoadCountry, btnLoadCity, TLoadBlock::LoadPlace},
                             Buttons{btnUnloadCountry, btnUnloadCity, TLoadBlock::UnloadPlace},
                             Buttons{btnLoadDouaneCountry, btnLoadDouaneCity, TLoadBlock::LoadDouanePlace},
                             Buttons{btnUnloadDouaneCountry, btnUnloadDouaneCity, TLoadBlock::UnloadDouanePlace}}) {
        connect(b.country, &QToolButton::clicked, this, [this, place = b.place] { btnCountryClick(place); });
        connect(b.city, &QToolButton::clicked, this, [this, place = b.place] { btnCityClick(place); });
    }

    // The offices of the pick-up country serve the departure customs, those
    // of the drop-off country the destination customs.
    FDouaneLists = {{&qLoadDouanes, QStringLiteral("LOAD_COUNTRY"), QVariant(), cbLoadDouane, TLoadBlock::LoadDouanePlace},
                    {&qUnloadDouanes, QStringLiteral("UNLOAD_COUNTRY"), QVariant(), cbUnloadDouane, TLoadBlock::UnloadDouanePlace}};
    for (int i = 0; i < int(FDouaneLists.size()); ++i)
        connect(FDouaneLists[i].combo, &TLookupComboBox::keyChanged, this, [this, i](const QVariant &key) {
            // The handler skips keys set by ShowDouanes itself (FShowingDouanes) and empty keys.
            // Only an office the user picks is written into the row; otherwise showing an office
            // would write it back again.
            if (!FShowingDouanes && hasKey(key))
                DouaneChosen(FDouaneLists[i]);
        });
}

// The vocabulary decides which country and city fields the boxes show, and which cargo types are
// offered.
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
    // The typed cargo text is kept across the refill, and the signals are blocked so the clear and
    // refill do not reach the binder as edits.
    const QString shown = cbCargoType->currentText();
    {
        const QSignalBlocker block(cbCargoType);
        cbCargoType->clear();
        cbCargoType->addItems(v.cargoTypes);
        cbCargoType->setEditText(shown);
    }
    // LoadControls shows the row again through the new list fields.
    Binder->LoadControls();
}

QString TLoadBlock::HourMask() const { return eLoadTimeMask->text(); }

// When the block's window is shown but the block is not, as on a hidden page, the read waits for
// showEvent. A forced request made meanwhile keeps the later catch-up forced (FStaleForce is
// or-ed), even if a later unforced request arrives.
void TLoadBlock::ReopenCities(bool force)
{
    // A block on a page that is not shown reads its lists when it shows.
    const QWidget *w = window();
    // The block alone in its own window, or a hidden window, reads at once.
    if (w && w != this && w->isVisible() && !isVisible()) {
        FStale = true;
        FStaleForce = FStaleForce || force;
        return;
    }
    ReadLists(force, true);
}

void TLoadBlock::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (FStale) {
        FStale = false;
        // The stale flags are cleared before reading, so an exception in ReadLists does not make
        // every later show retry.
        const bool force = std::exchange(FStaleForce, false);
        try {
            // Catching up is no change of the user's: nothing is cleared.
            ReadLists(force, false);
        } catch (...) {
            HandleException(std::current_exception());
        }
    }
}

// followUser is true only for reads caused by the user's change, and only then can a city be
// cleared. A country is normalized to an int key, or null when it is 0 or missing, so readFor and
// shownFor compare equal values.
void TLoadBlock::ReadLists(bool force, bool followUser)
{
    const bool hasRow = FLoads.Active() && !FLoads.IsEmpty();
    for (size_t i = 0; i < FCityLists.size(); ++i) {
        CityList &c = FCityLists[i];
        const QVariant country = hasRow ? FLoads.FieldValue(c.countryField) : QVariant();
        const QVariant key = hasKey(country) ? QVariant(country.toInt()) : QVariant();
        // A country an earlier place of the block already shows is not read
        // twice: the place's boxes show that list, its own stays closed.
        TDataSet *source = nullptr;
        // Only earlier places are searched, and only those showing their own open list read for
        // the same key. For example, pick-up and drop-off both in country 5: drop-off shows
        // qLoadCities, and qUnloadCities is closed with its readFor cleared.
        for (size_t j = 0; j < i && !key.isNull(); ++j) {
            const CityList &other = FCityLists[j];
            if (other.shown == other.list && other.readFor == key && other.list->Active()) {
                source = other.list;
                break;
            }
        }
        bool read = false;
        if (source) {
            c.list->Close();
            c.readFor = QVariant();
        } else {
            source = c.list;
            // A list is reread when forced, when its country changed, or when its open state
            // disagrees with the key (open without a country, or closed with one).
            if (force || key != c.readFor || c.list->Active() == key.isNull()) {
                c.readFor = key;
                Reread(*c.list, key);
                read = true;
            }
        }
        const bool moved = source != c.shown;
        // Nothing was read, the source is the same and the key is the one shown: the combos
        // already show the right list, so the place is left alone.
        if (!force && !read && !moved && key == c.shownFor)
            continue;
        // A country change counts as the user's only when following the user, not forced, with the
        // row in edit, and with the key differing from the one last shown.
        const bool countryChanged = followUser && !force && FLoads.IsEditing() && key != c.shownFor;
        c.shownFor = key;
        c.shown = source;
        // A country changed by the user drops a city of another country.
        if (countryChanged) {
            const QVariant city = FLoads.FieldValue(c.cityField);
            // The city is cleared when the country is gone, or when the new list has no row with
            // its ID. For example, city 17 of country 5, with the country switched to 8: the list
            // for 8 lacks ID 17, so the city field is cleared.
            if (hasKey(city) && (key.isNull() || source->FindRow(QStringLiteral("ID"), {QVariant(city.toInt())}) < 0))
                FLoads.FieldByName(c.cityField).Clear();
        }
        // The combos show the row's key against the list.
        for (TLookupComboBox *box : c.combos) {
            if (box->ListSource() != source)
                box->SetListSource(source);
            // The field comes from the binder, so the post-code box reads the same city field as
            // the city box.
            const QVariant cityKey = hasRow ? FLoads.FieldValue(Binder->FieldOf(box)) : QVariant();
            box->SetKeyValue(cityKey);
            PaintUnknown(box);
        }
    }
    for (DouaneList &d : FDouaneLists) {
        const QVariant country = hasRow ? FLoads.FieldValue(d.countryField) : QVariant();
        const QVariant key = hasKey(country) ? QVariant(country.toInt()) : QVariant();
        // The office lists follow the same reread rule as the city lists, without the sharing.
        if (!force && key == d.readFor && d.list->Active() == !key.isNull())
            continue;
        d.readFor = key;
        Reread(*d.list, key);
    }
    // Run after every read, even when nothing was reread, so the offices follow a changed customs
    // city.
    ShowDouanes();
}

// Closing first drops whatever was shown for an earlier country. A null country leaves the list
// closed, which ReadLists and ShowDouanes both read as "nothing to offer".
void TLoadBlock::Reread(TDataSet &list, const QVariant &country)
{
    // A list has no current row worth keeping: read afresh, closed without
    // a country.
    list.Close();
    if (country.isNull())
        return;
    list.ParamByName(QStringLiteral("COUNTRY")).Value = country;
    list.Open();
}

// FShowingDouanes stays set while the keys are set, so the keyChanged handler from Build does not
// take these as choices.
void TLoadBlock::ShowDouanes()
{
    // Each office box shows the office of the customs place's city, when
    // the place lies in the list's country.
    const bool hasRow = FLoads.Active() && !FLoads.IsEmpty();
    FShowingDouanes = true;
    for (DouaneList &d : FDouaneLists) {
        const CityList &c = FCityLists.at(d.place);
        QVariant office;
        if (hasRow && d.list->Active()) {
            const QVariant country = FLoads.FieldValue(c.countryField);
            const QVariant city = FLoads.FieldValue(c.cityField);
            // An office is shown only when the customs place's country is the one the list was
            // read for. For example, departure customs in country 5, city 17, with qLoadDouanes
            // read for pick-up country 5, shows the office whose CITY_ID is 17. With the customs
            // country 8, the box is empty.
            if (hasKey(country) && hasKey(city) && country.toInt() == d.readFor.toInt())
                office = d.list->Lookup(QStringLiteral("CITY_ID"), {QVariant(city.toInt())}, QStringLiteral("ID"));
        }
        d.combo->SetKeyValue(hasKey(office) ? office : QVariant());
    }
    FShowingDouanes = false;
}

// Fills a customs place from the chosen office: its country, city and DOUANE_INFO as the address.
void TLoadBlock::DouaneChosen(const DouaneList &d)
{
    try {
        if (!FLoads.Active() || FLoads.IsEmpty())
            return;
        const QVariant office = d.combo->KeyValue();
        // An office key missing from the list, for instance after a reread, writes nothing.
        const int row = d.list->FindRow(QStringLiteral("ID"), {QVariant(office.toInt())});
        if (row < 0)
            return;
        // Reads a column of the found office row by the field's index.
        auto at = [&](const char *field) { return d.list->ValueAt(row, d.list->FieldByName(QString::fromLatin1(field)).Index()); };
        const CityList &c = FCityLists.at(d.place);
        const QString addressField =
            d.place == LoadDouanePlace ? QStringLiteral("LOAD_DOUANNE_ADDRESS") : QStringLiteral("UNLOAD_DOUANNE_ADDRESS");
        // The row is put in edit only when needed, so an edit already under way is kept.
        if (!FLoads.IsEditing())
            FLoads.Edit();
        // The country first: a city of another country is cleared by it.
        FLoads.FieldByName(c.countryField).SetValue(at("COUNTRY_ID"));
        FLoads.FieldByName(c.cityField).SetValue(at("CITY_ID"));
        FLoads.FieldByName(addressField).SetValue(at("DOUANE_INFO"));
        // The new country and city are reread at once, rather than waiting for the next field
        // change.
        ReopenCities();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// The list the place's boxes show, which may belong to an earlier place with the same country.
TDataSet &TLoadBlock::CitiesOf(Place place) const { return *FCityLists.at(place).shown; }

// Null when the top-level window is not a TfrmBaseForm.
TfrmBaseForm *TLoadBlock::OwnerForm() const { return qobject_cast<TfrmBaseForm *>(window()); }

// A set PickCountry replaces the country list dialog and receives the row's current key to change.
// Otherwise, the dialog's current key is taken after it closes, and the COUNTRIES global values
// are dropped.
void TLoadBlock::btnCountryClick(Place place)
{
    try {
        if (!FLoads.Active() || FLoads.IsEmpty())
            return;
        const CityList &c = FCityLists.at(place);
        QVariant key = FLoads.FieldValue(c.countryField);
        bool ok = false;
        if (PickCountry) {
            ok = PickCountry(key);
        } else {
            PutGlobalValue(QStringLiteral("COUNTRIES::RETURN_SELECTION"), QStringLiteral("1"));
            std::unique_ptr<TIBGridForm> list(CreateCountriesList(OwnerForm(), FDm, QStringLiteral("Избор на държава")));
            list->ShowPick = true;
            list->RelayoutToolbar();
            ok = list->exec() == mrOk;
            key = list->CurrentKey();
            TakeGlobalValue(QStringLiteral("COUNTRIES::SELECTION"));
            DropGlobalValues(QStringLiteral("COUNTRIES"));
        }
        // A cancel or a key that is 0 or missing leaves the row untouched. A written country
        // reaches ReadLists through fieldChanged, which may clear a city of another country.
        if (!ok || !hasKey(key))
            return;
        if (!FLoads.IsEditing())
            FLoads.Edit();
        FLoads.FieldByName(c.countryField).SetValue(key.toInt());
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// Needs a country first, since the city list is filtered by it; without one, only
// ChooseCountryText is shown.
void TLoadBlock::btnCityClick(Place place)
{
    try {
        if (!FLoads.Active() || FLoads.IsEmpty())
            return;
        CityList &c = FCityLists.at(place);
        const QVariant country = FLoads.FieldValue(c.countryField);
        if (!hasKey(country)) {
            CyrMessageDlg(ChooseCountryText, mtInformation, {mbOK});
            return;
        }
        QVariant key = FLoads.FieldValue(c.cityField);
        bool ok = false;
        // A set PickCity replaces the dialog and gets the country and the current city key to
        // change.
        if (PickCity) {
            ok = PickCity(country, key);
        } else {
            PutGlobalValue(QStringLiteral("CITIES::RETURN_SELECTION"), QStringLiteral("1"));
            // The dialog is asked to open positioned on the row's current city (SHOWCMD POS with
            // KEY).
            PutGlobalValue(QStringLiteral("CITIES::SHOWCMD"), QStringLiteral("POS"));
            PutGlobalValue(QStringLiteral("CITIES::KEY"), key);
            TfrmBaseForm *owner = OwnerForm();
            // The dialog is a child of the owner form when there is one, else a plain dialog on
            // this window. Either way it shows the place's current list, so new cities land in the
            // list the boxes use.
            std::unique_ptr<TfrmCities> list(owner ? owner->CreateChildForm<TfrmCities>(FDm) : new TfrmCities(window(), FDm));
            list->SetDataSet(c.shown);
            list->setWindowTitle(QStringLiteral("Картотека градове"));
            list->BaseCaption = list->windowTitle();
            list->SetCountry(country);
            list->ShowPick = true;
            list->RelayoutToolbar();
            ok = list->exec() == mrOk;
            // The choice comes back through CITIES::SELECTION, with EmptySelection as the default
            // when nothing was put there.
            key = TakeGlobalValue(QStringLiteral("CITIES::SELECTION"), EmptySelection);
            DropGlobalValues(QStringLiteral("CITIES"));
            // The form is destroyed before the city table is refreshed and the lists are reread.
            list.reset();
            // A closing answer of OK with the empty-selection marker still counts as no choice.
            if (key.typeId() == QMetaType::QString && key.toString() == EmptySelection)
                ok = false;
            // Cities added or changed in the list show everywhere.
            FDm.RefreshDataSet(FDm.qCities, QStringLiteral("ID"));
            // Forced even on cancel, because cities may have been added or edited in the dialog.
            ReopenCities(true);
        }
        if (!ok || !hasKey(key))
            return;
        if (!FLoads.IsEditing())
            FLoads.Edit();
        FLoads.FieldByName(c.cityField).SetValue(key.toInt());
        // The boxes get the key at once, without waiting for a reread.
        for (TLookupComboBox *b : c.combos) {
            b->SetKeyValue(key.toInt());
            PaintUnknown(b);
        }
        // The office box follows the new customs city.
        ShowDouanes();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TLoadBlock::PaintUnknown(TLookupComboBox *box)
{
    // Text without a key (a city not chosen from the list) is light yellow.
    const QVariant key = box->KeyValue();
    // Only a null or invalid key counts here, not a key of 0. So a box with text and key 0 is not
    // painted.
    const bool unknown = (!key.isValid() || key.isNull()) && !box->Text().isEmpty();
    box->setStyleSheet(unknown ? QStringLiteral("QLineEdit { background: #FFFFE0; }") : QString());
}

// Offers to add a city typed into a box without a key. Nothing happens for empty text, for a box
// that already has a key, for a closed FLoads or while an earlier call's dialogs are still open.
void TLoadBlock::CityLeft(Place place, TLookupComboBox *box)
{
    const QString typed = box->Text().trimmed();
    if (FInCityLeft || typed.isEmpty() || hasKey(box->KeyValue()) || !FLoads.Active())
        return;
    // The Reset guard clears the flag on every return and on an exception, so one failed add does
    // not block later ones.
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
        // The box is a post-code box when its first list field is POST_CODE, so the typed text is
        // a code there and a name elsewhere.
        const bool byCode = box->ListFields().startsWith(QStringLiteral("POST_CODE"));
        TfrmInsertCity dialog(window());
        dialog.setWindowTitle(QStringLiteral("Въвеждане на град"));
        const QString name = byCode ? QString() : typed;
        // A post-code box passes its text as the first text. A city box passes it as the second
        // when the block is not foreign and as the third when it is. For example, "Русе" typed in
        // a city box of a non-foreign block gives ("", "Русе", "").
        dialog.SetTexts(byCode ? typed : QString(), FForeign ? QString() : name, FForeign ? name : QString());
        // ExecCityDialog, when set, runs the dialog instead of exec and answers whether it was
        // accepted.
        const bool ok = ExecCityDialog ? ExecCityDialog(&dialog) : dialog.exec() == mrOk;
        if (!ok) {
            PaintUnknown(box);
            return;
        }
        // AddCity stores the city under the place's country and returns its ID, which becomes the
        // row's city.
        const int id = FDm.AddCity(country.toInt(), dialog.eName->text(), dialog.eCode->text(),
                                   dialog.eCityName->text());
        if (!FLoads.IsEditing())
            FLoads.Edit();
        FLoads.FieldByName(c.cityField).SetValue(id);
        // Forced, so the list holds the new city before the boxes are given its key.
        ReopenCities(true);
        for (TLookupComboBox *b : c.combos) {
            b->SetKeyValue(id);
            PaintUnknown(b);
        }
        // Emitted only after the city is stored and shown.
        emit cityAdded();
    } catch (...) {
        HandleException(std::current_exception());
    }
}
