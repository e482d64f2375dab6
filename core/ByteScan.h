// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts scanned eight bytes at a time for the few bytes that need care, with the usual word
// tests: a byte below n sets the high bit of its place in (x - n * ones) & ~x. They tell only
// whether a word holds such a byte; the byte itself is then found one at a time.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) && defined(__GNUC__)
#include <emmintrin.h>
#endif

namespace core::bytescan {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
inline std::uint64_t bytesBelow(std::uint64_t x, std::uint64_t n) { return (x - kOnes * n) & ~x & kHighBits; }
inline std::uint64_t bytesEqual(std::uint64_t x, std::uint64_t v) { return bytesBelow(x ^ (kOnes * v), 1); }
inline std::uint64_t wordAt(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

#if defined(__SSE2__) && defined(__GNUC__)
#define KIT_SCAN_16 1
// Where the compiler targets SSE2 (every x86-64 processor), sixteen bytes at a step: moves i
// over text until hits(w) marks a byte of the sixteen at i (true: i is then that byte's place),
// or fewer than sixteen bytes are left (false).
template <typename Hits>
bool findIn16(std::string_view text, std::size_t& i, Hits&& hits)
{
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        if (const int mask = _mm_movemask_epi8(hits(w))) {
            i += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
            return true;
        }
    }
    return false;
}
#endif

// The end of the run from i on in which no byte is one of Stops.
template <char... Stops>
std::size_t runWithout(std::string_view text, std::size_t i)
{
#ifdef KIT_SCAN_16
    const auto stops = [](__m128i w) {
        __m128i hit = _mm_setzero_si128();
        ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(w, _mm_set1_epi8(Stops)))), ...);
        return hit;
    };
    if (findIn16(text, i, stops))
        return i;
#endif
    while (i + 8 <= text.size()) {
        const std::uint64_t w = wordAt(text.data() + i);
        if ((bytesEqual(w, static_cast<unsigned char>(Stops)) | ...))
            break;
        i += 8;
    }
    while (i < text.size() && ((text[i] != Stops) && ...))
        ++i;
    return i;
}

// How often the byte c occurs in text.
inline std::size_t countOf(std::string_view text, char c)
{
    std::size_t count = 0;
    std::size_t i = 0;
#ifdef KIT_SCAN_16
    // Each match subtracts -1 from its lane's byte; before a byte can overflow (255 steps),
    // the lanes are summed.
    const __m128i wanted = _mm_set1_epi8(c);
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= text.size()) {
        __m128i lanes = zero;
        for (int step = 0; step < 255 && i + 16 <= text.size(); ++step, i += 16) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(w, wanted));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);  // two sums of eight bytes each
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) + static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    for (; i < text.size(); ++i)
        count += text[i] == c ? 1 : 0;
    return count;
}

// A hash of text for the kit's own tables, eight bytes a step: a few instructions a word where
// std::hash takes about twice as many, and the texts of a catalog are hashed twice each.
inline std::uint64_t textHash(std::string_view text)
{
    constexpr std::uint64_t kMix = 0xBF58476D1CE4E5B9ULL;
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ text.size();
    const char* p = text.data();
    std::size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
        h = (h ^ wordAt(p)) * kMix;
        h ^= h >> 31;
    }
    if (n > 0) {
        // The last eight bytes, some hashed already; a shorter text byte by byte.
        std::uint64_t last = 0;
        if (text.size() >= 8)
            last = wordAt(text.data() + text.size() - 8);
        else
            for (std::size_t k = 0; k < n; ++k)
                last |= std::uint64_t(static_cast<unsigned char>(p[k])) << (8 * k);
        h = (h ^ last) * kMix;
        h ^= h >> 31;
    }
    h *= 0x94D049BB133111EBULL;
    return h ^ (h >> 32);
}

} // namespace core::bytescan
