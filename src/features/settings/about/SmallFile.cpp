#include "SmallFile.h"

#include <QFile>
#include <QFileInfo>

SmallFile SmallFile::read(const QString &path, qint64 limit)
{
    SmallFile result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.m_problem = QStringLiteral("no such file");
        return result;
    }
    // A folder cannot be read, and a FIFO would block the page until written to.
    if (info.isDir()) {
        result.m_problem = QStringLiteral("is a folder, not a file");
        return result;
    }
    if (!info.isFile()) {
        result.m_problem = QStringLiteral("is not a regular file");
        return result;
    }
    if (info.size() > limit) {
        result.m_problem = QStringLiteral("larger than %1 bytes").arg(limit);
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.m_problem = QStringLiteral("cannot be read: %1").arg(file.errorString());
        return result;
    }
    // The file may have grown since it was looked at; read one byte more than
    // allowed to notice.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit) {
        result.m_problem = QStringLiteral("larger than %1 bytes").arg(limit);
        return result;
    }
    if (file.error() != QFileDevice::NoError) {
        result.m_problem = QStringLiteral("cannot be read: %1").arg(file.errorString());
        return result;
    }
    result.m_bytes = std::move(bytes);
    return result;
}
