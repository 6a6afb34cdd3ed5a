#pragma once

// Icon and state of the Wi-Fi indicator per NetworkManager state (placeholder).
