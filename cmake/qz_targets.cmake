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
