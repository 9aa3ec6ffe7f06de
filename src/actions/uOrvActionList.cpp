/*
 * Keeps an ordered list of actions that it does not own and ties them to shared components. Each
 * family action is given a back-reference to the list. A switch component takes the list's family
 * actions into its name table. A script host gets a compile handler that runs the host's earlier
 * handler, then registers each family action. Preference load and save visit every family action
 * with IncludePrefs set, then the list's own handler. FindOwnerForm walks up the parent chain to
 * the object an action belongs to.
 */
#include "uOrvActionList.h"

#include "uActionsLog.h"
#include "uFailures.h"
#include "uImageList.h"
#include "uOrvSwitch.h"
#include "uScriptAction.h"
#include "uScriptHost.h"

#include <QWidget>

// Returns the first ancestor, or start itself, marked with kOrvFormProperty. Failing that, it
// returns the first top-level widget, or else the topmost object. It returns null only for a null
// start.
QObject* FindOwnerForm(QObject* start)
{
    QObject* o = start;
    while (o) {
        if (o->property(kOrvFormProperty).toBool())
            return o;
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow())
            return o;
        if (!o->parent())
            return o;
        o = o->parent();
    }
    return nullptr;
}

TCustomOrvActionList::TCustomOrvActionList(QObject* owner) : QObject(owner) {}

TCustomOrvActionList::~TCustomOrvActionList()
{
    if (m_switch)
        m_switch->RemoveActions(this);
    // Members outlive the list only when owned elsewhere; make them forget it.
    const QList<QAction*> members = m_actions;
    // The list is emptied before any member is told, working from a copy, so nothing called from
    // SetActionList finds members still listed.
    m_actions.clear();
    for (QAction* a : members)
        if (auto* fa = qobject_cast<TCustomAbstractAction*>(a))
            fa->SetActionList(nullptr);
}

void TCustomOrvActionList::AddAction(QAction* action)
{
    // Duplicates are refused, so each member gets exactly one destroyed connection.
    if (!action || m_actions.contains(action))
        return;
    m_actions.append(action);
    if (auto* fa = qobject_cast<TCustomAbstractAction*>(action))
        fa->SetActionList(this);
    // A member deleted elsewhere drops out of the list by itself. The cast pointer is only
    // compared, never used.
    connect(action, &QObject::destroyed, this, [this](QObject* o) { m_actions.removeAll(static_cast<QAction*>(o)); });
}

void TCustomOrvActionList::RemoveAction(QAction* action)
{
    if (!m_actions.removeAll(action))
        return;
    // Drops this list's destroyed connection, so a later deletion of the action no longer touches
    // the list.
    disconnect(action, &QObject::destroyed, this, nullptr);
    if (auto* fa = qobject_cast<TCustomAbstractAction*>(action))
        fa->SetActionList(nullptr);
}

QList<TCustomAbstractAction*> TCustomOrvActionList::FamilyActions() const
{
    QList<TCustomAbstractAction*> out;
    for (QAction* a : m_actions)
        if (auto* fa = qobject_cast<TCustomAbstractAction*>(a))
            out.append(fa);
    return out;
}

TCustomAbstractAction* TCustomOrvActionList::FindAction(const QString& internalId) const
{
    for (QAction* a : m_actions)
        if (auto* fa = qobject_cast<TCustomAbstractAction*>(a); fa && fa->InternalId == internalId)
            return fa;
    return nullptr;
}

bool TCustomOrvActionList::LoadFromPrefs(TOrvalisPreferences* gp)
{
    bool result = true;
    // A failing action sets the result to false but the loop goes on, so one action cannot stop
    // the others from loading. An exception ends the whole run with false.
    const bool ran = GuardedRun(lcActions, "loading the preferences of the actions of", objectName(), [&] {
        for (TCustomAbstractAction* a : FamilyActions())
            if (a->IncludePrefs && !a->LoadFromPrefs(gp))
                result = false;
        if (OnLoadFromPrefs && !OnLoadFromPrefs(gp))
            result = false;
    });
    return ran && result;
}

bool TCustomOrvActionList::SaveToPrefs(TOrvalisPreferences* gp)
{
    bool result = true;
    const bool ran = GuardedRun(lcActions, "saving the preferences of the actions of", objectName(), [&] {
        for (TCustomAbstractAction* a : FamilyActions())
            if (a->IncludePrefs && !a->SaveToPrefs(gp))
                result = false;
        if (OnSaveToPrefs && !OnSaveToPrefs(gp))
            result = false;
    });
    return ran && result;
}

void TCustomOrvActionList::SetPascalScript(TCustomScriptHost* host)
{
    TCustomScriptHost* previous = m_host;
    if (previous && !host)
        previous->SetCompileHandler(m_savedCompile);
    m_host = host;
    if (!host) {
        m_savedCompile = nullptr;
        return;
    }
    m_savedCompile = host->CompileHandler();
    // A deleted list leaves the chained handler running only the host's earlier handler.
    QPointer<TCustomOrvActionList> self(this);
    auto saved = m_savedCompile;
    // The chain: whatever the host had first, then this list's actions in list order.
    host->SetCompileHandler([self, saved](TCustomScriptHost* sender) {
        if (saved)
            saved(sender);
        if (!self)
            return;
        for (TCustomAbstractAction* a : self->FamilyActions())
            a->RegisterInScript(sender);
    });
}

void TCustomOrvActionList::SetSwitch(TOrvSwitch* sw)
{
    // Re-setting the same switch would add every action to its name table a second time.
    if (m_switch == sw)
        return;
    // AddActions copies the family actions present now. Actions added to the list later are not in
    // the switch's table.
    if (m_switch)
        m_switch->RemoveActions(this);
    m_switch = sw;
    if (sw)
        sw->AddActions(this);
}

void TCustomOrvActionList::SetImages(TCustomImageList* images)
{
    m_images = images;
    // Each family action refreshes its icon from the new image list.
    for (TCustomAbstractAction* a : FamilyActions())
        a->RefreshIcon();
}
