// The listening port of a DCC offer (chat or file): inside the preferences'
// port range when that is on, else any port the system gives.
#pragma once

class TcpSocket;
class TPrefs;

// Binds the first free port of the range, From to To inclusive; false when
// none binds (also when From is above To).
bool BindDccListenPort(TcpSocket& socket, const TPrefs& prefs);
