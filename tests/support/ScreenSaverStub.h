#pragma once
// A message bus of the test's own (a dbus-daemon child, ended with the stub) with a
// stand-in for the desktop's org.freedesktop.ScreenSaver service, which answers from a
// thread of its own as another program would. The program's calls go through the
// connection named by ClientConnection().
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <atomic>

class ScreenSaverStub {
public:
    ScreenSaverStub()
    {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty())
            return;
        process.start(daemon, { "--session", "--nofork", "--print-address" });
        if (!process.waitForStarted(5000) || !process.waitForReadyRead(5000))
            return;
        address = QString::fromUtf8(process.readLine()).trimmed();
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, kClient));
    }
    ~ScreenSaverStub()
    {
        StopService();
        client.reset();
        QDBusConnection::disconnectFromBus(kClient);
        process.kill();
        process.waitForFinished(5000);
    }
    ScreenSaverStub(const ScreenSaverStub&) = delete;
    ScreenSaverStub& operator=(const ScreenSaverStub&) = delete;

    bool Running() const { return client && client->isConnected(); }
    static const char* ClientConnection() { return kClient; }

    // The service comes onto the bus.
    bool StartService()
    {
        thread.start();
        service.moveToThread(&thread);
        server = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, kServer));
        return server->registerService("org.freedesktop.ScreenSaver")
            && server->registerVirtualObject("/org/freedesktop/ScreenSaver", &service);
    }

    // Calls the service has had, and the cookie it was last given back.
    int Inhibits() const { return service.inhibits; }
    int Releases() const { return service.releases; }
    uint Released() const { return service.released; }
    // Inhibits not released.
    int Held() const { return service.inhibits - service.releases; }

    static constexpr uint kCookie = 42;

private:
    static constexpr const char* kClient = "zel-test-client";
    static constexpr const char* kServer = "zel-test-service";

    class Service : public QDBusVirtualObject {
    public:
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
        {
            if (message.member() == "Inhibit" && message.arguments().size() == 2) {
                ++inhibits;
                connection.send(message.createReply(QVariant::fromValue(kCookie)));
                return true;
            }
            if (message.member() == "UnInhibit" && message.arguments().size() == 1) {
                released = message.arguments().constFirst().toUInt();
                ++releases;
                connection.send(message.createReply());
                return true;
            }
            return false;
        }
        std::atomic<int> inhibits { 0 };
        std::atomic<int> releases { 0 };
        std::atomic<uint> released { 0 };
    };

    void StopService()
    {
        if (!server)
            return;
        server->unregisterObject("/org/freedesktop/ScreenSaver");
        server.reset();
        QDBusConnection::disconnectFromBus(kServer);
        thread.quit();
        thread.wait();
    }

    QProcess process;
    QString address;
    std::unique_ptr<QDBusConnection> client;
    std::unique_ptr<QDBusConnection> server;
    QThread thread;
    Service service;
};
