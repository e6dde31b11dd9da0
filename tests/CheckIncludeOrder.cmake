# The folders of src/ form layers: each includes only from itself and the
# folders before it (see the README's Layout). Fails, naming every file and
# line, when an include goes the other way or across one layer.
#   cmake -D SOURCE_DIR=<src> -P CheckIncludeOrder.cmake

# Folder and layer; folders of one layer do not include each other.
set(layers platform:0 widgets:1 help:2 access:2 storage:3 output:4 lists:5 editor:6 app:7)

foreach(entry IN LISTS layers)
  string(REPLACE ":" ";" pair "${entry}")
  list(GET pair 0 folder)
  list(GET pair 1 layer)
  set(layer_${folder} ${layer})
  list(APPEND folders ${folder})
endforeach()

set(wrong "")
set(checked 0)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  if(NOT sources)
    message(FATAL_ERROR "no sources in ${SOURCE_DIR}/${folder}")
  endif()
  foreach(source IN LISTS sources)
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/.*" "\\1" target "${line}")
      if(target STREQUAL folder OR NOT DEFINED layer_${target})
        continue()
      endif()
      if(NOT layer_${target} LESS layer_${folder})
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        string(APPEND wrong "  ${shown}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(wrong)
  message(FATAL_ERROR "Includes against the order platform < widgets < help, access < storage < output < lists < editor < app:\n${wrong}")
endif()
message(STATUS "${checked} files of src/ include in order")
