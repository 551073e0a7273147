/*
 * Puts a layer between the engine and its socket transports: each registered factory is replaced
 * by one that calls the original and then swaps the new stream's table of operations for a copy.
 * The copy's read, write and option calls shorten the time-outs to what the running budget has
 * left, call the original operation and put the script's time-outs back. Accepted sockets and
 * streams handed in from outside get the same kind of table. The recorded factories and tables are
 * shared by all streams, and the factories must be recorded before a transport can open through
 * this layer.
 */
#include "scripting/host/SocketDeadline.h"

#include "scripting/host/BudgetWait.h"
#include "scripting/host/NameLookup.h"
#include "scripting/host/ScriptWatchdog.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include <main/php_network.h>

namespace {

std::unordered_map<std::string, php_stream_transport_factory> factories;

// A transport's operations with reads, writes and options that keep to the
// budget.
struct CutOps {
    const php_stream_ops* original;
    php_stream_ops cut;
};
// Streams hold the address of an entry's cut table, so each entry sits in its own allocation,
// which stays put when the vector grows, and none is removed.
std::vector<std::unique_ptr<CutOps>> cutOps;

const php_stream_ops* OriginalOf(const php_stream_ops* ops)
{
    for (const auto& entry : cutOps)
        if (&entry->cut == ops)
            return entry->original;
    return ops;
}

// Every transport's data starts with the socket's (TLS included).
php_netstream_data_t* SocketOf(php_stream* stream)
{
    return static_cast<php_netstream_data_t*>(stream->abstract);
}

// Rounds up, so that a wait does not end before the deadline: 2.5 µs left gives 3, and 1,500,000
// µs gives 1 s and 500,000 µs. A budget already overrun gives 1 µs, not a negative time; no
// running budget gives nothing.
std::optional<timeval> BudgetLeft()
{
    ScriptWatchdog& budget = RunningBudget();
    if (!budget.Running())
        return std::nullopt;
    // A zero time-out would read as "none" to the TLS layer.
    const long long left = std::max<long long>(
        std::chrono::ceil<std::chrono::microseconds>(budget.Left()).count(), 1);
    return timeval{static_cast<time_t>(left / 1000000), static_cast<suseconds_t>(left % 1000000)};
}

bool Longer(const timeval& time, const timeval& than)
{
    return time.tv_sec > than.tv_sec || (time.tv_sec == than.tv_sec && time.tv_usec > than.tv_usec);
}

// The time-out a wait is handed, cut to what is left of the budget.
std::optional<timeval> Capped(const timeval* timeout)
{
    const std::optional<timeval> left = BudgetLeft();
    // Nothing returned means that the time-out given can stand. With 2 s left, one of 60 s becomes
    // 2 s and one of 1 s stands; a null or negative one counts as endless and is cut.
    if (!left || (timeout && timeout->tv_sec >= 0 && !Longer(*timeout, *left)))
        return std::nullopt;
    return left;
}

// The socket's time-out while an operation runs: no longer than what is
// left of the budget, and zero after a knock; then the script's again.
class BudgetTimeout {
public:
    explicit BudgetTimeout(php_stream* stream) : socket_(SocketOf(stream))
    {
        if (!socket_ || !RunningBudget().Running())
            return;
        saved_ = socket_->timeout;
        if (const std::optional<timeval> cut = Capped(&saved_))
            socket_->timeout = *cut;
        // Registered even when nothing was cut, since a knock must be able to zero a wait that
        // fits the budget too. The one registered before is kept for a wait further out.
        outer_ = ScriptWatchdog::SetInterruptedWait(&socket_->timeout);
        active_ = true;
    }
    ~BudgetTimeout()
    {
        if (!active_)
            return;
        // Taken back before the script's time-out is restored: a knock in between would zero the
        // restored value, and the script would be left with it.
        ScriptWatchdog::SetInterruptedWait(outer_);
        // Comparing the values finds a knock's zero as well as the cut made in the constructor. If
        // the wait timed out on such a value, the budget is what ended it; after the script's own
        // time-out the budget goes on.
        const bool cut = socket_->timeout.tv_sec != saved_.tv_sec || socket_->timeout.tv_usec != saved_.tv_usec;
        socket_->timeout = saved_;
        if (cut && socket_->timeout_event)
            RunningBudget().Expire();
    }
    BudgetTimeout(const BudgetTimeout&) = delete;
    BudgetTimeout& operator=(const BudgetTimeout&) = delete;

    bool Active() const { return active_; }
    const timeval& Saved() const { return saved_; }

private:
    php_netstream_data_t* socket_;
    timeval saved_{};
    timeval* outer_ = nullptr;
    bool active_ = false;
};

ssize_t Read(php_stream* stream, char* buffer, size_t count)
{
    const php_stream_ops* original = OriginalOf(stream->ops);
    if (BudgetEnded())
        return -1;
    const BudgetTimeout timeout(stream);
    return original->read(stream, buffer, count);
}

ssize_t Write(php_stream* stream, const char* bytes, size_t count)
{
    const php_stream_ops* original = OriginalOf(stream->ops);
    if (BudgetEnded())
        return -1;
    const BudgetTimeout timeout(stream);
    return original->write(stream, bytes, count);
}

const php_stream_ops* Cut(const php_stream_ops* ops);

// The option under the transport's own operations, which tell the kinds of
// socket apart by them.
int Original(php_stream* stream, int option, int value, void* parameter)
{
    const php_stream_ops* cut = stream->ops;
    const php_stream_ops* original = OriginalOf(cut);
    stream->ops = original;
    const int result = original->set_option(stream, option, value, parameter);
    // An option call may give the stream another table itself; that one is kept, and the cut table
    // returns only if the original is still in place.
    if (stream->ops == original)
        stream->ops = cut;
    return result;
}

std::string_view Label(php_stream* stream)
{
    const char* label = OriginalOf(stream->ops)->label;
    return label ? label : "";
}

bool NamesAHost(php_stream* stream)
{
    const std::string_view label = Label(stream);
    return !label.starts_with("unix") && !label.starts_with("udg");
}

struct HostPort {
    std::string host;
    std::string port;
};

// "host:port"; an IPv6 address in brackets needs no look-up.
std::optional<HostPort> SplitName(const char* name, size_t length)
{
    const std::string_view text(name, length);
    // The last colon divides, so example.org:80 gives example.org and 80, and ::1:80 gives ::1 and
    // 80, which the caller then checks for a numeric host. A name starting with its only colon has
    // no host to look up.
    const std::size_t colon = text.rfind(':');
    if (text.empty() || text.front() == '[' || colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    return HostPort{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

// As the engine looks names up: IPv6 too where the system makes its sockets.
int LookUpFamily()
{
    static const int family = [] {
        const int probe = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (probe < 0)
            return AF_INET;
        close(probe);
        return AF_UNSPEC;
    }();
    return family;
}

// A connect or bind to a name: the name is looked up within the budget and
// each address tried in turn, as the engine would, until one takes.
int ToEachAddress(php_stream* stream, int option, int value, php_stream_xport_param* transport)
{
    const std::optional<HostPort> name = SplitName(transport->inputs.name, transport->inputs.namelen);
    if (!name || IsNumericHost(name->host) || !NamesAHost(stream))
        return Original(stream, option, value, transport);
    const int socktype = Label(stream).starts_with("udp") ? SOCK_DGRAM : SOCK_STREAM;
    const LookedUp found = LookUpHost(name->host, LookUpFamily(), socktype);
    if (found.outcome == LookedUp::Outcome::Failed)
        return Original(stream, option, value, transport);
    if (found.outcome == LookedUp::Outcome::BudgetEnded) {
        // The option counts as handled and the failure travels in the outputs; the ETIMEDOUT also
        // lets a surrounding CappedWait end the budget.
        transport->outputs.returncode = -1;
        transport->outputs.error_code = ETIMEDOUT;
        transport->outputs.error_text =
            strpprintf(0, "the script's time ran out while looking up %s", name->host.c_str());
        return PHP_STREAM_OPTION_RETURN_OK;
    }
    // The name in the parameters is replaced for each attempt and points into a string that dies
    // with its round, so the caller's pointer and length have to go back in before returning.
    char* const given = transport->inputs.name;
    const size_t givenLength = transport->inputs.namelen;
    int result = PHP_STREAM_OPTION_RETURN_ERR;
    for (std::size_t i = 0; i < found.addresses.size(); ++i) {
        const LookedUp::Address& address = found.addresses[i];
        std::string text = address.family == AF_INET6 ? "[" + address.text + "]:" + name->port
                                                      : address.text + ":" + name->port;
        transport->inputs.name = text.data();
        transport->inputs.namelen = text.size();
        result = Original(stream, option, value, transport);
        const bool last = i + 1 == found.addresses.size();
        // A socket that connected and then failed (its handshake) is the end.
        if (result != PHP_STREAM_OPTION_RETURN_OK || transport->outputs.returncode != -1
            || SocketOf(stream)->socket != SOCK_ERR || last || BudgetEnded())
            break;
        // Another attempt follows and would overwrite the pointer, leaking this text. The last
        // attempt's text is left for the caller.
        if (transport->outputs.error_text) {
            zend_string_release(transport->outputs.error_text);
            transport->outputs.error_text = nullptr;
        }
    }
    transport->inputs.name = given;
    transport->inputs.namelen = givenLength;
    return result;
}

// The wait a connect or an accept is handed: no longer than the budget.
// Timed out, it ends the budget at once: the engine's wait rounds down to
// the millisecond, so the script would otherwise go on a little.
class CappedWait {
public:
    explicit CappedWait(php_stream_xport_param* transport) : transport_(transport), given_(transport->inputs.timeout)
    {
        if (const std::optional<timeval> cut = Capped(given_)) {
            capped_ = *cut;
            transport_->inputs.timeout = &capped_;
            cut_ = true;
        }
    }
    ~CappedWait()
    {
        transport_->inputs.timeout = given_;
        // A time-out of the script's own that was shorter than the budget leaves cut_ false, and
        // the script may go on after it.
        if (cut_ && transport_->outputs.error_code == ETIMEDOUT)
            RunningBudget().Expire();
    }
    CappedWait(const CappedWait&) = delete;
    CappedWait& operator=(const CappedWait&) = delete;

private:
    php_stream_xport_param* transport_;
    timeval* given_;
    timeval capped_{};
    bool cut_ = false;
};

int Accept(php_stream* stream, int option, int value, php_stream_xport_param* transport)
{
    const CappedWait wait(transport);
    // The accepted socket takes the listening one's time-out as it was.
    const BudgetTimeout timeout(stream);
    const int result = Original(stream, option, value, transport);
    if (result == PHP_STREAM_OPTION_RETURN_OK && transport->outputs.client) {
        php_netstream_data_t* client = SocketOf(transport->outputs.client);
        // Saved() holds the script's value only while the guard is active; without a budget
        // nothing was changed, and the client's time-out needs no correction.
        if (client && timeout.Active())
            client->timeout = timeout.Saved();
        // The accepted stream did not come through Open, so it gets its table here.
        transport->outputs.client->ops = Cut(transport->outputs.client->ops);
    }
    return result;
}

int SetOption(php_stream* stream, int option, int value, void* parameter)
{
    if (option == PHP_STREAM_OPTION_CRYPTO_API) {
        const BudgetTimeout timeout(stream);
        return Original(stream, option, value, parameter);
    }
    if (option != PHP_STREAM_OPTION_XPORT_API)
        return Original(stream, option, value, parameter);
    auto* transport = static_cast<php_stream_xport_param*>(parameter);
    switch (transport->op) {
    case php_stream_xport_param::STREAM_XPORT_OP_CONNECT:
    case php_stream_xport_param::STREAM_XPORT_OP_CONNECT_ASYNC: {
        // Spans the look-up as well as the attempts, and its destructor sees the error code that
        // either left.
        const CappedWait wait(transport);
        return ToEachAddress(stream, option, value, transport);
    }
    case php_stream_xport_param::STREAM_XPORT_OP_BIND:
        return ToEachAddress(stream, option, value, transport);
    case php_stream_xport_param::STREAM_XPORT_OP_ACCEPT:
        return Accept(stream, option, value, transport);
    default:
        return Original(stream, option, value, parameter);
    }
}

// One copy per original, found again by either address, so cutting a stream twice changes nothing.
// Operations not replaced stay as they were, and a transport without set_option keeps none, which
// is why Original can call it unchecked.
const php_stream_ops* Cut(const php_stream_ops* ops)
{
    for (const auto& entry : cutOps)
        if (entry->original == ops || &entry->cut == ops)
            return &entry->cut;
    auto entry = std::make_unique<CutOps>(CutOps{ops, *ops});
    entry->cut.read = Read;
    entry->cut.write = Write;
    if (ops->set_option)
        entry->cut.set_option = SetOption;
    cutOps.push_back(std::move(entry));
    return &cutOps.back()->cut;
}

php_stream* Open(const char* protocol, size_t length, const char* resource, size_t resourceLength,
                 const char* persistentId, int options, int flags, struct timeval* timeout,
                 php_stream_context* context STREAMS_DC)
{
    const auto found = factories.find(std::string(protocol, length));
    if (found == factories.end())
        return nullptr;
    // The TLS layer keeps this one for its handshake.
    std::optional<timeval> capped = Capped(timeout);
    php_stream* stream = found->second(protocol, length, resource, resourceLength, persistentId, options, flags,
                                       capped ? &*capped : timeout, context STREAMS_CC);
    if (stream)
        stream->ops = Cut(stream->ops);
    return stream;
}

}  // namespace

void CutSocketsAtTheBudget()
{
    HashTable* transports = php_stream_xport_get_hash();
    std::vector<std::string> names;
    zend_string* name = nullptr;
    void* factory = nullptr;
    ZEND_HASH_FOREACH_STR_KEY_PTR(transports, name, factory) {
        // Skipping Open keeps a second call from recording it as its own original, which would
        // make it call itself without end.
        if (name && factory != reinterpret_cast<void*>(Open)) {
            factories[std::string(ZSTR_VAL(name), ZSTR_LEN(name))] = reinterpret_cast<php_stream_transport_factory>(factory);
            names.emplace_back(ZSTR_VAL(name), ZSTR_LEN(name));
        }
    } ZEND_HASH_FOREACH_END();
    // Registering changes the table just walked, so it waits until the walk is over.
    for (const std::string& transport : names)
        php_stream_xport_register(transport.c_str(), Open);
}

void CutSocketStream(php_stream* stream)
{
    stream->ops = Cut(stream->ops);
}
