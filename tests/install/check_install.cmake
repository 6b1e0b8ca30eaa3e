# Runs `cmake --install` into PREFIX, a folder inside the build tree that is
# emptied first, and checks what landed there. DESTDIR is cleared for the run,
# since it would move the files out of the build tree.
#
# Expects: BUILD_DIR, PREFIX, PROGRAM (the built executable), UI_SOURCE_DIR,
# PACKAGING_DIR (packaging/ of the source tree) and CLI_MANUAL (ON when
# help2man made wavelet-cli's manual page).

foreach(variable BUILD_DIR PREFIX PROGRAM UI_SOURCE_DIR PACKAGING_DIR CLI_MANUAL)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()
if(NOT EXISTS "${PROGRAM}")
  message(FATAL_ERROR "${PROGRAM} is not built: build the wavelet-demo target first")
endif()
cmake_path(IS_PREFIX BUILD_DIR "${PREFIX}" NORMALIZE prefix_in_build)
if(NOT prefix_in_build)
  message(FATAL_ERROR "${PREFIX} is not inside ${BUILD_DIR}")
endif()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DESTDIR
                        "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE install_result)
if(NOT install_result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${install_result}")
endif()

set(failures "")
function(expect_same_file installed source)
  if(NOT EXISTS "${PREFIX}/${installed}")
    string(APPEND failures "missing: ${installed}\n")
  elseif(NOT source STREQUAL "")
    file(SHA256 "${PREFIX}/${installed}" installed_hash)
    file(SHA256 "${source}" source_hash)
    if(NOT installed_hash STREQUAL source_hash)
      string(APPEND failures "differs from ${source}: ${installed}\n")
    endif()
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

foreach(program wavelet-demo wavelet-cli)
  expect_same_file(bin/${program} "")
  execute_process(COMMAND test -x "${PREFIX}/bin/${program}" RESULT_VARIABLE not_executable)
  if(not_executable)
    string(APPEND failures "not executable: bin/${program}\n")
  endif()
endforeach()
expect_same_file(libexec/wavelet-demo/wavelet-cli-plot "")
# The installed wavelet-cli finds its plot program from its own folder: a
# picture drawn from the install is one that finding worked for.
file(WRITE "${PREFIX}/plot-input.txt" "1 4 2 8 5 7 3 6 2 9 4 1 8 3 6 5\n")
execute_process(COMMAND "${PREFIX}/bin/wavelet-cli" plot --level 1 "${PREFIX}/plot-input.txt"
                        -o "${PREFIX}/plot-output.png"
                RESULT_VARIABLE plot_result ERROR_VARIABLE plot_errors)
if(NOT plot_result EQUAL 0 OR NOT EXISTS "${PREFIX}/plot-output.png")
  string(APPEND failures "the installed wavelet-cli plot failed (${plot_result}): ${plot_errors}\n")
endif()
file(REMOVE "${PREFIX}/plot-input.txt" "${PREFIX}/plot-output.png")
expect_same_file(share/man/man1/wavelet-demo.1.gz "")
if(CLI_MANUAL)
  expect_same_file(share/man/man1/wavelet-cli.1.gz "")
endif()
expect_same_file(share/doc/wavelet-demo/copyright "${PACKAGING_DIR}/copyright")
expect_same_file(share/doc/wavelet-demo/changelog.gz "")
expect_same_file(share/applications/wavelet-demo.desktop "${UI_SOURCE_DIR}/wavelet-demo.desktop")
expect_same_file(share/icons/hicolor/scalable/apps/wavelet-demo.svg "${UI_SOURCE_DIR}/icons/wavelet-demo.svg")

# Every rendered size in the tree, so that a size added to the icons folder but
# not to the install rules shows up here.
file(GLOB renderings "${UI_SOURCE_DIR}/icons/wavelet-demo-*.png")
list(LENGTH renderings rendering_count)
if(rendering_count LESS 6)
  string(APPEND failures "only ${rendering_count} PNG renderings in ${UI_SOURCE_DIR}/icons\n")
endif()
foreach(rendering IN LISTS renderings)
  string(REGEX REPLACE ".*wavelet-demo-([0-9]+)\\.png$" "\\1" size "${rendering}")
  expect_same_file(share/icons/hicolor/${size}x${size}/apps/wavelet-demo.png "${rendering}")
endforeach()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "Install into ${PREFIX} is incomplete:\n${failures}")
endif()
message(STATUS "Installed into ${PREFIX}: programs, manual pages, desktop entry, scalable icon, "
               "${rendering_count} PNG sizes, copyright and changelog")
