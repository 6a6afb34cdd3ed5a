/*
 * Pins down the shell's theme: its colours and palette, the embedded fonts, the root's settings,
 * and the contrast rules that choose white or dark ink. Tables of rows feed the functions whose
 * names match their _data partner. Some state outlives a single test, namely the diagnostic sink,
 * the environment variable and the application's palette, so a test that sets the first two puts
 * them back at its end. The palette and raw fonts need the application object that QTEST_MAIN
 * creates.
 */
#include "app/OrvekShellState.h"
#include "core/Diagnostics.h"
#include "ui/theme/Contrast.h"
#include "ui/theme/Icons.h"
#include "ui/theme/MyTheme.h"
#include "ui/theme/Theme.h"

#include <QGuiApplication>
#include <QRawFont>
#include <QResource>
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
        // Setting the opposite colours first proves that the dark result comes from the theme and
        // was not there already.
        light.setColor(QPalette::Window, Qt::white);
        light.setColor(QPalette::WindowText, Qt::black);
        QGuiApplication::setPalette(light);
        // ...is replaced by the shell's scheme.
        QGuiApplication::setPalette(Theme::instance().palette());
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), QColor("#2F2F2F"));
        QCOMPARE(QGuiApplication::palette().color(QPalette::WindowText), QColor("#FFFFFF"));
        // #2F2F2F has a lightness of 47, well under the midpoint of 128.
        QVERIFY(QGuiApplication::palette().color(QPalette::Window).lightness() < 128);
    }

    void themeNotificationRebuildsTheRootOncePerNotification()
    {
        QStringList log;
        // The sink writes to a local list through a reference, so it has to be taken out again
        // before the function returns.
        setDiagnosticSink([&](const QString &line) { log << line; });
        auto *root = new OrvekShellState; // lives as long as the process, like the root
        QSignalSpy rebuilt(root, &OrvekShellState::rebuilt);
        currentTheme().notifyListeners();
        currentTheme().notifyListeners();
        QCOMPARE(log, QStringList({ "Theme changed.", "Theme changed." }));
        // Read without running the event loop: both rebuilds must have been signalled by now, and
        // two notifications in a row must not merge into one.
        QCOMPARE(rebuilt.count(), 2);
        setDiagnosticSink({});
    }

    // The fonts are cut to what the shell shows at build time: each still
    // has every character it is there for.
    void embeddedFontsKeepWhatTheShellShows_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("characters");
        QString ascii;
        // From the space to the tilde, 95 characters; 0x7F is a control character and stays out.
        for (char16_t c = 0x20; c < 0x7F; ++c)
            ascii += QChar(c);
        // Latin-1, Latin Extended-A and -B, the bullet and dash the views use.
        const QString latin = ascii + QStringLiteral("\u00E9\u00DF\u00FC\u00F1\u0141\u0151\u017E\u0219\u2013\u2022");
        for (const char *weight : { "300Light", "400Regular", "500Medium" })
            QTest::newRow(weight) << QStringLiteral("AzeretMono_%1.ttf").arg(QLatin1String(weight)) << latin;
        QTest::newRow("Rubik") << QStringLiteral("Rubik_500Medium.ttf") << latin;
        // A glyph is only covered by the test when it is listed here, so a new icon has to be
        // added by hand.
        const QString icons = Glyph::questionAnswer + Glyph::scale + Glyph::checkCircle + Glyph::cloudOff + Glyph::watch
            + Glyph::settings + Glyph::wifi + Glyph::wifiNoInternet + Glyph::powerSettings + Glyph::restart
            + Glyph::infoOutline + Glyph::timer10 + Glyph::circleOutline + Glyph::powerOff + Glyph::arrowBack
            + Glyph::arrowForward + Glyph::thumbUp + Glyph::chevronLeft + Glyph::chevronRight + Glyph::signalWifi
            + Glyph::signalWifiLock + Glyph::bin + Glyph::shield + Glyph::noShield + Glyph::globe + Glyph::eyeOpen
            + Glyph::eyeCrossed + Glyph::circledCross + Glyph::computer + Glyph::link + Glyph::cloud + Glyph::widgets
            + Glyph::backspace;
        QTest::newRow("Material Icons") << QStringLiteral("MaterialIcons-Regular.ttf") << icons;
    }
    void embeddedFontsKeepWhatTheShellShows()
    {
        QFETCH(QString, file);
        QFETCH(QString, characters);
        const QResource resource(QStringLiteral(":/fonts/") + file);
        QVERIFY2(resource.isValid(), qPrintable(file));
        // Loading from the resource's bytes means no installed font can stand in for a missing
        // character. The size of 20 px has no bearing on which characters there are.
        const QRawFont font(resource.uncompressedData(), 20);
        QVERIFY(font.isValid());
        // Goes through the string one UTF-16 unit at a time, which fits characters up to U+FFFF.
        for (const QChar c : characters)
            QVERIFY2(font.supportsCharacter(c), qPrintable(QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))));
    }

    // ...and is cut: the icon font keeps its few glyphs, not its ~2,000.
    void iconFontIsCut()
    {
        const QResource resource(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        QVERIFY(resource.isValid());
        // The limit is in bytes as embedded. The message gives the actual size, for when added
        // glyphs push it over.
        QVERIFY2(resource.size() < 20000, qPrintable(QString::number(resource.size())));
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
        // A null byte array stands for a variable that is not set at all.
        QTest::newRow("unset") << QByteArray() << true;
        QTest::newRow("1") << QByteArrayLiteral("1") << false;
        QTest::newRow("0") << QByteArrayLiteral("0") << true;
        // Empty but not null, so the variable is set to nothing instead of being removed.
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
        // Made after the environment is in place, so the row holds whether the variable is read on
        // construction or in fullScreen().
        auto *root = new OrvekShellState; // lives as long as the process, like the root
        QCOMPARE(root->fullScreen(), fullScreen);
        // Keeps the last row's value from reaching the tests that follow.
        qunsetenv("ORVEK_WINDOWED");
    }

    // WCAG 2.1's figures: black on white 21:1, the same colour 1:1, and the
    // shell's own pairs.
    void contrastRatio_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        // The formula is (lighter + 0.05) / (darker + 0.05) on relative luminance: 1.05 / 0.05 =
        // 21.
        QTest::newRow("black on white") << QColor::fromRgb(0x000000) << QColor::fromRgb(0xFFFFFF) << 21.0;
        QTest::newRow("same colour") << QColor::fromRgb(0x626262) << QColor::fromRgb(0x626262) << 1.0;
        // The lighter colour goes on top of the fraction whichever argument it is, so swapping the
        // two changes nothing.
        QTest::newRow("either order") << QColor::fromRgb(0xFFFFFF) << QColor::fromRgb(0x000000) << 21.0;
        // The luminances are about 0.122 and 0.028, which gives 0.172 / 0.078, or 2.19.
        QTest::newRow("old weight grey") << QColor::fromRgb(0x626262) << QColor::fromRgb(0x2F2F2F) << 2.19;
        QTest::newRow("new weight grey") << QColor::fromRgb(0xB0B0B0) << QColor::fromRgb(0x3F3F3F) << 4.86;
        QTest::newRow("white on the accent") << QColor::fromRgb(0xFFFFFF) << QColor::fromRgb(0x0EA8E2) << 2.72;
        QTest::newRow("the row's grey") << QColor::fromRgb(0x626262) << QColor::fromRgb(0xEAEAEA) << 5.07;
    }
    void contrastRatio()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        // The table's figures have two decimals, so half of the last one is the tolerance.
        QVERIFY2(qAbs(Contrast::ratio(a, b) - ratio) < 0.005, qPrintable(QString::number(Contrast::ratio(a, b))));
    }

    // 4.5:1, or 3:1 from 24 px or from 19 px bold.
    void requiredContrast()
    {
        QCOMPARE(Contrast::required(18, false), 4.5);
        // The pairs sit on either side of each threshold, and the threshold itself already belongs
        // to large text.
        QCOMPARE(Contrast::required(23.9, false), 4.5);
        QCOMPARE(Contrast::required(24, false), 3.0);
        QCOMPARE(Contrast::required(18.9, true), 4.5);
        QCOMPARE(Contrast::required(19, true), 3.0);
    }

    // White where it reaches the ratio its size needs, else the dark tone.
    void inkOnAFill_data()
    {
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<double>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QColor>("ink");
        const QColor white(0xFFFFFF);
        const QColor dark(0x2F2F2F);
        // White on pure red is just under 4:1. At 24 px only 3:1 is needed, so white stays; at 16
        // px the 4.5:1 for small text rules it out.
        QTest::newRow("red, large (4:1)") << QColor::fromRgb(0xFF0000) << 24.0 << true << white;
        QTest::newRow("red, small (4:1)") << QColor::fromRgb(0xFF0000) << 16.0 << false << dark;
        QTest::newRow("orange, large (2.4:1)") << QColor::fromRgb(0xFF8A00) << 40.0 << true << dark;
        // 19 px bold counts as large, but 2.72:1 misses even 3:1.
        QTest::newRow("accent, bold 19 px (2.7:1)") << QColor::fromRgb(0x0EA8E2) << 19.0 << true << dark;
        // Bold at 15 px is still small text, so 4.5:1 applies; white reaches about 4.54:1 and just
        // passes.
        QTest::newRow("mid grey, small (4.5:1)") << QColor::fromRgb(0x767676) << 15.0 << true << white;
        QTest::newRow("surface") << QColor::fromRgb(0x3F3F3F) << 12.0 << false << white;
    }
    void inkOnAFill()
    {
        QFETCH(QColor, fill);
        QFETCH(double, pixelSize);
        QFETCH(bool, bold);
        QFETCH(QColor, ink);
        QCOMPARE(Theme::instance().inkOn(fill, pixelSize, bold), ink);
    }

    // Icons need 3:1: white on the status bar's red, dark on its green.
    void iconInkOnAFill()
    {
        // White reaches about 4.9:1 on this red.
        QCOMPARE(Theme::instance().iconInkOn(QColor::fromRgb(0xE40000)), QColor::fromRgb(0xFFFFFF));
        QCOMPARE(Theme::instance().iconInkOn(QColor::fromRgb(0x474747)), QColor::fromRgb(0xFFFFFF));
        // White gets only about 2.3:1 here and 1.9:1 on the next fill, both short of 3:1, so the
        // dark tone is chosen.
        QCOMPARE(Theme::instance().iconInkOn(QColor::fromRgb(0x33C600)), QColor::fromRgb(0x2F2F2F));
        QCOMPARE(Theme::instance().iconInkOn(QColor::fromRgb(0xF5B100)), QColor::fromRgb(0x2F2F2F));
    }

    void listenersCanBeRemoved()
    {
        MyTheme notifier;
        int calls = 0;
        const int id = notifier.addListener([&] { ++calls; });
        notifier.notifyListeners();
        notifier.removeListener(id);
        notifier.notifyListeners();
        // Only the call before the removal counts. The id from addListener() is what identifies
        // the listener.
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
