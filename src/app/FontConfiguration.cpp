/*
 * Builds a fontconfig configuration from an XML text held in memory and makes it the process's
 * current one. The text names the font folders, the cache folders and a short list of rule files;
 * the one method parses it, gathers the fonts and then switches to it. Each step runs only if the
 * one before succeeded, so a failure leaves fontconfig to its own start-up.
 */
#include "FontConfiguration.h"

#include <QtGlobal>

#include <fontconfig/fontconfig.h>

namespace {

// The rule files are Debian's own (fontconfig-config), as enabled in
// /etc/fonts/conf.d by default, less those for fonts and scripts the shell
// never shows. A missing file is skipped, as fontconfig does.
constexpr char kRules[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <match target="pattern">
    <test qual="any" name="family"><string>sans serif</string></test>
    <edit name="family" mode="assign" binding="same"><string>sans-serif</string></edit>
  </match>
  <include ignore_missing="yes">/usr/share/fontconfig/conf.avail/10-hinting-slight.conf</include>
  <include ignore_missing="yes">/usr/share/fontconfig/conf.avail/10-scale-bitmap-fonts.conf</include>
  <include ignore_missing="yes">/usr/share/fontconfig/conf.avail/10-yes-antialias.conf</include>
  <include ignore_missing="yes">/usr/share/fontconfig/conf.avail/11-lcdfilter-default.conf</include>
  <include ignore_missing="yes">/usr/share/fontconfig/conf.avail/45-generic.conf</include>
  <include ignore_missing="yes">/usr/share/fontconfig/conf.avail/45-latin.conf</include>
  <include ignore_missing="yes">/usr/share/fontconfig/conf.avail/49-sansserif.conf</include>
  <include ignore_missing="yes">/usr/share/fontconfig/conf.avail/60-generic.conf</include>
  <include ignore_missing="yes">/usr/share/fontconfig/conf.avail/60-latin.conf</include>
  <include ignore_missing="yes">/usr/share/fontconfig/conf.avail/90-synthetic.conf</include>
</fontconfig>
)";

} // namespace

bool FontConfiguration::install()
{
    // Only presence counts: a variable set to an empty text also leaves the choice to the
    // environment.
    if (qEnvironmentVariableIsSet("FONTCONFIG_FILE") || qEnvironmentVariableIsSet("FONTCONFIG_PATH"))
        return false;
    FcConfig *config = FcConfigCreate();
    if (!config)
        return false;
    const bool loaded = FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(kRules), FcTrue)
        && FcConfigBuildFonts(config);
    // The current configuration holds a reference of its own.
    const bool current = loaded && FcConfigSetCurrent(config);
    // Gives up the reference from FcConfigCreate on both paths: after a failure this frees the
    // configuration, after success the current one lives on.
    FcConfigDestroy(config);
    // Reached when parsing, gathering or switching failed; the two earlier returns are silent.
    if (!current)
        qWarning("Font configuration not loaded; using fontconfig's defaults.");
    return current;
}
