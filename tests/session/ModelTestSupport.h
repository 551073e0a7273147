// The real channel models and query sessions on a loopback-linked
// connection: recording views that print into the rig's sink, a recording
// DccOffers and sound player, and a guard for the preferences a test
// changes.
#pragma once

#include "platform/sound/SoundPlayer.h"
#include "session/ConnectionContext.h"
#include "session/HeadlessWindowHost.h"
#include "session/channel/ChannelModel.h"
#include "session/channel/ChannelView.h"
#include "session/query/QuerySession.h"
#include "session/query/QueryView.h"
#include "session/seams/DccOffers.h"
#include "session/targets/ConnectionWindows.h"
#include "settings/Prefs.h"
#include "tests/session/LineTestRig.h"

#include <memory>
#include <string>
#include <vector>

// Prints as lines where the channel name is; other calls as
// "<channel> <call>" in the sink's calls.
class RecordingChannelView : public ChannelView {
public:
    // The model is only pointed to, not owned, and its name is read afresh for each record. The
    // view must not be called once the model is gone.
    RecordingChannelView(RecordingSink& sink, ChannelModel& model) : sink_(sink), model_(&model) {}

    void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                    bool noFilter) override
    {
        // A missing nick is shown as "-", while an empty one stays empty, so the two can be told
        // apart in the printed line.
        sink_.Print({model_->Name(), nick ? std::string(*nick) : "-", std::string(text), kind, noFilter});
    }
    void InputDisabledChanged(bool disabled) override { Call(disabled ? "input grey" : "input normal"); }
    // The letters, like the icon below, are read from the model during the call. A model that told
    // its view before updating itself would be recorded with the old state.
    void ModesChanged() override { Call("modes " + model_->Data.ModeLetters()); }
    void OwnStatusChanged() override { Call("own icon " + std::to_string(model_->OwnStatusIcon())); }
    void TopicChanged(std::string_view topic) override { Call("topic " + std::string(topic)); }
    // Kept out of the sink's calls: only the latest label and the number of updates are stored, so
    // a test's list of calls is not filled with them.
    void StatsChanged(std::string_view label) override
    {
        stats = std::string(label);
        statsCalls++;
    }
    // Closes as a window would: the model's close step, then freed later.
    void CloseRequested() override
    {
        // Noted first, while the model is sure to be alive. deleteLater() frees it only when
        // deferred deletes are handled, so the code that asked for the close can still finish with
        // the model. A test without an event loop has to send those events itself.
        Call("close");
        model_->WindowClosing();
        model_->deleteLater();
    }

    const ChannelModel& Model() const { return *model_; }

    std::string stats;
    int statsCalls = 0;

private:
    void Call(const std::string& call) { sink_.Note(model_->Name() + " " + call); }

    RecordingSink& sink_;
    ChannelModel* model_;
};

// Prints as lines where "query <peer>" is; other calls as
// "query <peer> <call>".
class RecordingQueryView : public QueryView {
public:
    RecordingQueryView(RecordingSink& sink, QuerySession& session) : sink_(sink), session_(&session) {}

    void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind, bool noFilter,
                    bool noSound) override
    {
        // Unlike the channel view this one also passes noSound on, which Show() prints as "|ns".
        sink_.Print({"query " + session_->Peer(), nick ? std::string(*nick) : "-", std::string(text), kind, noFilter,
                     noSound});
    }
    // Nick and user@host are taken from the session, so it must have stored the new peer before it
    // calls this.
    void PeerChanged() override { Call("peer " + session_->GetPeer().Nick + " " + session_->GetPeer().UserHost); }
    void DccButtonChanged(bool down) override { Call(down ? "button down" : "button up"); }

private:
    void Call(const std::string& call) { sink_.Note("query " + session_->Peer() + " " + call); }

    RecordingSink& sink_;
    QuerySession* session_;
};

// The models' host with recording views attached to everything it makes.
struct RecordingModels {
    // Both hooks capture this and the sink by reference, so the object must stay where it was
    // built and the sink must outlive it.
    explicit RecordingModels(RecordingSink& sink, QueryTimings timings = {}) : host(timings)
    {
        host.channelMade = [this, &sink](ChannelModel& model) {
            // The view is stored before it is attached. Each one has its own allocation, so the
            // pointer given to the model stays good when the vector grows. Views are not taken out
            // when their channel closes; they last as long as this struct.
            channelViews.push_back(std::make_unique<RecordingChannelView>(sink, model));
            model.SetView(channelViews.back().get());
        };
        host.queryMade = [this, &sink](QuerySession& session) {
            queryViews.push_back(std::make_unique<RecordingQueryView>(sink, session));
            session.SetView(queryViews.back().get());
        };
    }

    // Matches the model object itself, not its channel name, and gives null for a model that this
    // host did not make.
    RecordingChannelView* ViewOf(const ChannelModel& model) const
    {
        for (const auto& view : channelViews)
            if (&view->Model() == &model)
                return view.get();
        return nullptr;
    }

    // Declared first: the models they view go before them.
    std::vector<std::unique_ptr<RecordingChannelView>> channelViews;
    std::vector<std::unique_ptr<RecordingQueryView>> queryViews;
    HeadlessWindowHost host;
};

inline WindowHost& WindowHostOf(RecordingModels& models)
{
    return models.host;
}

// LineRig with the real models in place of the recording targets.
struct ModelRig : LineRig {
    // LineRig is built first: it connects and registers with its own headless host, and it
    // provides the sink that models needs. On the way out models is destroyed before the
    // connection.
    explicit ModelRig(ServerConnection::Clock clock = {}, QueryTimings timings = {})
        : LineRig(Settings("127.0.0.1", 0), std::move(clock)), models(sink, timings)
    {
        // Replaces the host that LineRig set. This has to happen before the first JOIN, or the
        // channel would be made by the headless host and get no recording view.
        connection->Windows().SetHost(&models.host);
    }

    // The own JOIN: a new channel model.
    ChannelModel& Join(const std::string& channel)
    {
        // The nick must equal the session's own, "me", for the line to count as the own JOIN.
        Feed(":me!u@me.host JOIN " + channel);
        // Dereferenced without a check, so call this only with a name for which a JOIN really
        // opens a channel.
        return *models.host.Channel(channel);
    }
    // The own JOIN and a names list.
    ChannelModel& JoinWith(const std::string& channel, const std::string& names)
    {
        // names is the raw 353 list, blank separated with status prefixes, such as "@a +b c". The
        // 366 closes the list; without it the channel would still be receiving names.
        ChannelModel& model = Join(channel);
        Feed(":srv 353 me = " + channel + " :" + names);
        Feed(":srv 366 me " + channel + " :End of NAMES list");
        return model;
    }
    // Drops what was printed, noted, logged and queued so far. Text written at once is not
    // dropped: the next Immediate() still returns it. The calls of a recording DCC engine stay as
    // well.
    void Forget()
    {
        sink.lines.clear();
        sink.calls.clear();
        sink.log.clear();
        Queued();
    }
    // The lines printed in a place, as "label|text|kind[|nf][|ns]".
    std::vector<std::string> PrintedIn(const std::string& where) const
    {
        std::vector<std::string> shown;
        for (const RecordingSink::Line& l : sink.lines)
            if (l.where == where) {
                const std::string full = Show(l);
                // Cuts off "<where>|": for "#c" the line "#c|a|hi|Message" becomes "a|hi|Message".
                // The match above guarantees that the line is longer than the cut.
                shown.push_back(full.substr(where.size() + 1));
            }
        return shown;
    }

    RecordingModels models;
};

// The nicks of a channel's members in display order, with their status
// prefixes: "@a +b c".
inline std::string Members(const ChannelModel& model)
{
    std::string text;
    // Ends at the first null, which UserAt() gives past the last member. An empty channel gives an
    // empty text.
    for (std::size_t i = 0; const TUser* user = model.UserAt(i); ++i) {
        if (!text.empty())
            text += ' ';
        // Each status adds its own sign, always in the order ~&@%+, so a member with both op and
        // voice is shown as "@+a" and not by the highest status alone.
        if (user->IsOwner())
            text += '~';
        if (user->IsChanAdmin())
            text += '&';
        if (user->IsOp())
            text += '@';
        if (user->IsHalfOp())
            text += '%';
        if (user->HasVoice())
            text += '+';
        text += user->Nick;
    }
    return text;
}

// Installed for its lifetime; records every call as a line of text.
class RecordingDccOffers : public DccOffers {
public:
    RecordingDccOffers() { InstallDccOffers(this); }
    // Leaves no engine installed instead of putting back an earlier one, so two of these must not
    // overlap.
    ~RecordingDccOffers() override { InstallDccOffers(nullptr); }

    void ReceiveFile(ConnectionContext&, std::string_view nick, bool resume, std::uint16_t port, std::uint32_t address,
                     std::uint64_t size, const std::string& path) override
    {
        // HostileLinesTest splits this text at blanks and counts the words, so a change to the
        // order or number of fields must be made there too.
        calls.push_back("receive " + std::string(nick) + (resume ? " resume " : " new ") + AddressToString(address)
                        + ":" + std::to_string(port) + " " + std::to_string(size) + " " + path);
    }
    // The call is recorded whether or not it matches. True comes back only for the one nick and
    // port the test has set, with the nick compared exactly, case included.
    bool SetResumePosition(ConnectionContext&, std::string_view nick, std::uint16_t port,
                           std::uint64_t position) override
    {
        calls.push_back("resume " + std::string(nick) + " " + std::to_string(port) + " " + std::to_string(position));
        return std::string(nick) == resumeNick && port == resumePort;
    }
    void ConnectByPort(ConnectionContext&, std::string_view nick, std::uint16_t port) override
    {
        calls.push_back("accept " + std::string(nick) + " " + std::to_string(port));
    }
    void ShowSendOffer(ConnectionContext&, const HostMask& sender, std::uint64_t size, std::string_view fileName,
                       std::uint16_t port, std::uint32_t address) override
    {
        // The peer stands last because the file name may contain blanks; a reader can still find
        // it from the end.
        calls.push_back("send dialog " + sender.Get() + " " + std::string(fileName) + " " + std::to_string(size) + " "
                        + AddressToString(address) + ":" + std::to_string(port));
    }
    void ShowChatOffer(ConnectionContext&, const HostMask& sender, std::uint16_t port, std::uint32_t address,
                       int kind) override
    {
        // Kind 0 is recorded as a chat, any other value as a video chat.
        calls.push_back((kind == 0 ? "chat dialog " : "video chat dialog ") + sender.Get() + " "
                        + AddressToString(address) + ":" + std::to_string(port));
    }

    std::vector<std::string> calls;
    // The one transfer that answers a resume.
    std::string resumeNick;
    std::uint16_t resumePort = 0;
};

// Installed for its lifetime.
class RecordingSoundPlayer : public ISoundPlayer {
public:
    RecordingSoundPlayer() { InstallSoundPlayer(this); }
    ~RecordingSoundPlayer() override { InstallSoundPlayer(nullptr); }

    // Paths and beeps share one list, so their order is kept.
    void Play(const std::string& path) override { played.push_back(path); }
    void Beep() override { played.push_back("beep"); }

    std::vector<std::string> played;
};

// Puts back the preferences the model tests change.
class PrefsGuard {
public:
    // Reads the current values before the test changes them, so the guard must be made ahead of
    // the first Set call. A further preference needs a field, a read here and a write in the
    // destructor.
    PrefsGuard()
        : whoOnJoin_(Preferences.GetWhoOnJoin()),
          rejoin_(Preferences.GetMiscRejoin()),
          stripColors_(Preferences.GetStripColors()),
          bindRange_(Preferences.GetDCCBindRange()),
          nickSort_(Preferences.GetNickSort()),
          pageWhen_(Preferences.GetPageWhen()),
          onChat_(Preferences.GetOnChatRequest()),
          onSend_(Preferences.GetOnSendRequest()),
          ifExists_(Preferences.GetIfExists()),
          whoMax_(Preferences.GetWhoOnJoinMaxUsers()),
          portFrom_(Preferences.GetPortRangeFrom()),
          portTo_(Preferences.GetPortRangeTo()),
          downloads_(Preferences.GetDownloadsDir()),
          pager_(Preferences.GetPagerSound())
    {
    }
    ~PrefsGuard()
    {
        Preferences.SetWhoOnJoin(whoOnJoin_);
        Preferences.SetMiscRejoin(rejoin_);
        Preferences.SetStripColors(stripColors_);
        Preferences.SetDCCBindRange(bindRange_);
        Preferences.SetNickSort(nickSort_);
        Preferences.SetPageWhen(pageWhen_);
        Preferences.SetOnChatRequest(onChat_);
        Preferences.SetOnSendRequest(onSend_);
        Preferences.SetIfExists(ifExists_);
        Preferences.SetWhoOnJoinMaxUsers(whoMax_);
        Preferences.SetPortRangeFrom(portFrom_);
        Preferences.SetPortRangeTo(portTo_);
        Preferences.SetDownloadsDir(downloads_);
        Preferences.SetPagerSound(pager_);
        // The ignore list and the file filters are emptied, not restored: entries that were there
        // before the guard are lost too.
        Preferences.GetIgnore().Clear();
        Preferences.GetFileFilters().Clear();
    }
    // A copy would write the saved values back a second time, at the end of its own lifetime.
    PrefsGuard(const PrefsGuard&) = delete;
    PrefsGuard& operator=(const PrefsGuard&) = delete;

private:
    bool whoOnJoin_, rejoin_, stripColors_, bindRange_;
    std::uint8_t nickSort_, pageWhen_, onChat_, onSend_, ifExists_;
    std::uint32_t whoMax_, portFrom_, portTo_;
    std::string downloads_, pager_;
};
