# The layer table (src/layers.txt) for the build: each layer's library links exactly the libraries
# of the layers it uses, and the include check runs before any of them compiles.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/layers.txt fw_layer_lines REGEX "^[a-z_]+[ \t]")
foreach(line IN LISTS fw_layer_lines)
  string(REGEX MATCHALL "[^ \t]+" fields "${line}")
  list(POP_FRONT fields name paths)
  if(name STREQUAL "also")
    continue()
  endif()
  list(REMOVE_ITEM fields "-")
  set_property(GLOBAL PROPERTY FW_LAYER_USES_${name} ${fields})
endforeach()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_target(fw_layer_check
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/check_layers.py --root ${CMAKE_SOURCE_DIR}
  COMMENT "Checking every #include against the layer table"
  VERBATIM)

# Links the library fw_<layer> to the libraries of the layers it uses (the target of layer x is
# fw_x) and has the include check run before it builds.
function(fw_layer_library layer)
  get_property(uses GLOBAL PROPERTY FW_LAYER_USES_${layer})
  foreach(used IN LISTS uses)
    target_link_libraries(fw_${layer} PUBLIC fw_${used})
  endforeach()
  add_dependencies(fw_${layer} fw_layer_check)
endfunction()
