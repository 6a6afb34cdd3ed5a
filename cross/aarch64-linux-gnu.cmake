# Cross-building for the device's processor (arm64) with Debian's multiarch
# packages: the aarch64-linux-gnu compilers, the arm64 libraries beside the
# build machine's, and Qt's host tools (moc, rcc, qmlcachegen) of the build
# machine. scripts/build-arm64.sh uses it inside its build root:
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cross/aarch64-linux-gnu.cmake ...
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")

# Qt: the arm64 libraries, with the tools of the machine that builds.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake)

# Libraries and headers only from the arm64 side; programs from the build
# machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# Tests and try_run under user-mode emulation.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)

# Debian's name for the architecture: dpkg-buildflags and the package.
set(ORVEK_DEB_HOST_ARCH arm64)
