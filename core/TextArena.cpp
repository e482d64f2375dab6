// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/TextArena.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace core {

std::size_t TextArena::chunkFor(std::size_t bytes)
{
    // Doubles up to the cap: 300 bytes give 512, and anything above 32768 gives kLargestChunk,
    // even when bytes is larger.
    std::size_t chunk = kFirstChunk;
    while (chunk < bytes && chunk < kLargestChunk)
        chunk *= 2;
    return chunk;
}

char* TextArena::reserve(std::size_t size)
{
    if (size > kLargestChunk / 4) {
        // A chunk of its own; the open chunk stays open for the texts that follow.
        reserved_ += size;
        return newChunk(size);
    }
    if (size > left_) {
        dead_ += left_;  // the rest of the open chunk stays unused
        // Always enough for size, which is at most a quarter of kLargestChunk here. A first text
        // of 300 bytes opens a chunk of 512 and sets nextChunk_ to 1024.
        const std::size_t chunk = std::max(nextChunk_, chunkFor(size));
        nextChunk_ = std::min(2 * chunk, kLargestChunk);
        reserved_ += chunk;
        free_ = newChunk(chunk);
        left_ = chunk;
    }
    char* at = free_;
    free_ += size;
    left_ -= size;
    return at;
}

char* TextArena::newChunk(std::size_t size)
{
    // The new header links to the previous newest chunk, so release() reaches every chunk from
    // chunks_. free_ is left to the caller.
    chunks_ = new (::operator new(sizeof(Chunk) + size)) Chunk{chunks_};
    return chunks_->bytes();
}

void TextArena::release() noexcept
{
    while (chunks_) {
        // Read before the header is destroyed and its memory freed.
        Chunk* next = chunks_->next;
        chunks_->~Chunk();
        ::operator delete(chunks_);
        chunks_ = next;
    }
}

// Overwrites chunks_ without freeing it, so this arena must own no chunks at the call. other is
// left empty and usable.
void TextArena::take(TextArena& other) noexcept
{
    chunks_ = std::exchange(other.chunks_, nullptr);
    free_ = std::exchange(other.free_, nullptr);
    left_ = std::exchange(other.left_, 0);
    nextChunk_ = std::exchange(other.nextChunk_, kFirstChunk);
    live_ = std::exchange(other.live_, 0);
    dead_ = std::exchange(other.dead_, 0);
    reserved_ = std::exchange(other.reserved_, 0);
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
