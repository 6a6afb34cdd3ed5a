import QtQuick

// Placeholder.
Item { }
