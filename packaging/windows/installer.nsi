; The installer of the typing test for a lab's Windows PCs, made by makensis on the build machine:
;   makensis -DPROGRAM_DIR=<the Windows build's program folder> -DOUT_FILE=<setup.exe>
;            -DVERSION=<x.y> installer.nsi
; It puts the program folder under Program Files with a Start-menu entry and an uninstaller.
; The records stay where the program always kept them, Note.ini and History.db beside the
; program; so that typists with standard accounts can store them, the folder is given to the
; local Users group for changing, as the Debian package gives its folder to its group. The
; uninstaller removes what it installed and leaves the results.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define PRODUCT "Quarvel打字测试软件"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QuarvelTyping"
Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} 安装"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\Quarvel"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\SimpChinese.nlf"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${PROGRAM_DIR}/quarvel-typing.exe"
  ; The contest hall's client library, in a build with the hall.
  File /nonfatal "${PROGRAM_DIR}/libpq.dll"
  File "${PROGRAM_DIR}/zvNote.txt"
  SetOutPath "$INSTDIR\Text"
  File "${PROGRAM_DIR}/Text/Text?.txt"
  SetOutPath "$INSTDIR\licences"
  File /nonfatal "${PROGRAM_DIR}/licences/*.txt"
  SetOutPath "$INSTDIR"

  ; Users (S-1-5-32-545, named in every language of Windows) may change the folder and what is
  ; made in it: the typists' records. A failure is said in the log and the install goes on: an
  ; administrator's own records still work.
  nsExec::ExecToLog '"$SYSDIR\icacls.exe" "$INSTDIR" /grant *S-1-5-32-545:(OI)(CI)M'
  Pop $0
  StrCmp $0 "0" +2
    DetailPrint "标准账户可能无法在 $INSTDIR 中保存成绩 (icacls: $0)"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\quarvel-typing.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\卸载 ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quarvel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$INSTDIR\quarvel-typing.exe"
  Delete "$INSTDIR\libpq.dll"
  Delete "$INSTDIR\zvNote.txt"
  Delete "$INSTDIR\Text\Text?.txt"
  Delete "$INSTDIR\licences\*.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only emptied folders go: Note.ini, History.db and an organiser's own texts stay.
  RMDir "$INSTDIR\licences"
  RMDir "$INSTDIR\Text"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\卸载 ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
