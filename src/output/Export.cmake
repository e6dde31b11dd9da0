# The spreadsheet export: the grid of pages, the document writer and its window.
target_sources(ombrivo_core PRIVATE
  ExportGrid.cpp ExportGrid.h
  ExportWriter.cpp ExportWriter.h
)
target_sources(ombrivo_ui PRIVATE
  ExpDiario.cpp ExpDiario.h ExpDiario.ui
)
