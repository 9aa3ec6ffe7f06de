#pragma once
// Typed actions: the currency of the program. One action is at once the target of
// buttons, menus and shortcuts, a procedure callable from scripts, a line of a
// recorded macro, a command-line switch and a preference entry.
#include "platform/uGraphics.h"
#include "platform/uShortcuts.h"
#include "uActionCodecs.h"
#include "uScriptHost.h"

#include <QAction>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class TCustomOrvActionList;
class TCustomScriptHost;
class TCustomImageList;
class TOrvalisPreferences;

// Process-wide macro recording state: lines go to MacroLines while it is not null;
// MacroNesting is set while a recorded action applies.
extern QStringList* MacroLines;
extern bool MacroNesting;
// Called with each line appended to MacroLines (the recorder shows it at once).
extern std::function<void(const QString& line)> MacroLineAdded;

using TImageChangedEvent = std::function<void(TCustomImageList* imglist, int imageindex)>;

class TCustomAbstractAction : public QAction {
    Q_OBJECT
public:
    // The owner becomes the nearest enclosing form, frame or data module of `owner`.
    explicit TCustomAbstractAction(QObject* owner);
    // Created by a component: joins the list, InternalId set, category "internal".
    TCustomAbstractAction(const QString& internalId, TCustomOrvActionList* list);
    ~TCustomAbstractAction() override;

    QString InternalId;
    QString ScriptName;
    QString Switch;
    QString Variables;
    QStringList Comments;
    bool IncludePrefs = true;
    bool ApplyWhenLoad = false;
    TImageChangedEvent OnImageChanged;
    QString Category;

    QString Name() const { return objectName(); }
    void SetName(const QString& name) { setObjectName(name); }
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    QString Hint() const { return m_hint; }
    void SetHint(const QString& hint);
    TShortCut ShortCut() const { return m_shortCut; }
    void SetShortCut(TShortCut sc);
    QList<TShortCut> SecondaryShortcuts() const { return m_secondary; }
    void SetSecondaryShortcuts(const QList<TShortCut>& list);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool e) { setEnabled(e); }
    bool IsVisible() const { return isVisible(); }
    void SetVisible(bool v) { setVisible(v); }
    bool AutoCheck() const { return m_autoCheck; }
    void SetAutoCheck(bool a) { m_autoCheck = a; }
    bool Checked() const { return m_checked; }

    TCustomOrvActionList* ActionList() const { return m_list; }
    void SetActionList(TCustomOrvActionList* list);
    void RefreshIcon();

    // Fires the execute event as a button or shortcut would (nothing when disabled).
    bool Execute();

    // Virtual operations, in the order of the action model.
    virtual bool RegisterInScript(TCustomScriptHost* host) = 0;
    virtual void DoExecute(QObject* sender) = 0;
    virtual void GetScriptDeclaration(QString& text) = 0;
    virtual void GetSwitchSyntax(QString& text) = 0;
    virtual void ClearBindings();
    virtual void ApplyText(const QString& text) = 0;
    virtual void Apply() = 0;
    virtual bool LoadFromPrefs(TOrvalisPreferences* prefs) = 0;
    virtual bool SaveToPrefs(TOrvalisPreferences* prefs) = 0;

protected:
    // Sets the plain checked state and mirrors it on the QAction.
    void SetCheckedState(bool checked);
    // Runs `apply` as the step that records `line` (empty: no line) when recording is on.
    // setsNesting: record no line but still mark the apply as nested.
    static void Recorded(const QString& line, bool setsNesting, const std::function<void()>& apply);
    static bool Recording() { return MacroLines && !MacroNesting; }

private:
    void init();
    void triggeredByUser();

    QString m_hint;
    TShortCut m_shortCut = 0;
    QList<TShortCut> m_secondary;
    int m_imageIndex = -1;
    bool m_autoCheck = false;
    bool m_checked = false;
    TCustomOrvActionList* m_list = nullptr;
};

// Publishes the common properties; base of every valued action.
class TAbstractAction : public TCustomAbstractAction {
    Q_OBJECT
public:
    using TCustomAbstractAction::TCustomAbstractAction;
};

using TPrepareNopeEvent = std::function<bool(QObject* Sender)>;
using TApplyNopeEvent = std::function<void(QObject* Sender)>;

class TNopeAction : public TAbstractAction {
    Q_OBJECT
public:
    using TAbstractAction::TAbstractAction;

    TPrepareNopeEvent OnPrepare, BeforeSave;
    TApplyNopeEvent OnBeforeApply, OnAfterApply;
    std::function<bool()> HookPrepare, HookBeforeSave;
    std::function<void()> HookApply;

    bool RegisterInScript(TCustomScriptHost* host) override;
    void DoExecute(QObject* sender) override;
    void GetScriptDeclaration(QString& text) override;
    void GetSwitchSyntax(QString& text) override;
    void ClearBindings() override;
    void ApplyText(const QString& text) override;
    void Apply() override;
    bool LoadFromPrefs(TOrvalisPreferences* prefs) override;
    bool SaveToPrefs(TOrvalisPreferences* prefs) override;
    QString MacroLine() const;
};

// Logs, with the action and the operation, what a boundary caught; call it only from
// inside a catch block.
void LogCaughtException(const TCustomAbstractAction* action, const char* operation);

// Every valued action: the value, its events and hooks, the apply sequence and the
// preference, script, macro and switch faces, over the per-type codec of uActionCodecs.h.
template <class Codec>
class TValuedAction : public TAbstractAction {
public:
    using ValueType = typename Codec::Value;
    using T = ValueType;
    using TPrepareEvent = std::function<bool(QObject* Sender, T& value)>;
    using TApplyEvent = std::function<void(QObject* Sender, const T& value)>;
    using TPrepareHook = std::function<bool(T& value)>;
    using TApplyHook = std::function<void(const T& value)>;

    explicit TValuedAction(QObject* owner) : TAbstractAction(owner) {}
    TValuedAction(const QString& id, TCustomOrvActionList* list) : TAbstractAction(id, list) {}

    TPrepareEvent OnPrepare, OnDefault, BeforeSave;
    TApplyEvent OnBeforeApply, OnAfterApply;
    TPrepareHook HookPrepare, HookDefault, HookBeforeSave;
    TApplyHook HookApply;

    const T& Value() const { return m_value; }
    const T& DefaultValue() const { return m_default; }
    void SetDefaultValue(const T& v) { m_default = v; }

    // Stores the value, records a macro line, applies. A boolean does all of this only
    // when the value changes.
    void SetValue(const T& v)
    {
        if constexpr (Codec::SetOnlyOnChange)
            if (v == m_value)
                return;
        m_value = v;
        Recorded(Recording() ? MacroLine() : QString(), false, [this] { Apply(); });
    }

    void DoExecute(QObject*) override
    {
        if (!OnPrepare && !HookPrepare)
            return;  // a valued action needs a prepare handler to get its value
        T v{};
        if (OnPrepare && !OnPrepare(this, v))
            return;
        if (HookPrepare && !HookPrepare(v))
            return;
        SetValue(v);
    }

    void Apply() override
    {
        const T v = m_value;  // handlers may change the value while it applies
        if (OnBeforeApply)
            OnBeforeApply(this, v);
        if (HookApply)
            HookApply(v);
        if (OnAfterApply)
            OnAfterApply(this, v);
    }

    void ClearBindings() override
    {
        TAbstractAction::ClearBindings();
        HookPrepare = nullptr;
        HookDefault = nullptr;
        HookBeforeSave = nullptr;
        HookApply = nullptr;
    }

    void ApplyText(const QString& text) override
    {
        T v{};
        if (Codec::FromText(text, v))
            SetValue(v);
    }

    bool LoadFromPrefs(TOrvalisPreferences* prefs) override
    {
        try {
            if constexpr (Codec::EmptiedBeforeLoad)
                m_value = T{};
            if (OnDefault)
                OnDefault(this, m_default);
            if (HookDefault)
                HookDefault(m_default);
            m_value = Codec::Read(prefs, ScriptName, m_default);
            if (ApplyWhenLoad)
                Apply();
            return true;
        } catch (...) {
            LogCaughtException(this, "loading the preference");
            return false;
        }
    }

    bool SaveToPrefs(TOrvalisPreferences* prefs) override
    {
        try {
            if (HookBeforeSave)
                HookBeforeSave(m_value);
            if (BeforeSave)
                BeforeSave(this, m_value);
            return Codec::Write(prefs, ScriptName, m_value);
        } catch (...) {
            LogCaughtException(this, "saving the preference");
            return false;
        }
    }

    bool RegisterInScript(TCustomScriptHost* host) override
    {
        if (!host)
            return false;
        QString decl;
        GetScriptDeclaration(decl);
        QPointer<TValuedAction> self(this);
        return host->AddMethod(decl, [self](TScriptArgs& args) -> QVariant {
            if (self)
                self->SetValue(Codec::FromScript(args));
            return {};
        });
    }

    void GetScriptDeclaration(QString& text) override
    {
        if (Variables.isEmpty())
            Variables = QString::fromLatin1(Codec::DeclarationVariables);
        text = QStringLiteral("procedure ") + ScriptName + Codec::Parameters(Variables) + QLatin1Char(';');
    }

    void GetSwitchSyntax(QString& text) override
    {
        if (Variables.isEmpty())
            Variables = QString::fromLatin1(Codec::SwitchVariables);
        text = QStringLiteral("/") + Switch + QStringLiteral("=") + Variables;
    }

    QString MacroLine() const
    {
        return QStringLiteral("    ") + ScriptName + QLatin1Char('(') + Codec::MacroArguments(m_value)
            + QStringLiteral(");");
    }

protected:
    T m_value{};
    T m_default{};
};

// The valued classes by name.
class TWidestringAction : public TValuedAction<actioncodec::TWideString> {
public:
    using TValuedAction::TValuedAction;
};
class TWStringsAction : public TValuedAction<actioncodec::TWStrings> {
public:
    using TValuedAction::TValuedAction;
};
class TFontAction : public TValuedAction<actioncodec::TFontValue> {
public:
    using TValuedAction::TValuedAction;
};
class TIntegerAction : public TValuedAction<actioncodec::TInteger> {
public:
    using TValuedAction::TValuedAction;
};
class TColorAction : public TValuedAction<actioncodec::TColorValue> {
public:
    using TValuedAction::TValuedAction;
};
class TDoubleAction : public TValuedAction<actioncodec::TDouble> {
public:
    using TValuedAction::TValuedAction;
};
class TPointAction : public TValuedAction<actioncodec::TPointValue> {
public:
    using TValuedAction::TValuedAction;
};
class TRectAction : public TValuedAction<actioncodec::TRectValue> {
public:
    using TValuedAction::TValuedAction;
};
class TBooleanAction : public TValuedAction<actioncodec::TBoolean> {
public:
    using TValuedAction::TValuedAction;
};

using TPrepareBooleanEvent = TBooleanAction::TPrepareEvent;

// A two-state action whose value is its Checked state; shows the caption, hint and
// image of the current state.
class TCheckAction : public TCustomAbstractAction {
    Q_OBJECT
public:
    explicit TCheckAction(QObject* owner);
    TCheckAction(const QString& internalId, TCustomOrvActionList* list);

    TPrepareNopeEvent OnPrepare;
    TPrepareBooleanEvent OnDefault, BeforeSave;
    TApplyNopeEvent OnBeforeTrueApply, OnAfterTrueApply, OnBeforeFalseApply, OnAfterFalseApply;
    std::function<bool()> HookPrepare;
    std::function<bool(bool& value)> HookDefault, HookBeforeSave;
    std::function<void()> HookTrueApply, HookFalseApply;

    // Sets Checked, records a macro line, applies (even when the state is unchanged).
    void SetChecked(bool checked);
    void Toggle() { SetChecked(!Checked()); }

    bool DefaultValue() const { return m_default; }
    void SetDefaultValue(bool v);

    QString TrueCaption() const { return m_trueCaption; }
    QString FalseCaption() const { return m_falseCaption; }
    QString TrueHint() const { return m_trueHint; }
    QString FalseHint() const { return m_falseHint; }
    int TrueImageIndex() const { return m_trueImage; }
    int FalseImageIndex() const { return m_falseImage; }
    void SetTrueCaption(const QString& s);
    void SetFalseCaption(const QString& s);
    void SetTrueHint(const QString& s);
    void SetFalseHint(const QString& s);
    void SetTrueImageIndex(int i);
    void SetFalseImageIndex(int i);

    bool RegisterInScript(TCustomScriptHost* host) override;
    void DoExecute(QObject* sender) override;
    void GetScriptDeclaration(QString& text) override;
    void GetSwitchSyntax(QString& text) override;
    void ClearBindings() override;
    void ApplyText(const QString& text) override;
    void Apply() override;
    bool LoadFromPrefs(TOrvalisPreferences* prefs) override;
    bool SaveToPrefs(TOrvalisPreferences* prefs) override;
    QString MacroLine() const;

private:
    void ShowState();  // caption, hint and image of the current state

    bool m_default = false;
    QString m_trueCaption, m_falseCaption, m_trueHint, m_falseHint;
    int m_trueImage = -1, m_falseImage = -1;
};

// Text conversions shared with the switch component.
namespace actiontext {
bool ToBoolean(const QString& text);
int32_t ToInteger(const QString& text, int32_t fallback);
QStringList SplitDelimited(const QString& text);  // comma-delimited, '"' quotes
QString PascalString(const QString& s);           // a quoted Pascal literal
QString HexColor(TColor c);                       // "$0000FF"
}
