/*
 * Stores aliases in an owning list and finds them by name through a hash index of raw pointers
 * into that list. Invoke looks the word up, expands the alias's template and hands the line to the
 * context, which may call Invoke again; depth_ counts that nesting. The index follows the list
 * only where it is rebuilt, so aliases added or assigned are not found until RebuildIndex runs.
 */
#include "lists/AliasesMgr.h"

#include "lists/AliasContext.h"
#include "lists/CommandTemplates.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace {

// Holds one level of alias nesting for as long as it lives.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

}  // namespace

std::string TAlias::Expand(std::string_view raw, const std::vector<std::string>& words) const
{
    return ExpandAliasTemplate(Command, raw, words);
}

void TAlias::Execute(AliasContext& context, std::string_view raw, const std::vector<std::string>& words) const
{
    // The expanded line is a local string, so it stays valid even if the command deletes this
    // alias.
    const std::string line = Expand(raw, words);
    context.ExecuteCommand(line);
}

void TAlias::Load(Registry& registry, std::string_view subkey)
{
    LoadRecordValues(registry, subkey, [this](const Registry& r) {
        Name = ReadTextValue(r, "Name");
        Command = ReadTextValue(r, "Command");
    });
}

void TAlias::Save(Registry& registry, std::string_view subkey) const
{
    SaveRecordValues(registry, subkey,
                     [this](Registry& r) { r.WriteString("Name", Name) && r.WriteString("Command", Command); });
}

void AliasesMgr::Clear()
{
    // The index goes first because it points at aliases the list is about to delete.
    index_.Clear();
    RecordList<TAlias>::Clear();
}

void AliasesMgr::Assign(const AliasesMgr& other)
{
    if (&other == this)
        return;
    // Without the self test above, assigning a manager to itself would empty its index for
    // nothing.
    index_.Clear();
    RecordList<TAlias>::Assign(other);
}

void AliasesMgr::Load(Registry& registry, std::string_view key)
{
    if (LoadRecordList<TAlias>(registry, key, *this))
        RebuildIndex();
}

void AliasesMgr::Save(Registry& registry, std::string_view key) const
{
    SaveRecordList<TAlias>(registry, key, *this);
}

void AliasesMgr::RebuildIndex()
{
    // Starting from empty matters: Add keeps the data already stored for a key, so a stale pointer
    // would survive under its old name.
    index_.Clear();
    for (std::size_t i = 0; i < Count(); ++i) {
        TAlias* alias = Get(i);
        if (!alias->Name.empty())
            index_.Add(AsciiLower(alias->Name), alias);
    }
}

const TAlias* AliasesMgr::Find(std::string_view word) const
{
    return index_.Get(word);
}

bool AliasesMgr::Invoke(AliasContext& context, std::string_view word, std::string_view raw,
                        const std::vector<std::string>& words)
{
    // Counted before the test, so with a limit of 100 the 100th nested call still runs and the
    // 101st is refused. The guard's destructor takes the level back on every return and on an
    // exception.
    const DepthGuard level(depth_);
    if (depth_ > kMaxAliasDepth) {
        context.PrintToCurrent("", "Recursion too deep while invoking an alias!", EvError);
        return false;
    }
    const TAlias* alias = Find(word);
    if (!alias)
        return false;
    // The alias pointer may dangle after this call, so nothing below may use it.
    alias->Execute(context, raw, words);
    return true;
}
