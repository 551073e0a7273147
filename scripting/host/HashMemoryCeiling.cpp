#include "scripting/host/HashMemoryCeiling.h"

#include "scripting/host/ReplacedFunctions.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "scripting/host/ZendApi.h"
#include <ext/standard/php_password.h>

namespace {

using Bytes = std::uint64_t;

constexpr Bytes kKiB = 1024;

// A positive whole number as the engine reads an int parameter; none for
// what it would refuse itself (it then says why).
std::optional<Bytes> PositiveNumber(const zval* value)
{
    switch (Z_TYPE_P(value)) {
    case IS_LONG:
        return Z_LVAL_P(value) > 0 ? std::optional<Bytes>(static_cast<Bytes>(Z_LVAL_P(value))) : std::nullopt;
    case IS_DOUBLE: {
        const double number = Z_DVAL_P(value);
        if (!std::isfinite(number) || number < 1)
            return std::nullopt;
        return number >= 0x1p64 ? std::numeric_limits<Bytes>::max() : static_cast<Bytes>(number);
    }
    case IS_STRING: {
        zend_long whole = 0;
        double real = 0;
        switch (is_numeric_string(Z_STRVAL_P(value), Z_STRLEN_P(value), &whole, &real, true)) {
        case IS_LONG: {
            zval number;
            ZVAL_LONG(&number, whole);
            return PositiveNumber(&number);
        }
        case IS_DOUBLE: {
            zval number;
            ZVAL_DOUBLE(&number, real);
            return PositiveNumber(&number);
        }
        default:
            return std::nullopt;
        }
    }
    default:
        return std::nullopt;
    }
}

std::optional<Bytes> Argument(zend_execute_data* execute_data, std::uint32_t number)
{
    if (ZEND_CALL_NUM_ARGS(execute_data) < number)
        return std::nullopt;
    return PositiveNumber(ZEND_CALL_ARG(execute_data, number));
}

std::string_view StringArgument(zend_execute_data* execute_data, std::uint32_t number)
{
    if (ZEND_CALL_NUM_ARGS(execute_data) < number)
        return {};
    const zval* value = ZEND_CALL_ARG(execute_data, number);
    return Z_TYPE_P(value) == IS_STRING ? std::string_view(Z_STRVAL_P(value), Z_STRLEN_P(value)) : std::string_view();
}

// What memory_limit leaves the script now; none without a limit.
std::optional<Bytes> MemoryLeft()
{
    if (PG(memory_limit) < 0)
        return std::nullopt;
    const Bytes limit = static_cast<Bytes>(PG(memory_limit));
    const Bytes used = zend_memory_usage(true);
    return limit > used ? limit - used : 0;
}

// Warns when the cost does not fit.
bool Refused(std::optional<Bytes> cost)
{
    const std::optional<Bytes> left = MemoryLeft();
    if (!cost || !left || *cost <= *left)
        return false;
    php_error_docref(nullptr, E_WARNING, "A memory cost of %llu bytes is more than the %llu bytes memory_limit leaves",
                     static_cast<unsigned long long>(*cost), static_cast<unsigned long long>(*left));
    return true;
}

void RunOrRefuse(zend_execute_data* execute_data, zval* return_value, std::optional<Bytes> cost)
{
    if (Refused(cost)) {
        RETVAL_FALSE;
        return;
    }
    EngineHandlerOf(execute_data)(execute_data, return_value);
}

bool IsArgon2(const zval* algorithm)
{
    if (Z_TYPE_P(algorithm) == IS_LONG)
        return Z_LVAL_P(algorithm) == 2 || Z_LVAL_P(algorithm) == 3;
    if (Z_TYPE_P(algorithm) != IS_STRING)
        return false;
    const std::string_view name(Z_STRVAL_P(algorithm), Z_STRLEN_P(algorithm));
    return name == "argon2i" || name == "argon2id";
}

// The memory an Argon2 hash names: "$argon2id$v=19$m=<KiB>,t=...".
std::optional<Bytes> Argon2HashCost(std::string_view hash)
{
    if (!hash.starts_with("$argon2i$") && !hash.starts_with("$argon2id$"))
        return std::nullopt;
    const std::size_t at = hash.find("$m=");
    if (at == std::string_view::npos)
        return std::nullopt;
    Bytes kib = 0;
    for (std::size_t i = at + 3; i < hash.size() && hash[i] >= '0' && hash[i] <= '9'; ++i) {
        if (kib > std::numeric_limits<Bytes>::max() / 10 / kKiB)
            return std::numeric_limits<Bytes>::max();
        kib = kib * 10 + static_cast<Bytes>(hash[i] - '0');
    }
    return kib * kKiB;
}

// The memory a scrypt hash names: "$7$", N as 2 to the power of one
// character, then r and p as five characters each (6 bits a character,
// lowest first); it needs 128 bytes for each of r times N and r times p.
std::optional<Bytes> ScryptHashCost(std::string_view hash)
{
    constexpr std::string_view kDigits = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    if (!hash.starts_with("$7$") || hash.size() < 3 + 1 + 5 + 5)
        return std::nullopt;
    const auto digit = [&](std::size_t at) { return kDigits.find(hash[at]); };
    const std::size_t log2N = digit(3);
    Bytes r = 0;
    Bytes p = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        const std::size_t rDigit = digit(4 + i);
        const std::size_t pDigit = digit(9 + i);
        if (log2N == std::string_view::npos || rDigit == std::string_view::npos || pDigit == std::string_view::npos)
            return std::nullopt;
        r |= static_cast<Bytes>(rDigit) << (6 * i);
        p |= static_cast<Bytes>(pDigit) << (6 * i);
    }
    // The library refuses these itself.
    if (log2N > 63 || r * p >= (Bytes(1) << 30) || r == 0)
        return std::nullopt;
    const Bytes n = Bytes(1) << log2N;
    const Bytes most = std::numeric_limits<Bytes>::max() / 128;
    if (n > most / r || (n + p) > most / r)
        return std::numeric_limits<Bytes>::max();
    return 128 * r * (n + p);
}

// password_hash(password, algo, options): Argon2's memory_cost is in KiB.
ZEND_NAMED_FUNCTION(PasswordHash)
{
    std::optional<Bytes> cost;
    if (ZEND_CALL_NUM_ARGS(execute_data) >= 2 && IsArgon2(ZEND_CALL_ARG(execute_data, 2))) {
        cost = PHP_PASSWORD_ARGON2_MEMORY_COST * kKiB;
        if (ZEND_CALL_NUM_ARGS(execute_data) >= 3) {
            zval* options = ZEND_CALL_ARG(execute_data, 3);
            const HashTable* table = Z_TYPE_P(options) == IS_ARRAY    ? Z_ARRVAL_P(options)
                                     : Z_TYPE_P(options) == IS_OBJECT ? Z_OBJPROP_P(options)
                                                                      : nullptr;
            if (const zval* memory = table ? zend_hash_str_find(table, ZEND_STRL("memory_cost")) : nullptr) {
                const std::optional<Bytes> kib = PositiveNumber(memory);
                cost = kib && *kib <= std::numeric_limits<Bytes>::max() / kKiB ? std::optional(*kib * kKiB) : std::nullopt;
            }
        }
    }
    RunOrRefuse(execute_data, return_value, cost);
}

// password_verify(password, hash), sodium_crypto_pwhash_str_verify(hash, password).
ZEND_NAMED_FUNCTION(PasswordVerify)
{
    RunOrRefuse(execute_data, return_value, Argon2HashCost(StringArgument(execute_data, 2)));
}

ZEND_NAMED_FUNCTION(SodiumStrVerify)
{
    RunOrRefuse(execute_data, return_value, Argon2HashCost(StringArgument(execute_data, 1)));
}

ZEND_NAMED_FUNCTION(ScryptStrVerify)
{
    RunOrRefuse(execute_data, return_value, ScryptHashCost(StringArgument(execute_data, 1)));
}

// The memory limit in bytes: the fifth argument of the key derivations, the
// third of the string forms.
ZEND_NAMED_FUNCTION(MemoryLimitFifth)
{
    RunOrRefuse(execute_data, return_value, Argument(execute_data, 5));
}

ZEND_NAMED_FUNCTION(MemoryLimitThird)
{
    RunOrRefuse(execute_data, return_value, Argument(execute_data, 3));
}

struct Replacement {
    std::string_view name;
    zif_handler handler;
};

constexpr Replacement kReplacements[] = {
    {"password_hash", PasswordHash},
    {"password_verify", PasswordVerify},
    {"sodium_crypto_pwhash", MemoryLimitFifth},
    {"sodium_crypto_pwhash_str", MemoryLimitThird},
    {"sodium_crypto_pwhash_str_verify", SodiumStrVerify},
    {"sodium_crypto_pwhash_scryptsalsa208sha256", MemoryLimitFifth},
    {"sodium_crypto_pwhash_scryptsalsa208sha256_str", MemoryLimitThird},
    {"sodium_crypto_pwhash_scryptsalsa208sha256_str_verify", ScryptStrVerify},
};

}  // namespace

void KeepHashesUnderTheMemoryLimit()
{
    for (const Replacement& replacement : kReplacements)
        ReplaceEngineFunction(replacement.name, replacement.handler);
}
