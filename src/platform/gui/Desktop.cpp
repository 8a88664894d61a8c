#include "platform/gui/Desktop.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
constexpr const char* kApplication = "Vessaro";
// A service that does not answer at once must not hold up the start of a session.
constexpr int kCallTimeoutMs = 1000;

struct InhibitState {
    bool held = false;
    uint cookie = 0;
    std::string connection; // the connection the cookie belongs to
};

InhibitState& State()
{
    static InhibitState state;
    return state;
}

std::string& BusName()
{
    static std::string name;
    return name;
}

QDBusConnection Bus(const std::string& name)
{
    return name.empty() ? QDBusConnection::sessionBus() : QDBusConnection(QString::fromStdString(name));
}

// The reply of one call to the service; an error reply when there is no bus or service.
QDBusMessage Call(const std::string& connection, const char* method, const QList<QVariant>& arguments)
{
    QDBusConnection bus = Bus(connection);
    if (!bus.isConnected())
        return QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.NoServer"), QString());
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QString::fromLatin1(method));
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, kCallTimeoutMs);
}

} // namespace

namespace Desktop {

void MessageBeep()
{
    QApplication::beep();
}

bool InhibitScreenSaver(const std::string& reason)
{
    InhibitState& s = State();
    if (s.held)
        return true;
    const QDBusMessage reply
        = Call(BusName(), "Inhibit", { QString::fromLatin1(kApplication), QString::fromStdString(reason) });
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    s.held = true;
    s.cookie = reply.arguments().constFirst().toUInt();
    s.connection = BusName();
    return true;
}

void ReleaseScreenSaver()
{
    InhibitState& s = State();
    if (!s.held)
        return;
    Call(s.connection, "UnInhibit", { s.cookie });
    s = InhibitState {};
}

bool ScreenSaverInhibited()
{
    return State().held;
}

void SetScreenSaverBus(const std::string& connectionName)
{
    BusName() = connectionName;
}

} // namespace Desktop
