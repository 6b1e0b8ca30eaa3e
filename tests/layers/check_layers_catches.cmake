# The layer check against a small tree made here, one fault a file, then the
# same tree without the faults:
#   cmake -D CHECK=<check_layers.cmake> -D WORK=<scratch folder> -P check_layers_catches.cmake

file(REMOVE_RECURSE "${WORK}")
function(write name text)
  file(WRITE "${WORK}/${name}" "${text}\n")
endfunction()

# Allowed: down the layers, the standard library, a test's own helper, Qt above the Qt-free folders.
write(common/Base.h "#pragma once\n#include <vector>")
write(workflow/Model.h "#pragma once\n#include \"common/Base.h\"")
write(chart_math/Scale.h "#pragma once\n#include \"common/Base.h\"")
write(command/Request.h "#pragma once\n#include \"workflow/Model.h\"\n#include \"chart_math/Scale.h\"")
write(charts/Panel.h "#pragma once\n#include <QWidget>\n#include <qcustomplot.h>\n#include \"workflow/Model.h\"")
write(ui/Window.h "#pragma once\n#include \"charts/Panel.h\"\n#include \"command/Request.h\"")
write(cli/Run.h "#pragma once\n#include \"command/Request.h\"")
write(tests/ui/Helper.h "#pragma once\n#include <QTest>")
write(tests/ui/tst_window.cpp "#include \"tests/ui/Helper.h\"\n#include \"ui/Window.h\"\n#include \"tst_window.moc\"")
execute_process(COMMAND ${CMAKE_COMMAND} -D ROOT=${WORK} -P ${CHECK} RESULT_VARIABLE clean_result
                OUTPUT_VARIABLE clean_output ERROR_VARIABLE clean_output)
if(NOT clean_result EQUAL 0)
  message(FATAL_ERROR "a tree that keeps the layers was refused:\n${clean_output}")
endif()

set(faults
    "workflow/Up.h|#include \"command/Request.h\"|workflow includes \"command/Request.h\" from command, a folder above it"
    "ui/Cross.cpp|#include \"cli/Run.h\"|ui includes \"cli/Run.h\" from cli, which must not see it"
    "workflow/Charted.h|#include \"chart_math/Scale.h\"|workflow includes \"chart_math/Scale.h\" from chart_math, which must not see it"
    "cli/Cross.cpp|#include \"ui/Window.h\"|cli includes \"ui/Window.h\" from ui, which must not see it"
    "command/Widget.h|#include <QString>|command is Qt-free but includes <QString>"
    "tests/workflow/PlotTest.cpp|#include <qcustomplot.h>|workflow is Qt-free but includes <qcustomplot.h>"
    "tests/common/Up.cpp|#include \"charts/Panel.h\"|common includes \"charts/Panel.h\" from charts, a folder above it"
    "charts/Bare.cpp|#include \"Panel.h\"|\"Panel.h\" does not name its folder")
foreach(fault IN LISTS faults)
  string(REPLACE "|" ";" parts "${fault}")
  list(GET parts 0 name)
  list(GET parts 1 line)
  write(${name} "${line}")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -D ROOT=${WORK} -P ${CHECK} RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "a tree that breaks the layers passed:\n${output}")
endif()
string(REGEX REPLACE "[ \t\n]+" " " output "${output}")  # the report may be wrapped
foreach(fault IN LISTS faults)
  string(REPLACE "|" ";" parts "${fault}")
  list(GET parts 0 name)
  list(GET parts 2 expected)
  string(FIND "${output}" "${name}: ${expected}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "not reported: ${name}: ${expected}\nThe report:\n${output}")
  endif()
endforeach()
string(FIND "${output}" "8 include(s) break the layers" counted)
if(counted EQUAL -1)
  message(FATAL_ERROR "the report counts other faults than the 8 made:\n${output}")
endif()
