// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/TextArena.h"

#include <algorithm>
#include <cstring>

namespace core {

std::size_t TextArena::chunkFor(std::size_t bytes)
{
    std::size_t chunk = kFirstChunk;
    while (chunk < bytes && chunk < kLargestChunk)
        chunk *= 2;
    return chunk;
}

char* TextArena::reserve(std::size_t size)
{
    if (size > kLargestChunk / 4) {
        // A chunk of its own; the open chunk stays open for the texts that follow.
        chunks_.emplace_back(new char[size]);
        reserved_ += size;
        return chunks_.back().get();
    }
    if (size > left_) {
        dead_ += left_;  // the rest of the open chunk stays unused
        const std::size_t chunk = std::max(nextChunk_, chunkFor(size));
        nextChunk_ = std::min(2 * chunk, kLargestChunk);
        chunks_.emplace_back(new char[chunk]);
        reserved_ += chunk;
        free_ = chunks_.back().get();
        left_ = chunk;
    }
    char* at = free_;
    free_ += size;
    left_ -= size;
    return at;
}

char* TextArena::add(std::string_view text)
{
    if (text.empty())
        return nullptr;
    char* at = reserve(text.size());
    std::memcpy(at, text.data(), text.size());
    live_ += text.size();
    return at;
}

} // namespace core
