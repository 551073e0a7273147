// A channel mode change (MODE from someone, or the 324 reply): each letter
// takes its argument as the server's mode types say, the model follows
// letter by letter, the script events run during the walk, then
// the user and mask lines, SE_MODE and the summary are printed.
#include "session/channel/ChannelModel.h"

#include "irc/IrcMessage.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SessionText.h"
#include "session/channel/ModeTypes.h"
#include "session/seams/ScriptEvents.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <utility>

namespace {

// The fixed set, for servers that announce no mode groups: the member and
// mask letters, each with a list for either sign, printed in this order.
struct ListLetter {
    char letter;
    std::uint32_t bit;  // the member's status bit; 0 for the mask letters
    std::string_view set;
    std::string_view removed;
    std::optional<ScriptEventId> setEvent;
    std::optional<ScriptEventId> removedEvent;
};

constexpr std::array<ListLetter, 7> kListLetters = {{
    {'o', USER_OP, " opped ", " deopped ", SE_OP, SE_DEOP},
    {'h', USER_HALFOP, " half-opped ", " de-half-opped ", ScriptEventHalfOp, ScriptEventDeHalfOp},
    {'v', USER_VOICE, " gave voice to ", " removed voice from ", SE_VOICE, SE_DEVOICE},
    {'O', USER_OWNER, " gave channel owner status to ", " removed channel owner status from ", {}, {}},
    {'b', 0, " banned ", " unbanned ", SE_BAN, SE_UNBAN},
    {'e', 0, " added a ban exception for ", " removed the ban exception for ", {}, {}},
    {'I', 0, " added an auto-invite for ", " removed the auto-invite for ", {}, {}},
}};

struct FlagLetter {
    char letter;
    std::string_view set;
    std::string_view removed;
};

constexpr std::array<FlagLetter, 9> kFlagLetters = {{
    {'a', "anonymous ops", "not anonymous ops"},
    {'i', "invite only", "not invite only"},
    {'m', "moderated", "not moderated"},
    {'n', "no external messages", "allow external messages"},
    {'p', "private", "not private"},
    {'q', "quiet", "not quiet"},
    {'r', "reop", "don't reop"},
    {'s', "secret", "not secret"},
    {'t', "topic protection", "no topic protection"},
}};

const ListLetter* FindListLetter(char letter)
{
    for (const ListLetter& entry : kListLetters)
        if (entry.letter == letter)
            return &entry;
    return nullptr;
}

const FlagLetter* FindFlagLetter(char letter)
{
    for (const FlagLetter& entry : kFlagLetters)
        if (entry.letter == letter)
            return &entry;
    return nullptr;
}

ModeType FixedModeType(char letter)
{
    if (const ListLetter* entry = FindListLetter(letter))
        return entry->bit != 0 ? ModeType::Member : ModeType::List;
    if (letter == 'k')
        return ModeType::Always;
    if (letter == 'l')
        return ModeType::WhenSet;
    return FindFlagLetter(letter) ? ModeType::Never : ModeType::Unknown;
}

}  // namespace

std::optional<std::uint32_t> ChannelModel::ServerStatusBit(char letter) const
{
    const TIRCSession& session = connection_.Session();
    const std::size_t at = session.PrefixModes.find(letter);
    if (at == std::string::npos)
        return std::nullopt;
    return at < session.PrefixChars.size() ? StatusBitOfPrefix(session.PrefixChars[at]) : 0;
}

void ChannelModel::ModeChange(const IrcMessage& line, bool fromUser)
{
    const int textIndex = fromUser ? 1 : 2;
    const std::string modes = line.GetParam(textIndex);
    const HostMask setter = line.GetPrefix();
    std::vector<std::string> args;
    for (int i = textIndex + 1; i < line.ParamCount(); ++i)
        args.push_back(line.GetParam(i));

    // Whatever the mode buttons asked has its answer.
    stripChangeSent_ = false;
    if (!fromUser)
        Data.State.Set(CHAN_MODES_KNOWN);
    QPointer<ChannelModel> self(this);
    std::array<std::string, kListLetters.size() * 2> lists;
    std::string summary;
    bool undescribed = false;
    bool usersChanged = false;
    std::size_t next = 0;
    // None for a missing or empty argument: its letter is skipped, neither
    // applied nor described.
    const auto take = [&]() -> std::optional<std::string> {
        const std::size_t at = next++;
        if (at >= args.size() || args[at].empty())
            return std::nullopt;
        return args[at];
    };

    // Letters before the first sign count as set.
    bool set = true;
    for (const char letter : modes) {
        if (letter == '+' || letter == '-') {
            set = letter == '+';
            continue;
        }
        const ModeType fixed = FixedModeType(letter);
        const ModeType type = ServerModeType(connection_.Session(), letter, fixed);
        std::optional<std::string> arg;
        if (TakesArgument(type, set)) {
            arg = take();
            if (!arg)
                continue;
        }
        if (type != fixed || type == ModeType::Unknown) {
            // A mode of the server's own, or a letter it uses otherwise than
            // the fixed set: shown in the raw form. A member status besides
            // the fixed ones (owner q, admin a) still applies to its nick.
            if (type == ModeType::Member) {
                const std::uint32_t status = ServerStatusBit(letter).value_or(0);
                if (TUser* user = FindUser(*arg); user && status != 0)
                    users_.SetStatus(*user, status, set);
                usersChanged = true;
            }
            undescribed = true;
        } else if (const ListLetter* entry = FindListLetter(letter)) {
            lists[static_cast<std::size_t>(entry - kListLetters.data()) * 2 + (set ? 0 : 1)] += ", " + *arg;
            if (const std::optional<ScriptEventId> event = set ? entry->setEvent : entry->removedEvent) {
                FireScriptEvent(*event, this, setter, *arg);
                if (!self)
                    return;
            }
            if (entry->bit != 0) {
                if (TUser* user = FindUser(*arg))
                    users_.SetStatus(*user, entry->bit, set);
                usersChanged = true;
            }
        } else if (letter == 'k') {
            Data.Key = std::move(*arg);
            summary += set ? ", keyword to " + Data.Key : std::string(", no keyword");
            Data.Modes.SetTo(CMODE_KEY, set);
        } else if (letter == 'l') {
            if (set) {
                Data.Limit = static_cast<int>(std::clamp<std::int64_t>(ToInteger(*arg), INT_MIN, INT_MAX));
                summary += ", limited to " + std::to_string(Data.Limit) + " users";
            } else {
                Data.Limit = 0;
                summary += ", no users limit";
            }
            Data.Modes.SetTo(CMODE_LIMIT, set);
        } else if (const FlagLetter* flag = FindFlagLetter(letter)) {
            summary += ", ";
            summary += set ? flag->set : flag->removed;
            Data.Modes.SetTo(ChannelModeBit(letter), set);
        }
    }

    std::string raw = modes;
    for (const std::string& arg : args)
        raw += " " + arg;
    const std::string& nick = setter.GetNick();
    if (fromUser) {
        if (!undescribed)
            for (std::size_t i = 0; i < lists.size(); ++i)
                if (!lists[i].empty()) {
                    const ListLetter& entry = kListLetters[i / 2];
                    const std::string verb(i % 2 == 0 ? entry.set : entry.removed);
                    AddMessage(std::nullopt, nick + verb + lists[i].substr(2), EvMode, true);
                }
        FireScriptEvent(SE_MODE, this, setter, modes);
        if (!self)
            return;
        if (undescribed)
            AddMessage(std::nullopt, nick + " sets mode " + raw, EvMode, true);
        else if (!summary.empty())
            AddMessage(std::nullopt, nick + " set channel modes to " + summary.substr(2), EvMode, true);
    } else if (undescribed) {
        AddMessage(std::nullopt, "Channel modes of " + channel_ + " are " + raw, EvMode, true);
    } else if (!summary.empty()) {
        AddMessage(std::nullopt, "Channel modes of " + channel_ + " are " + summary.substr(2), EvMode, true);
    }
    UpdateModeButtons();
    if (usersChanged) {
        UpdateStats();
        UpdateNickLed();
    }
}
