# cmake -D ROOT=<source tree> -D CLANG_FORMAT=<program> -P check_format.cmake
# Fails with the files and lines that clang-format would change; says "the
# layout is not checked", which skips the test, without clang-format 14.
if(NOT CLANG_FORMAT OR NOT EXISTS "${CLANG_FORMAT}")
    message("clang-format is not installed: the layout is not checked")
    return()
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --version OUTPUT_VARIABLE version)
if(NOT version MATCHES "version 14\\.")
    message("${version}is not clang-format 14, which the tree is formatted with: the layout is not checked")
    return()
endif()

set(files)
foreach(folder common wavelet signal_io chart_math workflow command charts ui cli tests bench fuzz)
    file(GLOB_RECURSE found "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
    list(APPEND files ${found})
endforeach()
list(LENGTH files count)
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run -Werror ${files}
                WORKING_DIRECTORY "${ROOT}" RESULT_VARIABLE result ERROR_VARIABLE complaints)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${complaints}\nThese files are not in the layout of .clang-format; "
                        "`clang-format -i FILE` lays one out.")
endif()
message("${count} files in the layout of .clang-format")
