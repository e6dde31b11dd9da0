#pragma once

#include "access/SecretBytes.h"

#include <QByteArrayView>

// A diary's data key, or a key that wraps one: the kept copy is locked
// against swapping and wiped when its holder goes.
class DataKey
{
public:
    static constexpr int Size = 32;

    // A new random key.
    static DataKey random();
    // A key of zero bytes, to be filled through data().
    static DataKey zeroed();

    const unsigned char *bytes() const { return m_bytes.data(); }
    unsigned char *data() { return m_bytes.data(); }

private:
    DataKey();
    SecretBytes m_bytes;
};
