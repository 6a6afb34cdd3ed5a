/*
 * Runs an external tool for each step and turns its exit code and printed text into results. The
 * other functions all go through run(), so its time limit and its event loop wait apply to them
 * too.
 */
#include "RealNetworkManager.h"

#include <QProcess>
#include <QSignalSpy>

namespace RealNm {

namespace {

// Each step of sim/real-nm waits at most a minute on its own.
constexpr int toolMs = 150000;

} // namespace

bool run(const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(ORVEK_REAL_NM), arguments);
    if (!finished.wait(toolMs)) {
        qWarning() << "real-nm" << arguments << "did not finish";
        process.kill();
        process.waitForFinished();
        return false;
    }
    // Filled even when the tool exits with an error, so callers check the result before they use
    // the text.
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool stopDaemon()
{
    return run({QStringLiteral("stop")});
}

bool startDaemon()
{
    return run({QStringLiteral("start")});
}

bool addUplink()
{
    return run({QStringLiteral("uplink")});
}

std::optional<EapScenario> addEapProfile()
{
    QString output;
    if (!run({QStringLiteral("eap-profile")}, &output))
        return std::nullopt;
    EapScenario scenario;
    // Expects lines such as "device /some/path". Lines of another shape are skipped, and the check
    // after the loop turns a missing path into a failure.
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u' ');
        if (fields.size() == 2 && fields[0] == QStringLiteral("device"))
            scenario.device = fields[1];
        else if (fields.size() == 2 && fields[0] == QStringLiteral("profile"))
            scenario.profile = fields[1];
    }
    if (scenario.device.isEmpty() || scenario.profile.isEmpty())
        return std::nullopt;
    return scenario;
}

QString activate(const QString &profile, const QString &device)
{
    QString output;
    if (!run({QStringLiteral("activate"), profile, device}, &output))
        return {};
    // Drops the line end the tool prints, which would not belong to an object path.
    return output.trimmed();
}

} // namespace RealNm
