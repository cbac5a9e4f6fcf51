// Storage control requests of the operating system's disk drivers and their
// records. On Windows they come from the system headers; elsewhere this file
// defines them with Windows' layout.
#pragma once

#include "Win32Types.h"

#if defined(_WIN32)

#include <winioctl.h>

#else

constexpr DWORD IOCTL_STORAGE_QUERY_PROPERTY = 0x002D1400u;
constexpr DWORD IOCTL_STORAGE_GET_DEVICE_NUMBER = 0x002D1080u;

enum STORAGE_PROPERTY_ID { StorageDeviceProperty = 0 };
enum STORAGE_QUERY_TYPE { PropertyStandardQuery = 0 };

struct STORAGE_PROPERTY_QUERY {
    STORAGE_PROPERTY_ID PropertyId;
    STORAGE_QUERY_TYPE QueryType;
    BYTE AdditionalParameters[1];
};

struct STORAGE_DEVICE_DESCRIPTOR {
    DWORD Version;
    DWORD Size;
    BYTE DeviceType;
    BYTE DeviceTypeModifier;
    BOOLEAN RemovableMedia;
    BOOLEAN CommandQueueing;
    DWORD VendorIdOffset;
    DWORD ProductIdOffset;
    DWORD ProductRevisionOffset;
    DWORD SerialNumberOffset;
    DWORD BusType;
    DWORD RawPropertiesLength;
    BYTE RawDeviceProperties[1];
};

struct STORAGE_DEVICE_NUMBER {
    DWORD DeviceType;
    DWORD DeviceNumber;
    DWORD PartitionNumber;
};

// A disk's cache settings (IOCTL_DISK_GET_CACHE_INFORMATION and
// IOCTL_DISK_SET_CACHE_INFORMATION, both buffered).
constexpr DWORD IOCTL_DISK_GET_CACHE_INFORMATION = 0x000740D4u;
constexpr DWORD IOCTL_DISK_SET_CACHE_INFORMATION = 0x0007C0D8u;

enum DISK_CACHE_RETENTION_PRIORITY { EqualPriority = 0, KeepPrefetchedData = 1, KeepReadData = 2 };

struct DISK_CACHE_INFORMATION {
    BOOLEAN ParametersSavable;
    BOOLEAN ReadCacheEnabled;
    BOOLEAN WriteCacheEnabled;
    DISK_CACHE_RETENTION_PRIORITY ReadRetentionPriority;
    DISK_CACHE_RETENTION_PRIORITY WriteRetentionPriority;
    WORD DisablePrefetchTransferLength;
    BOOLEAN PrefetchScalar;
    union {
        struct {
            WORD Minimum;
            WORD Maximum;
            WORD MaximumBlocks;
        } ScalarPrefetch;
        struct {
            WORD Minimum;
            WORD Maximum;
        } BlockPrefetch;
    };
};

#endif

static_assert(sizeof(STORAGE_PROPERTY_QUERY) == 12, "STORAGE_PROPERTY_QUERY has Windows' layout");
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, SerialNumberOffset) == 24,
              "the serial number offset is at 24");
static_assert(sizeof(STORAGE_DEVICE_NUMBER) == 12, "STORAGE_DEVICE_NUMBER has Windows' layout");
static_assert(IOCTL_DISK_GET_CACHE_INFORMATION == 0x000740D4u, "IOCTL_DISK_GET_CACHE_INFORMATION");
static_assert(IOCTL_DISK_SET_CACHE_INFORMATION == 0x0007C0D8u, "IOCTL_DISK_SET_CACHE_INFORMATION");
static_assert(sizeof(DISK_CACHE_INFORMATION) == 24, "DISK_CACHE_INFORMATION is 24 bytes");
static_assert(offsetof(DISK_CACHE_INFORMATION, ReadCacheEnabled) == 1, "the read cache flag is at 1");
static_assert(offsetof(DISK_CACHE_INFORMATION, WriteCacheEnabled) == 2, "the write cache flag is at 2");
static_assert(offsetof(DISK_CACHE_INFORMATION, ReadRetentionPriority) == 4,
              "the retention priorities follow at 4");
static_assert(offsetof(DISK_CACHE_INFORMATION, WriteRetentionPriority) == 8, "and at 8");
static_assert(offsetof(DISK_CACHE_INFORMATION, DisablePrefetchTransferLength) == 12,
              "the prefetch limit is at 12");
static_assert(offsetof(DISK_CACHE_INFORMATION, PrefetchScalar) == 14, "the prefetch form is at 14");
