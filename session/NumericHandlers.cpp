/*
 * Applies server replies to the session and to channel windows: supported features, topics, names,
 * channel modes, refused commands and ISON answers. Each handler reads fixed parameter positions
 * and leaves parameter 0 alone. Channel replies look their window up by name; topic texts fall
 * back to the current window when there is none. Feature values and the no-WHO flag are kept in
 * session_, while who_ and notify_ are told of a refused WHO and of the ISON words.
 */
#include "session/ServerConnection.h"

#include "platform/Text.h"
#include "session/ScriptEvents.h"
#include "session/SessionText.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace {

// A MODES value: nothing when it does not convert; at least 1.
std::optional<int> ModesValue(std::string_view value)
{
    std::int64_t number = 0;
    // from_chars stops at the first character that is no digit, so "4x" gives 4. Zero and
    // negatives become 1, 5000000000 becomes INT_MAX, and a number beyond 64 bits gives nothing.
    const auto result = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || result.ec != std::errc())
        return std::nullopt;
    return static_cast<int>(std::clamp<std::int64_t>(number, 1, INT_MAX));
}

}  // namespace

void ServerConnection::SetPrefixModes(std::string_view value)
{
    const std::size_t close = value.find(')');
    // A value without both brackets clears the two strings together, so neither keeps entries from
    // an earlier value.
    if (value.empty() || value.front() != '(' || close == std::string_view::npos) {
        session_.PrefixModes.clear();
        session_.PrefixChars.clear();
        return;
    }
    // For "(ov)@+" the bracket closes at index 3: the modes are the two characters from index 1,
    // "ov", and the prefix characters are the rest, "@+".
    session_.PrefixModes = std::string(value.substr(1, close - 1));
    session_.PrefixChars = std::string(value.substr(close + 1));
}

void ServerConnection::HandleISupport(const IrcLine& line)
{
    std::string text;
    for (int i = 1; i < line.ParamCount(); ++i) {
        const std::string& parameter = line.GetParam(i);
        if (i > 1)
            text += ' ';
        text += parameter;
        const std::size_t equals = parameter.find('=');
        // Without an equals sign the whole parameter is the key and the value is empty, so a bare
        // MODES leaves session_.Modes as it was.
        const std::string_view key = std::string_view(parameter).substr(0, equals);
        const std::string_view value =
            equals == std::string::npos ? std::string_view() : std::string_view(parameter).substr(equals + 1);
        if (key == "MODES")
            session_.Modes = ModesValue(value).value_or(session_.Modes);
        else if (key == "CHANTYPES")
            // An empty value would make every word a part message.
            session_.ChanTypes = value.empty() ? std::string(kDefaultChanTypes) : std::string(value);
        else if (key == "NETWORK")
            session_.Network = std::string(value);
        else if (key == "PREFIX")
            SetPrefixModes(value);
    }
    sink_.UpdateStatusPanels();
    PrintToCurrent({}, text, EvNormal);
}

void ServerConnection::HandleTopicReply(const IrcLine& line)
{
    const HostMask prefix = line.GetPrefix();
    const std::string channel = line.GetParam(1);
    const std::string topic = line.GetParam(2);
    const std::string text = "Topic for " + channel + " is \"" + topic + "\"";
    // A QPointer, because the script event below may close the window; it then turns null and the
    // handler stops before touching it.
    QPointer<ChannelTarget> window = FindChanWin(channel);
    if (!window) {
        PrintToCurrent({}, text, EvTopic);
        return;
    }
    FireScriptEvent(SE_TOPIC, window.data(), prefix, topic);
    if (!window)
        return;
    window->SetTopic(topic);
    window->AddMessage(std::nullopt, text, EvTopic, false);
}

void ServerConnection::HandleTopicWhoTime(const IrcLine& line)
{
    const std::string channel = line.GetParam(1);
    const HostMask setter(line.GetParam(2));
    const std::string by = NickWithUserHost(setter.GetNick(), setter.UserHost());
    const std::string time = LongDateTime(ToInteger(line.GetParam(3)));
    const std::string text = "Topic for " + channel + " has been set by " + by + " on " + time;
    if (ChannelTarget* window = FindChanWin(channel)) {
        window->SetTopicSetter(by, time);
        window->AddMessage(std::nullopt, text, EvTopic, false);
    } else {
        PrintToCurrent({}, text, EvTopic);
    }
}

void ServerConnection::HandleMotd(const IrcLine& line)
{
    if (server_.Flags.IsSet(SRV_SHOW_MOTD))
        AddMessage(std::nullopt, line.GetParam(1), EvMOTD, false);
}

void ServerConnection::HandleNames(const IrcLine& line, bool names)
{
    if (names) {
        // The names reply carries one more parameter ahead of the channel than the end reply does,
        // hence index 2 here and 1 below.
        const std::string channel = line.GetParam(2);
        const std::string list = line.GetParam(3);
        AddMessage(std::nullopt, channel + " " + list, EvInfo, true);
        if (ChannelTarget* window = FindChanWin(channel))
            window->NamesReply(list);
    } else {
        const std::string channel = line.GetParam(1);
        AddMessage(std::nullopt, line.GetParam(2), EvInfo, true);
        if (ChannelTarget* window = FindChanWin(channel))
            window->NamesEnd();
    }
}

void ServerConnection::HandleChannelModes(const IrcLine& line)
{
    if (ChannelTarget* window = FindChanWin(line.GetParam(1)))
        window->ModeChange(line, false);
}

void ServerConnection::HandleNoSuchCommand(const IrcLine& line)
{
    const std::string command = line.GetParam(1);
    const std::string text = command + ": " + line.GetParam(2);
    if (AsciiUpper(command) == "WHO") {
        session_.Flags.Set(SESSION_NO_WHO);
        // The refused WHO was the head action's: it gets no reply.
        who_.HeadRefused();
    }
    PrintToCurrent({}, text, EvError);
}

void ServerConnection::HandleIson(const IrcLine& line)
{
    std::vector<std::string> words;
    const std::string& list = line.GetParam(1);
    std::size_t at = 0;
    // For "bob amy" the blanks are found at 3 and then at the end, 7, which gives two words. An
    // empty list gives one empty word, and doubled or trailing blanks give empty words too.
    while (at <= list.size()) {
        const std::size_t blank = std::min(list.find(' ', at), list.size());
        words.push_back(list.substr(at, blank - at));
        at = blank + 1;
    }
    notify_.ApplyIsonReply(*this, words);
}
