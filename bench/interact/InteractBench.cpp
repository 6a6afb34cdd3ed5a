// The shell itself, driven by real input events, for bench/interact.sh: for
// each interaction, the CPU time and (under callgrind) the instructions from
// the input event to the first frame that shows its result, the frames until
// the screen is still again and the longest of them.
//
//   bench-interact settings    home, the settings window and each page (the
//                              Wi-Fi password sheet and its keyboard, the
//                              passcode screen and the QR dialog), then the
//                              measuring dialog of a transmitting scale
//   bench-interact survey      a survey from the lit task to its end (run
//                              with a survey due)
//   bench-interact tour N      every settings page N times; resident memory
//                              after the first tour and after the last
//   bench-interact sheet       only the Wi-Fi password sheet (for a profile)
//   bench-interact peer        the scale's pairing page while the service
//                              sends one device whose name and id are 1 MiB
//                              each, then 10,000 devices, then 10,000 whose
//                              names and ids are 256 characters
//
// One line per interaction on stdout:
//   interaction <label> press_frame=<0|1> press_cpu_ms=<ms> cpu_ms=<ms>
//     wall_ms=<ms> frames=<n> longest_ms=<ms> settle_ms=<ms>
// cpu_ms is the process's CPU time from the event to the swap of the first
// frame showing the result; press_frame tells whether the frame right after
// the press showed the control pressed (press_cpu_ms is its cost); frames
// and longest_ms cover the frames after the result until none came for
// quietMs (or capMs passed: a spinner never stops), longest_ms being the
// GUI thread's CPU time from one swap to the next; worst_ms is the same over
// every frame from the event on, the first included, and worst_wall_ms the
// longest wall-clock gap between two swaps (a stall shows there even when
// the thread waits rather than works). Lines "waiting <label>
// cpu_pct=<%> fps=<n>" give the CPU share of one core and the frame rate
// while a page just sits there.
//
// Under callgrind (--collect-atstart=no) collection is on only from the
// event to that first frame, and each interaction is dumped under its label
// (instructions of the GUI thread).
#include "app/ShellSetup.h"
#include "app/Startup.h"
#include "BenchProbe.h"
#include "ui/navigation/WidgetNavigator.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <valgrind/callgrind.h>

#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>

namespace {

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double processCpuMs() { return OrvekBenchProbe::cpuUs() / 1e3; }

long long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool shown(const QObject *o)
{
    if (!o)
        return false;
    if (auto *item = qobject_cast<const QQuickItem *>(o)) {
        for (const QQuickItem *i = item; i; i = i->parentItem()) {
            if (!i->isVisible() || i->opacity() <= 0)
                return false;
        }
        return item->width() > 0 && item->height() > 0;
    }
    // A popup: shown from the frame its item is visible.
    return o->property("visible").toBool();
}

class Driver : public QObject
{
public:
    Driver(QQuickWindow *window, QString mode, int tours) : m_window(window), m_mode(std::move(mode)), m_tours(tours)
    {
        // Under callgrind everything runs some 40 times slower; only the
        // instructions to the first frame count there, so the waits for a
        // still screen are kept short.
        m_slow = RUNNING_ON_VALGRIND ? 40 : 1;
        connect(window, &QQuickWindow::beforeSynchronizing, this, [this] { beforeSync(); }, Qt::DirectConnection);
        connect(window, &QQuickWindow::frameSwapped, this, [this] { swapped(); }, Qt::DirectConnection);
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(m_slow > 1 ? 2000 : quietMs);
        connect(&m_quiet, &QTimer::timeout, this, [this] { quietReached(); });
        m_cap.setSingleShot(true);
        connect(&m_cap, &QTimer::timeout, this, [this] { quietReached(); });
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] { deadlinePassed(); });
        m_poll.setInterval(20 * m_slow);
        m_sinceStart.start();
        connect(&m_poll, &QTimer::timeout, this, [this] { pollWait(); });
    }

    void start()
    {
        if (m_mode == QLatin1String("survey"))
            planSurvey();
        else if (m_mode == QLatin1String("tour"))
            planTour();
        else if (m_mode == QLatin1String("sheet"))
            planSheetOnly();
        else if (m_mode == QLatin1String("peer"))
            planPeerData();
        else
            planSettings();
        then([] { QCoreApplication::exit(0); });
        next();
    }

private:
    static constexpr int quietMs = 300;
    static constexpr int capMs = 2500;
    static constexpr int resultTimeoutMs = 8000;

    using Pred = std::function<bool()>;
    using Finder = std::function<QQuickItem *()>;

    // ---- the plan: steps run one after the other; each calls next() when done
    void then(std::function<void()> step) { m_plan.push_back(std::move(step)); }
    void next()
    {
        if (m_plan.empty())
            return;
        auto step = std::move(m_plan.front());
        m_plan.pop_front();
        QTimer::singleShot(0, this, std::move(step));
    }
    void fail(const QString &why)
    {
        std::fprintf(stderr, "bench-interact: %s\n", qPrintable(why));
        std::fflush(stdout);
        QCoreApplication::exit(2);
    }

    // ---- finding things
    QObject *find(const QString &name) const
    {
        QObject *best = nullptr;
        forEach([&](QObject *o) {
            if (o->objectName() == name && (!best || (shown(o) && !shown(best))))
                best = o;
        });
        return best;
    }
    QQuickItem *findItem(const QString &name) const { return qobject_cast<QQuickItem *>(find(name)); }
    QList<QObject *> findAll(const QString &name) const
    {
        QList<QObject *> out;
        forEach([&](QObject *o) {
            if (o->objectName() == name)
                out.append(o);
        });
        return out;
    }
    // Every object under the window: the QObject tree and the item tree
    // (popups' items hang under the overlay).
    void forEach(const std::function<void(QObject *)> &f) const
    {
        QSet<QObject *> seen;
        std::function<void(QObject *)> walk = [&](QObject *o) {
            if (!o || seen.contains(o))
                return;
            seen.insert(o);
            f(o);
            for (QObject *c : o->children())
                walk(c);
            if (auto *item = qobject_cast<QQuickItem *>(o)) {
                for (QQuickItem *c : item->childItems())
                    walk(c);
            }
        };
        walk(m_window);
        walk(m_window->contentItem());
    }
    bool isShown(const QString &name) const
    {
        for (QObject *o : findAll(name)) {
            if (shown(o))
                return true;
        }
        return false;
    }
    Finder named(const QString &name) const
    {
        return [this, name] {
            QQuickItem *item = findItem(name);
            return shown(item) ? item : nullptr;
        };
    }
    // A visible on-screen keyboard key that types `text`.
    QQuickItem *keyboardKey(const QString &text) const
    {
        QQuickItem *found = nullptr;
        forEach([&](QObject *o) {
            auto *item = qobject_cast<QQuickItem *>(o);
            if (found || !item || item->metaObject()->indexOfProperty("key") < 0)
                return;
            if (item->property("text").toString() == text && shown(item))
                found = item;
        });
        return found;
    }

    // ---- waiting without measuring
    // Until no frame came for quietMs (at most capMs).
    void waitQuiet()
    {
        then([this] {
            m_waitingQuiet = true;
            m_quiet.start();
            m_cap.start(settleCapMs());
        });
    }
    // Under callgrind only the instructions to the first frame count: the
    // frames after it are not waited for as long.
    int settleCapMs() const { return m_slow > 1 ? 2 * capMs : capMs; }
    void quietReached()
    {
        m_quiet.stop();
        m_cap.stop();
        if (m_measuring) {
            finishMeasure();
            return;
        }
        if (m_waitingQuiet) {
            m_waitingQuiet = false;
            next();
        }
    }
    void waitFor(const QString &what, Pred pred, int timeoutMs = 10000)
    {
        then([this, what, pred, timeoutMs] {
            m_waitPred = pred;
            m_waitWhat = what;
            m_deadline.start(timeoutMs * m_slow);
            m_poll.start();
        });
    }
    void pollWait()
    {
        if (m_waitPred && m_waitPred()) {
            m_waitPred = nullptr;
            m_poll.stop();
            m_deadline.stop();
            next();
        }
    }
    void deadlinePassed()
    {
        if (m_waitPred)
            fail(QStringLiteral("gave up waiting for ") + m_waitWhat);
        else if (m_measuring && !m_resultSeen)
            fail(QStringLiteral("no result of ") + m_label);
    }
    void run(std::function<void()> f)
    {
        then([this, f] {
            f();
            next();
        });
    }

    // ---- measuring
    // Tap the item `target` finds: press, wait for the next frame (the
    // pressed look), release; the result is the first frame in which `done`
    // holds (with no `done`, the first frame after the release).
    void tap(const QString &label, Finder target, Pred done)
    {
        waitQuiet();
        then([this, label, target, done] {
            QQuickItem *item = target();
            if (!item)
                return fail(QStringLiteral("nothing to tap for ") + label);
            const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            m_pos = center.toPoint();
            m_pressed = item;
            m_label = label;
            m_done = done;
            m_phase = Phase::Press;
            m_pressShown = false;
            m_pressCpu = -1;
            m_t0Cpu = processCpuMs();
            m_lastSwapThreadCpu = threadCpuMs();
            press();
        });
    }
    // Something other than a tap starts it (`cause` runs at the start).
    void trigger(const QString &label, std::function<void()> cause, Pred done)
    {
        waitQuiet();
        then([this, label, cause, done] {
            m_label = label;
            m_done = done;
            m_pressShown = false;
            m_pressCpu = -1;
            m_noPress = true;
            beginResult();
            cause();
        });
    }
    void press()
    {
        const int seq = ++m_pressSeq;
        QTest::mousePress(m_window, Qt::LeftButton, {}, m_pos);
        // No frame after the press: no pressed look.
        QTimer::singleShot(500 * m_slow, this, [this, seq] {
            if (m_phase == Phase::Press && m_pressSeq == seq)
                release();
        });
    }
    void release()
    {
        m_phase = Phase::None;
        beginResult();
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, m_pos);
    }
    void beginResult()
    {
        m_measuring = true;
        m_resultSeen = false;
        m_resultMarked = false;
        m_frames = 0;
        m_longest = 0;
        m_t1Cpu = processCpuMs();
        m_probeCpu = 0;
        m_lastSwapThreadCpu = threadCpuMs();
        m_worst = 0;
        m_worstWall = 0;
        m_lastSwapWall = m_sinceStart.nsecsElapsed() / 1e6;
        m_wall.start();
        m_deadline.start(resultTimeoutMs * m_slow);
        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
    }
    void beforeSync()
    {
        if (m_phase == Phase::Press) {
            m_pressShown = m_pressed && (m_pressed->property("pressed").toBool() || m_pressed->property("down").toBool());
            return;
        }
        if (m_measuring && !m_resultSeen && !m_resultMarked) {
            // Looking for the result walks the whole scene: neither its
            // instructions nor its time belong to the interaction.
            CALLGRIND_TOGGLE_COLLECT;
            const double start = threadCpuMs();
            m_resultMarked = !m_done || m_done();
            m_probeCpu += threadCpuMs() - start;
            CALLGRIND_TOGGLE_COLLECT;
        }
    }
    void swapped()
    {
        const double now = threadCpuMs();
        const double frame = now - m_lastSwapThreadCpu;
        m_lastSwapThreadCpu = now;
        const double wallNow = m_sinceStart.nsecsElapsed() / 1e6;
        if (m_measuring) {
            m_worst = std::max(m_worst, frame);
            m_worstWall = std::max(m_worstWall, wallNow - m_lastSwapWall);
        }
        m_lastSwapWall = wallNow;
        if (m_waitingQuiet)
            m_quiet.start();
        ++m_framesSeen;
        if (m_phase == Phase::Press) {
            m_pressCpu = processCpuMs() - m_t0Cpu;
            m_phase = Phase::Released;
            // Let the pressed frame go, then lift the finger.
            QTimer::singleShot(0, this, [this] { release(); });
            return;
        }
        if (!m_measuring)
            return;
        if (!m_resultSeen) {
            if (!m_resultMarked)
                return;
            CALLGRIND_TOGGLE_COLLECT;
            CALLGRIND_DUMP_STATS_AT(qPrintable(m_label));
            m_resultSeen = true;
            m_resultCpu = processCpuMs() - m_t1Cpu - m_probeCpu;
            m_resultWall = m_wall.nsecsElapsed() / 1e6;
            m_deadline.stop();
            m_quiet.start();
            m_cap.start(settleCapMs());
            return;
        }
        ++m_frames;
        m_longest = std::max(m_longest, frame);
        m_quiet.start();
    }
    void finishMeasure()
    {
        m_measuring = false;
        std::printf("interaction %s press_frame=%s press_cpu_ms=%.2f cpu_ms=%.2f wall_ms=%.1f frames=%d "
                    "longest_ms=%.2f settle_ms=%.0f worst_ms=%.2f worst_wall_ms=%.1f\n",
                    qPrintable(QString(m_label).replace(QLatin1Char(' '), QLatin1Char('_'))),
                    m_noPress ? "-" : (m_pressShown ? "1" : "0"), m_pressCpu, m_resultCpu, m_resultWall, m_frames,
                    m_longest, m_wall.nsecsElapsed() / 1e6 - m_resultWall, m_worst, m_worstWall);
        std::fflush(stdout);
        m_noPress = false;
        m_pressed = nullptr;
        next();
    }
    // CPU share and frame rate over `ms` while nothing is touched.
    void waiting(const QString &label, int ms)
    {
        then([this, label, ms] {
            // Meaningless under callgrind, and long.
            if (m_slow > 1)
                return next();
            const double cpu0 = processCpuMs();
            const long long frames0 = m_framesSeen;
            QElapsedTimer *wall = new QElapsedTimer;
            wall->start();
            QTimer::singleShot(ms * m_slow, this, [this, wall, label, cpu0, frames0] {
                const double s = wall->nsecsElapsed() / 1e9;
                std::printf("waiting %s cpu_pct=%.1f fps=%.1f\n",
                            qPrintable(QString(label).replace(QLatin1Char(' '), QLatin1Char('_'))),
                            100 * (processCpuMs() - cpu0) / 1000 / s, (m_framesSeen - frames0) / s);
                std::fflush(stdout);
                delete wall;
                next();
            });
        });
    }

    // ---- the scripts
    bool settingsOpen() const { return isShown(QStringLiteral("menuItem0")); }
    // A popup is closing from the first frame of its exit.
    bool closing(const QString &name) const
    {
        QObject *popup = find(name);
        return !popup || !popup->property("visible").toBool() || !popup->property("opened").toBool();
    }
    bool settingsClosed() const { return closing(QStringLiteral("settingsPopup")); }
    // A tap outside the settings window closes it.
    Finder outside() const
    {
        return [this] { return m_window->contentItem(); };
    }
    // The press itself closes the window, so the measure starts there.
    void tapOutside(const QString &label, Pred done)
    {
        trigger(label, [this] {
            // The window's left edge, middle height: outside the centred box.
            m_pos = QPoint(20, int(m_window->height() / 2));
            QTest::mousePress(m_window, Qt::LeftButton, {}, m_pos);
            QTimer::singleShot(0, this, [this] { QTest::mouseRelease(m_window, Qt::LeftButton, {}, m_pos); });
        }, done);
    }

    void openSettings(const QString &label)
    {
        tap(label, named(QStringLiteral("settingsButton")), [this] { return settingsOpen(); });
    }
    void closeSettings(const QString &label)
    {
        tapOutside(label, [this] { return settingsClosed(); });
    }

    void planSettings()
    {
        struct Page { QString label; QString root; };
        const QList<Page> pages = {
            { QStringLiteral("Biosensor"), QStringLiteral("devicesWidget") },
            { QStringLiteral("Scale"), QStringLiteral("devicesWidget") },
            { QStringLiteral("Wifi"), QStringLiteral("wifiWidget") },
            { QStringLiteral("Power"), QStringLiteral("powerWidget") },
            { QStringLiteral("About"), QStringLiteral("aboutWidget") },
        };
        waitQuiet();
        waiting(QStringLiteral("home, nothing due"), 2000);
        openSettings(QStringLiteral("open settings window"));
        for (int i = 0; i < pages.size(); ++i) {
            const Page &page = pages.at(i);
            const QString item = QStringLiteral("menuItem%1").arg(i);
            if (i > 0)
                openSettings(QStringLiteral("open settings window again"));
            tap(QStringLiteral("open page ") + page.label, named(item), [this, root = page.root] { return isShown(root); });
            if (page.label == QLatin1String("Biosensor"))
                waiting(QStringLiteral("page Biosensor (loading spinner)"), 2500);
            if (page.label == QLatin1String("Wifi")) {
                waiting(QStringLiteral("page Wifi"), 2500);
                planPasswordSheet();
            }
            if (page.label == QLatin1String("About")) {
                waiting(QStringLiteral("page About (row spinners)"), 2000);
                planPasscode();
            }
            backOrClose(page.label);
        }
        // A transmitting scale opens the measuring dialog over home.
        trigger(QStringLiteral("measuring dialog (scale transmitting)"), [] { scaleHealth(3); },
                [this] { return isShown(QStringLiteral("measuringWeightDialog")); });
        waiting(QStringLiteral("measuring dialog"), 2500);
    }
    // Back to the hub when the page offers a way, else the window closes
    // (the next page starts with a fresh window).
    void backOrClose(const QString &page)
    {
        then([this, page] {
            if (named(QStringLiteral("backButton"))()) {
                // Inserted before the rest of the plan, in order.
                std::deque<std::function<void()>> rest;
                rest.swap(m_plan);
                tap(QStringLiteral("back from ") + page, named(QStringLiteral("backButton")),
                    [this] { return settingsOpen(); });
                closeSettings(QStringLiteral("close settings window"));
                for (auto &s : rest)
                    m_plan.push_back(std::move(s));
            } else {
                std::deque<std::function<void()>> rest;
                rest.swap(m_plan);
                closeSettings(QStringLiteral("close settings window"));
                for (auto &s : rest)
                    m_plan.push_back(std::move(s));
            }
            next();
        });
    }
    static void scaleHealth(uint code)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("com.Orvek.Connectivity.Manager"), QStringLiteral("/com/Orvek/Connectivity/Manager"),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("SetHealth"));
        call << QStringLiteral("ScaleHealth") << code;
        QDBusConnection::systemBus().send(call);
    }

    QQuickItem *availableRow(const QString &ssid) const
    {
        QQuickItem *found = nullptr;
        forEach([&](QObject *o) {
            auto *item = qobject_cast<QQuickItem *>(o);
            if (!found && item && item->objectName().startsWith(QLatin1String("availableRow"))
                && item->property("label").toString() == ssid && item->isEnabled() && shown(item))
                found = item;
        });
        return found;
    }
    void planPasswordSheet()
    {
        const QString ssid = QStringLiteral("Café-Gäste");
        waitFor(QStringLiteral("the secured network's row"), [this, ssid] { return availableRow(ssid) != nullptr; });
        const auto sheetOpen = [this] {
            QObject *sheet = find(QStringLiteral("wifiPassBottomSheet"));
            return sheet && sheet->property("visible").toBool() && keyboardKey(QStringLiteral("a"));
        };
        const auto sheetShown = [this] { return isShown(QStringLiteral("wifiPassBottomSheet")) || shown(find(QStringLiteral("wifiPassBottomSheet"))); };
        for (const QString &when : { QStringLiteral("first"), QStringLiteral("again") }) {
            tap(QStringLiteral("password sheet ") + when, [this, ssid] { return availableRow(ssid); }, sheetShown);
            waitFor(QStringLiteral("the keyboard"), sheetOpen);
            then([this] {
                QObject *field = find(QStringLiteral("passwordField"));
                m_textLength = field ? field->property("text").toString().size() : -1;
                next();
            });
            tap(QStringLiteral("keyboard key ") + when, [this] { return keyboardKey(QStringLiteral("a")); }, [this] {
                QObject *field = find(QStringLiteral("passwordField"));
                return field && field->property("text").toString().size() > m_textLength;
            });
            tap(QStringLiteral("password sheet close"), named(QStringLiteral("closeButton")),
                [this] { return closing(QStringLiteral("wifiPassBottomSheet")); });
        }
    }
    void planPasscode()
    {
        waitFor(QStringLiteral("the cloud row"), [this] {
            QObject *page = find(QStringLiteral("aboutWidget"));
            QObject *state = page ? page->property("aboutState").value<QObject *>() : nullptr;
            return state && state->property("cloudReady").toBool();
        });
        tap(QStringLiteral("passcode screen"), named(QStringLiteral("aboutRow2")),
            [this] { return isShown(QStringLiteral("passcodeScreen")) || shown(find(QStringLiteral("passcodeScreen"))); });
        const QString code = QStringLiteral("123456");
        for (int i = 0; i < code.size(); ++i) {
            const QString key = QStringLiteral("key") + code.at(i);
            if (i + 1 < code.size())
                tap(QStringLiteral("passcode digit"), named(key), nullptr);
            else
                tap(QStringLiteral("QR dialog (last digit)"), named(key),
                    [this] { return shown(find(QStringLiteral("qrDialog"))); });
        }
        tap(QStringLiteral("QR dialog done"), named(QStringLiteral("doneButton")),
            [this] { return closing(QStringLiteral("qrDialog")); });
        waitFor(QStringLiteral("the passcode screen to close"), [this] { return !shown(find(QStringLiteral("passcodeScreen"))); });
    }

    QObject *topScreen() const
    {
        for (const char *name : { "questionScreen", "responseScreen", "thankYouScreen" }) {
            for (QObject *o : findAll(QString::fromLatin1(name))) {
                auto *item = qobject_cast<QQuickItem *>(o);
                if (item && shown(item) && item->property("StackView.status").isValid())
                    return item;
                if (item && shown(item))
                    return item;
            }
        }
        return nullptr;
    }
    void planSurvey()
    {
        waitQuiet();
        waiting(QStringLiteral("home, survey due (pulsing)"), 2000);
        tap(QStringLiteral("start survey from lit task"), [this]() -> QQuickItem * {
            QQuickItem *found = nullptr;
            forEach([&](QObject *o) {
                auto *item = qobject_cast<QQuickItem *>(o);
                if (!found && item && item->property("isActive").toBool() && shown(item))
                    found = item;
            });
            return found;
        }, [this] { return isShown(QStringLiteral("questionScreen")); });
        then([this] {
            m_surveySteps = 0;
            surveyStep();
        });
    }
    // One screen of the survey: answer where asked, then Next.
    void surveyStep()
    {
        if (++m_surveySteps > 60)
            return fail(QStringLiteral("the survey did not end"));
        if (shown(find(QStringLiteral("watchDialog")))) {
            std::deque<std::function<void()>> rest;
            rest.swap(m_plan);
            tap(QStringLiteral("survey Later on the watch offer"), named(QStringLiteral("laterButton")),
                [this] { return closing(QStringLiteral("watchDialog")) || isShown(QStringLiteral("thankYouScreen")); });
            waitQuiet();
            then([this] { surveyStep(); });
            for (auto &s : rest)
                m_plan.push_back(std::move(s));
            return next();
        }
        QPointer<QObject> screen = topScreen();
        if (!screen) {
            if (isShown(QStringLiteral("homeScreen")))
                return next();
            return fail(QStringLiteral("no survey screen"));
        }
        const QString kind = screen->objectName();
        // The next screen shows from the first frame of the transition.
        const auto moved = [this, screen] {
            for (const char *name : { "questionScreen", "responseScreen", "thankYouScreen" }) {
                for (QObject *o : findAll(QString::fromLatin1(name))) {
                    if (o != screen && shown(o))
                        return true;
                }
            }
            return false;
        };
        const auto child = [this, screen](const QString &name) -> Finder {
            return [this, screen, name]() -> QQuickItem * {
                QQuickItem *found = nullptr;
                forEach([&](QObject *o) {
                    const bool match = name.endsWith(QLatin1Char('*')) ? o->objectName().startsWith(name.chopped(1))
                                                                       : o->objectName() == name;
                    // A choice is a button; its label and icon share the prefix.
                    const bool button = !name.endsWith(QLatin1Char('*')) || o->property("isSelected").isValid();
                    auto *item = qobject_cast<QQuickItem *>(o);
                    if (!found && match && button && item && shown(item)) {
                        for (QQuickItem *p = item; p; p = p->parentItem()) {
                            if (p == screen) {
                                found = item;
                                break;
                            }
                        }
                    }
                });
                return found;
            };
        };
        std::deque<std::function<void()>> rest;
        rest.swap(m_plan);
        if (kind == QLatin1String("questionScreen")) {
            tap(QStringLiteral("survey Next on question screen"), child(QStringLiteral("nextControl")), moved);
        } else if (kind == QLatin1String("responseScreen")) {
            QObject *state = screen->property("state").value<QObject *>();
            tap(QStringLiteral("survey choose an answer"), child(QStringLiteral("choice*")), nullptr);
            Q_UNUSED(state);
            tap(QStringLiteral("survey Next on response screen"), child(QStringLiteral("nextControl")),
                [this, moved] { return moved() || shown(find(QStringLiteral("watchDialog"))); });
        } else {
            tap(QStringLiteral("survey Finish on thank-you screen"), child(QStringLiteral("finishControl")),
                [this] { return isShown(QStringLiteral("homeScreen")) && !topScreen(); });
        }
        waitQuiet();
        then([this] { surveyStep(); });
        for (auto &s : rest)
            m_plan.push_back(std::move(s));
        next();
    }

    // The scale's pairing page while the service sends more than any device
    // has: the frames from each signal until the page shows it.
    void planPeerData()
    {
        waitQuiet();
        openSettings(QStringLiteral("open settings window"));
        tap(QStringLiteral("open page Scale"), named(QStringLiteral("menuItem1")),
            [this] { return isShown(QStringLiteral("devicesWidget")); });
        struct Signal { QString label; uint count; uint length; };
        const QList<Signal> signals_ = {
            { QStringLiteral("AvailableScales one device, 1 MiB name and id"), 1, 1u << 20 },
            { QStringLiteral("AvailableScales 10000 devices"), 10000, 0 },
            { QStringLiteral("AvailableScales 10000 devices, 256-character names and ids"), 10000, 256 },
            { QStringLiteral("AvailableScales one device, 1 MiB name and id, again"), 1, 1u << 20 },
        };
        for (const Signal &signal : signals_) {
            const uint count = signal.count;
            const uint length = signal.length;
            // Shown: the list has the rows sent and its first row a name of
            // the length sent (as far as the page shows it).
            trigger(signal.label, [count, length] { advertiseScales(count, length); }, [this, count, length] {
                QQuickItem *list = findItem(QStringLiteral("deviceList"));
                QQuickItem *first = findItem(QStringLiteral("deviceRow0"));
                if (!list || !first || list->property("count").toUInt() != count)
                    return false;
                const qsizetype title = first->property("title").toString().size();
                return length == 0 ? title < 64 : title >= 256;
            });
            waiting(QStringLiteral("page Scale after ") + signal.label, 1500);
        }
    }
    static void advertiseScales(uint count, uint length)
    {
        // Without waiting for the answer: the stand-in builds the list.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("com.Orvek.Connectivity.Manager"), QStringLiteral("/com/Orvek/Connectivity/Manager"),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AdvertiseSized"));
        call << QStringLiteral("scales") << count << QString() << length;
        QDBusConnection::systemBus().send(call);
    }

    // The Wi-Fi page's password sheet alone, for a profile of its openings.
    void planSheetOnly()
    {
        waitQuiet();
        openSettings(QStringLiteral("open settings window"));
        tap(QStringLiteral("open page Wifi"), named(QStringLiteral("menuItem2")),
            [this] { return isShown(QStringLiteral("wifiWidget")); });
        planPasswordSheet();
    }

    void planTour()
    {
        const QStringList roots = { QStringLiteral("devicesWidget"), QStringLiteral("devicesWidget"),
                                    QStringLiteral("wifiWidget"), QStringLiteral("powerWidget"),
                                    QStringLiteral("aboutWidget") };
        waitQuiet();
        run([] { std::printf("rss before kb=%lld\n", rssKb()); });
        for (int t = 1; t <= m_tours; ++t) {
            for (int i = 0; i < roots.size(); ++i) {
                openSettings(QStringLiteral("tour open settings window"));
                tap(QStringLiteral("tour open page"), named(QStringLiteral("menuItem%1").arg(i)),
                    [this, root = roots.at(i)] { return isShown(root); });
                closeSettings(QStringLiteral("tour close settings window"));
            }
            waitQuiet();
            run([t] {
                std::printf("rss tour=%d kb=%lld\n", t, rssKb());
                std::fflush(stdout);
            });
        }
    }

    enum class Phase { None, Press, Released };

    QQuickWindow *m_window;
    QString m_mode;
    int m_tours = 10;
    int m_slow = 1;
    std::deque<std::function<void()>> m_plan;

    QTimer m_quiet, m_cap, m_deadline, m_poll;
    int m_pressSeq = 0;
    bool m_waitingQuiet = false;
    Pred m_waitPred;
    QString m_waitWhat;

    QString m_label;
    Pred m_done;
    QPoint m_pos;
    QPointer<QQuickItem> m_pressed;
    Phase m_phase = Phase::None;
    bool m_pressShown = false;
    bool m_noPress = false;
    bool m_measuring = false;
    bool m_resultMarked = false;
    bool m_resultSeen = false;
    double m_t0Cpu = 0, m_t1Cpu = 0, m_pressCpu = -1, m_resultCpu = 0, m_resultWall = 0;
    double m_lastSwapThreadCpu = 0, m_longest = 0, m_probeCpu = 0;
    double m_worst = 0, m_worstWall = 0, m_lastSwapWall = 0;
    QElapsedTimer m_sinceStart;
    int m_frames = 0;
    long long m_framesSeen = 0;
    QElapsedTimer m_wall;
    int m_textLength = 0;
    int m_surveySteps = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    ShellSetup::beforeApplication();
    QGuiApplication app(argc, argv);
    ShellSetup::configureApplication();

    const QStringList args = app.arguments();
    const QString mode = args.value(1, QStringLiteral("settings"));
    const int tours = args.value(2, QStringLiteral("10")).toInt();

    QQmlApplicationEngine engine;
    ShellSetup::configureEngine(engine);
    Startup startup;
    ShellSetup::loadWhenReady(startup, engine, [&engine] {
        engine.load(WidgetNavigator::typeUrl(QStringLiteral("Orvek.App"), QStringLiteral("OrvekShell")));
    }, [mode, tours](QQuickWindow *window) {
        installBenchProbe(window);
        auto *driver = new Driver(window, mode, tours);
        // Start once the first frame is out.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(window, &QQuickWindow::frameSwapped, driver, [once, driver] {
            QObject::disconnect(*once);
            QTimer::singleShot(0, driver, [driver] { driver->start(); });
        });
    });
    startup.run();
    return app.exec();
}
