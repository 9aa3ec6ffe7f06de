#include "uScriptAction.h"

#include "uImageList.h"
#include "uOrvActionList.h"
#include "uPreferences.h"
#include "uScriptHost.h"

#include <QLocale>
#include <QPointer>

QStringList* MacroLines = nullptr;
bool MacroNesting = false;

namespace {

// Clears MacroNesting however the apply ends.
struct NestingGuard {
    NestingGuard() { MacroNesting = true; }
    ~NestingGuard() { MacroNesting = false; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

QString boolWord(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

qint64 argInt(const TScriptArgs& a, int i)
{
    return i < a.size() ? a.at(i).toLongLong() : 0;
}

QString argString(const TScriptArgs& a, int i)
{
    return i < a.size() ? a.at(i).toString() : QString();
}

bool argBool(const TScriptArgs& a, int i)
{
    return i < a.size() && a.at(i).toBool();
}

// Point and rectangle texts: "(a, b, ...)" with at least `fields` comma-separated parts.
bool splitParenthesized(const QString& text, int fields, QList<int32_t>& out)
{
    const QString t = text.trimmed();
    if (!t.startsWith('(') || !t.endsWith(')'))
        return false;
    const QString inner = t.mid(1, t.size() - 2);
    const QStringList parts = inner.split(',');
    if (parts.size() < fields)
        return false;
    out.clear();
    for (int i = 0; i < fields; ++i) {
        // The last field takes the rest of the text up to ")".
        const QString p = i == fields - 1 ? parts.mid(i).join(',') : parts.at(i);
        out.append(actiontext::ToInteger(p.trimmed(), 0));
    }
    return true;
}

} // namespace

namespace actiontext {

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

QStringList SplitDelimited(const QString& text)
{
    // The platform's delimited-text rule: ',' delimits, '"' quotes, an unquoted item
    // also ends at a space or control character.
    QStringList out;
    const int n = text.size();
    int i = 0;
    auto blank = [&](int k) { return k < n && text.at(k).unicode() >= 1 && text.at(k).unicode() <= ' '; };
    while (blank(i))
        ++i;
    while (i < n) {
        QString item;
        if (text.at(i) == '"') {
            ++i;
            while (i < n) {
                if (text.at(i) == '"') {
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
            if (i + 1 == n)
                out.append(QString());
            do
                ++i;
            while (blank(i));
        }
    }
    return out;
}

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
    return out.isEmpty() ? QStringLiteral("''") : out;
}

QString HexColor(TColor c)
{
    return QLatin1Char('$') + QString::number(static_cast<uint32_t>(c), 16).toUpper().rightJustified(6, '0');
}

} // namespace actiontext

using namespace actiontext;

// ---------------------------------------------------------------- TCustomAbstractAction

TCustomAbstractAction::TCustomAbstractAction(QObject* owner) : QAction(FindOwnerForm(owner))
{
    init();
}

TCustomAbstractAction::TCustomAbstractAction(const QString& internalId, TCustomOrvActionList* list)
    : QAction(FindOwnerForm(list))
{
    init();
    InternalId = internalId;
    setObjectName(internalId);
    if (list)
        list->AddAction(this);
    Category = QStringLiteral("internal");
}

TCustomAbstractAction::~TCustomAbstractAction()
{
    if (m_list)
        m_list->RemoveAction(this);
}

void TCustomAbstractAction::init()
{
    connect(this, &QAction::triggered, this, &TCustomAbstractAction::triggeredByUser);
}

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
    if (!isEnabled())
        return false;
    DoExecute(this);
    return true;
}

void TCustomAbstractAction::SetHint(const QString& hint)
{
    m_hint = hint;
    setToolTip(hint);
    setStatusTip(hint.section('|', -1).section('\n', 0, 0));
}

void TCustomAbstractAction::SetShortCut(TShortCut sc)
{
    m_shortCut = sc;
    SetSecondaryShortcuts(m_secondary);
}

void TCustomAbstractAction::SetSecondaryShortcuts(const QList<TShortCut>& list)
{
    m_secondary = list;
    QList<QKeySequence> keys;
    if (m_shortCut)
        keys.append(ShortCutToKeySequence(m_shortCut));
    for (TShortCut s : list)
        if (s)
            keys.append(ShortCutToKeySequence(s));
    setShortcuts(keys);
}

void TCustomAbstractAction::SetImageIndex(int index)
{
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
    setIcon(images && m_imageIndex >= 0 ? images->Icon(m_imageIndex) : QIcon());
}

void TCustomAbstractAction::SetActionList(TCustomOrvActionList* list)
{
    if (m_list == list)
        return;
    TCustomOrvActionList* old = m_list;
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
    SetShortCut(0);
    SetSecondaryShortcuts({});
}

void TCustomAbstractAction::SetCheckedState(bool checked)
{
    m_checked = checked;
    QSignalBlocker block(this);
    if (checked && !isCheckable())
        setCheckable(true);
    QAction::setChecked(checked);
}

void TCustomAbstractAction::Recorded(const QString& line, bool setsNesting, const std::function<void()>& apply)
{
    if (Recording() && (!line.isEmpty() || setsNesting)) {
        if (!line.isEmpty())
            MacroLines->append(line);
        NestingGuard guard;
        apply();
    } else {
        apply();
    }
}

// ---------------------------------------------------------------- TNopeAction

QString TNopeAction::MacroLine() const
{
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
    Recorded(Recording() && !ScriptName.isEmpty() ? MacroLine() : QString(), false, run);
}

bool TNopeAction::RegisterInScript(TCustomScriptHost* host)
{
    if (!host || ScriptName.isEmpty())
        return false;
    QString decl;
    GetScriptDeclaration(decl);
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
    Apply();
}

bool TNopeAction::LoadFromPrefs(TOrvalisPreferences*)
{
    try {
        if (ApplyWhenLoad)
            Apply();
        return true;
    } catch (...) {
        return false;
    }
}

bool TNopeAction::SaveToPrefs(TOrvalisPreferences*)
{
    try {
        if (HookBeforeSave)
            HookBeforeSave();
        if (BeforeSave)
            BeforeSave(this);
        return true;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------- valued classes

namespace {
template <class A>
bool registerSetter(A* action, TCustomScriptHost* host,
                    std::function<typename A::ValueType(const TScriptArgs&)> convert)
{
    if (!host)
        return false;
    QString decl;
    action->GetScriptDeclaration(decl);
    QPointer<A> self(action);
    return host->AddMethod(decl, [self, convert](TScriptArgs& args) -> QVariant {
        if (self)
            self->SetValue(convert(args));
        return {};
    });
}
} // namespace

// wide string
bool TWidestringAction::RegisterInScript(TCustomScriptHost* host)
{
    return registerSetter<TWidestringAction>(this, host, [](const TScriptArgs& a) { return argString(a, 0); });
}
void TWidestringAction::ApplyText(const QString& text) { SetValue(text); }
QString TWidestringAction::MacroLine() const
{
    return QStringLiteral("    ") + ScriptName + '(' + PascalString(m_value) + QStringLiteral(");");
}
QString TWidestringAction::ReadPrefs(TOrvalisPreferences* p, const QString& def) { return p->ReadString(ScriptName, def); }
bool TWidestringAction::WritePrefs(TOrvalisPreferences* p, const QString& v) { return p->WriteString(ScriptName, v); }
QString TWidestringAction::DeclarationText() const
{
    return QStringLiteral("procedure ") + ScriptName + QStringLiteral("(const ") + Variables + QStringLiteral(":widestring);");
}

// string list
bool TWStringsAction::RegisterInScript(TCustomScriptHost* host)
{
    return registerSetter<TWStringsAction>(this, host, [](const TScriptArgs& a) {
        QStringList l;
        if (!a.isEmpty())
            for (const QVariant& v : a.at(0).toList())
                l.append(v.toString());
        return l;
    });
}
void TWStringsAction::ApplyText(const QString& text) { SetValue(SplitDelimited(text)); }
QString TWStringsAction::MacroLine() const
{
    QStringList items;
    for (const QString& s : m_value)
        items.append(PascalString(s));
    return QStringLiteral("    ") + ScriptName + QStringLiteral("([") + items.join(QStringLiteral(", ")) + QStringLiteral("]);");
}
bool TWStringsAction::LoadFromPrefs(TOrvalisPreferences* prefs)
{
    m_value.clear();
    return TValuedAction::LoadFromPrefs(prefs);
}
QStringList TWStringsAction::ReadPrefs(TOrvalisPreferences* p, const QStringList& def)
{
    QStringList out;
    p->ReadStrings(ScriptName, def, out);
    return out;
}
bool TWStringsAction::WritePrefs(TOrvalisPreferences* p, const QStringList& v) { return p->WriteStrings(ScriptName, v); }
QString TWStringsAction::DeclarationText() const
{
    return QStringLiteral("procedure ") + ScriptName + QStringLiteral("(ws:array of widestring);");
}

// font
bool TFontAction::RegisterInScript(TCustomScriptHost* host)
{
    return registerSetter<TFontAction>(this, host, [](const TScriptArgs& a) {
        TFont f;
        f.Name = argString(a, 0);
        f.Size = static_cast<int32_t>(argInt(a, 1));
        f.Color = static_cast<TColor>(argInt(a, 2));
        f.Bold = argBool(a, 3);
        f.Italic = argBool(a, 4);
        f.Underline = argBool(a, 5);
        f.StrikeOut = argBool(a, 6);
        return f;
    });
}
void TFontAction::ApplyText(const QString&) {}
QString TFontAction::MacroLine() const
{
    const TFont& f = m_value;
    return QStringLiteral("    ") + ScriptName + '(' + PascalString(f.Name) + QStringLiteral(", ")
        + QString::number(f.Size) + QStringLiteral(", ") + HexColor(f.Color) + QStringLiteral(", ")
        + boolWord(f.Bold) + QStringLiteral(", ") + boolWord(f.Italic) + QStringLiteral(", ")
        + boolWord(f.Underline) + QStringLiteral(", ") + boolWord(f.StrikeOut) + QStringLiteral(");");
}
TFont TFontAction::ReadPrefs(TOrvalisPreferences* p, const TFont& def)
{
    TFont out;
    p->ReadFont(ScriptName, def, out);
    return out;
}
bool TFontAction::WritePrefs(TOrvalisPreferences* p, const TFont& v) { return p->WriteFont(ScriptName, v); }
QString TFontAction::DeclarationText() const
{
    return QStringLiteral("procedure ") + ScriptName
        + QStringLiteral("(aName:widestring;aSize:integer;aColor:TColor;isBold:Boolean;isItalic:Boolean;isUnderline:Boolean;isStrikeOut:Boolean);");
}

// integer
bool TIntegerAction::RegisterInScript(TCustomScriptHost* host)
{
    return registerSetter<TIntegerAction>(this, host, [](const TScriptArgs& a) { return static_cast<int32_t>(argInt(a, 0)); });
}
void TIntegerAction::ApplyText(const QString& text) { SetValue(ToInteger(text, -1)); }
QString TIntegerAction::MacroLine() const
{
    return QStringLiteral("    ") + ScriptName + '(' + QString::number(m_value) + QStringLiteral(");");
}
int32_t TIntegerAction::ReadPrefs(TOrvalisPreferences* p, const int32_t& def) { return p->ReadInteger(ScriptName, def); }
bool TIntegerAction::WritePrefs(TOrvalisPreferences* p, const int32_t& v) { return p->WriteInteger(ScriptName, v); }
QString TIntegerAction::DeclarationText() const
{
    return QStringLiteral("procedure ") + ScriptName + QStringLiteral("(const ") + Variables + QStringLiteral(":integer);");
}

// colour
bool TColorAction::RegisterInScript(TCustomScriptHost* host)
{
    return registerSetter<TColorAction>(this, host, [](const TScriptArgs& a) { return static_cast<TColor>(argInt(a, 0)); });
}
void TColorAction::ApplyText(const QString& text)
{
    TColor c = 0;
    if (StringToColor(text, c))
        SetValue(c);
}
QString TColorAction::MacroLine() const
{
    return QStringLiteral("    ") + ScriptName + '(' + HexColor(m_value) + QStringLiteral(");");
}
TColor TColorAction::ReadPrefs(TOrvalisPreferences* p, const TColor& def) { return p->ReadInteger(ScriptName, def); }
bool TColorAction::WritePrefs(TOrvalisPreferences* p, const TColor& v) { return p->WriteInteger(ScriptName, v); }
QString TColorAction::DeclarationText() const
{
    return QStringLiteral("procedure ") + ScriptName + QStringLiteral("(const ") + Variables + QStringLiteral(":TColor);");
}

// double
bool TDoubleAction::RegisterInScript(TCustomScriptHost* host)
{
    return registerSetter<TDoubleAction>(this, host, [](const TScriptArgs& a) { return a.isEmpty() ? 0.0 : a.at(0).toDouble(); });
}
void TDoubleAction::ApplyText(const QString& text)
{
    bool ok = false;
    double v = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        v = QLocale::c().toDouble(text.trimmed(), &ok);
    SetValue(ok ? v : 0.0);
}
QString TDoubleAction::MacroLine() const
{
    // A Pascal literal, whatever the user's decimal separator: the line must replay.
    return QStringLiteral("    ") + ScriptName + '(' + QLocale::c().toString(m_value, 'g', QLocale::FloatingPointShortest)
        + QStringLiteral(");");
}
double TDoubleAction::ReadPrefs(TOrvalisPreferences* p, const double& def) { return p->ReadFloat(ScriptName, def); }
bool TDoubleAction::WritePrefs(TOrvalisPreferences* p, const double& v) { return p->WriteFloat(ScriptName, v); }
QString TDoubleAction::DeclarationText() const
{
    return QStringLiteral("procedure ") + ScriptName + QStringLiteral("(const ") + Variables + QStringLiteral(":Double);");
}

// point
bool TPointAction::RegisterInScript(TCustomScriptHost* host)
{
    return registerSetter<TPointAction>(this, host, [](const TScriptArgs& a) {
        return TPoint{static_cast<int32_t>(argInt(a, 0)), static_cast<int32_t>(argInt(a, 1))};
    });
}
void TPointAction::ApplyText(const QString& text)
{
    QList<int32_t> v;
    if (splitParenthesized(text, 2, v))
        SetValue(TPoint{v[0], v[1]});
}
QString TPointAction::MacroLine() const
{
    return QStringLiteral("    ") + ScriptName + '(' + QString::number(m_value.X) + ',' + QString::number(m_value.Y)
        + QStringLiteral(");");
}
TPoint TPointAction::ReadPrefs(TOrvalisPreferences* p, const TPoint& def) { return p->ReadPoint(ScriptName, def); }
bool TPointAction::WritePrefs(TOrvalisPreferences* p, const TPoint& v) { return p->WritePoint(ScriptName, v); }
QString TPointAction::DeclarationText() const
{
    return QStringLiteral("procedure ") + ScriptName + QStringLiteral("(const ") + Variables + QStringLiteral(":integer);");
}

// rectangle
bool TRectAction::RegisterInScript(TCustomScriptHost* host)
{
    // Parameters come as left, right, top, bottom.
    return registerSetter<TRectAction>(this, host, [](const TScriptArgs& a) {
        TRect r;
        r.Left = static_cast<int32_t>(argInt(a, 0));
        r.Right = static_cast<int32_t>(argInt(a, 1));
        r.Top = static_cast<int32_t>(argInt(a, 2));
        r.Bottom = static_cast<int32_t>(argInt(a, 3));
        return r;
    });
}
void TRectAction::ApplyText(const QString& text)
{
    QList<int32_t> v;
    if (splitParenthesized(text, 4, v))
        SetValue(TRect{v[0], v[1], v[2], v[3]});
}
QString TRectAction::MacroLine() const
{
    const TRect& r = m_value;
    return QStringLiteral("    ") + ScriptName + '(' + QString::number(r.Left) + ',' + QString::number(r.Right) + ','
        + QString::number(r.Top) + ',' + QString::number(r.Bottom) + QStringLiteral(");");
}
TRect TRectAction::ReadPrefs(TOrvalisPreferences* p, const TRect& def) { return p->ReadRect(ScriptName, def); }
bool TRectAction::WritePrefs(TOrvalisPreferences* p, const TRect& v) { return p->WriteRect(ScriptName, v); }
QString TRectAction::DeclarationText() const
{
    return QStringLiteral("procedure ") + ScriptName + QStringLiteral("(const ") + Variables + QStringLiteral(":integer);");
}

// boolean
void TBooleanAction::SetValue(const bool& v)
{
    if (v == m_value)
        return;
    TValuedAction::SetValue(v);
}
bool TBooleanAction::RegisterInScript(TCustomScriptHost* host)
{
    return registerSetter<TBooleanAction>(this, host, [](const TScriptArgs& a) { return argBool(a, 0); });
}
void TBooleanAction::ApplyText(const QString& text) { SetValue(ToBoolean(text)); }
QString TBooleanAction::MacroLine() const
{
    return QStringLiteral("    ") + ScriptName + '(' + boolWord(m_value) + QStringLiteral(");");
}
bool TBooleanAction::ReadPrefs(TOrvalisPreferences* p, const bool& def) { return p->ReadBool(ScriptName, def); }
bool TBooleanAction::WritePrefs(TOrvalisPreferences* p, const bool& v) { return p->WriteBool(ScriptName, v); }
QString TBooleanAction::DeclarationText() const
{
    return QStringLiteral("procedure ") + ScriptName + QStringLiteral("(const ") + Variables + QStringLiteral(":Boolean);");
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
    return QStringLiteral("    set") + ScriptName + '(' + boolWord(Checked()) + QStringLiteral(");");
}

void TCheckAction::SetChecked(bool checked)
{
    SetCheckedState(checked);
    // The script page's own toggle records nothing but still nests what it applies.
    const bool isScriptPage = ScriptName == QLatin1String("Script");
    Recorded(Recording() && !isScriptPage ? MacroLine() : QString(), isScriptPage, [this] { Apply(); });
}

void TCheckAction::SetDefaultValue(bool v)
{
    m_default = v;
    SetCheckedState(v);
    ShowState();
}

void TCheckAction::ShowState()
{
    const bool c = Checked();
    SetCaption(c ? m_trueCaption : m_falseCaption);
    SetHint(c ? m_trueHint : m_falseHint);
    SetImageIndex(c ? m_trueImage : m_falseImage);
}

void TCheckAction::SetTrueCaption(const QString& s)
{
    m_trueCaption = s;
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
    ShowState();
}

bool TCheckAction::RegisterInScript(TCustomScriptHost* host)
{
    if (!host)
        return false;
    try {
        QPointer<TCheckAction> self(this);
        const bool a = host->AddMethod(QStringLiteral("procedure set") + ScriptName + QStringLiteral("(const aBoolean:Boolean);"),
                                       [self](TScriptArgs& args) -> QVariant {
                                           if (self)
                                               self->SetChecked(argBool(args, 0));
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
        return false;
    }
}

void TCheckAction::GetScriptDeclaration(QString& text)
{
    if (Variables.isEmpty())
        Variables = QStringLiteral("fisTrue");
    text = QStringLiteral("procedure set") + ScriptName + QStringLiteral("(const ") + Variables
        + QStringLiteral(":Boolean);\r\nprocedure ") + ScriptName + QStringLiteral(";");
}

void TCheckAction::GetSwitchSyntax(QString& text)
{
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
    SetChecked(ToBoolean(text));
}

bool TCheckAction::LoadFromPrefs(TOrvalisPreferences* prefs)
{
    try {
        if (OnDefault)
            OnDefault(this, m_default);
        if (HookDefault)
            HookDefault(m_default);
        SetCheckedState(prefs->ReadBool(ScriptName, m_default));
        ShowState();
        if (ApplyWhenLoad)
            Apply();
        return true;
    } catch (...) {
        return false;
    }
}

bool TCheckAction::SaveToPrefs(TOrvalisPreferences* prefs)
{
    try {
        bool v = Checked();
        if (HookBeforeSave)
            HookBeforeSave(v);
        if (BeforeSave)
            BeforeSave(this, v);
        return prefs->WriteBool(ScriptName, v);
    } catch (...) {
        return false;
    }
}
