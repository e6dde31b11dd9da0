#pragma once

// Bytes that must not outlive their use: a key, a password, a text while it
// is sealed or opened. They lie in memory locked against swapping (so they
// never reach a swap file), guarded against overruns, and are wiped when
// their one owner goes. Moving hands them over; nothing copies them.

#include <QByteArrayView>

#include <cstddef>

class SecretBytes
{
public:
    // `size` zero bytes; throws std::bad_alloc when locked memory is refused
    // (the system limits how much a process may lock), IoError when the
    // cryptographic library cannot start.
    explicit SecretBytes(std::size_t size);
    SecretBytes(SecretBytes &&other) noexcept;
    SecretBytes &operator=(SecretBytes &&other) noexcept;
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    ~SecretBytes();

    unsigned char *data() { return m_bytes; }
    const unsigned char *data() const { return m_bytes; }
    std::size_t size() const { return m_size; }
    QByteArrayView view() const { return QByteArrayView(m_bytes, qsizetype(m_size)); }
    // Zero bytes again, before the buffer is used once more.
    void wipe();

private:
    unsigned char *m_bytes = nullptr;
    std::size_t m_size = 0;
};
