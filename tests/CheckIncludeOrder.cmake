# The folders of src/ form layers: each includes only from itself and the
# folders before it (see the README's Layout). Fails, naming every file and
# line, when an include goes the other way or across one layer, and on a
# folder the order below does not place (a folder of src/, or one that an
# include names): a new folder is given its layer here before anything
# includes from it, so that it is checked and checked against.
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

# Everything found is reported at once.
set(wrong "")
set(unplaced "")
set(empty "")

file(GLOB entries LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/${entry}" AND NOT DEFINED layer_${entry})
    string(APPEND unplaced "  the folder ${entry}/\n")
  endif()
endforeach()

set(checked 0)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  if(NOT sources)
    string(APPEND empty "  no sources in ${SOURCE_DIR}/${folder}\n")
  endif()
  foreach(source IN LISTS sources)
    math(EXPR checked "${checked} + 1")
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/.*" "\\1" target "${line}")
      if(target STREQUAL folder)
        continue()
      endif()
      if(NOT DEFINED layer_${target})
        string(APPEND unplaced "  ${shown}: ${line}\n")
      elseif(NOT layer_${target} LESS layer_${folder})
        string(APPEND wrong "  ${shown}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

set(report "")
if(wrong)
  string(APPEND report
    "Includes against the order platform < widgets < help, access < storage < output < lists < editor < app:\n${wrong}")
endif()
if(unplaced)
  string(APPEND report "Folders with no place in the order (give them one in tests/CheckIncludeOrder.cmake):\n${unplaced}")
endif()
if(empty)
  string(APPEND report "Folders of the order that are gone:\n${empty}")
endif()
if(report)
  message(FATAL_ERROR "${report}")
endif()
message(STATUS "${checked} files of src/ include in order")
