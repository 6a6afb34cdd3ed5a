#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// State of the root application: it follows the theme notifier for the life
// of the process, says which locales the shell supports and whether the
// window takes the whole screen.
class OrvekShellState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QStringList supportedLocales READ supportedLocales CONSTANT)
    Q_PROPERTY(bool fullScreen READ fullScreen CONSTANT)
public:
    explicit OrvekShellState(QObject *parent = nullptr);

    QString title() const { return QStringLiteral("Orvek Shell"); }
    QStringList supportedLocales() const { return { QStringLiteral("en_US") }; }
    // Always, except for the demo on a desktop (ORVEK_WINDOWED=1).
    bool fullScreen() const { return m_fullScreen; }

Q_SIGNALS:
    // The root was rebuilt after a theme notification.
    void rebuilt();

private:
    bool m_fullScreen = true;
};
