# Cross-building for the board: 32-bit ARM (armhf) with Debian's cross compiler, against the
# sysroot that `scripts/dev --arch armhf` mounts at /sysroot/armhf (HANDGLOW_ARMHF_SYSROOT
# elsewhere); tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

if(DEFINED ENV{HANDGLOW_ARMHF_SYSROOT})
  set(CMAKE_SYSROOT "$ENV{HANDGLOW_ARMHF_SYSROOT}")
else()
  set(CMAKE_SYSROOT /sysroot/armhf)
endif()
set(CMAKE_FIND_ROOT_PATH "${CMAKE_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config (umockdev, glib) from the sysroot.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${CMAKE_SYSROOT}/usr/lib/arm-linux-gnueabihf/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L "${CMAKE_SYSROOT}")
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")  # notes on an ABI change of GCC 7.1, which nothing here crosses
