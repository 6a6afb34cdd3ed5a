#include "PasscodeLockout.h"

#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/PreferencesStore.h"
#include "schedule/PreferenceKeys.h"

#include <algorithm>

namespace {
// Past this the count only grows the log line, never the lock.
constexpr qint64 countLimit = 1000000;
} // namespace

qint64 PasscodeLockout::lockMs(qint64 failures)
{
    if (failures < freeAttempts)
        return 0;
    qint64 ms = firstLockMs;
    for (qint64 extra = failures - freeAttempts; extra > 0 && ms < longestLockMs; --extra)
        ms *= 2;
    return std::min(ms, longestLockMs);
}

qint64 PasscodeLockout::failures()
{
    const auto stored = PreferencesStore::instance().readAll().intValue(PreferenceKeys::passcodeFailures, 0);
    // A count that cannot be read is taken as a full one: the keypad stays
    // guarded rather than opened.
    if (!stored || *stored < 0)
        return freeAttempts;
    return std::min(*stored, countLimit);
}

qint64 PasscodeLockout::remainingMs()
{
    const qint64 lock = lockMs(failures());
    if (lock == 0)
        return 0;
    PreferencesStore &store = PreferencesStore::instance();
    const qint64 now = Clock::instance().nowMs();
    const auto until = store.readAll().intValue(PreferenceKeys::passcodeLockedUntil, 0);
    if (until && *until <= now)
        return 0;
    // Unreadable, or further off than the count allows (the wall clock went
    // back): restart the lock from now, so it still ends.
    if (!until || *until - now > lock) {
        store.writeValue(PreferenceKeys::passcodeLockedUntil, now + lock);
        return lock;
    }
    return *until - now;
}

void PasscodeLockout::recordFailure()
{
    const qint64 count = std::min(failures() + 1, countLimit);
    PreferencesStore &store = PreferencesStore::instance();
    store.writeValue(PreferenceKeys::passcodeFailures, count);
    if (const qint64 lock = lockMs(count))
        store.writeValue(PreferenceKeys::passcodeLockedUntil, Clock::instance().nowMs() + lock);
    diagnostic(QStringLiteral("wrong access code, %1 in a row").arg(count));
}

void PasscodeLockout::recordSuccess()
{
    PreferencesStore &store = PreferencesStore::instance();
    const PreferenceMap &map = store.readAll();
    // Nothing written when there is nothing to clear.
    if (map.contains(PreferenceKeys::passcodeFailures) && map.intValue(PreferenceKeys::passcodeFailures, 0) != 0)
        store.writeValue(PreferenceKeys::passcodeFailures, qint64(0));
    if (map.contains(PreferenceKeys::passcodeLockedUntil)
        && map.intValue(PreferenceKeys::passcodeLockedUntil, 0) != 0)
        store.writeValue(PreferenceKeys::passcodeLockedUntil, qint64(0));
}
