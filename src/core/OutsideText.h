#pragma once

#include <QString>

// Text that comes from outside the shell (a network's name, a device's name
// or id, a peer's version) as a view may show it, and how long such text may
// be at all. The raw text stays what the logic compares and sends on; only
// what a view binds to goes through shown().
namespace OutsideText {

// A name longer than this is no name: peers' texts are cut to it.
constexpr qsizetype maxLength = 256;

// The text as a view shows it: control characters (C0, DEL, C1 and the line
// and paragraph separators) as U+FFFD, so none is invisible or breaks the
// line; the direction overrides, embeddings, isolates and marks taken out,
// so the text cannot reorder itself or its neighbours; cut to maxLength
// with an ellipsis; and the whole wrapped in FSI ... PDI, so a right-to-left
// name reads right and leaves what stands beside it in place. "" stays "".
QString shown(const QString &text);

// `text` cut to at most `max` UTF-16 units, never between the two halves of
// a surrogate pair.
QString cut(const QString &text, qsizetype max = maxLength);

} // namespace OutsideText
