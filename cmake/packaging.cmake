# Installing handglow and packaging it for Debian (cpack -G DEB, one package a component), for
# amd64 or, in the cross build, armhf:
#   handglow        what a board needs: the program, handglow-eval, handglow-record,
#                   handglow-window, the bundled model, the README and docs/
#   handglow-sim    the emulated board (umockdev)
#   handglow-train  the trainer (libtorch), where it is built
# The dependencies are named by hand: dpkg-shlibdeps cannot read the armhf sysroot, which is
# unpacked and never registered with dpkg. scripts/check-packages installs the packages in a
# fresh root and finds every library they link.
include(GNUInstallDirs)
include(manpages)

set(components board sim)
install(TARGETS handglow handglow-eval handglow-record handglow-window RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT board)
install(FILES models/hand.tflite DESTINATION ${CMAKE_INSTALL_DATADIR}/handglow COMPONENT board)
# The README with the reference it links to, docs/ beside it as in the source tree.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/handglow COMPONENT board)
file(GLOB reference_docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${reference_docs} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/handglow/docs COMPONENT board)
# The systemd user unit that starts it in the graphical session over the window of the day.
install(FILES debian/handglow.user.service DESTINATION lib/systemd/user RENAME handglow.service
        COMPONENT board)
handglow_written_manpage(handglow board)
handglow_help2man_page(handglow-eval board "score a gesture model on a sample root")
handglow_help2man_page(handglow-record board "record the AMG8833's raw frames into a frame file")
handglow_help2man_page(handglow-window board "choose handglow's temperature window from recorded frames")

install(TARGETS handglow-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT sim)
install(FILES scenes/demo.hands scenes/hand-centre.grid scenes/capture.hands scenes/capture-wall.hands
        DESTINATION ${CMAKE_INSTALL_DATADIR}/handglow/scenes COMPONENT sim)
handglow_help2man_page(handglow-sim sim "run a program on an emulated AMG8833 board")

if(HANDGLOW_TRAINER)
  list(APPEND components train)
  install(TARGETS handglow-train RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT train)
  handglow_help2man_page(handglow-train train "train the gesture model of handglow")
endif()

# The packages' version is the top entry of debian/changelog: the project's version and a
# packaging revision.
file(STRINGS debian/changelog changelog_top LIMIT_COUNT 1)
string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
if(NOT changelog_top MATCHES "^handglow \\(${version_pattern}-([0-9]+)\\) ")
  message(FATAL_ERROR "debian/changelog starts with \"${changelog_top}\", not version "
                      "${PROJECT_VERSION}-REVISION of the project: add an entry for it")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_1})
set(changelog_gz "${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz")
add_custom_command(OUTPUT "${changelog_gz}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/debian"
  COMMAND ${GZIP} -9n -c "${PROJECT_SOURCE_DIR}/debian/changelog" > "${changelog_gz}"
  DEPENDS debian/changelog VERBATIM)
add_custom_target(debian-changelog ALL DEPENDS "${changelog_gz}")

set(CPACK_DEBIAN_BOARD_PACKAGE_NAME handglow)
set(CPACK_DEBIAN_SIM_PACKAGE_NAME handglow-sim)
set(CPACK_DEBIAN_TRAIN_PACKAGE_NAME handglow-train)
# Every package has its copyright file and changelog in its own doc directory.
foreach(component IN LISTS components)
  string(TOUPPER ${component} upper)
  set(docdir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  install(FILES debian/copyright "${changelog_gz}" DESTINATION ${docdir} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME handglow)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "handglow developers <dev@handglow.invalid>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
else()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()

set(CPACK_COMPONENT_BOARD_DESCRIPTION "hand-gesture camera on an AMG8833 thermal sensor
handglow reads the 8x8 temperatures of an AMG8833 on /dev/i2c-0, shows them
as a false-colour picture and a silhouette of the hand, and in recognition
mode classifies each silhouette with a TensorFlow Lite model to drive a
gesture panel; in capture mode it writes training samples. The package holds
the program, handglow-eval, which scores a model on captured samples,
handglow-record, which records the sensor's raw frames, handglow-window,
which chooses the temperature window from them, and the bundled model.")
set(CPACK_DEBIAN_BOARD_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libopencv-core410, libopencv-imgproc410, libopencv-imgcodecs410, libopencv-highgui410, libtensorflow-lite2.14.1, libjpeg62-turbo, libpng16-16t64")

# umockdev's preload library, which serves the emulated devices, is in the umockdev package.
set(CPACK_COMPONENT_SIM_DESCRIPTION "emulated AMG8833 board for handglow
handglow-sim runs a program, such as handglow, with an emulated AMG8833
thermal sensor on /dev/i2c-0 and a framebuffer on /dev/fb0 (umockdev), so
that the program runs unmodified on any Linux machine. The frames come from
a constant temperature, frame files or a simulated moving hand; faults of
the bus and the sensor can be injected.")
set(CPACK_DEBIAN_SIM_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libglib2.0-0t64, libumockdev0, umockdev")
# --keys types with xdotool and --xvfb starts Xvfb: wanted by most uses, not by a plain run.
set(CPACK_DEBIAN_SIM_PACKAGE_RECOMMENDS "xvfb, xdotool")
set(CPACK_DEBIAN_SIM_PACKAGE_SUGGESTS "handglow")
# Until 0.1.0-1 one package, handglow, held every program: the split takes their files over.
set(CPACK_DEBIAN_SIM_PACKAGE_BREAKS "handglow (<< 0.1.0-1)")
set(CPACK_DEBIAN_SIM_PACKAGE_REPLACES "handglow (<< 0.1.0-1)")

set(CPACK_COMPONENT_TRAIN_DESCRIPTION "trainer of handglow's gesture model
handglow-train trains the gesture model of handglow with libtorch on the
samples that handglow's capture mode writes, and exports it as a TensorFlow
Lite model with its training curves.")
set(CPACK_DEBIAN_TRAIN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libopencv-core410, libopencv-imgproc410, libopencv-imgcodecs410, libopencv-highgui410, libtensorflow-lite2.14.1, libtorch2.14, libjpeg62-turbo, libpng16-16t64")
set(CPACK_DEBIAN_TRAIN_PACKAGE_SUGGESTS "handglow")
set(CPACK_DEBIAN_TRAIN_PACKAGE_BREAKS "handglow (<< 0.1.0-1)")
set(CPACK_DEBIAN_TRAIN_PACKAGE_REPLACES "handglow (<< 0.1.0-1)")
include(CPack)
