ombrivo_add_test(NAME tst_report SOURCES tst_report.cpp PdfText.h ReportMetrics.h)
ombrivo_add_test(NAME tst_printtemplates SOURCES tst_printtemplates.cpp PdfText.h ReportMetrics.h)
ombrivo_add_test(NAME tst_printdialogs SOURCES tst_printdialogs.cpp PdfText.h UI)
