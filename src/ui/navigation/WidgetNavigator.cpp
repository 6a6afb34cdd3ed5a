/*
 * Routes navigation requests without knowing who shows them: pages go to one registered callback,
 * full screens and the return home go out as signals. C++ and QML share the one instance. The
 * callback is held with its owner's address, and only that owner can clear it.
 */
#include "WidgetNavigator.h"

#include <QFile>
#include <QQmlEngine>

WidgetNavigator &WidgetNavigator::instance()
{
    static WidgetNavigator *navigator = new WidgetNavigator; // lives for the process
    return *navigator;
}

WidgetNavigator *WidgetNavigator::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine could delete an object that C++ still uses.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

QUrl WidgetNavigator::typeUrl(const QString &module, const QString &type)
{
    // "Orvek.Survey" and "QuestionScreen" give /qt/qml/Orvek/Survey/QuestionScreen.qml; QFile
    // wants it after ":", the URL after "qrc:".
    const QString path = QStringLiteral("/qt/qml/") + QString(module).replace(QLatin1Char('.'), QLatin1Char('/'))
        + QLatin1Char('/') + type + QStringLiteral(".qml");
    if (!QFile::exists(QLatin1Char(':') + path))
        qWarning("No QML type %s in module %s", qPrintable(type), qPrintable(module));
    return QUrl(QStringLiteral("qrc:") + path);
}

void WidgetNavigator::setShowRoute(const void *owner, ShowRoute route)
{
    m_showRouteOwner = owner;
    m_showRoute = std::move(route);
    Q_EMIT showRouteChanged();
}

void WidgetNavigator::clearShowRoute(const void *owner)
{
    if (owner != m_showRouteOwner)
        return;
    m_showRouteOwner = nullptr;
    m_showRoute = nullptr;
    Q_EMIT showRouteChanged();
}

void WidgetNavigator::pushRoute(const QVariant &page)
{
    // With no switcher registered, the page is dropped silently.
    if (m_showRoute)
        m_showRoute(page);
}

void WidgetNavigator::navigateToNextScreen(const QUrl &screen, const QVariantMap &properties)
{
    Q_EMIT screenPushRequested(screen, properties);
}

void WidgetNavigator::replaceScreen(const QUrl &screen, const QVariantMap &properties)
{
    Q_EMIT screenReplaceRequested(screen, properties);
}

void WidgetNavigator::returnHome()
{
    Q_EMIT homeRequested();
}
