/*
 * Names icon font code points once for C++ and passes a subset of them on to QML. C++ code takes
 * the strings from the namespace directly; the QML singleton copies its share into constant
 * members when it is constructed. A glyph that QML needs therefore has three places to keep in
 * step: the namespace constant, the property and the member. The strings show as icons only when
 * drawn in the icon font, whose family name the theme holds.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Glyphs of the Material Icons font, by what they show.
namespace Glyph {
// Each code lies in Unicode's private use area, U+E000 to U+F8FF, so one 16-bit QChar holds it. A
// code above U+FFFF would need a surrogate pair and could not be written this way. The constants
// are inline so that several sources can include this header and still share one definition.
inline const QString questionAnswer = QString(QChar(0xE8AF));
inline const QString scale = QString(QChar(0xEB5F));
inline const QString checkCircle = QString(QChar(0xE86C));
inline const QString cloudOff = QString(QChar(0xE2C1));
inline const QString watch = QString(QChar(0xE334));
inline const QString settings = QString(QChar(0xE8B8));
inline const QString wifi = QString(QChar(0xE63E));
inline const QString wifiNoInternet = QString(QChar(0xF064));
// Not interchangeable with powerOff below, which has a code of its own; QML gets both.
inline const QString powerSettings = QString(QChar(0xE8AC)); // outlined power symbol
inline const QString restart = QString(QChar(0xF053));       // restart_alt
inline const QString infoOutline = QString(QChar(0xE88F));
inline const QString timer10 = QString(QChar(0xE423));
inline const QString circleOutline = QString(QChar(0xE836));
inline const QString powerOff = QString(QChar(0xE646));
inline const QString arrowBack = QString(QChar(0xE5E0));
inline const QString arrowForward = QString(QChar(0xE5E1));
inline const QString thumbUp = QString(QChar(0xE8DC));
inline const QString chevronLeft = QString(QChar(0xE5CB));
inline const QString chevronRight = QString(QChar(0xE5CC));
inline const QString signalWifi = QString(QChar(0xE1D8));     // full strength
inline const QString signalWifiLock = QString(QChar(0xE1D9)); // full strength, padlock
inline const QString bin = QString(QChar(0xE872));
inline const QString shield = QString(QChar(0xE9E0));
inline const QString noShield = QString(QChar(0xE9D4));
inline const QString globe = QString(QChar(0xE80B));
inline const QString eyeOpen = QString(QChar(0xE8F4));
inline const QString eyeCrossed = QString(QChar(0xE8F5));
inline const QString circledCross = QString(QChar(0xE888));
inline const QString computer = QString(QChar(0xE30A));
inline const QString link = QString(QChar(0xE157));
inline const QString cloud = QString(QChar(0xE2BD));
inline const QString widgets = QString(QChar(0xE1BD));
inline const QString backspace = QString(QChar(0xE14A));
} // namespace Glyph

// The glyphs the QML views draw directly.
class Icons : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString settings MEMBER settings CONSTANT)
    Q_PROPERTY(QString watch MEMBER watch CONSTANT)
    Q_PROPERTY(QString scale MEMBER scale CONSTANT)
    Q_PROPERTY(QString wifi MEMBER wifi CONSTANT)
    Q_PROPERTY(QString wifiNoInternet MEMBER wifiNoInternet CONSTANT)
    Q_PROPERTY(QString powerOff MEMBER powerOff CONSTANT)
    Q_PROPERTY(QString powerSettings MEMBER powerSettings CONSTANT)
    Q_PROPERTY(QString restart MEMBER restart CONSTANT)
    Q_PROPERTY(QString arrowBack MEMBER arrowBack CONSTANT)
    Q_PROPERTY(QString arrowForward MEMBER arrowForward CONSTANT)
    Q_PROPERTY(QString thumbUp MEMBER thumbUp CONSTANT)
    Q_PROPERTY(QString chevronLeft MEMBER chevronLeft CONSTANT)
    Q_PROPERTY(QString chevronRight MEMBER chevronRight CONSTANT)
    Q_PROPERTY(QString checkCircle MEMBER checkCircle CONSTANT)
    Q_PROPERTY(QString backspace MEMBER backspace CONSTANT)
public:
    using QObject::QObject;
    // These members are const, which is what lets the properties be CONSTANT: QML reads them
    // without a change signal. Copying a QString shares its data, so the members do not duplicate
    // the text. The names match the namespace's, hence the explicit Glyph:: on the right; a bare
    // name would mean the member itself.
    const QString settings = Glyph::settings;
    const QString watch = Glyph::watch;
    const QString scale = Glyph::scale;
    const QString wifi = Glyph::wifi;
    const QString wifiNoInternet = Glyph::wifiNoInternet;
    const QString powerOff = Glyph::powerOff;
    const QString powerSettings = Glyph::powerSettings;
    const QString restart = Glyph::restart;
    const QString arrowBack = Glyph::arrowBack;
    const QString arrowForward = Glyph::arrowForward;
    const QString thumbUp = Glyph::thumbUp;
    const QString chevronLeft = Glyph::chevronLeft;
    const QString chevronRight = Glyph::chevronRight;
    const QString checkCircle = Glyph::checkCircle;
    const QString backspace = Glyph::backspace;
};
