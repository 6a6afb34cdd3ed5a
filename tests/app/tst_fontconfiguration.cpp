/*
 * Compares two fontconfig configurations in one process: the one the system loads by default and
 * the one left current after FontConfiguration::install(). Setup obtains both, then each data row
 * runs one query through each of them and compares the results as text: a description of the best
 * match, or the ordered list of fallback files. The last test calls install() again with an
 * environment variable set and expects the current configuration to stay as it was. All tests
 * share the two pointers, so setup must succeed first.
 */
#include "app/FontConfiguration.h"

#include <QtTest>

#include <fontconfig/fontconfig.h>

#include <memory>

// The shell's configuration must draw exactly as the system's: the same font
// file for each family and fallback, with the same rendering settings.
class TestFontConfiguration : public QObject
{
    Q_OBJECT

    struct Destroy {
        // One overload per fontconfig type lets a single deleter serve every unique_ptr here;
        // unique_ptr does not call it for null.
        void operator()(FcPattern *p) const { FcPatternDestroy(p); }
        void operator()(FcFontSet *s) const { FcFontSetDestroy(s); }
        void operator()(FcConfig *c) const { FcConfigDestroy(c); }
    };
    using Pattern = std::unique_ptr<FcPattern, Destroy>;

    FcConfig *m_system = nullptr;
    // Borrowed from fontconfig, which keeps the current configuration alive; unlike m_system it is
    // not destroyed here.
    FcConfig *m_shell = nullptr;

    static Pattern prepared(FcConfig *config, const char *query)
    {
        Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8 *>(query)));
        // The configuration's rules run before the defaults, because FcDefaultSubstitute fills in
        // only what is still unset. Fontconfig expects both steps before matching or sorting.
        FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        return pattern;
    }

    // What Qt reads of a match: the file and how to render it.
    static QString describe(FcPattern *font)
    {
        if (!font)
            return QStringLiteral("no match");
        // Points into the font pattern, so the text must be copied before that pattern is freed.
        FcChar8 *file = nullptr;
        FcPatternGetString(font, FC_FILE, 0, &file);
        // The getters leave these values alone when a property is absent. A missing hint style
        // therefore reads -1, distinct from a real 0, while a missing boolean reads the same as
        // false.
        int hintStyle = -1, rgba = -1, lcdFilter = -1;
        FcBool antialias = FcFalse, hinting = FcFalse, autohint = FcFalse, embolden = FcFalse, embeddedBitmap = FcFalse;
        FcPatternGetInteger(font, FC_HINT_STYLE, 0, &hintStyle);
        FcPatternGetInteger(font, FC_RGBA, 0, &rgba);
        FcPatternGetInteger(font, FC_LCD_FILTER, 0, &lcdFilter);
        FcPatternGetBool(font, FC_ANTIALIAS, 0, &antialias);
        FcPatternGetBool(font, FC_HINTING, 0, &hinting);
        FcPatternGetBool(font, FC_AUTOHINT, 0, &autohint);
        FcPatternGetBool(font, FC_EMBOLDEN, 0, &embolden);
        FcPatternGetBool(font, FC_EMBEDDED_BITMAP, 0, &embeddedBitmap);
        double pixelSize = 0, scale = 0;
        FcPatternGetDouble(font, FC_PIXEL_SIZE, 0, &pixelSize);
        FcPatternGetDouble(font, "pixelsizefixupfactor", 0, &scale);
        return QStringLiteral("%1 hintstyle=%2 hinting=%3 autohint=%4 antialias=%5 rgba=%6 lcdfilter=%7 "
                              "embolden=%8 embeddedbitmap=%9 pixelsize=%10 fixup=%11")
            .arg(QString::fromUtf8(reinterpret_cast<const char *>(file)))
            .arg(hintStyle).arg(hinting).arg(autohint).arg(antialias).arg(rgba).arg(lcdFilter)
            .arg(embolden).arg(embeddedBitmap).arg(pixelSize).arg(scale);
    }

    static QString match(FcConfig *config, const char *query)
    {
        Pattern pattern = prepared(config, query);
        FcResult result;
        // FcFontMatch returns a new pattern that the caller must destroy, or null, which
        // describe() turns into "no match".
        Pattern font(FcFontMatch(config, pattern.get(), &result));
        return describe(font.get());
    }

    // Qt's fallback list for a family: the sorted fonts, by file.
    static QStringList fallbacks(FcConfig *config, const char *query)
    {
        Pattern pattern = prepared(config, query);
        FcResult result;
        // FcFalse turns trimming off, so fonts that add no new characters stay in the list and
        // their order is compared too.
        std::unique_ptr<FcFontSet, Destroy> set(FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
        QStringList files;
        for (int i = 0; set && i < set->nfont; ++i) {
            FcChar8 *file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                files << QString::fromUtf8(reinterpret_cast<const char *>(file));
        }
        return files;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The system's, loaded the way fontconfig starts by default.
        m_system = FcInitLoadConfigAndFonts();
        QVERIFY(m_system);
        QVERIFY(FontConfiguration::install());
        // Read only after install(), so that it is the configuration install() left current.
        m_shell = FcConfigGetCurrent();
        QVERIFY(m_shell);
        QVERIFY(m_shell != m_system);
    }

    void cleanupTestCase() { FcConfigDestroy(m_system); }

    void sameMatchAsTheSystem_data()
    {
        QTest::addColumn<QByteArray>("query");
        // Qt's default family, the generic ones, what the views name, and
        // sizes on both sides of the small-size and bitmap rules.
        for (const char *query : { "Sans Serif", "sans-serif", "serif", "monospace", "emoji", "DejaVu Sans:weight=200",
                                   "DejaVu Sans:bold", "DejaVu Sans:pixelsize=9", "DejaVu Sans:pixelsize=114",
                                   "Noto Color Emoji", "Noto Color Emoji:pixelsize=40", "Azeret Mono", "Rubik:weight=500",
                                   "Material Icons", "sans-serif:lang=ar", "sans-serif:lang=zh-cn", "Nonexistent Family" })
            QTest::newRow(query) << QByteArray(query);
    }

    void sameMatchAsTheSystem()
    {
        QFETCH(QByteArray, query);
        const QString shell = match(m_shell, query.constData());
        // Two failed matches would both read "no match" and compare equal, so that case is ruled
        // out first.
        QVERIFY2(!shell.startsWith(QLatin1String("no match")), qPrintable(shell));
        QCOMPARE(shell, match(m_system, query.constData()));
    }

    void sameFallbacksAsTheSystem_data()
    {
        QTest::addColumn<QByteArray>("query");
        for (const char *query : { "Sans Serif", "sans-serif", "monospace", "emoji", "Azeret Mono" })
            QTest::newRow(query) << QByteArray(query);
    }

    void sameFallbacksAsTheSystem()
    {
        QFETCH(QByteArray, query);
        const QStringList shell = fallbacks(m_shell, query.constData());
        // Two empty lists would also compare equal.
        QVERIFY(!shell.isEmpty());
        QCOMPARE(shell, fallbacks(m_system, query.constData()));
    }

    // A configuration named by the environment wins; the current one stays.
    void environmentConfigurationIsKept_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::newRow("file") << QByteArray("FONTCONFIG_FILE");
        QTest::newRow("path") << QByteArray("FONTCONFIG_PATH");
    }

    void environmentConfigurationIsKept()
    {
        QFETCH(QByteArray, variable);
        FcConfig *before = FcConfigGetCurrent();
        qputenv(variable.constData(), "/etc/fonts/fonts.conf");
        const bool installed = FontConfiguration::install();
        // Cleared before the checks, since a failing QVERIFY returns at once and would leave the
        // variable set for the next row.
        qunsetenv(variable.constData());
        QVERIFY(!installed);
        // Compares pointers: the very same configuration object must still be current, not an
        // equal copy.
        QCOMPARE(FcConfigGetCurrent(), before);
    }
};

QTEST_APPLESS_MAIN(TestFontConfiguration)
#include "tst_fontconfiguration.moc"
