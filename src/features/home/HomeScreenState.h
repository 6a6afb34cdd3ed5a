#pragma once

#include "core/OneShotScheduler.h"
#include "HomeFlags.h"
#include "MainButtonModel.h"
#include "TaskAvailability.h"
#include "WatchProtocol.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// State and logic of the home screen: the clock texts, the task buttons lit
// from the schedule flags, the protocol strip and its countdown. The screen is
// never disposed, so its timers and subscriptions run for the process.
class HomeScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString timeText READ timeText NOTIFY clockChanged)
    Q_PROPERTY(QString meridiemText READ meridiemText NOTIFY clockChanged)
    Q_PROPERTY(QString weekdayText READ weekdayText NOTIFY clockChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY clockChanged)
    Q_PROPERTY(HomeFlags *flags READ flags CONSTANT)
    Q_PROPERTY(QVariantList mainButtons READ mainButtons NOTIFY buttonsChanged)
    Q_PROPERTY(bool pulsing READ pulsing NOTIFY buttonsChanged)
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY countdownChanged)
    Q_PROPERTY(WatchProtocol *protocol READ protocol CONSTANT)
public:
    explicit HomeScreenState(QObject *parent = nullptr);

    QString timeText() const { return m_timeText; }
    QString meridiemText() const { return m_meridiemText; }
    QString weekdayText() const { return m_weekdayText; }
    QString dateText() const { return m_dateText; }
    HomeFlags *flags() { return &m_flags; }
    WatchProtocol *protocol() { return &m_protocol; }
    TaskAvailability *availability() { return &m_availability; }
    QList<MainButtonModel> buttonModels() const;
    QVariantList mainButtons() const;
    // Something on screen pulses: a lit task button or the pending strip.
    bool pulsing() const;
    QString countdownText() const { return m_countdownText; }
    bool isCountdownTicking() const { return m_countdownTimer.isActive(); }

    static QString formatDateTime(const QDateTime &time);
    static QString meridiemIndicator(const QDateTime &time);
    static QString getDate(const QDateTime &time);
    static QString getMonthYear(const QDateTime &time);

    // Tap on the task button at `index` (0-based); dark buttons ignore it.
    Q_INVOKABLE void activate(int index);
    Q_INVOKABLE void protocolOnTap();
    Q_INVOKABLE void startSurvey(bool crucial = false);
    // Asks the view for the "Step on Scale" prompt.
    Q_INVOKABLE void startWeigh();
    // The prompt's "Continue": snoozes the weigh-in for ten minutes.
    Q_INVOKABLE void continueWeigh();
    // When the snoozed weigh-in lights again (0 while nothing is armed).
    qint64 weighDueAt() const { return m_weighScheduler.isArmed() ? m_weighScheduler.targetMs() : 0; }

    // Refreshes the clock texts from one reading of the clock.
    void getTime();
    // The ten-minute watch check.
    void updateWatchInfo();

Q_SIGNALS:
    void clockChanged();
    void buttonsChanged();
    void countdownChanged();
    // The survey could not start; the screen shows the text and stays.
    void surveyUnavailable(const QString &text);
    // The ten-minute watch check has its answer; `redrawn` when the watch's
    // reading was 90 or below, which redraws the screen.
    void watchChecked(bool redrawn);
    // Show the weigh-in prompt; its "Continue" calls continueWeigh().
    void weighPromptRequested();

private:
    void onFlagsChanged();
    void refreshCountdown();

    HomeFlags m_flags;
    WatchProtocol m_protocol { m_flags };
    TaskAvailability m_availability { m_flags };
    QString m_timeText = QStringLiteral("00:00");
    QString m_meridiemText;
    QString m_weekdayText;
    QString m_dateText;
    QString m_countdownText;

    QTimer m_clockTimer;
    QTimer m_pollTimer;
    QTimer m_watchTimer;
    QTimer m_countdownTimer;
    // Lights the snoozed weigh-in again; a later snooze re-arms it.
    OneShotScheduler m_weighScheduler;
};
