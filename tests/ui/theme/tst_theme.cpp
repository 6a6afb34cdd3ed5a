#include "app/OrvekShellState.h"
#include "core/Diagnostics.h"
#include "ui/theme/MyTheme.h"
#include "ui/theme/Theme.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

class TestTheme : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void schemeRoles()
    {
        const Theme &theme = Theme::instance();
        QVERIFY(theme.isDark());
        QCOMPARE(theme.primary, QColor("#3F3F3F"));
        QCOMPARE(theme.onSecondary, QColor("#0EA8E2"));
        QCOMPARE(theme.background, QColor("#2F2F2F"));
        QCOMPARE(theme.onBackground, QColor("#FFFFFF"));
        QCOMPARE(theme.error, QColor("#2F2F2F"));
    }

    void paletteIsDarkWhateverThePlatformPrefers()
    {
        // A light platform palette...
        QPalette light;
        light.setColor(QPalette::Window, Qt::white);
        light.setColor(QPalette::WindowText, Qt::black);
        QGuiApplication::setPalette(light);
        // ...is replaced by the shell's scheme.
        QGuiApplication::setPalette(Theme::instance().palette());
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), QColor("#2F2F2F"));
        QCOMPARE(QGuiApplication::palette().color(QPalette::WindowText), QColor("#FFFFFF"));
        QVERIFY(QGuiApplication::palette().color(QPalette::Window).lightness() < 128);
    }

    void themeNotificationRebuildsTheRootOncePerNotification()
    {
        QStringList log;
        setDiagnosticSink([&](const QString &line) { log << line; });
        auto *root = new OrvekShellState; // lives as long as the process, like the root
        QSignalSpy rebuilt(root, &OrvekShellState::rebuilt);
        currentTheme().notifyListeners();
        currentTheme().notifyListeners();
        QCOMPARE(log, QStringList({ "Theme changed.", "Theme changed." }));
        QCOMPARE(rebuilt.count(), 2);
        setDiagnosticSink({});
    }

    void rootSettings()
    {
        OrvekShellState root;
        QCOMPARE(root.title(), QStringLiteral("Orvek Shell"));
        QCOMPARE(root.supportedLocales(), QStringList({ "en_US" }));
    }

    // Only ORVEK_WINDOWED=1 (the demo on a desktop) gives a window; anything
    // else leaves the device's screen to the shell.
    void fullScreenUnlessAWindowIsAskedFor_data()
    {
        QTest::addColumn<QByteArray>("windowed");
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("unset") << QByteArray() << true;
        QTest::newRow("1") << QByteArrayLiteral("1") << false;
        QTest::newRow("0") << QByteArrayLiteral("0") << true;
        QTest::newRow("empty") << QByteArrayLiteral("") << true;
        QTest::newRow("yes") << QByteArrayLiteral("yes") << true;
    }

    void fullScreenUnlessAWindowIsAskedFor()
    {
        QFETCH(QByteArray, windowed);
        QFETCH(bool, fullScreen);
        if (windowed.isNull())
            qunsetenv("ORVEK_WINDOWED");
        else
            qputenv("ORVEK_WINDOWED", windowed);
        auto *root = new OrvekShellState; // lives as long as the process, like the root
        QCOMPARE(root->fullScreen(), fullScreen);
        qunsetenv("ORVEK_WINDOWED");
    }

    void listenersCanBeRemoved()
    {
        MyTheme notifier;
        int calls = 0;
        const int id = notifier.addListener([&] { ++calls; });
        notifier.notifyListeners();
        notifier.removeListener(id);
        notifier.notifyListeners();
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
