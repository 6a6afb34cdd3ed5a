#pragma once

#include <QtGlobal>

// Wrong access codes in a row and the lock they earn, kept in the schedule
// store so that restarting the shell does not reset them. After
// freeAttempts wrong codes the keypad is locked for firstLockMs, doubled
// for each further wrong code up to longestLockMs; a right code resets the
// count. Time is the shell's Clock.
//
// No state of its own: every call reads the store, so the page that judges
// the codes and the screen that shows the lock agree.
class PasscodeLockout
{
public:
    static constexpr int freeAttempts = 5;
    static constexpr qint64 firstLockMs = 30 * 1000;
    static constexpr qint64 longestLockMs = 15 * 60 * 1000;

    // How long `failures` wrong codes in a row lock the keypad (0: not at all).
    static qint64 lockMs(qint64 failures);

    // Wrong codes in a row so far.
    static qint64 failures();
    // Time left on the lock; 0 when the keypad is free. A clock set back
    // never makes it longer than the count's own lock: the lock is then
    // moved to end that long from now.
    static qint64 remainingMs();
    static bool isLocked() { return remainingMs() > 0; }

    // A wrong code: counted, logged without the code, and locked when due.
    static void recordFailure();
    // The right code: the count and any lock are cleared.
    static void recordSuccess();
};
