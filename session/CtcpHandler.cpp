/*
 * Answers the CTCP requests of other users and shows their replies. HandleCtcp offers each request
 * but VERSION to the scripts, announces it and picks the branch by its first word; most answers
 * are NOTICEs sent through the queue. DCC requests are cut into words and checked, then go to a
 * query window, Lumiko or the installed DccOffers, as the preferences say. Script events may close
 * windows, so window pointers used after one are QPointers.
 */
#include "session/CtcpHandler.h"

#include "BuildInfo.h"
#include "irc/IrcLine.h"
#include "lists/IgnoreMgr.h"
#include "platform/FileNameGate.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/sound/SoundPlayer.h"
#include "session/ChannelTarget.h"
#include "session/DccOffers.h"
#include "session/IRCSession.h"
#include "session/Lumiko.h"
#include "session/QueryTarget.h"
#include "session/ScriptEvents.h"
#include "session/SendQueue.h"
#include "session/ServerConnection.h"
#include "session/SessionSink.h"
#include "session/SessionText.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "settings/VersionInfo.h"

#include <QDateTime>
#include <QLocale>

#include <arpa/inet.h>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

constexpr std::uint32_t kLastPort = 65535;

// Puts the 0x01 byte that marks a CTCP on both sides; the body goes in as it is, so it must not
// hold one itself.
std::string Ctcp(std::string_view body)
{
    std::string request(1, '\x01');
    request += body;
    request += '\x01';
    return request;
}

// At the first blank; without one, word and rest are both the whole text.
std::pair<std::string, std::string> SplitFirstWord(std::string_view text)
{
    const std::size_t blank = text.find(' ');
    // For a bare "VERSION" the handlers therefore get "VERSION" as their arguments, not an empty
    // text. "PING 12 34" gives "PING" and "12 34".
    if (blank == std::string_view::npos)
        return {std::string(text), std::string(text)};
    return {std::string(text.substr(0, blank)), std::string(text.substr(blank + 1))};
}

// At every blank, keeping the empty words between two blanks; an empty
// rest after the last blank is no word.
std::vector<std::string> SplitAtBlanks(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    // "a  b " gives "a", "" and "b": the doubled blank makes an empty word, the last one none.
    for (std::size_t blank = text.find(' '); blank != std::string_view::npos; blank = text.find(' ', start)) {
        words.emplace_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    if (start < text.size())
        words.emplace_back(text.substr(start));
    return words;
}

// As SplitAtBlanks, but a second word that starts with a double quote runs
// to the next one and is the text between them. Without that quote, or with
// more than a blank after it, badQuote is set and the words are cut at every
// blank.
std::vector<std::string> SplitDccWords(std::string_view text, bool& badQuote)
{
    badQuote = false;
    const std::size_t first = text.find(' ');
    // The length test comes first, so a blank at the very end does not read past the text.
    if (first == std::string_view::npos || first + 1 >= text.size() || text[first + 1] != '"')
        return SplitAtBlanks(text);
    // The search starts behind the opening quote; starting on it would find that quote again.
    const std::size_t quote = text.find('"', first + 2);
    if (quote == std::string_view::npos || (quote + 1 < text.size() && text[quote + 1] != ' ')) {
        badQuote = true;
        return SplitAtBlanks(text);
    }
    // In SEND "a b" 1 the first blank is at 4 and the closing quote at 9, so the name is the 3
    // characters from 6 on: a b.
    std::vector<std::string> words{std::string(text.substr(0, first)),
                                   std::string(text.substr(first + 2, quote - first - 2))};
    if (quote + 1 < text.size())
        for (std::string& word : SplitAtBlanks(text.substr(quote + 2)))
            words.push_back(std::move(word));
    return words;
}

// A size word; old clients send the sizes from 2 GiB to 4 GiB as negative
// 32-bit numbers. 0 for a word that does not convert.
std::uint64_t ParseOfferSize(std::string_view word)
{
    constexpr std::uint64_t kWrap = std::uint64_t{1} << 32;
    if (word.size() > 1 && word.front() == '-') {
        // "-1" gives 2^32 - 1 = 4294967295 and "-2147483648" gives 2147483648, the two ends of the
        // range. Anything beyond gives 0, as no 32-bit size could have been sent that way.
        const std::optional<std::uint32_t> negated = ParseDecimal32(word.substr(1));
        if (negated && *negated >= 1 && *negated <= kWrap / 2)
            return kWrap - *negated;
        return 0;
    }
    return ParseDecimal64(word).value_or(0);
}

// The text is a non-const reference and may come back changed. HandleAction and HandleCtcpReply
// show it as it is after the call; the other callers pass a copy they do not use again.
bool IsIgnored(const HostMask& sender, std::string& text, std::uint32_t bit)
{
    return Preferences.GetIgnore().IsIgnored(sender, text, bit);
}

bool StartsWithNoCase(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() && EqualsNoCase(text.substr(0, start.size()), start);
}

// A size word of digits that no file offset can hold (2^63 and above).
bool IsOversizedOffer(std::string_view word)
{
    if (word.empty() || word.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const std::optional<std::uint64_t> size = ParseDecimal64(word);
    // Digits that do not convert are too large even for 64 bits and count as oversized.
    // ParseOfferSize would turn them into 0, so this check has to come before it.
    return !size || *size > static_cast<std::uint64_t>(INT64_MAX);
}

// A port word in 0..65535; none when it does not convert or is larger.
std::optional<std::uint16_t> ParsePort(std::string_view word)
{
    const std::optional<std::uint32_t> value = ParseDecimal32(word);
    // Checked before the cast, which would turn 65536 into port 0.
    if (!value || *value > kLastPort)
        return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

}  // namespace

CtcpHandler::CtcpHandler(CtcpLink& link, SendQueue& queue, SessionSink& sink, const TIRCSession& session,
                         const TServer& server)
    : link_(link), queue_(queue), sink_(sink), session_(session), server_(server)
{
}

// A DCC address is one decimal number in host order, while the result is in network order:
// "16909060" is 0x01020304, so 1.2.3.4. None when the text does not convert.
std::optional<std::uint32_t> CtcpHandler::ParseDccAddress(std::string_view text)
{
    const std::optional<std::uint32_t> hostOrder = ParseDecimal32(text);
    if (!hostOrder)
        return std::nullopt;
    return htonl(*hostOrder);
}

void CtcpHandler::HandleCtcp(const IrcLine& line, std::string_view body)
{
    // All that is needed of line and body is copied or cut out here, before the script event runs
    // foreign code.
    const std::string text(body);
    const HostMask prefix = line.GetPrefix();
    const std::string nick = prefix.GetNick();
    const std::string target = line.GetParam(0);
    const auto [word, args] = SplitFirstWord(text);
    // For VERSION the event is not even fired, so scripts can neither see nor stop it; for the
    // others 0 from the scripts ends the request here.
    if (!EqualsNoCase(word, "VERSION") && FireScriptEvent(SE_CTCP, &link_.Connection(), prefix, text) == 0)
        return;

    // These three print for themselves, so they get no general notice.
    if (!EqualsNoCase(word, "ACTION") && !EqualsNoCase(word, "DCC") && !EqualsNoCase(word, "LUMIKO")) {
        // A copy, since IsIgnored may change its text and word is still needed below.
        std::string probe = word;
        if (!IsIgnored(prefix, probe, EqualsNoCase(word, "PAGE") ? IgnorePage : IgnoreCTCP)) {
            const std::string shown = "Received CTCP " + word + " from " + nick;
            sink_.PrintToCurrent({}, shown, EvCTCP);
            // The notice also goes to the server window, unless that is the current one and has
            // just shown it.
            if (!sink_.CurrentIsServerWindow())
                sink_.AddMessage(std::nullopt, shown, EvCTCP, false);
        }
    }

    const std::string reply = "NOTICE " + nick + " :";
    // Branches compare the upper-case form, so "ping" works as well; word keeps the sender's
    // spelling for the error answer.
    const std::string request = AsciiUpper(word);
    const VersionInfo& version = TheVersionInfo();
    if (request == "DCC") {
        HandleDcc(prefix, args, text);
    } else if (request == "PAGE") {
        HandlePage(prefix, args);
    } else if (request == "VERSION") {
        queue_.QueueCtcpReply(reply + Ctcp("VERSION " + version.GetProductName() + " " + version.GetVersionText() + " "
                               + version.GetLegalNotice() + " <" + VELKO_CONTACT_EMAIL + ">"));
    } else if (request == "PING") {
        // The arguments go back unchanged, because the sender works out the delay from its own
        // text.
        queue_.QueueCtcpReply(reply + Ctcp("PING " + args));
    } else if (request == "SOURCE") {
        queue_.QueueCtcpReply(reply + Ctcp("SOURCE " + version.GetProductName() + " can be found on " + VELKO_HOME_PAGE));
    } else if (request == "TIME") {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(link_.Now());
        const QString time = QLocale::system().toString(now, QStringLiteral("dddd, dd MMMM yyyy, HH:mm:ss"));
        queue_.QueueCtcpReply(reply + Ctcp("TIME " + time.toStdString()));
    } else if (request == "FINGER") {
        queue_.QueueCtcpReply(reply + Ctcp("FINGER " + server_.FingerMessage()));
    } else if (request == "CLIENTINFO") {
        queue_.QueueCtcpReply(reply + Ctcp("CLIENTINFO VERSION PING CLIENTINFO SOURCE TIME FINGER DCC"));
    } else if (request == "ACTION") {
        HandleAction(prefix, target, args);
    } else if (request == "LUMIKO") {
        Lumiko::Instance().HandleCtcp(link_.Connection(), prefix, args);
    } else {
        // The request is echoed without its control bytes.
        std::string echoed = word;
        // Without the cast, bytes from 0x80 up could be negative chars, and UTF-8 text would be
        // erased with the control bytes.
        std::erase_if(echoed, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
        queue_.QueueCtcpReply(reply + Ctcp("ERRMSG Unknown CTCP command (" + echoed + ")"));
    }
}

void CtcpHandler::HandleAction(const HostMask& sender, std::string_view target, std::string_view text)
{
    const HostMask prefix = sender;
    const std::string to(target);
    std::string action(text);
    // Comes before the line is built, so that the line shows the text as the ignore check leaves
    // it.
    if (IsIgnored(prefix, action, IgnoreActions))
        return;
    const std::string line = prefix.GetNick() + " " + action;
    if (QPointer<ChannelTarget> channel = link_.FindChanWin(to)) {
        // The second test of channel is for a script that closed the window during the event. The
        // return below holds even when the script said 0, so a channel action never ends up in a
        // query.
        if (FireScriptEvent(SE_ACTION, channel.data(), prefix, action) != 0 && channel)
            channel->AddMessage(std::nullopt, line, EvAction, false);
        return;
    }
    // The target is no open channel, so the action goes to the sender's query, which is created if
    // needed.
    QPointer<QueryTarget> query = link_.FindQueryWin(prefix.GetNick(), true, false);
    if (query && FireScriptEvent(SE_ACTION, query.data(), prefix, action) != 0 && query)
        query->AddMessage(std::nullopt, line, EvAction, false, false);
}

// Page setting 0 drops every page and 1 shows it at any time; any other value shows it only while
// the session is away.
void CtcpHandler::HandlePage(const HostMask& sender, std::string_view text)
{
    const std::uint8_t when = Preferences.GetPageWhen();
    std::string page(text);
    if (when == 0 || IsIgnored(sender, page, IgnorePage))
        return;
    if (!session_.Flags.IsSet(SESSION_AWAY) && when != 1)
        return;
    const std::string sound = Preferences.GetPagerSound();
    if (!sound.empty())
        SoundPlayer().Play(sound);
    sink_.PrintToCurrent(Label("PAGER"), sender.GetNick() + " is paging you", EvCTCP);
}

void CtcpHandler::HandleDcc(const HostMask& sender, std::string_view text, std::string_view request)
{
    const HostMask prefix = sender;
    const std::string offer(text);
    const std::string whole(request);
    const std::string nick = prefix.GetNick();
    if (FireScriptEvent(SE_DCC, &link_.Connection(), prefix, offer) == 0)
        return;
    bool badQuote = false;
    const Words words = SplitDccWords(offer, badQuote);
    // Stays true for fewer than four words and for an unknown kind; each branch that understands
    // the request clears it. Only malformed requests get an ERRMSG answer, refused ones just a
    // line on the screen.
    bool malformed = true;
    if (words.size() >= 4) {
        const bool chat = EqualsNoCase(words[0], "CHAT");
        // CHAT carries its protocol in the second word: "chat" is a plain DCC chat, one starting
        // with LUMIKO a video chat. Any other stays malformed.
        const bool chatOffer = chat && EqualsNoCase(words[1], "chat");
        const bool videoChat = chat && !chatOffer && StartsWithNoCase(words[1], "LUMIKO");
        const bool send = EqualsNoCase(words[0], "SEND");
        if (chatOffer || videoChat || send) {
            // An ignored offer prints nothing, not even a refusal.
            std::string lastWord = words.back();
            if ((chatOffer && IsIgnored(prefix, lastWord, IgnoreDCCChat))
                || (send && IsIgnored(prefix, lastWord, IgnoreDCCFiles)))
                return;
            const std::optional<std::uint32_t> address = ParseDccAddress(words[2]);
            const std::optional<std::uint32_t> port = ParseDecimal32(words[3]);
            // The peer check wants host order, so ntohl undoes what ParseDccAddress did. Address
            // and port are tested before they are read. A file must also keep a name after
            // SafeBaseName and have a size that a file offset can hold.
            const bool acceptable = !badQuote && address && port && IsAcceptableDccPeer(ntohl(*address), *port)
                                    && !(send && SafeBaseName(words[1]).empty())
                                    && !(send && words.size() > 4 && IsOversizedOffer(words[4]));
            if (!acceptable) {
                sink_.PrintToCurrent({}, "Refused DCC request from " + nick + ": " + whole, EvError);
                return;
            }
            // ParseDecimal32 lets numbers above 65535 through, so the cast relies on the peer
            // check having refused them.
            const auto offerPort = static_cast<std::uint16_t>(*port);
            if (chatOffer) {
                // Both chat handlers return 0 for an offer they dealt with; anything else is
                // reported as malformed.
                malformed = HandleDccChatOffer(prefix, words.back(), *address, offerPort) != 0;
            } else if (videoChat) {
                malformed = Lumiko::Instance().HandleDccChat(link_.Connection(), words[1], prefix, *address) != 0;
            } else {
                malformed = false;
                HandleDccSendOffer(prefix, words, *address, offerPort);
            }
        } else if (badQuote && (EqualsNoCase(words[0], "RESUME") || EqualsNoCase(words[0], "ACCEPT"))) {
            sink_.PrintToCurrent({}, "Refused DCC request from " + nick + ": " + whole, EvError);
            return;
        } else if (EqualsNoCase(words[0], "RESUME")) {
            malformed = false;
            const std::optional<std::uint16_t> port = ParsePort(words[2]);
            const std::uint64_t position = ParseDecimal64(words[3]).value_or(0);
            DccOffers* offers = InstalledDccOffers();
            // The answer goes out only when an offer from this nick on this port took the
            // position. SplitDccWords removed the quotes of a name with blanks, so they are put
            // back: "a b.txt" 5000 1024 is answered with the same three words.
            if (offers && port && offers->SetResumePosition(link_.Connection(), nick, *port, position))
                queue_.QueueLine("PRIVMSG " + nick + " :"
                                 + Ctcp("DCC ACCEPT " + (words[1].find(' ') == std::string::npos ? words[1] : '"' + words[1] + '"')
                                        + " " + words[2] + " " + words[3]));
        } else if (EqualsNoCase(words[0], "ACCEPT")) {
            malformed = false;
            if (DccOffers* offers = InstalledDccOffers())
                offers->ConnectByPort(link_.Connection(), nick, ParsePort(words[2]).value_or(0));
        }
    }
    if (malformed) {
        sink_.PrintToCurrent({}, "Malformed DCC request from " + nick + ": " + whole, EvError);
        queue_.QueueCtcpReply("NOTICE " + nick + " :" + Ctcp("ERRMSG Malformed DCC command"));
    }
}

int CtcpHandler::HandleDccChatOffer(const HostMask& sender, std::string_view text, std::uint32_t address,
                                         std::uint16_t port)
{
    const HostMask prefix = sender;
    std::string word(text);
    if (IsIgnored(prefix, word, IgnoreDCCChat))
        return 0;
    // 0 connects at once in the sender's query, 1 shows the offer if AdmitOffer lets it in, and
    // any other value drops it without a word. All of them return 0, so the caller never reports a
    // chat offer as malformed.
    switch (Preferences.GetOnChatRequest()) {
    case 0:
        if (QueryTarget* query = link_.FindQueryWin(prefix.GetNick(), true, false))
            query->ConnectDccChat(address, port);
        break;
    case 1:
        if (DccOffers* offers = InstalledDccOffers(); offers && offers->AdmitOffer(link_.Connection(), prefix.GetNick(), true)) {
            sink_.PlaySound(SoundDCCOffer);
            offers->ShowChatOffer(link_.Connection(), prefix, port, address, 0);
        }
        break;
    default:
        break;
    }
    return 0;
}

void CtcpHandler::HandleDccSendOffer(const HostMask& sender, const Words& words, std::uint32_t address,
                                          std::uint16_t port)
{
    // From here on only this bare name is used, never the path the sender may have written;
    // HandleDcc has already refused an empty one.
    const std::string name = SafeBaseName(words[1]);
    if (!Preferences.GetFileFilters().Accepts(name))
        return;
    // The size word is optional, and 0 stands for a missing or unreadable one.
    const std::uint64_t size = words.size() > 4 ? ParseOfferSize(words[4]) : 0;
    const std::uint8_t onSend = Preferences.GetOnSendRequest();
    DccOffers* offers = InstalledDccOffers();
    // 0 receives without asking, 1 asks, and anything above ignores the offer.
    if (onSend > 1 || !offers)
        return;
    if (onSend == 0) {
        // No path comes back when the name cannot be joined inside the download folder; the offer
        // is then dropped.
        const std::optional<std::filesystem::path> path = JoinInsideFolder(ResolveDataPath(Preferences.DownloadDirFor(name)), name);
        if (!path)
            return;
        // With both left false the file is received from its start; ask leads to the dialog at the
        // end instead.
        bool resume = false;
        bool ask = false;
        std::error_code error;
        // Asked first, so a path the offers already hold is not judged by the file on the disk,
        // which may still be growing.
        if (offers->HoldsPath(path->string())) {
            // Neither overwritten nor resumed: the engine refuses it, a dialog asks for a new name.
            ask = Preferences.GetIfExists() == 0;
        } else if (std::filesystem::exists(*path, error) && !std::filesystem::is_regular_file(*path, error)) {
            // Neither overwritten, resumed nor asked about: the engine refuses it.
        } else if (std::filesystem::exists(*path, error)) {
            switch (Preferences.GetIfExists()) {
            case 1:
                break;
            case 2: {
                // Resuming a file that is already as long or longer would never end.
                const std::uint64_t existing = offers->FileSizeOf(path->string()).value_or(0);
                if (existing == size)
                    return;
                // With 1000 of 5000 bytes present the transfer resumes. With 5000 of 5000 the
                // offer was dropped above, and with 6000 the user is asked. An unknown size counts
                // as 0, so a file with content leads to the dialog.
                resume = existing < size;
                ask = !resume;
                break;
            }
            default:
                ask = true;
                break;
            }
        }
        if (!ask) {
            // Admitted with false here and with true before a dialog, so the two ways are told
            // apart by AdmitOffer.
            if (offers->AdmitOffer(link_.Connection(), sender.GetNick(), false))
                offers->ReceiveFile(link_.Connection(), sender.GetNick(), resume, port, address, size, path->string());
            return;
        }
    }
    // Reached when the setting is to ask, or when an automatic receipt met a file the user must
    // decide about. The sound and the dialog come only after the offer is admitted.
    if (!offers->AdmitOffer(link_.Connection(), sender.GetNick(), true))
        return;
    sink_.PlaySound(SoundDCCOffer);
    offers->ShowSendOffer(link_.Connection(), sender, size, name, port, address);
}

void CtcpHandler::HandleCtcpReply(const IrcLine& line, std::string_view body)
{
    const std::string text(body);
    const HostMask prefix = line.GetPrefix();
    // 0 from the scripts hides the reply altogether.
    if (FireScriptEvent(SE_CTCPREPLY, &link_.Connection(), prefix, text) == 0)
        return;
    const auto [word, rest] = SplitFirstWord(text);
    // A PING reply brings back the time that was sent, so the difference to now is the delay: at
    // 1000 a reply of "990" is shown as 10 seconds. Other replies show their text, and a bare word
    // shows itself.
    std::string shown = "CTCP " + word + " reply: " + (word == "PING" ? ServerConnection::FormatDuration(link_.Now() - ToInteger(rest)) : rest);
    // The check gets the whole line to be shown, not only the reply's word as for a request.
    if (!IsIgnored(prefix, shown, IgnoreCTCP))
        sink_.PrintToCurrent(prefix.GetNick(), shown, EvCTCP);
}
