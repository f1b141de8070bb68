# GNU regex and the DFA matcher from Debian's installed gnulib, generated and built for the mingw host at build time.
# The result is cached in the build tree; a rebuild does not redo it.
find_program(GNULIB_TOOL gnulib-tool PATHS /usr/share/gnulib /usr/bin REQUIRED)
set(VX_GNULIB_DIR ${CMAKE_BINARY_DIR}/gnulib-regex)
set(VX_GNULIB_LIB ${VX_GNULIB_DIR}/build/gllib/libgnu.a)
add_custom_command(
  OUTPUT ${VX_GNULIB_LIB} ${VX_GNULIB_DIR}/include/gnu_regex.h ${VX_GNULIB_DIR}/include/gnu_dfa.h
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-gnulib-regex.sh ${GNULIB_TOOL} ${VX_GNULIB_DIR} ${CMAKE_C_COMPILER}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/build-gnulib-regex.sh
  COMMENT "Building GNU regex and DFA from gnulib for the mingw host"
  VERBATIM)
add_custom_target(gnulib_regex_build DEPENDS ${VX_GNULIB_LIB})
add_library(gnuregex STATIC IMPORTED GLOBAL)
file(MAKE_DIRECTORY ${VX_GNULIB_DIR}/include)
set_target_properties(gnuregex PROPERTIES
  IMPORTED_LOCATION ${VX_GNULIB_LIB}
  INTERFACE_INCLUDE_DIRECTORIES "${VX_GNULIB_DIR}/include")
add_dependencies(gnuregex gnulib_regex_build)
