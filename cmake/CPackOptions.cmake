# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack when it makes the package, so these come from the packager's environment.
if(NOT "$ENV{OSTRIMO_MAINTAINER}" STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "$ENV{OSTRIMO_MAINTAINER}")
endif()
