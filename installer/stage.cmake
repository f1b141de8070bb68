# Fills the release folder and its zip (run at build time with cmake -P).
#   STAGE    the release folder, made anew
#   FILES    the program's files, separated by "|"
#   PLUGINS  the editor plug-in DLLs of the build, separated by "|" (may be empty)
#   EXTRA_PLUGIN_DIR  a folder whose *.dll files are plug-ins too, when it exists
#   BUILTIN  the built-in editor's plug-in, also copied as VXEditor.dll (the active plug-in)
#   ZIP      the zip to write (its top folder is the release folder's name)
#   NSH      a setup-script include to write: the macros that install the plug-ins and delete
#            them from an old program folder
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
string(REPLACE "|" ";" files "${FILES}")
string(REPLACE "|" ";" plugins "${PLUGINS}")
if(EXTRA_PLUGIN_DIR AND IS_DIRECTORY "${EXTRA_PLUGIN_DIR}")
  file(GLOB more "${EXTRA_PLUGIN_DIR}/*.dll")
  list(APPEND plugins ${more})
endif()
foreach(f ${files} ${plugins})
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "missing: ${f}")
  endif()
  file(COPY "${f}" DESTINATION "${STAGE}")
endforeach()
foreach(f ${plugins})
  get_filename_component(name "${f}" NAME)
  if(name STREQUAL BUILTIN)
    file(COPY_FILE "${f}" "${STAGE}/VXEditor.dll")
  endif()
endforeach()
if(NSH)
  # VX_INSTALL_PLUGINS: each plug-in under its own name, and the one the setup chose
  # ($VxActiveDll, see Vextrace.nsi) as VXEditor.dll; the staged VXEditor.dll copy is not
  # installed by that name. VX_DELETE_PLUGINS DIR: every plug-in name of this build in DIR.
  set(install "")
  set(delete "")
  file(GLOB staged_dlls "${STAGE}/*.dll")
  foreach(f ${staged_dlls})
    get_filename_component(name "${f}" NAME)
    if(name STREQUAL "VXEditor.dll")
      continue()
    endif()
    string(APPEND install "  \${If} $VxActiveDll == \"${name}\"\n"
                          "    File \"/oname=VXEditor.dll\" \"${f}\"\n"
                          "  \${EndIf}\n"
                          "  \${If} $VxActiveDll != \"${name}\"\n"
                          "  \${OrIf} $VxFirstInstall == 1\n"
                          "  \${OrIf} \${FileExists} \"$INSTDIR\\${name}\"\n"
                          "    File \"${f}\"\n"
                          "  \${EndIf}\n")
    string(APPEND delete "  Delete \"\${DIR}\\${name}\"\n")
  endforeach()
  file(WRITE "${NSH}" "; The editor plug-ins of this build (written by stage.cmake).\n"
                      "!macro VX_INSTALL_PLUGINS\n${install}!macroend\n"
                      "!macro VX_DELETE_PLUGINS DIR\n${delete}!macroend\n")
endif()
if(ZIP)
  get_filename_component(parent "${STAGE}" DIRECTORY)
  get_filename_component(top "${STAGE}" NAME)
  file(REMOVE "${ZIP}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${ZIP}" --format=zip "${top}"
                  WORKING_DIRECTORY "${parent}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not write ${ZIP}")
  endif()
endif()
