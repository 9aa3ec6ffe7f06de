#pragma once
// The storage of the portable mode: an ini file beside the program, held in memory as a
// list of lines, read when the object is created and written back when it is destroyed.
//
// Written as UTF-16 LE with a byte-order mark and CR LF after every line; sections are
// "[" + key path + "]" with "\" between nested key names, the root is "[]"; entries are
// name=value. Names of entries and sections compare without case.
//
// Floats are written with plain digits, "-", "E" and the decimal separator of the user's
// locale, with every digit needed to read back the same double. Reading accepts that
// separator, a point or a single comma, never a group separator, so a file carried between
// locales keeps its values.
//
// A text value holding a line break (or a null) is written escaped so that it stays on its
// own line: "\=" then the text with "\\", "\r", "\n" and "\0" in place of those
// characters. Other values are written as they are (backslashes included), except one that
// itself begins with "\=", which is escaped too so that it reads back unchanged.
//
// A file that cannot be read, or whose text is damaged, gives what can be read of it; it
// is moved aside ("Cinelune.ini.bad-<date>") before the new file takes its place.
#include "uPreferences.h"

#include <QLocale>

class TIniPreferencesMan : public TPreferencesMan {
public:
    explicit TIniPreferencesMan(const QString& fileName, const QLocale& locale = QLocale::system());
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

    static QString EscapeValue(const QString& value);
    static QString UnescapeValue(const QString& stored);
    static QString FloatText(double value, const QLocale& locale);
    static bool FloatValue(const QString& text, const QLocale& locale, double& value);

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
    QLocale m_locale;
    QStringList m_lines;
    QString m_path;
    qsizetype m_section = 0;
    bool m_damaged = false;
    QString m_keptAside;
};
