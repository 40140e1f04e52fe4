#pragma once
// What the mail tests share: the Python interpreter that has aiosmtpd (the
// Debian package installs it for Debian's own python3, which need not be the
// first on the path), an independent reader of messages (Python's email
// package), and a small SMTP server on 127.0.0.1 started by the test.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mailtest {

inline QString FixturePath(const QString &name)
{
    return QStringLiteral(KARVONEL_SOURCE_DIR "/tests/mail/fixtures/") + name;
}

// The first python3 that can import aiosmtpd: Debian's own, then the path's.
inline QString Python()
{
    static const QString found = [] {
        QStringList candidates{QStringLiteral("/usr/bin/python3")};
        const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (!onPath.isEmpty())
            candidates << onPath;
        for (const QString &python : candidates) {
            QProcess p;
            p.start(python, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
            if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return python;
        }
        return QString();
    }();
    return found;
}

// What Python's email package reads in the message file (see fixtures/read_mail.py).
inline QJsonObject ReadMailFile(const QString &file)
{
    QProcess p;
    p.start(Python(), {FixturePath(QStringLiteral("read_mail.py")), file});
    if (!p.waitForFinished(20000) || p.exitCode() != 0) {
        ADD_FAILURE() << "read_mail.py failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

inline QJsonObject ReadMail(const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("message.eml"));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    return ReadMailFile(file);
}

// The SMTP server of fixtures/smtp_server.py, ended with the object (and by
// itself after two minutes at the latest).
class SmtpServer
{
public:
    explicit SmtpServer(QStringList arguments = {})
    {
        if (Python().isEmpty()) {
            ADD_FAILURE() << "no python3 with aiosmtpd: install python3-aiosmtpd (scripts/install-deps)";
            return;
        }
        arguments << QStringLiteral("--maildir") << MaildirPath() << QStringLiteral("--lifetime")
                  << QStringLiteral("120");
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(Python(), QStringList{FixturePath(QStringLiteral("smtp_server.py"))} + arguments);
        if (!process.waitForStarted(10000) || !process.waitForReadyRead(20000)) {
            ADD_FAILURE() << "the SMTP server did not start: " << process.readAllStandardError().toStdString();
            return;
        }
        port = process.readLine().trimmed().toInt();
    }
    ~SmtpServer()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QString MaildirPath() const { return dir.filePath(QStringLiteral("Maildir")); }
    // The files of the messages taken, oldest first.
    QStringList Delivered() const
    {
        QStringList out;
        for (const char *sub : {"new", "cur"}) {
            QDir d(MaildirPath() + QLatin1Char('/') + QLatin1String(sub));
            for (const QFileInfo &f : d.entryInfoList(QDir::Files, QDir::Time | QDir::Reversed))
                out << f.absoluteFilePath();
        }
        return out;
    }

    int port = 0;
    QTemporaryDir dir;
    QProcess process;
};

// A self-signed certificate for 127.0.0.1 and its key, made by openssl.
struct TestCertificate
{
    TestCertificate()
    {
        QProcess p;
        p.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                 QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                 QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                 QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"), key(),
                 QStringLiteral("-out"), cert()});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            ADD_FAILURE() << "openssl failed: " << p.readAllStandardError().toStdString();
    }
    QString cert() const { return dir.filePath(QStringLiteral("cert.pem")); }
    QString key() const { return dir.filePath(QStringLiteral("key.pem")); }
    QTemporaryDir dir;
};

} // namespace mailtest
