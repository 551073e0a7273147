// Ignore entries, in the order they are tested: the first entry whose mask
// matches the sender decides.
#pragma once

#include "lists/RecordList.h"
#include "platform/FlagSet.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class HostMask;

enum IgnoreEvent : std::uint32_t {
    IgnoreChannel = 0x1,      // PRIVMSG to a channel
    IgnorePrivate = 0x2,      // PRIVMSG to the user
    IgnoreNotices = 0x4,      // NOTICE from a user
    IgnoreCTCP = 0x8,         // other CTCP requests, and CTCP replies
    IgnoreInvite = 0x10,      // the server confirming an invitation (341)
    IgnoreDCCFiles = 0x20,    // DCC SEND offers
    IgnoreDCCChat = 0x40,     // DCC CHAT offers
    IgnoreActions = 0x80,     // CTCP ACTION
    IgnorePage = 0x100,       // CTCP PAGE
    IgnoreVideoChat = 0x200,  // video-chat requests
    // Not an event: a matching entry that does not ignore strips the codes.
    IgnoreCodes = 0x80000000,
};

class TIgnore {
public:
    static constexpr std::string_view kRecordWord = "Record";

    // The sender's nick!user@host against Mask (HostMask::Match); an empty
    // mask never matches.
    bool Matches(const HostMask& sender) const;
    // Whether this entry ignores the event bit. When it does not and has
    // IgnoreCodes, the text loses its formatting codes.
    bool Check(std::string& text, std::uint32_t bit) const;

    void SetMask(std::string_view mask) { Mask = mask; }
    void SetEvents(std::uint32_t events) { Events.SetValue(events); }
    void SetExclude(bool exclude) { Exclude = exclude; }

    // A missing "Events" leaves no bits, a missing "Exclude" gives false.
    void Load(Registry& registry, std::string_view subkey);
    void Save(Registry& registry, std::string_view subkey) const;

    std::string Mask;
    FlagSet Events;
    bool Exclude = false;  // an exemption
};

class IgnoreMgr : private RecordList<TIgnore> {
public:
    using RecordList<TIgnore>::Record;
    using RecordList<TIgnore>::Count;
    using RecordList<TIgnore>::Get;
    using RecordList<TIgnore>::Clear;
    using RecordList<TIgnore>::Reserve;

    // Called with each entry added, after it is in the list (the ignore
    // window's new row).
    using AddHook = std::function<void(const TIgnore&)>;

    // Appends the entry, then runs the add hook, if one is set.
    void Add(std::unique_ptr<TIgnore> entry);
    // Clear, Enabled, then copies of other's entries in order. Hooks are
    // never copied, and the hook is not run.
    void Assign(const IgnoreMgr& other);
    // An empty function removes the hook.
    void SetAddHook(AddHook hook) { addHook_ = std::move(hook); }

    bool IsEnabled() const { return Enabled; }
    void SetEnabled(bool enabled) { Enabled = enabled; }

    // Whether a message of the event bit from the sender (the prefix of the
    // received line) is dropped. When it is not, text may have lost its
    // formatting codes. A disabled list ignores nothing.
    bool IsIgnored(const HostMask& sender, std::string& text, std::uint32_t bit) const;

    // "Count" and "Enabled", then the entries through Add. A missing
    // "Enabled" keeps the switch.
    void Load(Registry& registry, std::string_view key);
    // "Enabled" only when "Count" was written.
    void Save(Registry& registry, std::string_view key) const;

private:
    bool Enabled = true;
    AddHook addHook_;
};
