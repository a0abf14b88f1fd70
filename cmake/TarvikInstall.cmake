# Install rules and manual pages of the programs. `cmake --install` into a staging folder gives the
# tree that the Debian package holds (debhelper only compresses the manual pages and adds the
# package's own documents).
include(GNUInstallDirs)

option(TARVIK_BUILD_PACKAGING
  "Build the manual pages, the icons and the files of the package (needs help2man and rsvg-convert)" ON)

if(TARVIK_BUILD_PACKAGING)
  find_program(TARVIK_HELP2MAN help2man REQUIRED)
endif()

# tarvik_install_program(TARGET SECTION DESCRIPTION): installs the program into the binary folder
# and, with the packaging built, its manual page, which help2man makes from the program's
# --help and --version (and packaging/man/TARGET.h2m, where it exists).
function(tarvik_install_program target section description)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT TARVIK_BUILD_PACKAGING)
    return()
  endif()
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.${section})
  set(extra ${PROJECT_SOURCE_DIR}/packaging/man/${target}.h2m)
  set(include_extra "")
  set(depends ${target})
  if(EXISTS ${extra})
    set(include_extra --include=${extra})
    list(APPEND depends ${extra})
  endif()
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${TARVIK_HELP2MAN} --no-info --section=${section} --name=${description} ${include_extra}
            --output=${page} $<TARGET_FILE:${target}>
    DEPENDS ${depends}
    COMMENT "Manual page ${target}(${section})"
    VERBATIM)
  add_custom_target(${target}-man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
