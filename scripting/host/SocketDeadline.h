// The budget reaches into script sockets. A read, a write or a handshake
// waits no longer than what is left of the running budget, and a knock
// (the budget's end, an exit signal) turns the time-out of the wait under
// way to zero, so that the engine, which starts an interrupted wait again,
// gives up; once the budget has ended every read and write fails at once,
// so that a call such as file_get_contents() of a server that sends a byte
// now and then returns. Connects and accepts wait no longer than the budget
// either, and the names they connect or bind to are looked up within it.
#pragma once

#include "scripting/host/ZendApi.h"

// After the engine's start-up and the budget's waits: every transport's
// streams go through it.
void CutSocketsAtTheBudget();
// A socket stream made outside the transports (stream_socket_pair).
void CutSocketStream(php_stream* stream);
