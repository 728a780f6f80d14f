/*
 * Copies bytes out of the in-memory GIF data. Read clamps the count to the bytes left, and
 * ReadExact raises PrematureEnd on any short read.
 */
#include "gif/GifStream.h"

#include "gif/GifException.h"

#include <cstring>

int64_t GifReadStream::Read(void *buffer, int64_t count)
{
    const int64_t n = count <= 0 ? 0 : (count < Left() ? count : Left());
    if (n > 0)
        std::memcpy(buffer, data_ + pos_, size_t(n));
    pos_ += n;
    return n;
}

void GifReadStream::ReadExact(void *buffer, int64_t count)
{
    if (Read(buffer, count) != count)
        RaiseGifError(GifMsg::PrematureEnd);
}
