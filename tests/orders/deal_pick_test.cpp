// Picking a deal by number: the dialog, the pick list it opens on the typed
// number and the number it brings back.

#include "deals_fixture.h"

#include "framework/forms/globalvalues.h"
#include "framework/lists/date_edit.h"
#include "framework/settings/settings.h"
#include "orders/deal_pick.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include <memory>

namespace {

class DealPickTest : public DealsFixture
{
protected:
    // Reads DEAL_NO of every record by row index, in the list's own order, so a comparison checks
    // both which deals are offered and their order.
    QStringList shownNumbers(TfrmDealsPickList *list)
    {
        QStringList out;
        for (int r = 0; r < list->qList.RecordCount(); ++r)
            out << list->qList.FieldByName("DEAL_NO").ValueAt(r).toString();
        return out;
    }
    // Owner of the dialogs and child forms; a fresh one for each test, destroyed with the fixture.
    std::unique_ptr<TfrmBaseForm> root = std::make_unique<TfrmBaseForm>();
};

TEST_F(DealPickTest, ListLocatesTheTypedNumberAndTheDialogTakesTheChosenDealNumber)
{
    TfrmPickDeal dialog(root.get(), dm);
    // The padded number must still be found: the list opens positioned on "126-01", as checked
    // after the click.
    dialog.eDealNo->setText(" 126-01 ");
    QStringList offered;
    QString current;
    // Replaces the modal run of the list: it receives the opened list, and returning true reports
    // a pick.
    dialog.ExecList = [&](TfrmDealsPickList *list) {
        list->setModal(true);
        list->show();
        // Lets the list open and load its rows before they are read.
        QCoreApplication::processEvents();
        EXPECT_TRUE(list->PickerMode);
        offered = shownNumbers(list);
        current = list->qList.FieldValue("DEAL_NO").toString();
        // The key stays the row's ID; the other pending deal is chosen.
        EXPECT_EQ(list->CurrentKey().toInt(), 13);
        // Moves to row ID 12, which is 125-02, so Pick hands that number back instead of the
        // located one.
        list->qList.Locate("ID", 12);
        list->Pick();
        return true;
    };
    dialog.btnPickDeal->click();
    // Only pending, unlinked deals of requests: not the linked 125-01, the
    // cancelled 126-02 or a confirmation's own cargo row.
    EXPECT_EQ(offered, (QStringList{"125-02", "126-01"}));
    EXPECT_EQ(current, "126-01");
    EXPECT_EQ(dialog.eDealNo->text(), "125-02");
    // The values the list hands back under these keys are not left behind once the dialog has
    // taken them.
    EXPECT_FALSE(TakeGlobalValue("DEALS_PICK::SELECTION").isValid());
    EXPECT_FALSE(TakeGlobalValue("DEALS_PICK::KEY").isValid());

    // Cancelled: the field keeps its text.
    dialog.ExecList = [](TfrmDealsPickList *list) {
        list->reject();
        return false;
    };
    dialog.btnPickDeal->click();
    EXPECT_EQ(dialog.eDealNo->text(), "125-02");
}

TEST_F(DealPickTest, WithoutTheOrdersRightTheListDoesNotOpen)
{
    // A non-administrator with per-user rights on; user 77 holds no orders right, so clicking must
    // not reach ExecList.
    dm.IsAdmin = false;
    dm.UserBasedRights = true;
    dm.CurrentUserId = 77;
    TfrmPickDeal dialog(root.get(), dm);
    bool opened = false;
    dialog.ExecList = [&](TfrmDealsPickList *) {
        opened = true;
        return false;
    };
    dialog.btnPickDeal->click();
    EXPECT_FALSE(opened);
    // Not even the show command for the list is prepared.
    EXPECT_FALSE(TakeGlobalValue("DEALS_PICK::SHOWCMD").isValid());
}

TEST_F(DealPickTest, FilterBindsTheNumberRangeAndTheDealDates)
{
    // The list opened directly, without the dialog; with no number typed it still offers only the
    // two pending, unlinked deals.
    std::unique_ptr<TfrmDealsPickList> list(root->CreateChildForm<TfrmDealsPickList>(dm));
    list->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownNumbers(list.get()), (QStringList{"125-02", "126-01"}));
    // Deal numbers compare as text: "125-02" is below "126", so only 126-01 remains.
    list->eNoFrom->setText("126");
    list->btnApply->click();
    EXPECT_EQ(shownNumbers(list.get()), (QStringList{"126-01"}));
    list->eNoFrom->setText("");
    // The pick list's dates test the deal date, not the request date: 125-02 (2.3.2024) passes and
    // 126-01 has none.
    list->eDateFrom->SetDate(QDate(2024, 3, 1));
    list->btnApply->click();
    EXPECT_EQ(shownNumbers(list.get()), (QStringList{"125-02"}));  // 126-01 has no deal date
    list->eDateFrom->SetDate(QDate(2024, 3, 3));
    list->btnApply->click();
    EXPECT_TRUE(shownNumbers(list.get()).isEmpty());
    list->RemoveFilter();
    EXPECT_EQ(shownNumbers(list.get()).size(), 2);
    // The box keeps typed and pasted text to digits.
    list->eNoTo->setText("");
    // The whole insertion is refused, not just its letter: the box stays empty rather than holding
    // "12".
    list->eNoTo->insert("12A");
    EXPECT_EQ(list->eNoTo->text(), "");
}

TEST_F(DealPickTest, AskDealNumberAnswersTheTrimmedTextOnOkOnly)
{
    QString number = "125-02";
    // The callback sees the dialog before it runs, already holding the given number; returning
    // true stands for OK, and the padded text comes back trimmed.
    EXPECT_TRUE(AskDealNumber(root.get(), dm, number, [](TfrmPickDeal *d) {
        EXPECT_EQ(d->objectName(), "frmPickDeal");
        EXPECT_EQ(d->windowTitle(), "Избор на Сделка");
        EXPECT_EQ(d->eDealNo->text(), "125-02");
        d->eDealNo->setText("  126-01 ");
        return true;
    }));
    EXPECT_EQ(number, "126-01");
    // On cancel the typed text is dropped and the number is left as it was.
    EXPECT_FALSE(AskDealNumber(root.get(), dm, number, [](TfrmPickDeal *d) {
        d->eDealNo->setText("999");
        return false;
    }));
    EXPECT_EQ(number, "126-01");
}

}  // namespace
