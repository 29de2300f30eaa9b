# Reads builds.txt into VX_BUILDS (the program names, in order) and, for each
# program P, VX_BUILD_P_VARIANT, _VERSION, _TITLE, _RADIO_ID, _FACTORY_MODEL,
# _MODEL (P in upper case) and _OVERLAY; and writes the C++ rows of the table
# into ${CMAKE_BINARY_DIR}/generated/build_table.inc.
set(VX_BUILDS_FILE ${CMAKE_SOURCE_DIR}/builds.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VX_BUILDS_FILE})
file(STRINGS ${VX_BUILDS_FILE} vx_build_lines REGEX "^[^#]")
set(VX_BUILDS)
set(vx_rows "")
foreach(line ${vx_build_lines})
  string(REPLACE "|" ";" fields "${line}")
  list(LENGTH fields count)
  if(NOT count EQUAL 6)
    message(FATAL_ERROR "builds.txt: a row needs 6 fields separated by |: ${line}")
  endif()
  set(values)
  foreach(field ${fields})
    string(STRIP "${field}" field)
    list(APPEND values "${field}")
  endforeach()
  list(GET values 0 p)
  list(GET values 1 VX_BUILD_${p}_VARIANT)
  list(GET values 2 VX_BUILD_${p}_VERSION)
  list(GET values 3 VX_BUILD_${p}_TITLE)
  list(GET values 4 VX_BUILD_${p}_RADIO_ID)
  list(GET values 5 VX_BUILD_${p}_FACTORY_MODEL)
  string(TOUPPER ${p} VX_BUILD_${p}_MODEL)
  set(VX_BUILD_${p}_OVERLAY "${p}.ovr")
  list(APPEND VX_BUILDS ${p})
  string(APPEND vx_rows "    {\"${p}\", ${VX_BUILD_${p}_VARIANT}, \"${VX_BUILD_${p}_VERSION}\", "
         "\"${VX_BUILD_${p}_MODEL}\", \"${VX_BUILD_${p}_OVERLAY}\", \"${VX_BUILD_${p}_TITLE}\", "
         "0x${VX_BUILD_${p}_RADIO_ID}, \"${VX_BUILD_${p}_FACTORY_MODEL}\"},\n")
endforeach()
list(GET VX_BUILDS 0 VX_FIRST_BUILD)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/build_table.inc
     CONTENT "// Made by CMake from builds.txt; edit that file, not this one.\n${vx_rows}" @ONLY)
