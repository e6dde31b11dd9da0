#include "access/DataKey.h"

#include <sodium.h>

#include <cstring>
#include <new>
#include <utility>

DataKey::DataKey()
{
    if (sodium_init() < 0)
        throw std::bad_alloc();
    m_bytes = static_cast<unsigned char *>(sodium_malloc(Size));
    if (!m_bytes)
        throw std::bad_alloc();
}

DataKey DataKey::random()
{
    DataKey key;
    randombytes_buf(key.m_bytes, Size);
    return key;
}

DataKey DataKey::zeroed()
{
    DataKey key;
    sodium_memzero(key.m_bytes, Size);
    return key;
}

DataKey::DataKey(DataKey &&other) noexcept : m_bytes(std::exchange(other.m_bytes, nullptr)) {}

DataKey &DataKey::operator=(DataKey &&other) noexcept
{
    if (this != &other) {
        sodium_free(m_bytes);
        m_bytes = std::exchange(other.m_bytes, nullptr);
    }
    return *this;
}

DataKey::~DataKey()
{
    sodium_free(m_bytes); // wipes the key before it gives the memory back
}
