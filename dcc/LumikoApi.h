/* The video-chat program's interface library, libLumikoAPI.so: a handle
   from Lumiko_Create that every other entry point takes first; results are
   ints (non-zero for yes), texts NUL-terminated. */
#ifndef VELKO_LUMIKO_API_H
#define VELKO_LUMIKO_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef intptr_t LumikoHandle;

/* 0 when the program cannot be driven. */
LumikoHandle Lumiko_Create(void);
void Lumiko_Delete(LumikoHandle handle);
int Lumiko_Start(LumikoHandle handle);
int Lumiko_IsRunning(LumikoHandle handle);
int Lumiko_IsConnected(LumikoHandle handle);
int Lumiko_IsFull(LumikoHandle handle);
/* address: dotted IPv4 text. Non-zero when the peer was admitted. */
int Lumiko_Invite(LumikoHandle handle, const char* address);
int Lumiko_Connect(LumikoHandle handle, const char* address);
/* The TCP port to announce in offers. */
int Lumiko_GetPort(LumikoHandle handle);
void Lumiko_Show(LumikoHandle handle);
void Lumiko_SetNick(LumikoHandle handle, const char* nick);

typedef LumikoHandle (*Lumiko_CreateFunc)(void);
typedef void (*Lumiko_DeleteFunc)(LumikoHandle);
typedef int (*Lumiko_StartFunc)(LumikoHandle);
typedef int (*Lumiko_IsRunningFunc)(LumikoHandle);
typedef int (*Lumiko_IsConnectedFunc)(LumikoHandle);
typedef int (*Lumiko_IsFullFunc)(LumikoHandle);
typedef int (*Lumiko_InviteFunc)(LumikoHandle, const char*);
typedef int (*Lumiko_ConnectFunc)(LumikoHandle, const char*);
typedef int (*Lumiko_GetPortFunc)(LumikoHandle);
typedef void (*Lumiko_ShowFunc)(LumikoHandle);
typedef void (*Lumiko_SetNickFunc)(LumikoHandle, const char*);

#ifdef __cplusplus
}
#endif

#endif
