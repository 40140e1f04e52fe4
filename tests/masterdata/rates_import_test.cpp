// The rate-import dialog against a real database, headless: the rates shown
// for a date on either side of the changeover, the confirmation before
// anything is written, and the refusals that write nothing.

#include "masterdata_fixture.h"

#include "framework/forms/messagerecorder.h"
#include "framework/lists/date_edit.h"
#include "framework/text/clock.h"
#include "masterdata/rates_import_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

namespace {

// Joins a file name to the test data folder under the source tree given by KARVONEL_SOURCE_DIR.
QString Fixture(const char *name) { return QStringLiteral(KARVONEL_SOURCE_DIR "/tests/masterdata/data/") + QLatin1String(name); }

// Replaces the dialog's file prompt so the tests run headless. The prompt returns answer and
// records the folder it was given in askedIn, which reads "<not asked>" until then.
class TestRatesImport : public TfrmRatesImport
{
public:
    using TfrmRatesImport::TfrmRatesImport;
    QString answer;
    QString askedIn = QStringLiteral("<not asked>");

protected:
    QString AskRatesFile(const QString &folder) override
    {
        askedIn = folder;
        return answer;
    }
};

// Members are built before SetUp runs. So the clock is already fixed at 2 January 2026, 9:00, and
// the message recorder is in place before the dialog exists.
class RatesImportTest : public MasterDataFixture
{
protected:
    void SetUp() override
    {
        MasterDataFixture::SetUp();
        dialog = std::make_unique<TestRatesImport>(nullptr, dm);
        dialog->show();
    }
    void TearDown() override
    {
        // The dialog goes first, while the data module it was built with still exists.
        dialog.reset();
        MasterDataFixture::TearDown();
    }
    QString key(const QString &name) { return dm.GetConfigValue(name, "<none>"); }
    // The shown row of a currency: its columns' texts.
    QStringList row(const QString &code)
    {
        // Returns columns 1 to 3 of the first row whose column 0 equals the code, or an empty list
        // when no row has it.
        for (int r = 0; r < dialog->grdRates->rowCount(); ++r)
            if (dialog->grdRates->item(r, 0)->text() == code)
                return {dialog->grdRates->item(r, 1)->text(), dialog->grdRates->item(r, 2)->text(),
                        dialog->grdRates->item(r, 3)->text()};
        return {};
    }
    // Counts stored configuration values whose key name begins with currency_rate, whatever the
    // currency or side.
    int rateKeys() { return count("select count(*) from APP_CONFIG c join APP_CONFIG_KEYS k on k.KEY_ID = c.KEY_ID "
                                  "where k.NAME starting with 'currency_rate'"); }

    FixedClock clock{QDateTime(QDate(2026, 1, 2), QTime(9, 0))};
    TMessageRecorder messages;
    std::unique_ptr<TestRatesImport> dialog;
};

TEST_F(RatesImportTest, LoadShowsTheRatesOfTheDateAndYesWritesThem)
{
    EXPECT_EQ(dialog->windowTitle(), "Курсове от ЕЦБ");
    EXPECT_EQ(dialog->eDate->Date(), QDate(2026, 1, 2));  // today
    // Nothing is loaded yet, so OK is disabled.
    EXPECT_FALSE(dialog->btnOk->isEnabled());
    dialog->answer = Fixture("ecb_history.xml");
    // The click runs the overridden prompt, which returns answer instead of opening a file
    // chooser.
    dialog->btnFile->click();
    EXPECT_EQ(dialog->eFile->text(), Fixture("ecb_history.xml"));

    // There is one case per side of 1 January 2026. Each gives the rate column's header, the
    // expected USD row, the national currency that must have no row, and the keys and values that
    // OK must store. The expected USD rates match 1 / 1.083 ≈ 0.92336 and 1.95583 / 1.04 ≈
    // 1.88061.
    const struct
    {
        QDate date;
        const char *caption;
        QStringList usd, nationalGone;
        const char *usdKey, *usdStored, *fixedKey, *fixedStored, *side;
    } cases[] = {
        {QDate(2026, 1, 2), "евро за 1 единица", {"Щатски долар", "1.083", "0.92336"}, {"EUR"},
         "currency_rate3_EUR", "0.92336", "currency_rate1_EUR", "0.51129", "с дата от 01.01.2026 нататък"},
        {QDate(2025, 12, 31), "лева за 1 единица", {"Щатски долар", "1.04", "1.88061"}, {"BGN"},
         "currency_rate3", "1.88061", "currency_rate2", "1.95583", "с дата преди 01.01.2026"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        dialog->eDate->SetDate(c.date);
        messages.Clear();
        // On failure, the recorded messages are printed with the assertion.
        ASSERT_TRUE(dialog->LoadRates()) << messages.Texts().join("|").toStdString();
        EXPECT_EQ(messages.Count(), 0);
        EXPECT_EQ(dialog->grdRates->horizontalHeaderItem(3)->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(row("USD"), c.usd);
        EXPECT_EQ(row("CHF").value(2), "няма курс");
        EXPECT_TRUE(row(c.nationalGone.first()).isEmpty());
        EXPECT_TRUE(dialog->btnOk->isEnabled());
        // Loading alone stores nothing.
        EXPECT_EQ(key(c.usdKey), "<none>");

        // The answer is set before the click, so the confirmation is answered without a user.
        messages.Answer(mrYes);
        dialog->btnOk->click();
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.Last().Type, mtConfirmation);
        EXPECT_TRUE(messages.Last().Text.contains(c.date.toString("dd.MM.yyyy"))) << messages.Last().Text.toStdString();
        EXPECT_TRUE(messages.Last().Text.contains(QString::fromUtf8(c.side))) << messages.Last().Text.toStdString();
        EXPECT_EQ(key(c.usdKey), c.usdStored);
        EXPECT_EQ(key(c.fixedKey), c.fixedStored);
        EXPECT_EQ(dialog->ModalResult(), mrOk);
        // Clears the modal result, so the next case's mrOk check reflects its own click.
        dialog->setResult(0);
    }
    EXPECT_EQ(rateKeys(), 6);  // USD, GBP and the fixed currency on each side; nothing for the rest
}

TEST_F(RatesImportTest, NoAtTheConfirmationWritesNothing)
{
    dialog->eFile->setText(Fixture("ecb_history.csv"));
    ASSERT_TRUE(dialog->LoadRates());
    messages.Answer(mrNo);
    dialog->btnOk->click();
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_EQ(rateKeys(), 0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->btnOk->isEnabled());  // the user may still say Yes
}

// Each case first loads good rates, then tries one bad input. Every refusal must show exactly one
// error, clear the grid, disable OK and store nothing.
TEST_F(RatesImportTest, RefusalsShowTheirMessageAndWriteNothing)
{
    // The third case asks for 1 January 2026, which the file lacks, so the nearest dates on either
    // side are named. The fourth file holds a single day only.
    const struct
    {
        const char *file;
        QDate date;
        const char *message;
    } cases[] = {
        {"ecb_damaged.xml", QDate(2026, 1, 2), "повреден"},
        {"ecb_damaged.csv", QDate(2026, 1, 2), "повреден"},
        {"ecb_history.csv", QDate(2026, 1, 1), "Най-близките дати във файла: 31.12.2025, 02.01.2026."},
        {"ecb_daily_2025-12-31.csv", QDate(2026, 1, 2), "само за 31.12.2025"},
        {"no_such_file.csv", QDate(2026, 1, 2), "не може да бъде отворен"},
        {"", QDate(2026, 1, 2), "Изберете файла"},
        {"ecb_history.csv", QDate(), "Изберете датата"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // Rates of another date shown first: a refusal clears them.
        dialog->eFile->setText(Fixture("ecb_history.csv"));
        dialog->eDate->SetDate(QDate(2026, 1, 2));
        ASSERT_TRUE(dialog->LoadRates());
        // An empty name in the table means an empty file field, not the data folder itself.
        dialog->eFile->setText(*c.file ? Fixture(c.file) : QString());
        dialog->eDate->SetDate(c.date);
        messages.Clear();
        EXPECT_FALSE(dialog->LoadRates());
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.Last().Type, mtError);
        EXPECT_TRUE(messages.Last().Text.contains(QString::fromUtf8(c.message))) << messages.Last().Text.toStdString();
        EXPECT_EQ(dialog->grdRates->rowCount(), 0);
        EXPECT_FALSE(dialog->btnOk->isEnabled());
        dialog->btnOk->click();  // a disabled button does nothing
        EXPECT_EQ(messages.Count(), 1);
    }
    EXPECT_EQ(rateKeys(), 0);
}

TEST_F(RatesImportTest, AnotherDateClearsWhatWasShown)
{
    dialog->eFile->setText(Fixture("ecb_history.xml"));
    ASSERT_TRUE(dialog->LoadRates());
    // Only the text is typed, with no load, yet the shown rates are already dropped.
    dialog->eDate->LineEdit()->setText("31.12.2025");  // typed, not yet loaded
    EXPECT_FALSE(dialog->Shown());
    EXPECT_FALSE(dialog->btnOk->isEnabled());
    EXPECT_EQ(dialog->grdRates->rowCount(), 0);
    ASSERT_TRUE(dialog->LoadRates());
    // Shown() is empty after a date change and carries the loaded date after LoadRates.
    EXPECT_EQ(dialog->Shown()->Date, QDate(2025, 12, 31));
}

TEST_F(RatesImportTest, AFileIsReadOnceForItsDatesAndAgainWhenItChanged)
{
    QTemporaryDir dir;
    // A copy in a temporary folder, so the data file in the source tree is never changed.
    const QString path = dir.filePath("eurofxref-hist.csv");
    ASSERT_TRUE(QFile::copy(Fixture("ecb_history.csv"), path));
    dialog->eFile->setText(path);
    ASSERT_TRUE(dialog->LoadRates());
    // Damaged on disk behind the dialog's back, its time kept: the dates
    // already read are still offered.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The old modification time is kept, to be put back after the content is replaced.
    const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
    ASSERT_TRUE(file.resize(0));
    // A non-number in the USD column makes the file refused once it is read again.
    file.write("Date,USD,\n2025-12-31,abc,\n");
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    dialog->eDate->SetDate(QDate(2025, 12, 31));
    // The file's time is unchanged, so it is not read again, and 31.12.2025 is offered from what
    // was read before.
    ASSERT_TRUE(dialog->LoadRates()) << messages.Texts().join("|").toStdString();
    EXPECT_EQ(row("USD").value(2), "1.88061");
    // A new time: read again, and refused.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Moving the time on by 60 seconds makes the dialog read the file again, and the damaged
    // content is then refused.
    ASSERT_TRUE(file.setFileTime(modified.addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_FALSE(dialog->LoadRates());
    EXPECT_TRUE(messages.Last().Text.contains("(„abc“) не е положително число")) << messages.Last().Text.toStdString();
}

}  // namespace
