add_executable(bench_save EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_save.cpp)
target_link_libraries(bench_save PRIVATE ombrivo_core benchmark::benchmark)
