/*
 * Keeps settings as a tree read from a file plus a log of changes made to it. A write changes
 * view_ at once and joins changes_; a commit locks the file, reads it afresh, replays the waiting
 * changes and then the registry's own, and writes the result, so what another process saved
 * meanwhile is kept. Changes that could not be saved wait in a list per file, shared by all
 * registries of the process, and go out with that file's next commit. PrepareRegistryStore belongs
 * before the first commit, as it marks files that commits must leave alone.
 */
#include "platform/Registry.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/RegistryFormat.h"
#include "platform/RegistryLock.h"
#include "platform/RegistryMerge.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> writesUntilFailure{0};
std::atomic<bool> failNextCommit{false};

bool InjectedWriteFailure()
{
    // Counts down to the failing write: with 3, two writes pass, the third finds 1 and fails, and
    // later ones find 0 and pass. A failed exchange reloads left, so two threads cannot use up the
    // same count.
    int left = writesUntilFailure.load();
    while (left > 0 && !writesUntilFailure.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

std::atomic<int> lockWaitMs{3000};

std::function<void(const std::string&)>& ErrorReporter()
{
    static std::function<void(const std::string&)> reporter;
    return reporter;
}

void ReportStoreError(const std::string& text)
{
    if (ErrorReporter())
        ErrorReporter()(text);
    else
        qWarning("%s", text.c_str());
}

// A failure to save is told once, until a commit succeeds again; at the
// run's last commit, each time.
std::atomic<bool> saveFailureTold{false};
std::atomic<bool> lastCommit{false};

constexpr std::string_view kLost = ": the changes since the last save are lost";

void ReportSaveFailure(int error)
{
    const std::string text = std::string("Cannot save the settings: ") + std::strerror(error);
    if (lastCommit)
        ReportStoreError(text + std::string(kLost));
    else if (!saveFailureTold.exchange(true))
        ReportStoreError(text);
}

// The stores that could not be read at start, with the reason: the settings
// started empty, so a commit would write empty settings over the user's.
std::map<std::string, int>& UnreadableStores()
{
    static auto* const stores = new std::map<std::string, int>;
    return *stores;
}

// The temporary files beside the store that hold (a beginning of) a store.
std::vector<std::filesystem::path> TemporaryFilesOf(const std::filesystem::path& file)
{
    std::vector<std::filesystem::path> found;
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    const std::string storeName = file.filename().string();
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string text;
        // PrepareRegistryStore deletes what is found here, so a matching name is not enough: the
        // content must look like a store too.
        if (it->is_regular_file(error) && IsTemporaryFileName(it->path().filename().string(), storeName)
            && ReadWholeFile(it->path(), text) && CouldBeRegistryText(text))
            found.push_back(it->path());
    }
    return found;
}

std::chrono::milliseconds LockWait()
{
    return std::chrono::milliseconds(lockWaitMs.load());
}

// The flush of the changes left for the next pass of the event loop.
void ScheduleWaitingCommit()
{
    static bool scheduled = false;
    if (scheduled)
        return;
    static QObject* const context = new QObject;
    scheduled = true;
    QTimer::singleShot(0, context, [] {
        // Cleared before the commit, so that changes left waiting while it runs can schedule
        // another pass.
        scheduled = false;
        CommitWaitingStoreWrites();
    });
}

std::filesystem::path WithSuffix(const std::filesystem::path& file, const std::string& suffix)
{
    return std::filesystem::path(file.string() + suffix);
}

// Runs without the lock, and a missing, unreadable or damaged file just gives an empty tree.
// Moving a damaged file aside is left to the code that holds the lock.
RegistryTree ReadUnlocked(const std::filesystem::path& file)
{
    std::string text;
    if (ReadWholeFile(file, text))
        if (auto tree = ParseRegistryText(text))
            return std::move(*tree);
    return RegistryTree();
}

}  // namespace

std::filesystem::path RegistryFile()
{
    return ConfigFolder() / "registry";
}

Registry::Registry()
    : Registry(RegistryFile())
{
}

Registry::Registry(std::filesystem::path file)
    : file_(std::move(file))
    , committed_(ReadUnlocked(file_))
{
    // Changes that earlier registries left waiting are not in the file yet; without them a new
    // registry would show old values.
    for (const Change& change : Waiting(file_))
        ApplyChange(committed_, change);
    view_ = committed_;
}

Registry::Registry(RegistryTree content)
    : committed_(std::move(content))
    , view_(committed_)
    , inMemory_(true)
{
}

// Changes never committed are saved here, or handed to the waiting list when that fails. Those of
// an in-memory registry are dropped.
Registry::~Registry()
{
    if (changes_.empty() || inMemory_)
        return;
    // A second wait for a lock that another instance holds would only stall.
    if (lockTimedOut_ || !Commit())
        LeaveWaiting();
}

std::map<std::string, std::vector<Registry::Change>>& Registry::AllWaiting()
{
    // Never destroyed: a registry going at exit may still leave changes here.
    static auto* const waiting = new std::map<std::string, std::vector<Change>>;
    return *waiting;
}

std::vector<Registry::Change>& Registry::Waiting(const std::filesystem::path& file)
{
    return AllWaiting()[file.string()];
}

void Registry::LeaveWaiting()
{
    // Appended at the end, because replay order decides: of two writes to one value the later must
    // win.
    std::vector<Change>& waiting = Waiting(file_);
    waiting.insert(waiting.end(), std::make_move_iterator(changes_.begin()), std::make_move_iterator(changes_.end()));
    changes_.clear();
}

bool Registry::OpenKey(std::string_view path, bool canCreate)
{
    const std::string normal = NormalKeyPath(path);
    // Closed before the lookup, so after a failed open no key is current, and reads and writes
    // fail instead of reaching the previous key.
    currentKey_.reset();
    if (!view_.HasKey(normal)) {
        if (!canCreate)
            return false;
        // Creating a key is a change of its own and gets saved even when no value is written to
        // it.
        Log({Change::Kind::CreateKey, normal, {}, {}});
    }
    currentKey_ = *view_.StoredPath(normal);
    return true;
}

void Registry::CloseKey()
{
    currentKey_.reset();
}

bool Registry::KeyExists(std::string_view path) const
{
    return view_.HasKey(NormalKeyPath(path));
}

std::vector<std::string> Registry::GetKeyNames() const
{
    return currentKey_ ? view_.SubkeyNames(*currentKey_) : std::vector<std::string>();
}

std::vector<std::string> Registry::GetValueNames() const
{
    std::vector<std::string> names;
    if (currentKey_)
        for (const auto& [name, value] : *view_.FindValues(*currentKey_))
            names.push_back(name);
    return names;
}

const RegistryValue* Registry::Find(std::string_view name) const
{
    if (!currentKey_)
        return nullptr;
    // FindValues is dereferenced unchecked, which relies on currentKey_ naming a key that exists
    // in view_. Whatever can remove keys from view_ must therefore reset currentKey_ when its key
    // is gone. The pointer returned leads into view_ and should be used before the next change.
    const RegistryTree::Values& values = *view_.FindValues(*currentKey_);
    const auto found = values.find(name);
    return found == values.end() ? nullptr : &found->second;
}

RegistryType Registry::GetDataType(std::string_view name) const
{
    const RegistryValue* value = Find(name);
    return value ? value->type : RegistryType::Missing;
}

std::optional<std::uint32_t> Registry::ReadInteger(std::string_view name) const
{
    const RegistryValue* value = Find(name);
    // Types are not converted: a string "5" read as an integer gives none, just as a missing value
    // does.
    if (!value || value->type != RegistryType::Integer)
        return std::nullopt;
    return value->integer;
}

std::optional<std::string> Registry::ReadString(std::string_view name) const
{
    const RegistryValue* value = Find(name);
    if (!value || value->type != RegistryType::String)
        return std::nullopt;
    return value->bytes;
}

std::optional<std::string> Registry::ReadBinary(std::string_view name) const
{
    const RegistryValue* value = Find(name);
    if (!value || value->type != RegistryType::Binary)
        return std::nullopt;
    return value->bytes;
}

// True means the change is logged and visible to this registry, not that it is in the file.
bool Registry::Write(std::string_view name, RegistryValue value)
{
    if (!currentKey_ || InjectedWriteFailure())
        return false;
    Log({Change::Kind::SetValue, *currentKey_, std::string(name), std::move(value)});
    return true;
}

bool Registry::WriteInteger(std::string_view name, std::uint32_t value)
{
    return Write(name, RegistryValue::Integer(value));
}

bool Registry::WriteString(std::string_view name, std::string_view value)
{
    return Write(name, RegistryValue::String(value));
}

bool Registry::WriteBinary(std::string_view name, std::string_view bytes)
{
    return Write(name, RegistryValue::Binary(bytes));
}

bool Registry::DeleteValue(std::string_view name)
{
    if (!Find(name))
        return false;
    Log({Change::Kind::DeleteValue, *currentKey_, std::string(name), {}});
    return true;
}

// Keeps the rule that view_ equals committed_ with changes_ replayed in order. A change made to
// view_ alone would never be saved.
void Registry::Log(Change change)
{
    ApplyChange(view_, change);
    changes_.push_back(std::move(change));
}

bool Registry::Commit()
{
    if (changes_.empty())
        return true;
    if (inMemory_) {
        changes_.clear();
        committed_ = view_;
        return true;
    }
    if (failNextCommit.exchange(false))
        return false;
    // On failure changes_ stays as it was, so a later commit can try again.
    if (!CommitLocked(file_, changes_, lockTimedOut_))
        return false;
    changes_.clear();
    // Takes this registry's own view, not the merged tree just written: values that other
    // processes saved are in the file but do not show up here.
    committed_ = view_;
    return true;
}

void Registry::CommitLater()
{
    // For an in-memory registry this empties changes_, so the next test returns.
    if (inMemory_)
        Commit();
    if (changes_.empty())
        return;
    LeaveWaiting();
    // The changes count as committed although they are not on disk yet, so Discard no longer takes
    // them back.
    committed_ = view_;
    // Without an application object there is no event loop to wait for, so the changes are written
    // at once.
    if (QCoreApplication::instance())
        ScheduleWaitingCommit();
    else
        CommitWaitingStoreWrites();
}

// Saves the file's waiting changes together with own, which may be empty. lockTimedOut is set only
// when the wait ran out, and the destructor uses it to avoid a second wait.
bool Registry::CommitLocked(const std::filesystem::path& file, const std::vector<Change>& own, bool& lockTimedOut)
{
    lockTimedOut = false;
    if (const auto unreadable = UnreadableStores().find(file.string()); unreadable != UnreadableStores().end()) {
        ReportSaveFailure(unreadable->second);
        return false;
    }
    const std::filesystem::path folder = file.parent_path();
    if (!folder.empty() && !EnsureFolder(folder)) {
        ReportSaveFailure(errno);
        return false;
    }
    const RegistryLock lock(file, LockWait());
    if (!lock.Held()) {
        if (lock.TimedOut()) {
            lockTimedOut = true;
            ReportStoreError("Cannot save the settings: another instance keeps " + file.string() + " locked"
                             + (lastCommit ? std::string(kLost) : ". The changes are kept and saved with the next ones"));
        } else {
            ReportSaveFailure(errno);
        }
        return false;
    }
    // Read only once the lock is held: a tree read earlier could lack another instance's latest
    // save, and writing it back would undo that save.
    std::optional<RegistryTree> tree = ReadLocked(file);
    if (!tree) {
        ReportSaveFailure(errno);
        return false;
    }
    std::vector<Change>& waiting = Waiting(file);
    for (const Change& change : waiting)
        ApplyChange(*tree, change);
    // The registry's own changes come last and win: if a waiting change sets a value to 1 and own
    // sets it to 2, 2 is saved.
    for (const Change& change : own)
        ApplyChange(*tree, change);
    if (!WriteFileAtomically(file, RegistryText(*tree), 0600)) {
        ReportSaveFailure(errno);
        return false;
    }
    saveFailureTold = false;
    // Cleared only after the write succeeded; each earlier return leaves the list for the next
    // commit.
    waiting.clear();
    return true;
}

void Registry::KeepChangesAgainst(RegistryTree& base, const RegistryMergePlaces& places)
{
    changes_ = NarrowChangesAgainst(base, changes_, places);
    // The old view_ already contains every earlier change, so it is rebuilt from committed_ with
    // only the narrowed list replayed.
    view_ = committed_;
    for (const Change& change : changes_)
        ApplyChange(view_, change);
    if (currentKey_ && !view_.HasKey(*currentKey_))
        currentKey_.reset();
}

// Goes back to the last Commit or CommitLater. A key that existed only through a discarded change
// is closed.
void Registry::Discard()
{
    changes_.clear();
    view_ = committed_;
    if (currentKey_ && !view_.HasKey(*currentKey_))
        currentKey_.reset();
}

// Needs the lock held. A missing file is an empty store; a damaged one becomes empty only once it
// is moved aside. No value, with the reason in errno, stops the commit before it overwrites
// content it could not read.
std::optional<RegistryTree> Registry::ReadLocked(const std::filesystem::path& file)
{
    struct stat status {};
    if (stat(file.c_str(), &status) != 0)
        return errno == ENOENT ? std::optional(RegistryTree()) : std::nullopt;
    std::string text;
    if (!ReadWholeFile(file, text))
        return std::nullopt;
    if (auto tree = ParseRegistryText(text))
        return tree;
    if (!MoveAsideLocked(file))
        return std::nullopt;
    return RegistryTree();
}

std::optional<std::filesystem::path> Registry::MoveAsideLocked(const std::filesystem::path& file)
{
    int error = 0;
    for (int n = 1; n < 100; ++n) {
        const std::filesystem::path aside = WithSuffix(file, n == 1 ? ".bad" : ".bad" + std::to_string(n));
        std::error_code exists;
        // rename would silently replace an earlier aside file, so a taken name is skipped, and so
        // is one that cannot be checked. The names run from ".bad" through ".bad2" to ".bad99".
        if (std::filesystem::exists(aside, exists) || exists)
            continue;
        if (rename(file.c_str(), aside.c_str()) != 0) {
            error = errno;
            break;
        }
        qWarning("The settings store %s was unreadable; it was moved to %s and the settings start empty",
                 file.c_str(), aside.c_str());
        return aside;
    }
    qWarning("The settings store %s is unreadable and could not be moved aside", file.c_str());
    // Set again after the warning, which may change errno; callers report it. EEXIST stands for
    // every name being taken.
    errno = error != 0 ? error : EEXIST;
    return std::nullopt;
}

std::optional<std::string> PrepareRegistryStore(const std::filesystem::path& file)
{
    UnreadableStores().erase(file.string());
    // Commits cannot read it, so nothing is ever written over it.
    std::error_code error;
    if (std::filesystem::is_directory(file, error))
        return "The settings store " + file.string()
               + " is a folder, not a file: the settings start empty, and nothing is saved over it";
    std::string text;
    const bool read = ReadWholeFile(file, text);
    if (!read && errno != ENOENT) {
        // Readable again later or not, it is never written this run.
        const int reason = errno;
        UnreadableStores()[file.string()] = reason;
        return "The settings store " + file.string() + " cannot be read (" + std::strerror(reason)
               + "): the settings start empty, and nothing is saved over it";
    }
    const auto damaged = [&file, &text] { return ReadWholeFile(file, text) && !ParseRegistryText(text); };
    // A readable store with no leftover temporary files, the usual start, needs no lock and no
    // waiting.
    if (!(read && !ParseRegistryText(text)) && TemporaryFilesOf(file).empty())
        return std::nullopt;
    const RegistryLock lock(file, LockWait());
    if (!lock.Held())
        return std::nullopt;
    // Listed again under the lock: no commit can be halfway through writing now, so these files
    // are leftovers.
    for (const std::filesystem::path& temporary : TemporaryFilesOf(file))
        unlink(temporary.c_str());
    // Read again as well, since another instance may have replaced the damaged file before the
    // lock was obtained.
    if (!damaged())
        return std::nullopt;
    if (const auto aside = Registry::MoveAsideLocked(file))
        return "The settings store " + file.string() + " was damaged: it was set aside as " + aside->string()
               + ", and the settings start empty";
    return "The settings store " + file.string() + " is damaged and could not be set aside ("
           + std::strerror(errno) + "); the settings start empty";
}

bool DeleteRegistryKeyTree(Registry& registry, std::string_view path)
{
    const std::string normal = NormalKeyPath(path);
    if (normal.empty())
        return false;
    const bool existed = registry.view_.HasKey(normal);
    // Logged even when this registry does not see the key: another instance may have added it to
    // the file, and the commit then deletes it there. The result tells only what this view held.
    registry.Log({RegistryChange::Kind::DeleteTree, normal, {}, {}});
    if (registry.currentKey_ && !registry.view_.HasKey(*registry.currentKey_))
        registry.currentKey_.reset();
    return existed;
}

bool CommitWaitingStoreWrites()
{
    bool allOut = true;
    for (auto& [file, changes] : Registry::AllWaiting()) {
        if (changes.empty())
            continue;
        bool lockTimedOut = false;
        // The call stands before allOut, so one file's failure does not keep the remaining files
        // from being tried. Each file's waiting changes are added by CommitLocked itself.
        allOut = Registry::CommitLocked(file, {}, lockTimedOut) && allOut;
    }
    return allOut;
}

bool CommitStoreAtExit(std::optional<std::chrono::steady_clock::time_point> by)
{
    if (by)
        RegistryLock::EndWaitsBy(*by);
    // While this is set, each failure is reported, with the note that the changes are lost, as no
    // later commit is expected to save them.
    lastCommit = true;
    const bool allOut = CommitWaitingStoreWrites();
    lastCommit = false;
    return allOut;
}

void SetStoreErrorReporter(std::function<void(const std::string& text)> reporter)
{
    ErrorReporter() = std::move(reporter);
}

void SetStoreLockWait(int milliseconds)
{
    lockWaitMs = milliseconds;
}

void FailRegistryWrite(int n)
{
    writesUntilFailure = n;
}

void FailNextRegistryCommit()
{
    failNextCommit = true;
}
