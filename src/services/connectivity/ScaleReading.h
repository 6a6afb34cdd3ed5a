#pragma once

#include <QtGlobal>

// One ScaleData reading, the struct "(duqbb)" in wire order.
struct ScaleReading
{
    // Contact code meaning the feet are not on the electrodes.
    static constexpr quint16 badContact = 0xFFFD;

    double weight = 0; // already in `unit`
    quint32 unit = 0;  // 0 pounds, 1 kilograms
    quint16 contactCode = 0;
    bool inProgress = false;
    bool complete = false;

    friend bool operator==(const ScaleReading &, const ScaleReading &) = default;
};
