# Functions of a named namespace are camelCase (the README's naming rule):
# fails, naming every file and line, on one declared or defined in PascalCase,
# whether inside the namespace's braces or qualified by its name. Helpers of an
# unnamed namespace count as free functions, which it leaves alone.
#   cmake -D SOURCE_DIR=<repository> -D FOLDERS=src,tools,... [-D SKIP=tests/x,...] -P CheckNames.cmake
#
# It reads the sources as .clang-format lays them out: whatever belongs to a
# namespace starts in the first column, and so do the braces of a function
# body and the closing brace of a namespace.

cmake_minimum_required(VERSION 3.25)

# Names the program's original design gives (the README's rule names them),
# as namespace::name.
set(allowed report::Memo report::Rectangle report::Line)

string(REPLACE "," ";" folders "${FOLDERS}")
string(REPLACE "," ";" skipped "${SKIP}")

set(sources)
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    message(FATAL_ERROR "no folder ${SOURCE_DIR}/${folder}")
  endif()
  file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS found)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    set(keep TRUE)
    foreach(skip IN LISTS skipped)
      string(FIND "${shown}" "${skip}/" at)
      if(at EQUAL 0)
        set(keep FALSE)
      endif()
    endforeach()
    if(keep)
      list(APPEND sources "${shown}")
    endif()
  endforeach()
endforeach()
if(NOT sources)
  message(FATAL_ERROR "no sources in ${FOLDERS} under ${SOURCE_DIR}")
endif()

# A line of CMake's list may hold none of ; [ ] \ as they are: the lines keep
# their place, their bytes need not.
macro(read_lines path out)
  file(READ "${path}" text)
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "<" text "${text}")
  string(REPLACE "]" ">" text "${text}")
  string(REPLACE "\n" ";" ${out} "${text}")
endmacro()

set(identifier "[A-Za-z_][A-Za-z0-9_]*")
set(pascal "[A-Z][A-Za-z0-9_]*")
# A return type, then the name and its parenthesis; nothing before the name
# may assign or call.
set(declaration "^${identifier}[^=(]*[ *&](((${identifier})::)*)(${pascal})[ \t]*\\(")
set(opening "^namespace (${identifier}(::${identifier})*) {")

# The names of the named namespaces, to tell a qualified function of one from
# a member of a class.
set(namespaces)
foreach(source IN LISTS sources)
  file(STRINGS "${SOURCE_DIR}/${source}" openings REGEX "${opening}")
  foreach(line IN LISTS openings)
    string(REGEX MATCH "${opening}" line "${line}")
    string(REPLACE "::" ";" parts "${CMAKE_MATCH_1}")
    list(APPEND namespaces ${parts})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES namespaces)

set(wrong "")
set(checked 0)
foreach(source IN LISTS sources)
  math(EXPR checked "${checked} + 1")
  read_lines("${SOURCE_DIR}/${source}" lines)
  set(stack) # innermost namespace last; "-" for an unnamed one
  set(depth 0) # braces opened in the first column, other than a namespace's
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "${opening}")
      list(APPEND stack "${CMAKE_MATCH_1}")
      continue()
    elseif(line MATCHES "^namespace {")
      list(APPEND stack "-")
      continue()
    elseif(line MATCHES "^}")
      if(depth GREATER 0)
        math(EXPR depth "${depth} - 1")
      elseif(stack)
        list(POP_BACK stack)
      endif()
      continue()
    endif()
    set(name "")
    # A constant built from a number or a text, Colour(0x35, ...), is no
    # function.
    if(depth EQUAL 0 AND NOT line MATCHES "^(class|struct|enum|union|using|typedef|return|template|friend) "
       AND NOT line MATCHES "${pascal}[ \t]*\\(u?[0-9\"']" AND line MATCHES "${declaration}")
      set(name "${CMAKE_MATCH_4}")
      set(last "${CMAKE_MATCH_3}")
      string(REGEX REPLACE "::$" "" owner "${CMAKE_MATCH_1}")
      if(owner STREQUAL "")
        set(owner "-")
        if(stack)
          list(GET stack -1 owner)
        endif()
      elseif(NOT last IN_LIST namespaces)
        set(owner "-") # a member of a class
      endif()
      if(owner STREQUAL "-")
        set(name "")
      endif()
    endif()
    if(NOT name STREQUAL "" AND NOT "${owner}::${name}" IN_LIST allowed)
      string(APPEND wrong "  ${source}:${number}: ${owner}::${name}\n")
    endif()
    if(line MATCHES "^{" OR (line MATCHES "{[ \t]*(//.*)?$" AND line MATCHES "^[^ \t#/]"))
      math(EXPR depth "${depth} + 1")
    endif()
  endforeach()
endforeach()

if(wrong)
  message(FATAL_ERROR "Functions of a named namespace in PascalCase (the README's naming rule makes them camelCase):\n${wrong}")
endif()
message(STATUS "${checked} files name their namespaces' functions in camelCase")
