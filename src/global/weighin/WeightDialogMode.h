#pragma once

// Modes of the measuring dialog (placeholder).
enum class weightDialogMode { Measuring, InvalidContact, Complete };
