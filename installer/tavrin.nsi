; Tavrin's setup program, made by the dist target (platform/win32/dist.cmake) with makensis:
;
;   makensis -DVERSION=1.0.0 -DBUILD_DIR=<folder with Tavrin.scr, Tavrin.fs1>
;            -DNOTES_DIR=<folder with INSTALL.txt, INSTALL.ja.txt> -DOUTFILE=<setup.exe> tavrin.nsi
;
; By default it installs for the user alone, with no administrator rights, into
; %LOCALAPPDATA%\Programs\Tavrin; "for everyone" (page, or /ALLUSERS) puts Tavrin.scr into the
; system folder, where the Screen Saver settings list it. An install of the same kind goes where
; the earlier one is (its uninstall entry's InstallLocation) unless a folder is given; given
; another folder, it moves there and takes Tavrin.ini along.
;
; Tavrin becomes the screen saver of the account that runs the setup, except when an install for
; everyone runs under another account than the one logged on ("Run as administrator" with an
; administrator's name and password) or /KEEPSCREENSAVER asks so: then nobody's screen saver
; changes and the finish page says how to choose Tavrin. The user's own screen saver (never a
; Tavrin, whatever its folder) is remembered under HKCU\Software\Tavrin\Setup with one value per
; kind of install that made Tavrin the screen saver; the last uninstaller of those puts it back.
;
; Silent: setup.exe /S [/ALLUSERS] [/KEEPSCREENSAVER] [/D=folder];
; uninstall.exe /S [/REMOVESETTINGS] [_?=its folder, to wait for it and get its exit code].
; The uninstaller of an install for everyone asks for administrator rights and, without them,
; removes nothing and ends with 740.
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
!define ERROR_ELEVATION_REQUIRED 740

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
Var DirOnCommandLine ; 1: /D= named the folder
Var DirChosen     ; 1: /D= or the folder page named the folder: no remembered one replaces it
Var OldDir        ; where the earlier install of this kind is ("" when none)
Var KeepSaver     ; 1: this account's screen saver stays as it is
Var FinishText

!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING

!insertmacro MUI_PAGE_WELCOME
Page custom ModePage ModePageLeave
!define MUI_PAGE_CUSTOMFUNCTION_PRE DirectoryPre
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_NOAUTOCLOSE
!define MUI_FINISHPAGE_TEXT "$FinishText"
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
LangString ModeNote ${LANG_ENGLISH} "Either way Tavrin becomes your screen saver. Installed for everyone, it goes into the Windows system folder and the Screen Saver settings list it for every user; run under another account than the one logged on, Setup changes no one's screen saver."
LangString ModeNote ${LANG_JAPANESE} "どちらでも Tavrin がスクリーン セーバーになります。全員に入れると Windows のシステム フォルダーに入り、どのユーザーのスクリーン セーバーの設定にも出ます。ログオン中とは別のアカウントで実行したときは、誰のスクリーン セーバーも変えません。"
LangString NeedsAdmin ${LANG_ENGLISH} "Installing for everyone needs administrator rights. Start the setup as administrator, or install only for yourself."
LangString NeedsAdmin ${LANG_JAPANESE} "全員に入れるには管理者の権限が要ります。セットアップを管理者として実行するか、自分だけに入れてください。"
LangString UninstallNeedsAdmin ${LANG_ENGLISH} "Tavrin is installed for everyone on this computer: removing it needs administrator rights, which the uninstaller did not get. Nothing was removed. Run the uninstaller again and allow it to make changes, or ask an administrator."
LangString UninstallNeedsAdmin ${LANG_JAPANESE} "Tavrin はこのコンピューターを使う全員に入れてあるため、削除には管理者の権限が要りますが、得られませんでした。何も削除していません。アンインストーラーをもう一度実行して変更を許可するか、管理者に頼んでください。"
LangString FinishSaver ${LANG_ENGLISH} "Tavrin is installed and is now your screen saver.$\r$\n$\r$\nClick Finish to close Setup."
LangString FinishSaver ${LANG_JAPANESE} "Tavrin を入れ、スクリーン セーバーにしました。$\r$\n$\r$\n[完了] を押すとセットアップを閉じます。"
LangString FinishKept ${LANG_ENGLISH} "Tavrin is installed. No screen saver was changed (Setup ran under another account than the one logged on, or was asked to keep it).$\r$\n$\r$\nTo use Tavrin, right-click the desktop, choose Personalize, then Lock screen and Screen saver settings, pick Tavrin from the list and click OK."
LangString FinishKept ${LANG_JAPANESE} "Tavrin を入れました。スクリーン セーバーは変えていません (ログオン中とは別のアカウントでセットアップを実行したか、変えないよう指定されたため)。$\r$\n$\r$\nTavrin を使うには、デスクトップを右クリックして [個人用設定]、[ロック画面]、[スクリーン セーバー設定] と進み、一覧から Tavrin を選んで [OK] を押してください。"
LangString UninstallLink ${LANG_ENGLISH} "Uninstall Tavrin"
LangString UninstallLink ${LANG_JAPANESE} "Tavrin のアンインストール"
LangString ProgramSection ${LANG_ENGLISH} "Tavrin (program, parameter file, notes, menu entries)"
LangString ProgramSection ${LANG_JAPANESE} "Tavrin (プログラム、パラメーター ファイル、説明、メニュー項目)"
LangString SettingsSection ${LANG_ENGLISH} "My Tavrin settings (Tavrin.ini)"
LangString SettingsSection ${LANG_JAPANESE} "自分の Tavrin の設定 (Tavrin.ini)"

; --- the screen saver -------------------------------------------------------------------------
; Any Tavrin counts, whichever folder or kind of install it came from (and in whatever case or
; quotes): remembering one as the user's own would bring a deleted Tavrin back on uninstall.
; IsTavrin VALUE -> $R9 = 1 or 0.
Function IsTavrin
  Exch $R0
  Push $R1
  StrCpy $R1 $R0 1
  ${If} $R1 == '"'
    StrCpy $R0 $R0 "" 1
    StrCpy $R1 $R0 "" -1
    ${If} $R1 == '"'
      StrCpy $R0 $R0 -1
    ${EndIf}
  ${EndIf}
  ${GetFileName} $R0 $R1
  StrCpy $R9 0
  ${If} $R1 == "Tavrin.scr"
    StrCpy $R9 1
  ${EndIf}
  Pop $R1
  Pop $R0
FunctionEnd

; Whether VALUE names this install's Tavrin.scr: by its full path or by the short one older
; settings dialogs wrote. NamesThisTavrin VALUE -> $R9 = 1 or 0.
Function un.NamesThisTavrin
  Exch $R0
  Push $R1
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
  Pop $R1
  Pop $R0
FunctionEnd

; The names of the values in STATE_KEY that record which kinds of install made Tavrin this
; user's screen saver: $R8 this one's, $R7 the other kind's.
!macro RECORD_NAMES un
Function ${un}RecordNames
  ${If} $AllUsers == 1
    StrCpy $R8 "AllUsersScreenSaver"
    StrCpy $R7 "UserScreenSaver"
  ${Else}
    StrCpy $R8 "UserScreenSaver"
    StrCpy $R7 "AllUsersScreenSaver"
  ${EndIf}
FunctionEnd
!macroend
!insertmacro RECORD_NAMES ""
!insertmacro RECORD_NAMES "un."

; Tells Windows the screen saver is on (1) or off (0) at once, as its own settings page does.
!macro TELL_WINDOWS active
  System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i ${active}, p 0, i ${SPIF_SENDCHANGE})'
!macroend

; Remembers the user's own screen saver, and makes Tavrin the screen saver. A Tavrin there now
; (this install's or another's) is not the user's own: what was remembered with it stays. One the
; user chose since an earlier install (or none) is their newest own choice and is remembered.
Function MakeScreenSaver
  Call RecordNames
  ClearErrors
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} ${Errors}
    DeleteRegValue HKCU "${STATE_KEY}" "PreviousScreenSaver"
  ${Else}
    Push $0
    Call IsTavrin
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
  WriteRegStr HKCU "${STATE_KEY}" $R8 "$ScrDir\Tavrin.scr"
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$ScrDir\Tavrin.scr"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  !insertmacro TELL_WINDOWS 1
FunctionEnd

; While this install's Tavrin is the screen saver: the other kind's Tavrin, when it made Tavrin
; this user's screen saver too and is still there, takes its place; otherwise what Tavrin
; replaced comes back. One the user chose since then stays. The remembered saver goes with the
; last record.
Function un.PutBackScreenSaver
  Call un.RecordNames
  DeleteRegValue HKCU "${STATE_KEY}" $R8
  StrCpy $3 ""
  ClearErrors
  ReadRegStr $3 HKCU "${STATE_KEY}" $R7
  ${If} $3 != ""
  ${AndIfNot} ${FileExists} $3
    DeleteRegValue HKCU "${STATE_KEY}" $R7
    StrCpy $3 ""
  ${EndIf}

  ClearErrors
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} ${Errors}
    Goto forget
  ${EndIf}
  Push $0
  Call un.NamesThisTavrin
  ${If} $R9 != 1
    Goto forget
  ${EndIf}
  ${If} $3 != ""
    WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $3
    Goto forget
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

  forget:
  ${If} $3 == ""
    DeleteRegKey HKCU "${STATE_KEY}"
    DeleteRegKey /ifempty HKCU "Software\Tavrin"
  ${EndIf}
FunctionEnd

; --- who runs it --------------------------------------------------------------------------------
!macro IS_ADMIN un
Function ${un}IsAdmin
  UserInfo::GetAccountType
  Pop $R9
FunctionEnd
!macroend
!insertmacro IS_ADMIN ""
!insertmacro IS_ADMIN "un."

; Whether the setup runs under the account logged on to this session -> $R9 = 1 or 0. "Run as
; administrator" with another account's name and password runs it as that account, whose screen
; saver is not the user's; a deployment as the system account has no one logged on in its session.
; When Windows cannot tell (no Remote Desktop Services), it is the logged-on account.
Function IsLoggedOnAccount
  StrCpy $R9 1
  System::Call 'advapi32::GetUserNameW(w .r0, *i ${NSIS_MAX_STRLEN}) i .r1'
  System::Call 'wtsapi32::WTSQuerySessionInformationW(p 0, i -1, i 5, *p .r2, *i .r3) i .r4'
  ${If} $4 == 0
  ${OrIf} $1 == 0
    Return
  ${EndIf}
  System::Call 'kernel32::lstrcpynW(w .r5, p r2, i ${NSIS_MAX_STRLEN})'
  System::Call 'wtsapi32::WTSFreeMemory(p r2)'
  ${If} $5 != $0
    StrCpy $R9 0
  ${EndIf}
FunctionEnd

; --- where things go -------------------------------------------------------------------------
; Sets the shell context, $ScrDir and (unless the folder was named) $INSTDIR for $AllUsers: where
; this kind of install is already (its uninstall entry; one attribute such as InstallDirRegKey
; could read only one kind's), or its default. (With the context "all", $LOCALAPPDATA is the
; machine's folder: hence $UserDir.)
Function ApplyMode
  ${If} $AllUsers == 1
    SetShellVarContext all
    StrCpy $0 "$PROGRAMFILES64\Tavrin"
  ${Else}
    SetShellVarContext current
    StrCpy $0 $UserDir
  ${EndIf}
  ClearErrors
  ReadRegStr $OldDir SHCTX "${UNINST_KEY}" "InstallLocation"
  ${If} ${Errors}
    StrCpy $OldDir ""
  ${EndIf}
  ${If} $DirChosen != 1
    ${If} $OldDir != ""
      StrCpy $INSTDIR $OldDir
    ${Else}
      StrCpy $INSTDIR $0
    ${EndIf}
  ${EndIf}
  ${If} $AllUsers == 1
    StrCpy $ScrDir $SYSDIR
  ${Else}
    StrCpy $ScrDir $INSTDIR
  ${EndIf}
FunctionEnd

; The earlier install of this kind was in another folder: its program and uninstaller go (the
; new uninstall entry replaces its own), its Tavrin.ini comes along unless the new folder has one,
; and a screen saver or record naming the old Tavrin.scr names the new one (the screen saver is
; made again anyway unless it is to be kept).
Function LeaveOldFolder
  ${If} $AllUsers != 1
    Delete "$OldDir\Tavrin.scr"
    Delete "$OldDir\Tavrin.fs1"
    ${If} ${FileExists} "$OldDir\Tavrin.ini"
    ${AndIfNot} ${FileExists} "$ScrDir\Tavrin.ini"
      Rename "$OldDir\Tavrin.ini" "$ScrDir\Tavrin.ini"
    ${EndIf}
    Call RecordNames
    ReadRegStr $0 HKCU "${STATE_KEY}" $R8
    ${If} $0 == "$OldDir\Tavrin.scr"
      WriteRegStr HKCU "${STATE_KEY}" $R8 "$ScrDir\Tavrin.scr"
    ${EndIf}
    ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${If} $0 == "$OldDir\Tavrin.scr"
      WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$ScrDir\Tavrin.scr"
    ${EndIf}
  ${EndIf}
  Delete "$OldDir\INSTALL.txt"
  Delete "$OldDir\INSTALL.ja.txt"
  Delete "$OldDir\uninstall.exe"
  RMDir $OldDir
FunctionEnd

Function .onInit
  SetShellVarContext current
  StrCpy $UserDir "$LOCALAPPDATA\Programs\Tavrin"
  StrCpy $AllUsers 0
  StrCpy $KeepSaver 0
  ; The setup cuts /D= off $CMDLINE: Windows' copy of the command line still has it.
  System::Call 'kernel32::GetCommandLineW() w .r0'
  ClearErrors
  ${GetOptions} $0 "/D=" $1
  ${If} ${Errors}
    StrCpy $DirOnCommandLine 0
  ${Else}
    StrCpy $DirOnCommandLine 1
  ${EndIf}
  StrCpy $DirChosen $DirOnCommandLine
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/KEEPSCREENSAVER" $1
  ${IfNot} ${Errors}
    StrCpy $KeepSaver 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/ALLUSERS" $1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
    Call IsAdmin
    ${If} $R9 != "Admin"
      MessageBox MB_ICONSTOP "$(NeedsAdmin)" /SD IDOK
      SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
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
  ${NSD_CreateLabel} 0 56u 100% 56u "$(ModeNote)"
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
  ; a folder picked for the other kind is not this kind's
  StrCpy $DirChosen $DirOnCommandLine
  Call ApplyMode
FunctionEnd

; For everyone the program's place is the system folder: nothing to choose.
Function DirectoryPre
  ${If} $AllUsers == 1
    Abort
  ${EndIf}
FunctionEnd

Function DirectoryLeave
  StrCpy $DirChosen 1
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
  ${If} $OldDir != ""
  ${AndIf} $OldDir != $INSTDIR
    Call LeaveOldFolder
  ${EndIf}

  ${If} $AllUsers == 1
  ${AndIf} $KeepSaver != 1
    Call IsLoggedOnAccount
    ${If} $R9 != 1
      StrCpy $KeepSaver 1
    ${EndIf}
  ${EndIf}
  ${If} $KeepSaver == 1
    StrCpy $FinishText "$(FinishKept)"
  ${Else}
    Call MakeScreenSaver
    StrCpy $FinishText "$(FinishSaver)"
  ${EndIf}
  DetailPrint $FinishText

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

; Without administrator rights the uninstaller of an install for everyone could delete neither
; Tavrin.scr in the system folder nor the machine's entry, and would still say it had finished:
; it runs itself again with the rights ("runas", which asks), waits, and ends with that run's
; exit code; this account's own screen saver, which an administrator's run under another name
; cannot reach, it then puts back itself. When the rights cannot be had it says so, removes
; nothing and ends with 740.
!define SEE_MASK_NOCLOSEPROCESS_NOASYNC 0x140
Function un.RunAsAdministrator
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ELEVATED" $1
  ${IfNot} ${Errors}
    Goto refused  ; already the run that asked, and still without the rights
  ${EndIf}
  StrCpy $1 "/ELEVATED"
  IfSilent 0 +2
    StrCpy $1 "/S $1"
  ${If} ${SectionIsSelected} ${SecUnSettings}
    StrCpy $1 "$1 /REMOVESETTINGS"
  ${EndIf}
  StrCpy $1 '$1 _?=$INSTDIR'
  ; SHELLEXECUTEINFOW (x64): cbSize, fMask, hwnd, lpVerb, lpFile, lpParameters, lpDirectory,
  ; nShow, hInstApp, lpIDList, lpClass, hkeyClass, dwHotKey, hIcon, hProcess
  System::Call '*(i 112, i ${SEE_MASK_NOCLOSEPROCESS_NOASYNC}, p $HWNDPARENT, w "runas", w "$EXEPATH", w "$1", w "$EXEDIR", i 1, i 0, p 0, p 0, p 0, p 0, i 0, i 0, p 0, p 0) p .r2'
  System::Call 'shell32::ShellExecuteExW(p r2) i .r3'
  System::Call '*$2(i, i, p, p, p, p, p, i, i, p, p, p, p, i, i, p, p .r4)'
  System::Free $2
  ${If} $3 == 0
  ${OrIf} $4 == 0
    Goto refused
  ${EndIf}
  System::Call 'kernel32::WaitForSingleObject(p r4, i -1)'
  System::Call 'kernel32::GetExitCodeProcess(p r4, *i .r5)'
  System::Call 'kernel32::CloseHandle(p r4)'
  ${If} $5 == 0
    Call un.PutBackScreenSaver
  ${EndIf}
  SetErrorLevel $5
  Quit
  refused:
  MessageBox MB_ICONSTOP "$(UninstallNeedsAdmin)" /SD IDOK
  SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
  Quit
FunctionEnd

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
    Call un.IsAdmin
    ${If} $R9 != "Admin"
      Call un.RunAsAdministrator
    ${EndIf}
  ${Else}
    SetShellVarContext current
    StrCpy $ScrDir $INSTDIR
  ${EndIf}
FunctionEnd
