add_executable(bench_print EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_print.cpp)
target_link_libraries(bench_print PRIVATE ombrivo_core benchmark::benchmark)
