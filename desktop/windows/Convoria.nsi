; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer of the kit: Convoria, Vistrel and convoria-cli in one program folder.
;
; makensis -DKIT_VERSION=1.0.0 -DKIT_FOLDER=<program folder> -DKIT_FILES=<files.nsh>
;          -DKIT_UNFILES=<unfiles.nsh> -DKIT_OUTFILE=<ConvoriaSetup-1.0.0.exe>
;          -DKIT_LICENSE=<LICENSE.txt> -DKIT_ICON=<Convoria.ico> Convoria.nsi
;
; Installs for the current user, without administrator rights, into
; %LOCALAPPDATA%\Programs\Convoria; run elevated (or with /AllUsers), for every user into
; Program Files. /CurrentUser forces the first, /S installs silently, /D=FOLDER (last on the
; command line) picks the folder. The uninstaller removes exactly the files the installer wrote
; and the folders that are empty then: what an author made in the program folder (generated
; projects, fonts, panels) and the per-user data folder %APPDATA%\Convoria stay.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define KIT_NAME "Convoria"
!define KIT_PUBLISHER "Convoria"
!define KIT_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Convoria"
; The same entries as Convoria's own "Register" in Program Options.
!define KIT_FILE_TYPE "Convoria File"
!define KIT_FILE_TYPE_DESCRIPTION "Convoria for 3D Game Studio"

Name "${KIT_NAME} ${KIT_VERSION}"
OutFile "${KIT_OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Convoria"
BrandingText "${KIT_NAME} ${KIT_VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${KIT_VERSION}.0"
VIAddVersionKey "ProductName" "${KIT_NAME}"
VIAddVersionKey "ProductVersion" "${KIT_VERSION}"
VIAddVersionKey "FileVersion" "${KIT_VERSION}"
VIAddVersionKey "FileDescription" "${KIT_NAME} ${KIT_VERSION} Setup"
VIAddVersionKey "CompanyName" "${KIT_PUBLISHER}"
VIAddVersionKey "LegalCopyright" "Free software under the GNU General Public License, version 3 or later"

!define MUI_ICON "${KIT_ICON}"
!define MUI_UNICON "${KIT_ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Convoria.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Convoria"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${KIT_LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var AllUsers

; Every user when the installer runs elevated or is asked to; else the current user.
Function .onInit
  SetRegView 64
  StrCpy $AllUsers 0
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    StrCpy $AllUsers 1
  ${EndIf}
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/AllUsers" $2
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/CurrentUser" $2
  ${IfNot} ${Errors}
    StrCpy $AllUsers 0
  ${EndIf}
  ${If} $AllUsers == 1
    ; /D= on the command line has already set the folder: keep it. (The per-user default is
    ; read before the switch, which changes what $LOCALAPPDATA names.)
    SetShellVarContext current
    StrCpy $3 "$LOCALAPPDATA\Programs\Convoria"
    SetShellVarContext all
    ${If} $INSTDIR == $3
      StrCpy $INSTDIR "$PROGRAMFILES64\Convoria"
    ${EndIf}
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

Section "Convoria" SecKit
  SectionIn RO
  SetOutPath "$INSTDIR"
  !include "${KIT_FILES}"

  ; The example conversation and its panel, made where it is installed: its configuration node
  ; and PanelConfig name their files by full path.
  nsExec::ExecToLog '"$INSTDIR\make_example.exe" "$INSTDIR\Examples"'
  Pop $0
  ${If} $0 != 0
    DetailPrint "The example conversation could not be made ($0)."
  ${EndIf}

  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortCut "$SMPROGRAMS\Convoria.lnk" "$INSTDIR\Convoria.exe" "" "$INSTDIR\Convoria.exe" 0 \
    SW_SHOWNORMAL "" "Edit branching conversations"
  CreateShortCut "$SMPROGRAMS\Vistrel.lnk" "$INSTDIR\Vistrel.exe" "" "$INSTDIR\Vistrel.exe" 0 \
    SW_SHOWNORMAL "" "Design the conversation panel"

  ; Conversation files open in Convoria, with the conversation icon (the second of Convoria.exe).
  WriteRegStr SHCTX "Software\Classes\.dlg" "" "${KIT_FILE_TYPE}"
  WriteRegStr SHCTX "Software\Classes\${KIT_FILE_TYPE}" "" "${KIT_FILE_TYPE_DESCRIPTION}"
  WriteRegStr SHCTX "Software\Classes\${KIT_FILE_TYPE}\DefaultIcon" "" "$INSTDIR\Convoria.exe,1"
  WriteRegStr SHCTX "Software\Classes\${KIT_FILE_TYPE}\Shell\Open\Command" "" '"$INSTDIR\Convoria.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\Applications\Convoria.exe\SupportedTypes" ".dlg" ""
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  ; Apps & features.
  WriteRegStr SHCTX "${KIT_UNINSTALL_KEY}" "DisplayName" "${KIT_NAME}"
  WriteRegStr SHCTX "${KIT_UNINSTALL_KEY}" "DisplayVersion" "${KIT_VERSION}"
  WriteRegStr SHCTX "${KIT_UNINSTALL_KEY}" "Publisher" "${KIT_PUBLISHER}"
  WriteRegStr SHCTX "${KIT_UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Convoria.exe,0"
  WriteRegStr SHCTX "${KIT_UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${KIT_UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr SHCTX "${KIT_UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD SHCTX "${KIT_UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${KIT_UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${KIT_UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The uninstaller works in the scope its installer used: every user when the entry in Apps &
; features of every user names this folder.
Function un.onInit
  SetRegView 64
  SetShellVarContext current
  ReadRegStr $0 HKLM "${KIT_UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Convoria.lnk"
  Delete "$SMPROGRAMS\Vistrel.lnk"

  ; The file type only while it still opens this Convoria.
  ReadRegStr $0 SHCTX "Software\Classes\${KIT_FILE_TYPE}\Shell\Open\Command" ""
  ${If} $0 == '"$INSTDIR\Convoria.exe" "%1"'
    DeleteRegKey SHCTX "Software\Classes\${KIT_FILE_TYPE}"
    ReadRegStr $1 SHCTX "Software\Classes\.dlg" ""
    ${If} $1 == "${KIT_FILE_TYPE}"
      DeleteRegKey SHCTX "Software\Classes\.dlg"
    ${EndIf}
  ${EndIf}
  DeleteRegKey SHCTX "Software\Classes\Applications\Convoria.exe"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  ; The example the installer made, and the lists and previews the programs keep beside
  ; themselves: the kit's own files, not the author's.
  Delete "$INSTDIR\Examples\example.dlg"
  Delete "$INSTDIR\Examples\panel.ini"
  Delete "$INSTDIR\Examples\Images\panel.bmp"
  Delete "$INSTDIR\Examples\Images\next_up.bmp"
  Delete "$INSTDIR\Examples\Images\next_over.bmp"
  Delete "$INSTDIR\Examples\Images\next_down.bmp"
  Delete "$INSTDIR\Examples\Images\choice_up.bmp"
  Delete "$INSTDIR\Examples\Images\choice_over.bmp"
  Delete "$INSTDIR\Examples\Images\choice_down.bmp"
  Delete "$INSTDIR\Examples\Images\player.bmp"
  Delete "$INSTDIR\Examples\Images\entity.bmp"
  RMDir "$INSTDIR\Examples\Images"
  RMDir "$INSTDIR\Examples"
  Delete "$INSTDIR\Recent.txt"
  Delete "$INSTDIR\recent.dat"
  Delete "$INSTDIR\prev.bmp"
  Delete "$INSTDIR\Fonts\temp.bmp"

  !include "${KIT_UNFILES}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegKey SHCTX "${KIT_UNINSTALL_KEY}"
SectionEnd
