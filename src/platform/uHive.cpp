/*
 * Keeps a registry-like tree of keys and typed values in an SQLite file. Table keys holds each key
 * with its parent and a case-folded name, and table vals holds the values of each key. THive
 * forwards to Impl, which owns the connection and a Closed, Ready or Broken state. Reads go
 * through Readable, which reopens a closed file without creating it. Writes go through Writable,
 * which creates the file, or moves an unusable one aside and starts afresh. Key handles carry a
 * generation that changes whenever the file is replaced, so handles from the old file are refused;
 * the root handle uses generation 0 and stays valid.
 */
#include "uHive.h"

#include "uFolders.h"
#include "uPlatformLog.h"
#include "uSqlite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>

namespace {

// The root row with this id is inserted by Open and is never deleted.
constexpr int64_t kRootId = 1;

// The folded form goes into lname, which is UNIQUE per parent or key, so names differing only in
// case are the same entry while name keeps the original spelling.
QString FoldName(const QString& name) { return name.toCaseFolded(); }

// Leading, trailing and doubled backslashes produce no parts, so an empty path walks nowhere and
// resolves to the parent itself.
QStringList SplitPath(const QString& path) { return path.split(u'\\', Qt::SkipEmptyParts); }

bool IsDamage(int rc)
{
    // Open enables extended result codes, which keep the primary code in the low byte; masking
    // lets extended corruption codes count as damage.
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace

struct THive::Impl {
    enum class State { Closed, Ready, Broken };

    QString fileName;
    TSqlConnection db;
    State state = State::Closed;
    // Incremented by KeepAside whenever a new file takes over the path; handles must match it.
    uint64_t generation = 1;
    // Device and inode of the file as last seen, compared by Replaced and KeepAside to notice that
    // another connection swapped the file.
    bool haveIdentity = false;
    dev_t dev = 0;
    ino_t ino = 0;
    // Path the unusable file was renamed to, empty until KeepAside moves one.
    QString keptAside;

    bool FileExists() const { return QFileInfo::exists(fileName); }

    // Every result of a statement passes here: failures are logged once, with the
    // connection's own text; damage marks the file unusable.
    void Note(int rc)
    {
        // Only these three codes count as success; any other code is logged.
        if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
            return;
        qCWarning(lcPlatform).nospace() << "hive " << fileName << ": " << SqlErrorText(db.get()) << " (" << rc << ")";
        // Only damage codes mark the file Broken; busy or locked results leave the state
        // unchanged, so the next call may succeed.
        if (IsDamage(rc))
            state = State::Broken;
    }

    // The names a query of one key's children gives, in their order; names is left
    // as it was unless every row was read.
    bool NamesOf(const THiveKey& key, const char* sql, QStringList& names)
    {
        // The key must still exist, so a deleted key gives false rather than an empty list.
        if (!Readable() || !Valid(key) || Exists(key.id) != 1)
            return false;
        TSqlStatement q(db.get(), sql);
        q.BindInt64(1, key.id);
        QStringList found;
        int rc;
        while ((rc = q.Step()) == SQLITE_ROW)
            found << q.Text(0);
        Note(rc);
        if (rc != SQLITE_DONE)
            return false;
        // Results are appended to names, not substituted for it.
        names << found;
        return true;
    }

    bool Exec(const char* sql)
    {
        const int rc = SqlExec(db.get(), sql);
        Note(rc);
        return rc == SQLITE_OK;
    }

    // create false: a missing file stays missing (lookups in it simply find nothing).
    void Open(bool create)
    {
        // The old connection and state are dropped first, so every early return leaves Closed or
        // Broken with no stale connection.
        db.reset();
        state = State::Closed;
        haveIdentity = false;
        const QFileInfo fi(fileName);
        const bool existed = fi.exists();
        if (!existed && !create)
            return;
        // Creates the parent folder so SQLite can create the file.
        QDir().mkpath(fi.absolutePath());

        int rc = SQLITE_OK;
        TSqlOpenOptions options;
        options.flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        options.busyTimeoutMs = 3000;
        options.extendedCodes = true;
        db = SqlOpen(fileName, options, &rc);
        if (rc != SQLITE_OK) {
            qCWarning(lcPlatform).nospace() << "hive " << fileName << ": cannot open: " << SqlErrorText(db.get());
            // A file that is there but cannot be opened is as good as unreadable.
            state = existed ? State::Broken : State::Closed;
            // The identity is recorded even after a failure so Replaced can later tell whether a
            // different file appeared.
            RememberIdentity();
            return;
        }
        // The first read of the schema makes SQLite parse the header, where a file that is not a
        // database fails.
        const int probe = SqlExec(db.get(), "SELECT count(*) FROM sqlite_master");
        if (probe != SQLITE_OK) {
            Note(probe);
            const int primary = probe & 0xff;
            // Damage and permission failures mark the file Broken, so a write will set it aside;
            // other failures, such as a lock, leave it Closed to be retried.
            state = (IsDamage(probe) || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
                     primary == SQLITE_AUTH)
                        ? State::Broken
                        : State::Closed;
            RememberIdentity();
            return;
        }
        RememberIdentity();
        // Nothing is written before the file is known to be ours (or empty).
        if (!QuickCheck()) {
            qCWarning(lcPlatform) << "hive" << fileName << ": failed its integrity check, left untouched";
            state = State::Broken;
            return;
        }
        const int layout = Layout();
        if (layout < 0) {
            // Note may already have set Broken for a damage code; that state is kept.
            if (state != State::Broken)
                state = State::Closed;
            return;
        }
        if (layout == 0) {
            qCWarning(lcPlatform) << "hive" << fileName << ": holds another program's tables, left untouched";
            // Another program's database at our path.
            state = State::Broken;
            return;
        }
        // Foreign keys are enforced, so values cannot point at deleted keys and child keys need an
        // existing parent.
        Exec("PRAGMA foreign_keys=ON");
        // WAL: each write is its own commit without an fsync per value.
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        // Tables are only created in an empty database; layout 1 already has them.
        if (layout == 2 &&
            (!Exec("CREATE TABLE IF NOT EXISTS keys("
                   " id INTEGER PRIMARY KEY,"
                   " parent INTEGER REFERENCES keys(id),"
                   " name TEXT NOT NULL,"
                   " lname TEXT NOT NULL,"
                   " UNIQUE(parent, lname))") ||
             !Exec("CREATE TABLE IF NOT EXISTS vals("
                   " id INTEGER PRIMARY KEY,"
                   " key INTEGER NOT NULL REFERENCES keys(id),"
                   " name TEXT NOT NULL,"
                   " lname TEXT NOT NULL,"
                   " type INTEGER NOT NULL,"
                   " data BLOB NOT NULL,"
                   " UNIQUE(key, lname))"))) {
            if (state != State::Broken)
                state = State::Closed;
            return;
        }
        {
            // A file with the tables but without the root row gets the row added.
            TSqlStatement q(db.get(), "SELECT 1 FROM keys WHERE id = 1");
            const int rc1 = q.Step();
            Note(rc1);
            if (rc1 != SQLITE_ROW) {
                if (rc1 != SQLITE_DONE) {
                    if (state != State::Broken)
                        state = State::Closed;
                    return;
                }
                if (!Exec("INSERT OR IGNORE INTO keys(id, parent, name, lname) VALUES(1, NULL, '', '')")) {
                    if (state != State::Broken)
                        state = State::Closed;
                    return;
                }
            }
        }
        state = State::Ready;
    }

    // 1: our tables, 2: an empty database, 0: something else, -1: error.
    int Layout()
    {
        TSqlStatement n(db.get(), "SELECT count(*) FROM sqlite_master");
        const int rc = n.Step();
        Note(rc);
        if (rc != SQLITE_ROW)
            return -1;
        // No schema objects at all means an empty, newly created database.
        if (n.Int64(0) == 0)
            return 2;
        // The LIMIT 0 queries only have to prepare; a missing table or column makes preparation
        // fail and the layout count as foreign.
        TSqlStatement k(db.get(), "SELECT id, parent, name, lname FROM keys LIMIT 0");
        TSqlStatement v(db.get(), "SELECT id, key, name, lname, type, data FROM vals LIMIT 0");
        return k.Prepared() && v.Prepared() ? 1 : 0;
    }

    bool QuickCheck()
    {
        TSqlStatement q(db.get(), "PRAGMA quick_check(1)");
        if (!q.Prepared()) {
            Note(q.PrepareCode());
            return false;
        }
        const int rc = q.Step();
        Note(rc);
        return rc == SQLITE_ROW && q.Text(0) == QLatin1String("ok");
    }

    void RememberIdentity()
    {
        struct stat st {};
        if (::stat(QFile::encodeName(fileName).constData(), &st) == 0) {
            haveIdentity = true;
            dev = st.st_dev;
            ino = st.st_ino;
        }
    }

    // Reads need a usable file; a transient failure (locked, missing file) is retried.
    bool Readable()
    {
        // A Broken file is only retried once Replaced shows a different file at the path;
        // otherwise it stays Broken without reopening.
        if (state == State::Closed || (state == State::Broken && Replaced()))
            Open(false);
        return state == State::Ready;
    }

    // Another connection has set the unusable file aside and started a new one.
    bool Replaced() const
    {
        struct stat st {};
        // A file that vanished counts as replaced only when its identity was known.
        if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
            return haveIdentity;
        return !haveIdentity || st.st_dev != dev || st.st_ino != ino;
    }

    // Writes create the file, or replace an unusable one after moving it aside.
    bool Writable()
    {
        // Unlike Readable, a missing file is created here.
        if (state == State::Closed)
            Open(true);
        if (state == State::Ready)
            return true;
        if (state != State::Broken)
            return false;
        return KeepAside() && state == State::Ready;
    }

    bool KeepAside()
    {
        const QByteArray path = QFile::encodeName(fileName);
        struct stat st {};
        const bool exists = ::stat(path.constData(), &st) == 0;
        db.reset();
        // If the file now at the path is not the one found unusable, nothing is renamed; the new
        // file is opened under a new generation.
        if (exists && haveIdentity && (st.st_dev != dev || st.st_ino != ino)) {
            // Someone else already replaced the file we found unusable.
            ++generation;
            Open(true);
            return true;
        }
        if (exists) {
            const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
            // The target is the file name plus ".bad-" and a yyyyMMdd-hhmmss stamp, with "-2",
            // "-3" and so on added while that name is taken.
            QString target = fileName + QStringLiteral(".bad-") + stamp;
            for (int n = 2; QFileInfo::exists(target); ++n)
                target = fileName + QStringLiteral(".bad-") + stamp + u'-' + QString::number(n);
            if (::rename(path.constData(), QFile::encodeName(target).constData()) != 0) {
                qCWarning(lcPlatform) << "hive" << fileName << ": cannot move the unusable file aside to" << target;
                // Reopening without create leaves the unmoved file Broken, so later calls still
                // see it as unusable.
                Open(false);  // keep reporting the file as unusable
                return false;
            }
            // The WAL and shared-memory files are moved with the database so they cannot be paired
            // with the new file; failures to rename them are not checked.
            for (const char* side : {"-wal", "-shm"}) {
                const QString from = fileName + QLatin1String(side);
                if (QFileInfo::exists(from))
                    QFile::rename(from, target + QLatin1String(side));
            }
            keptAside = target;
            qCWarning(lcPlatform) << "hive" << fileName << ": unusable file moved aside to" << target;
        }
        // The generation advances even when no file existed, which invalidates every handle issued
        // before.
        ++generation;
        Open(true);
        return true;
    }

    bool Valid(const THiveKey& key) const
    {
        // The root handle with generation 0 stays valid across replacements; every other key needs
        // a nonzero id and the current generation.
        if (key.id == kRootId && key.generation == 0)
            return true;
        return key.id != 0 && key.generation == generation;
    }

    THiveKey Handle(int64_t id) const
    {
        return id == kRootId ? THiveKey{kRootId, 0} : THiveKey{id, generation};
    }

    // 1: exists, 0: missing, -1: error.
    int Exists(int64_t id)
    {
        TSqlStatement q(db.get(), "SELECT 1 FROM keys WHERE id = ?1");
        q.BindInt64(1, id);
        const int rc = q.Step();
        Note(rc);
        // Any code other than ROW or DONE is reported as an error rather than as a missing key.
        return rc == SQLITE_ROW ? 1 : rc == SQLITE_DONE ? 0 : -1;
    }

    // Child id, 0 when missing, -1 on error.
    int64_t Child(int64_t parent, const QString& name)
    {
        TSqlStatement q(db.get(), "SELECT id FROM keys WHERE parent = ?1 AND lname = ?2");
        q.BindInt64(1, parent);
        q.BindText(2, FoldName(name));
        const int rc = q.Step();
        Note(rc);
        if (rc == SQLITE_ROW)
            return q.Int64(0);
        return rc == SQLITE_DONE ? 0 : -1;
    }

    // Walks path below parent; 0 when a key is missing or on error.
    int64_t Resolve(const THiveKey& parent, const QString& path)
    {
        // An empty path returns parent.id itself once the parent is confirmed to exist.
        if (!Valid(parent) || Exists(parent.id) != 1)
            return 0;
        int64_t id = parent.id;
        for (const QString& name : SplitPath(path)) {
            id = Child(id, name);
            // Both a missing name (0) and an error (-1) end the walk with 0.
            if (id <= 0)
                return 0;
        }
        return id;
    }
};

THive::THive(const QString& fileName) : d(std::make_unique<Impl>())
{
    // An empty name selects the default file under the config folder.
    d->fileName = fileName.isEmpty() ? DefaultFileName() : fileName;
    // Construction never creates the file; the first write does.
    d->Open(false);
}

THive::~THive() = default;

QString THive::DefaultFileName()
{
    return folders::ConfigHome() + QStringLiteral("Orvalis/registry.db3");
}

QString THive::FileName() const { return d->fileName; }

bool THive::IsReadable() { return d->Readable(); }

QString THive::KeptAside() const { return d->keptAside; }

THiveKey THive::Root() { return THiveKey{kRootId, 0}; }

THiveKey THive::OpenKey(const THiveKey& parent, const QString& path)
{
    if (!d->Readable())
        return {};
    const int64_t id = d->Resolve(parent, path);
    // A path that does not resolve gives a default-constructed key.
    return id > 0 ? d->Handle(id) : THiveKey{};
}

THiveKey THive::CreateKey(const THiveKey& parent, const QString& path)
{
    // Writable may replace the file and bump the generation, after which an earlier non-root
    // parent handle is refused by Valid.
    if (!d->Writable() || !d->Valid(parent))
        return {};
    sqlite3* db = d->db.get();
    // An IMMEDIATE transaction takes the write lock at begin, so the existence checks and inserts
    // that follow see no concurrent writer.
    TSqlTransaction tx(db, TSqlTransaction::Immediate);
    d->Note(tx.BeginCode());
    if (tx.BeginCode() != SQLITE_OK || d->Exists(parent.id) != 1)
        return {};
    int64_t id = parent.id;
    // Existing components are reused and only missing ones inserted; for "A\B" with A present,
    // only B is added.
    for (const QString& name : SplitPath(path)) {
        int64_t child = d->Child(id, name);
        if (child < 0)
            return {};
        if (child == 0) {
            TSqlStatement ins(db, "INSERT INTO keys(parent, name, lname) VALUES(?1, ?2, ?3)");
            ins.BindInt64(1, id);
            ins.BindText(2, name);
            ins.BindText(3, FoldName(name));
            const int rc = ins.Step();
            d->Note(rc);
            if (rc != SQLITE_DONE)
                return {};
            child = SqlLastInsertId(db);
        }
        id = child;
    }
    const int rc = tx.Commit();
    d->Note(rc);
    return rc == SQLITE_OK ? d->Handle(id) : THiveKey{};
}

bool THive::DeleteKey(const THiveKey& parent, const QString& path)
{
    // Deleting uses Readable, so it never creates or replaces the file.
    if (!d->Readable())
        return false;
    sqlite3* db = d->db.get();
    TSqlTransaction tx(db, TSqlTransaction::Immediate);
    d->Note(tx.BeginCode());
    if (tx.BeginCode() != SQLITE_OK)
        return false;
    const int64_t id = d->Resolve(parent, path);
    // The root and unresolved paths are refused.
    if (id <= 0 || id == kRootId)
        return false;
    {
        TSqlStatement q(db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
        q.BindInt64(1, id);
        const int rc = q.Step();
        d->Note(rc);
        // SQLITE_DONE means no child row was found; a row means sub-keys exist and the key is
        // kept.
        if (rc != SQLITE_DONE)
            return false;  // has sub-keys, or error
    }
    TSqlStatement dv(db, "DELETE FROM vals WHERE key = ?1");
    dv.BindInt64(1, id);
    TSqlStatement dk(db, "DELETE FROM keys WHERE id = ?1");
    dk.BindInt64(1, id);
    // Values go first, because the foreign key from vals.key would block removing a key that still
    // has values.
    int rc = dv.Step();
    if (rc == SQLITE_DONE)
        rc = dk.Step();
    d->Note(rc);
    if (rc != SQLITE_DONE)
        return false;
    rc = tx.Commit();
    d->Note(rc);
    return rc == SQLITE_OK;
}

bool THive::DeleteKeyTree(const THiveKey& parent, const QString& path)
{
    if (!d->Readable())
        return false;
    sqlite3* db = d->db.get();
    TSqlTransaction tx(db, TSqlTransaction::Immediate);
    d->Note(tx.BeginCode());
    if (tx.BeginCode() != SQLITE_OK)
        return false;
    const int64_t top = d->Resolve(parent, path);
    if (top <= 0 || top == kRootId)
        return false;
    std::vector<int64_t> ids;
    {
        // The recursive query yields the top key and then its descendants, each after its parent.
        TSqlStatement q(db, "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL "
                        "SELECT k.id FROM keys k JOIN t ON k.parent = t.id) SELECT id FROM t");
        q.BindInt64(1, top);
        int rc;
        while ((rc = q.Step()) == SQLITE_ROW)
            ids.push_back(q.Int64(0));
        d->Note(rc);
        if (rc != SQLITE_DONE)
            return false;
    }
    // Children come after their parents in the walk: delete from the end.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        TSqlStatement dv(db, "DELETE FROM vals WHERE key = ?1");
        dv.BindInt64(1, *it);
        TSqlStatement dk(db, "DELETE FROM keys WHERE id = ?1");
        dk.BindInt64(1, *it);
        int rc = dv.Step();
        if (rc == SQLITE_DONE)
            rc = dk.Step();
        d->Note(rc);
        if (rc != SQLITE_DONE)
            return false;
    }
    const int rc = tx.Commit();
    d->Note(rc);
    return rc == SQLITE_OK;
}

bool THive::SubKeyNames(const THiveKey& key, QStringList& names)
{
    // Ordering by id lists keys in the order they were created.
    return d->NamesOf(key, "SELECT name FROM keys WHERE parent = ?1 ORDER BY id", names);
}

bool THive::ValueNames(const THiveKey& key, QStringList& names)
{
    return d->NamesOf(key, "SELECT name FROM vals WHERE key = ?1 ORDER BY id", names);
}

bool THive::SetValue(const THiveKey& key, const QString& name, TRegValueType type,
                     const QByteArray& data)
{
    if (!d->Writable() || !d->Valid(key))
        return false;
    // An existing value keeps its place (and the case of its name) in the enumeration.
    TSqlStatement q(d->db.get(),
                "INSERT INTO vals(key, name, lname, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                "ON CONFLICT(key, lname) DO UPDATE SET type = excluded.type, data = excluded.data");
    q.BindInt64(1, key.id);
    q.BindText(2, name);
    q.BindText(3, FoldName(name));
    q.BindInt64(4, int64_t(type));
    q.BindBlob(5, data);
    const int rc = q.Step();  // a deleted key fails on its foreign key
    d->Note(rc);
    return rc == SQLITE_DONE;
}

bool THive::QueryValue(const THiveKey& key, const QString& name, TRegValueType& type,
                       QByteArray& data)
{
    if (!d->Readable() || !d->Valid(key))
        return false;
    TSqlStatement q(d->db.get(), "SELECT type, data FROM vals WHERE key = ?1 AND lname = ?2");
    q.BindInt64(1, key.id);
    q.BindText(2, FoldName(name));
    const int rc = q.Step();
    d->Note(rc);
    // When no row matches, type and data are left untouched.
    if (rc != SQLITE_ROW)
        return false;
    type = TRegValueType(q.Int64(0));
    data = q.Blob(1);
    return true;
}

bool THive::DeleteValue(const THiveKey& key, const QString& name)
{
    if (!d->Readable() || !d->Valid(key))
        return false;
    TSqlStatement q(d->db.get(), "DELETE FROM vals WHERE key = ?1 AND lname = ?2");
    q.BindInt64(1, key.id);
    q.BindText(2, FoldName(name));
    const int rc = q.Step();
    d->Note(rc);
    // Deleting a value that does not exist reports false.
    return rc == SQLITE_DONE && SqlChanges(d->db.get()) > 0;
}

bool THive::SetString(const THiveKey& key, const QString& name, const QString& value)
{
    return SetValue(key, name, REG_SZ, EncodeString(value));
}

bool THive::SetDword(const THiveKey& key, const QString& name, uint32_t value)
{
    // A DWORD is stored as four little-endian bytes.
    QByteArray data(4, '\0');
    qToLittleEndian<uint32_t>(value, data.data());
    return SetValue(key, name, REG_DWORD, data);
}

bool THive::SetBinary(const THiveKey& key, const QString& name, const QByteArray& value)
{
    return SetValue(key, name, REG_BINARY, value);
}

bool THive::QueryString(const THiveKey& key, const QString& name, QString& value)
{
    TRegValueType type = REG_NONE;
    QByteArray data;
    // REG_EXPAND_SZ is accepted too and returned as the stored text, without expansion.
    if (!QueryValue(key, name, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    value = DecodeString(data);
    return true;
}

bool THive::QueryDword(const THiveKey& key, const QString& name, uint32_t& value)
{
    TRegValueType type = REG_NONE;
    QByteArray data;
    // Data of any length other than four bytes is rejected.
    if (!QueryValue(key, name, type, data) || type != REG_DWORD || data.size() != 4)
        return false;
    value = qFromLittleEndian<uint32_t>(data.constData());
    return true;
}

QByteArray THive::EncodeString(const QString& value)
{
    // Each UTF-16 unit is stored little-endian and followed by one zero unit; "ab" becomes the six
    // bytes 61 00 62 00 00 00.
    QByteArray data((value.size() + 1) * 2, '\0');
    char* p = data.data();
    for (qsizetype i = 0; i < value.size(); ++i)
        qToLittleEndian<uint16_t>(value.at(i).unicode(), p + 2 * i);
    return data;
}

QString THive::DecodeString(const QByteArray& data)
{
    QString s;
    // An odd trailing byte is ignored, and decoding stops at the first zero unit, dropping it and
    // anything after it.
    const qsizetype n = data.size() / 2;
    s.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const uint16_t c = qFromLittleEndian<uint16_t>(data.constData() + 2 * i);
        if (c == 0)
            break;
        s.append(QChar(c));
    }
    return s;
}
