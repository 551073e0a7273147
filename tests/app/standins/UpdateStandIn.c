/* Stands in for the update library: appends each call and the record it was
   given, one a line, to the file VELKO_UPDATE_LOG names. Automatic checks
   are on. Built with WITHOUT_CLEANUP it lacks one of the four functions. */
#include "windows/frame/UpdateCheckRecord.h"

#include <stdio.h>
#include <stdlib.h>

static void Note(const char* call, const struct UpdateCheckRecord* record)
{
    const char* log = getenv("VELKO_UPDATE_LOG");
    FILE* out = log ? fopen(log, "a") : NULL;
    if (!out)
        return;
    fprintf(out, "%s %s %08x %08x %s %s %s %u\n", call, record->ApplicationName, record->VersionHigh,
            record->VersionLow, record->RegistryKey, record->UpdateFileAddress, record->HomePageAddress,
            record->Reserved);
    fclose(out);
}

void ZUPD_CheckUpdate(struct UpdateCheckRecord* record, int userAsked)
{
    Note(userAsked ? "CheckUpdate(1)" : "CheckUpdate(0)", record);
}

int ZUPD_IsEnabled(struct UpdateCheckRecord* record)
{
    Note("IsEnabled", record);
    return 1;
}

void ZUPD_EnableUpdate(struct UpdateCheckRecord* record, int enabled)
{
    Note(enabled ? "EnableUpdate(1)" : "EnableUpdate(0)", record);
}

#ifndef WITHOUT_CLEANUP
void ZUPD_CleanUp(struct UpdateCheckRecord* record)
{
    Note("CleanUp", record);
}
#endif
