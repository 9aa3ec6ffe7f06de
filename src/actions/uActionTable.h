#pragma once
// Actions declared as table rows. A component lists its actions once, one row per
// action, in list order; creating them with their design values, finding them by
// identifier in a stored description and hooking them to the component all come from
// that one table. Adding an action is one row plus its handler.
//
//     const TActionTable<TTimerNavman>& TTimerNavman::ActionTable()
//     {
//         static const TActionTable<TTimerNavman> table = {
//             TActionRow{ORV_ACTION(TTimerNavman, naReculeFrame), .ScriptName = "ReculeFrame",
//                        .Caption = "Reculer d'une frame", .Hint = "Cliquez pour reculer d'une frame",
//                        .RunHint = "Reculer d'une frame", .ShortCut = "Ctrl+Left", .ImageIndex = 2,
//                        .HookApply = [](TTimerNavman& m) { m.StepBackward(m.FrameDuration()); }},
//         };
//         return table;
//     }
//
// and, in the constructor, `ActionTable().AttachTo(*this);`.
//
// The class of a row is the type of the reference it fills. Columns left out keep the
// class defaults. Hooks take the component first; a member function pointer serves as
// well as a lambda. A hook column that the class does not have does not compile.
#include "uScriptAction.h"
#include "uWndComponent.h"

#include <concepts>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

// The reference a row fills and its identifier, written once.
#define ORV_ACTION(Component, member) .Ref = &Component::member, .InternalId = #member

namespace actiontable {

inline constexpr const char* kPlaceholderHint = "###";

// A text column: one text, or the True and False texts of a check action (a single
// text then serves both states).
struct TTexts {
    TTexts() = default;
    TTexts(const char* text) : True(text), False(text) {}
    TTexts(const char* trueText, const char* falseText) : True(trueText), False(falseText) {}
    const char* True = nullptr;
    const char* False = nullptr;
    explicit operator bool() const { return True || False; }
};

// An image column: one index, or the True and False indexes of a check action.
struct TImages {
    TImages() = default;
    TImages(int index) : True(index), False(index), set(true) {}
    TImages(int trueIndex, int falseIndex) : True(trueIndex), False(falseIndex), set(true) {}
    int True = -1;
    int False = -1;
    bool set = false;
};

// The type of a column that the action's class does not have.
struct TNone {};

inline QString Text(const char* s)
{
    return QString::fromUtf8(s);
}

// Hook and value types of a row, by the class family of its action.
template <class C, class A>
struct TRowTraits {
    using Value = typename A::ValueType;
    using Prepare = std::function<bool(C&, Value&)>;
    using Apply = std::function<void(C&, const Value&)>;
    using Default = Prepare;
    using BeforeSave = Prepare;
    using TrueApply = TNone;
    using FalseApply = TNone;
};

template <class C, class A>
    requires std::derived_from<A, TNopeAction>
struct TRowTraits<C, A> {
    using Value = TNone;
    using Prepare = std::function<bool(C&)>;
    using Apply = std::function<void(C&)>;
    using Default = TNone;
    using BeforeSave = std::function<bool(C&)>;
    using TrueApply = TNone;
    using FalseApply = TNone;
};

template <class C, class A>
    requires std::derived_from<A, TCheckAction>
struct TRowTraits<C, A> {
    using Value = bool;
    using Prepare = std::function<bool(C&)>;
    using Apply = TNone;
    using Default = std::function<bool(C&, bool&)>;
    using BeforeSave = std::function<bool(C&, bool&)>;
    using TrueApply = std::function<void(C&)>;
    using FalseApply = std::function<void(C&)>;
};

} // namespace actiontable

// One action of a component: the columns of an action table, in that order.
template <class C, class A>
struct TActionRow {
    using Traits = actiontable::TRowTraits<C, A>;

    A* C::*Ref;                       // the typed reference the row fills
    const char* InternalId;           // also the component name
    const char* ScriptName = nullptr;
    actiontable::TTexts Caption = {};  // check actions: {True, False}
    actiontable::TTexts Hint = {};     // the design hint(s)
    // The hint(s) set when the action is wired. Over a "###" design hint it replaces
    // only that placeholder, and only outside design; otherwise it always replaces.
    actiontable::TTexts RunHint = {};
    const char* ShortCut = nullptr;    // key text: "CTRL+O", "Shift+Ctrl+Home", "F9"
    // The key belongs to an earlier action of the list; this one only shows it.
    bool SharedShortCut = false;
    actiontable::TImages ImageIndex = {};  // check actions: {True, False}
    const char* Category = nullptr;   // null: the "internal" of created actions
    bool IncludePrefs = true;
    bool ApplyWhenLoad = false;
    typename Traits::Value DefaultValue{};
    typename Traits::Prepare HookPrepare = {};
    typename Traits::Apply HookApply = {};
    typename Traits::Default HookDefault = {};
    typename Traits::BeforeSave HookBeforeSave = {};
    typename Traits::TrueApply HookTrueApply = {};
    typename Traits::FalseApply HookFalseApply = {};
};

namespace actiontable {

template <class C>
class TRowConcept {
public:
    virtual ~TRowConcept() = default;
    virtual void Create(C& c) const = 0;
    virtual void Init(C& c) const = 0;
    virtual void Fetch(C& c) const = 0;
    virtual void Wire(C& c) const = 0;
};

template <class C, class A>
class TRowModel final : public TRowConcept<C> {
public:
    explicit TRowModel(TActionRow<C, A> row) : m_row(std::move(row)) {}

    void Create(C& c) const override { c.*m_row.Ref = new A(Text(m_row.InternalId), &c); }

    void Fetch(C& c) const override { c.*m_row.Ref = dynamic_cast<A*>(c.FindAction(Text(m_row.InternalId))); }

    void Init(C& c) const override
    {
        A* a = c.*m_row.Ref;
        if (!a)
            return;
        const TActionRow<C, A>& r = m_row;
        if (r.ScriptName)
            a->ScriptName = Text(r.ScriptName);
        if (r.ShortCut && *r.ShortCut) {
            a->SetShortCut(TextToShortCut(Text(r.ShortCut)));
            if (r.SharedShortCut)
                a->QAction::setShortcuts(QList<QKeySequence>());
        }
        if constexpr (std::derived_from<A, TCheckAction>) {
            if (r.Caption) {
                a->SetTrueCaption(Text(r.Caption.True));
                a->SetFalseCaption(Text(r.Caption.False));
            }
            if (r.Hint) {
                a->SetTrueHint(Text(r.Hint.True));
                a->SetFalseHint(Text(r.Hint.False));
            }
            if (r.ImageIndex.set) {
                a->SetTrueImageIndex(r.ImageIndex.True);
                a->SetFalseImageIndex(r.ImageIndex.False);
            }
        } else {
            if (r.Caption)
                a->SetCaption(Text(r.Caption.True));
            if (r.Hint)
                a->SetHint(Text(r.Hint.True));
            if (r.ImageIndex.set)
                a->SetImageIndex(r.ImageIndex.True);
        }
        if (r.Category)
            a->Category = Text(r.Category);
        a->IncludePrefs = r.IncludePrefs;
        a->ApplyWhenLoad = r.ApplyWhenLoad;
        if constexpr (!std::derived_from<A, TNopeAction>)
            a->SetDefaultValue(r.DefaultValue);
    }

    void Wire(C& c) const override
    {
        A* a = c.*m_row.Ref;
        if (!a)
            return;  // missing from the stored description
        const TActionRow<C, A>& r = m_row;
        if (r.RunHint) {
            if constexpr (std::derived_from<A, TCheckAction>) {
                if (Replaces(c, r.Hint.True, a->TrueHint()))
                    a->SetTrueHint(Text(r.RunHint.True));
                if (Replaces(c, r.Hint.False, a->FalseHint()))
                    a->SetFalseHint(Text(r.RunHint.False));
            } else if (Replaces(c, r.Hint.True, a->Hint())) {
                a->SetHint(Text(r.RunHint.True));
            }
        }
        C* self = &c;
        if constexpr (std::derived_from<A, TNopeAction>) {
            if (r.HookPrepare)
                a->HookPrepare = [self, f = r.HookPrepare] { return f(*self); };
            if (r.HookApply)
                a->HookApply = [self, f = r.HookApply] { f(*self); };
            if (r.HookBeforeSave)
                a->HookBeforeSave = [self, f = r.HookBeforeSave] { return f(*self); };
        } else if constexpr (std::derived_from<A, TCheckAction>) {
            if (r.HookPrepare)
                a->HookPrepare = [self, f = r.HookPrepare] { return f(*self); };
            if (r.HookDefault)
                a->HookDefault = [self, f = r.HookDefault](bool& v) { return f(*self, v); };
            if (r.HookBeforeSave)
                a->HookBeforeSave = [self, f = r.HookBeforeSave](bool& v) { return f(*self, v); };
            if (r.HookTrueApply)
                a->HookTrueApply = [self, f = r.HookTrueApply] { f(*self); };
            if (r.HookFalseApply)
                a->HookFalseApply = [self, f = r.HookFalseApply] { f(*self); };
        } else {
            using V = typename A::ValueType;
            if (r.HookPrepare)
                a->HookPrepare = [self, f = r.HookPrepare](V& v) { return f(*self, v); };
            if (r.HookApply)
                a->HookApply = [self, f = r.HookApply](const V& v) { f(*self, v); };
            if (r.HookDefault)
                a->HookDefault = [self, f = r.HookDefault](V& v) { return f(*self, v); };
            if (r.HookBeforeSave)
                a->HookBeforeSave = [self, f = r.HookBeforeSave](V& v) { return f(*self, v); };
        }
    }

private:
    // A placeholder design hint is replaced only where the stored action still shows it.
    static bool Replaces(const C& c, const char* designHint, const QString& current)
    {
        if (designHint && qstrcmp(designHint, kPlaceholderHint) == 0)
            return !c.Designing() && current == QLatin1String(kPlaceholderHint);
        return true;
    }

    TActionRow<C, A> m_row;
};

} // namespace actiontable

// One row of a table, whatever the class of its action.
template <class C>
class TActionEntry {
public:
    template <class A>
    TActionEntry(TActionRow<C, A> row) : m_row(std::make_shared<actiontable::TRowModel<C, A>>(std::move(row)))
    {
    }

    const actiontable::TRowConcept<C>& Row() const { return *m_row; }

private:
    std::shared_ptr<const actiontable::TRowConcept<C>> m_row;
};

// The actions of component class C, in list order. Keep it in static storage (a
// function-local static) and attach it to each component in its constructor.
template <class C>
class TActionTable {
public:
    TActionTable(std::initializer_list<TActionEntry<C>> rows) : m_rows(rows) {}

    // The protocol of `component` runs this table at each step, after the tables its
    // base classes attached.
    void AttachTo(C& component) const
    {
        C* c = &component;
        component.AddActionTable([this, c](TActionStep step) { Run(*c, step); });
    }

    void Run(C& c, TActionStep step) const
    {
        for (const TActionEntry<C>& e : m_rows) {
            switch (step) {
            case TActionStep::Create:
                e.Row().Create(c);
                break;
            case TActionStep::Init:
                e.Row().Init(c);
                break;
            case TActionStep::Fetch:
                e.Row().Fetch(c);
                break;
            case TActionStep::Wire:
                e.Row().Wire(c);
                break;
            }
        }
    }

    int Count() const { return int(m_rows.size()); }

private:
    std::vector<TActionEntry<C>> m_rows;
};
