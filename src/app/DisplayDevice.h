#pragma once

#include <QString>

// At boot the service may start before the kernel has made the GPU's card
// device; eglfs would then abort. The shell waits for it a little instead.
namespace DisplayDevice {

// Whether the platform the environment asks for draws through a DRM card.
bool platformNeedsDrmCard();

// Waits until `folder` holds a DRM card node ("card0", "card1", ...), up to
// `timeoutMs`; true when one is there. Gives one log line when none comes.
bool waitForDrmCard(const QString &folder = QStringLiteral("/dev/dri"), int timeoutMs = 10000);

} // namespace DisplayDevice
