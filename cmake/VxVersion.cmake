# vx_add_version_info(target DESCRIPTION text ORIGINAL file-name)
# Gives an executable or DLL its VERSIONINFO resource: the four numbers of the project version
# as FILEVERSION/PRODUCTVERSION and as the "FileVersion"/"ProductVersion" strings, in one
# string table for US English, code page 1252, with the matching translation entry.
function(vx_add_version_info target)
  cmake_parse_arguments(V "" "DESCRIPTION;ORIGINAL" "" ${ARGN})
  if(NOT V_ORIGINAL)
    set(V_ORIGINAL "${target}")
  endif()

  # The top-level project's version, missing parts as 0.
  set(parts)
  foreach(p MAJOR MINOR PATCH TWEAK)
    set(n "${Vextrace_VERSION_${p}}")
    if(n STREQUAL "")
      set(n 0)
    endif()
    list(APPEND parts ${n})
  endforeach()
  list(JOIN parts "," vx_numbers)
  list(JOIN parts "." vx_dotted)

  # Resource-script strings: a double quote is written twice.
  string(REPLACE "\"" "\"\"" vx_description "${V_DESCRIPTION}")
  string(REPLACE "\"" "\"\"" vx_original "${V_ORIGINAL}")
  get_filename_component(vx_internal "${V_ORIGINAL}" NAME_WE)

  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "SHARED_LIBRARY" OR kind STREQUAL "MODULE_LIBRARY")
    set(vx_filetype "0x2L")  # VFT_DLL
  else()
    set(vx_filetype "0x1L")  # VFT_APP
  endif()

  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
  file(CONFIGURE OUTPUT "${rc}" @ONLY CONTENT [=[
#include <winver.h>

1 VERSIONINFO
FILEVERSION @vx_numbers@
PRODUCTVERSION @vx_numbers@
FILEFLAGSMASK 0x3FL
FILEFLAGS 0x0L
FILEOS 0x40004L
FILETYPE @vx_filetype@
FILESUBTYPE 0x0L
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904E4"
    BEGIN
      VALUE "CompanyName", "Marrowfen"
      VALUE "FileDescription", "@vx_description@"
      VALUE "FileVersion", "@vx_dotted@"
      VALUE "InternalName", "@vx_internal@"
      VALUE "OriginalFilename", "@vx_original@"
      VALUE "ProductName", "Vextrace"
      VALUE "ProductVersion", "@vx_dotted@"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1252
  END
END
]=])
  target_sources(${target} PRIVATE "${rc}")
endfunction()
