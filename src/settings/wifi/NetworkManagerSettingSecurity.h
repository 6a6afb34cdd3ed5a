#pragma once

// Placeholder.
