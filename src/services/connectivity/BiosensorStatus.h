#pragma once

#include <QtGlobal>
#include <optional>

// Health of the wrist biosensor as reported by BiosensorHealth: the code is
// the index of the value.
enum class biosensorStatus {
    connected,
    pairing,
    disconnecting,
    transmitting,
    idle,
    reconnecting,
    unpaired,
    paired,
    deviceLost,
};

constexpr int biosensorStatusCount = 9;

// None for a code the service does not define.
inline std::optional<biosensorStatus> biosensorStatusFromCode(quint32 code)
{
    if (code >= quint32(biosensorStatusCount))
        return std::nullopt;
    return static_cast<biosensorStatus>(code);
}
