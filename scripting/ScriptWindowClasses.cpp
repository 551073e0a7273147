// Server, Channel and Query: objects naming a window by texts. Every method
// that acts on the window finds it again first; a closed window is a fatal
// script error.
#include "platform/Text.h"
#include "scripting/ScriptClasses.h"
#include "scripting/ScriptHandlers.h"
#include "scripting/ScriptObjects.h"
#include "scripting/ScriptProgram.h"
#include "scripting/VelkoScript.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/channel/ChannelModel.h"
#include "session/query/QuerySession.h"
#include "session/targets/ConnectionWindows.h"

#include <string>
#include <string_view>
#include <variant>

namespace {

// These are null until RegisterWindowClasses() has run. SCRIPT_GETTER forms the names from the
// class name plus "Class", so renaming one breaks its getters.
zend_class_entry* ServerClass = nullptr;
zend_class_entry* ChannelClass = nullptr;
zend_class_entry* QueryClass = nullptr;

// Null for a missing bridge, a missing program and an unknown host alike; callers treat all three
// as a closed window.
ConnectionContext* FindServer(std::string_view host)
{
    VelkoScript* bridge = ScriptHost();
    ScriptProgram* program = bridge ? bridge->Program() : nullptr;
    return program ? program->FindServer(host) : nullptr;
}

// When this returns null the error has already been thrown, so the caller only has to return. The
// same holds for the channel and query versions.
ConnectionContext* FindScriptServer(zval* self)
{
    const std::string host = TextProperty(ServerClass, self, "host");
    ConnectionContext* server = FindServer(host);
    if (!server)
        zend_throw_error(nullptr, "The %s server window has been closed!", host.c_str());
    return server;
}

// Looks up the server by host first, then the channel among that server's windows. A missing
// server, a missing channel and a window that is no ChannelModel end in the same error.
ChannelModel* FindScriptChannel(zval* self)
{
    const std::string name = TextProperty(ChannelClass, self, "name");
    const std::string host = TextProperty(ChannelClass, self, "server");
    ConnectionContext* server = FindServer(host);
    ChannelModel* channel = server ? qobject_cast<ChannelModel*>(server->Windows().FindChanWin(name)) : nullptr;
    if (!channel)
        zend_throw_error(nullptr, "The window for channel %s on %s has been closed", name.c_str(), host.c_str());
    return channel;
}

// Works like FindScriptChannel(), with the nick as the second key.
QuerySession* FindScriptQuery(zval* self)
{
    const std::string nick = TextProperty(QueryClass, self, "nick");
    const std::string host = TextProperty(QueryClass, self, "server");
    ConnectionContext* server = FindServer(host);
    QuerySession* query = server ? qobject_cast<QuerySession*>(server->Windows().FindQueryWin(nick, false, false)) : nullptr;
    if (!query)
        zend_throw_error(nullptr, "The query with %s on %s has been closed", nick.c_str(), host.c_str());
    return query;
}

// The Server object of the connection named by the object's "server".
void ReturnServerOf(zend_class_entry* type, zval* self, zval* result)
{
    // A closed server is no error here: the script gets null and goes on. The new object takes its
    // host from the connection, so its case may differ from the stored text.
    if (ConnectionContext* server = FindServer(TextProperty(type, self, "server")))
        MakeServerObject(result, *server);
    else
        ZVAL_NULL(result);
}

// The text parameter of a method; false when parsing threw.
bool ParseText(zend_execute_data* execute_data, std::string_view& text)
{
    // ZEND_NUM_ARGS() refers to a variable called execute_data, so the parameter needs exactly
    // that name.
    char* bytes = nullptr;
    size_t length = 0;
    if (zend_parse_parameters(ZEND_NUM_ARGS(), "s", &bytes, &length) == FAILURE)
        return false;
    // Borrows the bytes of the argument, so the view is good only while the method's call lasts.
    text = std::string_view(bytes, length);
    return true;
}

// True says that the window was found, not that the command succeeded. After the command the
// pointer is only compared with null and not followed, so a command that closes the window does no
// harm here.
bool ServerCommand(zval* self, std::string_view command)
{
    ConnectionContext* server = FindScriptServer(self);
    if (server)
        server->ExecuteCommand(nullptr, command);
    return server != nullptr;
}

// The parts are joined without a space, so the command brings its own: "TOPIC " and "hello" make
// "TOPIC hello". The channel is handed over beside the line, which need not name it.
bool ChannelCommand(zval* self, std::string_view command, std::string_view argument)
{
    ChannelModel* channel = FindScriptChannel(self);
    if (channel)
        channel->Connection().ExecuteCommand(channel, std::string(command) + std::string(argument));
    return channel != nullptr;
}

// As with the commands, the result tells only whether the window was found; false leaves an error
// pending.
bool ChannelSay(zval* self, std::string_view text)
{
    ChannelModel* channel = FindScriptChannel(self);
    if (channel)
        channel->Say(text);
    return channel != nullptr;
}

bool QuerySay(zval* self, std::string_view text)
{
    QuerySession* query = FindScriptQuery(self);
    if (query)
        query->Say(text);
    return query != nullptr;
}

// UserAt() gives null past the last user, which ends the loop, so an empty channel gives an empty
// array. The array takes over the reference held by each member, which is why none is released
// here.
void ReturnUsers(const ChannelModel& channel, zval* result)
{
    array_init(result);
    for (std::size_t i = 0; const TUser* user = channel.UserAt(i); ++i) {
        zval member;
        MakeUserObject(&member, *user);
        add_next_index_zval(result, &member);
    }
}

}  // namespace

// Reads the stored text without a lookup, so it still works after the window has closed. The same
// goes for getName and getNick.
SCRIPT_GETTER(Server, getHost, "host")

ZEND_METHOD(Server, cmd)
{
    // A wrong count throws as everywhere; an argument that is not text is false.
    if (ZEND_NUM_ARGS() != 1) {
        // With a count other than one this parse is bound to fail. It is called only to make the
        // engine throw its usual error, so its result is ignored.
        std::string_view unused;
        ParseText(execute_data, unused);
        RETURN_THROWS();
    }
    char* bytes = nullptr;
    size_t length = 0;
    // Quiet parsing throws nothing, so an array gives false and the script continues. Under PHP's
    // weak typing a number still passes as text.
    if (zend_parse_parameters_ex(ZEND_PARSE_PARAMS_QUIET, 1, "s", &bytes, &length) == FAILURE)
        RETURN_FALSE;
    const std::string_view command(bytes, length);
    // False means that the window is gone and the error already thrown, so no result is set.
    if (!ServerCommand(ZEND_THIS, command))
        RETURN_THROWS();
    EndScriptIfNestedFatal();
    RETURN_TRUE;
}

SCRIPT_GETTER(Channel, getName, "name")

ZEND_METHOD(Channel, getServer)
{
    ZEND_PARSE_PARAMETERS_NONE();
    ReturnServerOf(ChannelClass, ZEND_THIS, return_value);
}

// When the channel is gone the method returns with the error pending and builds no array. The
// other getters that need the live channel have the same shape.
ZEND_METHOD(Channel, getUsers)
{
    ZEND_PARSE_PARAMETERS_NONE();
    if (const ChannelModel* channel = FindScriptChannel(ZEND_THIS))
        ReturnUsers(*channel, return_value);
}

// The check for a nested fatal runs only when the channel was found; otherwise an error is pending
// already. setTopic, part and the query's say follow the same pattern.
ZEND_METHOD(Channel, say)
{
    std::string_view text;
    if (!ParseText(execute_data, text))
        RETURN_THROWS();
    if (ChannelSay(ZEND_THIS, text))
        EndScriptIfNestedFatal();
}

// Asks the live channel on each call, unlike getName, so two calls on one object can give
// different texts.
ZEND_METHOD(Channel, getTopic)
{
    ZEND_PARSE_PARAMETERS_NONE();
    if (const ChannelModel* channel = FindScriptChannel(ZEND_THIS))
        SetScriptString(return_value, channel->GetTopic());
}

ZEND_METHOD(Channel, setTopic)
{
    std::string_view text;
    if (!ParseText(execute_data, text))
        RETURN_THROWS();
    if (ChannelCommand(ZEND_THIS, "TOPIC ", text))
        EndScriptIfNestedFatal();
}

// The stored name serves twice: FindScriptChannel() finds the window by it, and it becomes the
// argument, as in "PART #velko".
ZEND_METHOD(Channel, part)
{
    ZEND_PARSE_PARAMETERS_NONE();
    if (ChannelCommand(ZEND_THIS, "PART ", TextProperty(ChannelClass, ZEND_THIS, "name")))
        EndScriptIfNestedFatal();
}

ZEND_METHOD(Channel, getModes)
{
    ZEND_PARSE_PARAMETERS_NONE();
    if (const ChannelModel* channel = FindScriptChannel(ZEND_THIS))
        SetScriptString(return_value, channel->Data.ModeLetters());
}

ZEND_METHOD(Channel, getKeyword)
{
    ZEND_PARSE_PARAMETERS_NONE();
    if (const ChannelModel* channel = FindScriptChannel(ZEND_THIS))
        SetScriptString(return_value, channel->Data.Key);
}

ZEND_METHOD(Channel, getLimit)
{
    ZEND_PARSE_PARAMETERS_NONE();
    if (const ChannelModel* channel = FindScriptChannel(ZEND_THIS))
        RETURN_LONG(channel->Data.Limit);
}

SCRIPT_GETTER(Query, getNick, "nick")

ZEND_METHOD(Query, getServer)
{
    ZEND_PARSE_PARAMETERS_NONE();
    ReturnServerOf(QueryClass, ZEND_THIS, return_value);
}

ZEND_METHOD(Query, say)
{
    std::string_view text;
    if (!ParseText(execute_data, text))
        RETURN_THROWS();
    if (QuerySay(ZEND_THIS, text))
        EndScriptIfNestedFatal();
}

ZEND_METHOD(Query, close)
{
    ZEND_PARSE_PARAMETERS_NONE();
    if (QuerySession* query = FindScriptQuery(ZEND_THIS))
        query->RequestClose();
}

ZEND_METHOD(Query, isDCC)
{
    ZEND_PARSE_PARAMETERS_NONE();
    if (const QuerySession* query = FindScriptQuery(ZEND_THIS))
        RETURN_BOOL(query->IsDCC());
}

namespace {

// The engine reads each table up to ZEND_FE_END. The argument lists here only describe the
// parameters; the check is made by the parsing in each method, so a changed signature has to be
// changed in both places.
const zend_function_entry kServerMethods[] = {
    ZEND_ME(Server, getHost, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(Server, cmd, arginfo_script_text, ZEND_ACC_PUBLIC)
    ZEND_FE_END
};

const zend_function_entry kChannelMethods[] = {
    ZEND_ME(Channel, getName, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(Channel, getUsers, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(Channel, getServer, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(Channel, say, arginfo_script_text, ZEND_ACC_PUBLIC)
    ZEND_ME(Channel, getTopic, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(Channel, setTopic, arginfo_script_text, ZEND_ACC_PUBLIC)
    ZEND_ME(Channel, part, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(Channel, getModes, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(Channel, getKeyword, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(Channel, getLimit, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_FE_END
};

const zend_function_entry kQueryMethods[] = {
    ZEND_ME(Query, getNick, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(Query, getServer, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(Query, say, arginfo_script_text, ZEND_ACC_PUBLIC)
    ZEND_ME(Query, close, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_ME(Query, isDCC, arginfo_script_none, ZEND_ACC_PUBLIC)
    ZEND_FE_END
};

}  // namespace

// Channel and Query also store the server's host, because their windows can only be searched for
// within a connection.
void RegisterWindowClasses()
{
    ServerClass = RegisterScriptClass("Server", kServerMethods, {"host"}, {});
    ChannelClass = RegisterScriptClass("Channel", kChannelMethods, {"name", "server"}, {});
    QueryClass = RegisterScriptClass("Query", kQueryMethods, {"nick", "server"}, {});
}

// Stores the host and no pointer, so a script may keep the object longer than the window exists.
void MakeServerObject(zval* target, const ConnectionContext& connection)
{
    MakeScriptObject(target, ServerClass);
    SetTextProperty(ServerClass, target, "host", connection.Session().ServerHost);
}

// Name and host are the pair by which FindScriptChannel() later searches, so both have to be set.
void MakeChannelObject(zval* target, const ChannelModel& channel)
{
    MakeScriptObject(target, ChannelClass);
    SetTextProperty(ChannelClass, target, "name", channel.Name());
    SetTextProperty(ChannelClass, target, "server", channel.Connection().Session().ServerHost);
}

// The peer's nick is stored as it is now; later lookups use that text.
void MakeQueryObject(zval* target, const QuerySession& query)
{
    MakeScriptObject(target, QueryClass);
    SetTextProperty(QueryClass, target, "nick", query.Peer());
    SetTextProperty(QueryClass, target, "server", query.Connection().Session().ServerHost);
}

// The result is null from the start, so each path that makes no object leaves a valid value. That
// covers a null pointer in the variant and a target of another class, for which the cast gives
// null.
void MakeWindowObject(zval* target, const ScriptWindow& window)
{
    ZVAL_NULL(target);
    // get_if tells whether the variant holds a connection, and the second test whether that
    // pointer is null. A null connection fails the other branches too and stays null.
    if (ConnectionContext* const* server = std::get_if<ConnectionContext*>(&window); server && *server) {
        MakeServerObject(target, **server);
    } else if (ChannelTarget* const* channel = std::get_if<ChannelTarget*>(&window)) {
        if (const auto* model = qobject_cast<const ChannelModel*>(*channel))
            MakeChannelObject(target, *model);
    } else if (QueryTarget* const* query = std::get_if<QueryTarget*>(&window)) {
        if (const auto* session = qobject_cast<const QuerySession*>(*query))
            MakeQueryObject(target, *session);
    }
}
