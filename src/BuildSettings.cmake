# The settings of the build (web site, support mail, initial password) are
# free text, and they land in two kinds of files: C++ string literals and SVG
# pictures. Each kind gets them escaped for its own syntax, so that a quote or
# a backslash cannot break the build and an ampersand or a less-than sign
# cannot blank a picture. Templates keep naming the plain settings
# (@OMBRIVO_WEB_SITE@); the functions below hand them the escaped forms.

set(OMBRIVO_BUILD_SETTINGS OMBRIVO_WEB_SITE OMBRIVO_SUPPORT_MAIL OMBRIVO_INITIAL_PASSWORD)

# The text of a C++ narrow string literal (between its double quotes).
function(ombrivo_cpp_string_text out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The text of XML character data or of an attribute value.
function(ombrivo_xml_text out value)
  string(REPLACE "&" "&amp;" value "${value}")
  string(REPLACE "<" "&lt;" value "${value}")
  string(REPLACE ">" "&gt;" value "${value}")
  string(REPLACE "\"" "&quot;" value "${value}")
  string(REPLACE "'" "&apos;" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# configure_file for a C++ source: every setting as a string literal's text.
# The escaped values live only in this function's scope.
function(ombrivo_configure_cpp template output)
  foreach(setting IN LISTS OMBRIVO_BUILD_SETTINGS)
    ombrivo_cpp_string_text(${setting} "${${setting}}")
  endforeach()
  configure_file(${template} ${output} @ONLY)
endfunction()

# configure_file for an SVG picture: every setting as XML text.
function(ombrivo_configure_svg template output)
  foreach(setting IN LISTS OMBRIVO_BUILD_SETTINGS)
    ombrivo_xml_text(${setting} "${${setting}}")
  endforeach()
  configure_file(${template} ${output} @ONLY)
endfunction()
