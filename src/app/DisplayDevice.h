#pragma once

#include <QString>

// At boot the service may start before the kernel has made the GPU's card
// device; eglfs would then abort. The shell waits for it a little instead.
namespace DisplayDevice {

// Whether the platform the environment asks for draws through a DRM card.
bool platformNeedsDrmCard();

// Long enough for a driver the kernel loads a little after the service
// starts, short enough that a device without a GPU path shows the fallback
// within seconds of starting the service.
inline constexpr int drmCardWaitMs = 5000;

// Waits until `folder` holds a DRM card node ("card0", "card1", ...), up to
// `timeoutMs`; true when one is there.
bool waitForDrmCard(const QString &folder = QStringLiteral("/dev/dri"), int timeoutMs = drmCardWaitMs);

} // namespace DisplayDevice
