#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVariantList>

class QQuickWindow;

// Checks a window's visible texts on the live item tree: none cut off
// without eliding, none outside the window, none running into another,
// and each readable against what is drawn behind it (WCAG 2.1 AA: 4.5:1,
// 3:1 for large text and for icons), and none holding a raw control
// character, direction override or unbalanced isolate. Texts behind a modal dialog's dimmer are left out:
// they are not what the user reads then. Also writes the gallery's
// screenshots.
class ScreenCheck : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // One line per problem, naming the text; empty when all is well. The
    // texts of `inactive` items (controls that are off, drawn dark on
    // purpose) need no contrast, as WCAG exempts inactive controls; they
    // must still fit.
    Q_INVOKABLE QStringList check(QQuickWindow *window, const QVariantList &inactive = {}) const;

    // Nothing of the window moves: no page slides, no view fades.
    Q_INVOKABLE bool settled(QQuickWindow *window) const;

    // Writes the window's image as `name`.png into the folder named by
    // ORVEK_SCREENS_DIR; does nothing without it. False when it fails.
    Q_INVOKABLE bool saveScreen(QQuickWindow *window, const QString &name) const;

    // The WCAG 2.1 contrast ratio of two colours (1 to 21).
    Q_INVOKABLE static double contrast(const QColor &a, const QColor &b);
};
