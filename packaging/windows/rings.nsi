; The Windows installer: per user (no administrator), into %LOCALAPPDATA%\Programs\Rings, with a
; Start-menu entry and an uninstaller that removes every file it installed. The best scores in
; %APPDATA%\Rings are the player's and stay. makensis -DVERSION=... -DSTAGE=... -DOUT=...
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

Name "Rings"
OutFile "${OUT}"
InstallDir "$LOCALAPPDATA\Programs\Rings"
InstallDirRegKey HKCU "Software\Rings" "InstallDir"
ShowInstDetails nevershow
ShowUninstDetails nevershow
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Rings"
VIAddVersionKey "FileDescription" "Rings installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "The Rings developers"
VIAddVersionKey "LegalCopyright" "MIT licence"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Rings"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Rings"
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File "${STAGE}\rings.exe"
    File "${STAGE}\SDL2.dll"
    File "${STAGE}\README.txt"
    File "${STAGE}\LICENSE.txt"
    SetOutPath "$INSTDIR\bmp"
    File "${STAGE}\bmp\*.bmp"
    SetOutPath "$INSTDIR\sound"
    File "${STAGE}\sound\*.wav"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortCut "$SMPROGRAMS\Rings.lnk" "$INSTDIR\rings.exe" "" "$INSTDIR\rings.exe" 0
    WriteRegStr HKCU "Software\Rings" "InstallDir" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Rings"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Rings developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\rings.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there: a file the player added to the folder keeps it.
Section "Uninstall"
    SetShellVarContext current
    Delete "$SMPROGRAMS\Rings.lnk"
    Delete "$INSTDIR\rings.exe"
    Delete "$INSTDIR\SDL2.dll"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
!include "${STAGE}\uninstall-files.nsh"
    RMDir "$INSTDIR\bmp"
    RMDir "$INSTDIR\sound"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey HKCU "Software\Rings"
SectionEnd
