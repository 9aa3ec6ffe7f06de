#include "uRegPreferencesMan.h"

#include <QtEndian>
#include <cstring>

TRegPreferencesMan::TRegPreferencesMan(const QString& basePath, const QString& hiveFile)
    : m_hive(hiveFile), m_base(basePath)
{
    m_key = m_hive.CreateKey(m_base);
}

bool TRegPreferencesMan::OpenPath(const QString& path, bool create)
{
    try {
        const QString full = path.isEmpty() ? m_base : m_base + u'\\' + path;
        THiveKey key = m_hive.OpenKey(full);
        if (!key.IsValid() && create)
            key = m_hive.CreateKey(full);
        if (!key.IsValid())
            return false;
        m_key = key;
        m_path = path;
        return true;
    } catch (...) {
        return false;
    }
}

bool TRegPreferencesMan::OpenKey(const QString& name, bool create)
{
    return OpenPath(m_path.isEmpty() ? name : m_path + u'\\' + name, create);
}

bool TRegPreferencesMan::CloseKey()
{
    const qsizetype slash = m_path.lastIndexOf(u'\\');
    return OpenPath(slash < 0 ? QString() : m_path.left(slash), false);
}

bool TRegPreferencesMan::GetValueNames(QStringList& list)
{
    try {
        return m_hive.ValueNames(m_key, list);
    } catch (...) {
        return false;
    }
}

bool TRegPreferencesMan::GetKeyNames(QStringList& list)
{
    try {
        return m_hive.SubKeyNames(m_key, list);
    } catch (...) {
        return false;
    }
}

bool TRegPreferencesMan::WriteString(const QString& name, const QString& value)
{
    try {
        return m_hive.SetString(m_key, name, value);
    } catch (...) {
        return false;
    }
}

bool TRegPreferencesMan::ReadString(const QString& name, QString& value)
{
    try {
        return m_hive.QueryString(m_key, name, value);
    } catch (...) {
        return false;
    }
}

bool TRegPreferencesMan::DeleteValue(const QString& name)
{
    try {
        return m_hive.DeleteValue(m_key, name);
    } catch (...) {
        return false;
    }
}

bool TRegPreferencesMan::WriteBool(const QString& name, bool value)
{
    return WriteInteger(name, value ? 1 : 0);
}

bool TRegPreferencesMan::ReadBool(const QString& name, bool& value)
{
    int32_t v = 0;
    if (!ReadInteger(name, v) || (v != 0 && v != 1))
        return false;
    value = v == 1;
    return true;
}

bool TRegPreferencesMan::WriteInteger(const QString& name, int32_t value)
{
    try {
        return m_hive.SetDword(m_key, name, uint32_t(value));
    } catch (...) {
        return false;
    }
}

bool TRegPreferencesMan::ReadInteger(const QString& name, int32_t& value)
{
    try {
        uint32_t v = 0;
        if (!m_hive.QueryDword(m_key, name, v))
            return false;
        value = int32_t(v);
        return true;
    } catch (...) {
        return false;
    }
}

bool TRegPreferencesMan::WriteFloat(const QString& name, double value)
{
    try {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        QByteArray data(8, '\0');
        qToLittleEndian<uint64_t>(bits, data.data());
        return m_hive.SetBinary(m_key, name, data);
    } catch (...) {
        return false;
    }
}

bool TRegPreferencesMan::ReadFloat(const QString& name, double& value)
{
    try {
        TRegValueType type = REG_NONE;
        QByteArray data;
        if (!m_hive.QueryValue(m_key, name, type, data) || type != REG_BINARY || data.size() != 8)
            return false;
        const uint64_t bits = qFromLittleEndian<uint64_t>(data.constData());
        std::memcpy(&value, &bits, sizeof value);
        return true;
    } catch (...) {
        return false;
    }
}
