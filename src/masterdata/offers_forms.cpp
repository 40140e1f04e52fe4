/*
 * Builds the two offer boards (transport and cargo), their picker variants and their editors on
 * the framework's grid and edit forms, taking SQL, filters, periods and texts from offer_rules.
 * TfrmOfferList holds one FOffers dataset, a filter panel and a detail panel. Its ApplyServerSort
 * takes any cross filter put for the list, closes the dataset, swaps the where clause, binds the
 * parameters and reopens. A cross-filter menu item puts a request under the other board's name and
 * shows that board through OfferHooks. The pickers exchange the wanted and the chosen key through
 * global values named after the list. TfrmOfferEditor keeps place combos and owner pages in step
 * with the edited record through fieldChanged. TfrmEditTransport also edits truck rows posted
 * under RecordKey before the offer itself is saved.
 */
#include "masterdata/offers_forms.h"

#include "db/db_value.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/globalvalues.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/field_binder.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "masterdata/cities_form.h"
#include "masterdata/masterdata_dm.h"
#include "masterdata/party_rules.h"
#include "masterdata/reference_lists.h"
#include "masterdata/refdata_rules.h"
#include "masterdata/table_statements.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Missing values and database NULL both count as empty, as has() does in offer_rules.
bool isNull(const QVariant &v) { return !v.isValid() || db::isNull(v); }

// Default that TakeGlobalValue hands back when a picker stored no selection; choose() tells it
// apart from a real key.
const QString EmptySelection = QStringLiteral("-EMPTY-");

// Matches only a QString equal to the sentinel, so a numeric key never passes for it.
bool isEmptySelection(const QVariant &v)
{
    return v.typeId() == QMetaType::QString && v.toString() == EmptySelection;
}

// Shorthand for a grid column; callers set further flags such as CheckBox, ReadOnly or Visible on
// the returned copy.
TGridColumn column(const QString &field, const QString &title, int width = 0, bool titleButton = false)
{
    TGridColumn c;
    c.FieldName = field;
    c.Title = title;
    c.Width = width;
    c.TitleButton = titleButton;
    return c;
}

// A read-only grid over a detail of a party register.
TDataGrid *detailGrid(TMasterDataDM &dm, const TPartyDetail &d, TDataSet &ds, QWidget *parent)
{
    // The dataset takes the main transaction and the detail's select; SetupList, when the detail
    // has one, prepares the dataset before the grid binds to it.
    ds.SetTransaction(&dm.IBTransaction);
    ds.SetSelectSQL(d.ListSQL);
    if (d.SetupList)
        d.SetupList(ds);
    auto *grid = new TDataGrid(parent);
    grid->SetReadOnly(true);
    grid->SetRowSelect(true);
    grid->SetAutoFitColWidths(true);
    grid->verticalHeader()->hide();
    grid->SetDataSet(&ds);
    const QFontMetrics metrics(grid->font());
    for (const TPartyColumn &c : d.ListColumns) {
        TGridColumn g;
        g.FieldName = c.Field;
        g.Title = c.Title;
        if (c.Width > 0)
            g.Width = std::min(c.Width, 30) * metrics.averageCharWidth() + 8;
        // Lookup settings are copied only for columns that name a list source.
        if (c.List) {
            g.ListSource = c.List;
            g.ListKeyField = c.ListKeyField;
            g.ListField = c.ListField;
        }
        g.CheckBox = c.CheckBox;
        g.Visible = c.Visible;
        grid->AddColumn(g);
    }
    // Called once, after all columns have been added.
    grid->ColumnsChanged();
    return grid;
}

// The texts of an offer's truck rows.
void addTruckTexts(TDataSet &q)
{
    // Two calculated text fields of 60 and 80 characters. OnCalcFields fills them for each row
    // from the truck and trailer dimensions and stored volumes, using the offer_rules text
    // functions.
    q.AddCalcField(QStringLiteral("VOLUME_TEXT"), TFieldType::String, 60);
    q.AddCalcField(QStringLiteral("SIZE_TEXT"), TFieldType::String, 80);
    q.OnCalcFields = [](TDataSet &ds) {
        const auto v = [&ds](const char *f) { return ds.FieldValue(QString::fromLatin1(f)); };
        ds.FieldByName(QStringLiteral("VOLUME_TEXT"))
            .SetAsString(OfferTruckVolumeText(v("PRIMARY_VOL"), v("PRIMARY_W"), v("PRIMARY_H"), v("PRIMARY_L"),
                                              v("SEC_VOL"), v("SEC_W"), v("SEC_H"), v("SEC_L")));
        ds.FieldByName(QStringLiteral("SIZE_TEXT"))
            .SetAsString(OfferTruckSizeText(v("PRIMARY_W"), v("PRIMARY_H"), v("PRIMARY_L"), v("SEC_W"), v("SEC_H"),
                                            v("SEC_L")));
    };
}

QToolButton *dotsButton(QWidget *parent, const char *name, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QStringLiteral("..."));
    b->setToolTip(hint);
    // Without focus, Tab passes over the button.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

TLookupComboBox *lookup(QWidget *parent, const char *name, TDataSet *list, const QString &fields, int width = 0)
{
    auto *cb = new TLookupComboBox(parent);
    cb->setObjectName(QLatin1String(name));
    cb->SetListFields(fields);
    cb->SetListSource(list);
    // The list drops down as the user types. A positive width fixes the combo's width; 0 leaves
    // sizing to the layout.
    cb->AutoDropDown = true;
    if (width > 0)
        cb->setFixedWidth(width);
    return cb;
}

template <typename F>
void guarded(QObject *, F &&f)
{
    // Any exception from a slot body is handed to HandleException instead of leaving the Qt signal
    // call.
    try {
        f();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// The editing part of a control (the edit box of a composite one).
QWidget *focusPart(QWidget *w)
{
    // Composite controls take part in the tab chain through their inner line edit, so Tab lands
    // where typing happens.
    if (auto *cb = qobject_cast<TLookupComboBox *>(w))
        return cb->LineEdit();
    if (auto *d = qobject_cast<TDateEdit *>(w))
        return d->LineEdit();
    return w;
}

// Tab goes through the controls in this order.
void chainTabs(const QList<QWidget *> &controls)
{
    // Links each control to the next; a list of fewer than two controls changes nothing.
    for (int i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(focusPart(controls[i - 1]), focusPart(controls[i]));
}

}  // namespace

TOfferHooks &OfferHooks()
{
    // One function-local static, shared by every board and editor. Its std::function members are
    // tested before each call, so an unset hook makes the matching action do nothing.
    static TOfferHooks hooks;
    return hooks;
}

void SetDecimalOnly(QLineEdit *edit)
{
    // Allows digits with at most one decimal point, such as "12", "12." or ".5", and the empty
    // text; "1,5" is refused. The validator is a child of the edit and is destroyed with it.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*(\\.[0-9]*)?")), edit));
}

// ===========================================================================
// TfrmOfferList

TfrmOfferList::TfrmOfferList(QWidget *owner, TMasterDataDM &dm, TOfferList kind)
    : TIBGridForm(owner), FDm(dm), FKind(kind)
{
    // One constructor wires FOffers for both kinds; every part that differs by kind is chosen from
    // this flag.
    const bool transport = kind == TOfferList::Transport;
    ListName = OfferListName(kind);
    CanFilter = true;
    CanPrint = true;
    CanFind = true;
    HasComments = true;
    btnCommentPanel->setToolTip(QStringLiteral("Детайли (Показване / Скриване)"));
    resize(900, 600);

    // The dataset is a member parented to the form; its object name tells the two kinds apart.
    FOffers.setParent(this);
    FOffers.setObjectName(transport ? QStringLiteral("qTransport") : QStringLiteral("qCargo"));
    FOffers.SetTransaction(&dm.IBTransaction);
    FOffers.SetSelectSQL(transport ? TransportListSQL() : CargoListSQL());
    {
        // head is the select up to its "where (1=1)". With "where t.ID = :ID" or "where cg.ID =
        // :ID" appended, it returns the same columns for one row, and AssignTableStatements
        // receives it together with the table name.
        const QString sql = transport ? TransportListSQL() : CargoListSQL();
        const QString head = sql.left(sql.indexOf(QStringLiteral("where (1=1)")));
        AssignTableStatements(dm, FOffers, transport ? QStringLiteral("TRANSPORT") : QStringLiteral("CARGO"),
                              head + (transport ? QStringLiteral("where t.ID = :ID") : QStringLiteral("where cg.ID = :ID")));
    }
    // Cargo rows get two 120-character calculated fields that join each place's code and city
    // name, shown in the hidden "Място" columns.
    if (!transport) {
        FOffers.AddCalcField(QStringLiteral("LOAD_PLACE"), TFieldType::String, 120);
        FOffers.AddCalcField(QStringLiteral("UNLOAD_PLACE"), TFieldType::String, 120);
        FOffers.OnCalcFields = [](TDataSet &q) {
            q.FieldByName(QStringLiteral("LOAD_PLACE"))
                .SetAsString(CargoPlaceText(q.FieldValue(QStringLiteral("LOAD_CODE")), q.FieldValue(QStringLiteral("LCTY_NAME"))));
            q.FieldByName(QStringLiteral("UNLOAD_PLACE"))
                .SetAsString(
                    CargoPlaceText(q.FieldValue(QStringLiteral("UNLOAD_CODE")), q.FieldValue(QStringLiteral("UCTY_NAME"))));
        };
    }
    // Posting or deleting an offer announces the list's kind to the other forms; FormNotify
    // reopens any other board of the same kind.
    const int noticeKind = transport ? nkTransportOffers : nkCargoOffers;
    FOffers.AfterPost = [this, noticeKind](TDataSet &) { NotifyForms(naPosted, noticeKind); };
    FOffers.AfterDelete = [this, noticeKind](TDataSet &) { NotifyForms(naDeleted, noticeKind); };

    qUsersList.setParent(this);
    qUsersList.setObjectName(QStringLiteral("qUsersList"));
    qUsersList.SetTransaction(&dm.IBTransaction);
    // Users for the creator combo, limited to rows with a positive ID.
    qUsersList.SetSelectSQL(QStringLiteral("Select * from USERS where ID > 0"));

    // Creates the panel combos, the date boxes and btnShowActive, which Panel, CurrentFilter and
    // UpdateActions use later.
    BuildFilterPanel();

    // The detail panel: contacts beside the notes.
    auto *comments = static_cast<QVBoxLayout *>(pnlComments->layout());
    ContactSplitter = new QSplitter(Qt::Horizontal, pnlComments);
    ContactSplitter->setObjectName(QStringLiteral("ContactSplitter"));
    ContactSplitter->setChildrenCollapsible(false);
    qContacts.setParent(this);
    qContacts.setObjectName(QStringLiteral("qContacts"));
    const TPartyRegister &owners = transport ? KarvonelRegister(dm) : ClientRegister(dm);
    // The owner's contacts are taken at kdContactInfo for carriers and at position 1 for clients.
    // ShowDetails reads the parameter name from the same entry, so the two places must stay in
    // step.
    const TPartyDetail &contactDetail = owners.Details.at(transport ? int(kdContactInfo) : 1);
    // Created without a parent; Strip reparents it into the titled strip.
    grdContacts = detailGrid(dm, contactDetail, qContacts, nullptr);
    grdContacts->setObjectName(QStringLiteral("grdContacts"));
    ContactSplitter->addWidget(Strip(QStringLiteral(" Информация за контакти"), grdContacts));
    mmoNotes = new QPlainTextEdit;
    mmoNotes->setObjectName(QStringLiteral("mmoNotes"));
    mmoNotes->setReadOnly(true);
    ContactSplitter->addWidget(Strip(QStringLiteral(" Бележки за вътрешно ползване"), mmoNotes));
    // Starting sizes; LoadPlacement may replace the contact width with the stored one.
    ContactSplitter->setSizes({360, 300});
    comments->addWidget(ContactSplitter, 1);
    pnlComments->setMinimumHeight(110);
    CommentSplitter->setSizes({380, 170});
    btnCommentPanel->setChecked(true);

    // The grid.
    SetDataSet(&FOffers);
    // Sorting runs on the server: the grid marks sort columns but does not sort locally, and the
    // order is applied through the select.
    Grid->SetReadOnly(true);
    Grid->MultiSortMarking = true;
    Grid->SortLocal = false;
    ServerSort = true;

    // The cross-filter menu on the lists button.
    actnList->setText(transport ? QStringLiteral("Заявки за транспорт") : QStringLiteral("Наличен транспорт"));
    // The lists button names the other board, to which the cross-filter menu sends its request.
    actnList->setToolTip(actnList->text());
    CrossMenu = new QMenu(this);
    CrossMenu->setObjectName(QStringLiteral("CrossMenu"));
    // Menu order must match TCrossKind, since item i runs as TCrossKind(i): index 0 is SameCity
    // and index 3 Neighbours2. UpdateActions relies on the same four positions.
    const QStringList items{QStringLiteral("В същия град"), QStringLiteral("В същата държава"),
                            QStringLiteral("В околни държави 1"), QStringLiteral("В околни държави 2")};
    for (int i = 0; i < items.size(); ++i) {
        QAction *a = CrossMenu->addAction(items[i]);
        a->setObjectName(QStringLiteral("actnCross%1").arg(i + 1));
        connect(a, &QAction::triggered, this, [this, i] { guarded(this, [&] { RunCrossFilter(TCrossKind(i)); }); });
        CrossActions << a;
    }
    // Updates the four items for the current row right before the menu opens.
    connect(CrossMenu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    btnLists->setMenu(CrossMenu);
    // InstantPopup opens the menu on a plain click.
    btnLists->setPopupMode(QToolButton::InstantPopup);

    // Every change of row, every refresh, open and close rereads the detail panel.
    const auto follow = [this] { guarded(this, [&] { ShowDetails(); }); };
    for (auto signal : {&TDataSet::rowChanged, &TDataSet::refreshed, &TDataSet::opened, &TDataSet::closed})
        connect(&FOffers, signal, this, follow);
    // After a row update the ID can be unchanged while its owner or notes changed, so the cached
    // detail key is cleared before ShowDetails runs.
    connect(&FOffers, &TDataSet::rowUpdated, this, [this, follow] {
        FDetailKeyValid = false;
        follow();
    });
}

TfrmOfferList::~TfrmOfferList()
{
    // Placement is saved while the widgets still exist. The grids are then detached, because the
    // datasets are members destroyed before the child widgets that show them.
    FinishPlacement();
    grdContacts->SetDataSet(nullptr);
    Grid->SetDataSet(nullptr);
}

QWidget *TfrmOfferList::Strip(const QString &caption, QWidget *content)
{
    // Wraps content under a bold caption bar coloured from the form's palette; the content is
    // reparented to the strip and takes all extra height.
    auto *strip = new QWidget;
    auto *l = new QVBoxLayout(strip);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto *title = new QLabel(caption, strip);
    title->setAutoFillBackground(true);
    QPalette p = title->palette();
    p.setColor(QPalette::Window, palette().color(QPalette::Mid));
    p.setColor(QPalette::WindowText, palette().color(QPalette::BrightText));
    title->setPalette(p);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    title->setContentsMargins(2, 2, 2, 2);
    l->addWidget(title);
    content->setParent(strip);
    l->addWidget(content, 1);
    return strip;
}

void TfrmOfferList::BuildFilterPanel()
{
    // Three rows: the period and its quick buttons, then creator and owner, then the transport
    // places.
    const bool transport = FKind == TOfferList::Transport;
    // Two rows: the period and the creator, then the owner and the places,
    // so that a board fits half the screen.
    auto *rows = new QVBoxLayout(FiltersPanel);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    auto *row2 = new QHBoxLayout;
    row2->setSpacing(4);
    auto *row3 = new QHBoxLayout;
    row3->setSpacing(4);
    rows->addLayout(row);
    rows->addLayout(row2);
    rows->addLayout(row3);
    // label captures row by reference, so once row is reassigned, later labels and their controls
    // go to the new row.
    const auto label = [this, &row](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, FiltersPanel);
        l->setBuddy(buddy);
        row->addWidget(l);
        row->addWidget(buddy);
    };
    eDateFrom = new TDateEdit(FiltersPanel);
    eDateFrom->setObjectName(QStringLiteral("eDateFrom"));
    eDateTo = new TDateEdit(FiltersPanel);
    eDateTo->setObjectName(QStringLiteral("eDateTo"));
    for (TDateEdit *e : {eDateFrom, eDateTo})
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 30);
    label(QStringLiteral("Период от"), eDateFrom);
    label(QStringLiteral("до"), eDateTo);
    // quick copies row by value; all four buttons are made while row is still the first line,
    // beside the dates.
    const auto quick = [this, row](const char *name, const QString &text, TQuickPeriod which) {
        auto *b = new QToolButton(FiltersPanel);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setFocusPolicy(Qt::NoFocus);
        // Each button writes both date boxes and then refreshes.
        connect(b, &QToolButton::clicked, this, [this, which] { guarded(this, [&] { SetQuickPeriod(which); }); });
        row->addWidget(b);
        return b;
    };
    btnToday = quick("btnToday", QStringLiteral("Днес"), TQuickPeriod::Today);
    btnYesterday = quick("btnYesterday", QStringLiteral("Вчера"), TQuickPeriod::Yesterday);
    btnThisWeek = quick("btnThisWeek", QStringLiteral("Тази седмица"), TQuickPeriod::ThisWeek);
    btnThisMonth = quick("btnThisMonth", QStringLiteral("Този месец"), TQuickPeriod::ThisMonth);

    row->addStretch(1);
    // From here on, label() fills the second row.
    row = row2;
    cbCreator = lookup(FiltersPanel, "cbCreator", &qUsersList, QStringLiteral("NAME"), 110);
    label(QStringLiteral("Създател"), cbCreator);
    // Only the transport board gets city combos. On the cargo board cbCityFrom and cbCityTo are
    // never created, and Panel and RemoveFilter test them before use.
    if (transport) {
        cbOwner = lookup(FiltersPanel, "cbKarvonel", &FDm.qKarvonels, QStringLiteral("NAME"), 180);
        label(QStringLiteral("Превозвач"), cbOwner);
        row->addStretch(1);
        // The transport places go on the third row; cargo keeps its two countries on the second.
        row = row3;
        cbCountryFrom = lookup(FiltersPanel, "cbCountryFrom", &FDm.qCountries, QStringLiteral("CODE;NAME"), 60);
        cbCountryFrom->ListWidth = 220;
        label(QStringLiteral("От Държава"), cbCountryFrom);
        cbCityFrom = lookup(FiltersPanel, "cbCityFrom", &FDm.qCities, QStringLiteral("NAME;POST_CODE"), 110);
        cbCityFrom->ListWidth = 240;
        label(QStringLiteral("От град"), cbCityFrom);
        cbCountryTo = lookup(FiltersPanel, "cbCountryTo", &FDm.qCountries, QStringLiteral("CODE;NAME"), 60);
        cbCountryTo->ListWidth = 220;
        label(QStringLiteral("До държава"), cbCountryTo);
        cbCityTo = lookup(FiltersPanel, "cbCityTo", &FDm.qCities, QStringLiteral("NAME;POST_CODE"), 110);
        cbCityTo->ListWidth = 240;
        label(QStringLiteral("До град"), cbCityTo);
    } else {
        cbOwner = lookup(FiltersPanel, "cbClient", &FDm.qClients, QStringLiteral("NAME"), 140);
        label(QStringLiteral("Товародател"), cbOwner);
        cbCountryFrom = lookup(FiltersPanel, "cbCountryFrom", &FDm.qCountries, QStringLiteral("CODE;NAME"), 60);
        cbCountryFrom->ListWidth = 220;
        label(QStringLiteral("Държава от"), cbCountryFrom);
        cbCountryTo = lookup(FiltersPanel, "cbCountryTo", &FDm.qCountries, QStringLiteral("CODE;NAME"), 60);
        cbCountryTo->ListWidth = 220;
        label(QStringLiteral("до"), cbCountryTo);
    }
    row->addStretch(1);
    FiltersPanel->show();

    // Checkable toolbar button: down means inactive offers are shown, which BuildOfferFilter binds
    // as IsACTIVE 0.
    btnShowActive = new QToolButton(ToolbarPanel);
    btnShowActive->setObjectName(QStringLiteral("btnShowActive"));
    btnShowActive->setCheckable(true);
    btnShowActive->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
    btnShowActive->setIconSize(QSize(22, 22));
    btnShowActive->setAutoRaise(true);
    btnShowActive->setFocusPolicy(Qt::NoFocus);
    btnShowActive->setFixedSize(30, 30);
    const QString off = transport ? QStringLiteral("Покажи неактивни оферти") : QStringLiteral("Покажи неактивни сделки");
    const QString on = transport ? QStringLiteral("Покажи активни оферти") : QStringLiteral("Покажи активни сделки");
    // The tooltip names what the next click shows: inactive offers while up, active ones while
    // down.
    btnShowActive->setToolTip(off);
    connect(btnShowActive, &QToolButton::toggled, this, [this, on, off](bool down) {
        btnShowActive->setToolTip(down ? on : off);
        // Toggling refreshes at once, so the list always matches the button.
        guarded(this, [&] { RefreshList(); });
    });
}

void TfrmOfferList::LayoutToolbar()
{
    TIBGridForm::LayoutToolbar();
    // btnShowActive is placed only once it exists; the derived constructors call RelayoutToolbar
    // after it is created.
    if (btnShowActive)
        ToolbarLayout.InsertButtonAfter(btnFilter_Remove, btnShowActive);
}

void TfrmOfferList::UpdateActions()
{
    TIBGridForm::UpdateActions();
    // rows is true only for an open list with a current row; cross filtering and the lists action
    // need one.
    const bool rows = FOffers.Active() && !FOffers.IsEmpty();
    actnList->setEnabled(HasLists && rows);
    // A cross filter alone, with no panel condition, still counts as a filter that can be removed.
    actnRemoveFilter->setEnabled(CanFilter && (FilterActive || FCross.IsSet()));
    // Skipped until the constructor has added all four cross actions.
    if (CrossActions.size() == 4) {
        const bool transport = FKind == TOfferList::Transport;
        // Both boards use the place an offer starts from: CITY and COUNTRY for transport,
        // LOAD_CITY and LOAD_COUNTRY for cargo.
        const QVariant city = rows ? FOffers.FieldValue(transport ? QStringLiteral("CITY") : QStringLiteral("LOAD_CITY")) : QVariant();
        const QVariant country =
            rows ? FOffers.FieldValue(transport ? QStringLiteral("COUNTRY") : QStringLiteral("LOAD_COUNTRY")) : QVariant();
        // Same-city needs a city and a country, as CrossFilterRequest does; the other three items
        // need only the country.
        CrossActions[0]->setEnabled(rows && !isNull(city) && !isNull(country));
        for (int i = 1; i < 4; ++i)
            CrossActions[i]->setEnabled(rows && !isNull(country));
    }
}

void TfrmOfferList::actnListExecute()
{
    // Updates the enabled state first, so the menu reflects the current row.
    UpdateActions();
    // Opens just below the button's bottom-left corner.
    CrossMenu->popup(btnLists->mapToGlobal(QPoint(0, btnLists->height())));
}

TOfferPanel TfrmOfferList::Panel() const
{
    TOfferPanel p;
    // Combo keys are passed as they are; BuildOfferFilter skips the invalid and NULL ones.
    p.Owner = cbOwner->KeyValue();
    p.Creator = cbCreator->KeyValue();
    p.CountryFrom = cbCountryFrom->KeyValue();
    p.CountryTo = cbCountryTo->KeyValue();
    // City combos exist only on the transport board.
    if (cbCityFrom)
        p.CityFrom = cbCityFrom->KeyValue();
    if (cbCityTo)
        p.CityTo = cbCityTo->KeyValue();
    return p;
}

TOfferFilter TfrmOfferList::CurrentFilter() const
{
    // btnShowActive down is passed as showClosed.
    return BuildOfferFilter(FKind, Panel(), eDateFrom->Date(), eDateTo->Date(), btnShowActive->isChecked(), FCross,
                            FDm.IsAdmin, FDm.CurrentUserId);
}

void TfrmOfferList::SetWhereClosed(const QString &expression)
{
    // Example: the expression "(1=1) and (t.CITY = :xf_city)" becomes "where ((1=1) and (t.CITY =
    // :xf_city))"; an empty expression becomes "where (1=1)".
    const QString where = expression.isEmpty() ? QStringLiteral("where (1=1)")
                                               : QStringLiteral("where (") + expression + QLatin1Char(')');
    QString sql = FOffers.SelectSQL();
    // Nothing changes when the clause is the same or ReplaceWhere does not replace it. WhereClause
    // then still holds the text that is in the select, which the next replace looks for.
    if (where == WhereClause || !ReplaceWhere(sql, WhereClause, where))
        return;
    // Setting the select rebuilds the parameters, so their values are saved by name and written
    // back to those that still exist.
    QVariantMap saved;
    for (int i = 0; i < FOffers.ParamCount(); ++i)
        saved.insert(FOffers.Param(i).Name(), FOffers.Param(i).Value);
    FOffers.SetSelectSQL(sql);
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        if (TParam *p = FOffers.FindParam(it.key()))
            p->Value = it.value();
    // Recorded only after a replace has succeeded.
    WhereClause = where;
}

void TfrmOfferList::ApplyServerSort()
{
    // The base class runs first; the filter is then rebuilt from the panel, the dates, the button
    // and the cross filter.
    TIBGridForm::ApplyServerSort();
    // A cross filter put for this list replaces the one in force.
    const TCrossFilter put = TakeCrossFilter(ListName);
    // With no request put, the cross filter in force stays.
    if (put.IsSet())
        FCross = put;
    const TOfferFilter f = CurrentFilter();
    const bool wasActive = FOffers.Active();
    // The select and its parameters are changed only on a closed dataset, which is reopened only
    // if it was open before.
    if (wasActive)
        FOffers.Close();
    SetWhereClosed(f.Expression);
    // FindParam skips keys the select lacks; e.g. is_admin is never bound on the cargo select.
    for (auto it = f.Params.cbegin(); it != f.Params.cend(); ++it)
        if (TParam *p = FOffers.FindParam(it.key()))
            p->SetValue(it.value());
    // FilterActive follows panel and cross conditions only; the period alone does not set it.
    FilterActive = !f.Expression.isEmpty();
    ShowFilterCaption(f.Caption);
    if (wasActive)
        FOffers.Open();
    // Lets FirstShow skip a second refresh when this one has already run.
    FOpenedOnce = true;
    UpdateActions();
}

void TfrmOfferList::RemoveFilter()
{
    // Empties every panel combo that exists and drops the cross filter; the dates and
    // btnShowActive are kept.
    for (TLookupComboBox *cb : {cbOwner, cbCreator, cbCountryFrom, cbCountryTo, cbCityFrom, cbCityTo})
        if (cb)
            cb->SetKeyValue(QVariant());
    FCross = {};
    RefreshList();
}

void TfrmOfferList::SetQuickPeriod(TQuickPeriod which)
{
    // The period is computed from Clock::today(); see QuickPeriod for the week rule.
    const TPeriod p = QuickPeriod(which, Clock::today());
    eDateFrom->SetDate(p.From);
    eDateTo->SetDate(p.To);
    RefreshList();
}

void TfrmOfferList::RunCrossFilter(TCrossKind kind)
{
    // Needs a current row, as its menu items do.
    if (!FOffers.Active() || FOffers.IsEmpty())
        return;
    const bool transport = FKind == TOfferList::Transport;
    // City and country keys and names come from the current row; LCTY_NAME and LCTRY_NAME name the
    // starting place in both selects.
    const TCrossFilter f = CrossFilterRequest(
        kind, FOffers.FieldValue(transport ? QStringLiteral("CITY") : QStringLiteral("LOAD_CITY")),
        FOffers.FieldByName(QStringLiteral("LCTY_NAME")).AsString(),
        FOffers.FieldValue(transport ? QStringLiteral("COUNTRY") : QStringLiteral("LOAD_COUNTRY")),
        FOffers.FieldByName(QStringLiteral("LCTRY_NAME")).AsString());
    // Nothing is put when the row lacks what the kind needs.
    if (!f.IsSet())
        return;
    // The request goes under the other board's list name, and that board reads it with
    // TakeCrossFilter in its next ApplyServerSort. When no hook is set to show that board, the
    // request waits there.
    PutCrossFilter(OfferListName(transport ? TOfferList::Cargo : TOfferList::Transport), f);
    const auto &run = transport ? OfferHooks().ShowCargo : OfferHooks().ShowTransport;
    if (run)
        run();
}

bool TfrmOfferList::MayChangeCurrent()
{
    // With no current row there is nothing to refuse.
    if (!FOffers.Active() || FOffers.IsEmpty())
        return true;
    if (MayChangeOffer(FDm.IsAdmin, FDm.CurrentUserId, FOffers.FieldValue(QStringLiteral("CREATOR_ID"))))
        return true;
    // The refusal is shown here, so callers only act on the return value.
    CyrMessageDlg(OfferRefusal(FKind), mtWarning, {mbOK});
    return false;
}

// Deleting is blocked exactly when the current offer may not be changed.
bool TfrmOfferList::DeleteBlocked() { return !MayChangeCurrent(); }

// Only transport offers have child truck rows; the offer's ID is read while its row is still
// current.
void TfrmOfferList::BeforeDeleteRow()
{
    // Inside the unit of the row's delete.
    if (FKind == TOfferList::Transport)
        FDm.ExecSQL(QStringLiteral("delete from TRANSPORT_TRUCKS where TRANSPORT_ID = :T"),
                    {{QStringLiteral("T"), FOffers.FieldValue(QStringLiteral("ID"))}});
}

// Returns the dialog's result code, which OpenEditor compares with mrOk.
int TfrmOfferList::ExecEditor(TfrmBaseDBEditForm *editor) { return editor->exec(); }

void TfrmOfferList::OpenEditor(bool insert)
{
    // One editor per call, owned here; it edits FOffers directly.
    std::unique_ptr<TfrmBaseDBEditForm> editor(CreateEditor());
    const QString base = FKind == TOfferList::Transport ? QStringLiteral("Данни за предлаган превоз")
                                                         : QStringLiteral("Данни за товари");
    editor->setWindowTitle(base + (insert ? QStringLiteral(" [добавяне]") : QStringLiteral(" [редакция]")));
    editor->SetDataSet(&FOffers);
    const int result = ExecEditor(editor.get());
    // An editor closed without posting can leave FOffers in edit or insert state; Cancel ends that
    // before the list is used again.
    if (FOffers.IsEditing())
        FOffers.Cancel();
    // The editor is destroyed before the refresh, which cuts its connections to the dataset.
    editor.reset();
    // The key is read from the row the dataset stands on after the editor, the new or edited
    // offer, before RefreshList moves the cursor.
    const QVariant key = FOffers.Active() && !FOffers.IsEmpty() ? FOffers.FieldValue(QStringLiteral("ID")) : QVariant();
    // Only an accepted editor refreshes and relocates; the detail panel is reread in either case.
    if (result == mrOk) {
        RefreshList();
        if (!isNull(key))
            LocateKey(key);
    }
    FDetailKeyValid = false;
    ShowDetails();
}

void TfrmOfferList::actnInsertExecute()
{
    // The base action runs first, then the editor opens.
    TIBGridForm::actnInsertExecute();
    OpenEditor(true);
}

void TfrmOfferList::actnEditExecute()
{
    // Rights are checked before the base action, so a refused offer never enters edit state.
    if (!FOffers.Active() || FOffers.IsEmpty() || !MayChangeCurrent())
        return;
    TIBGridForm::actnEditExecute();
    OpenEditor(false);
}

void TfrmOfferList::ShowDetails()
{
    // The details are cleared while a row is being edited.
    const bool has = FOffers.Active() && !FOffers.IsEmpty() && !FOffers.IsEditing();
    const QString ownerField = FKind == TOfferList::Transport ? QStringLiteral("KARVONEL_ID") : QStringLiteral("CLIENT_ID");
    const QVariant owner = has ? FOffers.FieldValue(ownerField) : QVariant();
    const QVariant key = has ? FOffers.FieldValue(QStringLiteral("ID")) : QVariant();
    // Contacts are reopened only when the offer key differs from the one last read or the cache
    // was cleared. When there is no owner, -1 is bound.
    if (!(FDetailKeyValid && key == FDetailKey)) {
        const TPartyRegister &owners = FKind == TOfferList::Transport ? KarvonelRegister(FDm) : ClientRegister(FDm);
        const QString param = owners.Details.at(FKind == TOfferList::Transport ? int(kdContactInfo) : 1).ListParam;
        FDm.SetParamAndReopen(qContacts, param, isNull(owner) ? QVariant(-1) : owner);
        // FDetailReads counts these rereads.
        ++FDetailReads;
        FDetailKey = key;
        FDetailKeyValid = true;
    }
    const QString notes = has ? FOffers.FieldByName(QStringLiteral("NOTES")).AsString() : QString();
    // The text is replaced only when it differs, so repeated calls keep the memo's scroll
    // position.
    if (mmoNotes->toPlainText() != notes)
        mmoNotes->setPlainText(notes);
    UpdateActions();
}

void TfrmOfferList::FirstShow()
{
    TIBGridForm::FirstShow();
    // The cargo list on the left half, the transport list on the right,
    // from under the main window's toolbar down.
    if (OfferHooks().ListsTop && !PickerMode && !isModal()) {
        // Runs only when a ListsTop hook exists and the board is neither a picker nor modal.
        if (QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // Example: an available area 1920 wide at left 0 with ListsTop 80 gives half 960.
            // Cargo takes x 0 to 958, and transport starts at x 961; each is 959 wide. The frame's
            // height difference is the title bar: with 30 and an area bottom of 1039, the window
            // sits at y 110 and is 925 high, never less than 200.
            const int top = std::max(area.top(), OfferHooks().ListsTop());
            const int half = area.width() / 2;
            const int left = FKind == TOfferList::Transport ? area.left() + half + 1 : area.left();
            const int frame = frameGeometry().height() - geometry().height();
            const int titleBar = std::max(frame, 0);
            setGeometry(left, top + titleBar, half - 1, std::max(200, area.bottom() - top - titleBar - 4));
        }
    }
    // Refreshes only if ApplyServerSort has never run or the list is closed.
    if (!FOpenedOnce || !FOffers.Active())
        RefreshList();
    ShowDetails();
}

void TfrmOfferList::FormNotify(QObject *sender, int action, int kind)
{
    TIBGridForm::FormNotify(sender, action, kind);
    const int own = FKind == TOfferList::Transport ? nkTransportOffers : nkCargoOffers;
    // Reacts only to notices of its own kind from other forms; its own notices are ignored.
    if (sender != this && kind == own && FOffers.Active())
        guarded(this, [&] { ReopenKeepPosition(); });
}

void TfrmOfferList::LoadPlacement()
{
    TIBGridForm::LoadPlacement();
    // -1 means nothing stored, the same as having no settings.
    int from = -1, to = -1;
    if (HasSettings()) {
        from = Settings()->ReadInteger(QStringLiteral("DateFilterFrom"), -1);
        to = Settings()->ReadInteger(QStringLiteral("DateFilterTo"), -1);
        const int w = Settings()->ReadInteger(QStringLiteral("ContactInfoPanelSize"), 0);
        // The stored width goes to the contact grid, and the notes get the rest, at least 100.
        if (w > 0)
            ContactSplitter->setSizes({w, std::max(100, ContactSplitter->width() - w)});
    }
    // See LoadedPeriod: the end date is never before today.
    const TPeriod p = LoadedPeriod(from, to, Clock::today());
    eDateFrom->SetDate(p.From);
    eDateTo->SetDate(p.To);
    // The detail panel is always shown after loading.
    btnCommentPanel->setChecked(true);
}

void TfrmOfferList::SavePlacement()
{
    TIBGridForm::SavePlacement();
    if (!HasSettings())
        return;
    // Dates are stored as day numbers; empty boxes store -1.
    Settings()->WriteInteger(QStringLiteral("DateFilterFrom"), DayNumber(eDateFrom->Date()));
    Settings()->WriteInteger(QStringLiteral("DateFilterTo"), DayNumber(eDateTo->Date()));
    Settings()->WriteInteger(QStringLiteral("ContactInfoPanelSize"), ContactSplitter->sizes().value(0));
}

// ---------------------------------------------------------------------------
// TfrmTransport

TfrmTransport::TfrmTransport(QWidget *owner, TMasterDataDM &dm) : TfrmOfferList(owner, dm, TOfferList::Transport)
{
    // Builds the transport board on the shared base: its visible and hidden columns, the server
    // sort map, and the truck detail placed above the contacts and notes.
    setObjectName(QStringLiteral("frmTransport"));
    setWindowTitle(QStringLiteral("Превоз"));
    BaseCaption = QStringLiteral("Превоз");

    const QList<TGridColumn> columns{
        column(QStringLiteral("ACTIVE_FROM"), QStringLiteral("Валидна от"), 80),
        column(QStringLiteral("KARVONEL_NAME"), QStringLiteral("Превозвач"), 160),
        column(QStringLiteral("LCTRY_CODE"), QStringLiteral("Свободен в|ZIP"), 40),
        column(QStringLiteral("LCTY_PCODE"), QStringLiteral("Свободен в|Пощ. код"), 70),
        column(QStringLiteral("LCTY_NAME"), QStringLiteral("Свободен в|Нас. място"), 110),
        column(QStringLiteral("UCTRY_CODE"), QStringLiteral("Ще пътува за|ZIP"), 40),
        column(QStringLiteral("UCTY_PCODE"), QStringLiteral("Ще пътува за|Пощ. код"), 70),
        column(QStringLiteral("UCTY_NAME"), QStringLiteral("Ще пътува за|Нас. място"), 110),
        column(QStringLiteral("DESCRIPTION"), QStringLiteral("Описание на превоза"), 200),
        column(QStringLiteral("CREATOR_NAME"), QStringLiteral("Карвонел"), 90),
        column(QStringLiteral("ACTIVE_TO"), QStringLiteral("Валидна до"), 80),
    };
    // Visible columns get title buttons for sorting.
    for (TGridColumn c : columns) {
        c.TitleButton = true;
        Grid->AddColumn(c);
    }
    // Hidden columns keep these fields available to the grid; three of them get captions.
    for (const char *hidden : {"KARVONEL_PRICE", "OUR_PRICE", "NOTES", "ID", "KARVONEL_ID", "COUNTRY", "CITY",
                               "COUNTRY_TO", "CITY_TO", "CREATOR_ID"}) {
        TGridColumn c = column(QLatin1String(hidden), QString());
        if (QLatin1String(hidden) == QLatin1String("KARVONEL_PRICE"))
            c.Title = QStringLiteral("Цена на превозвача");
        else if (QLatin1String(hidden) == QLatin1String("OUR_PRICE"))
            c.Title = QStringLiteral("Наша цена");
        else if (QLatin1String(hidden) == QLatin1String("NOTES"))
            c.Title = QStringLiteral("Бележки");
        c.Visible = false;
        Grid->AddColumn(c);
    }
    Grid->ColumnsChanged();
    // The first list names grid fields and the second the SQL expressions the server sort uses for
    // them; both hold ten entries, paired by position.
    SetSortFields({QStringLiteral("ACTIVE_FROM"), QStringLiteral("KARVONEL_NAME"), QStringLiteral("LCTRY_CODE"),
                   QStringLiteral("LCTY_PCODE"), QStringLiteral("LCTY_NAME"), QStringLiteral("UCTRY_CODE"),
                   QStringLiteral("UCTY_PCODE"), QStringLiteral("UCTY_NAME"), QStringLiteral("CREATOR_NAME"),
                   QStringLiteral("ACTIVE_TO")},
                  {QStringLiteral("t.active_from"), QStringLiteral("s.name"), QStringLiteral("c1.code"),
                   QStringLiteral("ct1.post_code"), QStringLiteral("ct1.name"), QStringLiteral("c2.code"),
                   QStringLiteral("ct2.post_code"), QStringLiteral("ct2.name"), QStringLiteral("u.name"),
                   QStringLiteral("t.active_to")});

    // The offer's trucks above the contacts and the notes.
    qOfferTrucks.setParent(this);
    qOfferTrucks.setObjectName(QStringLiteral("qOfferTrucks"));
    qOfferTrucks.SetTransaction(&dm.IBTransaction);
    // Trucks of the current offer, selected by :TRANSPORT and reopened by ShowDetails whenever the
    // offer changes.
    qOfferTrucks.SetSelectSQL(QStringLiteral("select * from TRANSPORT_TRUCKS where TRANSPORT_ID = :TRANSPORT order by ID"));
    // Adds VOLUME_TEXT and SIZE_TEXT, which the detail grid shows.
    addTruckTexts(qOfferTrucks);
    grdTrucks = new TDataGrid;
    grdTrucks->setObjectName(QStringLiteral("grdTrucks"));
    grdTrucks->SetReadOnly(true);
    grdTrucks->SetRowSelect(true);
    grdTrucks->SetAutoFitColWidths(true);
    grdTrucks->verticalHeader()->hide();
    grdTrucks->SetDataSet(&qOfferTrucks);
    {
        // The check boxes are read-only, and TRUCK_TYPE shows the name from the truck types list.
        TGridColumn waits = column(QStringLiteral("TRUCK_STATE"), QStringLiteral("Чака"), 40);
        waits.CheckBox = true;
        waits.ReadOnly = true;
        TGridColumn type = column(QStringLiteral("TRUCK_TYPE"), QStringLiteral("Тип"), 120);
        type.ListSource = &dm.qTruckTypes;
        TGridColumn cemt = column(QStringLiteral("CEMT"), QStringLiteral("CEMT"), 40);
        cemt.CheckBox = true;
        cemt.ReadOnly = true;
        for (const TGridColumn &c :
             {column(QStringLiteral("TRUCK_COUNT"), QStringLiteral("Бр."), 30), waits, type,
              column(QStringLiteral("VOLUME_TEXT"), QStringLiteral("Обем"), 140),
              column(QStringLiteral("SIZE_TEXT"), QStringLiteral("Размери"), 200),
              column(QStringLiteral("STANDARD"), QStringLiteral("EU Станд"), 50), cemt})
            grdTrucks->AddColumn(c);
        grdTrucks->ColumnsChanged();
    }
    auto *comments = static_cast<QVBoxLayout *>(pnlComments->layout());
    // ContactSplitter moves out of the comment layout into a vertical splitter below the trucks
    // strip.
    comments->removeWidget(ContactSplitter);
    InfoSplitter2 = new QSplitter(Qt::Vertical, pnlComments);
    InfoSplitter2->setObjectName(QStringLiteral("InfoSplitter2"));
    InfoSplitter2->setChildrenCollapsible(false);
    InfoSplitter2->addWidget(Strip(QStringLiteral(" Камиони на разположение"), grdTrucks));
    InfoSplitter2->addWidget(ContactSplitter);
    InfoSplitter2->setSizes({90, 110});
    comments->addWidget(InfoSplitter2, 1);
    pnlComments->setMinimumHeight(180);
    CommentSplitter->setSizes({330, 230});
    // Lays the toolbar out again now that btnShowActive exists.
    RelayoutToolbar();
}

TfrmBaseDBEditForm *TfrmTransport::CreateEditor() { return CreateChildForm<TfrmEditTransport>(FDm); }

TOfferPanel TfrmTransport::Panel() const
{
    // Adds the four validity ranges, which only the transport filter uses.
    TOfferPanel p = TfrmOfferList::Panel();
    p.ValidFromStart = ValidFromStart;
    p.ValidFromEnd = ValidFromEnd;
    p.ValidToStart = ValidToStart;
    p.ValidToEnd = ValidToEnd;
    return p;
}

void TfrmTransport::ShowDetails()
{
    // Must be computed before the base call, which updates FDetailKey; after it, the key would
    // always match.
    const bool changed = !(FDetailKeyValid && FOffers.Active() && !FOffers.IsEmpty() &&
                           FOffers.FieldValue(QStringLiteral("ID")) == FDetailKey);
    if (changed) {
        const bool has = FOffers.Active() && !FOffers.IsEmpty() && !FOffers.IsEditing();
        const QVariant key = has ? FOffers.FieldValue(QStringLiteral("ID")) : QVariant();
        // -1 is bound when there is no current offer, as for the contacts.
        FDm.SetParamAndReopen(qOfferTrucks, QStringLiteral("TRANSPORT"), isNull(key) ? QVariant(-1) : key);
    }
    TfrmOfferList::ShowDetails();
}

void TfrmTransport::LoadPlacement()
{
    TfrmOfferList::LoadPlacement();
    if (HasSettings()) {
        const int h = Settings()->ReadInteger(QStringLiteral("InfoPanel2Height"), 0);
        // InfoPanel2Height is the contact part's height; the trucks keep the rest, at least 60.
        if (h > 0)
            InfoSplitter2->setSizes({std::max(60, InfoSplitter2->height() - h), h});
    }
}

void TfrmTransport::SavePlacement()
{
    TfrmOfferList::SavePlacement();
    // Stores the second pane's size, the one LoadPlacement reads back.
    if (HasSettings())
        Settings()->WriteInteger(QStringLiteral("InfoPanel2Height"), InfoSplitter2->sizes().value(1));
}

// ---------------------------------------------------------------------------
// TfrmWares

TfrmWares::TfrmWares(QWidget *owner, TMasterDataDM &dm) : TfrmOfferList(owner, dm, TOfferList::Cargo)
{
    // Cargo board: fourteen sortable columns, two hidden place columns filled by the calculated
    // fields, and the server sort map.
    setObjectName(QStringLiteral("frmWares"));
    setWindowTitle(QStringLiteral("Товари"));
    BaseCaption = QStringLiteral("Товари");
    const QList<TGridColumn> columns{
        column(QStringLiteral("LOADING_DATE"), QStringLiteral("Дата на тов."), 80),
        column(QStringLiteral("CLIENT_NAME"), QStringLiteral("Товародател"), 150),
        column(QStringLiteral("LCTRY_ZIP"), QStringLiteral("От|ZIP"), 40),
        column(QStringLiteral("LCTY_POST"), QStringLiteral("От|Пощ. код"), 70),
        column(QStringLiteral("LCTY_NAME"), QStringLiteral("От|Нас. място"), 110),
        column(QStringLiteral("UCTRY_ZIP"), QStringLiteral("До|ZIP"), 40),
        column(QStringLiteral("UCTY_POST"), QStringLiteral("До|Пощ. код"), 70),
        column(QStringLiteral("UCTY_NAME"), QStringLiteral("До|Нас. място"), 110),
        column(QStringLiteral("VOLUME"), QStringLiteral("Параметри на товара|Обем (м3)"), 75),
        column(QStringLiteral("WEIGHT"), QStringLiteral("Параметри на товара|Бр. тегло (кг)"), 100),
        column(QStringLiteral("CARGO_LENGTH"), QStringLiteral("Параметри на товара|Дължина (м)"), 90),
        column(QStringLiteral("CARGO_DESCRIPTION"), QStringLiteral("Параметри на товара|Описание"), 200),
        column(QStringLiteral("DEADLINE"), QStringLiteral("Срок за дост."), 80),
        column(QStringLiteral("CREATOR_NAME"), QStringLiteral("Карвонел"), 90),
    };
    for (TGridColumn c : columns) {
        c.TitleButton = true;
        Grid->AddColumn(c);
    }
    // LOAD_PLACE and UNLOAD_PLACE are the calculated fields the base constructor adds for cargo.
    for (const auto &[field, title] : {std::pair{"LOAD_PLACE", "От|Място"}, std::pair{"UNLOAD_PLACE", "До|Място"}}) {
        TGridColumn c = column(QLatin1String(field), QString::fromUtf8(title), 140);
        c.Visible = false;
        Grid->AddColumn(c);
    }
    Grid->ColumnsChanged();
    // Fourteen field names, paired by position with fourteen SQL expressions.
    SetSortFields({QStringLiteral("LOADING_DATE"), QStringLiteral("CLIENT_NAME"), QStringLiteral("LCTRY_ZIP"),
                   QStringLiteral("LCTY_POST"), QStringLiteral("LCTY_NAME"), QStringLiteral("UCTRY_ZIP"),
                   QStringLiteral("UCTY_POST"), QStringLiteral("UCTY_NAME"), QStringLiteral("VOLUME"),
                   QStringLiteral("WEIGHT"), QStringLiteral("CARGO_LENGTH"), QStringLiteral("CARGO_DESCRIPTION"),
                   QStringLiteral("DEADLINE"), QStringLiteral("CREATOR_NAME")},
                  {QStringLiteral("cg.loading_date"), QStringLiteral("c.name"), QStringLiteral("c1.code"),
                   QStringLiteral("ct1.post_code"), QStringLiteral("ct1.name"), QStringLiteral("c2.code"),
                   QStringLiteral("ct2.post_code"), QStringLiteral("ct2.name"), QStringLiteral("cg.volume"),
                   QStringLiteral("cg.weight"), QStringLiteral("cg.cargo_length"),
                   QStringLiteral("cg.cargo_description"), QStringLiteral("cg.deadline"), QStringLiteral("u.name")});
    RelayoutToolbar();
}

TfrmBaseDBEditForm *TfrmWares::CreateEditor() { return CreateChildForm<TfrmEditCargo>(FDm); }

// ---------------------------------------------------------------------------
// Pickers

TfrmChooseTransport::TfrmChooseTransport(QWidget *owner, TMasterDataDM &dm) : TfrmTransport(owner, dm)
{
    // Picker built on the transport board. Its own list name keeps its global values apart from
    // the board's, and editing, filtering, lists and printing are switched off.
    setObjectName(QStringLiteral("frmChooseTransport"));
    setWindowTitle(QStringLiteral("Изберете транспорт"));
    BaseCaption = windowTitle();
    ListName = QStringLiteral("CHOOSE_TRANSPORT");
    CanEdit = CanInsert = CanDelete = CanFilter = HasLists = CanPrint = false;
    ShowPick = true;
    HasComments = true;
    // WithOrderBy gives the select the order t.ACTIVE_FROM.
    FOffers.SetSelectSQL(WithOrderBy(FOffers.SelectSQL(), QStringLiteral("t.ACTIVE_FROM")));
    RelayoutToolbar();
}

void TfrmChooseTransport::LayoutToolbar()
{
    TIBGridForm::LayoutToolbar();
    // Bypasses TfrmOfferList::LayoutToolbar and puts btnShowActive after the comment panel button
    // instead of after btnFilter_Remove.
    ToolbarLayout.InsertButtonAfter(btnCommentPanel, btnShowActive);
}

TfrmChooseWares::TfrmChooseWares(QWidget *owner, TMasterDataDM &dm) : TfrmWares(owner, dm)
{
    setObjectName(QStringLiteral("frmChooseWares"));
    setWindowTitle(QStringLiteral("Изберете товар"));
    BaseCaption = windowTitle();
    ListName = QStringLiteral("CHOOSE_WARES");
    CanEdit = CanInsert = CanDelete = CanFilter = HasLists = CanPrint = false;
    ShowPick = true;
    HasComments = true;
    // The picker's select, which has the one-client condition.
    FOffers.SetSelectSQL(CargoListSQL(true));
    // Taken once at creation; -1 when ChooseCargoOffer put nothing.
    FClient = TakeGlobalValue(QStringLiteral("CLIENT_WARE"), -1);
    RelayoutToolbar();
}

void TfrmChooseWares::ApplyServerSort()
{
    // Runs the board's refresh logic first, then overrides three parameters while the dataset is
    // closed.
    TfrmWares::ApplyServerSort();
    // NULL or -1 lists every client's cargo: has_filter 2 makes the condition true for all rows,
    // while 1 leaves only :the_client.
    const bool all = isNull(FClient) || FClient.toInt() == -1;
    const bool wasActive = FOffers.Active();
    if (wasActive)
        FOffers.Close();
    FOffers.ParamByName(QStringLiteral("has_filter")).SetValue(all ? 2 : 1);
    FOffers.ParamByName(QStringLiteral("the_client")).SetValue(all ? QVariant(-1) : FClient);
    // The picker always lists active cargo, whatever btnShowActive says.
    FOffers.ParamByName(QStringLiteral("IsACTIVE")).SetValue(1);
    if (wasActive)
        FOffers.Open();
}

void TfrmChooseWares::LayoutToolbar()
{
    TIBGridForm::LayoutToolbar();
    ToolbarLayout.InsertButtonAfter(btnCommentPanel, btnShowActive);
}

namespace {

template <typename L>
bool choose(const QString &listName, L *list, QVariant &key, const std::function<bool(L *)> &exec)
{
    // Runs the list modally through exec when one is given, otherwise through its own exec; the
    // selection is then taken under "<list>::SELECTION".
    QVariant picked;
    try {
        if (exec)
            exec(list);
        else
            list->exec();
        picked = TakeGlobalValue(listName + QStringLiteral("::SELECTION"), EmptySelection);
    } catch (...) {
        // The list's global values are dropped on both paths, so nothing is left for the next
        // picker.
        DropGlobalValues(listName);
        throw;
    }
    DropGlobalValues(listName);
    // An absent or NULL selection returns false and leaves key unchanged.
    if (isEmptySelection(picked) || isNull(picked))
        return false;
    key = picked;
    return true;
}

void putRequest(const QString &listName, const QVariant &key)
{
    // Asks the list to position on key and to return a selection, through SHOWCMD "POS", KEY and
    // RETURN_SELECTION "1".
    PutGlobalValue(listName + QStringLiteral("::SHOWCMD"), QStringLiteral("POS"));
    PutGlobalValue(listName + QStringLiteral("::KEY"), key);
    PutGlobalValue(listName + QStringLiteral("::RETURN_SELECTION"), QStringLiteral("1"));
}

}  // namespace

bool ChooseTransportOffer(TfrmBaseForm *owner, TMasterDataDM &dm, QVariant &key,
                          const std::function<bool(TfrmChooseTransport *)> &exec)
{
    const QString name = QStringLiteral("CHOOSE_TRANSPORT");
    // The request is put before the list is created; if creation throws, it is dropped again.
    putRequest(name, key);
    std::unique_ptr<TfrmChooseTransport> list;
    try {
        list.reset(owner->CreateChildForm<TfrmChooseTransport>(dm));
    } catch (...) {
        DropGlobalValues(name);
        throw;
    }
    return choose<TfrmChooseTransport>(name, list.get(), key, exec);
}

bool ChooseCargoOffer(TfrmBaseForm *owner, TMasterDataDM &dm, const QVariant &clientId, QVariant &key,
                      const std::function<bool(TfrmChooseWares *)> &exec)
{
    const QString name = QStringLiteral("CHOOSE_WARES");
    putRequest(name, key);
    // The client goes to TfrmChooseWares through CLIENT_WARE, -1 for none; if creation fails it is
    // taken back, so a later picker does not see it.
    PutGlobalValue(QStringLiteral("CLIENT_WARE"), isNull(clientId) ? QVariant(-1) : clientId);
    std::unique_ptr<TfrmChooseWares> list;
    try {
        list.reset(owner->CreateChildForm<TfrmChooseWares>(dm));
    } catch (...) {
        TakeGlobalValue(QStringLiteral("CLIENT_WARE"));
        DropGlobalValues(name);
        throw;
    }
    return choose<TfrmChooseWares>(name, list.get(), key, exec);
}

// ===========================================================================
// TfrmOfferEditor

TfrmOfferEditor::TfrmOfferEditor(QWidget *owner, TMasterDataDM &dm) : TfrmBaseDBEditForm(owner), FDm(dm)
{
    // Tab widget for the owner's details, filled by AddOwnerPage and FinishOwnerPages and placed
    // by each subclass.
    pcOwner = new QTabWidget(ClientArea());
    pcOwner->setObjectName(QStringLiteral("pcOwner"));
}

TfrmOfferEditor::~TfrmOfferEditor()
{
    // These connections go to the list's dataset, which outlives the editor, so they are cut here.
    disconnect(FFieldConnection);
    disconnect(FRowConnection);
}

TOfferPlace &TfrmOfferEditor::AddPlace(QWidget *parent, const QString &countryField, const QString &cityField)
{
    // Each place owns its city list and its combos; it is held through unique_ptr, so the returned
    // reference stays valid when FPlaces grows.
    auto place = std::make_unique<TOfferPlace>();
    TOfferPlace &p = *place;
    const int index = int(FPlaces.size());
    p.CountryField = countryField;
    p.CityField = cityField;
    p.qCities = std::make_unique<TDataSet>(this);
    p.qCities->setObjectName(QStringLiteral("qCities%1").arg(index + 1));
    // The city list is restricted to the place's country, read from the record through DataSet().
    SetupDouaneCitiesDataSet(FDm, *p.qCities, [this, countryField] {
        return DataSet() ? DataSet()->FieldValue(countryField) : QVariant();
    });
    p.cbCountryCode = lookup(parent, "cbCountryCode", &FDm.qCountries, QStringLiteral("CODE;NAME"), 60);
    p.cbCountryCode->setObjectName(QStringLiteral("cbCountryCode%1").arg(index + 1));
    p.cbCountryCode->ListWidth = 220;
    p.cbCountry = lookup(parent, "cbCountry", &FDm.qCountries1, QStringLiteral("NAME"));
    p.cbCountry->setObjectName(QStringLiteral("cbCountry%1").arg(index + 1));
    p.cbPostCode = lookup(parent, "cbPostCode", p.qCities.get(), QStringLiteral("POST_CODE;NAME"), 80);
    p.cbPostCode->setObjectName(QStringLiteral("cbPostCode%1").arg(index + 1));
    p.cbPostCode->ListWidth = 240;
    p.cbCity = lookup(parent, "cbCity", p.qCities.get(), QStringLiteral("NAME;POST_CODE"));
    p.cbCity->setObjectName(QStringLiteral("cbCity%1").arg(index + 1));
    p.cbCity->TextAllowed = true;
    p.btnCountry = dotsButton(parent, "btnCountry", QStringLiteral("Картотека държави"));
    p.btnCountry->setObjectName(QStringLiteral("btnCountry%1").arg(index + 1));
    p.btnCity = dotsButton(parent, "btnCity", QStringLiteral("Картотека градове"));
    p.btnCity->setObjectName(QStringLiteral("btnCity%1").arg(index + 1));
    // Both country combos write one field and both city combos another, so code and name always
    // show the same row.
    Binder->BindLookup(p.cbCountryCode, countryField);
    Binder->BindLookup(p.cbCountry, countryField);
    Binder->BindLookup(p.cbPostCode, cityField);
    Binder->BindLookup(p.cbCity, cityField);
    // A newly chosen country checks the city against it and reopens the city list.
    for (TLookupComboBox *cb : {p.cbCountryCode, p.cbCountry})
        connect(cb, &TLookupComboBox::keyChanged, this, [this, index] { guarded(this, [&] { CountryChosen(index); }); });
    // Leaving the city box with typed text but no key offers to add the city.
    connect(p.cbCity, &TLookupComboBox::editingFinished, this, [this, index] { CityLeft(index); });
    for (TLookupComboBox *cb : {p.cbCity, p.cbPostCode}) {
        connect(cb, &TLookupComboBox::keyChanged, this, [this] { UpdateCityColors(); });
        connect(cb, &TLookupComboBox::textEdited, this, [this] { UpdateCityColors(); });
    }
    connect(p.btnCountry, &QToolButton::clicked, this, [this] { guarded(this, [&] { actnCountryExecute(); }); });
    connect(p.btnCity, &QToolButton::clicked, this, [this, index] { guarded(this, [&] { actnCityExecute(index); }); });
    FPlaces.push_back(std::move(place));
    return p;
}

void TfrmOfferEditor::AddOwnerPage(const TPartyDetail &detail, const QString &caption)
{
    auto ds = std::make_unique<TDataSet>(this);
    // The names are derived from detail.DataSetName without its first character.
    ds->setObjectName(QStringLiteral("qOwner") + detail.DataSetName.mid(1));
    TDataGrid *grid = detailGrid(FDm, detail, *ds, pcOwner);
    grid->setObjectName(QStringLiteral("grdOwner") + detail.DataSetName.mid(1));
    pcOwner->addTab(grid, caption);
    // FOwnerParams and FOwnerSets grow together, so index i of one matches index i of the other in
    // ReadOwner.
    FOwnerParams << detail.ListParam;
    FOwnerSets.push_back(std::move(ds));
}

void TfrmOfferEditor::FinishOwnerPages()
{
    // The notes tab goes last and must exist before ReadOwner runs.
    mmoOwnerNotes = new QPlainTextEdit(pcOwner);
    mmoOwnerNotes->setObjectName(QStringLiteral("mmoOwnerNotes"));
    mmoOwnerNotes->setReadOnly(true);
    pcOwner->addTab(mmoOwnerNotes, QStringLiteral("Бележки"));
}

void TfrmOfferEditor::ReadOwner(bool always)
{
    // Skips the reread when the owner is unchanged since the last read, unless always is set.
    const QVariant owner = DataSet() ? DataSet()->FieldValue(OwnerField()) : QVariant();
    if (!always && FOwnerRead && owner == FOwnerKey)
        return;
    // -1 is bound when the record has no owner.
    for (size_t i = 0; i < FOwnerSets.size(); ++i)
        FDm.SetParamAndReopen(*FOwnerSets[i], FOwnerParams.at(int(i)), isNull(owner) ? QVariant(-1) : owner);
    // Notes come from OwnerTable by the owner's ID, and are empty when there is no owner.
    const QString notes = isNull(owner) ? QString()
                                        : FDm.QueryValue(QStringLiteral("select NOTES from %1 where ID = :ID").arg(OwnerTable()),
                                                         QString(), {{QStringLiteral("ID"), owner}})
                                              .toString();
    mmoOwnerNotes->setPlainText(notes);
    FOwnerKey = owner;
    FOwnerRead = true;
}

// FOwnerKinds is set by each subclass.
bool TfrmOfferEditor::OwnerNotice(int kind) const { return FOwnerKinds.contains(kind); }

void TfrmOfferEditor::FormNotify(QObject *sender, int action, int kind)
{
    TfrmBaseDBEditForm::FormNotify(sender, action, kind);
    // A post in one of the owner's registers rereads the owner pages, even for the same owner.
    if (action == naPosted && OwnerNotice(kind))
        guarded(this, [&] { ReadOwner(true); });
    // A city posted elsewhere refreshes every open city list, keeping the position by ID.
    if (action == naPosted && kind == nkCities)
        guarded(this, [&] {
            for (auto &p : FPlaces)
                if (p->qCities->Active())
                    FDm.RefreshDataSet(*p->qCities, QStringLiteral("ID"));
        });
}

bool TfrmOfferEditor::CityHasKey(int place) const
{
    const TOfferPlace &p = *FPlaces.at(place);
    // A city counts as chosen when the record's city field is not NULL.
    return DataSet() && !isNull(DataSet()->FieldValue(p.CityField));
}

void TfrmOfferEditor::UpdateCityColors()
{
    for (size_t i = 0; i < FPlaces.size(); ++i) {
        TOfferPlace &p = *FPlaces[i];
        // The colour follows the combo's key, not the record. Typed text that matches no city
        // leaves the key empty, and both boxes then show NoCityColor.
        const bool ok = !isNull(p.cbCity->KeyValue());
        for (TLookupComboBox *cb : {p.cbCity, p.cbPostCode}) {
            QPalette pal = cb->LineEdit()->palette();
            pal.setColor(QPalette::Base, ok ? palette().color(QPalette::Base) : NoCityColor());
            cb->LineEdit()->setPalette(pal);
        }
    }
}

void TfrmOfferEditor::CountryChanged(int place)
{
    TOfferPlace &p = *FPlaces.at(place);
    const QVariant country = DataSet() ? DataSet()->FieldValue(p.CountryField) : QVariant();
    // The city button needs a country.
    p.btnCity->setEnabled(!isNull(country));
    if (isNull(country)) {
        p.qCities->Close();
        p.CitiesCountry = QVariant();
    } else if (!(p.qCities->Active() && p.CitiesCountry == country)) {
        // Reopened only when the country differs from the one the list was opened for, so repeated
        // field notices do not reread it.
        FDm.SetParamAndReopen(*p.qCities, QStringLiteral("COUNTRY"), country, QStringLiteral("ID"));
        p.CitiesCountry = country;
    }
    if (DataSet()) {
        // After the list changes, the combos are set again from the record so they show the row in
        // the new list.
        p.cbCity->SetKeyValue(DataSet()->FieldValue(p.CityField));
        p.cbPostCode->SetKeyValue(DataSet()->FieldValue(p.CityField));
    }
    UpdateCityColors();
}

void TfrmOfferEditor::CountryChosen(int place)
{
    TOfferPlace &p = *FPlaces.at(place);
    if (!DataSet())
        return;
    const QVariant country = DataSet()->FieldValue(p.CountryField);
    const QVariant city = DataSet()->FieldValue(p.CityField);
    // A city whose COUNTRY_ID differs from the new country is cleared, and so is any city when the
    // country is cleared.
    if (!isNull(city)) {
        const QVariant cityCountry = FDm.QueryValue(QStringLiteral("select COUNTRY_ID from CITIES where ID = :ID"),
                                                    QString(), {{QStringLiteral("ID"), city}});
        if (isNull(country) || cityCountry != country)
            SetField(p.CityField, QVariant());
    }
    CountryChanged(place);
}

void TfrmOfferEditor::SetField(const QString &field, const QVariant &value)
{
    TDataSet *ds = DataSet();
    if (!ds)
        return;
    // Puts the record into edit state first so the value can be written.
    if (!ds->IsEditing())
        ds->Edit();
    ds->FieldByName(field).SetValue(value);
}

void TfrmOfferEditor::CityLeft(int place)
{
    TOfferPlace &p = *FPlaces.at(place);
    const QString typed = p.cbCity->Text().trimmed();
    // Runs only for typed text with no matching key and a record present, and not while an earlier
    // call is still in its dialogs.
    if (FInCityLeft || typed.isEmpty() || !isNull(p.cbCity->KeyValue()) || !DataSet())
        return;
    FInCityLeft = true;
    // Reset clears FInCityLeft on every way out, including the early returns and exceptions.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{FInCityLeft};
    try {
        const QVariant country = DataSet()->FieldValue(p.CountryField);
        if (isNull(country)) {
            CyrMessageDlg(ChooseCountryText, mtInformation, {mbOK});
            UpdateCityColors();
            return;
        }
        if (CyrMessageDlg(QStringLiteral("Този град не е описан в базата данни.\r\nЖелаете ли да го добавите?"),
                          mtConfirmation, {mbYes, mbNo}) != mrYes) {
            UpdateCityColors();
            return;
        }
        // The new city gets the typed name and empty other fields. Every place's list is
        // refreshed, since both places may show the same country.
        const int id = FDm.AddCity(country.toInt(), typed, QString(), QString());
        for (auto &other : FPlaces)
            if (other->qCities->Active())
                FDm.RefreshDataSet(*other->qCities, QStringLiteral("ID"));
        // The new key is written to the record and to both combos of this place.
        SetField(p.CityField, id);
        p.cbCity->SetKeyValue(id);
        p.cbPostCode->SetKeyValue(id);
        UpdateCityColors();
    } catch (...) {
        // Errors are reported here; Reset still clears the flag.
        HandleException(std::current_exception());
    }
}

// True only for mrOk; actnCityExecute ignores the result and refreshes either way.
bool TfrmOfferEditor::ExecCityList(TfrmBaseGridForm *list) { return list->exec() == mrOk; }

void TfrmOfferEditor::actnCityExecute(int place)
{
    TOfferPlace &p = *FPlaces.at(place);
    const QVariant country = DataSet() ? DataSet()->FieldValue(p.CountryField) : QVariant();
    if (isNull(country)) {
        CyrMessageDlg(ChooseCountryText, mtInformation, {mbOK});
        return;
    }
    // The cities form works on this place's own city list, restricted to its country.
    std::unique_ptr<TfrmCities> list(CreateChildForm<TfrmCities>(FDm));
    list->SetDataSet(p.qCities.get());
    list->setWindowTitle(QStringLiteral("Картотека градове"));
    list->BaseCaption = list->windowTitle();
    list->SetCountry(country);
    ExecCityList(list.get());
    list.reset();
    // After the form closes, whatever its result, the list is refreshed and the place re-synced.
    FDm.RefreshDataSet(*p.qCities, QStringLiteral("ID"));
    CountryChanged(place);
}

void TfrmOfferEditor::actnCountryExecute()
{
    if (OfferHooks().Countries)
        OfferHooks().Countries();
}

void TfrmOfferEditor::FirstShow()
{
    TfrmBaseDBEditForm::FirstShow();
    // Opens on the first owner tab.
    if (pcOwner->count() > 0)
        pcOwner->setCurrentIndex(0);
    if (TDataSet *ds = DataSet()) {
        // Connected here, once the dataset is known.
        FFieldConnection = connect(ds, &TDataSet::fieldChanged, this, [this](TField *field) {
            guarded(this, [&] {
                // A notice without a field rereads everything: the owner and every place.
                if (!field) {
                    ReadOwner(false);
                    for (int i = 0; i < int(FPlaces.size()); ++i)
                        CountryChanged(i);
                    return;
                }
                // A field notice reaches only what depends on that field: the owner pages, a
                // place's city list, or the colours.
                if (field->FieldName() == OwnerField())
                    ReadOwner(false);
                for (int i = 0; i < int(FPlaces.size()); ++i) {
                    if (field->FieldName() == FPlaces[i]->CountryField)
                        CountryChanged(i);
                    else if (field->FieldName() == FPlaces[i]->CityField)
                        UpdateCityColors();
                }
            });
        });
    }
    // Initial fill: the owner pages are always read, then every place's city list.
    ReadOwner(true);
    for (int i = 0; i < int(FPlaces.size()); ++i)
        CountryChanged(i);
}

// ---------------------------------------------------------------------------
// TfrmEditTransport

namespace {

QGroupBox *placeBox(QWidget *parent, const QString &title, TOfferPlace &p)
{
    // Two rows: country code, name and button, then post code, city and button. Column 2 takes the
    // spare width, and TfrmEditCargo adds an address in a third row.
    auto *box = new QGroupBox(title, parent);
    auto *g = new QGridLayout(box);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(4);
    g->addWidget(new QLabel(QStringLiteral("ZIP"), box), 0, 0);
    g->addWidget(p.cbCountryCode, 0, 1);
    g->addWidget(p.cbCountry, 0, 2);
    g->addWidget(p.btnCountry, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Пощ. код"), box), 1, 0);
    g->addWidget(p.cbPostCode, 1, 1);
    g->addWidget(p.cbCity, 1, 2);
    g->addWidget(p.btnCity, 1, 3);
    // The controls were created on the fields widget and are moved into the box.
    for (QWidget *w : {static_cast<QWidget *>(p.cbCountryCode), static_cast<QWidget *>(p.cbCountry),
                       static_cast<QWidget *>(p.btnCountry), static_cast<QWidget *>(p.cbPostCode),
                       static_cast<QWidget *>(p.cbCity), static_cast<QWidget *>(p.btnCity)})
        w->setParent(box);
    g->setColumnStretch(2, 1);
    return box;
}

void setLabels(TDataSet &ds, std::initializer_list<std::pair<const char *, const char *>> labels)
{
    // Fields the dataset lacks are skipped.
    for (const auto &[field, label] : labels)
        if (TField *f = ds.FindField(QLatin1String(field)))
            f->DisplayLabel = QString::fromUtf8(label);
}

}  // namespace

TfrmEditTransport::TfrmEditTransport(QWidget *owner, TMasterDataDM &dm) : TfrmOfferEditor(owner, dm)
{
    // Builds the transport editor: carrier, dates, active box, two places, prices, description,
    // notes, the carrier pages and the offer's truck grid.
    setObjectName(QStringLiteral("frmEditTransport"));
    setWindowTitle(QStringLiteral("Оферта за наличен транспорт"));
    // Notices of these kinds reread the carrier pages.
    FOwnerKinds = {nkContactData, nkCarrierTrucks, nkCarrierDestinations};

    qTruckType.setParent(this);
    qTruckType.setObjectName(QStringLiteral("qTruckType"));
    qTruckType.SetTransaction(&dm.IBTransaction);
    // Holds one truck type, selected by :TRUCK_TYPE and read by TruckTypeChosen.
    qTruckType.SetSelectSQL(QStringLiteral("select * from TRUCK_TYPES where ID= :TRUCK_TYPE"));
    qTrucks.setParent(this);
    qTrucks.setObjectName(QStringLiteral("qTrucks"));
    qTrucks.SetTransaction(&dm.IBTransaction);
    qTrucks.SetSelectSQL(QStringLiteral("select * from TRANSPORT_TRUCKS where TRANSPORT_ID = :TRANSPORT order by ID"));
    // Trucks are edited and posted on their own, through statements for TRANSPORT_TRUCKS.
    AssignTableStatements(dm, qTrucks, QStringLiteral("TRANSPORT_TRUCKS"));
    addTruckTexts(qTrucks);
    // New trucks start with state, standard and CEMT at 0.
    qTrucks.OnNewRecord = [](TDataSet &t) {
        t.FieldByName(QStringLiteral("TRUCK_STATE")).SetValue(0);
        t.FieldByName(QStringLiteral("STANDARD")).SetValue(0);
        t.FieldByName(QStringLiteral("CEMT")).SetValue(0);
    };
    // Each truck takes a key from counter 12 and RecordKey as its offer, so trucks can be posted
    // before the offer itself is saved.
    qTrucks.BeforePost = [this](TDataSet &t) {
        FDm.KeyFromCounter(t, 12);
        t.FieldByName(QStringLiteral("TRANSPORT_ID")).SetValue(RecordKey);
    };

    QWidget *area = ClientArea();
    auto *fields = new QWidget(area);
    auto *g = new QGridLayout(fields);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(4);
    cbKarvonel = lookup(fields, "cbKarvonel", &dm.qKarvonels, QStringLiteral("NAME"));
    btnKarvonels = dotsButton(fields, "btnKarvonels", QStringLiteral("Картотека превозвачи"));
    eActiveFrom = new TDateEdit(fields);
    eActiveFrom->setObjectName(QStringLiteral("eActiveFrom"));
    eActiveTo = new TDateEdit(fields);
    eActiveTo->setObjectName(QStringLiteral("eActiveTo"));
    chkActive = new QCheckBox(QStringLiteral("Активна оферта"), fields);
    chkActive->setObjectName(QStringLiteral("chkActive"));
    g->addWidget(new QLabel(QStringLiteral("Превозвач"), fields), 0, 0);
    g->addWidget(cbKarvonel, 0, 1, 1, 3);
    g->addWidget(btnKarvonels, 0, 4);
    g->addWidget(new QLabel(QStringLiteral("Валидна от"), fields), 1, 0);
    g->addWidget(eActiveFrom, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Валидна до"), fields), 1, 2);
    g->addWidget(eActiveTo, 1, 3);
    g->addWidget(chkActive, 2, 1, 1, 3);
    // Place 0 is "from" and place 1 is "to"; Validate checks Place(0).
    TOfferPlace &from = AddPlace(fields, QStringLiteral("COUNTRY"), QStringLiteral("CITY"));
    TOfferPlace &to = AddPlace(fields, QStringLiteral("COUNTRY_TO"), QStringLiteral("CITY_TO"));
    g->addWidget(placeBox(fields, QStringLiteral("От"), from), 3, 0, 1, 5);
    g->addWidget(placeBox(fields, QStringLiteral("Към"), to), 4, 0, 1, 5);
    eKarvonelPrice = new QLineEdit(fields);
    eKarvonelPrice->setObjectName(QStringLiteral("eKarvonelPrice"));
    // Both price boxes accept only decimal text.
    SetDecimalOnly(eKarvonelPrice);
    eOurPrice = new QLineEdit(fields);
    eOurPrice->setObjectName(QStringLiteral("eOurPrice"));
    SetDecimalOnly(eOurPrice);
    g->addWidget(new QLabel(QStringLiteral("Цена на превозвача"), fields), 5, 0);
    g->addWidget(eKarvonelPrice, 5, 1);
    g->addWidget(new QLabel(QStringLiteral("Наша цена"), fields), 5, 2);
    g->addWidget(eOurPrice, 5, 3);
    eDescription = new QLineEdit(fields);
    eDescription->setObjectName(QStringLiteral("eDescription"));
    g->addWidget(new QLabel(QStringLiteral("Описание на транспорта"), fields), 6, 0);
    g->addWidget(eDescription, 6, 1, 1, 4);
    mmoNotes = new QPlainTextEdit(fields);
    mmoNotes->setObjectName(QStringLiteral("mmoNotes"));
    mmoNotes->setMaximumHeight(60);
    g->addWidget(new QLabel(QStringLiteral("Бележки за вътрешно ползване"), fields), 7, 0, 1, 5);
    g->addWidget(mmoNotes, 8, 0, 1, 5);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    Binder->BindLookup(cbKarvonel, QStringLiteral("KARVONEL_ID"));
    Binder->BindDateEdit(eActiveFrom, QStringLiteral("ACTIVE_FROM"));
    Binder->BindDateEdit(eActiveTo, QStringLiteral("ACTIVE_TO"));
    Binder->BindCheckBox(chkActive, QStringLiteral("IS_ACTIVE"));
    Binder->BindEdit(eKarvonelPrice, QStringLiteral("KARVONEL_PRICE"));
    Binder->BindEdit(eOurPrice, QStringLiteral("OUR_PRICE"));
    Binder->BindEdit(eDescription, QStringLiteral("DESCRIPTION"));
    Binder->BindMemo(mmoNotes, QStringLiteral("NOTES"));

    // The carrier's pages.
    const TPartyRegister &carriers = KarvonelRegister(dm);
    // Carrier pages in tab order: contacts, trucks, destinations, contact persons, then the notes.
    AddOwnerPage(carriers.Details.at(kdContactInfo), QStringLiteral("Контакти"));
    AddOwnerPage(carriers.Details.at(kdTrucks), QStringLiteral("Камиони"));
    AddOwnerPage(carriers.Details.at(kdDestinations), QStringLiteral("Направления"));
    AddOwnerPage(carriers.Details.at(kdContactPersons), QStringLiteral("Л. за конт."));
    FinishOwnerPages();
    auto *ownerBox = new QGroupBox(QStringLiteral(" Информация за превозвач "), area);
    auto *ownerLayout = new QVBoxLayout(ownerBox);
    ownerLayout->setContentsMargins(4, 4, 4, 4);
    pcOwner->setParent(ownerBox);
    ownerLayout->addWidget(pcOwner);

    // The offer's trucks.
    auto *trucks = new QGroupBox(QStringLiteral(" Камиони"), area);
    auto *tl = new QVBoxLayout(trucks);
    tl->setContentsMargins(4, 4, 4, 4);
    auto *buttons = new QHBoxLayout;
    const auto button = [trucks, buttons](const char *name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(trucks);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(b);
        return b;
    };
    btnNewTruck = button("btnNewTruck", QStringLiteral("+"), QStringLiteral("Нов камион"));
    btnEditTruck = button("btnEditTruck", QStringLiteral("..."), QStringLiteral("Редакция на камион"));
    btnDelTruck = button("btnDelTruck", QStringLiteral("-"), QStringLiteral("Изтриване на камион"));
    btnAllTrucks = button("btnAllTrucks", QStringLiteral("Всички"), QStringLiteral("Всички камиони на превозвача"));
    buttons->addStretch(1);
    tl->addLayout(buttons);
    grdTrucks = new TDataGrid(trucks);
    grdTrucks->setObjectName(QStringLiteral("grdTrucks"));
    grdTrucks->SetDataSet(&qTrucks);
    {
        TGridColumn type = column(QStringLiteral("TRUCK_TYPE"), QStringLiteral("Тип"), 130);
        type.ListSource = &dm.qTruckTypes;
        type.AutoDropDown = true;
        TGridColumn waits = column(QStringLiteral("TRUCK_STATE"), QStringLiteral("Чака"), 40);
        waits.CheckBox = true;
        TGridColumn cemt = column(QStringLiteral("CEMT"), QStringLiteral("CEMT"), 40);
        cemt.CheckBox = true;
        TGridColumn volume = column(QStringLiteral("VOLUME_TEXT"), QStringLiteral("Обем"), 170);
        // The volume text is calculated and read-only.
        volume.ReadOnly = true;
        for (const TGridColumn &c :
             {column(QStringLiteral("TRUCK_COUNT"), QStringLiteral("Бр."), 30), waits, type,
              column(QStringLiteral("PRIMARY_W"), QStringLiteral("Камион|Ш"), 40),
              column(QStringLiteral("PRIMARY_H"), QStringLiteral("Камион|В"), 40),
              column(QStringLiteral("PRIMARY_L"), QStringLiteral("Камион|Д"), 40),
              column(QStringLiteral("SEC_W"), QStringLiteral("Ремарке|Ш"), 40),
              column(QStringLiteral("SEC_H"), QStringLiteral("Ремарке|В"), 40),
              column(QStringLiteral("SEC_L"), QStringLiteral("Ремарке|Д"), 40), volume,
              column(QStringLiteral("STANDARD"), QStringLiteral("EU Станд"), 50), cemt})
            grdTrucks->AddColumn(c);
        grdTrucks->ColumnsChanged();
    }
    tl->addWidget(grdTrucks, 1);

    auto *top = new QHBoxLayout;
    top->addWidget(fields, 3);
    top->addWidget(ownerBox, 2);
    auto *outer = new QVBoxLayout(area);
    outer->setContentsMargins(8, 8, 8, 4);
    outer->addLayout(top);
    outer->addWidget(trucks, 1);
    resize(1000, 720);

    // Tab goes through the fields, both places, prices, description and notes, and ends in the
    // truck grid.
    chainTabs({cbKarvonel, eActiveFrom, eActiveTo, chkActive, from.cbCountryCode, from.cbCountry, from.cbPostCode,
               from.cbCity, to.cbCountryCode, to.cbCountry, to.cbPostCode, to.cbCity, eKarvonelPrice, eOurPrice,
               eDescription, mmoNotes, grdTrucks});
    connect(btnKarvonels, &QToolButton::clicked, this, [this] {
        if (OfferHooks().Karvonels)
            guarded(this, [&] { OfferHooks().Karvonels(); });
    });
    connect(btnNewTruck, &QToolButton::clicked, this, [this] { guarded(this, [&] { actnNewTruckExecute(); }); });
    connect(btnEditTruck, &QToolButton::clicked, this, [this] {
        guarded(this, [&] {
            // Puts the current truck into edit state, then moves focus to the grid.
            if (qTrucks.Active() && !qTrucks.IsEmpty() && !qTrucks.IsEditing())
                qTrucks.Edit();
            grdTrucks->setFocus();
        });
    });
    connect(btnDelTruck, &QToolButton::clicked, this, [this] { guarded(this, [&] { actnDelTruckExecute(); }); });
    connect(btnAllTrucks, &QToolButton::clicked, this, [this] { guarded(this, [&] { actnAllTrucksExecute(); }); });
    // A new truck type fills the truck's defaults; see TruckTypeChosen.
    connect(&qTrucks, &TDataSet::fieldChanged, this, [this](TField *field) {
        if (field && field->FieldName() == QLatin1String("TRUCK_TYPE"))
            guarded(this, [&] { TruckTypeChosen(); });
    });
}

// The grid is detached before qTrucks, a member, is destroyed.
TfrmEditTransport::~TfrmEditTransport() { grdTrucks->SetDataSet(nullptr); }

void TfrmEditTransport::FirstShow()
{
    TDataSet *ds = DataSet();
    if (ds) {
        // Display labels for the required fields, set on the list's dataset.
        setLabels(*ds, {{"KARVONEL_ID", "Превозвач"},
                        {"ACTIVE_FROM", "Валидна от"},
                        {"ACTIVE_TO", "Валидна до"},
                        {"COUNTRY", "От - държава"},
                        {"CITY", "От - нас. място"},
                        {"COUNTRY_TO", "Към - държава"},
                        {"CITY_TO", "Към - нас. място"}});
        const QVariant id = ds->FieldValue(QStringLiteral("ID"));
        // An existing offer keeps its ID; a new one takes a key from counter 11 now, so trucks
        // added before saving carry the key PostDetails gives the offer.
        RecordKey = isNull(id) ? FDm.GetCounterValue(11) : id.toInt();
        // A new offer is open unless the user unticks it.
        if (ds->State() == TDataSetState::Insert && ds->FieldByName(QStringLiteral("IS_ACTIVE")).IsNull())
            ds->FieldByName(QStringLiteral("IS_ACTIVE")).SetValue(1);
    }
    // The base call reads the carrier pages and each place's cities for the record.
    TfrmOfferEditor::FirstShow();
    // Then the trucks under RecordKey are opened; a new offer has none yet.
    FDm.SetParamAndReopen(qTrucks, QStringLiteral("TRANSPORT"), RecordKey);
    focusPart(cbKarvonel)->setFocus();
}

void TfrmEditTransport::actnNewTruckExecute()
{
    // A pending truck is posted first so Append does not drop it.
    if (qTrucks.IsEditing())
        qTrucks.Post();
    qTrucks.Append();
    grdTrucks->setFocus();
}

void TfrmEditTransport::actnDelTruckExecute()
{
    // An unposted new truck is discarded without asking.
    if (qTrucks.State() == TDataSetState::Insert) {
        qTrucks.Cancel();
        return;
    }
    if (!qTrucks.Active() || qTrucks.IsEmpty())
        return;
    if (CyrMessageDlg(QStringLiteral("Моля, потвърдете изтриване!"), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    qTrucks.Delete();
}

void TfrmEditTransport::TruckTypeChosen()
{
    // Defaults apply only to a truck being inserted; changing the type of a stored truck keeps its
    // values.
    if (qTrucks.State() != TDataSetState::Insert)
        return;
    const QVariant type = qTrucks.FieldValue(QStringLiteral("TRUCK_TYPE"));
    if (isNull(type))
        return;
    qTruckType.Close();
    qTruckType.ParamByName(QStringLiteral("TRUCK_TYPE")).Value = type;
    qTruckType.Open();
    // Defaults are copied first, then the volumes are recomputed from the copied dimensions; e.g.
    // 2.45 x 2.7 x 13.6 gives 89.964 as PRIMARY_VOL. A part missing any dimension keeps its
    // volume.
    CopyTruckTypeDefaults(qTrucks, qTruckType);
    const auto product = [this](const char *w, const char *h, const char *l) -> QVariant {
        const QVariant a = qTrucks.FieldValue(QLatin1String(w)), b = qTrucks.FieldValue(QLatin1String(h)),
                       c = qTrucks.FieldValue(QLatin1String(l));
        if (isNull(a) || isNull(b) || isNull(c))
            return QVariant();
        return a.toDouble() * b.toDouble() * c.toDouble();
    };
    const QVariant primary = product("PRIMARY_W", "PRIMARY_H", "PRIMARY_L");
    const QVariant secondary = product("SEC_W", "SEC_H", "SEC_L");
    if (primary.isValid())
        qTrucks.FieldByName(QStringLiteral("PRIMARY_VOL")).SetValue(primary);
    if (secondary.isValid())
        qTrucks.FieldByName(QStringLiteral("SEC_VOL")).SetValue(secondary);
}

void TfrmEditTransport::actnAllTrucksExecute()
{
    const QVariant carrier = DataSet() ? DataSet()->FieldValue(QStringLiteral("KARVONEL_ID")) : QVariant();
    // Nothing is copied without a carrier, or when the carrier has no trucks.
    if (isNull(carrier) || KarvonelTruckCount(FDm, carrier.toInt()) == 0)
        return;
    // A truck still being edited is posted, or dropped when posting fails, before the copy runs.
    if (qTrucks.IsEditing()) {
        try {
            qTrucks.Post();
        } catch (...) {
            qTrucks.Cancel();
        }
    }
    bool replace = false;
    // Replacing is asked only when the offer already has trucks; Cancel keeps them and adds the
    // copies after them.
    if (OfferTruckCount(FDm, RecordKey) > 0)
        replace = CyrMessageDlg(QStringLiteral("Има добавени камиони, желаете ли да ги изтриете ?"), mtConfirmation,
                                {mbOK, mbCancel}) == mrOk;
    CopyFleetToOffer(FDm, RecordKey, carrier.toInt(), replace);
    // Reopened so the grid shows the copied rows.
    FDm.SetParamAndReopen(qTrucks, QStringLiteral("TRANSPORT"), RecordKey);
}

bool TfrmEditTransport::Validate()
{
    // Required, in this order: carrier, start date, from-country and from-city; the first missing
    // one stops validation.
    for (const auto &[field, control] :
         {std::pair<const char *, QWidget *>{"KARVONEL_ID", cbKarvonel}, {"ACTIVE_FROM", eActiveFrom},
          {"COUNTRY", Place(0).cbCountry}, {"CITY", Place(0).cbCity}})
        if (!CheckRequired(QLatin1String(field), QString(), control))
            return false;
    return true;
}

bool TfrmEditTransport::PostDetails()
{
    TDataSet *ds = DataSet();
    if (ds) {
        // The ID is filled from RecordKey, so the offer matches the trucks posted under that key.
        if (ds->FieldByName(QStringLiteral("ID")).IsNull())
            ds->FieldByName(QStringLiteral("ID")).SetValue(RecordKey);
        // IS_ACTIVE defaults to 1 and CREATOR_ID to the current user when they are empty.
        if (ds->FieldByName(QStringLiteral("IS_ACTIVE")).IsNull())
            ds->FieldByName(QStringLiteral("IS_ACTIVE")).SetValue(1);
        if (ds->FieldByName(QStringLiteral("CREATOR_ID")).IsNull())
            ds->FieldByName(QStringLiteral("CREATOR_ID")).SetValue(FDm.CurrentUserId);
    }
    return TfrmOfferEditor::PostDetails();
}

bool TfrmEditTransport::CloseQuery(int result)
{
    // Continues only once the base allows closing.
    if (!TfrmOfferEditor::CloseQuery(result))
        return false;
    // A never-saved offer leaves no trucks behind.
    if (RecordKey > 0) {
        // A pending truck edit is cancelled before the check.
        if (qTrucks.IsEditing())
            qTrucks.Cancel();
        guarded(this, [&] {
            // If no TRANSPORT row has RecordKey, the offer was never saved, and any trucks posted
            // under its key are removed.
            const bool stored = FDm.QueryHasRows(QStringLiteral("select ID from TRANSPORT where ID = :ID"),
                                                 {{QStringLiteral("ID"), RecordKey}});
            if (!stored && OfferTruckCount(FDm, RecordKey) > 0)
                PurgeOfferTrucks(FDm, RecordKey);
        });
    }
    return true;
}

// ---------------------------------------------------------------------------
// TfrmEditCargo

TfrmEditCargo::TfrmEditCargo(QWidget *owner, TMasterDataDM &dm) : TfrmOfferEditor(owner, dm)
{
    // Builds the cargo editor: date, active box, client, dates, two places with addresses, cargo
    // parameters, description, notes and the client pages.
    setObjectName(QStringLiteral("frmEditCargo"));
    setWindowTitle(QStringLiteral("Данни за товари"));
    // Notices of these kinds reread the client pages.
    FOwnerKinds = {nkActivities, nkContactData};

    QWidget *area = ClientArea();
    auto *fields = new QWidget(area);
    auto *g = new QGridLayout(fields);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(4);
    // ePostDate and chkActive are not bound: FirstShow fills them, and Validate and PostDetails
    // write them back.
    ePostDate = new TDateEdit(fields);
    ePostDate->setObjectName(QStringLiteral("ePostDate"));
    cbClient = lookup(fields, "cbClient", &dm.qClients, QStringLiteral("NAME"));
    btnClients = dotsButton(fields, "btnClients", QStringLiteral("Картотека клиенти"));
    eLoadingDate = new TDateEdit(fields);
    eLoadingDate->setObjectName(QStringLiteral("eLoadingDate"));
    eDeadline = new TDateEdit(fields);
    eDeadline->setObjectName(QStringLiteral("eDeadline"));
    chkActive = new QCheckBox(QStringLiteral("Активна заявка"), fields);
    chkActive->setObjectName(QStringLiteral("chkActive"));
    g->addWidget(new QLabel(QStringLiteral("Дата"), fields), 0, 0);
    g->addWidget(ePostDate, 0, 1);
    g->addWidget(chkActive, 0, 2, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Товародател"), fields), 1, 0);
    g->addWidget(cbClient, 1, 1, 1, 3);
    g->addWidget(btnClients, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Дата на товарене"), fields), 2, 0);
    g->addWidget(eLoadingDate, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Срок за доставка"), fields), 2, 2);
    g->addWidget(eDeadline, 2, 3);
    TOfferPlace &load = AddPlace(fields, QStringLiteral("LOAD_COUNTRY"), QStringLiteral("LOAD_CITY"));
    TOfferPlace &unload = AddPlace(fields, QStringLiteral("UNLOAD_COUNTRY"), QStringLiteral("UNLOAD_CITY"));
    QGroupBox *loadBox = placeBox(fields, QStringLiteral(" Товарен пункт "), load);
    QGroupBox *unloadBox = placeBox(fields, QStringLiteral(" Разтоварен пункт "), unload);
    // The address boxes go into the third row of each place box.
    eLoadAddress = new QLineEdit(loadBox);
    eLoadAddress->setObjectName(QStringLiteral("eLoadAddress"));
    eUnloadAddress = new QLineEdit(unloadBox);
    eUnloadAddress->setObjectName(QStringLiteral("eUnloadAddress"));
    for (auto [box, edit] : {std::pair{loadBox, eLoadAddress}, std::pair{unloadBox, eUnloadAddress}}) {
        auto *bl = static_cast<QGridLayout *>(box->layout());
        bl->addWidget(new QLabel(QStringLiteral("Адрес"), box), 2, 0);
        bl->addWidget(edit, 2, 1, 1, 3);
    }
    g->addWidget(loadBox, 3, 0, 1, 5);
    g->addWidget(unloadBox, 4, 0, 1, 5);
    auto *params = new QGroupBox(QStringLiteral(" Параметри по товара "), fields);
    auto *pl = new QGridLayout(params);
    pl->setContentsMargins(6, 4, 6, 4);
    // Each numeric box gets a label, the decimal validator and a unit label in three adjacent
    // columns.
    const auto number = [params, pl](const char *name, const QString &label, const QString &unit, int row, int col) {
        auto *e = new QLineEdit(params);
        e->setObjectName(QLatin1String(name));
        SetDecimalOnly(e);
        pl->addWidget(new QLabel(label, params), row, col);
        pl->addWidget(e, row, col + 1);
        pl->addWidget(new QLabel(unit, params), row, col + 2);
        return e;
    };
    eLength = number("eLength", QStringLiteral("Дължина"), QStringLiteral("м"), 0, 0);
    eVolume = number("eVolume", QStringLiteral("Обем"), QStringLiteral("м3"), 0, 3);
    eWeight = number("eWeight", QStringLiteral("Бр. тегло"), QStringLiteral("кг."), 1, 0);
    ePackage = number("ePackage", QStringLiteral("Опаковка"), QStringLiteral("бр. колети"), 1, 3);
    // Dimensions are free text, without the decimal validator.
    eDimensions = new QLineEdit(params);
    eDimensions->setObjectName(QStringLiteral("eDimensions"));
    pl->addWidget(new QLabel(QStringLiteral("Размери"), params), 2, 0);
    pl->addWidget(eDimensions, 2, 1, 1, 4);
    pl->addWidget(new QLabel(QStringLiteral("ДхШхВ"), params), 2, 5);
    g->addWidget(params, 5, 0, 1, 5);
    mmoDescription = new QPlainTextEdit(fields);
    mmoDescription->setObjectName(QStringLiteral("mmoDescription"));
    mmoDescription->setMaximumHeight(50);
    mmoNotes = new QPlainTextEdit(fields);
    mmoNotes->setObjectName(QStringLiteral("mmoNotes"));
    mmoNotes->setMaximumHeight(50);
    g->addWidget(new QLabel(QStringLiteral("Описание на товара"), fields), 6, 0, 1, 5);
    g->addWidget(mmoDescription, 7, 0, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("Бележки  за вътрешно ползване"), fields), 8, 0, 1, 5);
    g->addWidget(mmoNotes, 9, 0, 1, 5);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    Binder->BindLookup(cbClient, QStringLiteral("CLIENT_ID"));
    Binder->BindDateEdit(eLoadingDate, QStringLiteral("LOADING_DATE"));
    Binder->BindDateEdit(eDeadline, QStringLiteral("DEADLINE"));
    Binder->BindEdit(eLoadAddress, QStringLiteral("LOAD_ADDRESS"));
    Binder->BindEdit(eUnloadAddress, QStringLiteral("UNLOAD_ADDRESS"));
    Binder->BindEdit(eLength, QStringLiteral("CARGO_LENGTH"));
    Binder->BindEdit(eVolume, QStringLiteral("VOLUME"));
    Binder->BindEdit(eWeight, QStringLiteral("WEIGHT"));
    Binder->BindEdit(ePackage, QStringLiteral("PACKAGE"));
    Binder->BindEdit(eDimensions, QStringLiteral("DIMENSIONS"));
    Binder->BindMemo(mmoDescription, QStringLiteral("CARGO_DESCRIPTION"));
    Binder->BindMemo(mmoNotes, QStringLiteral("NOTES"));

    const TPartyRegister &clients = ClientRegister(dm);
    // Client pages: contacts at detail 1, activities at detail 0, a read-only cargo tab, contact
    // persons at detail 3, and then the notes.
    AddOwnerPage(clients.Details.at(1), QStringLiteral("Контакти"));
    AddOwnerPage(clients.Details.at(0), QStringLiteral("Дейности"));
    auto *usual = new QPlainTextEdit(pcOwner);
    usual->setObjectName(QStringLiteral("mmoClientCargo"));
    usual->setReadOnly(true);
    pcOwner->addTab(usual, QStringLiteral("Товари"));
    AddOwnerPage(clients.Details.at(3), QStringLiteral("Л. за конт."));
    FinishOwnerPages();
    // The cargo tab is refilled from CLIENTS.CARGO whenever ReadOwner sets the owner notes, so it
    // follows the same owner changes.
    connect(mmoOwnerNotes, &QPlainTextEdit::textChanged, this, [this, usual] {
        const QVariant client = DataSet() ? DataSet()->FieldValue(QStringLiteral("CLIENT_ID")) : QVariant();
        guarded(this, [&] {
            usual->setPlainText(isNull(client) ? QString()
                                               : FDm.QueryValue(QStringLiteral("select CARGO from CLIENTS where ID = :ID"),
                                                                QString(), {{QStringLiteral("ID"), client}})
                                                     .toString());
        });
    });
    auto *ownerBox = new QGroupBox(QStringLiteral(" Информация за товародател "), area);
    auto *ownerLayout = new QVBoxLayout(ownerBox);
    ownerLayout->setContentsMargins(4, 4, 4, 4);
    pcOwner->setParent(ownerBox);
    ownerLayout->addWidget(pcOwner);

    auto *outer = new QHBoxLayout(area);
    outer->setContentsMargins(8, 8, 8, 4);
    outer->addWidget(fields, 3);
    outer->addWidget(ownerBox, 2);
    resize(980, 640);

    chainTabs({ePostDate, chkActive, cbClient, eLoadingDate, eDeadline, load.cbCountryCode, load.cbCountry,
               load.cbPostCode, load.cbCity, eLoadAddress, unload.cbCountryCode, unload.cbCountry, unload.cbPostCode,
               unload.cbCity, eUnloadAddress, eLength, eVolume, eWeight, ePackage, eDimensions, mmoDescription,
               mmoNotes});
    connect(btnClients, &QToolButton::clicked, this, [this] {
        if (OfferHooks().Clients)
            guarded(this, [&] { OfferHooks().Clients(); });
    });
}

void TfrmEditCargo::FirstShow()
{
    TDataSet *ds = DataSet();
    if (ds) {
        setLabels(*ds, {{"POST_DATE", "Дата"},
                        {"CLIENT_ID", "Товародател"},
                        {"LOADING_DATE", "Дата на товарене"},
                        {"DEADLINE", "Срок за доставка"},
                        {"LOAD_COUNTRY", "Товарен пункт - държава"},
                        {"LOAD_CITY", "Товарен пункт - град"}});
        const QVariant id = ds->FieldValue(QStringLiteral("ID"));
        // A fresh record is an insert without an ID: it gets today's date and starts unticked,
        // while an existing record takes both values from its fields.
        const bool fresh = ds->State() == TDataSetState::Insert && isNull(id);
        // Same key rule as in the transport editor.
        RecordKey = isNull(id) ? FDm.GetCounterValue(11) : id.toInt();
        ePostDate->SetDate(fresh ? Clock::today() : ds->FieldValue(QStringLiteral("POST_DATE")).toDate());
        chkActive->setChecked(!fresh && ds->FieldValue(QStringLiteral("IS_ACTIVE")).toInt() == 1);
    }
    TfrmOfferEditor::FirstShow();
    focusPart(cbClient)->setFocus();
}

bool TfrmEditCargo::Validate()
{
    TDataSet *ds = DataSet();
    if (!ds)
        return false;
    // "Дата" is the editor's own box; the record takes it when saved.
    if (!ds->IsEditing())
        ds->Edit();
    // POST_DATE is taken from the unbound box; an empty box writes NULL, so the required check
    // below fails on it.
    ds->FieldByName(QStringLiteral("POST_DATE")).SetValue(ePostDate->Date().isValid() ? QVariant(ePostDate->Date()) : QVariant());
    // Required, in this order: date, client, loading date, deadline, load country and load city.
    for (const auto &[field, control] :
         {std::pair<const char *, QWidget *>{"POST_DATE", ePostDate}, {"CLIENT_ID", cbClient},
          {"LOADING_DATE", eLoadingDate}, {"DEADLINE", eDeadline}, {"LOAD_COUNTRY", Place(0).cbCountry},
          {"LOAD_CITY", Place(0).cbCity}})
        if (!CheckRequired(QLatin1String(field), QString(), control))
            return false;
    return true;
}

bool TfrmEditCargo::PostDetails()
{
    TDataSet *ds = DataSet();
    if (ds) {
        if (ds->FieldByName(QStringLiteral("ID")).IsNull())
            ds->FieldByName(QStringLiteral("ID")).SetValue(RecordKey);
        if (ds->FieldByName(QStringLiteral("CREATOR_ID")).IsNull())
            ds->FieldByName(QStringLiteral("CREATOR_ID")).SetValue(FDm.CurrentUserId);
        // IS_ACTIVE always follows the box, as 1 or 0.
        ds->FieldByName(QStringLiteral("IS_ACTIVE")).SetValue(chkActive->isChecked() ? 1 : 0);
    }
    return TfrmOfferEditor::PostDetails();
}
