/*
 * Checks that AppSignal::raise() adds one and calls its listeners before it returns, and that
 * WidgetNavigator keeps its signals and its route switcher apart. Direct connections need no event
 * loop, so the tests run without an application object. The navigator is shared between the tests,
 * which therefore compare with values read beforehand.
 */
#include "ui/navigation/AppSignal.h"
#include "ui/navigation/WidgetNavigator.h"

#include <QTest>

class TestAppSignal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listenersRunBeforeRaiseReturns()
    {
        AppSignal signal;
        QList<int> heard;
        connect(&signal, &AppSignal::valueChanged, this, [&](int value) { heard.append(value); });

        signal.raise();
        QCOMPARE(heard, QList<int>({ 1 }));
        signal.raise();
        QCOMPARE(heard, QList<int>({ 1, 2 }));
        QCOMPARE(signal.value(), 2);
    }

    void everyListenerRunsOncePerIncrement()
    {
        AppSignal &signal = *WidgetNavigator::instance().signalStartTest();
        int first = 0;
        int second = 0;
        // Declared after the counters, so it is destroyed first and takes both connections with
        // it. A later raise of this shared signal then cannot write to counters that are gone.
        QObject scope;
        connect(&signal, &AppSignal::valueChanged, &scope, [&] { ++first; });
        connect(&signal, &AppSignal::valueChanged, &scope, [&] { ++second; });
        const int before = signal.value();
        for (int i = 0; i < 3; ++i)
            signal.raise();
        QCOMPARE(signal.value(), before + 3);
        QCOMPARE(first, 3);
        QCOMPARE(second, 3);
    }

    void signalsAreIndependent()
    {
        WidgetNavigator &navigator = WidgetNavigator::instance();
        const int refresh = navigator.signalRefreshPref()->value();
        navigator.signalStartTest()->raise();
        QCOMPARE(navigator.signalRefreshPref()->value(), refresh);
    }

    void pushRouteGoesToTheRegisteredSwitcherOnly()
    {
        WidgetNavigator &navigator = WidgetNavigator::instance();
        QVariant shown;
        int older = 0;
        // The address serves as the owner's key; the int's value is never read.
        navigator.setShowRoute(&older, [&](const QVariant &) { QFAIL("the replaced switcher must not be called"); });
        int newer = 0;
        navigator.setShowRoute(&newer, [&](const QVariant &page) { shown = page; });
        // A late unregistration of the old switcher leaves the new one in place.
        navigator.clearShowRoute(&older);
        QVERIFY(navigator.hasShowRoute());
        navigator.pushRoute(QStringLiteral("page"));
        QCOMPARE(shown.toString(), QStringLiteral("page"));

        // The callback holds a reference to `shown`, so it must be unregistered before the
        // function returns.
        navigator.clearShowRoute(&newer);
        QVERIFY(!navigator.hasShowRoute());
        navigator.pushRoute(QStringLiteral("ignored")); // no switcher: nothing happens
    }
};

QTEST_APPLESS_MAIN(TestAppSignal)
#include "tst_appsignal.moc"
