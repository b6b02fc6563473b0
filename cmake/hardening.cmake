# The hardening that Debian builds its packages with, as dpkg-buildflags gives it with every
# hardening feature on (DEB_BUILD_MAINT_OPTIONS=hardening=+all): stack protector, stack clash
# protection, control-flow protection, FORTIFY_SOURCE, read-only relocations and BIND_NOW; and
# position-independent executables. For every build but the sanitizers' and the fuzzers',
# whose runtimes replace what FORTIFY_SOURCE checks (and Debug builds, where FORTIFY_SOURCE
# has no optimiser to work with). scripts/check-packages checks the packages with lintian's
# hardening tags.
option(HANDGLOW_HARDENING "Build with the hardening flags of Debian's packages" ON)

string(FIND "${CMAKE_CXX_FLAGS}" "-fsanitize" sanitized)
if(NOT HANDGLOW_HARDENING OR CMAKE_BUILD_TYPE STREQUAL "Debug" OR NOT sanitized EQUAL -1)
  return()
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(WARNING "dpkg-buildflags not found: built without Debian's hardening flags")
  return()
endif()

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(buildflags_env DEB_BUILD_MAINT_OPTIONS=hardening=+all)
if(CMAKE_CROSSCOMPILING)
  list(APPEND buildflags_env DEB_HOST_ARCH=armhf DEB_HOST_GNU_TYPE=${CMAKE_LIBRARY_ARCHITECTURE})
endif()
function(handglow_buildflags kind out)
  execute_process(COMMAND env ${buildflags_env} ${DPKG_BUILDFLAGS} --get ${kind}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

handglow_buildflags(CPPFLAGS cppflags)
handglow_buildflags(CXXFLAGS cxxflags)
handglow_buildflags(LDFLAGS ldflags)
# The build type keeps its own optimisation and debug information; the rest is taken as it is.
list(FILTER cxxflags EXCLUDE REGEX "^(-g.*|-O.*|-ffile-prefix-map=.*)$")
add_compile_options(${cppflags} ${cxxflags})
add_link_options(${ldflags})
message(STATUS "hardening (dpkg-buildflags): ${cppflags} ${cxxflags} ${ldflags}")
