/*
 * Parses and judges incoming DCC requests, then hands the acceptable ones on to a query window,
 * Lumiko or the installed DccOffers. HandleDcc gives scripts the first say, cuts the text into
 * words and sorts it into chat, send, resume or accept. Chat and file offers then follow the
 * user's preference to accept, ask or drop. answeredResumes_ remembers recently acknowledged
 * resumes, so a repeat within the waiting time gets no second answer.
 */
#include "session/ctcp/CtcpHandler.h"

#include "irc/HostMask.h"
#include "platform/FileNameGate.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/ctcp/CtcpWords.h"
#include "session/seams/DccOffers.h"
#include "session/seams/Lumiko.h"
#include "session/seams/ScriptEvents.h"
#include "session/targets/ConnectionWindows.h"
#include "settings/Prefs.h"

#include <algorithm>
#include <arpa/inet.h>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace {

constexpr std::uint32_t kLastPort = 65535;

// At every blank, keeping the empty words between two blanks; an empty
// rest after the last blank is no word.
std::vector<std::string> SplitAtBlanks(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    // Two blanks in a row yield an empty word: "a  b" gives a, an empty word and b, while "a "
    // gives only a.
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
    if (first == std::string_view::npos || first + 1 >= text.size() || text[first + 1] != '"')
        return SplitAtBlanks(text);
    const std::size_t quote = text.find('"', first + 2);
    if (quote == std::string_view::npos || (quote + 1 < text.size() && text[quote + 1] != ' ')) {
        badQuote = true;
        return SplitAtBlanks(text);
    }
    // For SEND "my file.txt" 1 2, first is 4 and quote is 17, so the name is the 11 characters
    // from position 6.
    std::vector<std::string> words{std::string(text.substr(0, first)),
                                   std::string(text.substr(first + 2, quote - first - 2))};
    // When the closing quote is the last character, quote + 2 lies past the end and substr would
    // throw.
    if (quote + 1 < text.size())
        for (std::string& word : SplitAtBlanks(text.substr(quote + 2)))
            words.push_back(std::move(word));
    return words;
}

// A size word; old clients send the sizes from 2 GiB to 4 GiB as negative
// 32-bit numbers. 0 for a word that is no number; none for a size that is
// still negative or that no file offset holds (2^63 and above).
std::optional<std::uint64_t> ParseOfferSize(std::string_view word)
{
    constexpr std::uint64_t kWrap = std::uint64_t{1} << 32;
    if (!word.empty() && word.front() == '-') {
        // The negative number is taken off 2^32: -1 becomes 4294967295 and -2147483648 becomes
        // 2147483648. Zero, or anything below -2^31, is no wrapped size and yields none.
        const std::optional<std::uint32_t> negated = ParseDecimal32(word.substr(1));
        if (negated && *negated >= 1 && *negated <= kWrap / 2)
            return kWrap - *negated;
        return std::nullopt;
    }
    if (word.empty() || word.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    const std::optional<std::uint64_t> size = ParseDecimal64(word);
    if (!size || *size > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    return size;
}

bool StartsWithNoCase(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() && EqualsNoCase(text.substr(0, start.size()), start);
}

// A port word in 0..65535; none when it does not convert or is larger.
std::optional<std::uint16_t> ParsePort(std::string_view word)
{
    const std::optional<std::uint32_t> value = ParseDecimal32(word);
    // Checked before the narrowing cast, which would turn 65536 into port 0.
    if (!value || *value > kLastPort)
        return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

}  // namespace

std::optional<std::uint32_t> CtcpHandler::ParseDccAddress(std::string_view text)
{
    const std::optional<std::uint32_t> hostOrder = ParseDecimal32(text);
    if (!hostOrder)
        return std::nullopt;
    return htonl(*hostOrder);
}

void CtcpHandler::HandleDcc(const HostMask& sender, std::string_view text, std::string_view request)
{
    const HostMask& prefix = sender;
    const std::string offer(text);
    const std::string_view whole = request;
    const std::string& nick = prefix.GetNick();
    if (FireScriptEvent(SE_DCC, &connection_, prefix, offer) == 0)
        return;
    bool badQuote = false;
    const Words words = SplitDccWords(offer, badQuote);
    // Refused and malformed differ: a refused request prints an error line and returns, sending
    // the peer nothing, while one that fits no branch reaches the end with this still set and is
    // answered as well.
    bool malformed = true;
    // The known forms have at least four words: kind, name, address and port for offers, or kind,
    // name, port and position for RESUME and ACCEPT.
    if (words.size() >= 4) {
        const bool chat = EqualsNoCase(words[0], "CHAT");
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
            // The order protects the dereferences, as address and port are read only once both are
            // known to exist. The peer test gets the address in host order, so ntohl undoes what
            // ParseDccAddress did. A send also needs a usable base name and, if a fifth word is
            // there, a size that ParseOfferSize does not reject.
            const bool acceptable = !badQuote && address && port && IsAcceptableDccPeer(ntohl(*address), *port)
                                    && !(send && SafeBaseName(words[1]).empty())
                                    && !(send && words.size() > 4 && !ParseOfferSize(words[4]));
            if (!acceptable) {
                connection_.Sink().PrintToCurrent({}, "Refused DCC request from " + nick + ": " + std::string(whole), EvError);
                return;
            }
            const auto offerPort = static_cast<std::uint16_t>(*port);
            if (chatOffer) {
                malformed = HandleDccChatOffer(prefix, words.back(), *address, offerPort) != 0;
            } else if (videoChat) {
                malformed = Lumiko::Instance().HandleDccChat(connection_, words[1], prefix, *address) != 0;
            } else {
                // A send that got this far is well formed even if the method below drops it, so no
                // error goes back.
                malformed = false;
                HandleDccSendOffer(prefix, words, *address, offerPort);
            }
        } else if (EqualsNoCase(words[0], "RESUME") || EqualsNoCase(words[0], "ACCEPT")) {
            const bool resume = EqualsNoCase(words[0], "RESUME");
            // A resume names its position as a whole number.
            const std::optional<std::uint64_t> position = ParseDecimal64(words[3]);
            if (badQuote || (resume && !position)) {
                connection_.Sink().PrintToCurrent({}, "Refused DCC request from " + nick + ": " + std::string(whole), EvError);
                return;
            }
            malformed = false;
            DccOffers* offers = InstalledDccOffers();
            const std::optional<std::uint16_t> port = ParsePort(words[2]);
            // An ACCEPT passes its port on, or 0 when the word does not convert; its position is
            // not used. A RESUME must pass the tests in turn, so one already answered does not
            // reach SetResumePosition.
            if (!resume) {
                if (offers)
                    offers->ConnectByPort(connection_, nick, port.value_or(0));
            } else if (offers && port && !ResumeAnswered(nick, *port)
                       && offers->SetResumePosition(connection_, nick, *port, *position)) {
                // Recorded only after the new position was taken, and added at the back, which
                // keeps the list in order of time for ResumeAnswered.
                answeredResumes_.push_back({nick, *port, connection_.Now()});
                if (answeredResumes_.size() > kMaxAnsweredResumes)
                    answeredResumes_.pop_front();
                // The ACCEPT repeats the peer's own name, port and position words. Splitting took
                // the quotes off, so a name with a blank gets them back.
                connection_.Queue().QueueAutomatic("PRIVMSG " + nick + " :"
                                 + Ctcp("DCC ACCEPT " + (words[1].find(' ') == std::string::npos ? words[1] : '"' + words[1] + '"')
                                        + " " + words[2] + " " + words[3]));
            }
        }
    }
    if (malformed) {
        connection_.Sink().PrintToCurrent({}, "Malformed DCC request from " + nick + ": " + std::string(whole), EvError);
        connection_.Queue().QueueCtcpReply("NOTICE " + nick + " :" + Ctcp("ERRMSG Malformed DCC command"));
    }
}

bool CtcpHandler::ResumeAnswered(std::string_view nick, std::uint16_t port)
{
    const std::time_t now = connection_.Now();
    // The oldest entries stand in front, so pruning can stop at the first one young enough. One
    // answered at 1000 still counts at 1300 and is dropped at 1301.
    while (!answeredResumes_.empty() && now - answeredResumes_.front().at > kResumeAnswerSeconds)
        answeredResumes_.pop_front();
    return std::any_of(answeredResumes_.begin(), answeredResumes_.end(), [&](const AnsweredResume& answered) {
        return answered.port == port && EqualsNoCase(answered.nick, nick);
    });
}

int CtcpHandler::HandleDccChatOffer(const HostMask& sender, std::string_view text, std::uint32_t address,
                                         std::uint16_t port)
{
    const HostMask& prefix = sender;
    std::string word(text);
    if (IsIgnored(prefix, word, IgnoreDCCChat))
        return 0;
    // 0 connects at once through the sender's query window, 1 shows the offer if it is admitted,
    // and other values drop it silently.
    switch (Preferences.GetOnChatRequest()) {
    case 0:
        if (QueryTarget* query = connection_.Windows().FindQueryWin(prefix.GetNick(), true, false))
            query->ConnectDccChat(address, port);
        break;
    case 1:
        if (DccOffers* offers = InstalledDccOffers(); offers && offers->AdmitOffer(connection_, prefix.GetNick(), DccOfferKind::Chat)) {
            connection_.Sink().PlaySound(SoundDCCOffer);
            // Port comes before address here, the reverse of ConnectDccChat; both are integers, so
            // a swap would still compile.
            offers->ShowChatOffer(connection_, prefix, port, address, 0);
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
    // From here on only the base name is used, not the path the sender wrote.
    const std::string offered = SafeBaseName(words[1]);
    if (!Preferences.GetFileFilters().Accepts(offered))
        return;
    // Without a size word, or with one that is no number, the size counts as 0.
    const std::uint64_t size = words.size() > 4 ? ParseOfferSize(words[4]).value_or(0) : 0;
    const std::uint8_t onSend = Preferences.GetOnSendRequest();
    DccOffers* offers = InstalledDccOffers();
    // 0 receives without asking unless an existing file raises a question, 1 goes straight to
    // showing the offer, and higher values drop it.
    if (onSend > 1 || !offers)
        return;
    // Cut to what the download folder takes, before anything looks at the file.
    const std::size_t limit = FileNameLimit(ResolveDataPath(Preferences.DownloadDirFor(offered)));
    std::string name = FitFileName(offered, limit);
    if (name != offered) {
        // A shortened name is a new one: no file, transfer or waiting offer
        // has it, so nothing is resumed or overwritten below.
        const std::optional<std::string> untaken = UntakenFileName(name, limit, [offers](const std::string& candidate) {
            const std::optional<std::filesystem::path> path =
                JoinInsideFolder(ResolveDataPath(Preferences.DownloadDirFor(candidate)), candidate);
            return !path || offers->PathTaken(path->string());
        });
        if (!untaken) {
            connection_.Sink().PrintToCurrent({}, "Refused DCC offer from " + sender.GetNick() + ": every shortened name for "
                                                      + offered + " is taken", EvError);
            return;
        }
        name = *untaken;
    }
    if (onSend == 0) {
        const std::optional<std::filesystem::path> path = JoinInsideFolder(ResolveDataPath(Preferences.DownloadDirFor(name)), name);
        if (!path)
            return;
        bool resume = false;
        bool ask = false;
        // With an error code passed, the file tests report trouble as false instead of throwing.
        std::error_code error;
        if (offers->HoldsPath(path->string())) {
            // Neither overwritten nor resumed: the engine refuses it, a dialog asks for a new name.
            ask = Preferences.GetIfExists() == 0;
        } else if (std::filesystem::exists(*path, error) && !std::filesystem::is_regular_file(*path, error)) {
            // Neither overwritten, resumed nor asked about: the engine refuses it.
        } else if (std::filesystem::exists(*path, error)) {
            // 1 receives with neither resume nor question, 2 resumes where it can, and other
            // values ask.
            switch (Preferences.GetIfExists()) {
            case 1:
                break;
            case 2: {
                // Resuming a file that is already as long or longer would never end.
                const std::uint64_t existing = offers->FileSizeOf(path->string()).value_or(0);
                // With 1000 bytes offered, 1000 on disk ends it here, 400 means resume and 1500
                // means ask. A file whose size is not known counts as 0.
                if (existing == size)
                    return;
                resume = existing < size;
                ask = !resume;
                break;
            }
            default:
                ask = true;
                break;
            }
        }
        // Nothing is shown on this path, so admission is asked for without an offer kind.
        if (!ask) {
            if (offers->AdmitOffer(connection_, sender.GetNick(), std::nullopt))
                offers->ReceiveFile(connection_, sender.GetNick(), resume, port, address, size, path->string());
            return;
        }
    }
    // Reached when the preference is to ask, or when the existing file left a question open. The
    // offer is shown with the fitted name, not the path tried above.
    if (!offers->AdmitOffer(connection_, sender.GetNick(), DccOfferKind::File))
        return;
    connection_.Sink().PlaySound(SoundDCCOffer);
    offers->ShowSendOffer(connection_, sender, size, name, port, address);
}
