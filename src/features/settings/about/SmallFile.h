#pragma once

#include <QByteArray>
#include <QString>

// A whole small file read at once, with a size bound so that a wrong path
// (a log, a device node, a huge file) is refused instead of read into memory.
class SmallFile
{
public:
    static constexpr qint64 kDefaultLimit = 64 * 1024;

    static SmallFile read(const QString &path, qint64 limit = kDefaultLimit);

    bool ok() const { return m_problem.isEmpty(); }
    const QByteArray &bytes() const { return m_bytes; }
    // Why the file could not be read, for a log line; empty when ok().
    const QString &problem() const { return m_problem; }

private:
    QByteArray m_bytes;
    QString m_problem;
};
