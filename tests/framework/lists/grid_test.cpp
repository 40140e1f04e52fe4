/*
 * Tests the data grid and its dataset model over the fixture's tables. The tests cover cell text
 * by display format, pick list and check box, footers, editing through setData, title-click and
 * multi-column sorting, posting when the current row changes, and saving and loading a layout.
 * They also cover building columns one by one, edit buttons, hints and icons, and lists opened on
 * demand. Grids mostly get their columns first and then the dataset, and are read or driven
 * through Model(). A message recorder catches error dialogs, and Seen shows what reached the
 * database.
 */
#include "framework/forms/messagerecorder.h"
#include "framework/lists/data_grid.h"
#include "framework/lists/grid_header.h"
#include "framework/lists/list_form.h"
#include "framework/lists/lookup_combo.h"
#include "lists_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using liststest::ListsDbTest;

namespace {

class GridTest : public ListsDbTest
{
protected:
    std::unique_ptr<TDataSet> Trucks()
    {
        tdb.exec("insert into TRUCK_TYPES (ID, NAME, PRIMARY_L, STANDARD, CEMT) values (2, 'Мега', 13.62, 3, 0)");
        tdb.exec("insert into TRUCK_TYPES (ID, NAME, PRIMARY_L, STANDARD, CEMT) values (3, 'Бус', NULL, 1, 1)");
        return Table("select ID, NAME, PRIMARY_L, STANDARD, CEMT from TRUCK_TYPES order by ID",
                     "TRUCK_TYPES", {"NAME", "PRIMARY_L", "STANDARD", "CEMT"});
    }
};

} // namespace

TEST_F(GridTest, ModelShowsFormatsEditBufferCheckBoxPickListAndFooters)
{
    auto q = Trucks();
    q->Open();
    // The display format applies to the cell text: 13.62 under '0.00' reads '13.62', and 1 reads
    // '1.00' further down.
    q->FieldByName("PRIMARY_L").DisplayFormat = "0.00";
    TDataGrid grid;
    TGridColumn name;
    name.FieldName = "NAME";
    name.Title = "Вид";
    name.Footer = TFooterKind::Count;
    grid.AddColumn(name);
    TGridColumn len;
    len.FieldName = "PRIMARY_L";
    len.Title = "Размери|Д";
    len.Footer = TFooterKind::Sum;
    grid.AddColumn(len);
    TGridColumn std;
    std.FieldName = "STANDARD";
    // KeyList pairs each stored key with the pick list item at the same position, so STANDARD 3
    // shows 'EURO 3'.
    std.PickList = {"няма", "EURO 1", "EURO 2", "EURO 3"};
    std.KeyList = {"0", "1", "2", "3"};
    grid.AddColumn(std);
    TGridColumn cemt;
    cemt.FieldName = "CEMT";
    cemt.CheckBox = true;
    grid.AddColumn(cemt);
    TGridColumn text;
    text.FieldName = "ID";
    text.Footer = TFooterKind::Text;
    text.FooterText = "ОБЩО:";
    grid.AddColumn(text);
    grid.SetDataSet(q.get());
    TDataSetModel *m = grid.Model();

    ASSERT_EQ(m->rowCount(), 3);
    // The banded title comes back from headerData as one string, '|' included.
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Размери|Д");
    EXPECT_EQ(m->data(m->index(1, 1)).toString(), "13.62");
    // Model row 2 is ID 3, whose NULL length shows as empty text and whose CEMT 1 shows checked.
    EXPECT_EQ(m->data(m->index(2, 1)).toString(), "");
    EXPECT_EQ(m->data(m->index(1, 2)).toString(), "EURO 3");
    EXPECT_EQ(m->data(m->index(2, 3), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m->data(m->index(1, 3), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(m->data(m->index(1, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(m->FooterText(0), "3");
    EXPECT_EQ(m->FooterText(1), "13.62"); // the NULL lengths are left out
    EXPECT_EQ(m->FooterText(4), "ОБЩО:");

    // The row in edit shows its edit buffer; the footer follows it.
    q->SetRecNo(2);
    q->Edit();
    q->FieldByName("PRIMARY_L").SetAsFloat(1);
    EXPECT_EQ(m->data(m->index(1, 1)).toString(), "1.00");
    EXPECT_EQ(m->FooterText(1), "1.00");
    q->Cancel();
    EXPECT_EQ(m->data(m->index(1, 1)).toString(), "13.62");

    // A pick list stores the key of the item; a check box toggles 1 and 0.
    EXPECT_TRUE(m->setData(m->index(2, 2), "EURO 2", Qt::EditRole));
    EXPECT_EQ(q->State(), TDataSetState::Edit);
    EXPECT_EQ(q->FieldByName("STANDARD").AsInteger(), 2);
    EXPECT_TRUE(m->setData(m->index(2, 3), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(q->FieldByName("CEMT").AsInteger(), 0);
    q->Post();
    EXPECT_EQ(Seen("select STANDARD || '/' || CEMT from TRUCK_TYPES where ID = 3").toString(), "2/0");
}

TEST_F(GridTest, TitleClicksSortLocallyByCyrillicTextInAnyCaseAndSeveralColumns)
{
    // Lower- and upper-case names are mixed so that the sort must ignore case; ID 5 is then made
    // current.
    AddCountries({{3, "AT", "австрия"}, {4, "AU", "Австралия"}, {5, "BE", "белгия"}, {6, "B2", "България"}});
    auto q = Countries();
    q->Open();
    TDataGrid grid;
    grid.resize(600, 300);
    for (const char *f : {"CODE", "NAME", "NAME_ENG"}) {
        TGridColumn c;
        c.FieldName = f;
        c.TitleButton = true;
        grid.AddColumn(c);
    }
    grid.SetDataSet(q.get());
    grid.show();
    TDataSetModel *m = grid.Model();
    auto names = [&] {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, 1)).toString();
        return out;
    };
    q->Locate("ID", 5);
    // Five pixels inside the left edge of the NAME title, in viewport coordinates.
    const int nameX = grid.Header()->sectionViewportPosition(1) + 5;
    QTest::mouseClick(grid.Header()->viewport(), Qt::LeftButton, {}, QPoint(nameX, 5));
    EXPECT_EQ(names(), (QStringList{"Австралия", "австрия", "белгия", "България", "България", "Германия"}));
    // The first click sorts ascending and marks NAME with marker 1.
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, GridRoles::SortMarker).toInt(), 1);
    // the current row stays the same record, now at its sorted place
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 5);
    EXPECT_EQ(grid.currentIndex().row(), 2);

    // A second click on the same title reverses the order.
    QTest::mouseClick(grid.Header()->viewport(), Qt::LeftButton, {}, QPoint(nameX, 5));
    EXPECT_EQ(names(), (QStringList{"Германия", "България", "България", "белгия", "австрия", "Австралия"}));

    // Several columns: the first marked sorts first.
    grid.MultiSortMarking = true;
    grid.ClearSortMarkers();
    // Two countries get NAME_ENG 'X', so the second sort column has a tie to break.
    tdb.exec("update COUNTRIES set NAME_ENG = 'X' where ID in (3, 5)");
    q->Refresh();
    grid.SetSortMarker(2, 1); // NAME_ENG ascending
    grid.SetSortMarker(1, 2); // then NAME descending
    // Marker 1 is ascending and 2 descending, as the marker after the first click shows; SortIndex
    // 2 puts NAME second in the order.
    m->SortRows();
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, GridRoles::SortIndex).toInt(), 2);
    // NAME_ENG: AU, B2, Bulgaria, Germany, X, X; the two X by NAME descending
    EXPECT_EQ(names(), (QStringList{"Австралия", "България", "България", "Германия", "белгия", "австрия"}));
}

TEST_F(GridTest, MovingOffAnEditedRowPostsItAndAFailingPostKeepsTheRow)
{
    auto q = Countries();
    q->Open();
    // A required NAME makes the post of an emptied name fail.
    q->FieldByName("NAME").Required = true;
    TDataGrid grid;
    grid.AddColumn("CODE");
    grid.AddColumn("NAME");
    grid.SetDataSet(q.get());
    grid.show();
    TDataSetModel *m = grid.Model();
    TMessageRecorder messages;

    grid.setCurrentIndex(m->index(0, 1));
    ASSERT_TRUE(m->setData(m->index(0, 1), "", Qt::EditRole));
    EXPECT_EQ(q->State(), TDataSetState::Edit);
    // Moving to another row posts the edit; with NAME empty the post fails with one error, the
    // dataset and grid stay on row 0 in edit, and the empty value is kept.
    grid.setCurrentIndex(m->index(1, 1));
    QApplication::processEvents();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Type, mtError);
    EXPECT_EQ(q->State(), TDataSetState::Edit);
    EXPECT_EQ(q->CurrentRow(), 0);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), "");

    ASSERT_TRUE(m->setData(m->index(0, 1), "Република България", Qt::EditRole));
    // Once NAME is filled, the same move posts without a message and the dataset follows to row 1.
    grid.setCurrentIndex(m->index(1, 1));
    QApplication::processEvents();
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_EQ(q->State(), TDataSetState::Browse);
    EXPECT_EQ(q->CurrentRow(), 1);
    EXPECT_EQ(Seen("select NAME from COUNTRIES where ID = 1").toString(), "Република България");

    // The dataset moving moves the grid.
    q->First();
    EXPECT_EQ(grid.currentIndex().row(), 0);
}

TEST_F(GridTest, LayoutKeepsWidthsVisibilityOrderAndMarkersByField)
{
    auto q = Countries();
    q->Open();
    auto make = [&](TDataGrid &g) {
        for (const char *f : {"ID", "CODE", "NAME", "NAME_ENG"})
            g.AddColumn(f);
        g.SetDataSet(q.get());
    };
    TDataGrid a;
    make(a);
    // NAME gets width 217, NAME_ENG is hidden, ID is moved to the end and CODE is marked
    // descending.
    a.SetColumnWidth(2, 217);
    a.SetColumnVisible(3, false);
    a.Header()->moveSection(a.Header()->visualIndex(0), 3); // ID last
    a.SetSortMarker(1, 2);
    const QByteArray layout = a.SaveLayout();

    TDataGrid b;
    make(b);
    ASSERT_TRUE(b.LoadLayout(layout));
    EXPECT_EQ(b.ColumnWidth(2), 217);
    EXPECT_FALSE(b.ColumnVisible(3));
    // Visible columns are given by logical index in visual order: hidden NAME_ENG is left out and
    // ID comes last.
    EXPECT_EQ(b.VisibleColumns(), (QList<int>{1, 2, 0}));
    EXPECT_EQ(b.Column(1).SortMarker, 2);
    EXPECT_EQ(b.Model()->data(b.Model()->index(0, 0)).toString(), "2"); // sorted by CODE descending: DE, BG

    TDataGrid c;
    make(c);
    // Bytes that are not a layout are refused, and the grid keeps its own column order.
    EXPECT_FALSE(c.LoadLayout("not a layout"));
    EXPECT_EQ(c.VisibleColumns(), (QList<int>{0, 1, 2, 3}));
}

// Columns added one at a time (as screens build their grids) end as the same
// columns given at once: widths (from the field, the title or given),
// hidden columns, fitting to the width and a header that grows to two levels
// when the last column brings a banded title.
TEST_F(GridTest, ColumnsAddedOneByOneShowAsTheSameColumnsSetAtOnce)
{
    auto q = Trucks();
    q->Open();
    QList<TGridColumn> cols;
    auto col = [&](const char *field, const QString &title, int width, bool visible, bool check) {
        TGridColumn c;
        c.FieldName = field;
        c.Title = title;
        c.Width = width;
        c.Visible = visible;
        c.CheckBox = check;
        cols << c;
    };
    col("ID", QString(), 55, true, false);
    col("NAME", QString(), 0, true, false);
    col("STANDARD", QString(), 0, false, false);
    col("CEMT", QStringLiteral("Вид|CEMT"), 0, true, true);
    col("PRIMARY_L", QStringLiteral("Вид|Дължина на товарното пространство"), 0, true, false);

    // In both runs one grid is built column by column and the other from the same list at once;
    // they must end with the same widths and visible columns.
    for (const bool fit : {false, true}) {
        SCOPED_TRACE(fit ? "fitted to the width" : "own widths");
        TDataGrid added, set;
        for (TDataGrid *g : {&added, &set}) {
            g->resize(640, 300);
            g->SetAutoFitColWidths(fit);
            g->SetDataSet(q.get());
        }
        QList<int> heights;
        for (const TGridColumn &c : cols) {
            added.AddColumn(c);
            // The header height is recorded after each column so that the step to two levels
            // shows.
            heights << added.Header()->height();
        }
        set.Model()->SetColumns(cols);

        const int level = added.Header()->LevelHeight();
        // The first three columns give one level plus 2; the fourth, 'Вид|CEMT', is the first
        // banded title and makes two levels.
        EXPECT_EQ(heights, (QList<int>{level + 2, level + 2, level + 2, 2 * level + 2, 2 * level + 2}));
        EXPECT_EQ(set.Header()->height(), 2 * level + 2);
        // STANDARD, column 2, is hidden.
        EXPECT_EQ(added.VisibleColumns(), (QList<int>{0, 1, 3, 4}));
        EXPECT_EQ(set.VisibleColumns(), added.VisibleColumns());
        int total = 0;
        for (int i = 0; i < cols.size(); ++i) {
            EXPECT_EQ(added.ColumnWidth(i), set.ColumnWidth(i)) << i;
            if (added.ColumnVisible(i))
                total += added.ColumnWidth(i);
        }
        // When fitted, the visible widths add up to exactly the viewport width; otherwise a given
        // width of 55 is kept, width 0 takes the model's default, and the long banded title's
        // column is wider than its text.
        if (fit)
            EXPECT_EQ(total, added.viewport()->width());
        else {
            EXPECT_EQ(added.ColumnWidth(0), 55);
            EXPECT_EQ(added.ColumnWidth(1), set.Model()->DefaultWidth(1, set.fontMetrics()));
            EXPECT_GT(added.ColumnWidth(4), added.fontMetrics().horizontalAdvance(QStringLiteral("Дължина на товарното пространство")));
        }
    }
}

TEST_F(GridTest, EditButtonsClickWithoutEditingAndCellsShowHintsAndIcons)
{
    auto q = Trucks();
    q->Open();
    TDataGrid grid;
    grid.resize(600, 300);
    TGridColumn name;
    name.FieldName = "NAME";
    name.Width = 200;
    name.EditButton = true;
    name.EditButtonHint = "Редакция на потвърждение";
    grid.AddColumn(name);
    TGridColumn std;
    std.FieldName = "STANDARD";
    std.Width = 80;
    std.Hint = "Неприключено фактуриране!";
    // Icons are picked by the cell's value: 0 has a null icon, while 1 and 2 have the red one.
    QPixmap red(8, 8);
    red.fill(Qt::red);
    std.Icons = {QIcon(), QIcon(red), QIcon(red)};
    grid.AddColumn(std);
    grid.SetDataSet(q.get());
    grid.show();
    TDataSetModel *m = grid.Model();
    QList<std::pair<int, int>> clicks;
    QObject::connect(&grid, &TDataGrid::editButtonClicked, [&](int column, int row) { clicks.append({column, row}); });

    // The button of the second row: that row becomes current, nothing is edited.
    const QRect cell = grid.visualRect(m->index(1, 0));
    // EditButtonRect gives the button's place within the cell, so its center is what gets clicked.
    const QPoint button = TGridDelegate::EditButtonRect(cell).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, button);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0], std::make_pair(0, 1));
    // The click emitted column 0, row 1, and made record 2 current while the dataset stayed in
    // browse.
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_EQ(q->State(), TDataSetState::Browse);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, button);  // again, on the current row
    ASSERT_EQ(clicks.size(), 2);
    EXPECT_EQ(q->State(), TDataSetState::Browse);
    // Neither click opened a line edit editor.
    for (QLineEdit *e : grid.viewport()->findChildren<QLineEdit *>())
        EXPECT_FALSE(e->isVisible());
    // A click on the cell beside the button is no button click.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
    EXPECT_EQ(clicks.size(), 2);

    // The hint of the column; icons by the value, no text; none for NULL or
    // a value without an icon.
    EXPECT_EQ(m->data(m->index(0, 1), Qt::ToolTipRole).toString(), "Неприключено фактуриране!");
    EXPECT_FALSE(m->data(m->index(0, 0), Qt::ToolTipRole).isValid());
    const QVariant standards[] = {m->data(m->index(0, 1), Qt::DecorationRole),
                                  m->data(m->index(1, 1), Qt::DecorationRole),
                                  m->data(m->index(2, 1), Qt::DecorationRole)};
    // A cell shown by an icon has no text.
    EXPECT_EQ(m->data(m->index(1, 1)).toString(), "");
    int withIcon = 0;
    for (int r = 0; r < 3; ++r) {
        const int value = q->FieldByName("STANDARD").ValueAt(r).toInt();
        // An icon is expected only for values 1 and 2, never for NULL or 0; at least one row must
        // have one.
        const bool expected = value == 1 || value == 2;
        EXPECT_EQ(standards[r].isValid() && !standards[r].value<QIcon>().isNull(), expected) << r;
        withIcon += expected;
    }
    EXPECT_GT(withIcon, 0);
}

TEST_F(GridTest, AListOpenedOnDemandOpensForTheComboColumnOrListThatShowsIt)
{
    auto cities = Table("select ID, COUNTRY_ID, NAME from CITIES order by ID", "CITIES", {"COUNTRY_ID", "NAME"});
    cities->Open();
    // A grid column that names its countries by a list.
    auto byColumn = Countries();
    // Each list marked OpenOnDemand must be open right after a grid column, a combo box or a list
    // form is attached to it.
    byColumn->OpenOnDemand = true;
    TDataGrid grid;
    TGridColumn country;
    country.FieldName = "COUNTRY_ID";
    country.ListSource = byColumn.get();
    country.ListField = "NAME";
    grid.AddColumn(country);
    grid.SetDataSet(cities.get());
    EXPECT_TRUE(byColumn->Active());
    // The column shows the list's NAME for the city's COUNTRY_ID.
    EXPECT_EQ(grid.Model()->data(grid.Model()->index(0, 0)).toString(), "България");

    // A lookup combo box over one, and a list form that shows one.
    auto byCombo = Countries();
    byCombo->OpenOnDemand = true;
    TLookupComboBox combo;
    combo.SetListFields("NAME");
    combo.SetListSource(byCombo.get());
    EXPECT_TRUE(byCombo->Active());
    // Key 2 is shown through the list as its NAME.
    combo.SetKeyValue(2);
    EXPECT_EQ(combo.Text(), "Германия");
    auto byList = Countries();
    byList->OpenOnDemand = true;
    TIBGridForm list;
    list.SetDataSet(byList.get());
    EXPECT_TRUE(byList->Active());
    EXPECT_EQ(list.RecordCount(), 2);

    // Without the mark each stays as it was given: closed.
    auto closed = Countries();
    TLookupComboBox other;
    other.SetListSource(closed.get());
    TIBGridForm otherList;
    otherList.SetDataSet(closed.get());
    // Without OpenOnDemand, neither the combo box nor the list form opens the list.
    EXPECT_FALSE(closed->Active());
}
