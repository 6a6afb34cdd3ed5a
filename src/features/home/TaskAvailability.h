#pragma once

#include <QObject>

class HomeFlags;
class WatchProtocol;

// Turns the schedule store into the home screen's task flags.
class TaskAvailability : public QObject
{
    Q_OBJECT
public:
    explicit TaskAvailability(HomeFlags &flags, QObject *parent = nullptr);

    // The periodic poll: lights or darkens Survey, FollowUp and Weigh In and
    // clears protocol flags whose end has passed. Stops at the first key
    // that holds a value of the wrong type.
    Q_INVOKABLE void newLoadPref();
    // "Activate Protocol": a fresh programme, survey due in 1 s, weigh-in
    // due in 7 s, no follow-up, no protocol.
    Q_INVOKABLE void testloadPref();

    // From now on the poll leaves the running flag to the protocol while
    // real time disagrees with a wall clock past the end, and lets the
    // protocol follow protocol_till on each run.
    void followProtocol(WatchProtocol *protocol) { m_protocol = protocol; }

private:
    HomeFlags &m_flags;
    WatchProtocol *m_protocol = nullptr;
};
