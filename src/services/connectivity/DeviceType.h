#pragma once

// Which device a pairing page serves.
enum class DeviceType { Biosensor, Scale };
