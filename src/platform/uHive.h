#pragma once
// The per-user hive: what HKEY_CURRENT_USER is to the Windows program, kept in one
// SQLite file ($XDG_CONFIG_HOME/Orvalis/registry.db3).
//
// Keys nest like folders; key and value names compare without case; "\" separates key
// names in a path. Values are typed byte strings (REG_SZ is UTF-16 LE with its
// terminating null). Values and sub-keys enumerate in creation order. Every write is
// committed at once.
//
// A file that cannot be read (not a database, corrupt, wrong layout, no permission)
// makes every read fail, so callers fall back to their defaults. The first write then
// moves the file aside ("registry.db3.bad-<date>") and starts a fresh one: nothing is
// silently destroyed.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

using TRegValueType = uint32_t;
constexpr TRegValueType REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3,
                        REG_DWORD = 4, REG_MULTI_SZ = 7, REG_QWORD = 11;

// An open key. A handle is tied to the file it came from: once an unreadable file has
// been set aside, older handles fail instead of pointing into the new file.
struct THiveKey {
    int64_t id = 0;
    uint64_t generation = 0;
    bool IsValid() const { return id != 0; }
};

// One THive is one connection to the file: use it from one thread at a time (another
// thread opens its own). Several connections, in this process or others, share the file.
class THive {
public:
    // fileName empty: DefaultFileName(). The folder is created as needed.
    explicit THive(const QString& fileName = QString());
    ~THive();
    THive(const THive&) = delete;
    THive& operator=(const THive&) = delete;

    static QString DefaultFileName();
    QString FileName() const;
    bool IsReadable();          // false while the file is unusable
    QString KeptAside() const;  // where an unusable file was moved, or empty

    // HKEY_CURRENT_USER itself; invalid while the file is unusable.
    THiveKey Root();
    // path: key names separated by "\"; a leading "\" and empty names are ignored, an
    // empty path is the parent itself. Invalid key on failure.
    THiveKey OpenKey(const THiveKey& parent, const QString& path);
    THiveKey OpenKey(const QString& path) { return OpenKey(Root(), path); }
    THiveKey CreateKey(const THiveKey& parent, const QString& path);
    THiveKey CreateKey(const QString& path) { return CreateKey(Root(), path); }
    bool KeyExists(const QString& path) { return OpenKey(path).IsValid(); }
    // Deletes a key that has no sub-keys (with its values). The root cannot be deleted.
    bool DeleteKey(const THiveKey& parent, const QString& path);
    // Deletes a key with all its sub-keys and values.
    bool DeleteKeyTree(const THiveKey& parent, const QString& path);

    // Names are appended to the list, in creation order.
    bool SubKeyNames(const THiveKey& key, QStringList& names);
    bool ValueNames(const THiveKey& key, QStringList& names);

    // name empty: the key's default value ("@" in a .reg file).
    bool SetValue(const THiveKey& key, const QString& name, TRegValueType type,
                  const QByteArray& data);
    bool QueryValue(const THiveKey& key, const QString& name, TRegValueType& type,
                    QByteArray& data);
    bool DeleteValue(const THiveKey& key, const QString& name);

    // Typed helpers.
    bool SetString(const THiveKey& key, const QString& name, const QString& value);
    bool SetDword(const THiveKey& key, const QString& name, uint32_t value);
    bool SetBinary(const THiveKey& key, const QString& name, const QByteArray& value);
    // REG_SZ or REG_EXPAND_SZ; with or without the terminating null, cut at the first null.
    bool QueryString(const THiveKey& key, const QString& name, QString& value);
    bool QueryDword(const THiveKey& key, const QString& name, uint32_t& value);  // REG_DWORD, 4 bytes

    static QByteArray EncodeString(const QString& value);  // UTF-16 LE + null
    static QString DecodeString(const QByteArray& data);   // one byte or less: empty

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
