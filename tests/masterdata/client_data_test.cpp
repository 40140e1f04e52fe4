// The company's settings dialog against a real database, headless: the
// defaults, the checks of OK with their pages, storing all or nothing, the
// leave-checks of the VAT and picture fields, hostile typed text.

#include "masterdata_fixture.h"

#include "framework/forms/messagerecorder.h"
#include "framework/settings/settings.h"
#include "framework/text/win1251.h"
#include "framework/lists/date_edit.h"
#include "framework/text/clock.h"
#include "masterdata/client_data_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Tests the company settings dialog and its helper rules against a real database, without a user
// at the screen. ClampCommission and IsValidVatRate are checked on their own. The fixture writes
// two values into the settings store before the database fixture starts, then builds and shows one
// dialog per test and destroys it first on teardown. Tests drive the dialog through its fields and
// its OK and Cancel buttons, then compare configuration keys read back from the database with a
// snapshot taken beforehand. A message recorder catches every message the dialog raises, so its
// text and type can be checked.
TEST(CompanySettingsRules, CommissionAndVatTexts)
{
    // Each pair is the typed text and what ClampCommission returns. "150" is capped to "100",
    // empty text becomes "0", and decimals such as "12.5" pass unchanged.
    const struct
    {
        const char *text, *stored;
    } commissions[] = {{"150", "100"}, {"", "0"}, {"26", "26"}, {"12.5", "12.5"}, {"0", "0"}, {"100", "100"}};
    for (const auto &c : commissions)
        EXPECT_EQ(ClampCommission(QString::fromUtf8(c.text)), QString::fromUtf8(c.stored)) << c.text;
    for (const char *vat : {"20", "20.5", "0.2", "9"})
        EXPECT_TRUE(IsValidVatRate(QString::fromLatin1(vat))) << vat;
    // Refused: empty text, two points, a lone point, eleven digits and a trailing percent sign.
    for (const char *vat : {"", "2.0.0", ".", "12345678901", "20%"})
        EXPECT_FALSE(IsValidVatRate(QString::fromLatin1(vat))) << vat;
}

class ClientDataTest : public MasterDataFixture
{
protected:
    void SetUp() override
    {
        // The settings store must exist and hold the company name and English city before the
        // dialog is built, because the dialog shows them.
        ASSERT_TRUE(dir.isValid());
        TXMLSettings &store = CreateAppSettings(dir.filePath("test.xdb"));
        store.WriteString("clientinfo\\company", "Карвонел ООД");
        store.WriteString("clientinfo\\city_en", "Sofia");
        MasterDataFixture::SetUp();
        dialog = std::make_unique<TfrmClientData>(nullptr, dm);
        dialog->show();
    }
    void TearDown() override
    {
        // The dialog is built on dm, so it goes before the database fixture is torn down. The
        // settings store, created first, is destroyed last.
        dialog.reset();
        MasterDataFixture::TearDown();
        DestroyAppSettings();
    }
    QString key(const char *name) { return dm.GetConfigValue(QLatin1String(name), "<none>"); }
    // Every key the dialog stores, as the database holds them now.
    QStringList keys()
    {
        QStringList out;
        // The order fixes the positions in the expected list of the OK test: post code, info, VAT,
        // phones, logo, confirmation title, English RFQ title, both commissions and the e-mail
        // flag.
        for (const char *k : {"COMPANY_POST_CODE", "COMPANY_INFO", "BG_VAT", "RFQ_PHONES", "LOGO_FILE", "CONF_TITLE",
                              "RFQ_TITLE_EN", "KARVONEL_COMMISION", "KARVONEL_COMMISION2", "DOC_ASK_TO_EMAIL"})
            out << key(k);
        return out;
    }

    // Holds the settings file and is removed with the fixture.
    QTemporaryDir dir;
    // Lets tests read the dialog's messages through Count, Last and Clear.
    TMessageRecorder messages;
    std::unique_ptr<TfrmClientData> dialog;
};

TEST_F(ClientDataTest, FreshDatabaseShowsTheDefaultsAndTheCompanyReadOnly)
{
    EXPECT_EQ(dialog->eCompany->text(), "Карвонел ООД");
    EXPECT_EQ(dialog->eCityEn->text(), "Sofia");
    EXPECT_TRUE(dialog->eCompany->isReadOnly());
    EXPECT_FALSE(dialog->ePostCode->isReadOnly());
    EXPECT_EQ(dialog->eConfTitle->text(), "Потвърждение №");
    EXPECT_EQ(dialog->eConfTitleEn->text(), "Confirmation No.");
    EXPECT_EQ(dialog->eRfqTitle->text(), "ЗАЯВКА-ДОГОВОР №");
    EXPECT_EQ(dialog->eRfqBeginEn->text(), "");
    EXPECT_TRUE(dialog->cbAskToEmail->isChecked());
    EXPECT_EQ(dialog->eCommission->text(), "26");
    EXPECT_EQ(dialog->eCommission2->text(), "30");
    EXPECT_EQ(dialog->pcSettings->count(), 3);
    // Commissions take digits only, the VAT rate digits and the point.
    dialog->eCommission->clear();
    // "1a.5" loses both the letter and the point, leaving "15". "2x0.5" loses only the x, leaving
    // "20.5".
    QTest::keyClicks(dialog->eCommission, "1a.5");
    EXPECT_EQ(dialog->eCommission->text(), "15");
    dialog->eVat->clear();
    QTest::keyClicks(dialog->eVat, "2x0.5");
    EXPECT_EQ(dialog->eVat->text(), "20.5");
}

TEST_F(ClientDataTest, OkChecksInOrderOnTheirPagesAndStoresAllOrNothing)
{
    // Snapshot taken before any OK, so each refused case can be shown to have changed no key.
    const QStringList before = keys();
    const struct
    {
        const char *postCode, *info, *vat;
        // The page shown before OK is pressed.
        int startPage;
        const char *message;  // null: stored
        // The page expected after OK. A failed check moves to the page holding the failing field.
        int page;
        const char *title;
    } cases[] = {
        {"", "инф.", "20", 2, "Полето \"Пощ. код\" трябва да бъде попълнено !", 0, "Информация за потребител"},
        {"1000", " ", "20", 1, "Полето \"Доп. инф.\" трябва да бъде попълнено !", 0, "Информация за потребител"},
        {"1000", "инф.", "", 0, "Полето \"ДДС ставка\" трябва да бъде попълнено!", 2, "Настройки"},
        {"1000", "инф.", "2.0.", 0, "Невалидна данъчна ставка !", 2, "Настройки"},
        {"1000", "инф.", "20", 1, nullptr, 1, "Настройки"},
    };
    // The checks run in order: post code, then info, then VAT. Info holding only a space counts as
    // empty. In the last case every check passes and the dialog stays on its starting page.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message ? c.message : "stored");
        dialog->ShowPage(TSettingsPage(c.startPage));
        dialog->ePostCode->setText(QString::fromUtf8(c.postCode));
        dialog->eInfo->setText(QString::fromUtf8(c.info));
        dialog->eVat->setText(QString::fromUtf8(c.vat));
        dialog->eConfTitle->setText("Потвърждение на O'Brien №");
        // These store as "100" and "0" through the same clamp tested above. The unchecked e-mail
        // flag stores as "0".
        dialog->eCommission->setText("150");
        dialog->eCommission2->setText("");
        dialog->cbAskToEmail->setChecked(false);
        messages.Clear();
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
        EXPECT_EQ(dialog->pcSettings->currentIndex(), c.page);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.title));
        if (c.message) {
            ASSERT_EQ(messages.Count(), 1);
            EXPECT_EQ(messages.Last().Text, QString::fromUtf8(c.message));
            EXPECT_EQ(messages.Last().Type, mtError);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(keys(), before);
        } else {
            EXPECT_EQ(messages.Count(), 0);
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->ModalResult(), mrOk);
            // The English RFQ title is stored with its default text although nothing was typed
            // there. Phones and logo are stored empty.
            EXPECT_EQ(keys(), QStringList({"1000", "инф.", "20", "", "", "Потвърждение на O'Brien №",
                                           "CONTRACT APPLICATION No.", "100", "0", "0"}));
        }
    }
}

TEST_F(ClientDataTest, NationalCurrencyOfTodayIsShownAndTheEndOfDualDisplayIsStoredFromTheChangeover)
{
    const struct
    {
        QDate today;
        const char *shown;
    } days[] = {{QDate(2025, 12, 31), "Национална валута днес: BGN (лева)"},
                {QDate(2026, 1, 1), "Национална валута днес: EUR (евро)"}};
    for (const auto &d : days) {
        // FixedClock fixes the current time while it lives, so the label depends only on the
        // chosen day. The day before the changeover shows BGN, and the changeover day shows EUR.
        FixedClock clock(QDateTime(d.today, QTime(12, 0)));
        TfrmClientData fresh(nullptr, dm);
        fresh.show();
        EXPECT_EQ(fresh.lblNationalToday->text(), QString::fromUtf8(d.shown));
        EXPECT_EQ(fresh.lblChangeover->text(), "Смяна: 01.01.2026 BGN → EUR, 1 EUR = 1.95583 BGN");
        EXPECT_EQ(fresh.eDualDisplayEnd->Date(), QDate(2026, 8, 8));  // nothing stored yet
    }

    // The required fields are filled so that only the date check can fail.
    dialog->ePostCode->setText("1000");
    dialog->eInfo->setText("инф.");
    dialog->eVat->setText("20");
    const struct
    {
        const char *typed;
        const char *message;  // null: stored
        const char *stored;
    } cases[] = {
        {"31.12.2025", "Краят на двойното показване в лева (31.12.2025) не може да бъде преди смяната на "
                       "националната валута (01.01.2026)!", "<none>"},
        {"", "Полето \"Двойно показване в лева до\" трябва да съдържа дата!", "<none>"},
        {"30.2.2026", "Полето \"Двойно показване в лева до\" трябва да съдържа дата!", "<none>"},
        {"01.01.2026", nullptr, "2026-01-01"},
        {"15.9.2026", nullptr, "2026-09-15"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        dialog->ShowPage(TSettingsPage::Company);
        // Resetting the result and showing again reopens the dialog after a stored OK has hidden
        // it.
        dialog->setResult(0);
        dialog->show();
        // Typing into the inner line edit tests how text is parsed. An impossible day is refused
        // with the same message as an empty field.
        dialog->eDualDisplayEnd->LineEdit()->setText(QString::fromUtf8(c.typed));
        messages.Clear();
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
        if (c.message) {
            ASSERT_EQ(messages.Count(), 1);
            EXPECT_EQ(messages.Last().Text, QString::fromUtf8(c.message));
            EXPECT_EQ(dialog->pcSettings->currentIndex(), int(TSettingsPage::Settings));
            EXPECT_TRUE(dialog->isVisible());
        } else {
            EXPECT_EQ(messages.Count(), 0);
            EXPECT_EQ(dialog->ModalResult(), mrOk);
        }
        // The key stays absent until the first accepted date. It is then stored as year-month-day.
        EXPECT_EQ(key(kDualDisplayEndKey), QString::fromUtf8(c.stored));
    }
    // The stored day is what the next dialog shows and what the rule reads.
    TfrmClientData again(nullptr, dm);
    again.show();
    EXPECT_EQ(again.eDualDisplayEnd->Date(), QDate(2026, 9, 15));
    // The day after the stored end no longer shows leva equivalents.
    EXPECT_FALSE(ShowsLevaEquivalent(QDate(2026, 9, 16), DualDisplayEndFromText(key(kDualDisplayEndKey))));
}

TEST_F(ClientDataTest, LeaveChecksWarnButCancelClosesWithoutThemAndStoresNothing)
{
    const QStringList before = keys();
    // A file field naming no file: warned, cleared and focused.
    dialog->ShowPage(TSettingsPage::Documents);
    dialog->eLogo->setText(dir.filePath("no-such-logo.jpg"));
    // Called directly, as the leave-check would run when focus leaves the logo field. The missing
    // file is warned about and the field is cleared.
    dialog->FileLeft(dialog->eLogo);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Text,
              "Въведеният файл не съществува!\r\nЗа да сте сигурни, че въвеждате правилно използвайте бутона (...)");
    EXPECT_EQ(messages.Last().Type, mtWarning);
    EXPECT_EQ(dialog->eLogo->text(), "");

    // An invalid VAT rate left for a commission field is told; left for
    // Cancel it is not.
    dialog->ShowPage(TSettingsPage::Settings);
    // The window must be active for focus changes to send focus events. processEvents then
    // delivers them.
    QApplication::setActiveWindow(dialog.get());
    dialog->eVat->setText("");
    dialog->eVat->setFocus();
    dialog->eCommission->setFocus();
    QCoreApplication::processEvents();
    // The count is 2 because the logo warning is still recorded; nothing cleared the recorder.
    ASSERT_EQ(messages.Count(), 2);
    EXPECT_EQ(messages.Last().Text, "Невалидна данъчна ставка !");

    dialog->eVat->setFocus();
    dialog->eVat->setText("");
    // Focus moves to Cancel before the click, so the VAT leave-check stays silent. The count stays
    // at 2 and no key changes.
    dialog->btnCancel->setFocus();
    QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.Count(), 2);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(keys(), before);
}

// Hostile typed text in every text field the dialog stores: each is stored
// and read back exactly, or refused with one Bulgarian message and no key
// changed (OK stores all or nothing); never a database error, never another
// key changed.
TEST_F(ClientDataTest, HostileTextInEveryStoredFieldIsKeptExactlyOrRefusedWithNothingStored)
{
    const struct
    {
        const char *key;
        // A pointer to the dialog's line edit member that the text is typed into.
        QLineEdit *TfrmClientData::*field;
        // The member of TCompanySettings that LoadCompanySettings fills for the same key.
        QString TCompanySettings::*loaded;
    } fields[] = {
        {"COMPANY_POST_CODE", &TfrmClientData::ePostCode, &TCompanySettings::PostCode},
        {"COMPANY_INFO", &TfrmClientData::eInfo, &TCompanySettings::Info},
        {"CONF_TITLE", &TfrmClientData::eConfTitle, &TCompanySettings::ConfTitle},
        {"CONF_TITLE_EN", &TfrmClientData::eConfTitleEn, &TCompanySettings::ConfTitleEn},
        {"CONF_BEGIN_TEXT", &TfrmClientData::eConfBegin, &TCompanySettings::ConfBegin},
        {"CONF_BEGIN_TEXT_EN", &TfrmClientData::eConfBeginEn, &TCompanySettings::ConfBeginEn},
        {"RFQ_TITLE", &TfrmClientData::eRfqTitle, &TCompanySettings::RfqTitle},
        {"RFQ_TITLE_EN", &TfrmClientData::eRfqTitleEn, &TCompanySettings::RfqTitleEn},
        {"RFQ_BEGIN_TEXT", &TfrmClientData::eRfqBegin, &TCompanySettings::RfqBegin},
        {"RFQ_BEGIN_TEXT_EN", &TfrmClientData::eRfqBeginEn, &TCompanySettings::RfqBeginEn},
        {"RFQ_PHONES", &TfrmClientData::eRfqPhones, &TCompanySettings::RfqPhones},
    };
    // Keys this test never types into. They must keep their baseline values in every case.
    const char *const others[] = {"BG_VAT", "LOGO_FILE", "LOGO2_FILE", "LOGO_FILE_EN", "LOGO2_FILE_EN",
                                  "KARVONEL_COMMISION", "KARVONEL_COMMISION2", "DOC_ASK_TO_EMAIL"};
    // Exact means stored and read back unchanged. TooLong means over 4000 characters. NotWin1251
    // means the text holds characters outside the Windows-1251 code page.
    enum Outcome { Exact, TooLong, NotWin1251 };
    const struct
    {
        const char *name;
        // In "10 000 characters", the 12-character phrase repeated 834 times gives 10008
        // characters, cut to 10000.
        QString text;
        Outcome outcome;
    } texts[] = {
        {"apostrophe", "L'Aquila d'Italia", Exact},
        {"double quote", "ЕТ \"Бор\" ООД", Exact},
        {"comment dashes", "a -- b /* c */", Exact},
        {"semicolon", "x'; delete from APP_CONFIG; --", Exact},
        {"percent and underscore", "100% _x_ %", Exact},
        {"backslash", "C:\\Temp\\new \\' \\\\", Exact},
        {"always true", "' or '1'='1", Exact},
        {"CR LF", "ред едно\r\nред две", Exact},
        {"NUL", QStringLiteral("преди") + QChar(u'\0') + QStringLiteral("след"), Exact},
        {"the column's length", QString(4000, QChar(u'ж')), Exact},
        {"one over the column", QString(4001, QChar(u'ж')), TooLong},
        {"10 000 characters", QStringLiteral("Дълъг текст ").repeated(834).left(10000), TooLong},
        {"emoji", "Камион 🚚", NotWin1251},
        {"Greek", "Αθήνα", NotWin1251},
    };
    // Every key the dialog stores, the text fields first in their order.
    const auto all = [&] {
        QStringList out;
        for (const auto &f : fields)
            out << key(f.key);
        for (const char *k : others)
            out << key(k);
        return out;
    };
    // Gives every text field a distinct valid value and a valid VAT rate. It shows the dialog
    // again, since a stored OK hides it.
    const auto fillValid = [&] {
        for (const auto &f : fields)
            (dialog.get()->*f.field)->setText(QStringLiteral("стойност ") + QLatin1String(f.key));
        dialog->eVat->setText("20");
        dialog->show();
    };
    // The first OK stores the valid fill, giving the baseline each Exact case differs from at one
    // position.
    fillValid();
    QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
    ASSERT_EQ(messages.Count(), 0);
    const QStringList baseline = all();

    for (const auto &t : texts) {
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            const auto &f = fields[i];
            SCOPED_TRACE(std::string(t.name) + " in " + f.key);
            // Refilling before each case keeps the previous case's text out of this one.
            fillValid();
            (dialog.get()->*f.field)->setText(t.text);
            ASSERT_EQ((dialog.get()->*f.field)->text(), t.text);
            const QStringList before = all();
            messages.Clear();
            QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
            if (t.outcome == Exact) {
                EXPECT_EQ(messages.Count(), 0) << (messages.Count() ? messages.Last().Text.toStdString() : "");
                EXPECT_FALSE(dialog->isVisible());
                QStringList expected = baseline;
                // Index i fits both fields and all(), because all() lists the text fields first in
                // the same order.
                expected[int(i)] = t.text;
                EXPECT_EQ(all(), expected);
                // Reading through LoadCompanySettings shows the load path returns the text
                // exactly, including NUL and CR LF.
                EXPECT_EQ(LoadCompanySettings(dm, nullptr).*f.loaded, t.text);
            } else {
                ASSERT_EQ(messages.Count(), 1);
                EXPECT_EQ(messages.Last().Type, mtError);
                EXPECT_EQ(messages.Last().Text,
                          t.outcome == NotWin1251
                              ? Win1251RefusalMessage(t.text)
                              : QStringLiteral("Текстът е твърде дълъг: допустими са най-много 4000 знака, "
                                               "а въведените са %1.")
                                    .arg(t.text.size()));
                EXPECT_TRUE(dialog->isVisible());
                EXPECT_EQ(all(), before);
            }
        }
    }
    // The company's data in the settings store is shown, never written.
    EXPECT_EQ(AppSettings().ReadString("clientinfo\\company", QString()), "Карвонел ООД");
    EXPECT_EQ(AppSettings().ReadString("clientinfo\\city_en", QString()), "Sofia");
}

}  // namespace
