// SHA-256 (FIPS 180-4) over bytes in memory, for the digests a recording
// carries of the data that made it.
//
// The Sha256 record is the running state of one digest: feed it bytes in
// pieces of any size, then finish it once. Nothing else is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Sha256 {
    uint32_t state[8];
    uint8_t block[64];     // the bytes of the block being filled
    uint64_t length = 0;   // bytes fed so far
    bool finished = false; // FinishSha256 has run
};

// Starts a new digest.
void StartSha256(Sha256* hash);

// Feeds size bytes (caller's memory) to an unfinished digest.
void AddSha256(Sha256* hash, const void* bytes, size_t size);

// Ends the digest and returns it as 64 lower-case hexadecimal digits.
std::string FinishSha256(Sha256* hash);

// The digest of text's bytes, in hexadecimal.
std::string HashText(const std::string& text);
