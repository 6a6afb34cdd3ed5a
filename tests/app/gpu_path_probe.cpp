// The shell's start as far as its GPU path check, with the card folder and
// the wait given: prints "GPU path usable" and exits 0 when the check passes,
// otherwise exits as the shell does.
//
//   gpu_path_probe CARD_FOLDER WAIT_MS [--gpu] [--deny-executable-memory]
//
// --gpu checks whatever the platform (otherwise only under eglfs, as the
// shell); --deny-executable-memory first forbids this process to make memory
// executable, as MemoryDenyWriteExecute= does for the service.
#include "app/DisplayDevice.h"
#include "app/GpuPathCheck.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <sys/prctl.h>

#ifndef PR_SET_MDWE
#define PR_SET_MDWE 65
#define PR_MDWE_REFUSE_EXEC_GAIN 1
#endif

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fputs("usage: gpu_path_probe CARD_FOLDER WAIT_MS [--gpu] [--deny-executable-memory]\n", stderr);
        return 2;
    }
    bool gpu = DisplayDevice::platformNeedsDrmCard();
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gpu") == 0) {
            gpu = true;
        } else if (std::strcmp(argv[i], "--deny-executable-memory") == 0
                   && prctl(PR_SET_MDWE, PR_MDWE_REFUSE_EXEC_GAIN, 0L, 0L, 0L) != 0) {
            std::perror("prctl(PR_SET_MDWE)");
            return 77;
        }
    }
    GpuPathCheck check(gpu, QString::fromLocal8Bit(argv[1]), std::atoi(argv[2]));
    check.beforeApplication();
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    check.afterApplication();
    std::puts("GPU path usable");
    return 0;
}
