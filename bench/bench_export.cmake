add_executable(bench_export EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_export.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchArchive.h)
target_link_libraries(bench_export PRIVATE ombrivo_core benchmark::benchmark)
