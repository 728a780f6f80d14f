#pragma once

#include <QByteArray>

#include <cstdint>

// The codec reads GIF data from memory: a whole file is read before it is
// parsed, so every read is a bounds check, never a system call. Reading past
// the end yields nothing (single bytes read as 0).
class GifReadStream {
public:
    explicit GifReadStream(QByteArray bytes)
        : bytes_(std::move(bytes)), data_(reinterpret_cast<const uint8_t *>(bytes_.constData())),
          size_(bytes_.size()) {}
    GifReadStream(const GifReadStream &) = delete;
    GifReadStream &operator=(const GifReadStream &) = delete;

    int64_t Position() const { return pos_; }
    int64_t Size() const { return size_; }
    int64_t Left() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ >= size_; }
    // Clamped to 0..Size().
    void Seek(int64_t position) { pos_ = position < 0 ? 0 : (position > size_ ? size_ : position); }
    void Skip(int64_t count) { Seek(pos_ + count); }
    // Steps back one byte (puts a byte back).
    void Unread() { if (pos_ > 0) --pos_; }

    // Copies up to `count` bytes; answers how many were copied.
    int64_t Read(void *buffer, int64_t count);
    // Exactly `count` bytes or GIFException "Premature end of data".
    void ReadExact(void *buffer, int64_t count);
    // False at the end of the data.
    bool ReadByte(uint8_t &byte)
    {
        if (pos_ >= size_)
            return false;
        byte = data_[pos_++];
        return true;
    }
    // The next byte, 0 at the end of the data.
    uint8_t GetByte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // The bytes from the current position on.
    const uint8_t *Current() const { return data_ + pos_; }

private:
    QByteArray bytes_;
    const uint8_t *data_;
    int64_t size_;
    int64_t pos_ = 0;
};

// Collects written GIF data in memory.
class GifWriteStream {
public:
    void Write(const void *data, int64_t count) { bytes_.append(static_cast<const char *>(data), count); }
    void PutByte(uint8_t byte) { bytes_.append(char(byte)); }
    void PutWord(uint16_t word) { PutByte(uint8_t(word)); PutByte(uint8_t(word >> 8)); }
    int64_t Size() const { return bytes_.size(); }
    const QByteArray &Bytes() const { return bytes_; }
    QByteArray &Bytes() { return bytes_; }

private:
    QByteArray bytes_;
};
