/* Stands in for the video-chat interface library. Each call is logged as
   "<handle> <entry>[ <text>]"; LumikoStandIn_Set fixes an entry's result
   (for Lumiko_Create the next handle, 0 for none; for Lumiko_IsRunning -1
   means "since a successful Lumiko_Start"); LumikoStandIn_Reset brings
   back the defaults, an empty log and handle 1. Built with WITHOUT_SHOW it
   lacks Lumiko_Show. */
#include "dcc/LumikoApi.h"

#include <stdio.h>
#include <string.h>

/* The order is shared with kNames and with the defaults in LumikoStandIn_Reset; a new entry goes
   before kResults, which sizes all three arrays. */
enum { kCreate, kStart, kIsRunning, kIsConnected, kIsFull, kInvite, kConnect, kGetPort, kResults };

static const char* const kNames[kResults] = {"Lumiko_Create",      "Lumiko_Start",  "Lumiko_IsRunning",
                                             "Lumiko_IsConnected", "Lumiko_IsFull", "Lumiko_Invite",
                                             "Lumiko_Connect",     "Lumiko_GetPort"};
static int results[kResults];
/* Indexed by handle; slot 0 stays unused because handle 0 means none. */
static int started[16];
static LumikoHandle nextHandle = 1;
static char log[8192];

__attribute__((visibility("default"))) void LumikoStandIn_Reset(void)
{
    /* In enum order: -1 for Create hands out the next handle, -1 for IsRunning follows the started
       flag, and the port is 5900. */
    static const int defaults[kResults] = {-1, 1, -1, 0, 0, 1, 1, 5900};
    memcpy(results, defaults, sizeof results);
    memset(started, 0, sizeof started);
    nextHandle = 1;
    log[0] = '\0';
}

__attribute__((visibility("default"))) void LumikoStandIn_Set(const char* entry, int value)
{
    /* Names are compared in full, as in "Lumiko_Start"; a name not in kNames changes nothing. */
    for (int i = 0; i < kResults; ++i)
        if (strcmp(kNames[i], entry) == 0)
            results[i] = value;
}

__attribute__((visibility("default"))) const char* LumikoStandIn_Log(void)
{
    /* This is the live buffer, not a copy: later calls add to it and a reset empties it. */
    return log;
}

static void Note(LumikoHandle handle, const char* entry, const char* text)
{
    /* Appends at the end of the text. snprintf keeps the ending NUL inside the buffer, so at least
       one byte is left and a full log cuts lines off instead of overrunning. Inviting "x" on
       handle 1 adds "1 Invite x". */
    size_t used = strlen(log);
    snprintf(log + used, sizeof log - used, "%ld %s%s%s\n", (long)handle, entry, text ? " " : "", text ? text : "");
}

static int* Started(LumikoHandle handle)
{
    /* Handles outside 1 to 15 share this one flag, which keeps a fixed result such as 20 from
       indexing past the array. */
    static int none;
    return handle > 0 && handle < 16 ? &started[handle] : &none;
}

/* Runs when the library is loaded. Without it results would be all zero, and Lumiko_Create would
   return 0 before the first reset. */
__attribute__((constructor)) static void Load(void)
{
    LumikoStandIn_Reset();
}

LumikoHandle Lumiko_Create(void)
{
    LumikoHandle handle = results[kCreate] < 0 ? nextHandle++ : results[kCreate];
    Note(handle, "Create", NULL);
    return handle;
}

void Lumiko_Delete(LumikoHandle handle)
{
    Note(handle, "Delete", NULL);
}

int Lumiko_Start(LumikoHandle handle)
{
    /* The call is logged even when its result is fixed to 0, and such a failed start also clears
       the flag of an earlier good one. */
    Note(handle, "Start", NULL);
    *Started(handle) = results[kStart] != 0;
    return results[kStart];
}

int Lumiko_IsRunning(LumikoHandle handle)
{
    /* A fixed 0 or 1 wins over the flag. This query, like the other state queries, adds no log
       line, so polling does not disturb an expected log. */
    return results[kIsRunning] < 0 ? *Started(handle) : results[kIsRunning];
}

int Lumiko_IsConnected(LumikoHandle handle)
{
    (void)handle;
    return results[kIsConnected];
}

int Lumiko_IsFull(LumikoHandle handle)
{
    (void)handle;
    return results[kIsFull];
}

int Lumiko_Invite(LumikoHandle handle, const char* address)
{
    Note(handle, "Invite", address);
    return results[kInvite];
}

int Lumiko_Connect(LumikoHandle handle, const char* address)
{
    Note(handle, "Connect", address);
    return results[kConnect];
}

int Lumiko_GetPort(LumikoHandle handle)
{
    (void)handle;
    return results[kGetPort];
}

#ifndef WITHOUT_SHOW
void Lumiko_Show(LumikoHandle handle)
{
    Note(handle, "Show", NULL);
}
#endif

void Lumiko_SetNick(LumikoHandle handle, const char* nick)
{
    Note(handle, "SetNick", nick);
}
