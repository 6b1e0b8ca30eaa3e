# The Debian package is made from the Runtime install component alone
# (cmake/Packaging.cmake), so the component must hold every installed file, or
# the package lacks it, and nothing more in bin/ than the two programs, or the
# package carries a test or benchmark program. Installs everything into
# PREFIX/all and the component into PREFIX/package, both inside the build tree
# and emptied first, and compares them; building the package itself is left to
# cpack (README, "Packaging").
#
# Expects: BUILD_DIR, PREFIX.

foreach(variable BUILD_DIR PREFIX)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()
cmake_path(IS_PREFIX BUILD_DIR "${PREFIX}" NORMALIZE prefix_in_build)
if(NOT prefix_in_build)
  message(FATAL_ERROR "${PREFIX} is not inside ${BUILD_DIR}")
endif()

# install_into(folder [--component NAME]) sets installed_<folder> to the
# installed files, relative to the folder, sorted.
function(install_into folder)
  file(REMOVE_RECURSE "${PREFIX}/${folder}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DESTDIR
                          "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}/${folder}" ${ARGN}
                  RESULT_VARIABLE install_result OUTPUT_QUIET)
  if(NOT install_result EQUAL 0)
    message(FATAL_ERROR "cmake --install ${ARGN} failed: ${install_result}")
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${PREFIX}/${folder}" "${PREFIX}/${folder}/*")
  list(SORT files)
  set(installed_${folder} "${files}" PARENT_SCOPE)
endfunction()

install_into(all)
install_into(package --component Runtime)

set(failures "")
set(outside_package "${installed_all}")
list(REMOVE_ITEM outside_package ${installed_package})
foreach(file IN LISTS outside_package)
  string(APPEND failures "installed but not in the Runtime component: ${file}\n")
endforeach()

set(programs "${installed_package}")
list(FILTER programs INCLUDE REGEX "^bin/")
if(NOT programs STREQUAL "bin/wavelet-cli;bin/wavelet-demo")
  string(APPEND failures "bin/ of the package holds ${programs}, not just bin/wavelet-cli;bin/wavelet-demo\n")
endif()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "The package's component differs from the install:\n${failures}")
endif()
list(LENGTH installed_package file_count)
message(STATUS "The Runtime component holds all ${file_count} installed files")
