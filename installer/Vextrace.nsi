; Setup program for Vextrace. The build makes it from the release folder (installer/CMakeLists.txt):
;   makensis -DVERSION=1.2.3.4 -DSTAGE=<release folder> -DOUTFILE=<setup.exe> [-DICON=<icon>]
;            [-DPLUGINS_NSH=<macros with the plug-ins>] Vextrace.nsi
; It runs silently with /S; /AllUsers or /CurrentUser picks the kind of install (default: for all
; users when run by an administrator, else for the current user only), and /D=<folder> (the last
; argument, unquoted) the target folder.
;
; What it puts on the machine is exactly what VXUninst.exe takes away or names:
;  - the program folder with Vextrace.exe, Vextrace.chm, VXUninst.exe and the editor plug-ins
;    (VXUninst deletes Vextrace.exe and names the folder for the user to delete). A first install
;    makes the built-in editor VXEditor.dll, the active plug-in; an upgrade puts the new version
;    of the editor the user chose there, and leaves every other file of the folder (a parked
;    plug-in included) as the program left it. Installed into another folder than the one the
;    entry names, the program moves: the files this setup put in the old folder go;
;  - "Vextrace.lnk" on the desktop and in the programs folder (all users' or the current user's,
;    the folders VXUninst searches for that kind of install) and, when the user has one, in the
;    Quick Launch folder;
;  - HKCU\Software\Marrowfen\Vextrace "VXExeDir", so VXUninst finds the program even before its
;    first start (VXUninst deletes the whole key);
;  - "Search with Vextrace" in the context menu of folders, of a folder's background and of files
;    (Software\Classes of HKLM or HKCU; VXUninst deletes the entries that start its own copy);
;  - the entry in the list of installed programs (HKLM or HKCU), whose remove command is
;    VXUninst.exe (VXUninst deletes the entry when it names VXUninst itself).

!ifndef VERSION | STAGE | OUTFILE
  !error "Give -DVERSION=, -DSTAGE= and -DOUTFILE="
!endif

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define PRODUCT "Vextrace"
!define MAKER "Marrowfen"
!define ENTRY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define SETTINGS "Software\Marrowfen\${PRODUCT}"
!define MAIN_CLASS "TMainFrm"
!define MAIN_TITLE "Vextrace - graphical grep with global search and replace"

!define CONTEXT_KEY "shell\${PRODUCT}"

; Per-user or all-users install, by NSIS's MultiUser.nsh: it asks for the highest rights the
; user has, sets the shell folders and SHCTX (HKLM or HKCU) for the chosen kind, and finds a
; previous install of either kind through its entry. There is no NSIS uninstaller: VXUninst is.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_NOUNINSTALL
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${ENTRY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${ENTRY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INIT_FUNCTIONQUIT RefuseAllUsers
!include "MultiUser.nsh"
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${MAKER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) ${MAKER}"

!ifdef ICON
  !define MUI_ICON "${ICON}"
!endif
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_NOAUTOCLOSE
!define MUI_WELCOMEPAGE_TEXT "This will install ${PRODUCT} ${VERSION}, the graphical grep with global search and replace, on your computer.$\r$\n$\r$\nPlease close ${PRODUCT} if it is running, then click Next to continue."
!define MUI_FINISHPAGE_TEXT "${PRODUCT} ${VERSION} has been installed. Start it from the ${PRODUCT} shortcut on the desktop or in the Start menu.$\r$\n$\r$\nTo remove it again, use Apps (or Programs and Features) in the Control Panel, or run VXUninst.exe in its folder."

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

Var VxActiveDll     ; the plug-in installed as VXEditor.dll ("" for none)
Var VxFirstInstall  ; 1 when neither the folder nor a previous install holds Vextrace.exe
Var VxGivenDir      ; the folder given with /D= ("" for none)
Var VxOldDir        ; the folder of a previous install of the same kind elsewhere ("" for none)

; /AllUsers asked by a user without the rights for it: MultiUser.nsh has shown why.
Function RefuseAllUsers
  SetErrorLevel 740  ; ERROR_ELEVATION_REQUIRED
  Quit
FunctionEnd

Function .onInit
  SetRegView 64
  FindWindow $0 "${MAIN_CLASS}" "${MAIN_TITLE}"
  ${If} $0 <> 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "${PRODUCT} is running. Please close it before installing." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  ; There is no InstallDir, so $INSTDIR holds only what /D= gave; MultiUser sets its own default.
  StrCpy $VxGivenDir $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $VxGivenDir != ""
    StrCpy $INSTDIR $VxGivenDir
  ${EndIf}
FunctionEnd

!ifdef PLUGINS_NSH
  !include "${PLUGINS_NSH}"
!else
  !macro VX_INSTALL_PLUGINS
  !macroend
  !macro VX_DELETE_PLUGINS DIR
  !macroend
!endif

; The folder of the previous install of this kind, when it is another folder and still holds
; the program; "" otherwise.
Function FindOldDir
  ReadRegStr $VxOldDir SHCTX "${ENTRY}" "InstallLocation"
  ${If} $VxOldDir == ""
    Return
  ${EndIf}
  GetFullPathName $0 "$VxOldDir"
  GetFullPathName $1 "$INSTDIR"
  ${If} $0 == $1
  ${OrIfNot} ${FileExists} "$VxOldDir\Vextrace.exe"
    StrCpy $VxOldDir ""
  ${EndIf}
FunctionEnd

; Takes from the old folder only the files this setup (or the editor selection) put there; the
; folder itself goes only when nothing else is left in it. Settings are the user's: kept.
Function RemoveOldCopy
  Delete "$VxOldDir\Vextrace.exe"
  Delete "$VxOldDir\Vextrace.chm"
  Delete "$VxOldDir\VXUninst.exe"
  Delete "$VxOldDir\VXEditor.dll"
  Delete "$VxOldDir\TempEditor.DLL"
  !insertmacro VX_DELETE_PLUGINS "$VxOldDir"
  RMDir "$VxOldDir"
FunctionEnd

; "Search with Vextrace" in the context menu of one kind of item; ARG is the placeholder the
; shell fills with the item's path.
!macro VX_CONTEXT_ENTRY CLASS ARG
  WriteRegStr SHCTX "Software\Classes\${CLASS}\${CONTEXT_KEY}" "" "Search with ${PRODUCT}"
  WriteRegStr SHCTX "Software\Classes\${CLASS}\${CONTEXT_KEY}" "Icon" "$INSTDIR\Vextrace.exe,0"
  WriteRegStr SHCTX "Software\Classes\${CLASS}\${CONTEXT_KEY}\command" "" '"$INSTDIR\Vextrace.exe" "${ARG}"'
!macroend

; The plug-in DLL of the editor the settings name ("Default Text Editor"; missing: the built-in
; editor). None when no editor or another program is chosen, or when the chosen plug-in is
; loaded under its own name ("EditorPlugin"): the program folder was not swapped then.
Function ChooseActivePlugin
  StrCpy $VxActiveDll ""
  ReadRegStr $0 HKCU "${SETTINGS}" "EditorPlugin"
  ${If} $0 != ""
    Return
  ${EndIf}
  ClearErrors
  ReadRegDWORD $0 HKCU "${SETTINGS}" "Default Text Editor"
  ${If} ${Errors}
    StrCpy $0 1
  ${EndIf}
  ${Select} $0
    ${Case} 1
      StrCpy $VxActiveDll "BltinEd.dll"
    ${Case} 2
      StrCpy $VxActiveDll "VXLemmy.dll"
    ${Case} 3
      StrCpy $VxActiveDll "VXVim.dll"
    ${Case} 4
      StrCpy $VxActiveDll "MKS_vi.dll"
    ${Case} 5
      StrCpy $VxActiveDll "VXWinEdt.dll"
    ${Case} 6
      StrCpy $VxActiveDll "VXTxtPad.dll"
  ${EndSelect}
FunctionEnd

Section "${PRODUCT}" SecMain
  SectionIn RO
  Call FindOldDir
  StrCpy $VxFirstInstall 0
  StrCpy $VxActiveDll "BltinEd.dll"
  ${If} ${FileExists} "$INSTDIR\Vextrace.exe"
  ${OrIf} $VxOldDir != ""
    Call ChooseActivePlugin
  ${Else}
    StrCpy $VxFirstInstall 1
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "${STAGE}/Vextrace.exe"
  File "${STAGE}/Vextrace.chm"
  File "${STAGE}/VXUninst.exe"
  ; The editor plug-ins of this build (none when the build has none).
  !insertmacro VX_INSTALL_PLUGINS

  ; Shortcuts start in the program folder ($OUTDIR), where the help file lies. $DESKTOP and
  ; $SMPROGRAMS are all users' or the current user's, as MultiUser set the context.
  CreateShortCut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\Vextrace.exe" "" "" 0 SW_SHOWNORMAL "" "Graphical grep with global search and replace"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Vextrace.exe" "" "" 0 SW_SHOWNORMAL "" "Graphical grep with global search and replace"

  !insertmacro VX_CONTEXT_ENTRY "Directory" "%1"
  !insertmacro VX_CONTEXT_ENTRY "Directory\Background" "%V"
  !insertmacro VX_CONTEXT_ENTRY "*" "%1"

  WriteRegStr SHCTX "${ENTRY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${ENTRY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${ENTRY}" "Publisher" "${MAKER}"
  WriteRegStr SHCTX "${ENTRY}" "DisplayIcon" "$INSTDIR\Vextrace.exe,0"
  WriteRegStr SHCTX "${ENTRY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${ENTRY}" "UninstallString" '"$INSTDIR\VXUninst.exe"'
  WriteRegDWORD SHCTX "${ENTRY}" "NoModify" 1
  WriteRegDWORD SHCTX "${ENTRY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${ENTRY}" "EstimatedSize" "$0"

  WriteRegStr HKCU "${SETTINGS}" "VXExeDir" "$INSTDIR"
  ; Quick Launch is the user's own; only where the user has that folder: a folder made here
  ; would stay behind.
  SetShellVarContext current
  ${If} ${FileExists} "$QUICKLAUNCH\*.*"
    CreateShortCut "$QUICKLAUNCH\${PRODUCT}.lnk" "$INSTDIR\Vextrace.exe" "" "" 0 SW_SHOWNORMAL "" "Graphical grep with global search and replace"
  ${EndIf}

  ; The new copy is complete: the old one goes.
  ${If} $VxOldDir != ""
    Call RemoveOldCopy
  ${EndIf}
SectionEnd
