#pragma once
// The client document of each load in the request editor: a button beside
// the load ("Документ" and the annex pages) showing the linked document
// ("П-00012", "Д-00003") with the menu "Ново потвърждение", "Избор на
// потвърждение", "Потвърждение", "Връзка към Договор", "Договор". The links go
// through DealLinkService; the lists are reached through ClientDocuments,
// which the program fills (while it is empty the five items stay disabled):
//
//   editor.LinkMenu->ClientDocuments = [&](TfrmBaseForm &owner, TLoadDocCommand c, int load, int doc) {
//       ... pick: answer the chosen document's key (0: none); open: show doc, answer 0
//   };
//
// Every item asks for the orders right when run (refused: nothing happens).
// After a link or an open both load lists are re-read on the same load and
// the editor's locks are applied.

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QToolButton;
class QWidget;
class TDataSet;
class TMasterDataDM;
class TfrmBaseForm;
class TfrmEditQuery2;

enum class TLoadDocCommand { NewConfirmation, PickConfirmation, PickContract, OpenConfirmation, OpenContract };

// For the pick commands: the chosen document for the load (0: none). For the
// open commands: the linked document docId shown; the answer is not used.
using TLoadDocHook = std::function<int(TfrmBaseForm &owner, TLoadDocCommand command, int loadId, int docId)>;

class TLoadLinkMenu : public QObject
{
    Q_OBJECT
public:
    TLoadLinkMenu(TfrmEditQuery2 &editor, TMasterDataDM &dm);

    TLoadDocHook ClientDocuments;

    // direction 0: annex 1 (qLoads), 1: annex 2 (qLoadsR).
    void actnNewConfirmationExecute(int direction);
    void actnPickConfirmationExecute(int direction);
    void actnPickContractExecute(int direction);
    void actnEditConfirmationExecute(int direction);
    void actnEditContractExecute(int direction);
    // The enabling of the ten items and the texts of the buttons.
    void UpdateActions();

    // "Ново потвърждение", "Избор на потвърждение", "Потвърждение", "Връзка към
    // Договор", "Договор"; the "R" twins for annex 2.
    QAction *actnNewConfirmation = nullptr, *actnPickConfirmation = nullptr, *actnEditConfirmation = nullptr,
            *actnPickContract = nullptr, *actnEditContract = nullptr;
    QAction *actnNewConfirmationR = nullptr, *actnPickConfirmationR = nullptr, *actnEditConfirmationR = nullptr,
            *actnPickContractR = nullptr, *actnEditContractR = nullptr;
    QMenu *mnuConfirmation = nullptr, *mnuConfirmationR = nullptr;
    // On "Документ", on "Приложение 1" and on "Приложение 2".
    QToolButton *btnDocConfirmation = nullptr, *btnConfirmation = nullptr, *btnConfirmationR = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TDataSet &LoadsOf(int direction) const;
    QAction *Item(int direction, TLoadDocCommand command) const;
    void Build(int direction);
    QToolButton *MakeButton(QWidget *parent, const char *name, QMenu *menu);
    // The pick and link of a document; false when it stopped.
    void Link(int direction, TLoadDocCommand command);
    void Open(int direction, TLoadDocCommand command);
    // Both load lists re-read, back on the load; the locks applied.
    void Reread(int loadId);

    TfrmEditQuery2 &FEditor;
    TMasterDataDM &FDm;
    QPointer<QWidget> FDocPanel;
    QObject *FDocBlock = nullptr;
};
