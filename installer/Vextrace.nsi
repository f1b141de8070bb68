; Setup program for Vextrace. The build makes it from the release folder (installer/CMakeLists.txt):
;   makensis -DVERSION=1.2.3.4 -DSTAGE=<release folder> -DOUTFILE=<setup.exe> [-DICON=<icon>]
;            [-DPLUGINS_NSH=<File lines of the plug-ins>] Vextrace.nsi
; It runs silently with /S, and /D=<folder> (the last argument, unquoted) picks the target folder.
;
; What it puts on the machine is exactly what VXUninst.exe takes away or names:
;  - the program folder with Vextrace.exe, Vextrace.chm, VXUninst.exe and the editor plug-ins
;    (VXUninst deletes Vextrace.exe and names the folder for the user to delete). A first install
;    makes the built-in editor VXEditor.dll, the active plug-in; an upgrade puts the new version
;    of the editor the user chose there, and leaves every other file of the folder (a parked
;    plug-in included) as the program left it;
;  - "Vextrace.lnk" on the all-users desktop, in the all-users programs folder and, when the user
;    has one, in the Quick Launch folder (the folders VXUninst searches on the NT family);
;  - HKCU\Software\Marrowfen\Vextrace "VXExeDir", so VXUninst finds the program even before its
;    first start (VXUninst deletes the whole key);
;  - the entry in the list of installed programs, whose remove command is VXUninst.exe (VXUninst
;    deletes the entry when it names VXUninst itself).

!ifndef VERSION | STAGE | OUTFILE
  !error "Give -DVERSION=, -DSTAGE= and -DOUTFILE="
!endif

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define PRODUCT "Vextrace"
!define MAKER "Marrowfen"
!define ENTRY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define SETTINGS "Software\Marrowfen\${PRODUCT}"
!define MAIN_CLASS "TMainFrm"
!define MAIN_TITLE "Vextrace - graphical grep with global search and replace"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${ENTRY}" "InstallLocation"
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
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetRegView 64
  FindWindow $0 "${MAIN_CLASS}" "${MAIN_TITLE}"
  ${If} $0 <> 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "${PRODUCT} is running. Please close it before installing." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
FunctionEnd

Var VxActiveDll     ; the plug-in installed as VXEditor.dll ("" for none)
Var VxFirstInstall  ; 1 when the folder holds no Vextrace.exe yet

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
  StrCpy $VxFirstInstall 0
  StrCpy $VxActiveDll "BltinEd.dll"
  ${IfNot} ${FileExists} "$INSTDIR\Vextrace.exe"
    StrCpy $VxFirstInstall 1
  ${Else}
    Call ChooseActivePlugin
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "${STAGE}/Vextrace.exe"
  File "${STAGE}/Vextrace.chm"
  File "${STAGE}/VXUninst.exe"
  ; The editor plug-ins of this build (none when the build has none).
  !ifdef PLUGINS_NSH
    !include "${PLUGINS_NSH}"
  !endif

  ; Shortcuts start in the program folder ($OUTDIR), where the help file lies.
  SetShellVarContext all
  CreateShortCut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\Vextrace.exe" "" "" 0 SW_SHOWNORMAL "" "Graphical grep with global search and replace"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Vextrace.exe" "" "" 0 SW_SHOWNORMAL "" "Graphical grep with global search and replace"
  SetShellVarContext current
  ; Quick Launch only where the user has that folder: a folder made here would stay behind.
  ${If} ${FileExists} "$QUICKLAUNCH\*.*"
    CreateShortCut "$QUICKLAUNCH\${PRODUCT}.lnk" "$INSTDIR\Vextrace.exe" "" "" 0 SW_SHOWNORMAL "" "Graphical grep with global search and replace"
  ${EndIf}

  WriteRegStr HKCU "${SETTINGS}" "VXExeDir" "$INSTDIR"

  WriteRegStr HKLM "${ENTRY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${ENTRY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${ENTRY}" "Publisher" "${MAKER}"
  WriteRegStr HKLM "${ENTRY}" "DisplayIcon" "$INSTDIR\Vextrace.exe,0"
  WriteRegStr HKLM "${ENTRY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${ENTRY}" "UninstallString" '"$INSTDIR\VXUninst.exe"'
  WriteRegDWORD HKLM "${ENTRY}" "NoModify" 1
  WriteRegDWORD HKLM "${ENTRY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${ENTRY}" "EstimatedSize" "$0"
SectionEnd
