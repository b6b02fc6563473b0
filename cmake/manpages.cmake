# Manual pages, installed gzipped under share/man/man1. A tool's page is made by help2man from
# its own --help, so that the two never disagree, and from man/TOOL.h2m (examples, see also);
# in a cross build the tool runs under the emulator. handglow's page is written by hand
# (man/handglow.1.in): its command line is fixed and has no --help.
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
set(manpage_dir "${PROJECT_BINARY_DIR}/man")
add_custom_target(manpages ALL)

# The page of man/PAGE.1 or of TARGET's --help, gzipped, in COMPONENT's package.
function(handglow_install_manpage page component)
  set(gz "${manpage_dir}/${page}.1.gz")
  install(FILES "${gz}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

function(handglow_written_manpage page component)
  set(gz "${manpage_dir}/${page}.1.gz")
  configure_file("${PROJECT_SOURCE_DIR}/man/${page}.1.in" "${manpage_dir}/${page}.1" @ONLY)
  add_custom_command(OUTPUT "${gz}"
    COMMAND ${GZIP} -9n -c "${manpage_dir}/${page}.1" > "${gz}"
    DEPENDS "${manpage_dir}/${page}.1" VERBATIM)
  add_custom_target(manpage-${page} DEPENDS "${gz}")
  add_dependencies(manpages manpage-${page})
  handglow_install_manpage(${page} ${component})
endfunction()

function(handglow_help2man_page target component summary)
  set(page "${manpage_dir}/${target}.1")
  # help2man names the page after the program it runs: a script of the tool's own name. It
  # takes a synopsis only from a line that starts with "Usage:".
  set(runner "${manpage_dir}/run/${target}")
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  file(GENERATE OUTPUT "${runner}"
    CONTENT "#!/bin/bash\nset -o pipefail\n${emulator} \"$<TARGET_FILE:${target}>\" \"$@\" | sed '1s/^usage:/Usage:/'\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                     WORLD_READ WORLD_EXECUTE)
  add_custom_command(OUTPUT "${page}.gz"
    COMMAND ${HELP2MAN} --no-info --version-string=${PROJECT_VERSION} --name=${summary}
            --include=${PROJECT_SOURCE_DIR}/man/${target}.h2m --output=${page} ${runner}
    COMMAND ${GZIP} -9nf "${page}"
    DEPENDS ${target} "${runner}" "${PROJECT_SOURCE_DIR}/man/${target}.h2m" VERBATIM)
  add_custom_target(manpage-${target} DEPENDS "${page}.gz")
  add_dependencies(manpages manpage-${target})
  handglow_install_manpage(${target} ${component})
endfunction()
