/*
 * Runs the program on a private Xvfb display, started from a temporary copy of its program folder.
 * Every window action goes through an external tool started by RunTool: xdotool for search, focus,
 * keys and clicks, and import for screenshots. Closing a window instead uses SendCloseRequest on
 * the display name. Windows are found by polling for an exact title with no window manager
 * involved. Tests build an XServer and a ProgramFolder, check isRunning and isValid, then start a
 * Program holding references to both, so the Program must be destroyed first.
 */
#include "e2e/harness.h"

#include "e2e/x11_close.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>

#include <unistd.h>

namespace e2e {

namespace {

// xdotool matches titles with POSIX extended regular expressions.
QString exactTitlePattern(const QString &title)
{
    // Escapes every ERE metacharacter and anchors both ends, so the title matches only literally
    // and whole. For example, "Фактура [добавяне]" becomes "^Фактура \[добавяне\]$". Without the
    // escapes the brackets would form a character class, and without the anchors a longer title
    // containing it would match.
    static const QString special = QStringLiteral(".[]{}()\\*+?^$|");
    QString out = QStringLiteral("^");
    for (QChar c : title) {
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('$');
    return out;
}

void pause(int ms) { QThread::msleep(ms); }

}  // namespace

// When the tool does not start within 5 s, the result keeps started false and exitCode -1. On a
// time-out the tool is killed, timedOut is set, and whatever output it wrote is still returned.
ToolResult RunTool(const QString &program, const QStringList &args,
                   const QProcessEnvironment &env, int timeoutMs)
{
    ToolResult r;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return r;
    r.started = true;
    if (!p.waitForFinished(timeoutMs)) {
        r.timedOut = true;
        p.kill();
        p.waitForFinished(2000);
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    // A crash or a kill yields -1, so callers testing exitCode == 0 treat both as failure.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// ---------------------------------------------------------------- XServer

XServer::XServer()
{
    // A failed XServer keeps xvfb_ empty, so isRunning is false and startError holds the reason.
    if (!runtime_.isValid()) {
        error_ = QStringLiteral("no temporary folder for XDG_RUNTIME_DIR");
        return;
    }
    xvfb_ = std::make_unique<QProcess>();
    // -displayfd 1: Xvfb picks a free display and writes its number to stdout.
    xvfb_->start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!xvfb_->waitForStarted(5000)) {
        error_ = QStringLiteral("Xvfb did not start: ") + xvfb_->errorString();
        xvfb_.reset();
        return;
    }
    QByteArray number;
    QElapsedTimer t;
    t.start();
    // Reads the display number until its newline arrives, for at most 15 s or until Xvfb exits.
    // For example, "99\n" becomes the display ":99".
    while (!number.contains('\n') && t.elapsed() < 15000) {
        if (xvfb_->state() != QProcess::Running)
            break;
        xvfb_->waitForReadyRead(200);
        number += xvfb_->readAllStandardOutput();
    }
    number = number.trimmed();
    bool ok = false;
    number.toInt(&ok);
    if (!ok) {
        error_ = QStringLiteral("Xvfb gave no display number: ") +
                 QString::fromLocal8Bit(xvfb_->readAllStandardError());
        xvfb_->kill();
        xvfb_->waitForFinished(2000);
        xvfb_.reset();
        return;
    }
    display_ = QStringLiteral(":") + QString::fromLatin1(number);
}

// Asks Xvfb to stop, then kills it if it has not ended within 3 s.
XServer::~XServer()
{
    if (xvfb_ && xvfb_->state() != QProcess::NotRunning) {
        xvfb_->terminate();
        if (!xvfb_->waitForFinished(3000)) {
            xvfb_->kill();
            xvfb_->waitForFinished(2000);
        }
    }
}

bool XServer::isRunning() const
{
    return xvfb_ && xvfb_->state() == QProcess::Running && !display_.isEmpty();
}

QProcessEnvironment XServer::clientEnvironment() const
{
    // Built on the test's own environment, so PATH and the rest stay as they are. QT_QPA_PLATFORM
    // forces Qt's X11 backend onto this display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    // The sanitizer build checks the program for leaks at its end; the
    // system libraries' own are suppressed. Thread-local storage is not
    // scanned: the leak checker of this tool chain crashes now and then on a
    // stale dynamic TLS entry left by an unloaded library.
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               QStringLiteral("use_tls=0:print_suppressions=0:suppressions=" KARVONEL_SOURCE_DIR
                              "/tests/support/lsan.supp"));
    return env;
}

// Searches about every 100 ms plus the tool's run time and answers the first id xdotool prints.
// The do-while makes even a time-out of 0 search once, which is what hasWindow relies on.
unsigned long XServer::waitForWindow(const QString &title, int timeoutMs) const
{
    QElapsedTimer t;
    t.start();
    const QStringList args{QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--name"), exactTitlePattern(title)};
    do {
        ToolResult r = RunTool(QStringLiteral("xdotool"), args, clientEnvironment(), 5000);
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        if (r.exitCode == 0 && !lines.isEmpty()) {
            bool ok = false;
            const unsigned long id = lines.first().trimmed().toULong(&ok);
            if (ok && id != 0)
                return id;
        }
        pause(100);
    } while (t.elapsed() < timeoutMs);
    return 0;
}

bool XServer::hasWindow(const QString &title) const
{
    return waitForWindow(title, 0) != 0;
}

// The title counts as gone at the first search that finds no window. Polling continues until then
// or until the time-out.
bool XServer::waitForWindowGone(const QString &title, int timeoutMs) const
{
    QElapsedTimer t;
    t.start();
    do {
        if (!hasWindow(title))
            return true;
        pause(100);
    } while (t.elapsed() < timeoutMs);
    return false;
}

// Focus is waited for with "--sync", and when it fails no key is typed. "--clearmodifiers"
// releases held modifier keys, and the 80 ms delay spaces out the keys.
bool XServer::sendKeys(unsigned long window, const QStringList &keys) const
{
    const QString id = QString::number(window);
    ToolResult f = RunTool(QStringLiteral("xdotool"),
                           {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id},
                           clientEnvironment(), 5000);
    if (f.exitCode != 0)
        return false;
    pause(150);  // let the program take the focus change in
    QStringList args{QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                     QStringLiteral("--delay"), QStringLiteral("80")};
    args += keys;
    ToolResult k = RunTool(QStringLiteral("xdotool"), args, clientEnvironment(), 5000);
    return k.exitCode == 0;
}

// Absolute screen coordinates with the left button; no window is focused first.
bool XServer::clickAt(int x, int y) const
{
    const ToolResult r = RunTool(QStringLiteral("xdotool"),
                                 {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                                  QStringLiteral("click"), QStringLiteral("1")},
                                 clientEnvironment(), 5000);
    return r.exitCode == 0;
}

bool XServer::closeWindow(unsigned long window) const
{
    return SendCloseRequest(display_.toLatin1().constData(), window);
}

bool XServer::screenshot(const QString &pngPath) const
{
    // Creates the picture's folder, then grabs the root window, which is the whole screen. Success
    // needs a non-empty file.
    QDir().mkpath(QFileInfo(pngPath).absolutePath());
    ToolResult r = RunTool(QStringLiteral("import"),
                           {QStringLiteral("-display"), display_, QStringLiteral("-window"),
                            QStringLiteral("root"), pngPath},
                           clientEnvironment(), 15000);
    return r.exitCode == 0 && QFileInfo(pngPath).size() > 0;
}

// ---------------------------------------------------------- ProgramFolder

ProgramFolder::ProgramFolder()
{
    // Copies the three files from the build's bin folder. A missing or uncopyable file sets error_
    // and stops, leaving the earlier files in place. The executable is hard-linked and falls back
    // to a copy when linking fails, for example across file systems. Copies get owner write
    // permission added, so the database is writable.
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    const QString bin = QStringLiteral(KARVONEL_BIN_DIR);
    for (const char *name : {"karvonel", "karvonel.fdb", "firebird.conf"}) {
        const QString from = bin + QLatin1Char('/') + QLatin1String(name);
        const QString to = file(QLatin1String(name));
        if (!QFileInfo::exists(from)) {
            error_ = from + QStringLiteral(" is missing: build the karvonel and delivered_database targets");
            return;
        }
        // The executable is linked (it is large and never changed); the
        // program finds its folder through the path it was started by.
        if (QLatin1String(name) == QLatin1String("karvonel") &&
            ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
            continue;
        if (!QFile::copy(from, to)) {
            error_ = QStringLiteral("cannot copy ") + from;
            return;
        }
        QFile::setPermissions(to, QFile::permissions(from) | QFile::WriteOwner);
    }
}

bool ProgramFolder::exists(const QString &name) const
{
    return QFileInfo::exists(file(name));
}

bool ProgramFolder::remove(const QString &name) const
{
    return QFile::remove(file(name));
}

// The old file is removed first because QFile::copy does not overwrite an existing file. The copy
// is then made readable and writable by its owner only.
bool ProgramFolder::replaceDatabase(const QString &source) const
{
    QFile::remove(database());
    return QFile::copy(source, database()) &&
           QFile::setPermissions(database(), QFile::ReadOwner | QFile::WriteOwner);
}

// ---------------------------------------------------------------- Program

Program::Program(const ProgramFolder &folder, const XServer &x) : folder_(folder), x_(x) {}

Program::~Program()
{
    kill();
}

bool Program::start()
{
    // The counter is shared by every Program in the test process, so each start writes to its own
    // runN files. standardError and standardOutput read the latest run of this object.
    static int runs = 0;
    ++runs;
    errFile_ = folder_.file(QStringLiteral("run%1.stderr").arg(runs));
    outFile_ = folder_.file(QStringLiteral("run%1.stdout").arg(runs));
    crashed_ = false;
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment env = x_.clientEnvironment();
    env.insert(extraEnv_);
    process_->setProcessEnvironment(env);
    // Not the program folder: the program must find its files by its own path.
    process_->setWorkingDirectory(QDir::tempPath());
    process_->setStandardErrorFile(errFile_);
    process_->setStandardOutputFile(outFile_);
    // The program is started with no arguments, and start is true once it has started within 10 s.
    process_->start(folder_.executable(), {});
    return process_->waitForStarted(10000);
}

bool Program::isRunning() const
{
    return process_ && process_->state() != QProcess::NotRunning;
}

std::optional<int> Program::waitForExit(int timeoutMs)
{
    if (!process_)
        return std::nullopt;
    // A program that has already ended is not waited for. On a time-out, nullopt is returned and
    // the program keeps running.
    if (process_->state() != QProcess::NotRunning && !process_->waitForFinished(timeoutMs))
        return std::nullopt;
    if (process_->exitStatus() != QProcess::NormalExit) {
        crashed_ = true;
        return std::nullopt;
    }
    return process_->exitCode();
}

void Program::kill()
{
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

bool Program::signal(int number)
{
    // Only a process in the Running state is signalled. Starting or ended processes give false.
    if (!process_ || process_->state() != QProcess::Running)
        return false;
    return ::kill(pid_t(process_->processId()), number) == 0;
}

QString Program::standardError() const
{
    QFile f(errFile_);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString Program::standardOutput() const
{
    QFile f(outFile_);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString ArtefactDir()
{
    return QStringLiteral(KARVONEL_BINARY_DIR) + QStringLiteral("/tests/e2e-artefacts");
}

QStringList Letters(const QString &text)
{
    // Each QChar becomes one key as it stands. Characters that xdotool knows only by a keysym name
    // need mapping by the caller, as Typed does in the credit note test.
    QStringList keys;
    for (QChar c : text)
        keys << QString(c);
    return keys;
}

unsigned long LogIn(const XServer &x, const QString &user, const QString &password)
{
    const QString loginTitle = QStringLiteral("Идентификация");
    const unsigned long login = x.waitForWindow(loginTitle);
    if (login == 0)
        return 0;
    QStringList keys = Letters(user);
    keys << QStringLiteral("Tab") << Letters(password) << QStringLiteral("Return");
    if (!x.sendKeys(login, keys))
        return 0;
    // Sends a second Return only when the dialog is still up 1.5 s after the first. Otherwise the
    // main window is looked up by its title for up to 15 s.
    if (!x.waitForWindowGone(loginTitle, 1500) && !x.sendKeys(login, {QStringLiteral("Return")}))
        return 0;
    return x.waitForWindow(QStringLiteral("ИС Карвонел 4"));
}

}  // namespace e2e
