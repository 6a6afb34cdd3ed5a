#pragma once

#include "AppSignal.h"

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;

// Process-wide navigation: the two application signals, the settings
// window's page switcher hook and full-screen pushes over the home screen.
class WidgetNavigator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AppSignal *signalStartTest READ signalStartTest CONSTANT)
    Q_PROPERTY(AppSignal *signalRefreshPref READ signalRefreshPref CONSTANT)
    Q_PROPERTY(bool hasShowRoute READ hasShowRoute NOTIFY showRouteChanged)
public:
    using ShowRoute = std::function<void(const QVariant &page)>;

    static WidgetNavigator &instance();
    static WidgetNavigator *create(QQmlEngine *, QJSEngine *);

    // The file of QML type `type` of module `module` ("Orvek.Survey",
    // "QuestionScreen"): screens and pages are named by type, never by path.
    // Qt 6.4 has no QQmlComponent::loadFromModule; every module of the shell
    // keeps its types at the root of its resource folder, where this looks.
    Q_INVOKABLE static QUrl typeUrl(const QString &module, const QString &type);

    AppSignal *signalStartTest() { return &m_signalStartTest; }
    AppSignal *signalRefreshPref() { return &m_signalRefreshPref; }

    // Set by the page switcher while it exists; `owner` identifies it so a
    // late unregistration of an old switcher cannot remove a newer one.
    void setShowRoute(const void *owner, ShowRoute route);
    void clearShowRoute(const void *owner);
    bool hasShowRoute() const { return bool(m_showRoute); }

    // Shows `page` in the settings window's switcher.
    Q_INVOKABLE void pushRoute(const QVariant &page);
    // Pushes a full screen over the home screen.
    Q_INVOKABLE void navigateToNextScreen(const QUrl &screen, const QVariantMap &properties = {});
    // Replaces the top page by a new full screen.
    Q_INVOKABLE void replaceScreen(const QUrl &screen, const QVariantMap &properties = {});
    // Closes every page above the home screen.
    Q_INVOKABLE void returnHome();

Q_SIGNALS:
    void showRouteChanged();
    void screenPushRequested(const QUrl &screen, const QVariantMap &properties);
    void screenReplaceRequested(const QUrl &screen, const QVariantMap &properties);
    void homeRequested();

private:
    WidgetNavigator() = default;

    AppSignal m_signalStartTest;
    AppSignal m_signalRefreshPref;
    ShowRoute m_showRoute;
    const void *m_showRouteOwner = nullptr;
};
