#pragma once
// The storage of the spNone mode: keeps nothing. Opening, closing and writing succeed;
// reading and listing fail, so every read falls back to its default.
#include "uPreferences.h"

class TNonePreferencesMan : public TPreferencesMan {
public:
    bool GetValueNames(QStringList&) override { return false; }
    bool GetKeyNames(QStringList&) override { return false; }
    bool OpenKey(const QString&, bool) override { return true; }
    bool CloseKey() override { return true; }
    bool WriteString(const QString&, const QString&) override { return true; }
    bool ReadString(const QString&, QString&) override { return false; }
    bool DeleteValue(const QString&) override { return true; }
    bool WriteBool(const QString&, bool) override { return true; }
    bool ReadBool(const QString&, bool&) override { return false; }
    bool WriteInteger(const QString&, int32_t) override { return true; }
    bool ReadInteger(const QString&, int32_t&) override { return false; }
    bool WriteFloat(const QString&, double) override { return true; }
    bool ReadFloat(const QString&, double&) override { return false; }
};
