#pragma once
// A tiny HTTP server on 127.0.0.1 inside the test (the test's own event loop
// serves it): it records the request lines and answers each request with the
// status, content type and body set, after DelayMs; Silent never answers.

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace mailtest {

class HttpStub
{
public:
    HttpStub()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                Serve(socket);
        });
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }

    QByteArray Status = "200 OK";
    QByteArray ContentType = "text/plain; charset=utf-8";
    QByteArray Body;
    int DelayMs = 0;
    bool Silent = false;
    QList<QByteArray> Requests; // "GET /path?query HTTP/1.1"

    QTcpServer server;

private:
    void Serve(QTcpSocket *socket)
    {
        socket->setParent(&server);
        auto *buffer = new QByteArray;
        QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0 || buffer->isEmpty())
                return;
            Requests << buffer->left(buffer->indexOf("\r\n"));
            buffer->clear();
            if (Silent)
                return;
            QPointer<QTcpSocket> guard(socket);
            auto answer = [this, guard] {
                if (!guard)
                    return;
                QByteArray reply = "HTTP/1.1 " + Status + "\r\nContent-Type: " + ContentType +
                                   "\r\nContent-Length: " + QByteArray::number(Body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + Body;
                guard->write(reply);
                guard->disconnectFromHost();
            };
            if (DelayMs > 0)
                QTimer::singleShot(DelayMs, socket, answer);
            else
                answer();
        });
    }
};

} // namespace mailtest
