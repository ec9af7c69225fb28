// fcitx5 lists its addons through its controller on the session bus: GetAddons gives, for
// each, (unique name, name, comment, category, configurable, enabled), enabled as its settings
// have it.
#include "typing_aids.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace quarvel::ui {
namespace {

// A local bus answers in a few milliseconds, but a busy PC's fcitx5 took more than half a second:
// a warning missed for want of patience tells the supervisor that nothing is on.
constexpr int kAnswerMs = 3000;

const QString kFcitx5 = QStringLiteral("org.fcitx.Fcitx5");

/** The addons that commit prepared text, and what the typist calls them. */
QString preparedTextFeature(const QString& addon)
{
    if (addon == QLatin1String("clipboard"))
        return QStringLiteral("剪贴板");
    if (addon == QLatin1String("quickphrase"))
        return QStringLiteral("快速输入");
    return {};
}

} // namespace

QStringList preparedTextFeatures()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(kFcitx5).value())
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(
        kFcitx5, QStringLiteral("/controller"), QStringLiteral("org.fcitx.Fcitx.Controller1"),
        QStringLiteral("GetAddons"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, kAnswerMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
        reply.signature() != QLatin1String("a(sssibb)"))
        return {};
    QStringList on;
    const auto addons = reply.arguments().at(0).value<QDBusArgument>();
    addons.beginArray();
    while (!addons.atEnd()) {
        QString id;
        QString name;
        QString comment;
        int category = 0;
        bool configurable = false;
        bool enabled = false;
        addons.beginStructure();
        addons >> id >> name >> comment >> category >> configurable >> enabled;
        addons.endStructure();
        const QString feature = preparedTextFeature(id);
        if (enabled && !feature.isEmpty())
            on << feature;
    }
    addons.endArray();
    return on;
}

} // namespace quarvel::ui
