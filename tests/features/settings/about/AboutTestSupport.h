/*
 * Helpers for tests that work with fixture files, settings written on the spot, diagnostic lines
 * and child processes. Bytes pass through unchanged, so line ends and encodings reach the tests as
 * they are.
 */
#pragma once

#include "core/Diagnostics.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

namespace AboutTest {

inline QString fixture(const QString &name)
{
    return QStringLiteral(ORVEK_ABOUT_FIXTURES "/") + name;
}

// An unreadable file and an empty one both come back as an empty array.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The diagnostic lines logged while it lives.
class LogCapture
{
public:
    LogCapture() { setDiagnosticSink([this](const QString &line) { m_lines << line; }); }
    // This clears the sink instead of restoring an earlier one, so two captures must not overlap.
    ~LogCapture() { setDiagnosticSink({}); }
    const QStringList &lines() const { return m_lines; }

private:
    QStringList m_lines;
};

struct ProcessResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a command to its end; a crash or a start failure gives exit code -1.
inline ProcessResult run(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    ProcessResult result;
    if (!process.waitForStarted())
        return result;
    process.write(input);
    // A child that reads its input to the end would otherwise wait until the timeout.
    process.closeWriteChannel();
    // After a minute the result keeps -1 and empty output.
    if (!process.waitForFinished(60000))
        return result;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

} // namespace AboutTest
