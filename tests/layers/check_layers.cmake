# Checks that the arrows between the source folders point one way:
#   cmake -D ROOT=<project folder> -P check_layers.cmake
# Each folder includes only from itself and the folders below it;
# folders of one rank never include each other (ui and cli, both on top; the
# chart arithmetic and the workflow, so the model never depends on how charts
# draw, nor the charts' arithmetic on the model); the Qt-free folders
# include no Qt or QCustomPlot header; and every project include names its
# folder ("wavelet/WavUtils.h"). tests/<folder> is held to the rules of
# <folder>, and may include its own helpers as well. Every offending line is
# reported, then the script fails.

if(NOT ROOT)
  message(FATAL_ERROR "check_layers.cmake: give the project folder as -D ROOT=...")
endif()

# Each folder's rank, bottom-up: a folder sees the folders of lower rank;
# those of one rank (the chart arithmetic and the workflow; the window and the
# command line) do not see each other.
set(rank_common 0)
set(rank_wavelet 1)
set(rank_signal_io 2)
set(rank_chart_math 3)
set(rank_workflow 3)
set(rank_command 4)
set(rank_charts 5)
set(rank_ui 6)
set(rank_cli 6)
set(folders common wavelet signal_io chart_math workflow command charts ui cli)
set(QT_FREE common wavelet signal_io chart_math workflow command)

set(problems "")
foreach(folder IN LISTS folders)
  foreach(tree IN ITEMS "${folder}" "tests/${folder}")
    if(NOT IS_DIRECTORY "${ROOT}/${tree}")
      continue()
    endif()
    file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${tree}/*.h" "${ROOT}/${tree}/*.cpp")
    list(SORT sources)
    foreach(source IN LISTS sources)
      file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"].*$" "\\1\\2" target "${line}")
        string(SUBSTRING "${target}" 0 1 bracket)
        string(SUBSTRING "${target}" 1 -1 header)
        if(bracket STREQUAL "<")
          list(FIND QT_FREE "${folder}" qt_free)
          if(qt_free GREATER_EQUAL 0 AND header MATCHES "^(Q[A-Za-z]|Qt[A-Za-z]*/|q[a-z_]*\\.h$)")
            list(APPEND problems "${source}: ${folder} is Qt-free but includes <${header}>")
          endif()
          continue()
        endif()
        if(header MATCHES "\\.moc$")
          continue()  # made by moc for the test beside it
        endif()
        if(NOT header MATCHES "/")
          list(APPEND problems "${source}: \"${header}\" does not name its folder")
          continue()
        endif()
        if(tree MATCHES "^tests/" AND header MATCHES "^${tree}/")
          continue()  # a test's own helper
        endif()
        string(REGEX REPLACE "/.*$" "" included "${header}")
        if(NOT DEFINED rank_${included})
          list(APPEND problems "${source}: \"${header}\" is not in a source folder")
        elseif(NOT included STREQUAL folder)
          if(rank_${included} GREATER rank_${folder})
            list(APPEND problems "${source}: ${folder} includes \"${header}\" from ${included}, a folder above it")
          elseif(rank_${included} EQUAL rank_${folder})
            list(APPEND problems "${source}: ${folder} includes \"${header}\" from ${included}, which must not see it")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(LENGTH problems count)
  list(JOIN problems "\n" report)
  message(FATAL_ERROR "${count} include(s) break the layers:\n${report}")
endif()
message(STATUS "Layers hold: every include points down and names its folder")
