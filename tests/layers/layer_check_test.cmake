# The check must fail on the fixture, naming the one upward include and no lawful one.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMAKE_COMMAND} -DTABLE=${TABLE} -DROOT=${ROOT} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree in which canvas includes a render header")
endif()
if(NOT output MATCHES "canvas/reaches_up.h: #include \"render/raster.h\"")
  message(FATAL_ERROR "the check did not name the upward include:\n${output}")
endif()
if(output MATCHES "lawful|canvas/canvas.h|platform/font.h")
  message(FATAL_ERROR "the check named a lawful include:\n${output}")
endif()
