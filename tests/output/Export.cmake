ombrivo_add_test(NAME tst_export SOURCES tst_export.cpp)
