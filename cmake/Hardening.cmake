# SPDX-License-Identifier: GPL-3.0-or-later
# The builds without sanitizers make the programs that go into the package, so they carry
# Debian's hardening flags as dpkg-buildflags gives them: stack protector, fortified C library
# calls, checked format strings, relocations read-only and bound at start. Its optimisation and
# debug flags are left out (the build type sets those). The sanitizer build takes none of this:
# the sanitizers intercept the very library calls that fortification replaces.
option(OSTRIMO_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)
if(OSTRIMO_HARDENING AND NOT OSTRIMO_SANITIZE)
  find_program(OSTRIMO_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all"
              ${OSTRIMO_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g|O)")
    if(kind STREQUAL LDFLAGS)
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
  endforeach()
endif()
