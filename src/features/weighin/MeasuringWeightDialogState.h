#pragma once

#include "services/connectivity/ScaleReading.h"
#include "WeightDialogMode.h"

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// State of one measuring dialog: the latest scale reading, the mode it puts
// the dialog in, the five-dot progress and the close after a complete
// reading. Made fresh for each dialog and dies with it, which ends its
// listening and its timers.
class MeasuringWeightDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int dotCount READ dotCount CONSTANT)
    Q_PROPERTY(int progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool lastInProgress READ lastInProgress NOTIFY readingChanged)
    // The dots light `progress` as it was at the latest reading: the timer
    // alone never redraws the dialog.
    Q_PROPERTY(int shownProgress READ shownProgress NOTIFY readingChanged)
    // False before the first reading and after a bad one ("Whoops").
    Q_PROPERTY(bool hasReading READ hasReading NOTIFY readingChanged)
    Q_PROPERTY(QColor color READ color NOTIFY readingChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY readingChanged)
    Q_PROPERTY(QString text READ text NOTIFY readingChanged)
    Q_PROPERTY(QString weightText READ weightText NOTIFY readingChanged)
    Q_PROPERTY(QString unitText READ unitText NOTIFY readingChanged)
    // The invalid-contact picture takes the place of the weight.
    Q_PROPERTY(bool showPicture READ showPicture NOTIFY readingChanged)
    Q_PROPERTY(int progressIntervalMs READ progressIntervalMs WRITE setProgressIntervalMs NOTIFY intervalsChanged)
    Q_PROPERTY(int closeDelayMs READ closeDelayMs WRITE setCloseDelayMs NOTIFY intervalsChanged)
public:
    static constexpr int defaultProgressIntervalMs = 1000;
    static constexpr int defaultCloseDelayMs = 20 * 1000;

    explicit MeasuringWeightDialogState(QObject *parent = nullptr);

    // The heaviest weight shown; its text, "1000.00", is the longest: 7
    // characters.
    static constexpr double maxWeight = 1000.0;
    // From 0 to maxWeight: anything else is shown as "Whoops".
    static bool isBodyWeight(double weight);
    // Two decimals; empty for a weight that is no body weight.
    static QString formatWeight(double weight);
    static QString unitLabel(quint32 unit);
    // The mode a reading puts the dialog in.
    static weightDialogMode modeFor(const ScaleReading &reading);

    int dotCount() const { return m_dotCount; }
    int progress() const { return m_progress; }
    bool lastInProgress() const { return m_lastInProgress; }
    int shownProgress() const { return m_shownProgress; }
    bool hasReading() const { return m_hasReading; }
    weightDialogMode mode() const { return m_mode; }
    QColor color() const;
    QString heading() const;
    QString text() const;
    QString weightText() const;
    QString unitText() const;
    bool showPicture() const { return m_hasReading && m_mode == weightDialogMode::InvalidContact; }

    int progressIntervalMs() const { return m_progressTimer.interval(); }
    void setProgressIntervalMs(int ms);
    int closeDelayMs() const { return m_closeTimer.interval(); }
    void setCloseDelayMs(int ms);

    bool isListening() const { return !m_listening.isEmpty(); }
    bool isProgressTicking() const { return m_progressTimer.isActive(); }
    bool isCloseArmed() const { return m_closeTimer.isActive(); }
    int closeRemainingMs() const { return m_closeTimer.remainingTime(); }
    // Ticks of the progress timer so far.
    int ticks() const { return m_ticks; }
    bool isClosed() const { return m_closed; }

    // The dialog is on screen: listen to the scale's readings (the stream
    // keeps no last value, so nothing before this is seen) and run the
    // progress timer. Once only.
    Q_INVOKABLE void start();
    // The dialog has closed, by whatever means: nothing more is shown.
    Q_INVOKABLE void dialogClosed();

Q_SIGNALS:
    void progressChanged();
    void readingChanged();
    void intervalsChanged();
    // The close after the first complete reading is due; the dialog that
    // owns this state closes itself.
    void closeRequested();

private:
    void onReading(const ScaleReading &reading);
    void onBadReading();
    void onProgressTick();
    void redraw();

    const int m_dotCount = 5;
    int m_progress = 0;
    bool m_lastInProgress = false;
    int m_shownProgress = 0;
    bool m_hasReading = false;
    weightDialogMode m_mode = weightDialogMode::Measuring;
    ScaleReading m_reading;
    bool m_started = false;
    bool m_closed = false;
    bool m_closeStarted = false;
    int m_ticks = 0;
    QTimer m_progressTimer;
    QTimer m_closeTimer;
    QList<QMetaObject::Connection> m_listening;
};
