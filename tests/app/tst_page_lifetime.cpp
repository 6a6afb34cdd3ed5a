#include "app/ShellSetup.h"
#include "app/Startup.h"
#include "ui/navigation/WidgetNavigator.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Every object under the window: the QObject tree and the item tree
// (a popup's items hang under the overlay, its QObject under its owner).
// The window's on-screen keyboard is left out: the Wi-Fi page may have it
// made ahead, and the window keeps it for every later sheet.
QList<QObject *> objectsUnder(QQuickWindow *window)
{
    QList<QObject *> out;
    QSet<QObject *> seen;
    std::function<void(QObject *)> walk = [&](QObject *o) {
        if (!o || seen.contains(o) || o->objectName() == QLatin1String("inputPanel"))
            return;
        seen.insert(o);
        out.append(o);
        for (QObject *child : o->children())
            walk(child);
        if (auto *item = qobject_cast<QQuickItem *>(o)) {
            for (QQuickItem *child : item->childItems())
                walk(child);
        }
    };
    walk(window);
    walk(window->contentItem());
    return out;
}

bool visibleNamed(QQuickWindow *window, const QString &name)
{
    for (QObject *o : objectsUnder(window)) {
        auto *item = qobject_cast<QQuickItem *>(o);
        if (item && o->objectName() == name && item->isVisible() && item->width() > 0)
            return true;
    }
    return false;
}

QQuickItem *itemNamed(QQuickWindow *window, const QString &name)
{
    for (QObject *o : objectsUnder(window)) {
        auto *item = qobject_cast<QQuickItem *>(o);
        if (item && o->objectName() == name && item->isVisible())
            return item;
    }
    return nullptr;
}

QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

// The whole shell on the simulated services: a settings page opened from
// the home screen leaves nothing behind once its window closes. Objects are
// counted, not timed: each wait is for the objects themselves to go.
class TestPageLifetime : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"));
        QVERIFY(m_dataHome.isValid());
        qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
        m_engine = std::make_unique<QQmlApplicationEngine>();
        ShellSetup::configureEngine(*m_engine);
        m_startup = std::make_unique<Startup>();
        ShellSetup::loadWhenReady(*m_startup, *m_engine, [this] {
            m_engine->load(WidgetNavigator::typeUrl(QStringLiteral("Orvek.App"), QStringLiteral("OrvekShell")));
        }, [this](QQuickWindow *window) { m_window = window; });
        m_startup->run();
        QTRY_VERIFY_WITH_TIMEOUT(m_window, 60000);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY_WITH_TIMEOUT(itemNamed(m_window, QStringLiteral("settingsButton")), 30000);

        // The window's overlay and the home screen's component of the
        // settings window are made at its first opening and kept.
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(itemNamed(m_window, QStringLiteral("settingsButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(m_window, QStringLiteral("menuItem0")), 30000);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(20, m_window->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(!itemNamed(m_window, QStringLiteral("menuItem0")), 30000);
    }

    void pageObjectsGoWhenTheWindowCloses_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("page");
        QTest::newRow("Biosensor") << 0 << "devicesWidget";
        QTest::newRow("Scale") << 1 << "devicesWidget";
        QTest::newRow("Wifi") << 2 << "wifiWidget";
        QTest::newRow("Power") << 3 << "powerWidget";
        QTest::newRow("About") << 4 << "aboutWidget";
    }
    void pageObjectsGoWhenTheWindowCloses()
    {
        QFETCH(int, entry);
        QFETCH(QString, page);
        // Twice: the second opening of a page must leave no more than the first.
        for (int round = 0; round < 2; ++round) {
            const QList<QObject *> before = objectsUnder(m_window);
            const QSet<QObject *> known(before.cbegin(), before.cend());

            QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(itemNamed(m_window, QStringLiteral("settingsButton"))));
            const QString menuItem = QStringLiteral("menuItem%1").arg(entry);
            QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(m_window, menuItem), 30000);
            QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(itemNamed(m_window, menuItem)));
            QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(m_window, page), 30000);

            QList<QPointer<QObject>> made;
            for (QObject *o : objectsUnder(m_window)) {
                if (!known.contains(o))
                    made.append(o);
            }
            // The window, its frame and the page: many objects, not a few.
            QVERIFY2(made.size() > 20, qPrintable(QString::number(made.size())));

            // A tap outside closes the window.
            QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(20, m_window->height() / 2));
            const auto left = [&made] {
                int n = 0;
                for (const QPointer<QObject> &o : made)
                    n += !o.isNull();
                return n;
            };
            const auto survivors = [&made] {
                QStringList names;
                for (const QPointer<QObject> &o : made) {
                    if (o)
                        names << QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + o->objectName();
                }
                return names.join(QLatin1String(", "));
            };
            QTRY_VERIFY2_WITH_TIMEOUT(left() == 0, qPrintable(survivors()), 30000);
            QCOMPARE(objectsUnder(m_window).size(), before.size());
        }
    }

    void cleanupTestCase()
    {
        m_engine.reset();
        m_startup.reset();
    }

private:
    QTemporaryDir m_dataHome;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<Startup> m_startup;
    QPointer<QQuickWindow> m_window;
};

int main(int argc, char *argv[])
{
    // As the shell starts: its fonts and keyboard set up before the application.
    ShellSetup::beforeApplication();
    QGuiApplication app(argc, argv);
    ShellSetup::configureApplication();
    TestPageLifetime test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_page_lifetime.moc"
