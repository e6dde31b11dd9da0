/*
 * Makes 32-byte keys, either filled with random bytes or left for the caller to fill.
 */
#include "access/DataKey.h"

#include "access/Sodium.h"

DataKey::DataKey() : m_bytes(Size) {}

DataKey DataKey::random()
{
    DataKey key;
    Sodium::randomBytes({key.data(), std::size_t(Size)});
    return key;
}

DataKey DataKey::zeroed()
{
    return DataKey();
}
