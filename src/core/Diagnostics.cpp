/*
 * Hands each line to the installed sink or, without one, writes it as UTF-8 to stdout and flushes,
 * so piped output is not held back.
 */
#include "Diagnostics.h"

#include <cstdio>

namespace {
DiagnosticSink &sink()
{
    static DiagnosticSink current;
    return current;
}
} // namespace

void diagnostic(const QString &line)
{
    if (sink()) {
        sink()(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setDiagnosticSink(DiagnosticSink newSink)
{
    sink() = std::move(newSink);
}
