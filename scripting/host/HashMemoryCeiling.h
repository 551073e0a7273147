// The password hashes that take their memory outside the engine's
// allocator, where memory_limit does not reach: password_hash with Argon2
// (its memory_cost), password_verify of an Argon2 hash, and the
// sodium_crypto_pwhash family (their memory limit, or what their hash
// names). A memory cost above what memory_limit leaves is refused with a
// warning and false, before anything is allocated; a cost within it (the
// defaults under the 128M limit) runs as the engine's function does.
#pragma once

// After the engine's start-up.
void KeepHashesUnderTheMemoryLimit();
