/*
 * Stores the normal mode's preferences in a hive, below a base key and its subkeys. One current
 * key (m_key) and its path relative to the base (m_path) are kept together: OpenKey and CloseKey
 * both work out a new relative path and go through OpenPath, which rebuilds the full path from the
 * base each time. Each value call acts on the current key. Booleans and integers go into DWORD
 * values, and floats into 8 little-endian bytes of the double's bit pattern.
 */
#include "uRegPreferencesMan.h"

#include "uActionsLog.h"
#include "uFailures.h"

#include <QtEndian>
#include <cstring>

TRegPreferencesMan::TRegPreferencesMan(const QString& basePath, const QString& hiveFile)
    : m_hive(hiveFile), m_base(basePath)
{
    // m_path stays empty here, which stands for the base itself; if the base cannot be created,
    // m_key is invalid and IsOpen reports false.
    m_key = m_hive.CreateKey(m_base);
}

bool TRegPreferencesMan::OpenPath(const QString& path, bool create)
{
    return GuardedCall(lcActions, "registry OpenPath", path, false, [&] {
        // Example: base "Software\Orvalis\Cinelune" with path "Fen\Main" gives
        // "Software\Orvalis\Cinelune\Fen\Main".
        const QString full = path.isEmpty() ? m_base : m_base + u'\\' + path;
        THiveKey key = m_hive.OpenKey(full);
        if (!key.IsValid() && create)
            key = m_hive.CreateKey(full);
        if (!key.IsValid())
            return false;
        // The key and the path change only on success, so a failed open leaves the previous key
        // current.
        m_key = key;
        m_path = path;
        return true;
    });
}

bool TRegPreferencesMan::OpenKey(const QString& name, bool create)
{
    // Paths are relative to the current one: with m_path "A", OpenKey("B") leads to "A\B".
    return OpenPath(m_path.isEmpty() ? name : m_path + u'\\' + name, create);
}

bool TRegPreferencesMan::CloseKey()
{
    const qsizetype slash = m_path.lastIndexOf(u'\\');
    // Goes up one level: "A\B" becomes "A", "A" becomes the base, and at the base the base is
    // reopened; it never creates a key.
    return OpenPath(slash < 0 ? QString() : m_path.left(slash), false);
}

bool TRegPreferencesMan::GetValueNames(QStringList& list)
{
    return GuardedCall(lcActions, "registry GetValueNames", m_path, false, [&] {
        return m_hive.ValueNames(m_key, list);
    });
}

bool TRegPreferencesMan::GetKeyNames(QStringList& list)
{
    return GuardedCall(lcActions, "registry GetKeyNames", m_path, false, [&] {
        return m_hive.SubKeyNames(m_key, list);
    });
}

bool TRegPreferencesMan::WriteString(const QString& name, const QString& value)
{
    return GuardedCall(lcActions, "registry WriteString", name, false, [&] {
        return m_hive.SetString(m_key, name, value);
    });
}

bool TRegPreferencesMan::ReadString(const QString& name, QString& value)
{
    return GuardedCall(lcActions, "registry ReadString", name, false, [&] {
        return m_hive.QueryString(m_key, name, value);
    });
}

bool TRegPreferencesMan::DeleteValue(const QString& name)
{
    return GuardedCall(lcActions, "registry DeleteValue", name, false, [&] {
        return m_hive.DeleteValue(m_key, name);
    });
}

bool TRegPreferencesMan::WriteBool(const QString& name, bool value)
{
    return WriteInteger(name, value ? 1 : 0);
}

bool TRegPreferencesMan::ReadBool(const QString& name, bool& value)
{
    int32_t v = 0;
    // Any DWORD other than 0 or 1 counts as unreadable, so the caller falls back to its default.
    if (!ReadInteger(name, v) || (v != 0 && v != 1))
        return false;
    value = v == 1;
    return true;
}

bool TRegPreferencesMan::WriteInteger(const QString& name, int32_t value)
{
    return GuardedCall(lcActions, "registry WriteInteger", name, false, [&] {
        // Negative values keep their bits: -1 is stored as 0xFFFFFFFF and read back as -1.
        return m_hive.SetDword(m_key, name, uint32_t(value));
    });
}

bool TRegPreferencesMan::ReadInteger(const QString& name, int32_t& value)
{
    return GuardedCall(lcActions, "registry ReadInteger", name, false, [&] {
        uint32_t v = 0;
        if (!m_hive.QueryDword(m_key, name, v))
            return false;
        value = int32_t(v);
        return true;
    });
}

bool TRegPreferencesMan::WriteFloat(const QString& name, double value)
{
    return GuardedCall(lcActions, "registry WriteFloat", name, false, [&] {
        uint64_t bits = 0;
        // The double's bits are copied as they are, and the byte order is fixed to little-endian
        // whatever the host.
        std::memcpy(&bits, &value, sizeof bits);
        QByteArray data(8, '\0');
        qToLittleEndian<uint64_t>(bits, data.data());
        return m_hive.SetBinary(m_key, name, data);
    });
}

bool TRegPreferencesMan::ReadFloat(const QString& name, double& value)
{
    return GuardedCall(lcActions, "registry ReadFloat", name, false, [&] {
        TRegValueType type = REG_NONE;
        QByteArray data;
        // A value of another type or size, such as one written by WriteString or WriteInteger,
        // reads as a failure.
        if (!m_hive.QueryValue(m_key, name, type, data) || type != REG_BINARY || data.size() != 8)
            return false;
        const uint64_t bits = qFromLittleEndian<uint64_t>(data.constData());
        std::memcpy(&value, &bits, sizeof value);
        return true;
    });
}
