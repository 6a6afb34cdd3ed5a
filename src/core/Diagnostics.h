#pragma once

#include <QString>
#include <functional>

// Diagnostic lines go to standard output, one line each, with no level and
// no time stamp. Tests install a sink to read them back.
void diagnostic(const QString &line);

using DiagnosticSink = std::function<void(const QString &line)>;
// Replace the output (empty function: back to standard output).
void setDiagnosticSink(DiagnosticSink sink);
