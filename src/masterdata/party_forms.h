#pragma once
// The party list and the party editor: one base for the registers of
// business partners (clients, carriers), driven by the register's
// description (TPartyRegister). The list shows the partners with an
// information panel of their details beside the grid, a hidden strip of type
// tabs that filters every refresh, a delete guard and a cascade that runs in
// the same unit as the row's delete. The editor edits one partner with its
// country and city (typed cities can be added), the pickers of both, and one
// editable grid per detail on the pages of a page control; detail rows are
// stored when their grid is left, so a partner that is never saved has its
// rows purged when the editor closes.
//
// A register's screens derive from these and add only what is their own:
//
//   class TfrmClients : public TfrmPartyList {
//       TfrmPartyEditor *CreateEditor() override { return CreateChildForm<TfrmEditClient>(FDm); }
//   };

#include "framework/lists/edit_form.h"
#include "framework/lists/list_form.h"
#include "masterdata/party_rules.h"

#include <QColor>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QTabBar;
class QTabWidget;
class QToolButton;
class TLookupComboBox;
class TMasterDataDM;
class TfrmPartyEditor;

// ---------------------------------------------------------------------------

class TfrmPartyList : public TIBGridForm
{
    Q_OBJECT
public:
    TfrmPartyList(QWidget *owner, TMasterDataDM &dm, const TPartyRegister &reg, TDataSet &parties);
    ~TfrmPartyList() override;

    const TPartyRegister &Register() const { return FReg; }

    // --- Components ---
    QSplitter *InfoSplitter = nullptr;  // the grid | pnlInfo
    QWidget *pnlInfo = nullptr;
    QSplitter *InfoStrips = nullptr;    // the captioned strips, top to bottom
    QPlainTextEdit *mmoTopMemo = nullptr;  // the register's memo above the details (clients: CARGO)
    QPlainTextEdit *mmoNotes = nullptr;    // " Бележки", disabled
    QToolButton *btnRefresh = nullptr;
    QTabBar *TypeTabs = nullptr;        // hidden
    QLabel *StatusPanel = nullptr;
    // The panel's read-only details, in the register's order.
    TDataSet *PanelDataSet(int detail) const { return FPanelSets.at(detail).get(); }
    TDataGrid *PanelGrid(int detail) const { return FPanelGrids.at(detail); }
    int PanelCount() const { return int(FPanelSets.size()); }

    int TypeTab() const { return FTypeTab; }
    // Stores the tab and refreshes the list.
    void SetTypeTab(int tab);

    // The panel follows the current partner once the row has settled (a
    // zero-delay timer), so a held arrow key queues nothing.
    void ScheduleInfo();
    // Re-reads the panel's details for the current partner now.
    void ShowInfo();
    int InfoReads() const { return FInfoReads; }

    // The guard (the related-records message, no question) and the cascade.
    bool DeleteBlocked() override;
    void BeforeDeleteRow() override;
    // The base sort clause, then the tab's filter (set while the dataset is
    // closed, so a refresh opens it once).
    void ApplyServerSort() override;
    void RemoveFilter() override;
    void LayoutToolbar() override;

    // New and Edit: the editor over the list's dataset.
    void actnInsertExecute() override;
    void actnEditExecute() override;

    void LoadPlacement() override;
    void SavePlacement() override;

protected:
    // The register's editor, owned by this list.
    virtual TfrmPartyEditor *CreateEditor() = 0;
    // Shows the editor modally and answers its modal result (tests answer it).
    virtual int ExecEditor(TfrmPartyEditor *editor);

    void FirstShow() override;
    void FormNotify(QObject *sender, int action, int kind) override;

    TMasterDataDM &FDm;

private:
    void OpenEditor(bool insert);
    QWidget *AddStrip(const QString &caption, QWidget *content);
    void SetWhereWhileClosed(const QString &expression, const QString &caption);

    const TPartyRegister &FReg;
    TDataSet &FParties;
    std::vector<std::unique_ptr<TDataSet>> FPanelSets;
    QList<TDataGrid *> FPanelGrids;
    QTimer FInfoTimer;
    QVariant FInfoKey;
    bool FInfoKeyValid = false;
    int FInfoReads = 0;
    int FTypeTab = 0;
};

// ---------------------------------------------------------------------------

class TfrmPartyEditor : public TfrmBaseDBEditForm
{
    Q_OBJECT
public:
    TfrmPartyEditor(QWidget *owner, TMasterDataDM &dm, const TPartyRegister &reg);
    ~TfrmPartyEditor() override;

    const TPartyRegister &Register() const { return FReg; }

    // The key of the partner being edited (drawn when shown for a new one).
    int RecordKey = 0;

    // --- Datasets ---
    TDataSet qCities;  // the cities of the partner's country
    TDataSet *Detail(int detail) const { return FDetails.at(detail).get(); }
    TDataSet *Detail(const QString &dataSetName) const;
    int DetailCount() const { return int(FDetails.size()); }

    // --- Controls ---
    QLineEdit *eName = nullptr;
    QComboBox *cbType = nullptr;          // the kinds of business (objectName from the register)
    QComboBox *cbNationality = nullptr;
    TLookupComboBox *cbCountryCode = nullptr, *cbCountry = nullptr;
    QToolButton *btnCountry = nullptr;
    TLookupComboBox *cbPostCode = nullptr, *cbCity = nullptr;
    QToolButton *btnCity = nullptr;
    TLookupComboBox *cbRel1 = nullptr, *cbRel2 = nullptr, *cbRel3 = nullptr;
    QLineEdit *eIdentNum = nullptr, *eIdentNumLaw = nullptr, *eMol = nullptr, *eAddress = nullptr,
              *eBillingAddress = nullptr;
    QPlainTextEdit *mmoNotes = nullptr;
    QTabWidget *pcDetails = nullptr;
    TDataGrid *DetailGrid(int detail) const { return FGrids.at(detail); }
    QToolButton *AddButton(int detail) const { return FAddButtons.at(detail); }
    QToolButton *DeleteButton(int detail) const { return FDeleteButtons.at(detail); }
    // The widget holding a detail's buttons and grid: a page of pcDetails, or
    // for a detail of its own place, a widget the register's editor places.
    QWidget *DetailPanel(int detail) const { return FPanels.at(detail); }
    int PageOf(const QString &pageName) const;

    // The tint of a required field (the window colour 8 % towards green) and
    // of a city box without a city.
    QColor RequiredColor() const { return FRequiredColor; }
    static QColor NoCityColor() { return QColor(255, 224, 224); }

    // --- Behaviour (what the controls run; tests call them) ---
    // A change of the record or of COUNTRY: the city button, qCities.
    void CountryChanged();
    // The user changed the country: a city of another country is cleared.
    void CountryChosen();
    // The user left the city box with a typed city.
    void CityLeft();
    void actnCountryExecute();
    void actnCityExecute();
    // A detail grid was left: its row is posted (shown once when refused,
    // then kept in edit).
    bool PostDetailRow(int detail);
    void AddDetailRow(int detail);
    void DeleteDetailRow(int detail);

    bool Validate() override;
    bool PostDetails() override;
    bool CanCloseEditor() override;

protected:
    // A register's own field, in the next row below the relations (three at most).
    void AddOwnField(const QString &caption, QWidget *control);
    // Shows a picker or the city dialog modally; true on OK (tests answer them).
    virtual bool ExecPicker(TfrmBaseGridForm *list);
    virtual bool ExecCityDialog(TfrmBaseForm *dialog);
    // A register's own rule of a detail row before it is posted.
    virtual void DetailBeforePost(int detail, TDataSet &ds) {}
    // Gives a control the background colour (an edit box, a lookup box's edit).
    void Tint(QWidget *control, const QColor &color);
    QString Field(const char *name) const;

    void FirstShow() override;
    void FormNotify(QObject *sender, int action, int kind) override;

    TMasterDataDM &FDm;

private:
    void BuildControls();
    void BuildDetails();
    void SetField(const QString &field, const QVariant &value);
    void UpdateCityColors();
    void UpdateDetailButtons();
    void DetailFocusLeft(QWidget *old, QWidget *now);

    const TPartyRegister &FReg;
    std::vector<std::unique_ptr<TDataSet>> FDetails;
    QList<TDataGrid *> FGrids;
    QList<QToolButton *> FAddButtons, FDeleteButtons;
    QList<QWidget *> FPanels;
    QGridLayout *FFieldsGrid = nullptr;
    int FOwnRow = 0;
    QColor FRequiredColor;
    QVariant FCitiesCountry;  // the country qCities was read for
    bool FInCityLeft = false;
    bool FInPost = false;
    QMetaObject::Connection FFieldConnection, FRowConnection;
};

// ---------------------------------------------------------------------------

// A register's list as a picker: puts "<ListName>::SHOWCMD" "POS", "::KEY" key
// and "::RETURN_SELECTION" "1", creates the list (create), captions it, shows
// it modally (exec when given, else exec()) and takes "::SELECTION" with the
// default "-EMPTY-". Answers whether a partner was picked (key is changed
// only then). Nothing addressed to the list stays behind.
bool PickParty(const QString &listName, const std::function<TfrmPartyList *()> &create, const QString &caption,
               QVariant &key, const std::function<bool(TfrmPartyList *)> &exec = nullptr);
