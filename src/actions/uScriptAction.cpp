/*
 * Implements the shared text conversions and the behaviour of the base, no-value and two-state
 * actions over QAction: hints, shortcuts, icons, the checked state and action list membership. A
 * user trigger or Execute reaches DoExecute, which asks OnPrepare and then HookPrepare and stops
 * if either returns false. Otherwise the action applies, running its before handler, its hook and
 * its after handler in that order. Script calls go straight to Apply, SetChecked or Toggle.
 * Recorded is where a macro line is appended to the shared MacroLines and where MacroNesting is
 * set, so actions applied inside a recorded apply record nothing of their own. Preference loading
 * runs the default handlers and then reads the stored value; saving runs the before-save hooks;
 * both log and swallow any exception.
 */
#include "uScriptAction.h"

#include "uImageList.h"
#include "uOrvActionList.h"
#include "uPreferences.h"
#include "uScriptHost.h"

#include "uActionsLog.h"

#include <QPointer>
#include <exception>

// Recording is on while this points to a list. Recording() also needs MacroNesting to be false.
QStringList* MacroLines = nullptr;
bool MacroNesting = false;
std::function<void(const QString& line)> MacroLineAdded;

namespace {

// Clears MacroNesting however the apply ends.
struct NestingGuard {
    // A guard is only made when Recording() is true, which needs MacroNesting false, so guards
    // never nest and resetting to false rather than to the earlier value is enough.
    NestingGuard() { MacroNesting = true; }
    ~NestingGuard() { MacroNesting = false; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

} // namespace

namespace actiontext {

// A leading '$' means hex, anything else decimal; unparsable or out-of-range text gives the
// fallback. For example, " $1F " gives 31, while "$" or "3000000000" give the fallback.
int32_t ToInteger(const QString& text, int32_t fallback)
{
    const QString t = text.trimmed();
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith('$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return fallback;
    return static_cast<int32_t>(v);
}

// Case is ignored. Besides the four words, any nonzero integer is true; everything else, including
// "yes" and empty text, is false. So "-2" is true and "0" is false.
bool ToBoolean(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("vrai") || t == QLatin1String("t")
        || t == QLatin1String("v"))
        return true;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok && v != 0;
}

// For example, `a b,"c,d",` gives "a", "b", "c,d" and "": the space ends "a" just as a comma
// would, the quoted comma stays inside its item, and the trailing comma adds an empty last item.
QStringList SplitDelimited(const QString& text)
{
    // The platform's delimited-text rule: ',' delimits, '"' quotes, an unquoted item
    // also ends at a space or control character.
    QStringList out;
    const int n = text.size();
    int i = 0;
    // Characters from 1 up to the space count as blanks and are skipped around items and after
    // commas.
    auto blank = [&](int k) { return k < n && text.at(k).unicode() >= 1 && text.at(k).unicode() <= ' '; };
    while (blank(i))
        ++i;
    while (i < n) {
        QString item;
        if (text.at(i) == '"') {
            ++i;
            // A quoted item with no closing quote takes the rest of the text.
            while (i < n) {
                if (text.at(i) == '"') {
                    // Inside quotes, a doubled quote stands for one literal quote.
                    if (i + 1 < n && text.at(i + 1) == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            const int start = i;
            while (i < n && text.at(i).unicode() > ' ' && text.at(i) != ',')
                ++i;
            item = text.mid(start, i - start);
        }
        out.append(item);
        while (blank(i))
            ++i;
        if (i < n && text.at(i) == ',') {
            // A comma that is the last character still yields an empty final item.
            if (i + 1 == n)
                out.append(QString());
            do
                ++i;
            while (blank(i));
        }
    }
    return out;
}

// For example, "it's" followed by a line feed becomes 'it''s'#10. Each run of printable characters
// is quoted, and each control character is closed off and written by its code.
QString PascalString(const QString& s)
{
    // Quotes are doubled and control characters written as #n so that a recorded line
    // always replays to the same text.
    QString out;
    bool open = false;
    for (const QChar c : s) {
        if (c.unicode() < 32) {
            if (open) {
                out += '\'';
                open = false;
            }
            out += '#' + QString::number(c.unicode());
        } else {
            if (!open) {
                out += '\'';
                open = true;
            }
            out += c;
            if (c == '\'')
                out += '\'';
        }
    }
    if (open)
        out += '\'';
    // The empty string yields the empty literal rather than nothing.
    return out.isEmpty() ? QStringLiteral("''") : out;
}

QString HexColor(TColor c)
{
    // The value is written in upper-case hex, padded to six digits: 255 gives "$0000FF". A value
    // wider than six digits keeps all of its digits.
    return QLatin1Char('$') + QString::number(static_cast<uint32_t>(c), 16).toUpper().rightJustified(6, '0');
}

} // namespace actiontext

using namespace actiontext;

// `throw;` rethrows the exception being handled so that it can be sorted into std::exception or
// anything else; outside a catch it would call std::terminate. A null action logs an empty id.
void LogCaughtException(const TCustomAbstractAction* action, const char* operation)
{
    const QString id = action ? action->InternalId : QString();
    try {
        throw;
    } catch (const std::exception& e) {
        qCWarning(lcActions).noquote() << "Action" << id << "failed while" << operation << ":" << e.what();
    } catch (...) {
        qCWarning(lcActions).noquote() << "Action" << id << "failed while" << operation << ": unknown exception";
    }
}

// ---------------------------------------------------------------- TCustomAbstractAction

TCustomAbstractAction::TCustomAbstractAction(QObject* owner) : QAction(FindOwnerForm(owner))
{
    init();
}

TCustomAbstractAction::TCustomAbstractAction(const QString& internalId, TCustomOrvActionList* list)
    : QAction(FindOwnerForm(list))
{
    init();
    // Set after init(), so the object name and InternalId match the given id.
    InternalId = internalId;
    setObjectName(internalId);
    if (list)
        list->AddAction(this);
    Category = QStringLiteral("internal");
}

TCustomAbstractAction::~TCustomAbstractAction()
{
    // Only an action that knows its list removes itself from it.
    if (m_list)
        m_list->RemoveAction(this);
}

void TCustomAbstractAction::init()
{
    connect(this, &QAction::triggered, this, &TCustomAbstractAction::triggeredByUser);
}

// If the stored state is false, a click checks the QAction; it is reset to unchecked with signals
// blocked. TCheckAction::DoExecute then toggles through SetChecked, which records and applies. If
// a prepare handler vetoes, the action stays unchecked.
void TCustomAbstractAction::triggeredByUser()
{
    // A checkable QAction flips itself before `triggered`; our own state decides.
    if (isCheckable() && isChecked() != m_checked) {
        QSignalBlocker block(this);
        QAction::setChecked(m_checked);
    }
    DoExecute(this);
}

bool TCustomAbstractAction::Execute()
{
    // A true result only means the action was enabled; a prepare handler can still stop it.
    if (!isEnabled())
        return false;
    DoExecute(this);
    return true;
}

void TCustomAbstractAction::SetHint(const QString& hint)
{
    m_hint = hint;
    setToolTip(hint);
    // The tooltip gets the whole hint, while the status tip gets the first line after the last
    // '|'. For example, "Open|Open a file\nCtrl+O" shows "Open a file".
    setStatusTip(hint.section('|', -1).section('\n', 0, 0));
}

void TCustomAbstractAction::SetShortCut(TShortCut sc)
{
    m_shortCut = sc;
    // Rebuilds the whole QAction shortcut list so that the new primary key comes first.
    SetSecondaryShortcuts(m_secondary);
}

void TCustomAbstractAction::SetSecondaryShortcuts(const QList<TShortCut>& list)
{
    m_secondary = list;
    QList<QKeySequence> keys;
    // Zero entries are skipped. The primary goes first because QAction::shortcut() reports the
    // first entry of the list.
    if (m_shortCut)
        keys.append(ShortCutToKeySequence(m_shortCut));
    for (TShortCut s : list)
        if (s)
            keys.append(ShortCutToKeySequence(s));
    setShortcuts(keys);
}

void TCustomAbstractAction::SetImageIndex(int index)
{
    // Returning on an unchanged index means OnImageChanged fires only on a real change, and only
    // while the action is in a list.
    if (index == m_imageIndex)
        return;
    m_imageIndex = index;
    RefreshIcon();
    if (m_list && OnImageChanged)
        OnImageChanged(m_list->Images(), index);
}

void TCustomAbstractAction::RefreshIcon()
{
    TCustomImageList* images = m_list ? m_list->Images() : nullptr;
    // An empty icon is used when there is no list, no image list or a negative index.
    setIcon(images && m_imageIndex >= 0 ? images->Icon(m_imageIndex) : QIcon());
}

void TCustomAbstractAction::SetActionList(TCustomOrvActionList* list)
{
    if (m_list == list)
        return;
    TCustomOrvActionList* old = m_list;
    // m_list is null while the old list removes the action, and it holds the new list before that
    // list adds it.
    m_list = nullptr;
    if (old)
        old->RemoveAction(this);
    m_list = list;
    if (list)
        list->AddAction(this);
    RefreshIcon();
}

void TCustomAbstractAction::ClearBindings()
{
    Category.clear();
    ScriptName.clear();
    // This still reapplies the old secondary keys; the next call clears them.
    SetShortCut(0);
    SetSecondaryShortcuts({});
}

void TCustomAbstractAction::SetCheckedState(bool checked)
{
    m_checked = checked;
    // The blocker keeps toggled and changed from firing for a state set by code.
    QSignalBlocker block(this);
    // Setting true makes the action checkable; setting false leaves a non-checkable action as it
    // is.
    if (checked && !isCheckable())
        setCheckable(true);
    QAction::setChecked(checked);
}

void TCustomAbstractAction::Recorded(const QString& line, bool setsNesting, const std::function<void()>& apply)
{
    // When recording, a call with an empty line and no nesting flag runs apply unguarded, so the
    // actions it triggers record their own lines.
    if (Recording() && (!line.isEmpty() || setsNesting)) {
        if (!line.isEmpty()) {
            MacroLines->append(line);
            if (MacroLineAdded)
                MacroLineAdded(line);
        }
        NestingGuard guard;
        apply();
    } else {
        apply();
    }
}

// ---------------------------------------------------------------- TNopeAction

QString TNopeAction::MacroLine() const
{
    // For example, ScriptName "Refresh" gives "    Refresh;".
    return QStringLiteral("    ") + ScriptName + QStringLiteral(";");
}

void TNopeAction::DoExecute(QObject*)
{
    if (OnPrepare && !OnPrepare(this))
        return;
    if (HookPrepare && !HookPrepare())
        return;
    Apply();
}

void TNopeAction::Apply()
{
    auto run = [this] {
        if (OnBeforeApply)
            OnBeforeApply(this);
        if (HookApply)
            HookApply();
        if (OnAfterApply)
            OnAfterApply(this);
    };
    // An action without a ScriptName records nothing and leaves nested actions free to record.
    Recorded(Recording() && !ScriptName.isEmpty() ? MacroLine() : QString(), false, run);
}

bool TNopeAction::RegisterInScript(TCustomScriptHost* host)
{
    // An unnamed action has nothing to call, so nothing is registered and the result is false.
    if (!host || ScriptName.isEmpty())
        return false;
    QString decl;
    GetScriptDeclaration(decl);
    // Through the QPointer, a script call made after the action is destroyed does nothing.
    QPointer<TNopeAction> self(this);
    return host->AddMethod(decl, [self](TScriptArgs&) -> QVariant {
        if (self)
            self->Apply();
        return {};
    });
}

void TNopeAction::GetScriptDeclaration(QString& text)
{
    text = QStringLiteral("procedure ") + ScriptName + QStringLiteral(";");
}

void TNopeAction::GetSwitchSyntax(QString& text)
{
    // For example, Switch "r" gives "/r".
    text = QStringLiteral("/") + Switch;
}

void TNopeAction::ClearBindings()
{
    TAbstractAction::ClearBindings();
    HookPrepare = nullptr;
    HookApply = nullptr;
    HookBeforeSave = nullptr;
}

void TNopeAction::ApplyText(const QString&)
{
    // The text is ignored; a no-value action just applies.
    Apply();
}

bool TNopeAction::LoadFromPrefs(TOrvalisPreferences*)
{
    // Nothing is read from the preferences; the action only applies when ApplyWhenLoad is set.
    try {
        if (ApplyWhenLoad)
            Apply();
        return true;
    } catch (...) {
        LogCaughtException(this, "loading the preference");
        return false;
    }
}

bool TNopeAction::SaveToPrefs(TOrvalisPreferences*)
{
    // Nothing is written, and the results of both before-save handlers are ignored; the call
    // returns true unless one of them throws.
    try {
        if (HookBeforeSave)
            HookBeforeSave();
        if (BeforeSave)
            BeforeSave(this);
        return true;
    } catch (...) {
        LogCaughtException(this, "saving the preference");
        return false;
    }
}

// ---------------------------------------------------------------- TCheckAction

TCheckAction::TCheckAction(QObject* owner) : TCustomAbstractAction(owner)
{
    setCheckable(true);
}

TCheckAction::TCheckAction(const QString& internalId, TCustomOrvActionList* list)
    : TCustomAbstractAction(internalId, list)
{
    setCheckable(true);
}

QString TCheckAction::MacroLine() const
{
    return QStringLiteral("    set") + ScriptName + '(' + actioncodec::TBoolean::MacroArguments(Checked()) + QStringLiteral(");");
}

void TCheckAction::SetChecked(bool checked)
{
    SetCheckedState(checked);
    // The script page's own toggle records nothing but still nests what it applies.
    const bool isScriptPage = ScriptName == QLatin1String("Script");
    // The name check is exact and case-sensitive. An unchanged state still records a line and
    // applies again.
    Recorded(Recording() && !isScriptPage ? MacroLine() : QString(), isScriptPage, [this] { Apply(); });
}

void TCheckAction::SetDefaultValue(bool v)
{
    m_default = v;
    // The state and its display change, but nothing is recorded or applied.
    SetCheckedState(v);
    ShowState();
}

void TCheckAction::ShowState()
{
    const bool c = Checked();
    SetCaption(c ? m_trueCaption : m_falseCaption);
    SetHint(c ? m_trueHint : m_falseHint);
    // SetImageIndex may fire OnImageChanged.
    SetImageIndex(c ? m_trueImage : m_falseImage);
}

void TCheckAction::SetTrueCaption(const QString& s)
{
    m_trueCaption = s;
    // Each of these setters updates the display only when the state it describes is the current
    // one.
    if (Checked())
        SetCaption(s);
}
void TCheckAction::SetFalseCaption(const QString& s)
{
    m_falseCaption = s;
    if (!Checked())
        SetCaption(s);
}
void TCheckAction::SetTrueHint(const QString& s)
{
    m_trueHint = s;
    if (Checked())
        SetHint(s);
}
void TCheckAction::SetFalseHint(const QString& s)
{
    m_falseHint = s;
    if (!Checked())
        SetHint(s);
}
void TCheckAction::SetTrueImageIndex(int i)
{
    m_trueImage = i;
    if (Checked())
        SetImageIndex(i);
}
void TCheckAction::SetFalseImageIndex(int i)
{
    m_falseImage = i;
    if (!Checked())
        SetImageIndex(i);
}

// Unlike a valued action, no prepare handler is needed; without one the action simply toggles.
void TCheckAction::DoExecute(QObject*)
{
    if (OnPrepare && !OnPrepare(this))
        return;
    if (HookPrepare && !HookPrepare())
        return;
    SetChecked(!Checked());
}

void TCheckAction::Apply()
{
    if (Checked()) {
        if (OnBeforeTrueApply)
            OnBeforeTrueApply(this);
        if (HookTrueApply)
            HookTrueApply();
        if (OnAfterTrueApply)
            OnAfterTrueApply(this);
    } else {
        if (OnBeforeFalseApply)
            OnBeforeFalseApply(this);
        if (HookFalseApply)
            HookFalseApply();
        if (OnAfterFalseApply)
            OnAfterFalseApply(this);
    }
    // The display is refreshed after the handlers, so it shows the state as it stands at the end.
    ShowState();
}

bool TCheckAction::RegisterInScript(TCustomScriptHost* host)
{
    if (!host)
        return false;
    try {
        QPointer<TCheckAction> self(this);
        // Two procedures are registered: setX takes a boolean and X toggles. The second is
        // attempted even if the first fails, and the result is true only if both succeed.
        const bool a = host->AddMethod(QStringLiteral("procedure set") + ScriptName + QStringLiteral("(const aBoolean:Boolean);"),
                                       [self](TScriptArgs& args) -> QVariant {
                                           if (self)
                                               self->SetChecked(actioncodec::TBoolean::FromScript(args));
                                           return {};
                                       });
        const bool b = host->AddMethod(QStringLiteral("procedure ") + ScriptName + QStringLiteral(";"),
                                       [self](TScriptArgs&) -> QVariant {
                                           if (self)
                                               self->Toggle();
                                           return {};
                                       });
        return a && b;
    } catch (...) {
        LogCaughtException(this, "registering in the script host");
        return false;
    }
}

void TCheckAction::GetScriptDeclaration(QString& text)
{
    // An empty Variables is filled in permanently. The two declarations are joined by CRLF.
    if (Variables.isEmpty())
        Variables = QStringLiteral("fisTrue");
    text = QStringLiteral("procedure set") + ScriptName + QStringLiteral("(const ") + Variables
        + QStringLiteral(":Boolean);\r\nprocedure ") + ScriptName + QStringLiteral(";");
}

void TCheckAction::GetSwitchSyntax(QString& text)
{
    // For example, Switch "w" gives "/w +w -w".
    text = QStringLiteral("/") + Switch + QStringLiteral(" +") + Switch + QStringLiteral(" -") + Switch;
}

void TCheckAction::ClearBindings()
{
    TCustomAbstractAction::ClearBindings();
    HookPrepare = nullptr;
    HookDefault = nullptr;
    HookBeforeSave = nullptr;
    HookTrueApply = nullptr;
    HookFalseApply = nullptr;
}

void TCheckAction::ApplyText(const QString& text)
{
    // Unrecognised text counts as false, so "yes" unchecks while "vrai" checks.
    SetChecked(ToBoolean(text));
}

bool TCheckAction::LoadFromPrefs(TOrvalisPreferences* prefs)
{
    try {
        // The default handlers may change m_default before it becomes the fallback for the read.
        if (OnDefault)
            OnDefault(this, m_default);
        if (HookDefault)
            HookDefault(m_default);
        // SetCheckedState rather than SetChecked, so loading neither records a line nor applies
        // unless ApplyWhenLoad is set.
        SetCheckedState(prefs->ReadBool(ScriptName, m_default));
        ShowState();
        if (ApplyWhenLoad)
            Apply();
        return true;
    } catch (...) {
        LogCaughtException(this, "loading the preference");
        return false;
    }
}

bool TCheckAction::SaveToPrefs(TOrvalisPreferences* prefs)
{
    try {
        // The hooks get a copy, so they can change what is written without changing Checked.
        bool v = Checked();
        if (HookBeforeSave)
            HookBeforeSave(v);
        if (BeforeSave)
            BeforeSave(this, v);
        return prefs->WriteBool(ScriptName, v);
    } catch (...) {
        LogCaughtException(this, "saving the preference");
        return false;
    }
}
