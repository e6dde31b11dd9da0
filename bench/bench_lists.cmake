add_executable(bench_lists EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_lists.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchArchive.h)
target_link_libraries(bench_lists PRIVATE ombrivo_core benchmark::benchmark)
