#pragma once
// The storage of the portable mode: an ini file beside the program, held in memory as a
// list of lines, read when the object is created and written back when it is destroyed.
//
// Written as UTF-16 LE with a byte-order mark and CR LF after every line; sections are
// "[" + key path + "]" with "\" between nested key names, the root is "[]"; entries are
// name=value. Names of entries and sections compare without case.
//
// A file that cannot be read, or whose text is damaged, gives what can be read of it; it
// is moved aside ("Cinelune.ini.bad-<date>") before the new file takes its place.
#include "uPreferences.h"

class TIniPreferencesMan : public TPreferencesMan {
public:
    explicit TIniPreferencesMan(const QString& fileName);
    ~TIniPreferencesMan() override;  // writes the file

    // Writes the file now, atomically (a crash never leaves half a file).
    bool Save();

    QString FileName() const { return m_fileName; }
    QString CurrentPath() const { return m_path; }
    const QStringList& Lines() const { return m_lines; }
    bool WasDamaged() const { return m_damaged; }
    QString KeptAside() const { return m_keptAside; }

    // Byte-order marks of UTF-16 (either way) and UTF-8 are honoured; without one the
    // text is UTF-8 when it is valid UTF-8, else the locale's code page.
    static QString DecodeText(const QByteArray& bytes, bool& damaged);
    static QByteArray EncodeText(const QStringList& lines);  // BOM, UTF-16 LE, CR LF
    static QStringList SplitLines(const QString& text);

    bool GetValueNames(QStringList& list) override;  // appended, in file order
    bool GetKeyNames(QStringList& list) override;    // direct sub-keys, appended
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
    void Load();
    bool OpenPath(const QString& path, bool create);
    qsizetype SectionEnd() const;
    qsizetype FindEntry(const QString& name) const;
    bool KeepAside();

    QString m_fileName;
    QStringList m_lines;
    QString m_path;
    qsizetype m_section = 0;
    bool m_damaged = false;
    QString m_keptAside;
};
