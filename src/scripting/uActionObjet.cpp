/*
 * A list entry for one action in the help list, giving its sort keys, plus a static builder of the
 * texts the help shows. The default text is found by trying each valued action type in turn with
 * dynamic_cast until one matches, so the first matching type wins.
 */
#include "uActionObjet.h"

#include "actions/uScriptAction.h"
#include "platform/uShortcuts.h"

TActionObjet::TActionObjet(TCustomAbstractAction* action) : m_action(action)
{
    // The name is copied at construction, so the "alpha" key still works once the action is gone.
    DisplayText = SortName = action ? action->ScriptName : QString();
}

QString TActionObjet::SortKey(const TSortIndex& index) const
{
    if (index.KeyName == QLatin1String("alpha"))
        return SortName;
    if (!m_action)
        return {};
    if (index.KeyName == QLatin1String("raccourci")) {
        const QString sc = m_action->ShortCut() ? ShortCutToText(m_action->ShortCut()) : QString();
        // "zzz" sorts after shortcut texts such as "CTRL+O" or "F9", which start with capitals, so
        // actions without a shortcut come last; the script name breaks ties.
        return (sc.isEmpty() ? QStringLiteral("zzz") : sc) + m_action->ScriptName;
    }
    if (index.KeyName == QLatin1String("switch"))
        return (m_action->Switch.isEmpty() ? QStringLiteral("zzz") : m_action->Switch) + m_action->ScriptName;
    return {};
}

QString TActionObjet::ComputedDefault()
{
    return QStringLiteral("calculé au chargement");
}

namespace {

template <class Codec>
bool ValuedDefault(TCustomAbstractAction* action, QString& text)
{
    // A different action type returns false, so the chain in DefaultText moves on to the next
    // type.
    auto* a = dynamic_cast<TValuedAction<Codec>*>(action);
    if (!a)
        return false;
    // A default set by a hook or handler is only known at load, so the fixed text replaces the
    // stored value.
    text = a->HookDefault || a->OnDefault ? TActionObjet::ComputedDefault() : Codec::MacroArguments(a->DefaultValue());
    return true;
}

QString DefaultText(TCustomAbstractAction* action)
{
    if (auto* c = dynamic_cast<TCheckAction*>(action))
        return c->HookDefault || c->OnDefault ? TActionObjet::ComputedDefault()
                                              : actioncodec::TBoolean::MacroArguments(c->DefaultValue());
    QString text;
    using namespace actioncodec;
    // The || chain stops at the first matching type; an action matching none, such as a command,
    // leaves text empty.
    ValuedDefault<TWideString>(action, text) || ValuedDefault<TWStrings>(action, text) ||
        ValuedDefault<TFontValue>(action, text) || ValuedDefault<TInteger>(action, text) ||
        ValuedDefault<TColorValue>(action, text) || ValuedDefault<TDouble>(action, text) ||
        ValuedDefault<TPointValue>(action, text) || ValuedDefault<TRectValue>(action, text) ||
        ValuedDefault<TBoolean>(action, text);
    return text;
}

} // namespace

TActionHelpTexts TActionObjet::Texts(TCustomAbstractAction* action)
{
    TActionHelpTexts t;
    if (!action)
        return t;
    t.ScriptName = action->ScriptName;
    t.ShortCut = action->ShortCut() ? ShortCutToText(action->ShortCut()) : QString();
    // The declaration first: it is what fixes the parameter names (Variables).
    action->GetScriptDeclaration(t.Declaration);
    if (!action->Switch.isEmpty())
        action->GetSwitchSyntax(t.Switch);
    t.Caption = action->Caption();
    t.Hint = action->Hint();
    t.Default = DefaultText(action);
    t.Comments = action->Comments;
    return t;
}
