# Printing: the page print and preview and the summary print, with the
# printing seam they share.
target_sources(ombrivo_core PRIVATE
  ReportRiepilogo.cpp ReportRiepilogo.h
  ReportScheda.cpp ReportScheda.h
)
target_sources(ombrivo_ui PRIVATE
  ../platform/Printing.cpp ../platform/Printing.h
  AnteprimaPagina.cpp AnteprimaPagina.h AnteprimaPagina.ui
  StampaPagina.cpp StampaPagina.h StampaPagina.ui
  StampaRiepilogo.cpp StampaRiepilogo.h
)
