/*
 * Keeps preferences in an ini file as an in-memory list of text lines. The constructor loads and
 * decodes the file. The key methods move a current section index over the list, and the value
 * methods find, replace, insert or remove "name=value" lines between that section's header and the
 * next header. Values pass through an escape so that a line break stays inside its line, and
 * floats pass through a locale-tolerant text form. The destructor saves the list: a file marked
 * damaged while loading is first renamed aside, then the whole list is written through an atomic
 * save.
 */
#include "uIniPreferencesMan.h"

#include "uActionsLog.h"
#include "uFailures.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cmath>

namespace {

bool IsSectionLine(const QString& line)
{
    // Lines are not trimmed, so " [a]" with a leading space is not a header. "[]", the root, is a
    // header.
    return line.startsWith(u'[') && line.endsWith(u']');
}

QString EntryName(const QString& line, bool& isEntry)
{
    // The first "=" splits name from value, so a value may hold more "=" signs: "Width=10=x" gives
    // the name "Width". A header such as "[a=b]" is never taken as an entry.
    const qsizetype eq = line.indexOf(u'=');
    isEntry = eq >= 0 && !IsSectionLine(line);
    return isEntry ? line.left(eq) : QString();
}

bool Decode(QStringConverter::Encoding enc, QByteArrayView bytes, QString& text)
{
    // The whole buffer is decoded in one call, and any invalid sequence shows in hasError. That is
    // what lets the UTF-8 attempt in DecodeText serve as a test.
    QStringDecoder dec(enc, QStringConverter::Flag::Stateless);
    text = dec(bytes);
    return !dec.hasError();
}

bool HasLineBreak(const QString& s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

// Marks the start of an escaped value. A plain value that begins with these two characters must be
// escaped as well, or UnescapeValue would change it when it is read.
const QLatin1String kEscaped("\\=");

bool NeedsEscape(const QString& value)
{
    return HasLineBreak(value) || value.contains(QChar(0)) || value.startsWith(kEscaped);
}

// Group separators are refused: "1.500" must not read as 1500 where "." groups digits.
QLocale StrictLocale(const QLocale& locale)
{
    QLocale loc = locale;
    loc.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return loc;
}

} // namespace

// When GuardedRun reports that Load failed, the object starts from a lone root header and is
// marked damaged. Save then renames the existing file aside instead of writing over it.
TIniPreferencesMan::TIniPreferencesMan(const QString& fileName, const QLocale& locale)
    : m_fileName(fileName), m_locale(locale)
{
    if (!GuardedRun(lcActions, "reading the preference file", m_fileName, [this] { Load(); })) {
        // A lone "[]" at index 0 matches the section index 0 that the root starts at.
        m_lines = QStringList{QStringLiteral("[]")};
        m_damaged = true;
    }
    if (m_damaged)
        qCWarning(lcActions).noquote() << "the preference file" << m_fileName
                                       << "cannot be read whole; it will be kept aside at the next save";
}

TIniPreferencesMan::~TIniPreferencesMan()
{
    // Save's result is dropped here. A failure only shows in the log, and GuardedRun keeps an
    // exception from leaving the destructor.
    GuardedRun(lcActions, "writing the preference file", m_fileName, [this] { Save(); });
}

void TIniPreferencesMan::Load()
{
    m_lines.clear();
    // A missing file is not damage. The list stays empty and gets just the root header below.
    if (QFileInfo::exists(m_fileName)) {
        QFile f(m_fileName);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            // A read error keeps the bytes that were read but marks the file damaged, so it is
            // kept aside at the next save.
            if (f.error() != QFileDevice::NoError)
                m_damaged = true;
            m_lines = SplitLines(DecodeText(bytes, m_damaged));
        } else {
            m_damaged = true;
        }
    }
    // Entries above the first section belong to the root.
    m_section = m_lines.indexOf(QStringLiteral("[]"));
    if (m_section < 0) {
        m_lines.prepend(QStringLiteral("[]"));
        m_section = 0;
    }
}

QString TIniPreferencesMan::DecodeText(const QByteArray& bytes, bool& damaged)
{
    QString text;
    bool ok = true;
    if (bytes.startsWith("\xFF\xFE")) {
        // With a UTF-16 mark, an odd byte count means a half character at the end, and the file is
        // flagged. For example, 7 bytes leaves 5 after the mark.
        ok = Decode(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2), text) && bytes.size() % 2 == 0;
    } else if (bytes.startsWith("\xFE\xFF")) {
        ok = Decode(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2), text) && bytes.size() % 2 == 0;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        ok = Decode(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3), text);
    } else if (!Decode(QStringConverter::Utf8, bytes, text)) {
        ok = Decode(QStringConverter::System, bytes, text);
    }
    // Null characters do not belong in a text file: binary garbage, or UTF-16 without a
    // mark. They are dropped so that the file written back is clean text.
    if (text.contains(QChar(0))) {
        ok = false;
        text.remove(QChar(0));
    }
    // The flag is only ever set here, never cleared, so damage already noted by the caller stays
    // noted.
    if (!ok)
        damaged = true;
    return text;
}

QByteArray TIniPreferencesMan::EncodeText(const QStringList& lines)
{
    QString text;
    // Every line ends in CR LF, the last one included, so SplitLines gives the same list back. For
    // example, ["[]","a=1"] is written as "[]\r\na=1\r\n" and reads back as two lines.
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    QStringEncoder enc(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE") + QByteArray(enc(text));
}

QStringList TIniPreferencesMan::SplitLines(const QString& text)
{
    // As a string list reads a text: a final line break does not open another line.
    if (text.isEmpty())
        return {};
    QString t = text;
    // CR LF is folded first, then any lone CR. This way "a\r\nb" gives one break, not two.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    // Only one final break is dropped. "a\n\n" gives ["a",""], which keeps a trailing empty line
    // through a round trip.
    if (t.endsWith(u'\n'))
        t.chop(1);
    return t.split(u'\n');
}

bool TIniPreferencesMan::KeepAside()
{
    // A dangling symbolic link reports as not existing, yet it is still renamed aside. When there
    // is no file at all, nothing needs keeping and the call succeeds.
    if (!QFileInfo::exists(m_fileName) && !QFileInfo(m_fileName).isSymLink())
        return true;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = m_fileName + QStringLiteral(".bad-") + stamp;
    // A name already taken gets "-2", then "-3" and so on after the stamp, so no earlier kept file
    // is overwritten.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = m_fileName + QStringLiteral(".bad-") + stamp + u'-' + QString::number(n);
    if (!QFile::rename(m_fileName, target))
        return false;
    m_keptAside = target;
    return true;
}

bool TIniPreferencesMan::Save()
{
    // A file we could not read properly is kept, never overwritten.
    if (m_damaged) {
        // When the file cannot be renamed, nothing is written and the damaged flag stays set, so
        // the next Save tries again.
        if (!KeepAside()) {
            qCWarning(lcActions).noquote() << "cannot keep the damaged preference file" << m_fileName << "aside";
            return false;
        }
        // Cleared once the old file is away, so later saves by this object replace the new file
        // normally.
        m_damaged = false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed write
    // also makes commit fail, which is why write's own result is not checked.
    QSaveFile f(m_fileName);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(EncodeText(m_lines));
        if (f.commit())
            return true;
    }
    qCWarning(lcActions).noquote() << "cannot write the preference file" << m_fileName << "-" << f.errorString();
    return false;
}

bool TIniPreferencesMan::OpenPath(const QString& path, bool create)
{
    // The header is built from the whole path and compared without case. The first matching line
    // wins.
    const QString header = u'[' + path + u']';
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).compare(header, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        if (!create)
            return false;
        // A missing section is appended at the end of the list after a blank line. m_path keeps
        // the caller's spelling, not the file's.
        m_lines << QString() << header;
        index = m_lines.size() - 1;
    }
    m_path = path;
    m_section = index;
    return true;
}

bool TIniPreferencesMan::OpenKey(const QString& name, bool create)
{
    if (HasLineBreak(name))
        return false;
    // Nested names join with a backslash. At the root, "Window" opens "[Window]". Inside "Window",
    // "Pos" opens "[Window\Pos]". The current key stays there until CloseKey.
    return OpenPath(m_path.isEmpty() ? name : m_path + u'\\' + name, create);
}

bool TIniPreferencesMan::CloseKey()
{
    const qsizetype slash = m_path.lastIndexOf(u'\\');
    // Goes up one level: "A\B" gives "A", and "A" gives the root "[]". When the parent has no
    // header line of its own, for example after OpenKey("B\C") from the root, this returns false
    // and the current key does not change.
    return OpenPath(slash < 0 ? QString() : m_path.left(slash), false);
}

qsizetype TIniPreferencesMan::SectionEnd() const
{
    // New entries of the current section are inserted at the returned index, so they stay before
    // the next header.
    for (qsizetype i = m_section + 1; i < m_lines.size(); ++i)
        if (IsSectionLine(m_lines.at(i)))
            return i;
    return m_lines.size();
}

qsizetype TIniPreferencesMan::FindEntry(const QString& name) const
{
    const qsizetype end = SectionEnd();
    // Only the current section is searched, without case, and the first match is returned.
    for (qsizetype i = m_section + 1; i < end; ++i) {
        bool isEntry = false;
        const QString n = EntryName(m_lines.at(i), isEntry);
        if (isEntry && n.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool TIniPreferencesMan::GetValueNames(QStringList& list)
{
    const qsizetype end = SectionEnd();
    for (qsizetype i = m_section + 1; i < end; ++i) {
        bool isEntry = false;
        const QString n = EntryName(m_lines.at(i), isEntry);
        if (isEntry)
            list << n;
    }
    return true;
}

bool TIniPreferencesMan::GetKeyNames(QStringList& list)
{
    // Only the direct sub-keys, as the hive lists them; the root's are "[name]".
    const QString prefix = m_path.isEmpty() ? QStringLiteral("[") : u'[' + m_path + u'\\';
    QStringList found;
    for (const QString& line : std::as_const(m_lines)) {
        if (!IsSectionLine(line) || !line.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // Drops the prefix and the closing "]". Under "A", "[A\B]" gives "B". "[A\B\C]" gives
        // "B\C" and is skipped below because it is not direct. At the root, "[]" gives an empty
        // name and is skipped.
        const QString name = line.mid(prefix.size(), line.size() - prefix.size() - 1);
        // Names differing only in case are listed once, with the first spelling found.
        if (name.isEmpty() || name.contains(u'\\') || found.contains(name, Qt::CaseInsensitive))
            continue;
        found << name;
    }
    list << found;
    return true;
}

bool TIniPreferencesMan::WriteString(const QString& name, const QString& value)
{
    // A line break in a name would cut the entry in two and could forge a section: refuse
    // it. Values are escaped instead, so they never leave their line.
    if (HasLineBreak(name) || name.contains(QChar(0)) || name.contains(u'=') || name.startsWith(u'['))
        return false;
    const QString line = name + u'=' + EscapeValue(value);
    const qsizetype i = FindEntry(name);
    // An existing entry is replaced where it stands, so the order of entries is kept. A new one
    // goes at the end of the section.
    if (i >= 0)
        m_lines[i] = line;
    else
        m_lines.insert(SectionEnd(), line);
    return true;
}

bool TIniPreferencesMan::ReadString(const QString& name, QString& value)
{
    const qsizetype i = FindEntry(name);
    if (i < 0)
        return false;
    const QString& line = m_lines.at(i);
    // Everything after the first "=" is the value, so "Name=" reads as an empty string and returns
    // true.
    value = UnescapeValue(line.mid(line.indexOf(u'=') + 1));
    return true;
}

bool TIniPreferencesMan::DeleteValue(const QString& name)
{
    const qsizetype i = FindEntry(name);
    if (i < 0)
        return false;
    m_lines.removeAt(i);
    return true;
}

bool TIniPreferencesMan::WriteBool(const QString& name, bool value)
{
    return WriteString(name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

bool TIniPreferencesMan::ReadBool(const QString& name, bool& value)
{
    QString text;
    if (!ReadString(name, text))
        return false;
    // Only the exact spellings "True" and "False" are accepted. Any other text returns false and
    // leaves value untouched.
    if (text == QLatin1String("True"))
        value = true;
    else if (text == QLatin1String("False"))
        value = false;
    else
        return false;
    return true;
}

bool TIniPreferencesMan::WriteInteger(const QString& name, int32_t value)
{
    return WriteString(name, QString::number(value));
}

bool TIniPreferencesMan::ReadInteger(const QString& name, int32_t& value)
{
    QString text;
    if (!ReadString(name, text))
        return false;
    bool ok = false;
    // Text that does not parse as a base-10 int32, such as "abc" or "99999999999", stores 0. The
    // call still returns true, so a caller's default replaces only a missing entry.
    const int32_t v = text.trimmed().toInt(&ok, 10);
    value = ok ? v : 0;
    return true;
}

bool TIniPreferencesMan::WriteFloat(const QString& name, double value)
{
    return WriteString(name, FloatText(value, m_locale));
}

bool TIniPreferencesMan::ReadFloat(const QString& name, double& value)
{
    QString text;
    if (!ReadString(name, text))
        return false;
    double v = 0.0;
    // As with integers, unreadable text gives 0.0 with true, and only a missing entry returns
    // false.
    value = FloatValue(text, m_locale, v) ? v : 0.0;
    return true;
}

QString TIniPreferencesMan::FloatText(double value, const QLocale& locale)
{
    // Plain digits, "-" and "E" with the locale's decimal separator, as a float is
    // written in the user's locale by the usual float-to-text routine; the locale's own
    // number forms (native digits, "×10^") do not read back.
    const double size = std::abs(value);
    // Plain notation is used only for magnitudes in [1e-5, 1e15) and for zero. Others get an
    // exponent, so 1e20 comes out as "1e+20".
    const bool fixed = size == 0.0 || (size >= 1e-5 && size < 1e15);
    // Shortest round-trip digits: 0.1 gives "0.1", not "0.10000000000000001".
    QString text = QString::number(value, fixed ? 'f' : 'g', QLocale::FloatingPointShortest);
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0)
        text = text.left(e) + u'E' + QString::number(text.mid(e + 1).toInt());
    const QString point = locale.decimalPoint();
    if (point != QLatin1String("."))
        text.replace(u'.', point);
    return text;
}

bool TIniPreferencesMan::FloatValue(const QString& text, const QLocale& locale, double& value)
{
    // The text is normalised to C-locale form first, and that locale refuses group separators.
    const QLocale c = StrictLocale(QLocale::c());
    QString plain = text.trimmed();
    const QString point = locale.decimalPoint();
    if (point != QLatin1String("."))
        plain.replace(point, QLatin1String("."));
    // A file carried over from another locale: its decimal comma or separator, its minus.
    plain.replace(QChar(0x066B), u'.').replace(QChar(0x2212), u'-');
    // A single comma with no point is taken as a decimal comma whatever the locale. "1,5" reads as
    // 1.5, and "1,500" also reads as 1.5. "1,000,000" has two commas, is left alone and fails the
    // C parse.
    if (plain.count(u',') == 1 && !plain.contains(u'.'))
        plain.replace(u',', u'.');
    bool ok = false;
    value = c.toDouble(plain, &ok);
    if (!ok)  // the locale's own number form, as some earlier files have it
        value = StrictLocale(locale).toDouble(text.trimmed(), &ok);
    if (!ok)
        value = 0.0;
    return ok;
}

QString TIniPreferencesMan::EscapeValue(const QString& value)
{
    if (!NeedsEscape(value))
        return value;
    // For example, the value a, line feed, b is stored as "\=a\nb" with a literal backslash and
    // "n". In escaped values each backslash is doubled. In plain values backslashes stay single.
    QString out = kEscaped;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case 0: out += QLatin1String("\\0"); break;
        default: out += c;
        }
    }
    return out;
}

QString TIniPreferencesMan::UnescapeValue(const QString& stored)
{
    if (!stored.startsWith(kEscaped))
        return stored;
    QString out;
    out.reserve(stored.size());
    // Reading starts after the two-character marker.
    for (qsizetype i = kEscaped.size(); i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        // A lone backslash at the very end is kept as it is.
        if (c != u'\\' || i + 1 == stored.size()) {
            out += c;
            continue;
        }
        // An unknown sequence (a hand-edited file) is kept as it stands.
        switch (stored.at(i + 1).unicode()) {
        case u'\\': out += u'\\'; break;
        case u'r': out += u'\r'; break;
        case u'n': out += u'\n'; break;
        case u'0': out += QChar(0); break;
        // Only the backslash is copied here. The continue skips the step past the next character,
        // so that character is read again as ordinary text: "\=a\qb" gives "a\qb".
        default: out += c; continue;
        }
        ++i;
    }
    return out;
}
