#pragma once

// The shell's own fontconfig set-up, made current before Qt first reads a
// font.
//
// Fontconfig's default start-up parses the system's configuration folder
// and, on top, every template in conf.avail (about fifty XML files) at each
// start: on the device that is a fifth of the work before the first frame.
// The shell knows what it needs: the system's font folders and caches,
// greyscale antialiasing with slight hinting, bitmap scaling for the colour
// emoji and the generic families, taken from the same Debian rule files.
class FontConfiguration
{
public:
    // Makes the shell's configuration current, unless the environment names
    // one (FONTCONFIG_FILE or FONTCONFIG_PATH) or it cannot be loaded; then
    // fontconfig starts as usual. Returns whether the shell's is in use.
    static bool install();
};
