/*
 * Gives the engine's waiting functions new handlers that scripts reach under the old names.
 * KeepCallsToTheBudget installs them and builds the stream operations that Popen's pipes use, so
 * it must run before a script calls one. The command functions share one path: start a shell on a
 * pipe, read until its output or the budget ends, close the pipe, then collect the child, which
 * WaitForChild kills if the budget is over. Popen spreads that path over two calls, linked by
 * pipeChildren; ProcClose and SocketPair wrap the engine's own handler.
 */
#include "scripting/host/BudgetedCalls.h"

#include "scripting/host/BudgetWait.h"
#include "scripting/host/ChildProcess.h"
#include "scripting/host/NameLookup.h"
#include "scripting/host/ReplacedFunctions.h"
#include "scripting/host/SocketDeadline.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/time.h>
#include <unistd.h>
#include <unordered_map>

#include "scripting/host/ZendApi.h"
#include <ext/standard/proc_open.h>
#include <main/php_network.h>
#include <main/php_output.h>
#include <main/SAPI.h>

namespace {

// Sleeps up to the time given within the budget: false when it ended first.
bool SleepWithinBudget(std::chrono::milliseconds time)
{
    const auto until = std::chrono::steady_clock::now() + time;
    for (;;) {
        if (BudgetEnded())
            return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        // Waits at most a second at a time, so that an ended budget is noticed even when no signal
        // cuts the poll short. The deadline is fixed above, so early wake-ups do not lengthen the
        // sleep.
        poll(nullptr, 0, static_cast<int>(std::min<long long>(left.count(), 1000)));
    }
}

ZEND_NAMED_FUNCTION(SleepUntil)
{
    double target = 0;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_DOUBLE(target)
    ZEND_PARSE_PARAMETERS_END();
    timeval now{};
    gettimeofday(&now, nullptr);
    const double wait = target - (static_cast<double>(now.tv_sec) + now.tv_usec / 1e6);
    if (wait < 0) {
        php_error_docref(nullptr, E_WARNING, "Argument #1 ($timestamp) must be greater than or equal to the current time");
        RETURN_FALSE;
    }
    // Measured against the wall clock, as the engine's does.
    for (;;) {
        gettimeofday(&now, nullptr);
        const double left = target - (static_cast<double>(now.tv_sec) + now.tv_usec / 1e6);
        if (left <= 0)
            RETURN_TRUE;
        const double slice = std::min(left, 1.0);
        // The added millisecond makes up for the cast: 0.0004 s left would become a wait of 0 and
        // the loop would spin. With 2.5 s left the waits are 1001, 1001 and about 499 ms, and the
        // clock is read anew between them.
        if (!SleepWithinBudget(std::chrono::milliseconds(static_cast<long long>(slice * 1000) + 1)))
            RETURN_FALSE;
    }
}

bool NameTooLong(size_t length)
{
    if (length <= MAXFQDNLEN)
        return false;
    php_error_docref(nullptr, E_WARNING, "Host name cannot be longer than %d characters", MAXFQDNLEN);
    return true;
}

// Gives the first IPv4 address as text. A name that is too long gets its warning and then comes
// back unchanged, as it does for any outcome other than Found; HostByNameList answers false in
// those cases.
ZEND_NAMED_FUNCTION(HostByName)
{
    char* name = nullptr;
    size_t length = 0;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_PATH(name, length)
    ZEND_PARSE_PARAMETERS_END();
    if (!NameTooLong(length)) {
        const LookedUp found = LookUpHost(name, AF_INET, SOCK_STREAM);
        if (found.outcome == LookedUp::Outcome::Found)
            RETURN_STRINGL(found.addresses.front().text.data(), found.addresses.front().text.size());
    }
    // The name itself when it has no address.
    RETURN_STRINGL(name, length);
}

ZEND_NAMED_FUNCTION(HostByNameList)
{
    char* name = nullptr;
    size_t length = 0;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_PATH(name, length)
    ZEND_PARSE_PARAMETERS_END();
    if (NameTooLong(length))
        RETURN_FALSE;
    const LookedUp found = LookUpHost(name, AF_INET, SOCK_STREAM);
    if (found.outcome != LookedUp::Outcome::Found)
        RETURN_FALSE;
    array_init(return_value);
    for (const LookedUp::Address& address : found.addresses)
        add_next_index_stringl(return_value, address.text.data(), address.text.size());
}

ZEND_NAMED_FUNCTION(HostByAddress)
{
    char* text = nullptr;
    size_t length = 0;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_PATH(text, length)
    ZEND_PARSE_PARAMETERS_END();
    sockaddr_storage address{};
    socklen_t size = 0;
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    if (inet_pton(AF_INET6, text, &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        size = sizeof *v6;
    } else if (inet_pton(AF_INET, text, &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        size = sizeof *v4;
    } else {
        php_error_docref(nullptr, E_WARNING, "Address is not a valid IPv4 or IPv6 address");
        RETURN_FALSE;
    }
    if (const std::optional<std::string> name = LookUpAddressName(address, size))
        RETURN_STRINGL(name->data(), name->size());
    // The address itself when it has no name.
    RETURN_STRINGL(text, length);
}

// What a command printed, read within the budget; each piece as it comes.
template <typename Piece>
void ReadOutput(int fd, Piece&& piece)
{
    char buffer[4096];
    // Each turn waits first, so read has something to give or the end to report, and an
    // interrupted read goes back through the budget check. Data still in the pipe when the budget
    // ends is not read.
    while (WaitWithinBudget(fd, POLLIN)) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0)
            piece(std::string_view(buffer, static_cast<size_t>(got)));
        else if (got == 0 || errno != EINTR)
            return;
    }
}

std::string_view WithoutTrailingSpace(std::string_view line)
{
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.remove_suffix(1);
    return line;
}

// Lines gathers lines for exec, Echo prints each line as it completes, Raw prints the bytes uncut
// and leaves no last line as the result.
enum class ShellForm { Lines, Echo, Raw };

// The command goes on as a C string, so a null byte would cut it short: "ls", a null and "x" would
// run plain ls. False means an exception is already set.
bool ValidCommand(std::string_view command)
{
    if (command.empty()) {
        zend_argument_value_error(1, "cannot be empty");
        return false;
    }
    if (command.find('\0') != std::string_view::npos) {
        zend_argument_value_error(1, "must not contain any null bytes");
        return false;
    }
    return true;
}

// With an output buffer open the text is still held there, so there is nothing to push out yet.
void Flush()
{
    if (php_output_get_level() < 1)
        sapi_flush();
}

// Runs the command as the engine's exec, system and passthru do: the exit
// status, or -1 when it could not start (the result is false then).
int RunCommand(const char* command, ShellForm form, zval* lines, zval* return_value)
{
    const ShellCommand child = StartShellCommand(command, true);
    if (child.pid < 0) {
        php_error_docref(nullptr, E_WARNING, "Unable to fork [%s]", command);
        RETVAL_FALSE;
        return -1;
    }
    // pending holds the unfinished line between reads. The pieces "a\nb" and "c\n" give the lines
    // "a\n" and "bc\n", and the result is "bc".
    std::string pending;
    std::string last;
    // Lines as the engine cuts them: up to and with each line feed.
    const auto line = [&](std::string_view text) {
        // Copied, since text points into pending, which is erased right after.
        last.assign(text);
        if (form == ShellForm::Echo) {
            PHPWRITE(text.data(), text.size());
            Flush();
        } else if (lines) {
            const std::string_view kept = WithoutTrailingSpace(text);
            add_next_index_stringl(lines, kept.data(), kept.size());
        }
    };
    ReadOutput(child.fd, [&](std::string_view piece) {
        if (form == ShellForm::Raw) {
            PHPWRITE(piece.data(), piece.size());
            return;
        }
        pending.append(piece);
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            line(std::string_view(pending).substr(0, end + 1));
    });
    if (!pending.empty())
        line(pending);
    // The pipe is closed before the child is collected, so a child still writing is not left
    // blocked on a full pipe while this waits for it.
    close(child.fd);
    const int status = ScriptExitStatus(WaitForChild(child.pid));
    if (form != ShellForm::Raw) {
        const std::string_view result = WithoutTrailingSpace(last);
        if (result.empty())
            RETVAL_EMPTY_STRING();
        else
            RETVAL_STRINGL(result.data(), result.size());
    }
    return status;
}

ZEND_NAMED_FUNCTION(Exec)
{
    char* command = nullptr;
    size_t length = 0;
    zval* lines = nullptr;
    zval* code = nullptr;
    ZEND_PARSE_PARAMETERS_START(1, 3)
        Z_PARAM_STRING(command, length)
        Z_PARAM_OPTIONAL
        Z_PARAM_ZVAL(lines)
        Z_PARAM_ZVAL(code)
    ZEND_PARSE_PARAMETERS_END();
    if (!ValidCommand(std::string_view(command, length)))
        RETURN_THROWS();
    if (lines) {
        // An array the script passed keeps its elements and gets the lines appended, after a
        // separation so that other holders of the same array do not change. Anything else is
        // replaced by an empty array; null from that means the assignment threw.
        if (Z_TYPE_P(Z_REFVAL_P(lines)) == IS_ARRAY) {
            ZVAL_DEREF(lines);
            SEPARATE_ARRAY(lines);
        } else if (!(lines = zend_try_array_init(lines))) {
            RETURN_THROWS();
        }
    }
    const int status = RunCommand(command, ShellForm::Lines, lines, return_value);
    if (code)
        ZEND_TRY_ASSIGN_REF_LONG(code, status);
}

void SystemOrPassthru(zend_execute_data* execute_data, zval* return_value, ShellForm form)
{
    char* command = nullptr;
    size_t length = 0;
    zval* code = nullptr;
    ZEND_PARSE_PARAMETERS_START(1, 2)
        Z_PARAM_STRING(command, length)
        Z_PARAM_OPTIONAL
        Z_PARAM_ZVAL(code)
    ZEND_PARSE_PARAMETERS_END();
    if (!ValidCommand(std::string_view(command, length)))
        RETURN_THROWS();
    const int status = RunCommand(command, form, nullptr, return_value);
    // The status is -1 when no shell started; the script's variable gets that too, while the
    // result is false.
    if (code)
        ZEND_TRY_ASSIGN_REF_LONG(code, status);
}

ZEND_NAMED_FUNCTION(System)
{
    SystemOrPassthru(execute_data, return_value, ShellForm::Echo);
}

ZEND_NAMED_FUNCTION(Passthru)
{
    SystemOrPassthru(execute_data, return_value, ShellForm::Raw);
}

ZEND_NAMED_FUNCTION(ShellExec)
{
    char* command = nullptr;
    size_t length = 0;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_STRING(command, length)
    ZEND_PARSE_PARAMETERS_END();
    if (!ValidCommand(std::string_view(command, length)))
        RETURN_THROWS();
    const ShellCommand child = StartShellCommand(command, true);
    if (child.pid < 0) {
        php_error_docref(nullptr, E_WARNING, "Unable to execute '%s'", command);
        RETURN_FALSE;
    }
    std::string output;
    ReadOutput(child.fd, [&output](std::string_view piece) { output.append(piece); });
    close(child.fd);
    // The status is dropped, but the wait is still needed to reap the child, and to kill it if the
    // budget has ended.
    WaitForChild(child.pid);
    if (output.empty())
        RETURN_NULL();
    RETURN_STRINGL(output.data(), output.size());
}

// popen's streams: closing one waits for its program within the budget,
// and gives its exit status, as pclose does.
php_stream_ops childPipeOps;
// Popen adds an entry and CloseChildPipe removes it. The key is the stream's address, which serves
// only as an identity and may be used again once the stream is freed.
std::unordered_map<const php_stream*, pid_t> pipeChildren;

int CloseChildPipe(php_stream* stream, int closeHandle)
{
    pid_t child = -1;
    if (const auto found = pipeChildren.find(stream); found != pipeChildren.end()) {
        child = found->second;
        pipeChildren.erase(found);
    }
    // The pipe closes before the wait: a child that reads its input until the end would otherwise
    // never finish.
    const int closed = php_stream_stdio_ops.close(stream, closeHandle);
    return child > 0 ? ScriptExitStatus(WaitForChild(child)) : closed;
}

ZEND_NAMED_FUNCTION(Popen)
{
    char* command = nullptr;
    size_t commandLength = 0;
    char* mode = nullptr;
    size_t modeLength = 0;
    ZEND_PARSE_PARAMETERS_START(2, 2)
        Z_PARAM_PATH(command, commandLength)
        Z_PARAM_STRING(mode, modeLength)
    ZEND_PARSE_PARAMETERS_END();
    std::string direction(mode, modeLength);
    // The first b is dropped for the check alone: "rb" becomes "r" here, while the stream is
    // opened with the mode as given.
    if (const std::size_t binary = direction.find('b'); binary != std::string::npos)
        direction.erase(binary, 1);
    if (direction != "r" && direction != "w") {
        zend_argument_value_error(2, "must be one of \"r\", \"rb\", \"w\", or \"wb\"");
        RETURN_THROWS();
    }
    const ShellCommand child = StartShellCommand(command, direction == "r");
    php_stream* stream = child.pid < 0 ? nullptr : php_stream_fopen_from_fd(child.fd, mode, nullptr);
    if (!stream) {
        // Saved first, since the close and the wait below may overwrite it.
        const int error = errno;
        if (child.pid >= 0) {
            close(child.fd);
            WaitForChild(child.pid);
        }
        php_error_docref2(nullptr, command, direction.c_str(), E_WARNING, "%s", std::strerror(error));
        RETURN_FALSE;
    }
    stream->ops = &childPipeOps;
    pipeChildren[stream] = child.pid;
    php_stream_to_zval(stream, return_value);
}

// The engine's proc_close, once the child has ended within the budget (its
// pipes closed first, as the engine does, so that it sees the end of its
// input).
ZEND_NAMED_FUNCTION(ProcClose)
{
    zval* process = nullptr;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_RESOURCE(process)
    ZEND_PARSE_PARAMETERS_END();
    zend_resource* resource = Z_RES_P(process);
    const char* type = zend_rsrc_list_get_rsrc_type(resource);
    // A process already closed has no ptr, and another type of resource must not be read as a
    // process handle; both go straight to the engine's handler.
    if (type && std::strcmp(type, "process") == 0 && resource->ptr) {
        auto* handle = static_cast<php_process_handle*>(resource->ptr);
        for (int i = 0; i < handle->npipes; ++i) {
            if (handle->pipes[i]) {
                // The handle's own reference goes, then the pipe is closed; the emptied slot keeps
                // the engine's handler from releasing it a second time.
                GC_DELREF(handle->pipes[i]);
                zend_list_close(handle->pipes[i]);
                handle->pipes[i] = nullptr;
            }
        }
        // Waits without reaping, so the engine's handler below still finds the exit status.
        AwaitChildEnd(handle->child);
    }
    EngineHandlerOf(execute_data)(execute_data, return_value);
}

ZEND_NAMED_FUNCTION(SocketPair)
{
    EngineHandlerOf(execute_data)(execute_data, return_value);
    if (Z_TYPE_P(return_value) != IS_ARRAY)
        return;
    zval* end = nullptr;
    ZEND_HASH_FOREACH_VAL(Z_ARRVAL_P(return_value), end) {
        php_stream* stream = nullptr;
        php_stream_from_zval_no_verify(stream, end);
        if (stream)
            CutSocketStream(stream);
    } ZEND_HASH_FOREACH_END();
}

struct Replacement {
    std::string_view name;
    zif_handler handler;
};

constexpr Replacement kReplacements[] = {
    {"time_sleep_until", SleepUntil}, {"gethostbyname", HostByName}, {"gethostbynamel", HostByNameList},
    {"gethostbyaddr", HostByAddress}, {"exec", Exec},                {"system", System},
    {"passthru", Passthru},           {"shell_exec", ShellExec},     {"popen", Popen},
    {"proc_close", ProcClose},        {"stream_socket_pair", SocketPair},
};

}  // namespace

void KeepCallsToTheBudget()
{
    // The operations other than close stay the engine's. The copy has to last as long as the
    // program, because the streams that Popen makes point to it.
    childPipeOps = php_stream_stdio_ops;
    childPipeOps.close = CloseChildPipe;
    for (const Replacement& replacement : kReplacements)
        ReplaceEngineFunction(replacement.name, replacement.handler);
}
