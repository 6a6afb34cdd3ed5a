#pragma once

#include <QtGlobal>
#include <optional>

// Health of the scale as reported by ScaleHealth: the code is the index of
// the value. The names are the service's own ("unint" included).
enum class scaleStatus { unint, idle, deviceLost, transmitting, unpaired, paired };

constexpr int scaleStatusCount = 6;

// None for a code the service does not define.
inline std::optional<scaleStatus> scaleStatusFromCode(quint32 code)
{
    if (code >= quint32(scaleStatusCount))
        return std::nullopt;
    return static_cast<scaleStatus>(code);
}
