#pragma once

// A buffer that takes only a given number of bytes and then refuses every
// write, the way a device that fills up or goes away mid-write behaves. It
// keeps what it took, so a test can see how far a writer got.

#include <QBuffer>

#include <algorithm>

class FailDevice : public QBuffer
{
public:
    explicit FailDevice(qint64 failAfter, QObject *parent = nullptr) : QBuffer(parent), m_failAfter(failAfter) {}

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        const qint64 room = m_failAfter - size();
        if (room <= 0) {
            setErrorString(QStringLiteral("Dispositivo pieno"));
            return -1;
        }
        return QBuffer::writeData(data, std::min(len, room));
    }

private:
    qint64 m_failAfter;
};
