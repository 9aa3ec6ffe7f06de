/*
 * Converts keyboard shortcuts between three forms: a compact value whose low byte is a virtual-key
 * code combined with modifier flags, text such as "Ctrl+Shift+F5", and QKeySequence. Letters,
 * digits and F1–F24 are mapped by code range, and other keys through the kKeys table, which holds
 * each key's code, display name and Qt key. A QKeySequence goes back to the compact form through
 * Qt's portable text, with Qt's key names renamed to this table's names.
 */
#include "uShortcuts.h"

#include <QStringList>
#include <array>

namespace {

// Entries 0x6D and 0xBD both map to Qt::Key_Minus and 0x6F and 0xBF to Qt::Key_Slash, so the
// numeric-keypad keys are not told apart in a QKeySequence.
struct KeyName {
    uint16_t vk;
    const char* text;
    int qtKey;
};

// Named keys; letters, digits and F-keys are handled by rule.
constexpr std::array<KeyName, 26> kKeys{{
    {0x08, "BkSp", Qt::Key_Backspace}, {0x09, "Tab", Qt::Key_Tab}, {0x0D, "Enter", Qt::Key_Return},
    {0x1B, "Esc", Qt::Key_Escape}, {0x20, "Space", Qt::Key_Space}, {0x21, "PgUp", Qt::Key_PageUp},
    {0x22, "PgDn", Qt::Key_PageDown}, {0x23, "End", Qt::Key_End}, {0x24, "Home", Qt::Key_Home},
    {0x25, "Left", Qt::Key_Left}, {0x26, "Up", Qt::Key_Up}, {0x27, "Right", Qt::Key_Right},
    {0x28, "Down", Qt::Key_Down}, {0x2D, "Ins", Qt::Key_Insert}, {0x2E, "Del", Qt::Key_Delete},
    {0x6A, "Num *", Qt::Key_Asterisk}, {0x6B, "Num +", Qt::Key_Plus}, {0x6D, "Num -", Qt::Key_Minus},
    {0x6F, "Num /", Qt::Key_Slash}, {0xBB, "=", Qt::Key_Equal}, {0xBC, ",", Qt::Key_Comma},
    {0xBD, "-", Qt::Key_Minus}, {0xBE, ".", Qt::Key_Period}, {0xBF, "/", Qt::Key_Slash},
    {0xDB, "[", Qt::Key_BracketLeft}, {0xDD, "]", Qt::Key_BracketRight},
}};

// Letters and digits use their ASCII code as key code; 0x70 to 0x87 are F1 to F24, so 0x74 gives
// "F5". An unknown code gives empty text.
QString keyText(uint16_t vk)
{
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return QString(QChar(vk));
    if (vk >= 0x70 && vk <= 0x87)
        return QStringLiteral("F%1").arg(vk - 0x70 + 1);
    for (const auto& k : kKeys)
        if (k.vk == vk)
            return QString::fromLatin1(k.text);
    return {};
}

uint16_t keyFromText(const QString& t)
{
    // A single character is uppercased first, so "a" gives 0x41, the same as "A".
    if (t.size() == 1) {
        const QChar c = t.at(0).toUpper();
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            return c.unicode();
    }
    // "F5" gives 0x74. "F0", "F25" or "Fx" fall through to the table and the aliases, and end as 0
    // unless a name matches.
    if (t.size() >= 2 && (t[0] == 'F' || t[0] == 'f')) {
        bool ok = false;
        const int n = t.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 24)
            return static_cast<uint16_t>(0x70 + n - 1);
    }
    for (const auto& k : kKeys)
        if (t.compare(QLatin1String(k.text), Qt::CaseInsensitive) == 0)
            return k.vk;
    // "Return" and "Escape" are accepted as input only; output always uses "Enter" and "Esc".
    if (t.compare(QLatin1String("Return"), Qt::CaseInsensitive) == 0)
        return 0x0D;
    if (t.compare(QLatin1String("Escape"), Qt::CaseInsensitive) == 0)
        return 0x1B;
    return 0;
}

} // namespace

TShortCut TextToShortCut(const QString& text)
{
    QString rest = text.trimmed();
    TShortCut mods = 0;
    // Modifier prefixes are matched without case and may come in any order or repeat:
    // "ctrl+shift+a" gives 'A' with Ctrl and Shift.
    for (;;) {
        if (rest.startsWith(QLatin1String("Shift+"), Qt::CaseInsensitive)) {
            mods |= scShift;
            rest = rest.mid(6);
        } else if (rest.startsWith(QLatin1String("Ctrl+"), Qt::CaseInsensitive)) {
            mods |= scCtrl;
            rest = rest.mid(5);
        } else if (rest.startsWith(QLatin1String("Alt+"), Qt::CaseInsensitive)) {
            mods |= scAlt;
            rest = rest.mid(4);
        } else {
            break;
        }
    }
    const uint16_t vk = keyFromText(rest);
    // An unknown key name gives scNone even when modifiers were read.
    return vk ? static_cast<TShortCut>(vk | mods) : scNone;
}

QString ShortCutToText(TShortCut sc)
{
    // The low byte is the virtual-key code; the modifier flags are tested separately below.
    const QString key = keyText(sc & 0xFF);
    if (key.isEmpty())
        return {};
    QString t;
    // Modifiers are always written as Shift, CTRL, Alt in that order; TextToShortCut reads "CTRL+"
    // back because its prefixes ignore case.
    if (sc & scShift)
        t += QLatin1String("Shift+");
    if (sc & scCtrl)
        t += QLatin1String("CTRL+");
    if (sc & scAlt)
        t += QLatin1String("Alt+");
    return t + key;
}

QKeySequence ShortCutToKeySequence(TShortCut sc)
{
    const uint16_t vk = sc & 0xFF;
    int key = 0;
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        key = vk;
    else if (vk >= 0x70 && vk <= 0x87)
        key = Qt::Key_F1 + (vk - 0x70);
    else
        for (const auto& k : kKeys)
            if (k.vk == vk)
                key = k.qtKey;
    // A code with no Qt key gives an empty sequence, so modifiers alone are never turned into a
    // sequence.
    if (!key)
        return {};
    int mods = 0;
    if (sc & scShift)
        mods |= Qt::SHIFT;
    if (sc & scCtrl)
        mods |= Qt::CTRL;
    if (sc & scAlt)
        mods |= Qt::ALT;
    return QKeySequence(key | mods);
}

TShortCut KeySequenceToShortCut(const QKeySequence& seq)
{
    if (seq.isEmpty())
        return scNone;
    // Portable text uses Qt's names, such as "Ctrl+Return" or "PgDown"; they are renamed to the
    // table's names, and "Meta+" is removed because the compact form has no flag for it.
    QString t = seq.toString(QKeySequence::PortableText);
    t.replace(QLatin1String("Return"), QLatin1String("Enter"));
    t.replace(QLatin1String("PgDown"), QLatin1String("PgDn"));
    t.replace(QLatin1String("Meta+"), QString());
    return TextToShortCut(t);
}
