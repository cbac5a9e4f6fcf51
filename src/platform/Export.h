// Marks the few symbols the library exports; everything else stays hidden.
#pragma once

#if defined(_WIN32)
#if defined(AXODATA_BUILDING_DLL)
#define AXO_EXPORT __declspec(dllexport)
#else
#define AXO_EXPORT
#endif
#else
#define AXO_EXPORT __attribute__((visibility("default")))
#endif
