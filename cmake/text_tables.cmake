# The program's texts: po/en.po (the source) and one translation per
# language, made into C++ tables at build time (files/text_tables.h and
# text_tables.cpp under generated/). The order of VX_PO_FILES is the order of
# the configuration's language numbers (1 English, 2 Spanish, 3 French): a
# new language is its file on a line of its own at the end.
# msgfmt --check must accept each file and po_tables refuses a text that is
# missing, untranslated, fuzzy, of another width or too long for it: either
# fails the build.
set(VX_PO_FILES
  ${CMAKE_SOURCE_DIR}/po/en.po
  ${CMAKE_SOURCE_DIR}/po/es.po
  ${CMAKE_SOURCE_DIR}/po/fr.po
)
find_program(VX_MSGFMT msgfmt REQUIRED)
find_path(VX_GETTEXTPO_INCLUDE gettext-po.h REQUIRED)
find_library(VX_GETTEXTPO_LIBRARY gettextpo REQUIRED)

add_executable(po_tables ${CMAKE_SOURCE_DIR}/tools/po_tables/po_tables.cpp)
target_include_directories(po_tables PRIVATE ${CMAKE_SOURCE_DIR}/src ${VX_GETTEXTPO_INCLUDE})
target_link_libraries(po_tables PRIVATE ${VX_GETTEXTPO_LIBRARY})

set(VX_TEXT_TABLES_DIR ${CMAKE_BINARY_DIR}/generated)
set(VX_TEXT_TABLES ${VX_TEXT_TABLES_DIR}/files/text_tables.h ${VX_TEXT_TABLES_DIR}/text_tables.cpp)
set(vx_po_checks)
foreach(po ${VX_PO_FILES})
  list(APPEND vx_po_checks COMMAND ${VX_MSGFMT} --check -o /dev/null ${po})
endforeach()
# The generator's own leaks (in the gettext library) are no fault of the
# build's: a sanitized build runs it without the leak check.
add_custom_command(
  OUTPUT ${VX_TEXT_TABLES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VX_TEXT_TABLES_DIR}/files
  ${vx_po_checks}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:po_tables> ${VX_TEXT_TABLES_DIR} ${VX_PO_FILES}
  DEPENDS po_tables ${VX_PO_FILES}
  COMMENT "Text tables from po/*.po"
  VERBATIM)
