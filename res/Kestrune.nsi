; The Kestrune installer (NSIS 3). The build runs it (target "setup", scripts/release.sh):
;   makensis -DVERSION=1.0.0 -DBINDIR=<program folder of the build> -DOUTFILE=<setup.exe> Kestrune.nsi
;
; Installs for all users into Program Files (64-bit), with a Start Menu shortcut and the uninstall
; entry Windows shows. A second run upgrades in place; the user's settings (the product key), logs,
; registry backups and reports live outside the program folder and are kept.
; Switches: /S silent, /D=<folder> install folder (first install only).
; The uninstaller: /S silent, keeping the user's data; /S /REMOVEDATA silent, removing it too.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma
AllowSkipFiles off

!ifndef VERSION
  !error "VERSION is not defined (makensis -DVERSION=x.y.z)"
!endif
!ifndef BINDIR
  !error "BINDIR is not defined (the folder holding Kestrune.exe)"
!endif
!ifndef OUTFILE
  !define OUTFILE "Kestrune-${VERSION}-setup.exe"
!endif

!define PRODUCT "Kestrune"
!define COMPANY "Ostrel"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrune"
!define RUNKEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUNONCEKEY "Software\Microsoft\Windows\CurrentVersion\RunOnce"
!define PRODUCTKEY "Software\Ostrel\Kestrune"
; The resident scheduler's hidden window.
!define RESIDENTCLASS "Scheduled Maintenance"
!define WEBSITE "https://www.ostrel.example/kestrune/"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTKEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

Var ResidentWasRunning
Var RemoveData

!define MUI_ICON "${__FILEDIR__}/Kestrune.ico"
!define MUI_UNICON "${__FILEDIR__}/Kestrune.ico"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "Setup will install ${PRODUCT} ${VERSION}, a maintenance suite that finds junk files, traces, dead shortcuts, dead uninstall entries, duplicate files and dead registry references, and manages the programs that start with Windows.$\r$\n$\r$\nAn installed ${PRODUCT} is updated in place; your settings, logs and registry backups are kept.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFolderOnUpgrade
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\Kestrune.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (C) 2026 ${COMPANY}"

; Ends the resident scheduler of this session, so that its program can be replaced or removed;
; $ResidentWasRunning tells whether it ran.
!macro CloseResident
  StrCpy $ResidentWasRunning 0
  FindWindow $0 "${RESIDENTCLASS}" ""
  ${If} $0 <> 0
    StrCpy $ResidentWasRunning 1
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    StrCpy $1 0
    ${Do}
      Sleep 100
      IntOp $1 $1 + 1
      FindWindow $0 "${RESIDENTCLASS}" ""
    ${LoopUntil} $0 = 0
    ${OrIf} $1 >= 50
    ; The window is gone; give the process a moment to end and let go of its file.
    Sleep 300
  ${EndIf}
!macroend

Function .onInit
  SetRegView 64
FunctionEnd

; An update keeps the folder of the installed copy: no folder page then.
Function SkipFolderOnUpgrade
  ReadRegStr $0 HKLM "${UNINSTKEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\Kestrune.exe"
    Abort
  ${EndIf}
FunctionEnd

Section "Kestrune" SecProgram
  SectionIn RO
  SetRegView 64
  !insertmacro CloseResident
  SetOutPath "$INSTDIR"
  File "${BINDIR}/Kestrune.exe"
  File "${BINDIR}/Scheduled_Maintenance.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Kestrune.exe" "" "$INSTDIR\Kestrune.exe" 0 SW_SHOWNORMAL "" "Find and remove junk files, traces, dead shortcuts and registry entries"

  WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTKEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\Kestrune.exe,0"
  WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTKEY}" "URLInfoAbout" "${WEBSITE}"
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTKEY}" "EstimatedSize" $0

  ; An update ended the user's resident scheduler: start the new one in its place.
  ${If} $ResidentWasRunning = 1
    Exec '"$INSTDIR\Scheduled_Maintenance.exe"'
  ${EndIf}
SectionEnd

; --- the uninstaller ------------------------------------------------------------------------------

Function un.onInit
  SetRegView 64
  StrCpy $RemoveData 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/REMOVEDATA" $R1
  ${IfNot} ${Errors}
    StrCpy $RemoveData 1
  ${EndIf}
FunctionEnd

; Deletes the value when it names a program of this install folder: a start-up entry of this
; copy, never one that another copy or another program wrote under the same name.
!macro RemoveOwnValue ROOT KEY NAME
  ReadRegStr $R0 ${ROOT} "${KEY}" "${NAME}"
  StrCpy $R1 "$INSTDIR\"
  Call un.Contains
  ${If} $R2 = 1
    DeleteRegValue ${ROOT} "${KEY}" "${NAME}"
  ${EndIf}
!macroend

; $R2 = 1 when $R0 contains $R1 (letter case ignored), else 0.
Function un.Contains
  Push $R3
  Push $R4
  Push $R5
  StrCpy $R2 0
  StrLen $R3 $R1
  StrCpy $R4 0
  ${If} $R3 > 0
    ${Do}
      StrCpy $R5 $R0 $R3 $R4
      ${If} $R5 == ""
        ${Break}
      ${EndIf}
      ${If} $R5 == $R1
        StrCpy $R2 1
        ${Break}
      ${EndIf}
      IntOp $R4 $R4 + 1
    ${Loop}
  ${EndIf}
  Pop $R5
  Pop $R4
  Pop $R3
FunctionEnd

Section "Uninstall"
  SetRegView 64
  !insertmacro CloseResident

  ; Only what the installer put there, by name; the folder goes only when nothing else is left.
  Delete "$INSTDIR\Kestrune.exe"
  Delete "$INSTDIR\Scheduled_Maintenance.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"

  ; The start-up entries the program wrote for this user: the resident scheduler, the tasks run
  ; at Windows start, the pending cache completion and the install monitor's recovery.
  !insertmacro RemoveOwnValue HKCU "${RUNKEY}" "Scheduled Maintenance"
  !insertmacro RemoveOwnValue HKCU "${RUNKEY}" "Clean Junk Files at StartUp"
  !insertmacro RemoveOwnValue HKCU "${RUNKEY}" "Erase History at StartUp"
  !insertmacro RemoveOwnValue HKCU "${RUNKEY}" "Clean Registry at StartUp"
  !insertmacro RemoveOwnValue HKCU "${RUNONCEKEY}" "Kestrune Cache Cleanup"
  !insertmacro RemoveOwnValue HKLM "${RUNONCEKEY}" "Kestrune Cache Cleanup"
  !insertmacro RemoveOwnValue HKCU "${RUNONCEKEY}" "Setwarden"

  DeleteRegKey HKLM "${UNINSTKEY}"

  ${If} $RemoveData = 0
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Also remove your ${PRODUCT} settings, logs, registry backups and install monitor reports?$\r$\n$\r$\nChoose No to keep them for a later installation." /SD IDNO IDNO keepData
    StrCpy $RemoveData 1
  keepData:
  ${EndIf}

  ${If} $RemoveData = 1
    SetShellVarContext current
    StrCpy $0 "$LOCALAPPDATA\Ostrel\Kestrune"
    Delete "$0\Manual_Junk_Log.txt"
    Delete "$0\JunkLog.txt"
    Delete "$0\Manual_Privacy_Log.txt"
    Delete "$0\EraserLog.txt"
    Delete "$0\Manual_Registry_Log.txt"
    Delete "$0\RegistryLog.txt"
    Delete "$0\Manual_ShortCuts_Log.txt"
    Delete "$0\Manual_Uninstallers_Log.txt"
    Delete "$0\Manual_Dupes_Log.txt"
    Delete "$0\Unattended_Errors.txt"
    Delete "$0\Duplicate_Files.txt"
    Delete "$0\New_Duplicate_Files.txt"
    Delete "$0\Files_To_Skip.txt"
    RMDir /r "$0\Registry Backup"
    RMDir /r "$0\Setwarden Reports"
    ; Parked startup shortcuts are the user's own programs: their folder goes only when empty.
    RMDir "$0\StartUp\Disabled"
    RMDir "$0\StartUp"
    RMDir "$0"
    RMDir "$LOCALAPPDATA\Ostrel"
    DeleteRegKey HKCU "${PRODUCTKEY}"
    DeleteRegKey /ifempty HKCU "Software\Ostrel"
  ${EndIf}
SectionEnd
