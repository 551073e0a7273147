// The intervals a server connection works to; tests and benchmarks shorten them.
#pragma once

struct ConnectionTimings {
    int throttleMs = 500;   // one queued line per tick
    int lagMs = 10000;      // the lag check
    int retryGapMs = 1000;  // least time between automatic attempts
};
