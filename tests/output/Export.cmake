ombrivo_add_test(NAME tst_export SOURCES tst_export.cpp)
ombrivo_add_test(NAME tst_expdiario SOURCES tst_expdiario.cpp UI)
