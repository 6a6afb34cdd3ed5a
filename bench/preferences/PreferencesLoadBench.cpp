// Loads a preferences file of many keys through the store, as the shell does
// at start-up, and prints how long the first read takes.
//
//   bench-preferences [keys] [runs]     (defaults: 40000 keys, 3 runs)

#include "core/PreferencesStore.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

// Integers and lists of texts, the two kinds of value the store holds.
QByteArray manyKeys(int count)
{
    QByteArray json = "{";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            json += ',';
        json += "\"key_" + QByteArray::number(i) + "\":";
        json += (i % 4 == 3) ? QByteArray("[\"Fever\",\"Cough\"]") : QByteArray::number(1718467200000 + i);
    }
    json += '}';
    return json;
}

} // namespace

int main(int argc, char **argv)
{
    const int keys = argc > 1 ? QByteArray(argv[1]).toInt() : 40000;
    const int runs = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    if (keys <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench-preferences [keys] [runs]\n");
        return 2;
    }

    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    const QString path = PreferencesStore::filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray json = manyKeys(keys);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    file.close();

    PreferencesStore &store = PreferencesStore::instance();
    for (int run = 1; run <= runs; ++run) {
        store.unloadForTests();
        QElapsedTimer timer;
        timer.start();
        const std::clock_t cpuStart = std::clock();
        const qsizetype loaded = store.readAll().keys().size();
        const double ms = timer.nsecsElapsed() / 1e6;
        // The machine may be shared: CPU time says more than the wall clock.
        const double cpuMs = double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC;
        if (loaded != keys) {
            std::fprintf(stderr, "loaded %lld keys of %d\n", qlonglong(loaded), keys);
            return 1;
        }
        std::printf("preferences-load keys=%d bytes=%lld run=%d ms=%.1f cpu_ms=%.1f\n", keys,
                    qlonglong(json.size()), run, ms, cpuMs);
    }
    return 0;
}
