// The interface of the update library "libZubUpdate.so", as the program
// defines it: the record handed by address to every call, and the four
// functions. Plain C, natural layout.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct UpdateCheckRecord {
    const char* ApplicationName;
    const char* UpdateFileAddress;
    uint32_t VersionHigh;  // major << 16 | minor
    uint32_t VersionLow;   // release << 16 | build
    const char* HomePageAddress;
    const char* RegistryKey;
    uint32_t Reserved;
};

// userAsked: 0 for the check at start-up, 1 for one the user asked for.
typedef void (*ZUPD_CheckUpdateFunc)(struct UpdateCheckRecord* record, int userAsked);
// Nonzero when automatic checks are on.
typedef int (*ZUPD_IsEnabledFunc)(struct UpdateCheckRecord* record);
typedef void (*ZUPD_EnableUpdateFunc)(struct UpdateCheckRecord* record, int enabled);
typedef void (*ZUPD_CleanUpFunc)(struct UpdateCheckRecord* record);

#ifdef __cplusplus
}
#endif
