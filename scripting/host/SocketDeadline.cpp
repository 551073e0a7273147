#include "scripting/host/SocketDeadline.h"

#include "scripting/host/ScriptWatchdog.h"

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "scripting/host/ZendApi.h"
#include <main/php_network.h>

namespace {

ScriptWatchdog* budget = nullptr;
std::unordered_map<std::string, php_stream_transport_factory> factories;

// A transport's operations with reads and writes that keep to the budget.
struct CutOps {
    const php_stream_ops* original;
    php_stream_ops cut;
};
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

// The socket's time-out, shortened to what is left of the budget while the
// operation runs.
class BudgetTimeout {
public:
    explicit BudgetTimeout(php_stream* stream) : socket_(SocketOf(stream))
    {
        if (!socket_ || !budget->Running())
            return;
        saved_ = socket_->timeout;
        const auto left = std::chrono::ceil<std::chrono::microseconds>(budget->Left()).count();
        const long long have = saved_.tv_sec < 0 ? -1 : saved_.tv_sec * 1000000LL + saved_.tv_usec;
        if (have >= 0 && have <= left)
            return;
        const long long cut = left > 0 ? left : 0;
        socket_->timeout.tv_sec = static_cast<time_t>(cut / 1000000);
        socket_->timeout.tv_usec = static_cast<suseconds_t>(cut % 1000000);
        restore_ = true;
    }
    ~BudgetTimeout()
    {
        if (!restore_)
            return;
        socket_->timeout = saved_;
        if (socket_->timeout_event)
            budget->Expire();
    }
    BudgetTimeout(const BudgetTimeout&) = delete;
    BudgetTimeout& operator=(const BudgetTimeout&) = delete;

private:
    php_netstream_data_t* socket_;
    timeval saved_{};
    bool restore_ = false;
};

ssize_t Read(php_stream* stream, char* buffer, size_t count)
{
    const php_stream_ops* original = OriginalOf(stream->ops);
    if (budget->Ended() != ScriptWatchdog::End::None)
        return -1;
    const BudgetTimeout timeout(stream);
    return original->read(stream, buffer, count);
}

ssize_t Write(php_stream* stream, const char* bytes, size_t count)
{
    const php_stream_ops* original = OriginalOf(stream->ops);
    if (budget->Ended() != ScriptWatchdog::End::None)
        return -1;
    const BudgetTimeout timeout(stream);
    return original->write(stream, bytes, count);
}

const php_stream_ops* Cut(const php_stream_ops* ops);

// Under the transport's own operations, which tell the kinds of socket
// apart by them; a socket it accepts is cut too.
int SetOption(php_stream* stream, int option, int value, void* parameter)
{
    const php_stream_ops* cut = stream->ops;
    const php_stream_ops* original = OriginalOf(cut);
    stream->ops = original;
    const int result = original->set_option(stream, option, value, parameter);
    if (stream->ops == original)
        stream->ops = cut;
    auto* transport = static_cast<php_stream_xport_param*>(parameter);
    if (option == PHP_STREAM_OPTION_XPORT_API && result == PHP_STREAM_OPTION_RETURN_OK
        && transport->op == php_stream_xport_param::STREAM_XPORT_OP_ACCEPT && transport->outputs.client)
        transport->outputs.client->ops = Cut(transport->outputs.client->ops);
    return result;
}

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
    php_stream* stream = found->second(protocol, length, resource, resourceLength, persistentId, options, flags,
                                       timeout, context STREAMS_CC);
    if (stream)
        stream->ops = Cut(stream->ops);
    return stream;
}

}  // namespace

void CutSocketsAtTheBudget(ScriptWatchdog& watchdog)
{
    budget = &watchdog;
    HashTable* transports = php_stream_xport_get_hash();
    std::vector<std::string> names;
    zend_string* name = nullptr;
    void* factory = nullptr;
    ZEND_HASH_FOREACH_STR_KEY_PTR(transports, name, factory) {
        if (name && factory != reinterpret_cast<void*>(Open)) {
            factories[std::string(ZSTR_VAL(name), ZSTR_LEN(name))] = reinterpret_cast<php_stream_transport_factory>(factory);
            names.emplace_back(ZSTR_VAL(name), ZSTR_LEN(name));
        }
    } ZEND_HASH_FOREACH_END();
    for (const std::string& transport : names)
        php_stream_xport_register(transport.c_str(), Open);
}
