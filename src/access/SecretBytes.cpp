#include "access/SecretBytes.h"

#include "access/Sodium.h"

#include <new>
#include <utility>

SecretBytes::SecretBytes(std::size_t size)
{
    // Zero bytes are still given guarded memory, so data() is never null
    // while the holder owns its bytes.
    m_bytes = static_cast<unsigned char *>(Sodium::allocateLocked(size));
    if (!m_bytes)
        throw std::bad_alloc();
    m_size = size;
    wipe();
}

SecretBytes::SecretBytes(SecretBytes &&other) noexcept
    : m_bytes(std::exchange(other.m_bytes, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

SecretBytes &SecretBytes::operator=(SecretBytes &&other) noexcept
{
    if (this != &other) {
        Sodium::freeLocked(m_bytes);
        m_bytes = std::exchange(other.m_bytes, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

SecretBytes::~SecretBytes()
{
    Sodium::freeLocked(m_bytes); // wipes before it gives the memory back
}

void SecretBytes::wipe()
{
    Sodium::wipe(m_bytes, m_size);
}
