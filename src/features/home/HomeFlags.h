/*
 * Holds six values behind Qt properties that share one change signal. Every setter goes through
 * the same template, which compares, stores and then emits, so a directly connected slot such as
 * HomeScreenState::onFlagsChanged already reads the new value inside the setter call.
 */
#pragma once

#include <QObject>

// The home screen's task and protocol flags. The schedule rules write them;
// the home screen's view only reads them. Each setter notifies only on change.
class HomeFlags : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSurveyDue READ isSurveyDue WRITE setSurveyDue NOTIFY changed)
    Q_PROPERTY(bool isFollowupDue READ isFollowupDue WRITE setFollowupDue NOTIFY changed)
    Q_PROPERTY(bool isWeighDue READ isWeighDue WRITE setWeighDue NOTIFY changed)
    Q_PROPERTY(bool isProtocolRunning READ isProtocolRunning WRITE setProtocolRunning NOTIFY changed)
    Q_PROPERTY(bool isProtocolPending READ isProtocolPending WRITE setProtocolPending NOTIFY changed)
    Q_PROPERTY(qint64 protocolDateTime READ protocolDateTime WRITE setProtocolDateTime NOTIFY changed)
public:
    using QObject::QObject;

    bool isSurveyDue() const { return m_surveyDue; }
    bool isFollowupDue() const { return m_followupDue; }
    bool isWeighDue() const { return m_weighDue; }
    bool isProtocolRunning() const { return m_protocolRunning; }
    bool isProtocolPending() const { return m_protocolPending; }
    // End of the running protocol, ms since the epoch; 0 when not set.
    qint64 protocolDateTime() const { return m_protocolDateTime; }

    void setSurveyDue(bool due) { update(m_surveyDue, due); }
    void setFollowupDue(bool due) { update(m_followupDue, due); }
    void setWeighDue(bool due) { update(m_weighDue, due); }
    void setProtocolRunning(bool running) { update(m_protocolRunning, running); }
    void setProtocolPending(bool pending) { update(m_protocolPending, pending); }
    void setProtocolDateTime(qint64 ms) { update(m_protocolDateTime, ms); }

Q_SIGNALS:
    // Carries no hint of which value changed, so a receiver has to read again whatever it shows.
    void changed();

private:
    // Returns early on an equal value, so the ten-second poll can write the same flags again
    // without redrawing the buttons. T is deduced from both arguments, so the value must have
    // exactly the field's type.
    template<typename T>
    void update(T &field, T value)
    {
        if (field == value)
            return;
        field = value;
        Q_EMIT changed();
    }

    bool m_surveyDue = false;
    bool m_followupDue = false;
    bool m_weighDue = false;
    bool m_protocolRunning = false;
    bool m_protocolPending = false;
    qint64 m_protocolDateTime = 0;
};
