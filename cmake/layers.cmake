# The layer order of the modules, enforced. The top CMakeLists.txt states the
# table: TUK_LAYERS, lowest first, and for each module TUK_USES_<module>, the
# modules below it that it may include and link. Three checks hold the code
# to it: the table only names lower modules (configure time), each module's
# libraries link only libraries of modules it uses (configure time), and each
# module's sources include only headers of modules it uses (a build step, so
# that a new upward #include fails the build).

# add_library for one library of the module in the current folder; the
# library is checked against the table.
function(tuk_module_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  get_filename_component(module ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set_target_properties(${name} PROPERTIES TUK_MODULE ${module})
  set_property(GLOBAL APPEND PROPERTY TUK_MODULE_LIBRARIES ${name})
endfunction()

function(tuk_check_layers)
  set(table "set(TUK_LAYERS ${TUK_LAYERS})\n")
  set(below "")
  foreach(module ${TUK_LAYERS})
    foreach(used ${TUK_USES_${module}})
      if(NOT used IN_LIST below)
        message(FATAL_ERROR "Layer table: ${module} uses ${used}, which is not a module below it")
      endif()
    endforeach()
    list(APPEND below ${module})
    string(APPEND table "set(TUK_USES_${module} ${TUK_USES_${module}})\n")
  endforeach()

  get_property(libraries GLOBAL PROPERTY TUK_MODULE_LIBRARIES)
  foreach(library ${libraries})
    get_target_property(module ${library} TUK_MODULE)
    get_target_property(linked ${library} LINK_LIBRARIES)
    foreach(item ${linked})
      if(TARGET ${item})
        get_target_property(item_module ${item} TUK_MODULE)
        if(item_module AND NOT item_module STREQUAL module AND NOT item_module IN_LIST TUK_USES_${module})
          message(FATAL_ERROR "${library} (${module}) links ${item} (${item_module}), which ${module} does not use")
        endif()
      endif()
    endforeach()
  endforeach()

  set(table_file ${CMAKE_BINARY_DIR}/tuk_layers.cmake)
  file(WRITE ${table_file} "${table}")
  set(sources "")
  foreach(module ${TUK_LAYERS})
    file(GLOB_RECURSE module_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${module}/*.h
         ${PROJECT_SOURCE_DIR}/${module}/*.cpp)
    list(APPEND sources ${module_sources})
  endforeach()
  set(stamp ${CMAKE_BINARY_DIR}/tuk_layers.stamp)
  add_custom_command(OUTPUT ${stamp}
                     COMMAND ${CMAKE_COMMAND} -DTABLE=${table_file} -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${stamp}
                             -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
                     DEPENDS ${sources} ${table_file} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
                     COMMENT "Checking the modules' includes against the layer table")
  add_custom_target(tuk_layers ALL DEPENDS ${stamp})
endfunction()
