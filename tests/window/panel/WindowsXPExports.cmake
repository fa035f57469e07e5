# What the system DLLs of Windows XP SP3 export, for the functions our programs and DLLs import:
# the list CheckImports.cmake holds every import against. Written by hand from each function's
# entry in the Windows SDK's documentation ("Minimum supported client": Windows 2000 or
# Windows XP; a function first in Vista is not here) and, for msvcrt.dll, from the exports of
# the msvcrt.dll that XP SP3 ships (7.0.2600). SetWindowSubclass and DefSubclassProc are
# comctl32.dll 6's, which XP loads for a program whose manifest asks for the common controls 6,
# as IrqPanel's does. ntdll's NtWaitForSingleObject is there since the first Windows NT.
# A new import fails the check until it is looked up and added here.

set(windowsXP_KERNEL32
    AddVectoredExceptionHandler CancelIo CloseHandle ConnectNamedPipe CreateEventA CreateEventW
    CreateFileW CreateHardLinkW CreateNamedPipeW CreateSemaphoreA DeleteCriticalSection DeleteFileW
    DuplicateHandle EnterCriticalSection FileTimeToSystemTime FindFirstVolumeW FindNextVolumeW
    FindVolumeClose FlushFileBuffers FormatMessageA FormatMessageW FreeLibrary GetCPInfo GetConsoleMode
    GetCurrentProcess GetCurrentProcessId GetCurrentThread GetCurrentThreadId GetDiskFreeSpaceExW
    GetEnvironmentVariableA GetEnvironmentVariableW GetFileAttributesW GetFileInformationByHandle
    GetFileSizeEx GetFileType GetFullPathNameW GetHandleInformation GetLastError GetLocalTime
    GetLocaleInfoW GetModuleFileNameW GetModuleHandleA GetModuleHandleExW GetModuleHandleW
    GetOverlappedResult GetProcAddress GetProcessAffinityMask GetProcessTimes GetStartupInfoA GetStartupInfoW
    GetStdHandle GetSystemDirectoryW GetSystemTimeAdjustment GetSystemTimeAsFileTime GetTempPathW
    GetThreadContext GetThreadPriority GetThreadTimes GetTickCount GetVersionExW
    GetVolumeInformationW GlobalAlloc GlobalFree GlobalLock GlobalUnlock InitializeCriticalSection
    IsDBCSLeadByteEx IsDebuggerPresent LeaveCriticalSection LoadLibraryA LoadLibraryExW
    LoadLibraryW LocalFree MoveFileExW MultiByteToWideChar OpenProcess OutputDebugStringA
    QueryPerformanceCounter QueryPerformanceFrequency RaiseException ReadFile ReleaseSemaphore
    RemoveDirectoryW RemoveVectoredExceptionHandler ResetEvent ResumeThread SetEndOfFile SetEvent
    SetFilePointer SetFilePointerEx SetLastError SetProcessAffinityMask SetSystemTime
    SetThreadContext SetThreadPriority SetUnhandledExceptionFilter Sleep SuspendThread TlsAlloc
    TlsGetValue TlsSetValue TryEnterCriticalSection VirtualProtect VirtualQuery
    WaitForMultipleObjects WaitForSingleObject WaitNamedPipeW WideCharToMultiByte WriteConsoleW WriteFile)

set(windowsXP_USER32
    AdjustWindowRectEx BeginPaint CallWindowProcW CloseClipboard CreateWindowExW DefWindowProcW
    DestroyWindow DispatchMessageW DrawTextW EmptyClipboard EnableWindow EndPaint EnumChildWindows
    EnumThreadWindows FillRect GetActiveWindow GetAncestor GetClassNameW GetClientRect
    GetComboBoxInfo GetDC GetDlgCtrlID GetDlgItem GetDlgItemTextW GetFocus GetMessageW
    GetMonitorInfoW GetNextDlgTabItem GetParent GetSysColor GetSysColorBrush GetSystemMetrics
    GetWindow GetWindowLongW GetWindowRect GetWindowTextLengthW GetWindowTextW InvalidateRect
    IsChild IsDialogMessageW IsWindow IsWindowVisible KillTimer LoadCursorW LoadIconW LoadImageW
    MessageBoxW MonitorFromWindow MsgWaitForMultipleObjectsEx OpenClipboard PeekMessageW
    PostMessageW PostQuitMessage RegisterClassExW ReleaseDC SendMessageW SetClipboardData
    SetDlgItemTextW SetFocus SetTimer SetWindowLongW SetWindowPos SetWindowTextW ShowWindow
    SystemParametersInfoW TranslateMessage UnregisterClassW UpdateWindow)

set(windowsXP_GDI32
    CreateCompatibleDC CreateFontIndirectW CreateFontW DeleteDC DeleteObject GetDeviceCaps
    GetTextExtentPoint32W GetTextMetricsW SelectObject SetBkMode SetTextColor)

set(windowsXP_COMCTL32
    DefSubclassProc InitCommonControlsEx SetWindowSubclass)

set(windowsXP_ADVAPI32
    AddAccessAllowedAce ConvertSidToStringSidW ConvertStringSecurityDescriptorToSecurityDescriptorW
    GetLengthSid GetTokenInformation InitializeAcl InitializeSecurityDescriptor OpenProcessToken
    SetSecurityDescriptorControl SetSecurityDescriptorDacl SetSecurityDescriptorOwner)

set(windowsXP_VERSION
    GetFileVersionInfoSizeW GetFileVersionInfoW VerQueryValueW)

set(windowsXP_MSVCRT
    __getmainargs __initenv __mb_cur_max __p__acmdln __p__commode __p__fmode __set_app_type __p__wcmdln __wgetmainargs __winitenv
    __setusermatherr _amsg_exit _assert _beginthreadex _cexit _close _endthreadex _errno _fdopen
    _fileno _findclose _fstat64 _get_osfhandle _initterm _iob _lock _lseeki64 _onexit _read
    _setjmp3 _setmode _strdup _telli64 _ultoa _unlock _wchdir _wchmod _wcsicmp _wfindfirst
    _wfindnext _wfopen _wfullpath _wgetcwd _wmkdir _wopen _write _wstat64 _wutime abort atoi calloc
    exit fclose ferror fflush fopen fprintf fputc fputs fputwc fread free fwprintf fwrite getenv
    islower isspace isupper iswctype localeconv longjmp malloc memchr memcmp memcpy memmove memset
    printf realloc setlocale setvbuf signal strchr strcmp strcoll strerror strftime strlen strncmp
    strxfrm towlower towupper vfprintf wcscat wcscmp wcscoll wcscpy wcsftime wcslen wcsxfrm)

set(windowsXP_NTDLL
    NtWaitForSingleObject)
