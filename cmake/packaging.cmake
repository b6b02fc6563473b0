# Installing handglow and packaging it for Debian (cpack -G DEB), for amd64 or, in the cross
# build, armhf. The dependencies are named by hand: dpkg-shlibdeps cannot read the armhf
# sysroot, which is unpacked and never registered with dpkg.
include(GNUInstallDirs)
install(TARGETS handglow handglow-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(HANDGLOW_TRAINER)
  install(TARGETS handglow-train handglow-eval RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES models/hand.tflite DESTINATION ${CMAKE_INSTALL_DATADIR}/handglow)
install(FILES scenes/demo.hands scenes/hand-centre.grid DESTINATION ${CMAKE_INSTALL_DATADIR}/handglow/scenes)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME handglow)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "handglow developers <dev@handglow.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hand-gesture camera on an AMG8833 thermal sensor")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
else()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()
set(depends
  "libc6" "libstdc++6" "libopencv-core410" "libopencv-imgproc410" "libopencv-imgcodecs410"
  "libopencv-highgui410" "libtensorflow-lite2.14.1" "libumockdev0" "libglib2.0-0t64")
if(HANDGLOW_TRAINER)
  list(APPEND depends "libtorch2.14")
endif()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xvfb, xdotool")
include(CPack)
