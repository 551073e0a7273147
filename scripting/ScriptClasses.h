// The classes scripts see of the program: a channel member, a host mask, a
// server connection, a channel, a query and a file transfer. Objects carry
// private copies of a few texts and numbers; the methods that act on the
// program find the window again by those texts on every call.
#pragma once

#include "session/seams/ScriptEvents.h"

#include "scripting/host/ZendApi.h"

class ChannelModel;
class HostMask;
class QuerySession;
class TDCCTransfer;
class ConnectionContext;
class TUser;

// In the module's start-up: User, HostMask, Server, Channel, Query,
// DCCTransfer, in that order.
void RegisterScriptClasses();
// Its steps: User and HostMask; Server, Channel and Query; DCCTransfer.
void RegisterMemberClasses();
void RegisterWindowClasses();
void RegisterTransferClass();

// Each makes a new value with one reference in target.
void MakeUserObject(zval* target, const TUser& user);
void MakeHostMaskObject(zval* target, const HostMask& mask);
void MakeServerObject(zval* target, const ConnectionContext& connection);
void MakeChannelObject(zval* target, const ChannelModel& channel);
void MakeQueryObject(zval* target, const QuerySession& query);
void MakeDCCTransferObject(zval* target, const TDCCTransfer& transfer);
// A Server, Channel or Query object; null for any other window or none.
void MakeWindowObject(zval* target, const ScriptWindow& window);

// A string value holding a copy of the bytes.
void SetScriptString(zval* target, std::string_view text);
