#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The shell's one colour scheme (always dark) and its font families.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isDark READ isDark CONSTANT)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary CONSTANT)
    Q_PROPERTY(QColor tertiary MEMBER tertiary CONSTANT)
    Q_PROPERTY(QColor error MEMBER error CONSTANT)
    Q_PROPERTY(QColor onError MEMBER onError CONSTANT)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor onBackground MEMBER onBackground CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor onSurface MEMBER onSurface CONSTANT)
    Q_PROPERTY(QString clockFamily READ clockFamily CONSTANT)
    Q_PROPERTY(QString meridiemFamily READ meridiemFamily CONSTANT)
    Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)
    Q_PROPERTY(QString emojiFamily READ emojiFamily CONSTANT)
public:
    static Theme &instance();
    static Theme *create(QQmlEngine *, QJSEngine *);

    const QColor primary { 0x3F3F3F };
    const QColor onPrimary { 0x474747 };
    const QColor secondary { 0x474747 };
    const QColor onSecondary { 0x0EA8E2 };
    const QColor tertiary { 0x999999 };
    const QColor error { 0x2F2F2F };
    const QColor onError { 0x2F2F2F };
    const QColor background { 0x2F2F2F };
    const QColor onBackground { 0xFFFFFF };
    const QColor surface { 0x3F3F3F };
    const QColor onSurface { 0x3F3F3F };

    bool isDark() const { return true; }
    QString clockFamily() const { return m_clockFamily; }
    QString meridiemFamily() const { return m_meridiemFamily; }
    QString iconFamily() const { return m_iconFamily; }
    QString emojiFamily() const { return QStringLiteral("Noto Color Emoji"); }

    // The colour of a label of this size on `fill`: white where white
    // reaches the readable contrast (WCAG 2.1 AA), else the dark background
    // tone. Bright fills (green, amber, the blue) keep their colour and get
    // dark labels.
    Q_INVOKABLE QColor inkOn(const QColor &fill, qreal pixelSize, bool bold) const;
    // The same for an icon, which needs 3:1 as any graphic that carries
    // meaning.
    Q_INVOKABLE QColor iconInkOn(const QColor &fill) const;

    // The application palette for the dark scheme, whatever the platform
    // prefers.
    QPalette palette() const;
    // Registers the embedded fonts; needs a QGuiApplication.
    void registerFonts();

private:
    Theme() = default;
    QString m_clockFamily = QStringLiteral("Azeret Mono");
    QString m_meridiemFamily = QStringLiteral("Rubik");
    QString m_iconFamily = QStringLiteral("Material Icons");
};
