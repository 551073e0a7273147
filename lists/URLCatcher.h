// The links caught from shown lines, without duplicates, kept in an INI file
// across runs.
#pragma once

#include "irc/StrHash.h"
#include "lists/CatcherSettings.h"
#include "lists/LinkScanner.h"

#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class MyIniFile;

class TURL {
public:
    explicit TURL(QDateTime date) : Date(std::move(date)) {}
    // Description and URL the address, User the nick.
    TURL(std::string_view nick, std::string_view address, QDateTime date);

    // A missing "User" reads as "-"; a "Date" that is missing or no date
    // keeps Date.
    void Load(const MyIniFile& file, std::string_view section);
    void Save(MyIniFile& file, std::string_view section) const;

    std::string Description;
    std::string User;  // "-" for a line without a nick
    std::string URL;
    QDateTime Date;

    // Given by the catcher that took the record, never given twice in a
    // run; 0 before that.
    std::uint64_t Id() const { return id_; }

private:
    friend class TURLCatcher;
    std::uint64_t id_ = 0;
    // The key the record was indexed under: editing URL leaves it.
    std::string indexedKey_;
};

class TURLCatcher {
public:
    using Clock = std::function<QDateTime()>;
    // Told of every record Add takes (the window's new row).
    using AddHook = std::function<void(TURL&)>;
    // Told of the oldest record just before Add drops it to stay within
    // kMaxRecords (the window's row goes).
    using DropHook = std::function<void(const TURL&)>;

    static constexpr std::size_t kMaxRecords = 5000;

    // Catching follows the preferences' switch; links open through them.
    // Without a clock, dates are the local time.
    explicit TURLCatcher(const CatcherSettings& prefs, Clock clock = {});
    TURLCatcher(const TURLCatcher&) = delete;
    TURLCatcher& operator=(const TURLCatcher&) = delete;

    std::size_t Count() const { return records_.size(); }
    // Null when i is not below the count.
    TURL* Get(std::size_t i) const { return i < records_.size() ? records_[i].get() : nullptr; }
    // The listed record of that identity, or null when it is gone.
    TURL* Find(std::uint64_t id) const;
    QDateTime Now() const { return clock_(); }

    // Whether lines are scanned (the preferences' switch).
    bool Catching() const { return prefs_.GetURLCatcherEnable(); }
    // Catches every link of a line about to be shown, when catching is on.
    // nick is "-" for a line without one.
    void ScanLine(std::string_view nick, std::string_view text);
    // The same for a line already without its formatting codes.
    void ScanStripped(std::string_view nick, std::string_view stripped);

    // Appends the record unless its key is listed; false when it was not
    // taken (the record is then deleted). The key is the address without
    // one trailing "/", compared without case. With kMaxRecords listed, the
    // oldest record goes first.
    bool Add(std::unique_ptr<TURL> record);
    // Takes a listed record out of the list and its key out of the index,
    // and deletes it; anything else is left alone.
    void Remove(const TURL* record);
    void Clear();
    void SetAddHook(AddHook hook) { addHook_ = std::move(hook); }
    void SetDropHook(DropHook hook) { dropHook_ = std::move(hook); }

    // Opens a record's address the one way links open.
    void Launch(const TURL& record) const;

    // Appends the file's records through Add; a missing file adds nothing.
    void Load(const std::filesystem::path& fileName);
    // Rewrites the file whole.
    void Save(const std::filesystem::path& fileName) const;

private:
    void Catch(const std::string& nick, std::string_view matched);

    const CatcherSettings& prefs_;
    Clock clock_;
    LinkScanner scanner_;
    // The last text scanned that held no link: a line shown in several
    // channels (a QUIT) is searched once.
    std::string lastWithoutLink_;
    std::deque<std::unique_ptr<TURL>> records_;
    ZubStrHash<void> index_{1027};  // keys only
    AddHook addHook_;
    DropHook dropHook_;
    std::uint64_t lastId_ = 0;
};
