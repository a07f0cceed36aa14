; Tavrin's setup program, made by the dist target (platform/win32/dist.cmake) with makensis:
;
;   makensis -DVERSION=1.0.0 -DBUILD_DIR=<folder with Tavrin.scr, Tavrin.fs1>
;            -DNOTES_DIR=<folder with INSTALL.txt, INSTALL.ja.txt> -DOUTFILE=<setup.exe> tavrin.nsi
;
; By default it installs for the user alone, with no administrator rights, into
; %LOCALAPPDATA%\Programs\Tavrin; "for everyone" (page, or /ALLUSERS) puts Tavrin.scr into the
; system folder, where the Screen Saver settings list it. Either way Tavrin becomes the user's
; screen saver, and the one it replaced is remembered under HKCU\Software\Tavrin\Setup for the
; uninstaller to put back. Silent: setup.exe /S [/ALLUSERS] [/D=folder]; uninstall.exe /S
; [/REMOVESETTINGS].
; The pages speak the user's interface language: Japanese, or English for everyone else.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrin"
!define DESKTOP_KEY "Control Panel\Desktop"
!define STATE_KEY "Software\Tavrin\Setup"
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_SENDCHANGE 2

Name "Tavrin"
Caption "$(SetupCaption)"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tavrin"
BrandingText "Tavrin ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Tavrin"
VIAddVersionKey /LANG=0 "FileDescription" "Tavrin setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Tavrin developers"

Var AllUsers      ; 1: Tavrin.scr in the system folder, entries for every user
Var ScrDir        ; where Tavrin.scr goes: $INSTDIR, or the system folder
Var ModeJustMe
Var ModeEveryone
Var UserDir       ; the default folder for the user alone

!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING

!insertmacro MUI_PAGE_WELCOME
Page custom ModePage ModePageLeave
!define MUI_PAGE_CUSTOMFUNCTION_PRE DirectoryPre
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one for every interface language not listed.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString SetupCaption ${LANG_ENGLISH} "Tavrin ${VERSION} Setup"
LangString SetupCaption ${LANG_JAPANESE} "Tavrin ${VERSION} セットアップ"
LangString ModeTitle ${LANG_ENGLISH} "Who will use Tavrin?"
LangString ModeTitle ${LANG_JAPANESE} "Tavrin を使うのは誰ですか?"
LangString ModeSubtitle ${LANG_ENGLISH} "Install Tavrin for yourself or for everyone on this computer."
LangString ModeSubtitle ${LANG_JAPANESE} "自分だけか、このコンピューターを使う全員かを選んでください。"
LangString ModeJustMeText ${LANG_ENGLISH} "Only for me (no administrator rights needed)"
LangString ModeJustMeText ${LANG_JAPANESE} "自分だけ (管理者の権限は要りません)"
LangString ModeEveryoneText ${LANG_ENGLISH} "For everyone on this computer (needs administrator rights)"
LangString ModeEveryoneText ${LANG_JAPANESE} "このコンピューターを使う全員 (管理者の権限が要ります)"
LangString ModeNote ${LANG_ENGLISH} "Either way Tavrin becomes your screen saver. Installed for everyone, it goes into the Windows system folder and the Screen Saver settings list it for every user."
LangString ModeNote ${LANG_JAPANESE} "どちらでも Tavrin がスクリーン セーバーになります。全員に入れると Windows のシステム フォルダーに入り、どのユーザーのスクリーン セーバーの設定にも出ます。"
LangString NeedsAdmin ${LANG_ENGLISH} "Installing for everyone needs administrator rights. Start the setup as administrator, or install only for yourself."
LangString NeedsAdmin ${LANG_JAPANESE} "全員に入れるには管理者の権限が要ります。セットアップを管理者として実行するか、自分だけに入れてください。"
LangString UninstallLink ${LANG_ENGLISH} "Uninstall Tavrin"
LangString UninstallLink ${LANG_JAPANESE} "Tavrin のアンインストール"
LangString ProgramSection ${LANG_ENGLISH} "Tavrin (program, parameter file, notes, menu entries)"
LangString ProgramSection ${LANG_JAPANESE} "Tavrin (プログラム、パラメーター ファイル、説明、メニュー項目)"
LangString SettingsSection ${LANG_ENGLISH} "My Tavrin settings (Tavrin.ini)"
LangString SettingsSection ${LANG_JAPANESE} "自分の Tavrin の設定 (Tavrin.ini)"

; --- the screen saver -------------------------------------------------------------------------
; Both sides ask whether SCRNSAVE.EXE names the installed Tavrin.scr: by its full path or by the
; short one older settings dialogs wrote. NamesTavrin VALUE -> $R9 = 1 or 0.
!macro NAMES_TAVRIN un
Function ${un}NamesTavrin
  Exch $R0
  StrCpy $R9 0
  ${If} $R0 == "$ScrDir\Tavrin.scr"
    StrCpy $R9 1
  ${Else}
    GetFullPathName /SHORT $R1 "$ScrDir\Tavrin.scr"
    ${If} $R1 != ""
    ${AndIf} $R0 == $R1
      StrCpy $R9 1
    ${EndIf}
  ${EndIf}
  Pop $R0
FunctionEnd
!macroend
!insertmacro NAMES_TAVRIN ""
!insertmacro NAMES_TAVRIN "un."

; Tells Windows the screen saver is on (1) or off (0) at once, as its own settings page does.
!macro TELL_WINDOWS active
  System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i ${active}, p 0, i ${SPIF_SENDCHANGE})'
!macroend

; Remembers the user's screen saver (unless it is Tavrin already, from an earlier install) and
; makes Tavrin the screen saver.
Function MakeScreenSaver
  ClearErrors
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} ${Errors}
    ; none before: the uninstaller deletes the value again
    DeleteRegValue HKCU "${STATE_KEY}" "PreviousScreenSaver"
  ${Else}
    Push $0
    Call NamesTavrin
    ${If} $R9 == 1
      Goto remembered
    ${EndIf}
    WriteRegStr HKCU "${STATE_KEY}" "PreviousScreenSaver" $0
  ${EndIf}
  ClearErrors
  ReadRegStr $1 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
  ${If} ${Errors}
    DeleteRegValue HKCU "${STATE_KEY}" "PreviousScreenSaveActive"
  ${Else}
    WriteRegStr HKCU "${STATE_KEY}" "PreviousScreenSaveActive" $1
  ${EndIf}
  remembered:
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$ScrDir\Tavrin.scr"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  !insertmacro TELL_WINDOWS 1
FunctionEnd

; Puts back what Tavrin replaced, but only while Tavrin is still the screen saver: one the user
; chose since then stays.
Function un.PutBackScreenSaver
  ClearErrors
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} ${Errors}
    Return
  ${EndIf}
  Push $0
  Call un.NamesTavrin
  ${If} $R9 != 1
    Return
  ${EndIf}
  ClearErrors
  ReadRegStr $1 HKCU "${STATE_KEY}" "PreviousScreenSaver"
  ${If} ${Errors}
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${Else}
    WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $1
  ${EndIf}
  ClearErrors
  ReadRegStr $2 HKCU "${STATE_KEY}" "PreviousScreenSaveActive"
  ${If} ${Errors}
    DeleteRegValue HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
    StrCpy $2 0
  ${Else}
    WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" $2
  ${EndIf}
  ${If} $2 == 1
    !insertmacro TELL_WINDOWS 1
  ${Else}
    !insertmacro TELL_WINDOWS 0
  ${EndIf}
FunctionEnd

; --- where things go -------------------------------------------------------------------------
Function IsAdmin
  UserInfo::GetAccountType
  Pop $R9
FunctionEnd

; Sets the shell context, $ScrDir and (unless /D or the user named one) $INSTDIR for $AllUsers.
; (With the context "all", $LOCALAPPDATA is the machine's folder: hence $UserDir.)
Function ApplyMode
  ${If} $AllUsers == 1
    SetShellVarContext all
    StrCpy $ScrDir $SYSDIR
    ${If} $INSTDIR == $UserDir
      StrCpy $INSTDIR "$PROGRAMFILES64\Tavrin"
    ${EndIf}
  ${Else}
    SetShellVarContext current
    ${If} $INSTDIR == "$PROGRAMFILES64\Tavrin"
      StrCpy $INSTDIR $UserDir
    ${EndIf}
    StrCpy $ScrDir $INSTDIR
  ${EndIf}
FunctionEnd

Function .onInit
  SetShellVarContext current
  StrCpy $UserDir "$LOCALAPPDATA\Programs\Tavrin"
  StrCpy $AllUsers 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ALLUSERS" $1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
    Call IsAdmin
    ${If} $R9 != "Admin"
      MessageBox MB_ICONSTOP "$(NeedsAdmin)" /SD IDOK
      SetErrorLevel 740
      Quit
    ${EndIf}
  ${EndIf}
  Call ApplyMode
FunctionEnd

Function ModePage
  !insertmacro MUI_HEADER_TEXT "$(ModeTitle)" "$(ModeSubtitle)"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 0 10u 100% 12u "$(ModeJustMeText)"
  Pop $ModeJustMe
  ${NSD_CreateRadioButton} 0 30u 100% 12u "$(ModeEveryoneText)"
  Pop $ModeEveryone
  ${NSD_CreateLabel} 0 56u 100% 40u "$(ModeNote)"
  Pop $0
  ${If} $AllUsers == 1
    ${NSD_Check} $ModeEveryone
  ${Else}
    ${NSD_Check} $ModeJustMe
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ModeEveryone $0
  ${If} $0 == ${BST_CHECKED}
    Call IsAdmin
    ${If} $R9 != "Admin"
      MessageBox MB_ICONEXCLAMATION "$(NeedsAdmin)"
      Abort
    ${EndIf}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  Call ApplyMode
FunctionEnd

; For everyone the program's place is the system folder: nothing to choose.
Function DirectoryPre
  ${If} $AllUsers == 1
    Abort
  ${EndIf}
FunctionEnd

; --- install ----------------------------------------------------------------------------------
Section "Tavrin" SecProgram
  SectionIn RO
  Call ApplyMode
  SetOutPath $ScrDir
  File "${BUILD_DIR}/Tavrin.scr"
  File "${BUILD_DIR}/Tavrin.fs1"
  SetOutPath $INSTDIR
  File "${NOTES_DIR}/INSTALL.txt"
  File "${NOTES_DIR}/INSTALL.ja.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  Call MakeScreenSaver

  CreateDirectory "$SMPROGRAMS\Tavrin"
  CreateShortcut "$SMPROGRAMS\Tavrin\Tavrin settings.lnk" "$ScrDir\Tavrin.scr" "/c" "$ScrDir\Tavrin.scr" 0
  CreateShortcut "$SMPROGRAMS\Tavrin\$(UninstallLink).lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayName" "Tavrin"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayIcon" "$ScrDir\Tavrin.scr,0"
  WriteRegStr SHCTX "${UNINST_KEY}" "Publisher" "Tavrin developers"
  WriteRegStr SHCTX "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${If} $AllUsers == 1
    ${GetSize} "$ScrDir" "/M=Tavrin.* /S=0K /G=0" $3 $1 $2
    IntOp $0 $0 + $3
  ${EndIf}
  WriteRegDWORD SHCTX "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

; --- uninstall --------------------------------------------------------------------------------
Section "un.$(ProgramSection)" SecUnProgram
  SectionIn RO
  Call un.PutBackScreenSaver
  Delete "$ScrDir\Tavrin.scr"
  Delete "$ScrDir\Tavrin.fs1"
  Delete "$INSTDIR\INSTALL.txt"
  Delete "$INSTDIR\INSTALL.ja.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir /r "$SMPROGRAMS\Tavrin"
  DeleteRegKey SHCTX "${UNINST_KEY}"
  DeleteRegKey HKCU "${STATE_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Tavrin"
  ; Tavrin.ini (when kept) keeps the folder
  RMDir $INSTDIR
SectionEnd

; Off unless the user ticks it; a silent uninstall keeps the settings unless /REMOVESETTINGS. Tavrin.ini lives beside
; the program or, where that folder cannot be written, in the user's %APPDATA%\Tavrin.
Section /o "un.$(SettingsSection)" SecUnSettings
  Delete "$ScrDir\Tavrin.ini"
  SetShellVarContext current
  Delete "$APPDATA\Tavrin\Tavrin.ini"
  RMDir "$APPDATA\Tavrin"
  RMDir $INSTDIR
SectionEnd

; /REMOVESETTINGS ticks the settings (for a silent uninstall). The mode comes from the entries:
; installed for everyone when the machine's entry names this folder.
Function un.onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecUnSettings} ${SF_SELECTED}
  ${EndIf}
  StrCpy $AllUsers 0
  ClearErrors
  ReadRegStr $0 HKLM "${UNINST_KEY}" "InstallLocation"
  ${IfNot} ${Errors}
  ${AndIf} $0 == $INSTDIR
    StrCpy $AllUsers 1
  ${EndIf}
  ${If} $AllUsers == 1
    SetShellVarContext all
    StrCpy $ScrDir $SYSDIR
  ${Else}
    SetShellVarContext current
    StrCpy $ScrDir $INSTDIR
  ${EndIf}
FunctionEnd
