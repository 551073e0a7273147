// Sealing small secrets (server passwords, channel keys) for the store under
// a random per-user key, "secret.key" in the config folder (mode 0600, made
// at first use). A sealed blob is a 4-byte magic with its version, a fresh
// nonce and the authenticated ciphertext. Secrets are never logged.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

std::filesystem::path SecretKeyFile();

// The sealed form of the bytes; nullopt when the key can neither be made nor
// read, so the caller can give up instead of storing the secret plain.
std::optional<std::string> Seal(std::string_view plain);

// The bytes a blob seals; nullopt when it does not open under this user's key
// (damaged, foreign, or no key).
std::optional<std::string> Unseal(std::string_view blob);
