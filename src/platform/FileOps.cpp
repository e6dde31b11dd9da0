#include "platform/FileOps.h"

#include "platform/SafeFile.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <memory>

namespace FileOps {

namespace {

// The system's operations on QFile, which reads and writes the same on every
// system; the handles number the open files.
class SystemOperations final : public Operations
{
public:
    ~SystemOperations() override { qDeleteAll(m_files); }

    Handle open(const QString &path, Open how) override
    {
        auto file = std::make_unique<QFile>(path);
        QIODevice::OpenMode mode = QIODevice::ReadWrite | QIODevice::Unbuffered;
        if (how == Open::CreateNew)
            mode |= QIODevice::NewOnly;
        if (!file->open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            setError(file->errorString());
            return -1;
        }
        const QMutexLocker lock(&m_mutex);
        const Handle handle = m_next++;
        m_files.insert(handle, file.release());
        return handle;
    }

    qint64 size(Handle handle) override
    {
        QFile *file = find(handle);
        return file ? file->size() : -1;
    }

    qint64 readAt(Handle handle, qint64 offset, char *data, qint64 size) override
    {
        QFile *file = find(handle);
        if (!file)
            return -1;
        if (!file->seek(offset))
            return fail(*file), -1;
        qint64 got = 0;
        while (got < size) {
            const qint64 n = file->read(data + got, size - got);
            if (n < 0)
                return fail(*file), -1;
            if (n == 0)
                break;
            got += n;
        }
        return got;
    }

    bool writeAt(Handle handle, qint64 offset, QByteArrayView bytes) override
    {
        QFile *file = find(handle);
        if (!file)
            return false;
        if (!file->seek(offset) || file->write(bytes.data(), bytes.size()) != bytes.size())
            return fail(*file);
        return true;
    }

    bool truncate(Handle handle, qint64 size) override
    {
        QFile *file = find(handle);
        if (!file)
            return false;
        return file->resize(size) || fail(*file);
    }

    bool syncFile(Handle handle) override
    {
        QFile *file = find(handle);
        if (!file)
            return false;
        const QString reason = SafeFile::syncFile(*file);
        if (!reason.isEmpty())
            return setError(reason);
        return true;
    }

    bool close(Handle handle) override
    {
        std::unique_ptr<QFile> file;
        {
            const QMutexLocker lock(&m_mutex);
            file.reset(m_files.take(handle));
        }
        if (!file)
            return setError(QStringLiteral("File non aperto"));
        file->close();
        if (file->error() != QFileDevice::NoError)
            return fail(*file);
        return true;
    }

    bool syncFolderOf(const QString &path) override
    {
        const QString reason = SafeFile::syncFolderOf(path);
        return reason.isEmpty() || setError(reason);
    }

    bool remove(const QString &path) override
    {
        QFile file(path);
        return file.remove() || fail(file);
    }

    QString errorString() const override
    {
        const QMutexLocker lock(&m_mutex);
        return m_error;
    }

private:
    QFile *find(Handle handle)
    {
        const QMutexLocker lock(&m_mutex);
        QFile *file = m_files.value(handle);
        if (!file)
            m_error = QStringLiteral("File non aperto");
        return file;
    }
    bool fail(const QFile &file) { return setError(file.errorString()); }
    bool setError(const QString &reason)
    {
        const QMutexLocker lock(&m_mutex);
        m_error = reason;
        return false;
    }

    mutable QMutex m_mutex;
    QHash<Handle, QFile *> m_files;
    Handle m_next = 0;
    QString m_error;
};

Operations *inForce = nullptr;

} // namespace

Operations &system()
{
    static SystemOperations operations;
    return operations;
}

Operations &current()
{
    return inForce ? *inForce : system();
}

void setForTesting(Operations *operations)
{
    inForce = operations;
}

} // namespace FileOps
