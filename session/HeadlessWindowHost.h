// Makes bare channel models and query sessions for a connection that has
// no windows (tests, benchmarks): no view unless the made-hooks attach
// one. Owns what it made; a model closed silently frees itself.
#pragma once

#include "session/query/QuerySession.h"
#include "session/targets/WindowHost.h"

#include <QPointer>

#include <functional>
#include <string_view>
#include <vector>

class ChannelTarget;
class ConnectionContext;
class QueryTarget;

class ChannelModel;
class ConversationTarget;

class HeadlessWindowHost : public WindowHost {
public:
    explicit HeadlessWindowHost(QueryTimings timings = {}) : timings_(timings) {}
    // Frees the models still alive.
    ~HeadlessWindowHost() override;
    HeadlessWindowHost(const HeadlessWindowHost&) = delete;
    HeadlessWindowHost& operator=(const HeadlessWindowHost&) = delete;

    ChannelTarget* CreateChannel(ConnectionContext& connection, std::string_view channel) override;
    QueryTarget* CreateQuery(ConnectionContext& connection, std::string_view nick) override;

    // Called with each model just made, before the connection lists it.
    std::function<void(ChannelModel&)> channelMade;
    std::function<void(QuerySession&)> queryMade;

    // The live ones, case ignored; null when none.
    ChannelModel* Channel(std::string_view name) const;
    QuerySession* Query(std::string_view nick) const;

private:
    QueryTimings timings_;
    std::vector<QPointer<ConversationTarget>> made_;
};
