# Helpers that give each target exactly the include paths it owns.

# Exports FOLDER (a path under the project root, e.g. "monitor/core") to
# TARGET's users under its full name, so they write
# #include "monitor/core/orvo_usb.h" while nothing else of the tree becomes
# reachable. The folder is linked into a per-target include root in the build
# tree. A header-only (INTERFACE) library exports it the same way.
function(qz_public_folder target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# A platform library: platform/NAME/include is public, platform/NAME/src
# private; the target is platform_NAME, used as platform::NAME.
function(qz_platform_library name)
  add_library(platform_${name} STATIC ${ARGN})
  add_library(platform::${name} ALIAS platform_${name})
  target_include_directories(platform_${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(platform_${name} PRIVATE qz_warnings)
endfunction()

# qz_program(NAME [DESTINATION DIR | OWN_INSTALL] SOURCE...): a program of
# the product or a tool. It is built into bin/, installed by `cmake
# --install` into DIR under the prefix (default bin/), and put on the
# program list that the tests of tests/programs read: every listed program
# answers --help and --version and is installed where it says. OWN_INSTALL:
# the caller writes the install rule (a place outside the prefix, rights of
# its own) and the install test checks it. The list is two global
# properties: QZ_PROGRAMS (the names) and QZ_PROGRAM_INSTALLS (DIR/NAME).
# Tests and benchmarks are plain executables.
include(GNUInstallDirs)
function(qz_program name)
  cmake_parse_arguments(ARG "OWN_INSTALL" "DESTINATION" "" ${ARGN})
  if(NOT ARG_DESTINATION)
    set(ARG_DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  set_property(GLOBAL APPEND PROPERTY QZ_PROGRAMS ${name})
  if(NOT ARG_OWN_INSTALL)
    install(TARGETS ${name} RUNTIME DESTINATION ${ARG_DESTINATION})
    set_property(GLOBAL APPEND PROPERTY QZ_PROGRAM_INSTALLS ${ARG_DESTINATION}/${name})
  endif()
endfunction()

# CUPS runs backends and filters only from its own folder (cups-config
# --serverbin, /usr/lib/cups on Debian), whatever the install prefix.
find_program(QZ_CUPS_CONFIG cups-config)
set(QZ_CUPS_SERVERBIN /usr/lib/cups)
if(QZ_CUPS_CONFIG)
  execute_process(COMMAND ${QZ_CUPS_CONFIG} --serverbin OUTPUT_VARIABLE QZ_CUPS_SERVERBIN
    OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

# qz_install_outside_prefix(MODE FROM TO): `cmake --install` copies FROM to
# the absolute path TO (under DESTDIR) with MODE. An install that may not
# write there (a user's, into ~/.local) skips it and says which command
# installs it as root, so the rest of the install still ends well.
function(qz_install_outside_prefix mode from to)
  install(CODE "
    set(to \"\$ENV{DESTDIR}${to}\")
    get_filename_component(dir \"\${to}\" DIRECTORY)
    execute_process(COMMAND mkdir -p \"\${dir}\" ERROR_QUIET)
    execute_process(COMMAND install -m ${mode} \"${from}\" \"\${to}\" RESULT_VARIABLE copied ERROR_QUIET)
    if(copied EQUAL 0)
      message(STATUS \"Installing: \${to}\")
    else()
      message(STATUS \"Skipped ${to}: not writable; as root: install -m ${mode} ${from} ${to}\")
    endif()
  ")
endfunction()
