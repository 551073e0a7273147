/*
 * Creates models and sessions on request, remembers them in one list of guarded pointers and finds
 * them again by name. A model may be deleted elsewhere in the meantime; its entry then reads as
 * null, so the lookups skip it and the next creation drops it.
 */
#include "session/HeadlessWindowHost.h"

#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/channel/ChannelModel.h"
#include "session/targets/ChannelTarget.h"
#include "session/targets/QueryTarget.h"

HeadlessWindowHost::~HeadlessWindowHost()
{
    // Entries whose model is already gone give null, and deleting null does nothing.
    for (const QPointer<ConversationTarget>& target : made_)
        delete target.data();
}

ChannelTarget* HeadlessWindowHost::CreateChannel(ConnectionContext& connection, std::string_view channel)
{
    std::erase_if(made_, [](const QPointer<ConversationTarget>& t) { return t.isNull(); });
    auto* model = new ChannelModel(connection, channel);
    made_.emplace_back(model);
    // Listed before the hook runs, so the hook can already find the model through Channel().
    if (channelMade)
        channelMade(*model);
    return model;
}

QueryTarget* HeadlessWindowHost::CreateQuery(ConnectionContext& connection, std::string_view nick)
{
    std::erase_if(made_, [](const QPointer<ConversationTarget>& t) { return t.isNull(); });
    auto* session = new QuerySession(connection, nick, timings_);
    made_.emplace_back(session);
    if (queryMade)
        queryMade(*session);
    return session;
}

ChannelModel* HeadlessWindowHost::Channel(std::string_view name) const
{
    // Newest first: a model closed silently lives until the event loop frees it.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        // Only CreateChannel lists channel targets, so the cast to ChannelModel below holds.
        ChannelTarget* channel = *it ? (*it)->AsChannel() : nullptr;
        if (channel && EqualsNoCase(channel->Name(), name))
            return static_cast<ChannelModel*>(channel);
    }
    return nullptr;
}

QuerySession* HeadlessWindowHost::Query(std::string_view nick) const
{
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        QueryTarget* query = *it ? (*it)->AsQuery() : nullptr;
        if (query && EqualsNoCase(query->Peer(), nick))
            return static_cast<QuerySession*>(query);
    }
    return nullptr;
}
