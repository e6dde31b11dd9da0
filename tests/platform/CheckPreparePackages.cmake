# Every Debian package that holds a library the build uses must be in a list
# that tools/prepare.sh installs: otherwise this machine builds what a fresh
# one does not. What the program links must come with ./run (run_packages);
# what only the tests and benchmarks use may come with ./test
# (test_packages). Run as:
#   cmake -D PREPARE=<prepare.sh> -D RUN_FILES=<a;b> -D TEST_FILES=<c;d> -P <this file>
cmake_minimum_required(VERSION 3.25)
file(READ ${PREPARE} script)

function(package_list out name)
  if(NOT script MATCHES "${name}=\\(([^)]*)\\)")
    message(FATAL_ERROR "${PREPARE} has no ${name}=(...) list")
  endif()
  string(REGEX REPLACE "[ \t\r\n]+" ";" listed "${CMAKE_MATCH_1}")
  set(${out} ${listed} PARENT_SCOPE)
endfunction()
package_list(run_listed run_packages)
package_list(test_listed test_packages)

function(check files listed what)
  set(missing)
  foreach(file IN LISTS files)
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
    message(SEND_ERROR "tools/prepare.sh does not install for ${what}: ${missing}")
  endif()
endfunction()
check("${RUN_FILES}" "${run_listed}" "./run")
check("${TEST_FILES}" "${run_listed};${test_listed}" "./test")
