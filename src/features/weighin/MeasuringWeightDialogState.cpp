/*
 * Turns a stream of scale readings into what a measuring dialog shows. start() begins the
 * listening and the progress timer; after that, good readings set the mode and bad ones hide the
 * values, and both end in redraw(), which announces the new state. Progress ticks change only the
 * counter, which becomes visible with the next reading. The first complete reading arms a single
 * close timer, and closing the dialog stops both timers and the listening for good.
 */
#include "MeasuringWeightDialogState.h"

#include "core/Diagnostics.h"
#include "services/connectivity/OrvekConnManager.h"


MeasuringWeightDialogState::MeasuringWeightDialogState(QObject *parent) : QObject(parent)
{
    m_progressTimer.setInterval(defaultProgressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &MeasuringWeightDialogState::onProgressTick);
    m_closeTimer.setSingleShot(true);
    // A coarse timer may fire a second early on a 20 s wait.
    m_closeTimer.setTimerType(Qt::PreciseTimer);
    m_closeTimer.setInterval(defaultCloseDelayMs);
    connect(&m_closeTimer, &QTimer::timeout, this, [this] {
        if (!m_closed)
            Q_EMIT closeRequested();
    });
}

bool MeasuringWeightDialogState::isBodyWeight(double weight)
{
    return weight >= 0 && weight <= maxWeight; // false for NaN too
}

QString MeasuringWeightDialogState::formatWeight(double weight)
{
    if (!isBodyWeight(weight))
        return {};
    // "-0.00" for a minus zero otherwise.
    return QString::number(weight == 0 ? 0.0 : weight, 'f', 2);
}

QString MeasuringWeightDialogState::unitLabel(quint32 unit)
{
    switch (unit) {
    case 0: return QStringLiteral("Lbs");
    case 1: return QStringLiteral("Kg");
    default: return QStringLiteral("??");
    }
}

weightDialogMode MeasuringWeightDialogState::modeFor(const ScaleReading &reading)
{
    // Contact and completeness mean something only while in progress; a
    // complete reading wins over a bad contact.
    if (reading.inProgress && reading.complete)
        return weightDialogMode::Complete;
    // A reading marked complete but not in progress therefore gives Measuring.
    if (!reading.inProgress)
        return weightDialogMode::Measuring;
    if (reading.contactCode == ScaleReading::badContact)
        return weightDialogMode::InvalidContact;
    return weightDialogMode::Measuring;
}

QColor MeasuringWeightDialogState::color() const
{
    return weightDialogueProperties().value(m_mode).value(QStringLiteral("color")).value<QColor>();
}

QString MeasuringWeightDialogState::heading() const
{
    return weightDialogueProperties().value(m_mode).value(QStringLiteral("heading")).toString();
}

QString MeasuringWeightDialogState::text() const
{
    return weightDialogueProperties().value(m_mode).value(QStringLiteral("text")).toString();
}

QString MeasuringWeightDialogState::weightText() const
{
    return m_hasReading ? formatWeight(m_reading.weight) : QString();
}

QString MeasuringWeightDialogState::unitText() const
{
    return m_hasReading ? unitLabel(m_reading.unit) : QString();
}

void MeasuringWeightDialogState::setProgressIntervalMs(int ms)
{
    // Setting the interval of a running QTimer restarts its wait, so an unchanged value is
    // ignored.
    if (ms == m_progressTimer.interval())
        return;
    m_progressTimer.setInterval(ms);
    Q_EMIT intervalsChanged();
}

void MeasuringWeightDialogState::setCloseDelayMs(int ms)
{
    if (ms == m_closeTimer.interval())
        return;
    m_closeTimer.setInterval(ms);
    Q_EMIT intervalsChanged();
}

void MeasuringWeightDialogState::start()
{
    // A second call would register the listeners twice, and a closed dialog cannot be started
    // again.
    if (m_started || m_closed)
        return;
    m_started = true;
    m_progressTimer.start();
    auto *stream = orvekConnManager().scaleData;
    // The connections are kept so that dialogClosed() can end exactly these.
    m_listening << stream->listen(this, [this](const ComOrvekConnectivityManagerScaleData &signal) {
        onReading(signal.body());
    });
    m_listening << stream->listenErrors(this, [this](const ConnectivitySignalError &error) {
        diagnostic(error.text());
        onBadReading();
    });
}

void MeasuringWeightDialogState::dialogClosed()
{
    if (m_closed)
        return;
    // Set first, so that a reading or error still arriving is ignored by the handlers. Calling
    // this again does nothing.
    m_closed = true;
    m_progressTimer.stop();
    m_closeTimer.stop();
    for (const QMetaObject::Connection &connection : std::as_const(m_listening))
        disconnect(connection);
    m_listening.clear();
}

void MeasuringWeightDialogState::onReading(const ScaleReading &reading)
{
    if (m_closed)
        return;
    // A weight that no body can have (or no number at all) cannot be shown,
    // and its hundreds of digits would not fit: treat it as no reading.
    if (!isBodyWeight(reading.weight)) {
        diagnostic(QStringLiteral("ScaleData with a weight that is not a body weight: %1").arg(reading.weight));
        onBadReading();
        return;
    }
    m_reading = reading;
    m_lastInProgress = reading.inProgress;
    m_mode = modeFor(reading);
    if (m_mode == weightDialogMode::Complete) {
        // Fills all dots before redraw() runs, because that copies the counter into the shown
        // value.
        if (m_progress != m_dotCount) {
            m_progress = m_dotCount;
            Q_EMIT progressChanged();
        }
        // Only the first complete reading starts the close.
        if (!m_closeStarted) {
            // Never reset, so later complete readings do not extend the wait, and a bad reading
            // does not cancel it.
            m_closeStarted = true;
            m_closeTimer.start();
        }
    }
    m_hasReading = true;
    redraw();
}

void MeasuringWeightDialogState::onBadReading()
{
    if (m_closed)
        return;
    // Only the flag changes. The last mode and in-progress state remain, so ticks can go on
    // counting until the next good reading.
    m_hasReading = false;
    redraw();
}

void MeasuringWeightDialogState::onProgressTick()
{
    ++m_ticks;
    // Ticks fill at most four of the five dots; the last is left to a complete reading. If
    // readings stay in progress, ticks 1 to 4 raise the counter to 4 and tick 5 stops the timer.
    if (m_progress >= m_dotCount - 1) {
        m_progressTimer.stop();
        return;
    }
    // While the latest good reading is not in progress, ticks pass without moving the counter.
    if (m_lastInProgress) {
        ++m_progress;
        Q_EMIT progressChanged();
    }
}

void MeasuringWeightDialogState::redraw()
{
    // The counter may have run ahead since the last reading, for example to 3 while one dot is
    // lit; the dots catch up here.
    m_shownProgress = m_progress;
    Q_EMIT readingChanged();
}
