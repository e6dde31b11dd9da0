#pragma once

// Records the file operations of the program with their bytes, passing them
// on to the system's, and rebuilds from any prefix of them every state a
// power cut could leave on the disk: whatever was synced stays; each write
// not yet synced is missing, whole, or torn at a 512-byte boundary (its
// first part written, or, for a write over existing bytes, its last); each
// change of a name not yet synced with its folder happened or not. A file
// grows only as far as its data reached the disk, as on the file systems
// that order data before sizes (ext4's default). A rename over an existing
// file is atomic: until the folder is synced, the name holds the old file or
// the new one, whole. A file still open when another takes its name keeps
// its writes under the name followed by ReplacedMark: they reach the name
// only while the rename is not on the disk.
//
// A recorder records only while a standins::FileOpsStandIn holds it, so that
// a check that fails on the way ends the recording with its scope.

#include "platform/FileOps.h"
#include "support/StandIns.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>

namespace crashlog {

// Follows a name in the log for the file another one took the place of.
inline const QString ReplacedMark = QStringLiteral(" (replaced)");

struct Op
{
    // Lock and Rename change nothing on the disk that a crash could undo in
    // part: a lock goes with the process, and a rename is replayed as the
    // two names it changes would be. They are logged for the order of
    // operations; Close only ever fails.
    enum Kind { Create, Write, SyncFile, SyncFolder, Remove, Message, Lock, Unlock, Rename, RenameOver, Close } kind;
    QString name; // the file's name in the folder; the name replaced, for RenameOver
    qint64 offset = 0;
    QByteArray bytes;
    qint64 sizeBefore = 0; // of the file written to
    QString from;          // the name that takes its place, for RenameOver

    // An operation that carries no bytes.
    static Op event(Kind kind, const QString &name = {})
    {
        Op op;
        op.kind = kind;
        op.name = name;
        return op;
    }
};

class Recorder final : public FileOps::Forwarding
{
public:
    explicit Recorder(const QString &folder) : m_folder(QDir(folder).canonicalPath()) {}

    QList<Op> log;
    // Marks the instant a save was reported done.
    void message() { log.append(Op::event(Op::Message)); }

    // Makes one kind of operation fail, for a file of that name (any name
    // when empty).
    Op::Kind failing = Op::Message;
    QString failingName;
    // Makes every close fail (of a file of failingName, when given).
    bool failClose = false;
    // Called before each operation is carried out, with the operations
    // logged so far: a test may act there as another process would.
    std::function<void(const Op &next)> before;

    FileOps::Handle open(const QString &path, FileOps::Open how, FileOps::Links links) override
    {
        const bool existed = QFileInfo::exists(path);
        const FileOps::Handle handle = real().open(path, how, links);
        if (handle >= 0) {
            m_names.insert(handle, nameOf(path));
            if (!existed)
                log.append(Op::event(Op::Create, nameOf(path)));
        }
        return handle;
    }
    bool writeAt(FileOps::Handle file, qint64 offset, QByteArrayView bytes) override
    {
        if (fails(Op::Write, m_names.value(file)))
            return false;
        append(Op{Op::Write, m_names.value(file), offset, bytes.toByteArray(), real().size(file), {}});
        return real().writeAt(file, offset, bytes);
    }
    // Only a failed save cuts a file: not one of the operations replayed.
    bool truncate(FileOps::Handle file, qint64 size) override { return real().truncate(file, size); }
    bool syncFile(FileOps::Handle file) override
    {
        if (fails(Op::SyncFile, m_names.value(file)))
            return false;
        append(Op::event(Op::SyncFile, m_names.value(file)));
        return real().syncFile(file);
    }
    bool close(FileOps::Handle file) override
    {
        const bool closed = real().close(file);
        const QString name = m_names.take(file);
        if (m_locked.remove(file)) // the lock goes with the opening
            log.append(Op::event(Op::Unlock, name));
        if (failClose && (failingName.isEmpty() || failingName == name)) {
            m_error = QStringLiteral("chiusura non riuscita");
            return false;
        }
        return closed;
    }
    bool syncFolderOf(const QString &path) override
    {
        if (fails(Op::SyncFolder, nameOf(path)))
            return false;
        append(Op::event(Op::SyncFolder));
        return real().syncFolderOf(path);
    }
    bool remove(const QString &path) override
    {
        if (fails(Op::Remove, nameOf(path)))
            return false;
        if (before)
            before(Op::event(Op::Remove, nameOf(path)));
        const bool removed = real().remove(path);
        if (removed)
            log.append(Op::event(Op::Remove, nameOf(path)));
        return removed;
    }
    bool rename(const QString &from, const QString &to) override
    {
        if (fails(Op::Rename, nameOf(from)))
            return false;
        const bool renamed = real().rename(from, to);
        if (renamed) {
            // Replayed as a new file holding the old one's bytes, then the
            // old name's removal.
            QFile moved(to);
            moved.open(QIODevice::ReadOnly);
            Op create = Op::event(Op::Create, nameOf(to));
            log.append(create);
            log.append(Op{Op::Write, nameOf(to), 0, moved.readAll(), 0, {}});
            log.append(Op::event(Op::SyncFile, nameOf(to)));
            log.append(Op::event(Op::Remove, nameOf(from)));
        }
        return renamed;
    }
    bool renameOver(const QString &from, const QString &to) override
    {
        if (fails(Op::RenameOver, nameOf(from)))
            return false;
        Op op = Op::event(Op::RenameOver, nameOf(to));
        op.from = nameOf(from);
        if (before)
            before(op);
        const bool renamed = real().renameOver(from, to);
        if (renamed) {
            log.append(op);
            for (QString &name : m_names) {
                if (name == op.name)
                    name = op.name + ReplacedMark;
                else if (name == op.from)
                    name = op.name;
            }
        }
        return renamed;
    }
    bool hardLink(const QString &from, const QString &to) override
    {
        const bool linked = real().hardLink(from, to);
        if (linked) {
            // Replayed as a new name for bytes already on the disk.
            QFile shared(to);
            shared.open(QIODevice::ReadOnly);
            log.append(Op::event(Op::Create, nameOf(to)));
            log.append(Op{Op::Write, nameOf(to), 0, shared.readAll(), 0, {}});
            log.append(Op::event(Op::SyncFile, nameOf(to)));
        }
        return linked;
    }
    // A file written whole outside the seam by the safe-file module, which
    // returns only once the file and its folder are on the disk: logged as
    // such, at the instant the test calls this.
    void recordDurableFile(const QString &path)
    {
        QFile written(path);
        if (!written.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        log.append(Op::event(Op::Create, nameOf(path)));
        log.append(Op{Op::Write, nameOf(path), 0, written.readAll(), 0, {}});
        log.append(Op::event(Op::SyncFile, nameOf(path)));
        log.append(Op::event(Op::SyncFolder));
    }
    FileOps::LockResult lock(FileOps::Handle file, FileOps::Lock how) override
    {
        const FileOps::LockResult result = real().lock(file, how);
        if (result == FileOps::LockResult::Taken && how == FileOps::Lock::Unlocked)
            m_locked.remove(file);
        else if (result == FileOps::LockResult::Taken)
            m_locked.insert(file);
        if (result == FileOps::LockResult::Taken)
            append(Op{how == FileOps::Lock::Unlocked ? Op::Unlock : Op::Lock,
                      m_names.value(file),
                      how == FileOps::Lock::Exclusive ? 1 : 0,
                      {},
                      0,
                      {}});
        return result;
    }
    QString errorString() const override { return m_error.isEmpty() ? real().errorString() : m_error; }

private:
    static FileOps::Operations &real() { return FileOps::system(); }
    void append(const Op &op)
    {
        if (before)
            before(op);
        log.append(op);
    }
    // A file below the folder goes by its path from there, so that files of
    // the same name in two folders stay apart.
    QString nameOf(const QString &path) const
    {
        const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        if (absolute.startsWith(m_folder + u'/'))
            return absolute.mid(m_folder.size() + 1);
        return QFileInfo(path).fileName();
    }
    bool fails(Op::Kind kind, const QString &name)
    {
        if (failing != kind || (!failingName.isEmpty() && failingName != name))
            return false;
        m_error = QStringLiteral("operazione non riuscita");
        return true;
    }

    QString m_folder;
    QHash<FileOps::Handle, QString> m_names;
    QSet<FileOps::Handle> m_locked;
    QString m_error;
};

// The files of a folder: name → bytes.
using Files = QMap<QString, QByteArray>;

inline Files readFolder(const QString &folder)
{
    Files files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}

inline void writeFolder(const QString &folder, const Files &files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(QDir(folder).filePath(it.key()));
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
}

inline void patch(QByteArray &data, qint64 offset, QByteArrayView bytes)
{
    if (data.size() < offset + bytes.size())
        data.resize(offset + bytes.size(), '\0');
    std::copy(bytes.begin(), bytes.end(), data.begin() + offset);
}

// The ways one unsynced write can have reached the disk: not at all, whole,
// or split at each 512-byte boundary it crosses, its first part alone or,
// over existing bytes, its last part alone.
inline QList<QList<std::pair<qint64, QByteArray>>> outcomesOf(const Op &write)
{
    QList<QList<std::pair<qint64, QByteArray>>> outcomes = {{}, {{write.offset, write.bytes}}};
    const qint64 end = write.offset + write.bytes.size();
    for (qint64 cut = (write.offset / 512 + 1) * 512; cut < end; cut += 512) {
        const qsizetype split = qsizetype(cut - write.offset);
        outcomes.append({{write.offset, write.bytes.first(split)}});
        if (end <= write.sizeBefore)
            outcomes.append({{cut, write.bytes.sliced(split)}});
    }
    return outcomes;
}

// Calls `check` with every folder state a crash after the first `prefix`
// operations of `log` can leave, starting from `original`.
inline void forEachCrashState(const Files &original, const QList<Op> &log, qsizetype prefix,
                              const std::function<void(const Files &)> &check)
{
    struct State
    {
        bool durableName = false; // the name, as of the last folder sync
        bool liveName = false;
        QByteArray durableData;
        QList<Op> pendingWrites;
    };
    QMap<QString, State> files;
    for (auto it = original.cbegin(); it != original.cend(); ++it)
        files[it.key()] = {true, true, it.value(), {}};
    // A change of names not yet synced with its folder: a name created or
    // removed, or a name that another file took the place of.
    struct NameChange
    {
        QString name;
        bool created = false;
        QString from;       // for a rename over `name`
        QByteArray content; // what `from` held on the disk, for a rename
    };
    // The file a rename replaced, should the rename not reach the disk.
    const auto replacedOf = [](const QString &name) { return name + ReplacedMark; };
    QList<NameChange> pendingNames;
    for (qsizetype i = 0; i < prefix; ++i) {
        const Op &op = log[i];
        State &file = files[op.name];
        switch (op.kind) {
        case Op::Create:
            file.liveName = true;
            file.durableData.clear(); // a new file holds nothing until synced
            file.pendingWrites.clear();
            pendingNames.append({op.name, true, {}, {}});
            break;
        case Op::Remove:
            file.liveName = false;
            pendingNames.append({op.name, false, {}, {}});
            break;
        case Op::RenameOver: {
            // The rename is replayed with what the moved file holds on the
            // disk: a file is synced before it takes another's place.
            State &moved = files[op.from];
            if (!moved.pendingWrites.isEmpty())
                qFatal("%s takes the place of %s with unsynced writes", qPrintable(op.from), qPrintable(op.name));
            State &replaced = files[replacedOf(op.name)];
            replaced = files[op.name];
            replaced.durableName = replaced.liveName = false;
            files[op.name].pendingWrites.clear();
            pendingNames.append({op.name, true, op.from, files[op.from].durableData});
            file.liveName = true;
            moved.liveName = false;
            break;
        }
        case Op::Write:
            file.pendingWrites.append(op);
            break;
        case Op::SyncFile:
            for (const Op &write : std::as_const(file.pendingWrites))
                patch(file.durableData, write.offset, write.bytes);
            file.pendingWrites.clear();
            break;
        case Op::SyncFolder:
            for (const NameChange &change : std::as_const(pendingNames)) {
                if (!change.from.isEmpty())
                    files[change.name].durableData = change.content;
            }
            for (State &each : files)
                each.durableName = each.liveName;
            pendingNames.clear();
            break;
        case Op::Message:
        case Op::Lock:
        case Op::Unlock:
        case Op::Rename:
        case Op::Close:
            break;
        }
    }
    files.remove(QString()); // the entry the folder syncs and messages touched

    // Every choice: how many of the pending name changes happened (in their
    // order), then one outcome for each pending write.
    QList<QString> writeOwners;
    QList<QList<QList<std::pair<qint64, QByteArray>>>> outcomes;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        for (const Op &write : it->pendingWrites) {
            writeOwners.append(it.key());
            outcomes.append(outcomesOf(write));
        }
    }

    for (qsizetype names = 0; names <= pendingNames.size(); ++names) {
        QList<qsizetype> pick(outcomes.size(), 0);
        while (true) {
            Files state;
            QMap<QString, bool> exists;
            QMap<QString, QByteArray> content;
            for (auto it = files.cbegin(); it != files.cend(); ++it) {
                exists[it.key()] = it->durableName;
                content[it.key()] = it->durableData;
            }
            // A rename that did not reach the disk leaves the name to the
            // file it replaced, with what was written to that file since.
            QMap<QString, QString> owners;
            for (qsizetype n = names; n < pendingNames.size(); ++n) {
                const NameChange &change = pendingNames[n];
                if (!change.from.isEmpty() && files.contains(replacedOf(change.name))) {
                    content[change.name] = files[replacedOf(change.name)].durableData;
                    owners[replacedOf(change.name)] = change.name;
                }
            }
            for (qsizetype n = 0; n < names; ++n) {
                const NameChange &change = pendingNames[n];
                exists[change.name] = change.created;
                if (!change.from.isEmpty()) {
                    exists[change.from] = false;
                    content[change.name] = change.content;
                }
            }
            for (auto it = files.cbegin(); it != files.cend(); ++it) {
                if (exists[it.key()])
                    state.insert(it.key(), content[it.key()]);
            }
            for (qsizetype w = 0; w < outcomes.size(); ++w) {
                const QString owner = owners.value(writeOwners[w], writeOwners[w]);
                if (!state.contains(owner) || (owner != writeOwners[w] && !exists[owner]))
                    continue;
                for (const auto &[offset, bytes] : outcomes[w][pick[w]])
                    patch(state[owner], offset, bytes);
            }
            check(state);
            qsizetype w = 0;
            while (w < pick.size() && ++pick[w] == outcomes[w].size())
                pick[w++] = 0;
            if (w == pick.size())
                break;
        }
    }
}

} // namespace crashlog
