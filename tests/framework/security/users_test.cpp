// Log-in, elevation and passwords of the data module.

#include "users_fixture.h"

#include "db/statement.h"
#include "framework/data/rights.h"
#include "framework/data/users_password.h"
#include "framework/text/clock.h"

#include <QCoreApplication>

namespace {

using securitytest::LoginAnswer;
using securitytest::UsersTest;
using namespace users;

// --- The stored form of a password (no database) ---

TEST(PasswordForm, HashFitsTheColumnAndMatchesOnlyItsPassword)
{
    // EncodePassword gives a string of exactly PasswordLength characters that starts with '$',
    // which is the form IsPasswordHash recognizes.
    const QString hash = EncodePassword(QStringLiteral("Таен'Pass1"));
    EXPECT_EQ(hash.size(), PasswordLength);
    EXPECT_TRUE(hash.startsWith(QLatin1Char('$')));
    EXPECT_TRUE(IsPasswordHash(hash));
    EXPECT_NE(EncodePassword(QStringLiteral("Таен'Pass1")), hash) << "every encoding draws a new salt";

    struct Case {
        const char *typed;
        const char *stored;  // "#" stands for the hash above
        bool matches;
    };
    // The stored value is one of three kinds: a hash, empty, or clear text. An empty stored value
    // matches only empty typed text, and a clear-text value is compared as it is,
    // case-sensitively.
    const Case cases[] = {
        {"Таен'Pass1", "#", true},
        {"таен'pass1", "#", false},   // case-sensitive
        {"Таен'Pass", "#", false},
        {"", "#", false},
        {"", "", true},               // no password
        {"x", "", false},
        {"hwolbin", "hwolbin", true}, // clear text of an older database
        {"Hwolbin", "hwolbin", false},
        {"", "hwolbin", false},
    };
    for (const Case &c : cases) {
        const QString stored = QString::fromUtf8(c.stored) == QLatin1String("#") ? hash : QString::fromUtf8(c.stored);
        EXPECT_EQ(PasswordMatches(QString::fromUtf8(c.typed), stored), c.matches) << c.typed << " / " << c.stored;
    }
    // An empty password encodes to an empty string, not a hash, which is what the empty-stored
    // case above matches.
    EXPECT_EQ(EncodePassword(QString()), QString());
    // NeedsRehash is true only for a non-empty clear-text value; a hash and an empty value are
    // left as they are.
    EXPECT_FALSE(NeedsRehash(hash));
    EXPECT_FALSE(NeedsRehash(QString()));
    EXPECT_TRUE(NeedsRehash(QStringLiteral("hwolbin")));
    // A clear-text value of the length of a hash but not of its form.
    EXPECT_FALSE(IsPasswordHash(QStringLiteral("$abc'defghijklmnopqr")));
}

TEST(PasswordForm, DerivationMatchesPublishedVectors)
{
    // Digests are turned into lowercase hex text to compare against the expected vectors.
    const auto hex = [](const QByteArray &b) { return b.toHex().toStdString(); };
    EXPECT_EQ(hex(Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 1000 bytes span several 64-byte SHA-256 blocks, so this exercises the block loop and the
    // padding of a partial final block.
    EXPECT_EQ(hex(Sha256(QByteArray(1000, 'a'))), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
    // A key longer than the block is hashed first.
    EXPECT_EQ(hex(HmacSha256(QByteArray(100, 'k'), "msg")),
              "bd56a1782c2830e8abc6ed866a57a1230661e650b84c62f7ee3accc5fa5af491");
    // RFC 7914, section 11 (two blocks of output).
    EXPECT_EQ(hex(Pbkdf2Sha256("passwd", "salt", 1, 64)),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    // A large iteration count together with 64 bytes of output checks both the iteration loop and
    // the joining of two output blocks.
    EXPECT_EQ(hex(Pbkdf2Sha256("Password", "NaCl", 80000, 64)),
              "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
              "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
    // The stored form: the salt, then the digest of the UTF-8 password.
    EXPECT_EQ(EncodePasswordWithSalt(QStringLiteral("Таен"), QStringLiteral("AbCdEfGh")),
              QStringLiteral("$AbCdEfGh1LQpnlY1UN8"));
}

TEST(PasswordForm, ChangePassOkButton)
{
    // OK is enabled only when the new password and its repetition match case-sensitively; when the
    // first flag is set, the old password must also be non-empty.
    EXPECT_TRUE(ChangePassOkEnabled(false, QString(), QStringLiteral("a"), QStringLiteral("a")));
    EXPECT_TRUE(ChangePassOkEnabled(true, QStringLiteral("o"), QStringLiteral("a"), QStringLiteral("a")));
    EXPECT_FALSE(ChangePassOkEnabled(true, QString(), QStringLiteral("a"), QStringLiteral("a")));
    EXPECT_FALSE(ChangePassOkEnabled(false, QString(), QStringLiteral("a"), QStringLiteral("A")));
}

// --- CheckLogin ---

TEST_F(UsersTest, ApostrophesAreRemovedFromTypedLoginAndPassword)
{
    // The stored login has no apostrophe and the password is stored hashed; CheckLogin strips
    // apostrophes from both typed values before comparing, so the apostrophe-laden input below
    // still matches.
    addUser(5, QStringLiteral("OBrien"), EncodePassword(QStringLiteral("itsme")), UserTypeUser,
            QStringLiteral("Патрик"));
    EXPECT_TRUE(dm->CheckLogin(QStringLiteral("O'Brien"), QStringLiteral("it's'me")));
    EXPECT_EQ(dm->CurrentUserId, 5);
    EXPECT_EQ(dm->CurrentUserName, QStringLiteral("Патрик"));
    EXPECT_FALSE(dm->IsAdmin);

    // Both the password and the login are compared case-sensitively.
    EXPECT_FALSE(dm->CheckLogin(QStringLiteral("OBrien"), QStringLiteral("ItsMe")));
    EXPECT_FALSE(dm->CheckLogin(QStringLiteral("obrien"), QStringLiteral("itsme")));
    // The maintenance row never logs in, not even with its empty login and password.
    EXPECT_FALSE(dm->CheckLogin(QString(), QString()));
    // A login Windows-1251 cannot hold matches nobody (and is not an error).
    EXPECT_FALSE(dm->CheckLogin(QStringLiteral("O\u0151Brien"), QStringLiteral("itsme")));

    // The administrator row, ID 1, is stored in clear text by the fixture and still logs in, with
    // IsAdmin set.
    EXPECT_TRUE(dm->CheckLogin(QStringLiteral("admin"), QStringLiteral("hwolbin")));
    EXPECT_EQ(dm->CurrentUserId, 1);
    EXPECT_TRUE(dm->IsAdmin);
}

TEST_F(UsersTest, HostileLoginsAndPasswordsLogNobodyInAndAreNoError)
{
    // The texts cover quotes, comment marks, LIKE wildcards, a backslash, line ends, an embedded
    // null, 21 characters, 10000 characters, a character outside the BMP and Greek letters. Each
    // is tried as login, as password and as both.
    const QString texts[] = {
        QStringLiteral("' or '1'='1"), QStringLiteral("admin' --"), QStringLiteral("admin\"; delete from USERS; --"),
        QStringLiteral("%"), QStringLiteral("_dmin"), QStringLiteral("adm\\in"), QStringLiteral("admin\r\n"),
        QStringLiteral("adm") + QChar(u'\0') + QStringLiteral("in"), QString(21, QChar(u'a')),
        QStringLiteral("a").repeated(10000), QStringLiteral("admin🚚"), QStringLiteral("Αθήνα"),
    };
    for (const QString &t : texts) {
        // The trace is cut to 40 characters so the 10000-character entry does not flood the
        // output.
        SCOPED_TRACE(t.left(40).toStdString());
        EXPECT_FALSE(dm->CheckLogin(t, t));
        EXPECT_FALSE(dm->CheckLogin(t, QStringLiteral("hwolbin")));
        EXPECT_FALSE(dm->CheckLogin(QStringLiteral("admin"), t));
        EXPECT_EQ(dm->CurrentUserId, 0);
    }
    EXPECT_EQ(storedPass(1), QStringLiteral("hwolbin"));
    EXPECT_GE(tdb.value(QStringLiteral("select count(*) from USERS")).toInt(), 2);
}

TEST_F(UsersTest, ClearTextPasswordLogsInOnceAndIsThenStoredHashed)
{
    ASSERT_EQ(storedPass(1), QStringLiteral("hwolbin"));
    EXPECT_FALSE(dm->CheckLogin(QStringLiteral("admin"), QStringLiteral("wrong")));
    EXPECT_EQ(storedPass(1), QStringLiteral("hwolbin")) << "a failed log-in changes nothing";

    ASSERT_TRUE(dm->CheckLogin(QStringLiteral("admin"), QStringLiteral("hwolbin")));
    // Committed at once: another station sees the hash.
    const QString stored = tdb.value(QStringLiteral("select PASS from USERS where ID = 1")).toString();
    // The successful log-in replaced the clear text with a hash. Reading it through tdb's own
    // query, not the data module, shows that the change was committed.
    EXPECT_TRUE(IsPasswordHash(stored)) << stored.toStdString();
    EXPECT_TRUE(PasswordMatches(QStringLiteral("hwolbin"), stored));

    EXPECT_TRUE(dm->CheckLogin(QStringLiteral("admin"), QStringLiteral("hwolbin")));
    EXPECT_EQ(storedPass(1), stored) << "a hashed password is not written again";
    // Typing the stored hash fails because the typed text is digested before comparison, never
    // compared with the hash as text.
    EXPECT_FALSE(dm->CheckLogin(QStringLiteral("admin"), stored)) << "the stored form is not a password";
}

TEST_F(UsersTest, GetUserInfoGivesTheFieldsAsTexts)
{
    const TUserInfo admin = dm->GetUserInfo(1);
    EXPECT_TRUE(admin.Found);
    EXPECT_EQ(admin.Name, QStringLiteral("Администратор"));
    EXPECT_EQ(admin.Login, QStringLiteral("admin"));
    // The user type comes back as text, "1" for the administrator.
    EXPECT_EQ(admin.UserType, QStringLiteral("1"));
    // An ID with no row gives Found false and empty fields, not an error.
    const TUserInfo none = dm->GetUserInfo(77);
    EXPECT_FALSE(none.Found);
    EXPECT_TRUE(none.Name.isEmpty() && none.UserType.isEmpty() && none.Pass.isEmpty());
}

// --- Login ---

TEST_F(UsersTest, UserWithoutItemOneEndsAfterTheLogIn)
{
    // The new user lacks EnterProgramItem, so Login returns false even though the credentials were
    // accepted and CurrentUserId is already 5.
    addUser(5, QStringLiteral("ivan"), EncodePassword(QStringLiteral("pw")), UserTypeUser);
    loginAnswers.push_back(LoginAnswer{QStringLiteral("ivan"), QStringLiteral("pw")});
    EXPECT_FALSE(dm->Login());
    EXPECT_EQ(loginPrompts, 1) << "the log-in itself succeeded: no second dialog";
    EXPECT_EQ(dm->CurrentUserId, 5);

    grant(5, rights::EnterProgramItem);
    loginAnswers.push_back(LoginAnswer{QStringLiteral("ivan"), QStringLiteral("pw")});
    EXPECT_TRUE(dm->Login());
}

TEST_F(UsersTest, ThreeFailedAttemptsEndTheLogInAndTheLastLoginIsRemembered)
{
    settings.WriteString(QStringLiteral("lastLogin"), QStringLiteral("petar"));
    // Four answers are queued but only three are asked for; the fourth, correct one is never
    // reached, so Login fails after three attempts.
    loginAnswers.push_back(LoginAnswer{QStringLiteral("admin"), QStringLiteral("bad")});
    loginAnswers.push_back(std::nullopt);  // Cancel counts as an attempt
    loginAnswers.push_back(LoginAnswer{QStringLiteral("nobody"), QStringLiteral("hwolbin")});
    loginAnswers.push_back(LoginAnswer{QStringLiteral("admin"), QStringLiteral("hwolbin")});
    EXPECT_FALSE(dm->Login());
    EXPECT_EQ(loginPrompts, 3);
    EXPECT_EQ(dm->CurrentUserId, 0);
    // Each dialog starts with the login typed last, also after a failure.
    EXPECT_EQ(shownLogins, (QStringList{QStringLiteral("petar"), QStringLiteral("admin"), QStringLiteral("admin")}));
    EXPECT_EQ(settings.ReadString(QStringLiteral("lastLogin"), QString()), QStringLiteral("nobody"));

    // Clearing the answers does not reset loginPrompts, so two more dialogs bring it from 3 to 5.
    loginAnswers.clear();
    loginAnswers.push_back(LoginAnswer{QStringLiteral("nobody"), QStringLiteral("x")});
    loginAnswers.push_back(LoginAnswer{QStringLiteral("admin"), QStringLiteral("hwolbin")});
    EXPECT_TRUE(dm->Login()) << "an administrator needs no item 1";
    EXPECT_EQ(loginPrompts, 5);
}

TEST_F(UsersTest, ZoneModeAsksNothingUnlessEnteringIsAProtectedZone)
{
    // With UserBasedRights off, Login opens no login dialog; it asks only the maintenance
    // password, and only when the zone user holds EnterProgramItem.
    dm->UserBasedRights = false;
    tdb.exec(QStringLiteral("update USERS set PASS = 'maint' where ID = -1"));
    EXPECT_TRUE(dm->Login());
    EXPECT_EQ(loginPrompts + passwordPrompts, 0);

    grant(rights::ZoneUserId, rights::EnterProgramItem);
    // Two wrong answers and a Cancel use up three password prompts, and no login dialog is shown.
    passwordAnswers = {QStringLiteral("x"), std::nullopt, QStringLiteral("y")};
    EXPECT_FALSE(dm->Login());
    EXPECT_EQ(passwordPrompts, 3);
    EXPECT_EQ(loginPrompts, 0);

    passwordAnswers = {QStringLiteral("maint")};
    // The correct maintenance password lets Login pass and elevates, while CurrentUserId stays 0.
    EXPECT_TRUE(dm->Login());
    EXPECT_TRUE(dm->IsElevated());
    EXPECT_EQ(dm->CurrentUserId, 0);
}

// --- Elevation ---

TEST_F(UsersTest, EmptyMaintenancePasswordPassesOnlyWhenItIsTheOnlyOne)
{
    // With the fixture's single maintenance row and its empty password, AskElevation passes
    // without a prompt.
    EXPECT_TRUE(dm->AskElevation());
    EXPECT_EQ(passwordPrompts, 0);
    EXPECT_FALSE(dm->IsElevated()) << "passing without a password does not elevate";

    // A second maintenance row with an empty password makes an empty password no longer enough, so
    // the prompt appears and fails after three tries.
    addUser(-2, QStringLiteral("m2"), QString(), UserTypeMaintenance);
    passwordAnswers = {QStringLiteral("wrong")};
    EXPECT_FALSE(dm->AskElevation());
    EXPECT_EQ(passwordPrompts, 3);

    // The administrator's password is also accepted for elevation, and the match rewrites its
    // clear-text row as a hash.
    passwordAnswers = {QStringLiteral("hwol'bin")};  // apostrophes removed
    EXPECT_TRUE(dm->AskElevation());
    EXPECT_TRUE(dm->IsElevated());
    EXPECT_TRUE(IsPasswordHash(storedPass(1))) << "the clear-text password was rewritten";
    const int prompts = passwordPrompts;
    EXPECT_TRUE(dm->AskElevation());
    EXPECT_EQ(passwordPrompts, prompts) << "no prompt while elevated";
}

TEST_F(UsersTest, ElevationEndsAfterTenMinutesByTicksAndByTheClock)
{
    const QDateTime start(QDate(2024, 3, 1), QTime(9, 0));
    // Clock stays fixed at start until Clock::setFixed moves it below.
    FixedClock clock(start);

    // By the ticks of the timer, with the clock standing still.
    ASSERT_TRUE(dm->CheckElevationPassword(QStringLiteral("hwolbin")));
    EXPECT_TRUE(dm->FunctionAuthTimer.isActive());
    // The timer ticks once a second, so 600 ticks make the ten minutes.
    EXPECT_EQ(dm->FunctionAuthTimer.interval(), 1000);
    for (int i = 0; i < 599; ++i)
        dm->ElevationTick();
    EXPECT_TRUE(dm->IsElevated());
    dm->ElevationTick();
    EXPECT_FALSE(dm->IsElevated());
    EXPECT_FALSE(dm->FunctionAuthTimer.isActive());

    // By the clock, when the ticks fell behind (a busy program).
    ASSERT_TRUE(dm->CheckElevationPassword(QStringLiteral("hwolbin")));
    // A new elevation resets the tick count to zero.
    EXPECT_EQ(dm->ElevationTickCount(), 0);
    // Only one tick is counted, yet at 600 seconds by the clock IsElevated reports false and the
    // timer has stopped, so the clock ends an elevation whose ticks fell behind.
    dm->ElevationTick();
    Clock::setFixed(start.addSecs(599));
    EXPECT_TRUE(dm->IsElevated());
    Clock::setFixed(start.addSecs(600));
    EXPECT_FALSE(dm->IsElevated());
    EXPECT_FALSE(dm->FunctionAuthTimer.isActive());

    // EndElevation at once.
    ASSERT_TRUE(dm->CheckElevationPassword(QStringLiteral("hwolbin")));
    dm->EndElevation();
    EXPECT_FALSE(dm->IsElevated());
    // After EndElevation, a wrong password neither passes nor elevates again.
    EXPECT_FALSE(dm->CheckElevationPassword(QStringLiteral("nope")));
    EXPECT_FALSE(dm->IsElevated());
}

// --- Changing and resetting passwords ---

TEST_F(UsersTest, AdministratorPasswordServesAsTheOldPassword)
{
    addUser(5, QStringLiteral("ivan"), EncodePassword(QStringLiteral("old")), UserTypeUser);
    // Logging in as user 5 first makes ChangePassword act on that user.
    ASSERT_TRUE(dm->CheckLogin(QStringLiteral("ivan"), QStringLiteral("old")));

    // The administrator's password stands in for the old one. Apostrophes are stripped from the
    // new password before hashing, so "new1" matches the stored hash and "new'1" still logs in.
    changeAnswer = TChangePassInput{QStringLiteral("hwolbin"), QStringLiteral("new'1"), QStringLiteral("new'1")};
    dm->ChangePassword();
    // The old-password field was enabled because the user has a password.
    EXPECT_TRUE(lastOldPassEnabled);
    EXPECT_EQ(systemMessages, QStringList{PasswordChangedText});
    EXPECT_TRUE(PasswordMatches(QStringLiteral("new1"), storedPass(5)));
    EXPECT_TRUE(dm->CheckLogin(QStringLiteral("ivan"), QStringLiteral("new'1")));

    // A wrong old password, or a repetition that differs: refused, nothing changed.
    const QString before = storedPass(5);
    // Both inputs throw EPasswordNotChanged, and the stored password stays as it was.
    for (const TChangePassInput &input :
         {TChangePassInput{QStringLiteral("bad"), QStringLiteral("x"), QStringLiteral("x")},
          TChangePassInput{QStringLiteral("new1"), QStringLiteral("x"), QStringLiteral("X")}}) {
        changeAnswer = input;
        EXPECT_THROW(dm->ChangePassword(), EPasswordNotChanged);
    }
    EXPECT_EQ(storedPass(5), before);

    // Cancel: nothing at all.
    changeAnswer.reset();
    dm->ChangePassword();
    EXPECT_EQ(storedPass(5), before);
    EXPECT_EQ(systemMessages.size(), 1);
}

TEST_F(UsersTest, MaintenancePasswordHasNoAdministratorAlternative)
{
    // Empty: nothing to type as the old one.
    changeAnswer = TChangePassInput{QString(), QStringLiteral("m1"), QStringLiteral("m1")};
    // With the maintenance password empty, the old-password field is disabled and nothing needs to
    // be typed there.
    dm->ChangeMaintenancePassword();
    EXPECT_FALSE(lastOldPassEnabled);
    EXPECT_TRUE(PasswordMatches(QStringLiteral("m1"), storedPass(-1)));

    // Now that the maintenance password is set, the old-password field is enabled and the
    // administrator's password is refused as the old one.
    changeAnswer = TChangePassInput{QStringLiteral("hwolbin"), QStringLiteral("m2"), QStringLiteral("m2")};
    EXPECT_THROW(dm->ChangeMaintenancePassword(), EPasswordNotChanged);
    EXPECT_TRUE(lastOldPassEnabled);
    changeAnswer = TChangePassInput{QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m2")};
    dm->ChangeMaintenancePassword();
    EXPECT_TRUE(PasswordMatches(QStringLiteral("m2"), storedPass(-1)));
}

TEST_F(UsersTest, NobodyLoggedInHasNoPasswordToChange)
{
    changeAnswer = TChangePassInput{QString(), QStringLiteral("n"), QStringLiteral("n")};
    // With nobody logged in, ChangePassword throws before showing any dialog or message.
    EXPECT_THROW(dm->ChangePassword(), EPasswordNotChanged);
    EXPECT_EQ(changePrompts, 0);
    EXPECT_TRUE(systemMessages.isEmpty());
}

TEST_F(UsersTest, ResetPasswordsInZoneModeChangesOnlyTheMaintenancePassword)
{
    dm->UserBasedRights = false;
    dm->ResetPasswords();
    // In zone mode the administrator row keeps its clear-text value, and the maintenance row gets
    // the hash of DefaultMaintenancePassword.
    EXPECT_EQ(tdb.value(QStringLiteral("select PASS from USERS where ID = 1")).toString(), QStringLiteral("hwolbin"));
    const QString maintenance = tdb.value(QStringLiteral("select PASS from USERS where ID = -1")).toString();
    EXPECT_TRUE(PasswordMatches(DefaultMaintenancePassword, maintenance));

    addUser(5, QStringLiteral("ivan"), EncodePassword(QStringLiteral("forgotten")), UserTypeUser);
    // CurrentUserId is set directly, without a log-in; the next reset gives that user the hash of
    // DefaultUserPassword.
    dm->CurrentUserId = 5;
    dm->ResetPasswords();
    EXPECT_TRUE(PasswordMatches(DefaultUserPassword, storedPass(5)));
}

// --- Every typed value is bound ---

TEST_F(UsersTest, NoStatementCarriesATypedValueInItsText)
{
    // Every typed value here carries "Mark", so any statement text containing it shows a value
    // written into SQL instead of bound. The password is stored in clear text so that the log-in
    // compares it directly.
    addUser(5, QStringLiteral("LogMark"), QStringLiteral("PasMark"), UserTypeUser);
    addUser(-2, QStringLiteral("m2"), QString(), UserTypeMaintenance);
    QStringList texts;
    // Each prepared SQL text is recorded. Restore puts the previous observer back in its
    // destructor, so this also happens when an ASSERT leaves the test early.
    db::PrepareObserver previous = db::setPrepareObserver([&](const QString &sql) { texts << sql; });
    struct Restore {
        db::PrepareObserver previous;
        ~Restore() { db::setPrepareObserver(std::move(previous)); }
    } restore{std::move(previous)};

    const QString login = QStringLiteral("Lo'gMark");
    const QString pass = QStringLiteral("Pa'sMark");
    EXPECT_TRUE(dm->CheckLogin(login, pass));
    EXPECT_FALSE(dm->CheckLogin(login, QStringLiteral("BadMark")));
    changeAnswer = TChangePassInput{pass, QStringLiteral("NewMark"), QStringLiteral("NewMark")};
    dm->ChangePassword();
    passwordAnswers = {QStringLiteral("ElevMark")};
    EXPECT_FALSE(dm->AskElevation());
    TUserEditValues values{UserTypeUser, QStringLiteral("NameMark"), QString(), QStringLiteral("LogMark"),
                           QStringLiteral("p"), QStringLiteral("p")};
    // Login "LogMark" already belongs to user 5, and key 9 is another user, so the check fails
    // after looking up the typed login.
    EXPECT_FALSE(CheckUserValues(*dm, values, 9).Ok());

    ASSERT_FALSE(texts.isEmpty());
    // No recorded statement may contain a marker or the administrator's stored clear-text
    // password.
    for (const QString &sql : texts) {
        for (const char *mark : {"Mark", "hwolbin"})
            EXPECT_FALSE(sql.contains(QLatin1String(mark))) << sql.toStdString();
    }
}

// --- The checks of the user editor ---

TEST_F(UsersTest, UserEditorChecksInOrder)
{
    addUser(5, QStringLiteral("ivan"), QStringLiteral("x"), UserTypeUser);
    struct Case {
        TUserEditValues values;
        int key;
        TUserField field;
        const char *message;
    };
    const QString n = QStringLiteral("Иван");
    const QString p = QStringLiteral("pw");
    // Each case fills the fields that earlier checks need and breaks exactly one, so the checks
    // run in this order: type, name, login, duplicate login, password, repetition, equal
    // passwords. A blank name counts as empty, and apostrophes are stripped before the login and
    // password checks.
    const Case cases[] = {
        {{0, QString(), QString(), QString(), QString(), QString()}, 9, TUserField::UserType,
         "Моля, изберете \"Тип потребител\"!"},
        {{2, QStringLiteral(" "), QString(), QString(), QString(), QString()}, 9, TUserField::Name,
         "Моля, попълнете \"Име\"!"},
        {{2, n, QString(), QStringLiteral("'"), QString(), QString()}, 9, TUserField::Login,
         "Моля, попълнете \"Потребител\"!"},
        {{1, n, QString(), QStringLiteral("iv'an"), QString(), QString()}, 9, TUserField::Login,
         "Такъв потребител съществува!\r\nЗадайте друго потребителско име!"},
        {{2, n, QString(), QStringLiteral("petar"), QStringLiteral("'"), p}, 9, TUserField::Pass,
         "Моля, попълнете \"Парола\"!"},
        {{2, n, QString(), QStringLiteral("petar"), p, QString()}, 9, TUserField::RePass, "Моля, повторете паролата!"},
        {{2, n, QString(), QStringLiteral("petar"), p, QStringLiteral("PW")}, 9, TUserField::RePass,
         "Двете пароли трябвада бъдат еднакви!\r\nГолемите и малки букви са от значение!"},
        {{2, n, QString(), QStringLiteral("petar"), p, p}, 9, TUserField::None, ""},
        // The user's own login is no duplicate.
        {{2, n, QString(), QStringLiteral("ivan"), p, p}, 5, TUserField::None, ""},
    };
    for (const Case &c : cases) {
        const TUserCheck check = CheckUserValues(*dm, c.values, c.key);
        EXPECT_EQ(check.Field, c.field) << c.message;
        EXPECT_EQ(check.Message, QString::fromUtf8(c.message));
    }
    // A password text equal to the stored value is kept as it is; any other text is stored
    // encoded, with its apostrophes stripped.
    EXPECT_EQ(PasswordToStore(QStringLiteral("$stored"), QStringLiteral("$stored")), QStringLiteral("$stored"));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("ab"), PasswordToStore(QStringLiteral("a'b"), QStringLiteral("$x"))));
}

}  // namespace
