/*
 * Picks readable ink for coloured fills, maps the scheme's colours onto a QPalette and loads the
 * embedded fonts. One instance serves both C++ and QML. The font families are constant properties
 * for QML, so registerFonts() has to run before any view reads them: a later change would not
 * reach existing bindings.
 */
#include "Theme.h"

#include "Contrast.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QQmlEngine>
#include <QResource>

Theme &Theme::instance()
{
    static Theme *theme = new Theme; // lives for the process
    return *theme;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    // The engine must not delete the instance, which C++ code also holds.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

QColor Theme::inkOn(const QColor &fill, qreal pixelSize, bool bold) const
{
    const QColor white(0xFFFFFF);
    // White on the blue 0x0EA8E2 reaches only about 2.7:1, under even the large-text limit of 3:1,
    // so the label turns dark; on 0x3F3F3F it reaches about 10:1 and stays white.
    return Contrast::ratio(white, fill) >= Contrast::required(pixelSize, bold) ? white : background;
}

QColor Theme::iconInkOn(const QColor &fill) const
{
    const QColor white(0xFFFFFF);
    return Contrast::ratio(white, fill) >= 3.0 ? white : background;
}

QPalette Theme::palette() const
{
    QPalette p;
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, onBackground);
    p.setColor(QPalette::Base, surface);
    p.setColor(QPalette::AlternateBase, primary);
    p.setColor(QPalette::Text, onBackground);
    p.setColor(QPalette::Button, primary);
    p.setColor(QPalette::ButtonText, onBackground);
    p.setColor(QPalette::BrightText, onBackground);
    p.setColor(QPalette::Highlight, onSecondary);
    p.setColor(QPalette::HighlightedText, onBackground);
    p.setColor(QPalette::ToolTipBase, surface);
    p.setColor(QPalette::ToolTipText, onBackground);
    p.setColor(QPalette::PlaceholderText, tertiary);
    p.setColor(QPalette::Light, secondary);
    p.setColor(QPalette::Midlight, onPrimary);
    p.setColor(QPalette::Mid, primary);
    p.setColor(QPalette::Dark, background);
    p.setColor(QPalette::Shadow, QColor(Qt::black));
    // The calls above set a role for every colour group, so these overrides for disabled widgets
    // must come after them.
    p.setColor(QPalette::Disabled, QPalette::Text, tertiary);
    p.setColor(QPalette::Disabled, QPalette::WindowText, tertiary);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, tertiary);
    return p;
}

void Theme::registerFonts()
{
    QDirIterator fonts(QStringLiteral(":/fonts"), { QStringLiteral("*.ttf") });
    while (fonts.hasNext()) {
        const QString file = fonts.next();
        // Stored uncompressed in the executable: registered in place, not copied.
        const QResource resource(file);
        // fromRawData only points at the bytes, which works because resource data in the
        // executable outlives the font; compressed data has to be unpacked into its own buffer.
        const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size())
            : resource.uncompressedData();
        // A font that fails to load gives id -1 and no families, so the default family name stays.
        const int id = QFontDatabase::addApplicationFontFromData(data);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            continue;
        if (file.contains(QLatin1String("AzeretMono")))
            m_clockFamily = families.first();
        else if (file.contains(QLatin1String("Rubik")))
            m_meridiemFamily = families.first();
        else if (file.contains(QLatin1String("MaterialIcons")))
            m_iconFamily = families.first();
    }
}
