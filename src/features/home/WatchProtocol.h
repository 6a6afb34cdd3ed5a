#pragma once

#include "core/OneShotScheduler.h"
#include "ProtocolRealTime.h"

#include <QObject>
#include <QString>

class HomeFlags;

// The 48-hour watch-monitoring protocol as the home screen sees it: mirrors
// protocol_till into the flags, keeps the one completion check armed, and
// asks the view for its dialogs.
class WatchProtocol : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString runningTitle READ runningTitle CONSTANT)
    Q_PROPERTY(QString runningText READ runningText CONSTANT)
    Q_PROPERTY(QString completeTitle READ completeTitle CONSTANT)
    Q_PROPERTY(QString completeText READ completeText CONSTANT)
public:
    explicit WatchProtocol(HomeFlags &flags, QObject *parent = nullptr);

    // Sets the protocol flags from protocol_till and, while the protocol
    // runs, (re)arms the completion check for its end.
    Q_INVOKABLE void loadProtocolPref();
    // Tap on the strip or on Start Monitoring.
    Q_INVOKABLE void protocolOnTap();
    // The home screen's offer: "Start" starts the protocol at once;
    // "Later" (or a tap outside) leaves it pending and writes nothing.
    Q_INVOKABLE void startFromOffer();
    Q_INVOKABLE void laterFromOffer() {}

    // The periodic poll's look at protocol_till (its value `till`): a
    // running protocol is seen running again, and one the wall clock had
    // jumped past the end of is shown running again once the clock is back
    // before the end, with its completion check waiting for the end again.
    void followPoll(qint64 till);
    // The protocol ending at `till` has really ended: the wall clock says so
    // and real time agrees.
    bool hasEnded(qint64 till) const { return m_realTime.hasEnded(till); }
    // Time left of the protocol ending at `till`, in real time when the wall
    // clock has jumped ahead.
    qint64 remainingMs(qint64 till) const { return m_realTime.remainingMs(till); }

    // The completion check's scheduler (at most one check armed).
    const OneShotScheduler &completionScheduler() const { return m_schedulerWatchComplete; }

    static QString runningTitle() { return QStringLiteral("Watch Monitoring \nRunning"); }
    static QString runningText()
    {
        return QStringLiteral("Your 48 hour watch monitoring is running. Please ensure your watch "
                              "is on your wrist while this countdown is active.");
    }
    static QString completeTitle() { return QStringLiteral("Watch Monitoring \nComplete"); }
    static QString completeText()
    {
        return QStringLiteral("Congratulations! you have successfully completed the 48 hour health "
                              "monitoring. You can now remove your watch.");
    }

Q_SIGNALS:
    // Show the "Running" dialog (runningTitle, runningText).
    void runningDialogRequested();
    // Show the offer dialog with "Later" and "Start".
    void offerDialogRequested();
    // Show the "Complete" dialog (completeTitle, completeText).
    void completionDialogRequested();

private:
    void completionCheck(qint64 armedTill);
    void armCompletionCheck(qint64 armedTill, qint64 atMs);

    HomeFlags &m_flags;
    ProtocolRealTime m_realTime;
    OneShotScheduler m_schedulerWatchComplete;
};
