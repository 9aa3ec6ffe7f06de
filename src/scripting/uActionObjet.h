#pragma once
// The help list's entry for one action, and the texts the help shows of an action:
// what scripts, macros and switches accept, taken from the action itself.
#include "uObjetListbox.h"

#include <QPointer>

class TCustomAbstractAction;

// What the help shows of one action.
struct TActionHelpTexts {
    QString ScriptName;
    QString ShortCut;     // the shortcut's text, empty without one
    QString Declaration;  // the script declaration (CR LF between two procedures)
    QString Switch;       // the switch syntax, empty when the action has no switch
    QString Caption;
    QString Hint;
    QString Default;      // the default as a macro line writes it, empty for commands
    QStringList Comments;
};

class TActionObjet : public TAbstractListObjet {
public:
    explicit TActionObjet(TCustomAbstractAction* action);

    TCustomAbstractAction* Action() const { return m_action; }
    // "alpha": the script name; "raccourci": the shortcut's text (or "zzz") then the
    // script name; "switch": the switch (or "zzz") then the script name.
    QString SortKey(const TSortIndex& index) const override;

    static TActionHelpTexts Texts(TCustomAbstractAction* action);
    // Said of a default that a handler computes when the preferences load.
    static QString ComputedDefault();

private:
    QPointer<TCustomAbstractAction> m_action;  // not owned
};
