// The document engine: templates, keeping blocks whole, files.
#include "reports/documents/report_engine.h"
#include "reports/documents/report_modules.h"
#include "documents_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace documents;

namespace {

// Builds a resolver over a fixed map. Any name missing from the map resolves to the "-not-set-"
// marker.
std::function<QString(const QString &)> Vars(const QHash<QString, QString> &values)
{
    return [values](const QString &name) { return values.value(name, QStringLiteral("-not-set-")); };
}

} // namespace

// Values are HTML-escaped and inserted in one pass, so they are never scanned again. "[NUMBER]"
// inside B therefore stays literal text, while the template's own [NUMBER] becomes 12.
TEST(DocumentEngine, OnePassOverEscapedValues)
{
    const QString tmpl = "<p>[A] [B] [NUMBER]</p>";
    const QString html = ExpandTemplate(tmpl, Vars({{"A", "A&B <X>"}, {"B", "see [NUMBER]"}, {"NUMBER", "12"}}), {});
    EXPECT_EQ(html, "<p>A&amp;B &lt;X&gt; see [NUMBER] 12</p>");
}

// ELSE belongs to the nearest open IF, and conditions compare with =, > and !=. A band repeats its
// body once per row. [N] is resolved at each use, so the counter gives 1 and then 2. [L.X] outside
// a band prints empty even when its condition holds, as the "|||" result shows. X has "<" escaped,
// but CLAUSE_INFO keeps its tags and spacing and has only the "&" escaped.
TEST(DocumentEngine, BandsAndConditions)
{
    const QString tmpl = "<!--IF T=0-->zero<!--ELSE-->other <!--IF T>1-->big<!--ENDIF--><!--ENDIF-->|"
                         "<!--BAND L-->[N]:[L.X] <!--ENDBAND-->|<!--IF T!=0-->[L.X]<!--ENDIF-->|"
                         "<!--BAND C-->[C.CLAUSE_INFO]<!--ENDBAND-->";
    QHash<QString, TBandRows> bands;
    bands["L"] = {{{"X", "a<"}}, {{"X", "b"}}};
    bands["C"] = {{{"CLAUSE_INFO", "<b>1  <u>T</u></b>  x&y"}}};
    int counter = 1;
    QString t;
    auto resolve = [&](const QString &name) -> QString {
        if (name == "T")
            return t;
        if (name == "N")
            return QString::number(counter++);
        return "-not-set-";
    };
    t = "0";
    EXPECT_EQ(ExpandTemplate(tmpl, resolve, bands), "zero|1:a&lt; 2:b ||<b>1  <u>T</u></b>  x&amp;y");
    t = "2";
    EXPECT_EQ(ExpandTemplate(tmpl, resolve, {}), "other big|||");
    // A band with no closing mark throws instead of printing the rest.
    EXPECT_THROW(ExpandTemplate("<!--BAND L-->x", resolve, {}), EReportError);
}

// Text values come back as stored and numbers as their shortest text. A missing name gives
// "-not-set-" until Fallback is set. After that, the fallback answers every missing name, but
// stored variables still take precedence.
TEST(DocumentEngine, VariablesResolveThroughTheFallback)
{
    struct Module : TdmFRBase
    {
        std::shared_ptr<TPreparedReport> Prepare(const QString &) override { return {}; }
    } m;
    m.Variables.insert("TEXT", "x");
    m.Variables.insert("NUM", 2.5);
    m.Variables.insert("INT", 7);
    EXPECT_EQ(m.VariableText("TEXT"), "x");
    EXPECT_EQ(m.VariableText("NUM"), "2.5");
    EXPECT_EQ(m.VariableText("INT"), "7");
    EXPECT_EQ(m.VariableText("NONE"), "-not-set-");
    m.Fallback = [](const QString &name) -> QVariant { return name == "F" ? QVariant(1) : QVariant("-not_set-"); };
    EXPECT_EQ(m.VariableText("F"), "1");
    EXPECT_EQ(m.VariableText("NONE"), "-not_set-");
    EXPECT_EQ(m.VariableText("TEXT"), "x");

    // An unknown report name is refused and leaves no report selected. ResetReport empties the
    // variables.
    EXPECT_FALSE(m.SelectReport("nothing"));
    EXPECT_EQ(m.SelectedIndex, -1);
    m.ResetReport();
    EXPECT_TRUE(m.Variables.isEmpty());
}

// First finds the fewest body lines for which the unmarked layout pushes the last signature line
// onto page 2. The same text is then laid out with the signature lines marked by user states 1 and
// 2. In that marked version the whole block must move to page 2, leaving page 1 without any
// signature line.
TEST(DocumentEngine, ASignatureBlockIsNotSplit)
{
    auto html = [](int lines, bool marked) {
        QString h;
        for (int i = 0; i < lines; ++i)
            h += QString("<p>Ред %1</p>").arg(i);
        const QString state = marked ? "-qt-user-state: %1; " : "";
        h += "<p style=\"" + state.arg(1) + "font-size: 2pt\">&nbsp;</p>";
        for (int i = 1; i <= 4; ++i)
            h += QString("<p>ПОДПИС %1</p>").arg(i);
        h += "<p style=\"" + state.arg(2) + "font-size: 2pt\">&nbsp;</p>";
        return h;
    };
    // The fewest lines that push the block's last line onto page 2.
    int lines = 1;
    for (; lines < 200; ++lines) {
        TPreparedReport plain("plain");
        plain.AddFlowSection(html(lines, false), A4(), 20, {}, 10, {});
        if (plain.PageCount() > 1)
            break;
    }
    // Fails the test if the limit of 200 lines was reached without a second page.
    ASSERT_LT(lines, 200);
    TPreparedReport report("keep");
    report.AddFlowSection(html(lines, true), A4(), 20, {}, 10, {});
    ASSERT_EQ(report.PageCount(), 2);
    QTemporaryDir dir;
    report.WritePdf(dir.filePath("keep.pdf"));
    EXPECT_FALSE(PdfText(dir.filePath("keep.pdf"), 1, 1).contains("ПОДПИС"));
    const QString second = PdfText(dir.filePath("keep.pdf"), 2, 2);
    EXPECT_TRUE(second.contains("ПОДПИС 1")) << second.toStdString();
    EXPECT_TRUE(second.contains("ПОДПИС 4"));
}

TEST(DocumentEngine, FilesThatCannotBeWritten)
{
    TPreparedReport report("r");
    report.AddFlowSection("<p>текст</p>", A4(), 10, {}, 10, {});
    QTemporaryDir dir;
    // A folder that cannot exist: its parent is a file.
    const QString locked = dir.filePath("plain");
    QFile plainFile(locked);
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    const QString pdf = locked + "/r.pdf";
    try {
        report.WritePdf(pdf);
        ADD_FAILURE() << "no error";
    } catch (const EReportError &e) {
        EXPECT_EQ(e.Message(), QString("Файлът \"%1\" не може да бъде записан!").arg(pdf));
    }
    EXPECT_THROW(report.WriteImages(locked + "/r.jpg"), EReportError);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"plain"});

    // Page 1 keeps the given name. Later pages get "_N" before the extension, or at the end of the
    // name when there is no extension.
    EXPECT_EQ(TPreparedReport::PageImageName("/t/f.jpg", 1), "/t/f.jpg");
    EXPECT_EQ(TPreparedReport::PageImageName("/t/f.jpg", 3), "/t/f_3.jpg");
    EXPECT_EQ(TPreparedReport::PageImageName("/t/f", 2), "/t/f_2");

    try {
        LoadLogo(dir.filePath("missing.png"));
        ADD_FAILURE() << "no error";
    } catch (const EReportError &e) {
        EXPECT_EQ(e.Message(), QString("Файлът с логото \"%1\" не може да бъде зареден!").arg(dir.filePath("missing.png")));
    }
    // An empty path gives a null image, with no error.
    EXPECT_TRUE(LoadLogo("").isNull());
}
