// What a message view needs from its connection: a raw protocol line queued
// for sending. The server window implements it and outlives its views.
#pragma once

#include <string>

class ServerLineSink {
public:
    virtual ~ServerLineSink() = default;
    virtual void QueueLine(const std::string& line) = 0;
};
