// Draws a list form, a record editor and the print preview into PNG files
// (the folder given as the first argument), to look at them.

#include "framework/data/basedm.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/edit_form.h"
#include "framework/lists/grid_printer.h"
#include "framework/lists/list_form.h"
#include "framework/lists/lookup_combo.h"
#include "framework/lists/print_preview.h"
#include "framework/settings/settings.h"
#include "support/db/test_database.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QPrinter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The output folder is the first argument, or the current directory when none is given; each
    // PNG name below is appended to it after a slash.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir tmp;
    // Settings are written to a file inside a temporary directory, so the run leaves no settings
    // behind; DestroyAppSettings at the end runs while that directory still exists.
    CreateAppSettings(tmp.filePath("s.xdb"));
    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    const char *names[][3] = {{"AT", "Австрия", "Austria"}, {"GR", "Гърция", "Greece"},
                              {"RO", "Румъния", "Romania"}, {"RS", "Сърбия", "Serbia"},
                              {"TR", "Турция", "Turkey"},   {"IT", "Италия", "Italy"},
                              {"FR", "Франция", "France"},  {"ES", "Испания", "Spain"}};
    // The added countries take consecutive IDs from 3, so the row located by ID 4 below is the
    // second entry, GR.
    int id = 3;
    // arg(id++) fills %1 first, and the three-string arg then fills %2, %3 and %4 in order with
    // code, name and English name.
    for (auto &n : names)
        tdb.exec(QStringLiteral("insert into COUNTRIES (ID, CODE, NAME, NAME_ENG) values (%1, '%2', '%3', '%4')")
                     .arg(id++)
                     .arg(n[0], n[1], n[2]));
    TBaseDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    dm.Connect();
    TDataSet q;
    q.SetTransaction(&dm.IBTransaction);
    // The correlated subquery counts each country's cities into a column named CITIES, which the
    // grid shows with a summed footer.
    q.SetSelectSQL("select c.*, (select count(*) from CITIES t where t.COUNTRY_ID = c.ID) CITIES "
                   "from COUNTRIES c where (1=1) order by c.NAME");
    q.Open();

    TIBGridForm list;
    list.setWindowTitle("Държави");
    list.CanFind = true;
    list.CanPrint = true;
    list.HasComments = true;
    list.Grid->AddColumn("CODE", "Код", 50);
    list.Grid->AddColumn("NAME", "Име|Българско", 160);
    list.Grid->AddColumn("NAME_ENG", "Име|Английско", 160);
    TGridColumn cities;
    cities.FieldName = "CITIES";
    cities.Title = "Градове";
    cities.Width = 70;
    // The Sum footer adds up CITIES over all rows, and the text footer set on column 0 further
    // down labels that footer row.
    cities.Footer = TFooterKind::Sum;
    list.Grid->AddColumn(cities);
    list.Grid->Column(0).TitleButton = true;
    list.Grid->Column(1).TitleButton = true;
    list.Grid->Column(1).SortMarker = 1;
    list.Grid->Column(1).SortIndex = 1;
    list.Grid->Column(0).Footer = TFooterKind::Text;
    list.Grid->Column(0).FooterText = "ОБЩО:";
    list.SetDataSet(&q);
    list.Grid->ColumnsChanged();
    auto *memo = new QPlainTextEdit(list.pnlComments);
    memo->setPlainText("Бележки към държавата");
    list.pnlComments->layout()->addWidget(memo);
    list.resize(640, 420);
    list.show();
    list.btnCommentPanel->setChecked(true);
    // Moving to ID 4 makes the grab show a selected row that is not simply the first one in name
    // order.
    q.Locate("ID", 4);
    // Processing pending events lets the shown window lay out and paint before grab(), which would
    // otherwise capture an unpainted window.
    app.processEvents();
    list.grab().save(out + "/list_form.png");

    // The dataset is put in edit mode before the editor binds to it, so NAME can be cleared
    // further down; q.Cancel() at the end drops every change made here.
    q.Edit();
    TfrmBaseDBEditForm ed;
    ed.setWindowTitle("Държава");
    auto *form = new QFormLayout(ed.ClientArea());
    auto *eCode = new QLineEdit;
    auto *eName = new QLineEdit;
    auto *eNameEng = new QLineEdit;
    auto *neighbour = new TLookupComboBox;
    // The lookup lists rows of the same dataset the editor edits, showing CODE and NAME with
    // column titles.
    neighbour->SetListSource(&q);
    neighbour->SetListFields("CODE;NAME");
    neighbour->ListFieldIndex = 1;
    neighbour->ListWidth = 220;
    neighbour->ShowTitles = true;
    auto *since = new TDateEdit;
    since->SetDate(QDate(2007, 1, 1));
    auto *eu = new QCheckBox("Член на ЕС");
    eu->setChecked(true);
    auto *notes = new QPlainTextEdit;
    notes->setPlainText("Свободен текст");
    notes->setFixedHeight(60);
    form->addRow("Код", eCode);
    form->addRow("Име", eName);
    form->addRow("Name", eNameEng);
    form->addRow("Съседна държава", neighbour);
    form->addRow("В ЕС от", since);
    form->addRow("", eu);
    form->addRow("Бележки", notes);
    ed.SetDataSet(&q);
    ed.Binder->BindEdit(eCode, "CODE");
    ed.Binder->BindEdit(eName, "NAME");
    ed.Binder->BindEdit(eNameEng, "NAME_ENG");
    neighbour->SetKeyValue(1);
    ed.resize(380, 300);
    ed.show();
    app.processEvents();
    ed.grab().save(out + "/editor.png");
    // Clearing the bound NAME field and then checking it as required makes the editor raise its
    // balloon next to the empty field.
    q.FieldByName("NAME").Clear();
    ed.CheckRequired("NAME");
    app.processEvents();
    // The balloon is its own window, so ed.grab() does not contain it; it is painted onto the shot
    // at its offset from the editor, with both positions mapped to global coordinates. No image is
    // saved when no balloon appeared.
    if (ed.Balloon()) {
        QPixmap shot = ed.grab();
        QPixmap b = ed.Balloon()->grab();
        QPainter p(&shot);
        p.drawPixmap(ed.Balloon()->mapToGlobal(QPoint(0, 0)) - ed.mapToGlobal(QPoint(0, 0)), b);
        p.end();
        shot.save(out + "/editor_required.png");
    }
    // A paste longer than the field: cut, with the notice.
    ed.Balloon() ? ed.Balloon()->hide() : void();
    eCode->setFocus();
    eCode->selectAll();
    eCode->insert("BG-1234567890-ДЪЛЪГ");
    QElapsedTimer slide;  // the notice slides up
    slide.start();
    // Busy-waiting with processEvents lets the slide animation run for 800 ms; a plain sleep would
    // block the event loop and the notice would not move.
    while (slide.elapsed() < 800)
        app.processEvents();
    ed.grab().save(out + "/editor_cut_notice.png");
    // The refusal of a row another station changed meanwhile.
    {
        MessageRequest request;
        request.Text = EDataChanged::Text;
        request.Type = mtError;
        request.Buttons = {mbOK};
        TCyrMessageDialog dlg(request);
        dlg.show();
        app.processEvents();
        dlg.grab().save(out + "/message_row_changed.png");
    }
    neighbour->DropDown();
    app.processEvents();
    // The drop-down list sits in its own top-level window, so it is grabbed through the list
    // view's window() rather than through the combo box.
    neighbour->ListView()->window()->grab().save(out + "/lookup_list.png");
    neighbour->CloseUp(false);

    QPrinter printer;
    TGridPrintData data = list.Grid->PrintData(list.windowTitle());
    // The lambda captures data by reference; data is declared before preview, so it is destroyed
    // after it and outlives every print the preview starts. The preview's progress callback is
    // passed on to the grid printer.
    TPrintPreview preview(&printer, [&](QPrinter *P, const std::function<bool(int)> &progress) {
        TGridPrinter g;
        g.Progress = progress;
        g.Print(P, data);
    });
    preview.resize(800, 600);
    preview.show();
    app.processEvents();
    preview.grab().save(out + "/print_preview.png");
    ed.hide();
    // The pending edit on q is cancelled only after the editor that binds to it has been hidden.
    q.Cancel();
    list.hide();
    DestroyAppSettings();
    return 0;
}
