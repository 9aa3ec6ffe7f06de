#pragma once
// The preferences store: typed values by name inside nested keys, kept in the per-user
// hive (normal mode), in an ini file beside the program (portable mode) or nowhere.
#include "platform/uGraphics.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;
class TSavePrefsForm;

enum TSavePreferences { spRegistre = 0, spPortable = 1, spNone = 2 };

// Storage object of one mode. Every operation returns success and never throws.
class TPreferencesMan {
public:
    virtual ~TPreferencesMan() = default;
    virtual bool GetValueNames(QStringList& list) = 0;
    virtual bool GetKeyNames(QStringList& list) = 0;
    virtual bool OpenKey(const QString& name, bool create) = 0;
    virtual bool CloseKey() = 0;
    virtual bool WriteString(const QString& name, const QString& value) = 0;
    virtual bool ReadString(const QString& name, QString& value) = 0;
    virtual bool DeleteValue(const QString& name) = 0;
    virtual bool WriteBool(const QString& name, bool value) = 0;
    virtual bool ReadBool(const QString& name, bool& value) = 0;
    virtual bool WriteInteger(const QString& name, int32_t value) = 0;
    virtual bool ReadInteger(const QString& name, int32_t& value) = 0;
    virtual bool WriteFloat(const QString& name, double value) = 0;
    virtual bool ReadFloat(const QString& name, double& value) = 0;
};

class TOrvalisPreferences : public QObject {
    Q_OBJECT
public:
    // owner: the form whose show loads and whose close query saves (may be null in
    // tests and headless use; then DetectAndLoad/SaveAtClose are called directly). The
    // component is a child of the owner and filters its Show and Close events: the
    // form's own handlers run inside the sequence (after the set-up at show, before the
    // save at close), and the filter goes once the preferences are saved.
    explicit TOrvalisPreferences(QWidget* owner = nullptr);
    ~TOrvalisPreferences() override;

    QString titre;    // "Cinelune"
    QString version;  // stored as "Version" at each save

    std::function<void(TSavePreferences aMode)> OnChangeMode;
    std::function<void(TOrvalisPreferences* gp)> OnLoadPrefs;
    std::function<void(TOrvalisPreferences* gp)> OnSavePrefs;
    // Asks where to save when no mode is chosen yet; false: no choice (the closing is
    // refused). Empty: the exit dialog, shown modally.
    std::function<bool(TSavePreferences& mode)> AskMode;
    // Runs once, when the exit dialog is made at its first use: its owner dresses it then.
    std::function<void(TSavePrefsForm* dialog)> OnDialogMade;

    TSavePreferences Mode() const { return m_mode; }
    void SetMode(TSavePreferences mode);  // same mode: nothing; else sets the storage up

    // Folder of the program (ends with '/'); the ini file lives there. Settable for tests.
    QString ProgramFolder() const { return m_programFolder; }
    void SetProgramFolder(const QString& folder);
    QString IniFileName() const;  // program folder + titre + ".ini"
    QString RegistryPath() const;  // "Software\Orvalis\" + titre, below HKEY_CURRENT_USER
    // The hive file of the normal mode; empty (the default) is the user's hive.
    QString HiveFile() const { return m_hiveFile; }
    void SetHiveFile(const QString& fileName) { m_hiveFile = fileName; }
    TSavePreferences DetectMode() const;  // ini file, else registry key, else spNone
    QString SaveDialogCaption() const;    // "Enregistrement des préférences de " + titre
    TSavePrefsForm* SavePrefsForm();      // the exit dialog, created on first use

    // Keys: each does nothing and returns false in spNone.
    bool OpenKey(const QString& name);
    bool CloseKey();
    bool GetKeyNames(QStringList& list);

    // Reads fall back to the default when the mode is spNone, the value is absent or
    // unreadable.
    bool ReadBool(const QString& name, bool def);
    int32_t ReadInteger(const QString& name, int32_t def);
    QString ReadString(const QString& name, const QString& def);
    double ReadFloat(const QString& name, double def);
    TPoint ReadPoint(const QString& name, const TPoint& def);
    TRect ReadRect(const QString& name, const TRect& def);
    void ReadStrings(const QString& name, const QStringList& def, QStringList& result);
    void ReadFont(const QString& name, const TFont& def, TFont& result);

    // Writes return success; false in spNone.
    bool WriteBool(const QString& name, bool value);
    bool WriteInteger(const QString& name, int32_t value);
    bool WriteString(const QString& name, const QString& value);
    bool WriteFloat(const QString& name, double value);
    bool WritePoint(const QString& name, const TPoint& value);
    bool WriteRect(const QString& name, const TRect& value);
    bool WriteStrings(const QString& name, const QStringList& value);
    bool WriteFont(const QString& name, const TFont& value);
    bool WriteHeader(const QString& versionText);

    // The show and close-query steps, also callable directly.
    void DetectAndLoad();
    bool SaveAtClose();  // false: closing refused (exit dialog closed without a choice)
    // The exit dialog's question alone, when no storage mode is chosen yet; false when
    // it got no answer. The owner asks it before letting anything go at its close, and
    // the save of that close keeps the answer.
    bool ChooseModeAtClose();

    TPreferencesMan* Storage() const { return m_storage.get(); }

private:
    void SetupStorage(TSavePreferences mode);
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool AskWithDialog(TSavePreferences& mode);
    bool RunOwnerHandler(QEvent* event);
    void Unhook();
    void DeleteIniFile();
    void DeleteRegistryKey();

    QPointer<QWidget> m_owner;
    QPointer<TSavePrefsForm> m_dialog;
    QString m_programFolder;
    QString m_hiveFile;
    TSavePreferences m_mode = spNone;
    std::unique_ptr<TPreferencesMan> m_storage;
    bool m_hooked = false;
    bool m_loaded = false;
    bool m_inOwnerHandler = false;
    bool m_modeChosen = false;  // the exit dialog was answered
};
