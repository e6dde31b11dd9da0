# Printing: the page print and preview and the summary print.
target_sources(ombrivo_core PRIVATE
  ReportRiepilogo.cpp ReportRiepilogo.h
  ReportScheda.cpp ReportScheda.h
)
