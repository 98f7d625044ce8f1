// SHA-256 as FIPS 180-4 defines it; see sha256.h.
#include "shell/sha256.h"

#include <algorithm>
#include <cassert>
#include <cstring>

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes.
static const uint32_t RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// bits is between 2 and 25 in every call here; 0 would shift by 32, which C++ leaves undefined.
static uint32_t RotateRight(uint32_t value, int bits) {
    return (value >> bits) | (value << (32 - bits));
}

// Mixes one 64-byte block into the state.
static void HashBlock(uint32_t state[8], const uint8_t block[64]) {
    // The message schedule: 16 big-endian words, then 48 more mixed from
    // them (sigma0 and sigma1 of FIPS 180-4, 4.1.2).
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        // Each word is read big-endian, first byte most significant, whatever the machine's byte
        // order is.
        w[i] = static_cast<uint32_t>(block[4 * i]) << 24 |
               static_cast<uint32_t>(block[4 * i + 1]) << 16 |
               static_cast<uint32_t>(block[4 * i + 2]) << 8 |
               static_cast<uint32_t>(block[4 * i + 3]);
    }
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 =
            RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 =
            RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        // Unsigned sums wrap modulo 2^32, as the digest requires.
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        // Sigma1, Ch, Sigma0 and Maj of FIPS 180-4, 4.1.2.
        const uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
        // For each bit, this takes f's bit where e's bit is 1 and g's bit where it is 0.
        const uint32_t choose = (e & f) ^ (~e & g);
        const uint32_t t1 = h + s1 + choose + RoundConstants[i] + w[i];
        const uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
        // Each bit is the one that at least two of a, b and c share.
        const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t t2 = s0 + majority;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The block's result is added to the state word by word, modulo 2^32, so every block depends
    // on all the blocks before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

void StartSha256(Sha256* hash) {
    // The first 32 bits of the fractional parts of the square roots of the
    // first 8 primes.
    static const uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // The block buffer is not cleared; bytes are written into it before any of them are hashed.
    std::memcpy(hash->state, initial, sizeof initial);
    hash->length = 0;
    hash->finished = false;
}

void AddSha256(Sha256* hash, const void* bytes, size_t size) {
    assert(!hash->finished);
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        // used counts the bytes already in the block. A partial block waits for more input, so 100
        // bytes fed to an empty digest hash one block and leave 36 bytes waiting.
        const size_t used = static_cast<size_t>(hash->length % 64);
        const size_t take = std::min(size, 64 - used);
        std::memcpy(hash->block + used, in, take);
        hash->length += take;
        in += take;
        size -= take;
        // The block is hashed only when it fills, so every hashed block holds 64 bytes of input or
        // padding.
        if (used + take == 64) {
            HashBlock(hash->state, hash->block);
        }
    }
}

std::string FinishSha256(Sha256* hash) {
    assert(!hash->finished);
    // Padding: a 1 bit, zeros up to 56 bytes into a block, then the length
    // in bits as a big-endian 64-bit number.
    const uint64_t bits = hash->length * 8;
    const uint8_t one = 0x80;
    AddSha256(hash, &one, 1);
    const uint8_t zero = 0;
    // For 3 bytes, the 0x80 makes 4 and 52 zeros reach 56; the 8 length bytes then fill the block
    // and hash it. When 57 to 63 bytes stand after the 0x80, the zeros run on into a second block.
    while (hash->length % 64 != 56) {
        AddSha256(hash, &zero, 1);
    }
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) {
        // The most significant byte comes first.
        length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    }
    AddSha256(hash, length, 8);
    // From here on, AddSha256 and FinishSha256 assert on this record until StartSha256 runs again.
    hash->finished = true;
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint32_t word : hash->state) {
        // Eight digits per word, most significant nibble first; 8 words give the 64 digits.
        for (int shift = 28; shift >= 0; shift -= 4) {
            text += digits[(word >> shift) & 15];
        }
    }
    return text;
}

std::string HashText(const std::string& text) {
    Sha256 hash;
    StartSha256(&hash);
    AddSha256(&hash, text.data(), text.size());
    return FinishSha256(&hash);
}
