#include "DisplayDevice.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

namespace DisplayDevice {

bool platformNeedsDrmCard()
{
    // "eglfs" and "eglfs:options"; linuxfb uses the framebuffer device.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return platform == "eglfs" || platform.startsWith("eglfs:");
}

static bool hasCard(const QString &folder)
{
    const QStringList cards = QDir(folder).entryList({QStringLiteral("card*")}, QDir::System | QDir::Files);
    for (const QString &name : cards) {
        bool number = false;
        name.mid(4).toUInt(&number);
        if (number)
            return true;
    }
    return false;
}

bool waitForDrmCard(const QString &folder, int timeoutMs)
{
    // Before the application exists there is no event loop: a plain poll,
    // ten times a second, for a few seconds at boot at most.
    QDeadlineTimer deadline(timeoutMs);
    while (!hasCard(folder)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

} // namespace DisplayDevice
