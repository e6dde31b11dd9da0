# Every Debian package that holds a library the build uses must be in the
# list that tools/prepare.sh installs: otherwise this machine builds what a
# fresh one does not (the benchmarks are built only where Google Benchmark is
# found). Run as: cmake -D PREPARE=<prepare.sh> -D FILES=<a;b> -P <this file>
cmake_minimum_required(VERSION 3.25)
file(READ ${PREPARE} script)
if(NOT script MATCHES "packages=\\(([^)]*)\\)")
  message(FATAL_ERROR "${PREPARE} has no packages=(...) list")
endif()
string(REGEX REPLACE "[ \t\r\n]+" ";" listed "${CMAKE_MATCH_1}")

set(missing)
foreach(file IN LISTS FILES)
  if(NOT EXISTS "${file}")
    message(SEND_ERROR "the build does not find ${file}")
    continue()
  endif()
  execute_process(COMMAND dpkg-query -S "${file}" OUTPUT_VARIABLE owner RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(SEND_ERROR "no Debian package holds ${file}")
    continue()
  endif()
  # "libbenchmark-dev:amd64: /usr/lib/..." names the package before the first colon.
  string(REGEX REPLACE "[:,].*" "" owner "${owner}")
  if(NOT owner IN_LIST listed)
    list(APPEND missing "${owner} (${file})")
  endif()
endforeach()
if(missing)
  message(SEND_ERROR "tools/prepare.sh does not install: ${missing}")
endif()
