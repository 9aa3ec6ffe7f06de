#pragma once
// The storage of the normal mode: a key of the per-user hive ("Software\Orvalis\" +
// titre) and the keys below it. Strings are REG_SZ, booleans and integers REG_DWORD,
// floats 8-byte REG_BINARY. Every write reaches the file at once.
#include "uPreferences.h"

#include "platform/uHive.h"

class TRegPreferencesMan : public TPreferencesMan {
public:
    // Opens the base key, creating it when missing. hiveFile empty: the user's hive.
    explicit TRegPreferencesMan(const QString& basePath, const QString& hiveFile = QString());

    QString BasePath() const { return m_base; }
    QString CurrentPath() const { return m_path; }  // relative to the base; empty = the base
    bool IsOpen() const { return m_key.IsValid(); }

    bool GetValueNames(QStringList& list) override;  // appended, in creation order
    bool GetKeyNames(QStringList& list) override;
    bool OpenKey(const QString& name, bool create) override;
    bool CloseKey() override;
    bool WriteString(const QString& name, const QString& value) override;
    bool ReadString(const QString& name, QString& value) override;
    bool DeleteValue(const QString& name) override;
    bool WriteBool(const QString& name, bool value) override;
    bool ReadBool(const QString& name, bool& value) override;
    bool WriteInteger(const QString& name, int32_t value) override;
    bool ReadInteger(const QString& name, int32_t& value) override;
    bool WriteFloat(const QString& name, double value) override;
    bool ReadFloat(const QString& name, double& value) override;

private:
    bool OpenPath(const QString& path, bool create);

    THive m_hive;
    QString m_base;
    QString m_path;
    THiveKey m_key;
};
