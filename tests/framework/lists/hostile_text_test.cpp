// Hostile texts through every generic input path: an editor's edit box and
// memo, a grid cell, a lookup box, the list's search and filter. Each text is
// stored and read back exactly, cut at its column's length with the user
// told, or refused with a clear message and nothing stored; never an SQL
// error, never a row changed that was not meant.

#include "framework/forms/messagerecorder.h"
#include "framework/forms/notifypopup.h"
#include "framework/forms/searchact.h"
#include "framework/lists/data_grid.h"
#include "framework/lists/dataset_model.h"
#include "framework/lists/edit_form.h"
#include "framework/lists/list_form.h"
#include "framework/lists/lookup_combo.h"
#include "framework/text/win1251.h"
#include "lists_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <set>

using liststest::ListsDbTest;

namespace {

enum class Outcome {
    Exact,    // stored and read back as typed
    LineBreak,  // a memo keeps CR LF as its one line break ("\n"), shown alike
    Cut,      // an edit box takes the column's length and says so
    TooLong,  // refused as longer than the column, nothing stored
    NotWin1251,  // refused as text the database cannot hold
};

struct Hostile {
    const char *name;
    QString text;
    Outcome line;  // into a one-line field of 400 characters
    Outcome memo;  // into a memo of 1000 characters
};

const QString kLong400 = QString(401, QChar(u'ж'));
const QString kLong10000 = QStringLiteral("Дълъг текст ").repeated(834).left(10000);

const std::vector<Hostile> &HostileTexts()
{
    static const std::vector<Hostile> texts = {
        {"apostrophe", QStringLiteral("L'Aquila d'Italia"), Outcome::Exact, Outcome::Exact},
        {"double quote", QStringLiteral("ЕТ \"Бор\" ООД"), Outcome::Exact, Outcome::Exact},
        {"comment dashes", QStringLiteral("a -- b /* c */"), Outcome::Exact, Outcome::Exact},
        {"semicolon", QStringLiteral("x'; delete from REPORT_CLAUSES; --"), Outcome::Exact, Outcome::Exact},
        {"percent and underscore", QStringLiteral("100% _x_ %"), Outcome::Exact, Outcome::Exact},
        {"backslash", QStringLiteral("C:\\Temp\\new \\' \\\\"), Outcome::Exact, Outcome::Exact},
        {"always true", QStringLiteral("' or '1'='1"), Outcome::Exact, Outcome::Exact},
        {"CR LF", QStringLiteral("ред едно\r\nред две"), Outcome::Exact, Outcome::LineBreak},
        {"NUL", QStringLiteral("преди") + QChar(u'\0') + QStringLiteral("след"), Outcome::Exact, Outcome::Exact},
        {"one over the column", kLong400, Outcome::Cut, Outcome::Exact},
        {"10 000 characters", kLong10000, Outcome::Cut, Outcome::TooLong},
        {"emoji", QStringLiteral("Камион 🚚"), Outcome::NotWin1251, Outcome::NotWin1251},
        {"Greek", QStringLiteral("Αθήνα"), Outcome::NotWin1251, Outcome::NotWin1251},
    };
    return texts;
}

class TClauseEditor : public TfrmBaseDBEditForm
{
public:
    TClauseEditor()
    {
        setObjectName("frmEditClause");
        setWindowTitle("Клауза");
        auto *form = new QFormLayout(ClientArea());
        eTitle = new QLineEdit(ClientArea());
        mmoText = new QPlainTextEdit(ClientArea());
        form->addRow("Заглавие", eTitle);
        form->addRow("Текст", mmoText);
    }
    void Bind(TDataSet *q)
    {
        SetDataSet(q);
        Binder->BindEdit(eTitle, "ITEM_TITLE");
        Binder->BindMemo(mmoText, "ITEM_TEXT");
    }
    QLineEdit *eTitle;
    QPlainTextEdit *mmoText;
};

class HostileTextTest : public ListsDbTest
{
protected:
    HostileTextTest()
    {
        tdb.exec("insert into REPORT_CLAUSES (ID, REP_TYPE, LANG_ID, MAJOR_NUM, MINOR_NUM, ITEM_TITLE, ITEM_TEXT) "
                 "values (1, 1, 1, 1, 0, 'Заглавие', 'Текст')");
        tdb.exec("insert into REPORT_CLAUSES (ID, REP_TYPE, LANG_ID, MAJOR_NUM, MINOR_NUM, ITEM_TITLE, ITEM_TEXT) "
                 "values (2, 1, 1, 2, 0, 'Друга', 'Друг текст')");
        q = Table("select * from REPORT_CLAUSES where (1=1) order by ID", "REPORT_CLAUSES",
                  {"REP_TYPE", "LANG_ID", "MAJOR_NUM", "MINOR_NUM", "ITEM_TITLE", "ITEM_TEXT"});
        q->Open();
        q->FieldByName("ITEM_TITLE").DisplayLabel = "Заглавие";
        q->FieldByName("ITEM_TEXT").DisplayLabel = "Текст";
    }
    QString stored(const char *column, int id = 1)
    {
        return Seen(QStringLiteral("select %1 from REPORT_CLAUSES where ID = %2").arg(QLatin1String(column)).arg(id))
            .toString();
    }
    // The other row is never touched.
    void otherRowUntouched()
    {
        EXPECT_EQ(stored("ITEM_TITLE", 2), "Друга");
        EXPECT_EQ(stored("ITEM_TEXT", 2), "Друг текст");
        EXPECT_EQ(Seen("select count(*) from REPORT_CLAUSES").toInt(), 2);
    }
    // What the user was told (one message at most), for the table's outcome.
    void expectTold(const TMessageRecorder &messages, Outcome outcome, const QString &text, const char *field)
    {
        if (outcome == Outcome::Exact || outcome == Outcome::LineBreak || outcome == Outcome::Cut) {
            EXPECT_EQ(messages.Count(), 0) << messages.Texts().join('|').toStdString();
            return;
        }
        ASSERT_EQ(messages.Count(), 1);
        const QString told = messages.Last().Text;
        if (outcome == Outcome::NotWin1251)
            EXPECT_EQ(told, Win1251RefusalMessage(text));
        else
            EXPECT_TRUE(told.startsWith(QStringLiteral("Полето \"%1\" побира най-много").arg(field)))
                << told.toStdString();
    }

    std::unique_ptr<TDataSet> q;
};

} // namespace

TEST_F(HostileTextTest, EditorEditBoxAndMemo)
{
    TClauseEditor ed;
    ed.Bind(q.get());
    QStringList notices;
    ed.Binder->OnNotice = [&](QWidget *, const QString &text) { notices << text; };
    for (const Hostile &h : HostileTexts()) {
        for (const bool memo : {false, true}) {
            SCOPED_TRACE(std::string(h.name) + (memo ? " in the memo" : " in the edit box"));
            const Outcome outcome = memo ? h.memo : h.line;
            notices.clear();
            q->Locate("ID", 1);
            const QString titleBefore = stored("ITEM_TITLE"), textBefore = stored("ITEM_TEXT");
            // As a paste replaces the whole field.
            if (memo) {
                ed.mmoText->selectAll();
                ed.mmoText->insertPlainText(h.text);
            } else {
                ed.eTitle->selectAll();
                ed.eTitle->insert(h.text);
            }
            TMessageRecorder messages;
            const bool saved = ed.Save();
            expectTold(messages, outcome, h.text, memo ? "Текст" : "Заглавие");
            const QString now = stored(memo ? "ITEM_TEXT" : "ITEM_TITLE");
            switch (outcome) {
            case Outcome::Exact:
                EXPECT_TRUE(saved);
                EXPECT_EQ(now, h.text);
                break;
            case Outcome::LineBreak:
                EXPECT_TRUE(saved);
                EXPECT_EQ(now, QString(h.text).replace("\r\n", "\n"));
                ed.Binder->LoadControls();
                EXPECT_EQ(ed.mmoText->toPlainText(), now);
                break;
            case Outcome::Cut:
                EXPECT_TRUE(saved);
                EXPECT_EQ(now, h.text.left(400));
                EXPECT_EQ(notices, QStringList{TFieldBinder::CutNotice("Заглавие", 400)});
                break;
            case Outcome::TooLong:
            case Outcome::NotWin1251:
                EXPECT_FALSE(saved);
                EXPECT_EQ(stored("ITEM_TITLE"), titleBefore);
                EXPECT_EQ(stored("ITEM_TEXT"), textBefore);
                // The typed text stays to be mended.
                EXPECT_EQ(memo ? ed.mmoText->toPlainText() : ed.eTitle->text(), h.text);
                q->Cancel();
                break;
            }
            otherRowUntouched();
        }
    }
}

namespace {

// A list whose search dialog is answered by the test.
class TClauseList : public TIBGridForm
{
public:
    TClauseList()
    {
        setObjectName("frmHostileList");
        setWindowTitle("Клаузи");
        CanFind = true;
    }
    QString Criterion;

protected:
    bool ExecSearchDialog(TfrmSearchAct *Dialog) override
    {
        Dialog->cbCriteria->setEditText(Criterion);
        Dialog->CheckAll(true);
        return true;
    }
};

QString NoticeOf(QWidget *Form)
{
    const auto popups = Form->findChildren<TNotifyPopup *>();
    return popups.isEmpty() ? QString() : popups.last()->Text();
}

} // namespace

TEST_F(HostileTextTest, GridCellSearchFilterAndLookupBox)
{
    TClauseList list;
    list.SetSettings(AppSettings().OpenSection("frmHostileList"));
    list.Grid->AddColumn("MAJOR_NUM", "#");
    list.Grid->AddColumn("ITEM_TITLE", "Заглавие");
    list.SetDataSet(q.get());
    list.show();
    TDataSetModel *m = list.Grid->Model();
    const int title = m->FindColumn("ITEM_TITLE");
    auto countries = Countries();
    countries->Open();
    QWidget holder;
    auto *box = new TLookupComboBox(&holder);
    box->SetListSource(countries.get());
    box->SetListFields("NAME");
    box->TextAllowed = true;
    auto *after = new QLineEdit(&holder);
    auto *lay = new QFormLayout(&holder);
    lay->addRow(box);
    lay->addRow(after);
    holder.show();
    QApplication::setActiveWindow(&holder);

    for (const Hostile &h : HostileTexts()) {
        SCOPED_TRACE(h.name);
        // A grid cell takes any length: what its column cannot hold is refused.
        const Outcome outcome = h.line == Outcome::Cut ? Outcome::TooLong : h.line;
        {
            TMessageRecorder messages;
            q->Locate("ID", 1);
            list.Grid->setCurrentIndex(m->index(0, title));
            ASSERT_TRUE(m->setData(m->index(0, title), h.text, Qt::EditRole));
            list.Grid->setCurrentIndex(m->index(1, title));  // leaving the row posts it
            QApplication::processEvents();
            expectTold(messages, outcome, h.text, "Заглавие");
            if (outcome == Outcome::Exact) {
                EXPECT_EQ(q->State(), TDataSetState::Browse);
                EXPECT_EQ(stored("ITEM_TITLE"), h.text);
            } else {
                EXPECT_EQ(q->State(), TDataSetState::Edit);  // the row keeps the typed text
                EXPECT_EQ(q->FieldByName("ITEM_TITLE").AsString(), h.text);
                q->Cancel();
                EXPECT_NE(stored("ITEM_TITLE"), h.text);
            }
            otherRowUntouched();
        }
        // The search finds the row that holds the text, and only it.
        {
            TMessageRecorder messages;
            q->Locate("ID", 2);
            list.Criterion = h.text;
            list.actnFindExecute();
            EXPECT_EQ(messages.Count(), 0);
            if (outcome == Outcome::Exact)
                EXPECT_EQ(q->FieldByName("ID").AsInteger(), 1);
            else
                EXPECT_EQ(NoticeOf(&list), "Такъв запис не е намерен!");
            // Its history, one line per criterion in the settings file, keeps
            // only what that file can hold on one line.
            const QStringList history =
                AppSettings().ReadString(list.ListName + "_SearchHistory", "").split("\r\n");
            const bool oneLine = !h.text.contains('\n') && !h.text.contains('\r');
            EXPECT_EQ(history.contains(h.text), oneLine && outcome != Outcome::NotWin1251);
            EXPECT_EQ(history.size(), int(std::set<QString>(history.begin(), history.end()).size()));
        }
        // A filter binds the text: it matches exactly, or it is refused and
        // the list stays as it was.
        {
            TMessageRecorder messages;
            list.SetFilter("ITEM_TITLE = :T", h.text, {{"T", h.text}});
            if (outcome == Outcome::Exact) {
                EXPECT_EQ(messages.Count(), 0) << messages.Texts().join('|').toStdString();
                EXPECT_EQ(list.RecordCount(), 1);
                EXPECT_EQ(q->FieldByName("ID").AsInteger(), 1);
            } else {
                ASSERT_EQ(messages.Count(), 1);
                if (outcome == Outcome::NotWin1251)
                    EXPECT_EQ(messages.Last().Text, Win1251RefusalMessage(h.text));
                else
                    EXPECT_TRUE(messages.Last().Text.startsWith("Текстът е твърде дълъг: допустими са най-много 400"))
                        << messages.Last().Text.toStdString();
                EXPECT_EQ(list.RecordCount(), 2);
            }
            list.RemoveFilter();
            EXPECT_EQ(list.RecordCount(), 2);
        }
        // A lookup box keeps a typed text that names no row beside an empty
        // key (its list is searched in memory).
        {
            TMessageRecorder messages;
            box->SetKeyValue(1);
            box->setFocus();
            box->LineEdit()->selectAll();
            box->LineEdit()->insert(h.text);
            box->CloseUp(false);
            after->setFocus();
            QApplication::processEvents();
            EXPECT_TRUE(box->KeyValue().isNull() || !box->KeyValue().isValid());
            EXPECT_EQ(box->Text(), h.text);
            EXPECT_EQ(messages.Count(), 0);
            EXPECT_EQ(countries->RecordCount(), 2);
        }
    }
}
