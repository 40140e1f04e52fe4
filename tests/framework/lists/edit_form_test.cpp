/*
 * Tests the base database edit form through a small country editor that binds three line edits to
 * a countries dataset, and then the field binder with a lookup combo, a date box, a check box and
 * a combo box. The fixture opens the countries and binds the editor before each test. The tests
 * put the dataset in edit, show the editor active, type through real key events, and then reject,
 * save or press OK. A message recorder answers and records any dialog, and Seen queries the
 * database to show what was or was not stored. A last test checks a date box's width in a crowded
 * row.
 */
#include "framework/forms/messagerecorder.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/edit_form.h"
#include "framework/lists/lookup_combo.h"
#include "lists_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QCalendarWidget>
#include <QTableView>
#include <QTest>

using liststest::ListsDbTest;

namespace {

// A minimal editor with three line edits in a form layout on the client area; the binder test
// below also adds its controls to that layout.
class TCountryEditor : public TfrmBaseDBEditForm
{
public:
    explicit TCountryEditor(QWidget *owner = nullptr) : TfrmBaseDBEditForm(owner)
    {
        setObjectName("frmEditCountry");
        setWindowTitle("Държава");
        auto *form = new QFormLayout(ClientArea());
        eCode = new QLineEdit(ClientArea());
        eName = new QLineEdit(ClientArea());
        eNameEng = new QLineEdit(ClientArea());
        form->addRow("Код", eCode);
        form->addRow("Име", eName);
        form->addRow("Name", eNameEng);
    }
    void Bind(TDataSet *q)
    {
        // The dataset is set before the bindings, which name its fields.
        SetDataSet(q);
        Binder->BindEdit(eCode, "CODE");
        Binder->BindEdit(eName, "NAME");
        Binder->BindEdit(eNameEng, "NAME_ENG");
    }
    // && stops at the first failure, so with both fields empty only NAME is reported.
    bool Validate() override { return CheckRequired("NAME") && CheckRequired("CODE"); }

    QLineEdit *eCode, *eName, *eNameEng;
};

class EditFormTest : public ListsDbTest
{
protected:
    EditFormTest()
    {
        // NAME's display label is what the required-field message quotes.
        q = Countries();
        q->Open();
        q->FieldByName("NAME").DisplayLabel = "Име";
        ed.Bind(q.get());
    }
    void ShowActive(QWidget &W)
    {
        // The window is shown and made active so that focus and key clicks reach its controls; the
        // test stops if activation never comes.
        W.show();
        QApplication::setActiveWindow(&W);
        W.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&W));
    }
    void Type(QLineEdit *Edit, const QString &Text)
    {
        // Select all and Backspace clear the old text through key events, as a user would, before
        // the new text is typed; an empty Text therefore only clears.
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Backspace);
        liststest::TypeText(Edit, Text);
    }

    std::unique_ptr<TDataSet> q;
    TCountryEditor ed;
};

} // namespace

TEST_F(EditFormTest, AnUnchangedEditorClosesWithoutAQuestion)
{
    q->Edit();
    ShowActive(ed);
    EXPECT_EQ(ed.eName->text(), "България");
    // The recorder exists only from here, so any question that reject asks is counted.
    TMessageRecorder messages;
    ed.reject();
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_FALSE(ed.isVisible());
    EXPECT_EQ(q->State(), TDataSetState::Browse);
}

TEST_F(EditFormTest, AnsweringNoKeepsEveryTypedValue)
{
    q->Edit();
    ShowActive(ed);
    Type(ed.eName, "Република България");
    Type(ed.eNameEng, "Republic");
    TMessageRecorder messages;
    // A No answer must keep the editor open, with the typed text in both the controls and the
    // field buffer.
    messages.Answer(mrNo);
    ed.reject();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Text, "Отказвате ли се от направените промени?");
    EXPECT_EQ(messages.Last().Type, mtConfirmation);
    EXPECT_TRUE(messages.Last().Buttons == (TMsgDlgButtons{mbYes, mbNo}));
    EXPECT_TRUE(ed.isVisible());
    EXPECT_EQ(ed.eName->text(), "Република България");
    EXPECT_EQ(ed.eNameEng->text(), "Republic");
    EXPECT_EQ(q->State(), TDataSetState::Edit);
    EXPECT_EQ(q->FieldByName("NAME").AsString(), "Република България");

    // Yes discards the changes: the editor closes, the field returns to its stored value, and the
    // database never saw the change.
    messages.Answer(mrYes);
    ed.reject();
    EXPECT_FALSE(ed.isVisible());
    EXPECT_EQ(q->State(), TDataSetState::Browse);
    EXPECT_EQ(q->FieldByName("NAME").AsString(), "България");
    EXPECT_EQ(Seen("select NAME from COUNTRIES where ID = 1").toString(), "България");
}

TEST_F(EditFormTest, AnEmptyRequiredFieldIsShownAtItsControlAndNothingIsPosted)
{
    q->Edit();
    ShowActive(ed);
    // NAME is emptied and focus moved to another control, so the check itself must bring focus
    // back to the offending edit.
    Type(ed.eName, "");
    ed.eCode->setFocus();
    TMessageRecorder messages;
    ed.btnOk->click();
    EXPECT_TRUE(ed.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), ed.eName);
    ASSERT_NE(ed.Balloon(), nullptr);
    EXPECT_EQ(ed.Balloon()->Title(), "Внимание!");
    // the Latin "e" of "бъдe" is part of the message
    EXPECT_EQ(ed.Balloon()->Text(), QString::fromUtf8("Полето \"Име\" трябва да бъд") + QLatin1Char('e') +
                                        QString::fromUtf8(" попълнено!"));
    // For a line edit the balloon replaces the message dialog, and the row stays in edit with
    // nothing posted.
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(q->State(), TDataSetState::Edit);
    EXPECT_EQ(Seen("select NAME from COUNTRIES where ID = 1").toString(), "България");

    // A control without an edit box gets the message dialog instead.
    QCheckBox box(&ed);
    box.show();
    EXPECT_FALSE(ed.CheckRequired(q->FieldByName("NAME"), "Изберете!", &box));
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Text, "Изберете!");
    EXPECT_EQ(messages.Last().Type, mtError);
}

TEST_F(EditFormTest, AFailingDetailPostSavesNothingAndKeepsTheEditorOpen)
{
    // The country's cities, owned by the editor, are posted with it.
    auto *cities = Table("select * from CITIES where COUNTRY_ID = :ID order by ID", "CITIES",
                         {"COUNTRY_ID", "NAME", "NAME_ENG", "POST_CODE"}, &ed)
                       .release();
    cities->SetMasterSource(q.get());
    cities->Open();
    q->Edit();
    ShowActive(ed);
    Type(ed.eName, "Република България");
    cities->Append();
    cities->FieldByName("ID").SetAsInteger(50);
    cities->FieldByName("COUNTRY_ID").SetAsInteger(1);
    cities->FieldByName("POST_CODE").SetAsString("2000"); // NAME is missing: the database refuses it

    TMessageRecorder messages;
    // The new city lacks NAME, so Save fails; both posts are undone, with the old country name
    // kept in the database and no city 50, while both datasets keep their unsaved values so they
    // can be mended.
    EXPECT_FALSE(ed.Save());
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Type, mtError);
    EXPECT_TRUE(ed.isVisible());
    EXPECT_EQ(Seen("select NAME from COUNTRIES where ID = 1").toString(), "България");
    EXPECT_EQ(Seen("select count(*) from CITIES where ID = 50").toInt(), 0);
    EXPECT_EQ(q->State(), TDataSetState::Edit);
    EXPECT_EQ(q->FieldByName("NAME").AsString(), "Република България");
    EXPECT_EQ(ed.eName->text(), "Република България");
    EXPECT_EQ(cities->State(), TDataSetState::Insert);
    EXPECT_EQ(cities->FieldByName("POST_CODE").AsString(), "2000");

    // Mended, the same save stores both.
    cities->FieldByName("NAME").SetAsString("Самоков");
    // The same Save now stores the master and the detail together and closes the editor with mrOk.
    EXPECT_TRUE(ed.Save());
    EXPECT_FALSE(ed.isVisible());
    EXPECT_EQ(ed.result(), mrOk);
    EXPECT_EQ(Seen("select NAME from COUNTRIES where ID = 1").toString(), "Република България");
    EXPECT_EQ(Seen("select NAME from CITIES where ID = 50").toString(), "Самоков");
}

TEST_F(EditFormTest, CtrlEnterSavesFromAnyControl)
{
    q->Edit();
    ShowActive(ed);
    Type(ed.eCode, "BGR");
    // Ctrl+Return in a line edit saves and closes the editor, the same as OK.
    QTest::keyClick(ed.eCode, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(ed.isVisible());
    EXPECT_EQ(ed.result(), mrOk);
    EXPECT_EQ(Seen("select CODE from COUNTRIES where ID = 1").toString(), "BGR");
}

TEST_F(EditFormTest, ControlsAreDisabledExceptWhereTheEditorSaysNo)
{
    struct TReadOnlyEditor : TCountryEditor
    {
        // Every control except eCode may be disabled, so disabling the client area leaves eCode
        // enabled.
        bool MayDisable(QWidget *c) override { return c != eCode; }
    } ro;
    ro.SetControlsEnabled(ro.ClientArea(), false);
    EXPECT_TRUE(ro.eCode->isEnabled());
    EXPECT_FALSE(ro.eName->isEnabled());
    // Enabling again brings back the controls that were disabled.
    ro.SetControlsEnabled(ro.ClientArea(), true);
    EXPECT_TRUE(ro.eName->isEnabled());
}

// --- the field binder with the other controls ---

namespace {

class BinderTest : public ListsDbTest
{
protected:
    BinderTest()
    {
        // City 10 belongs to country 2, so locating it changes the country the lookup shows; the
        // select adds a NULL date, ACTIVE 0 and KIND 2 to every city for the date box, check box
        // and combo box.
        tdb.exec("insert into CITIES (ID, COUNTRY_ID, NAME, POST_CODE) values (10, 2, 'Пасау', '94032')");
        countries = Countries();
        countries->Open();
        cities = std::make_unique<TDataSet>();
        cities->SetTransaction(&dm->IBTransaction);
        cities->SetSelectSQL("select c.ID, c.COUNTRY_ID, c.NAME, cast(null as date) VALID_FROM, "
                             "cast(0 as smallint) ACTIVE, cast(2 as integer) KIND from CITIES c order by c.ID");
        cities->Open();
    }
    std::unique_ptr<TDataSet> countries, cities;
};

} // namespace

TEST_F(BinderTest, ControlsFollowTheRowAndWriteWhatTheUserDoes)
{
    TCountryEditor w; // any form: Enter as Tab is the program's
    auto *name = new QLineEdit(w.ClientArea());
    auto *country = new TLookupComboBox(w.ClientArea());
    country->SetListSource(countries.get());
    country->SetListFields("CODE;NAME");
    // Index 1 of the list fields 'CODE;NAME' is NAME, so the combo shows the country name.
    country->ListFieldIndex = 1;
    country->AutoDropDown = true;
    // TextAllowed lets a text that matches no row stay in the box, as checked further down.
    country->TextAllowed = true;
    auto *after = new QLineEdit(w.ClientArea());
    auto *from = new TDateEdit(w.ClientArea());
    auto *active = new QCheckBox("Активен", w.ClientArea());
    auto *kind = new QComboBox(w.ClientArea());
    // The cast relies on the editor's constructor having put a QFormLayout on its client area.
    auto *lay = static_cast<QFormLayout *>(w.ClientArea()->layout());
    for (QWidget *c : std::initializer_list<QWidget *>{name, country, after, from, active, kind})
        lay->addRow(c);
    TFieldBinder binder(cities.get());
    binder.BindEdit(name, "NAME");
    binder.BindLookup(country, "COUNTRY_ID");
    binder.BindDateEdit(from, "VALID_FROM");
    binder.BindCheckBox(active, "ACTIVE");
    // Labels pair with values by position: KIND 2 shows 'Село', and index 2 stores 3.
    binder.BindComboBox(kind, "KIND", {"Град", "Село", "Курорт"}, {1, 2, 3});
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    EXPECT_EQ(name->text(), "София");
    EXPECT_EQ(country->Text(), "България");
    EXPECT_TRUE(from->IsEmpty());
    EXPECT_FALSE(active->isChecked());
    EXPECT_EQ(kind->currentText(), "Село");
    // Moving the dataset updates every bound control.
    cities->Locate("ID", 10);
    EXPECT_EQ(name->text(), "Пасау");
    EXPECT_EQ(country->Text(), "Германия");

    // Typing starts the edit; the list drops down by itself and Enter in it
    // picks the row without leaving the box.
    country->setFocus();
    country->LineEdit()->selectAll();
    liststest::TypeText(country->LineEdit(), "бъ");
    EXPECT_EQ(cities->State(), TDataSetState::Edit);
    ASSERT_TRUE(country->IsDroppedDown());
    QApplication::processEvents();
    // A letter typed into the open list still extends the box's text, here to 'бъл'.
    liststest::TypeText(country->ListView(), "л");
    EXPECT_EQ(country->Text(), "бъл");
    QTest::keyClick(country->ListView(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(country->IsDroppedDown());
    EXPECT_EQ(country->Text(), "България");
    // Return picked the row matching the text, 'България' with key 1, and focus stayed in the box.
    EXPECT_EQ(cities->FieldByName("COUNTRY_ID").AsInteger(), 1);
    EXPECT_TRUE(country->LineEdit()->hasFocus());

    // With the list closed Enter moves on.
    QTest::keyClick(country->LineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(after->hasFocus());

    // A typed text that names no row stays beside an empty key.
    country->setFocus();
    country->LineEdit()->selectAll();
    liststest::TypeText(country->LineEdit(), "Атлантида");
    // CloseUp(false) closes the list without taking a row; leaving the box must keep the text
    // while the key stays NULL.
    country->CloseUp(false);
    after->setFocus();
    EXPECT_TRUE(cities->FieldByName("COUNTRY_ID").IsNull());
    EXPECT_EQ(country->Text(), "Атлантида");

    TMessageRecorder messages;
    from->setFocus();
    // Dates are typed as day.month.year: '5.3.2024' stores 5 March 2024 and is shown back as
    // '05.3.2024'.
    QTest::keyClicks(from->LineEdit(), "5.3.2024");
    after->setFocus();
    EXPECT_EQ(cities->FieldByName("VALID_FROM").AsDate(), QDate(2024, 3, 5));
    EXPECT_EQ(from->Text(), "05.3.2024");
    from->setFocus();
    from->LineEdit()->selectAll();
    // An impossible date gives one message and keeps the date stored before it.
    QTest::keyClicks(from->LineEdit(), "32.1.2024");
    after->setFocus();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Text, "\"32.1.2024\" не е валидна дата!");
    EXPECT_EQ(cities->FieldByName("VALID_FROM").AsDate(), QDate(2024, 3, 5));
    from->LineEdit()->selectAll();
    // Clearing the text stores NULL.
    QTest::keyClick(from->LineEdit(), Qt::Key_Backspace);
    after->setFocus();
    EXPECT_TRUE(cities->FieldByName("VALID_FROM").IsNull());
    // The calendar drops down on F4 and Enter in it picks its day.
    from->setFocus();
    // The calendar opens on the date typed so far, 9 April; Return in it stores the selected 10
    // April.
    from->LineEdit()->setText("9.4.2024");
    QTest::keyClick(from->LineEdit(), Qt::Key_F4);
    ASSERT_TRUE(from->IsCalendarOpen());
    EXPECT_EQ(from->Calendar()->selectedDate(), QDate(2024, 4, 9));
    from->Calendar()->setSelectedDate(QDate(2024, 4, 10));
    QTest::keyClick(from->Calendar(), Qt::Key_Return);
    EXPECT_FALSE(from->IsCalendarOpen());
    EXPECT_EQ(cities->FieldByName("VALID_FROM").AsDate(), QDate(2024, 4, 10));

    // A click near the left edge hits the check indicator, and ACTIVE goes from 0 to 1.
    QTest::mouseClick(active, Qt::LeftButton, {}, QPoint(8, active->height() / 2));
    EXPECT_EQ(cities->FieldByName("ACTIVE").AsInteger(), 1);
    kind->setCurrentIndex(2);
    // QComboBox emits activated only on user interaction, so after setCurrentIndex it is emitted
    // by hand as a user's pick would; index 2 stores 3.
    emit kind->activated(2);
    EXPECT_EQ(cities->FieldByName("KIND").AsInteger(), 3);

    // Cancel drops all the edits, and each control shows the stored row again.
    cities->Cancel();
    EXPECT_EQ(country->Text(), "Германия");
    EXPECT_FALSE(active->isChecked());
    EXPECT_EQ(kind->currentText(), "Село");
}

// A crowded filter row never squeezes a date box below a whole date.
TEST(DateEditBox, ACrowdedRowLeavesRoomForAWholeDate)
{
    // Eight buttons and a stretching line edit crowd a 300-pixel row around the date box.
    QWidget row;
    auto *lay = new QHBoxLayout(&row);
    auto *date = new TDateEdit(&row);
    lay->addWidget(date);
    lay->addWidget(new QLineEdit(&row), 1);
    for (int i = 0; i < 8; ++i)
        lay->addWidget(new QPushButton(QStringLiteral("Този месец"), &row));
    row.resize(300, 40);
    row.show();
    QApplication::processEvents();
    // The date is set after the layout has run; its line edit must still be at least its text's
    // width plus 4 pixels.
    date->SetDate(QDate(2026, 12, 31));
    const QLineEdit *edit = date->LineEdit();
    EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text()) + 4) << edit->width();
}
