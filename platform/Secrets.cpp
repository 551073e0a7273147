#include "platform/Secrets.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

namespace {

constexpr unsigned char kMagic[4] = {'V', 'L', 'K', 1};  // the last byte is the version
constexpr std::size_t kHeaderSize = sizeof kMagic + crypto_secretbox_NONCEBYTES;

// The key bytes, wiped when they go out of scope.
struct SecretKey {
    unsigned char bytes[crypto_secretbox_KEYBYTES];
    ~SecretKey() { sodium_memzero(bytes, sizeof bytes); }
};

enum class KeyRead { Read, Absent, Unusable };

KeyRead ReadKey(const std::filesystem::path& file, SecretKey& key)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? KeyRead::Absent : KeyRead::Unusable;
    // One byte more than a key, to tell a longer file.
    unsigned char buffer[sizeof key.bytes + 1];
    std::size_t got = 0;
    while (got < sizeof buffer) {
        const ssize_t n = read(fd, buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    const bool whole = got == sizeof key.bytes;
    if (whole)
        std::memcpy(key.bytes, buffer, sizeof key.bytes);
    sodium_memzero(buffer, sizeof buffer);
    return whole ? KeyRead::Read : KeyRead::Unusable;
}

// The user's key; made when absent and `create` is set. A key file that
// exists but cannot be used is never replaced: that would orphan every
// secret sealed under it.
bool LoadKey(bool create, SecretKey& key)
{
    if (sodium_init() < 0)
        return false;
    const std::filesystem::path file = SecretKeyFile();
    const KeyRead read = ReadKey(file, key);
    if (read != KeyRead::Absent || !create)
        return read == KeyRead::Read;
    if (!EnsureFolder(file.parent_path()))
        return false;
    randombytes_buf(key.bytes, sizeof key.bytes);
    const std::string_view content(reinterpret_cast<const char*>(key.bytes), sizeof key.bytes);
    if (CreateFileExclusively(file, content, 0600))
        return true;
    // Another instance made it first: use that one.
    return errno == EEXIST && ReadKey(file, key) == KeyRead::Read;
}

}  // namespace

std::filesystem::path SecretKeyFile()
{
    return ConfigFolder() / "secret.key";
}

std::optional<std::string> Seal(std::string_view plain)
{
    SecretKey key;
    if (!LoadKey(true, key))
        return std::nullopt;
    std::string blob(kHeaderSize + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(blob.data());
    std::memcpy(out, kMagic, sizeof kMagic);
    unsigned char* nonce = out + sizeof kMagic;
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + kHeaderSize, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          nonce, key.bytes);
    return blob;
}

std::optional<std::string> Unseal(std::string_view blob)
{
    if (blob.size() < kHeaderSize + crypto_secretbox_MACBYTES || std::memcmp(blob.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    SecretKey key;
    if (!LoadKey(false, key))
        return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(blob.data());
    std::string plain(blob.size() - kHeaderSize - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), in + kHeaderSize,
                                   blob.size() - kHeaderSize, in + sizeof kMagic, key.bytes)
        != 0)
        return std::nullopt;
    return plain;
}
