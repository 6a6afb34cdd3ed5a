#pragma once

// State of a status-bar indicator: green, amber, red, grey.
enum class StatusState { Good, Warning, Error, Empty };
