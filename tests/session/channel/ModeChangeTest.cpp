// Channel mode changes: what is printed and raised, in which order, and
// what the model holds afterwards.
#include "tests/session/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The defaults describe a channel with no flags, key or limit, so a row names these only when the
// change leaves some behind.
struct ModeCase {
    const char* name;
    std::vector<std::string> lines;  // the last one is the change looked at
    std::vector<std::string> shown;  // "#c: text" prints and "event <name> <texts>" in order
    std::string members;
    // In the model's own order, not the order sent: "+nt" is held as "tn".
    std::string letters = "";
    // What the model stores, which can outlast the mode itself: after "-k pw" the letters are
    // empty but the key is still "pw".
    std::string key = "";
    int limit = 0;
};

// Ids without a constant come out as their number, which is why the half-op rows expect "event 45"
// and "event 46".
std::string EventName(ScriptEventId id)
{
    const std::string_view constant = ScriptEventConstant(id);
    return constant.empty() ? std::to_string(static_cast<int>(id)) : std::string(constant);
}

// Feeds the case's lines to a joined channel and checks the last one's effects.
void Check(const ModeCase& c)
{
    PrefsGuard prefs;
    Preferences.SetNickSort(0);
    ScriptEventStub scripts;
    ModelRig rig;
    // One member is really called "5", so a number handed to the wrong letter shows up as a status
    // on that nick. The expected lists stay in nick order whatever the statuses.
    ChannelModel& channel = rig.JoinWith("#c", "a b +c me 5");
    // Everything but the last line is setup. A case needs at least one line, because back() is
    // called on the list below.
    for (std::size_t i = 0; i + 1 < c.lines.size(); ++i)
        rig.Feed(c.lines[i]);
    // Drops what the join and the setup lines recorded. The event hook is set only after this, so
    // their events are not logged either.
    rig.Forget();
    scripts.onFire = [&](ScriptEventId id, const ScriptEventArgs& args) {
        // Left out so that the expected lists hold only the events of the mode change itself.
        if (id == SE_RAW)
            return;
        std::string entry = "event " + EventName(id);
        for (std::string_view text : args.texts)
            entry += " " + std::string(text);
        // Events go into the sink's own log, between its prints, so that one list shows how the
        // two interleave.
        rig.sink.log.push_back(entry);
    };
    rig.Feed(c.lines.back());
    // Prints and events, in the order they came.
    std::vector<std::string> shown;
    // The log holds other calls too, so only entries that start with one of the two prefixes are
    // kept.
    for (const std::string& entry : rig.sink.log)
        if (entry.rfind("#c: ", 0) == 0 || entry.rfind("event ", 0) == 0)
            shown.push_back(entry);

    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ(Members(channel), c.members) << c.name;
    EXPECT_EQ(channel.Data.ModeLetters(), c.letters) << c.name;
    EXPECT_EQ(channel.Data.Key, c.key) << c.name;
    EXPECT_EQ(channel.Data.Limit, c.limit) << c.name;
    // Expected in every case, even when the line changes no letter, as with a sign alone.
    EXPECT_TRUE(rig.sink.Called("#c modes " + c.letters)) << c.name;
    for (const RecordingSink::Line& l : rig.sink.lines) {
        EXPECT_EQ(l.kind, EvMode) << c.name;
        EXPECT_TRUE(l.noFilter) << c.name;
    }
}

TEST(ModeChange, PrintsRaisesAndUpdatesInOrder)
{
    const std::string m = ":x!x@h MODE #c ";
    // Status events come first, then the texts about users and masks, then SE_MODE, and last the
    // text about channel modes. An unknown letter replaces these texts with the raw line after
    // SE_MODE. Arguments are handed out from left to right: in "+fo 5 a" the f takes none, so o
    // takes "5" and "a" is left over, while in "-l+o a" the -l takes none and o gets "a". In
    // "+ooo-vv a" only the first o finds a nick. A 324 reply raises no event at all.
    const ModeCase cases[] = {
        {"users in the fixed list order, events first",
         {m + "+ov-v a b c"},
         {"event SE_OP a", "event SE_VOICE b", "event SE_DEVOICE c", "#c: x opped a", "#c: x gave voice to b",
          "#c: x removed voice from c", "event SE_MODE +ov-v"},
         "5 @a +b c me"},
        {"flags in letter order", {m + "+nt-s"},
         {"event SE_MODE +nt-s", "#c: x set channel modes to no external messages, topic protection, not secret"},
         "5 a b +c me", "tn"},
        {"limit and key", {m + "+lk 10 pw"},
         {"event SE_MODE +lk", "#c: x set channel modes to limited to 10 users, keyword to pw"}, "5 a b +c me", "lk",
         "pw", 10},
        {"-l takes no argument", {m + "+l 5", m + "-l+o a"},
         {"event SE_OP a", "#c: x opped a", "event SE_MODE -l+o", "#c: x set channel modes to no users limit"},
         "5 @a b +c me"},
        {"-k stores its argument", {m + "+k pw", m + "-k pw"},
         {"event SE_MODE -k", "#c: x set channel modes to no keyword"}, "5 a b +c me", "", "pw"},
        {"a server's -k *", {m + "+k pw", m + "-k *"}, {"event SE_MODE -k", "#c: x set channel modes to no keyword"},
         "5 a b +c me", "", "*"},
        {"an unknown letter takes no argument: the rest shift", {m + "+fo 5 a"},
         {"event SE_OP 5", "event SE_MODE +fo", "#c: x sets mode +fo 5 a"}, "@5 a b +c me"},
        {"a ban", {m + "+b *!*@h"}, {"event SE_BAN *!*@h", "#c: x banned *!*@h", "event SE_MODE +b"}, "5 a b +c me"},
        {"q is a flag without a PREFIX", {m + "+q"}, {"event SE_MODE +q", "#c: x set channel modes to quiet"},
         "5 a b +c me", "q"},
        {"a sign alone", {m + "+"}, {"event SE_MODE +"}, "5 a b +c me"},
        // A letter whose argument is missing or empty is skipped; the rest applies.
        {"a missing argument", {m + "+o"}, {"event SE_MODE +o"}, "5 a b +c me"},
        {"too few arguments", {m + "+ooo-vv a"}, {"event SE_OP a", "#c: x opped a", "event SE_MODE +ooo-vv"},
         "5 @a b +c me"},
        {"+l alone keeps the limit", {m + "+l 5", m + "+lnt"},
         {"event SE_MODE +lnt", "#c: x set channel modes to no external messages, topic protection"}, "5 a b +c me",
         "tnl", "", 5},
        {"+l alone sets no limit", {m + "+l"}, {"event SE_MODE +l"}, "5 a b +c me"},
        {"+k alone keeps the key", {m + "+k pw", m + "+k"}, {"event SE_MODE +k"}, "5 a b +c me", "k", "pw"},
        {"an empty key", {m + "+k :"}, {"event SE_MODE +k"}, "5 a b +c me"},
        {"a ban without a mask", {m + "+b"}, {"event SE_MODE +b"}, "5 a b +c me"},
        {"letters before a sign are set", {m + "o a"}, {"event SE_OP a", "#c: x opped a", "event SE_MODE o"},
         "5 @a b +c me"},
        {"half-ops raise events by number", {m + "+h-h a c"},
         {"event 45 a", "event 46 c", "#c: x half-opped a", "#c: x de-half-opped c", "event SE_MODE +h-h"},
         "5 %a b +c me"},
        {"owner without an event", {m + "+O b"}, {"#c: x gave channel owner status to b", "event SE_MODE +O"},
         "5 a ~b +c me"},
        {"mask lists in their order", {m + "+eI-e m1 m2 m3"},
         {"#c: x added a ban exception for m1", "#c: x removed the ban exception for m3",
          "#c: x added an auto-invite for m2", "event SE_MODE +eI-e"},
         "5 a b +c me"},
        {"one line per list", {m + "+oo-b a b m"},
         {"event SE_OP a", "event SE_OP b", "event SE_UNBAN m", "#c: x opped a, b", "#c: x unbanned m",
          "event SE_MODE +oo-b"},
         "5 @a @b +c me"},
        {"PREFIX statuses take their nick", {":srv 005 me PREFIX=(qaohv)~&@%+ :are supported", m + "+qo a b"},
         {"event SE_OP b", "event SE_MODE +qo", "#c: x sets mode +qo a b"}, "5 ~a @b +c me"},
        {"PREFIX admin and removal", {":srv 005 me PREFIX=(qaohv)~&@%+ :are supported", m + "+a c", m + "-q+t c"},
         {"event SE_MODE -q+t", "#c: x sets mode -q+t c"}, "5 a b &+c me", "t"},
        {"the reply after a join", {":srv 324 me #c +tnl 25"},
         {"#c: Channel modes of #c are topic protection, no external messages, limited to 25 users"}, "5 a b +c me",
         "tnl", "", 25},
        {"a reply of a sign alone", {":srv 324 me #c +"}, {}, "5 a b +c me"},
        {"an empty reply", {":srv 324 me #c"}, {}, "5 a b +c me"},
        {"a reply with an unknown letter", {":srv 324 me #c +tf x"}, {"#c: Channel modes of #c are +tf x"},
         "5 a b +c me", "t"},
    };
    // Each call builds its own rig, so no case sees the modes or PREFIX of another.
    for (const ModeCase& c : cases)
        Check(c);
}

// Servers that announce their mode types: the 005 lines as they send them.
TEST(ModeChange, LettersTakeTheArgumentsTheServerAnnounced)
{
    // CHANMODES has four groups split by commas: list modes, modes with an argument both ways,
    // modes with one only when set, and plain flags. Here j is in the third group and O in the
    // fourth, while PREFIX makes q and a member statuses.
    const std::vector<std::string> insp = {
        ":irc.example.net 005 me ACCEPT=30 AWAYLEN=200 BOT=B CALLERID=g CASEMAPPING=ascii CHANLIMIT=#:20 "
        "CHANMODES=IXbeg,k,Hfjl,ACKMORTcimnprstz CHANNELLEN=64 CHANTYPES=# ELIST=CMNTU ESILENCE=CcdiNnPpTtx "
        "EXCEPTS=e :are supported by this server",
        ":irc.example.net 005 me EXTBAN=,ACORTUacjrwz HOSTLEN=64 INVEX=I KEYLEN=32 KICKLEN=255 LINELEN=512 "
        "MAXLIST=I:100,X:100,b:100,e:100,g:100 MAXTARGETS=20 MODES=20 MONITOR=30 NAMELEN=128 NAMESX "
        "NETWORK=Example :are supported by this server",
        ":irc.example.net 005 me NICKLEN=30 PREFIX=(qaohv)~&@%+ SAFELIST SILENCE=32 STATUSMSG=~&@%+ TOPICLEN=307 "
        "UHNAMES USERIP USERLEN=10 USERMODES=,,s,BIRcgikorw WHOX :are supported by this server",
    };
    // Here f is in the third group, so it takes an argument when set and none when removed.
    // EXCEPTS, INVEX and MODES come without a value.
    const std::vector<std::string> ergo = {
        ":ergo.test 005 me AWAYLEN=390 BOT=B CASEMAPPING=ascii CHANLIMIT=#:100 CHANMODES=Ibe,k,fl,CEMRUimnstu "
        "CHANNELLEN=64 CHANTYPES=# CHATHISTORY=1000 ELIST=U EXCEPTS EXTBAN=,m FORWARD=f INVEX "
        ":are supported by this server",
        ":ergo.test 005 me KICKLEN=390 MAXLIST=beI:100 MAXTARGETS=4 MODES MONITOR=100 NETWORK=ErgoTest NICKLEN=32 "
        "PREFIX=(qaohv)~&@%+ SAFELIST STATUSMSG=~&@%+ TOPICLEN=390 UTF8MAPPING=rfc8265 UTF8ONLY WHOX "
        ":are supported by this server",
    };
    // Takes the announcement by value, so each case appends its change to a copy. The 005 lines
    // then run as setup and the appended line is the one checked.
    const auto after = [](std::vector<std::string> lines, const std::string& line) {
        lines.push_back(line);
        return lines;
    };
    const std::string m = ":x!x@h MODE #c ";
    // In "+jl 5:10 :33" the j takes "5:10", leaving 33 for the limit; the colon only marks the
    // last argument and is not part of it. In "+Ov a" the O takes nothing, so "a" is voiced,
    // whereas "+O b" without an announcement makes b an owner. Letters such as j, X and f have no
    // wording, so their lines are printed raw, but the known letters beside them still update the
    // limit, key and flags.
    const ModeCase cases[] = {
        {"a join-flood setting before the limit", after(insp, m + "+jl 5:10 :33"),
         {"event SE_MODE +jl", "#c: x sets mode +jl 5:10 33"}, "5 a b +c me", "l", "", 33},
        {"an exemption list entry before the key", after(insp, m + "+Xk topiclock:h pw"),
         {"event SE_MODE +Xk", "#c: x sets mode +Xk topiclock:h pw"}, "5 a b +c me", "k", "pw"},
        {"O is a flag there, not owner status", after(insp, m + "+Ov a"),
         {"event SE_VOICE a", "event SE_MODE +Ov", "#c: x sets mode +Ov a"}, "5 +a b +c me"},
        {"founder status from PREFIX", after(insp, m + "+qo a b"),
         {"event SE_OP b", "event SE_MODE +qo", "#c: x sets mode +qo a b"}, "5 ~a @b +c me"},
        {"the reply after a join", after(insp, ":irc.example.net 324 me #c +jlnt 5:10 33"),
         {"#c: Channel modes of #c are +jlnt 5:10 33"}, "5 a b +c me", "tnl", "", 33},
        {"a forward before the limit", after(ergo, m + "+fl #fwd 33"),
         {"event SE_MODE +fl", "#c: x sets mode +fl #fwd 33"}, "5 a b +c me", "l", "", 33},
        {"a forward removed takes no argument", after(ergo, m + "-f+o a"),
         {"event SE_OP a", "event SE_MODE -f+o", "#c: x sets mode -f+o a"}, "5 @a b +c me"},
        {"a reply with a forward and a key", after(ergo, ":ergo.test 324 me #c +fklnt #fwd pw 33"),
         {"#c: Channel modes of #c are +fklnt #fwd pw 33"}, "5 a b +c me", "tnlk", "pw", 33},
        {"known letters are still described", after(ergo, m + "+lk-e 10 pw *!*@ok"),
         {"#c: x removed the ban exception for *!*@ok", "event SE_MODE +lk-e",
          "#c: x set channel modes to limited to 10 users, keyword to pw"},
         "5 a b +c me", "lk", "pw", 10},
    };
    // The same checks as for the unannounced server, so the order of events and texts must hold
    // here too.
    for (const ModeCase& c : cases)
        Check(c);
}

}  // namespace
