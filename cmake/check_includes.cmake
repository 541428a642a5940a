# cmake -DTABLE=<layer table> -DROOT=<source tree> [-DSTAMP=<file>] -P check_includes.cmake
# Fails, naming each offending line, when a module's source includes a header
# of a module (or of tools/, tests/, bench/) that the table does not let it use.
# Touches STAMP when every include keeps to the table.
cmake_minimum_required(VERSION 3.25)

include(${TABLE})

set(on_top tools tests bench)
set(faults "")
foreach(module ${TUK_LAYERS})
  file(GLOB_RECURSE sources ${ROOT}/${module}/*.h ${ROOT}/${module}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/.*" "\\1" folder "${line}")
      if(folder STREQUAL module OR folder IN_LIST TUK_USES_${module})
        continue()
      endif()
      if(folder IN_LIST TUK_LAYERS OR folder IN_LIST on_top)
        file(RELATIVE_PATH name ${ROOT} ${source})
        string(APPEND faults "  ${name}: ${line} (${module} may use: ${TUK_USES_${module}})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that break the layer order (see the table in CMakeLists.txt):\n${faults}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
