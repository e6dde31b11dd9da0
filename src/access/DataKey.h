#pragma once

#include <QByteArrayView>

// A diary's data key, kept in memory that is locked against swapping and
// wiped when it goes.
class DataKey
{
public:
    static constexpr int Size = 32;

    // A new random key.
    static DataKey random();
    // A key of zero bytes, to be filled through data().
    static DataKey zeroed();

    DataKey(DataKey &&other) noexcept;
    DataKey &operator=(DataKey &&other) noexcept;
    DataKey(const DataKey &) = delete;
    DataKey &operator=(const DataKey &) = delete;
    ~DataKey();

    const unsigned char *bytes() const { return m_bytes; }
    unsigned char *data() { return m_bytes; }

private:
    DataKey();
    unsigned char *m_bytes = nullptr;
};
