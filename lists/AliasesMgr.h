// Command aliases: a name standing for one command line with placeholders.
#pragma once

#include "irc/StrHash.h"
#include "lists/RecordList.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AliasContext;

class TAlias {
public:
    static constexpr std::string_view kRecordWord = "Record";

    void Assign(const TAlias& other) { *this = other; }

    // The template filled in (ExpandAliasTemplate).
    std::string Expand(std::string_view raw, const std::vector<std::string>& words) const;
    // Runs the filled-in template through the context. Nothing of the alias
    // is used once the command runs: it may clear the aliases.
    void Execute(AliasContext& context, std::string_view raw, const std::vector<std::string>& words) const;

    // "Name" and "Command"; a missing subkey keeps the empty texts.
    void Load(Registry& registry, std::string_view subkey);
    void Save(Registry& registry, std::string_view subkey) const;

    std::string Name;     // compared without case
    std::string Command;  // one command line, without a leading "/"
};

inline constexpr int kMaxAliasDepth = 100;
inline constexpr unsigned kAliasIndexBuckets = 127;

class AliasesMgr : private RecordList<TAlias> {
public:
    AliasesMgr() = default;
    AliasesMgr(const AliasesMgr&) = delete;
    AliasesMgr& operator=(const AliasesMgr&) = delete;

    using RecordList<TAlias>::Record;
    using RecordList<TAlias>::Count;
    using RecordList<TAlias>::Get;
    using RecordList<TAlias>::Reserve;

    // Appends; the index is not rebuilt.
    void Add(std::unique_ptr<TAlias> alias) { RecordList<TAlias>::Add(std::move(alias)); }
    // Deletes every alias and empties the index.
    void Clear();
    // Clear, then copies of other's aliases in order; neither the index nor
    // the nesting depth is taken over.
    void Assign(const AliasesMgr& other);

    // Appends the stored aliases and rebuilds the index; a missing key
    // changes nothing.
    void Load(Registry& registry, std::string_view key);
    void Save(Registry& registry, std::string_view key) const;

    // One key per distinct name, case ignored: the first alias of the name
    // in list order. Aliases with an empty name are left out.
    void RebuildIndex();
    // The alias the word invokes, or null.
    const TAlias* Find(std::string_view word) const;

    // Runs the alias named word (case ignored) with the raw argument text
    // and its words; false when there is none or the nesting is too deep,
    // which prints "Recursion too deep while invoking an alias!".
    bool Invoke(AliasContext& context, std::string_view word, std::string_view raw,
                const std::vector<std::string>& words);

    // Invocations running now; 0 whenever no command is running.
    int Depth() const { return depth_; }

private:
    ZubStrHash<TAlias> index_{kAliasIndexBuckets};
    int depth_ = 0;
};
