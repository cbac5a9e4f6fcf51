// Win32 types and constants used by the library. On Windows they come from the
// system headers; elsewhere this file defines the subset the library needs, with
// the sizes Windows gives them.
#pragma once

#include "WideChar.h"

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
// windows.h first: the others build on its types.
// clang-format off
#include <windows.h>
#include <setupapi.h>
#include <devpropdef.h>
#include <cfgmgr32.h>
// clang-format on

// UTF-16 literal of the platform's WCHAR type.
#define AXO_W(s) L##s

#else

using BYTE = std::uint8_t;
using UCHAR = std::uint8_t;
using BOOLEAN = std::uint8_t;
using CHAR = char;
using WORD = std::uint16_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using INT = std::int32_t;
using BOOL = std::int32_t;
using ULONGLONG = std::uint64_t;
using LONGLONG = std::int64_t;
using DWORD64 = std::uint64_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using SIZE_T = std::size_t;
using HANDLE = void*;
using HLOCAL = void*;
using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using LPBYTE = BYTE*;
using PBYTE = BYTE*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPCCH = const char*;
using LPBOOL = BOOL*;

// The u prefix gives char16_t, matching WCHAR above; an L literal would be wchar_t, which is a
// different type. The argument must be a string literal, since the prefix is pasted onto it.
#define AXO_W(s) u##s

// BOOL is a 32-bit integer, and Win32 calls may report success with any non-zero value, so test
// against zero rather than for equality with TRUE.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// All bits set, so it differs from a null handle, and a null test does not catch it. It is inline
// const rather than constexpr because reinterpret_cast is not allowed in a constant expression.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// The members add up to 16 bytes (4 + 2 + 2 + 8) with no padding between them.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

// By the Win32 rules this structure must stay in place, unmoved and unreused, until the operation
// started with it has finished.
struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    // Low half of the 64-bit file position, with OffsetHigh as the upper half: position
    // 0x100000002 is Offset 2 and OffsetHigh 1.
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

struct SECURITY_ATTRIBUTES {
    // Win32 expects the size of this structure here, set by the caller.
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Attributes and flags have members of their own here, whereas CreateFile takes them combined in
// one argument: FILE_ATTRIBUTE_NORMAL belongs in dwFileAttributes, FILE_FLAG_OVERLAPPED in
// dwFileFlags.
struct CREATEFILE2_EXTENDED_PARAMETERS {
    DWORD dwSize;
    DWORD dwFileAttributes;
    DWORD dwFileFlags;
    DWORD dwSecurityQosFlags;
    LPSECURITY_ATTRIBUTES lpSecurityAttributes;
    HANDLE hTemplateFile;
};

// Recursive critical section; the platform layer owns what the pointer refers to.
struct CRITICAL_SECTION {
    // Copying the structure copies only this pointer, so both copies would refer to the same
    // section.
    void* impl;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

// Setup-device interface
using HDEVINFO = void*;
using HWND = void*;
using DEVPROPTYPE = ULONG;
using DEVPROPID = ULONG;

// A property is named by both members together; keys sharing a fmtid differ by pid.
struct DEVPROPKEY {
    GUID fmtid;
    DEVPROPID pid;
};

struct SP_DEVINFO_DATA {
    // The setup functions check this size, so the caller sets it to sizeof(SP_DEVINFO_DATA) before
    // passing the structure in.
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;

struct SP_DEVICE_INTERFACE_DATA {
    // Set by the caller before use, as in SP_DEVINFO_DATA.
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    ULONG_PTR Reserved;
};

// Variable length: DevicePath runs on past the structure.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
    // Holds the size of the fixed structure, not of the larger buffer allocated to make room for
    // the path.
    DWORD cbSize;
    CHAR DevicePath[1];
};

// The DIGCF values are single bits to be joined with |: present devices having an interface are
// 0x02 | 0x10 = 0x12.
constexpr DWORD DIGCF_DEFAULT = 0x00000001u;
constexpr DWORD DIGCF_PRESENT = 0x00000002u;
constexpr DWORD DIGCF_ALLCLASSES = 0x00000004u;
constexpr DWORD DIGCF_PROFILE = 0x00000008u;
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x00000010u;
constexpr DEVPROPTYPE DEVPROP_TYPE_STRING = 0x00000012u;
// The string type 0x12 with the list bit 0x2000 added; the value is a run of terminated strings
// closed by an empty one.
constexpr DEVPROPTYPE DEVPROP_TYPE_STRING_LIST = 0x00002012u;

// Waits
constexpr DWORD INFINITE = 0xFFFFFFFFu;
// A successful wait is zero, the reverse of BOOL results, so a wait must not be tested as true or
// false.
constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
// The wait did obtain the mutex, but its former owner ended without releasing it, so the data it
// guards may be half changed.
constexpr DWORD WAIT_ABANDONED = 0x00000080u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
// Has the same bits as INFINITE, but this one is a result and the other a timeout.
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Access rights, sharing and creation
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD SYNCHRONIZE = 0x00100000u;
// The three ALL_ACCESS masks already contain the SYNCHRONIZE bit, which waiting on a handle
// requires.
constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001u;
constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003u;
constexpr DWORD SEMAPHORE_ALL_ACCESS = 0x001F0003u;
constexpr DWORD FILE_SHARE_READ = 0x00000001u;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002u;
constexpr DWORD FILE_SHARE_DELETE = 0x00000004u;
// The creation modes are plain numbers, not bits, and must not be joined: 1 | 2 would read as
// OPEN_EXISTING.
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080u;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;

// Message texts
constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100u;
// Leaves insert marks such as %1 in the text as they are, for callers that have no arguments to
// supply.
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200u;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000u;

// Code pages
constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

// Win32 error numbers
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_NOT_READY = 21;
constexpr DWORD ERROR_CRC = 23;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_DEV_NOT_EXIST = 55;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_BUSY = 170;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD ERROR_TOO_MANY_POSTS = 298;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
// Not a failure: the overlapped operation has started and its result comes later.
constexpr DWORD ERROR_IO_PENDING = 997;
constexpr DWORD ERROR_NOACCESS = 998;
constexpr DWORD ERROR_IO_DEVICE = 1117;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;
constexpr DWORD ERROR_NOT_FOUND = 1168;
constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;
// An error number, distinct from WAIT_TIMEOUT (258), which is what a wait returns.
constexpr DWORD ERROR_TIMEOUT = 1460;

#endif
