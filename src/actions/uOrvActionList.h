#pragma once
// Action lists: lookup by identifier, collective preference load and save, and
// attachment to the one script host and the one switch component.
#include "uImageList.h"
#include "uOrvSwitch.h"
#include "uScriptHost.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class TCustomAbstractAction;
class TOrvalisPreferences;

using TListLoadEvent = std::function<bool(TOrvalisPreferences* gp)>;
using TListSaveEvent = std::function<bool(TOrvalisPreferences* gp)>;

// Forms, frames and data modules mark themselves with this property so that actions
// find the component they belong to.
inline constexpr const char* kOrvFormProperty = "orvForm";
QObject* FindOwnerForm(QObject* start);

class TCustomOrvActionList : public QObject {
    Q_OBJECT
public:
    explicit TCustomOrvActionList(QObject* owner = nullptr);
    ~TCustomOrvActionList() override;

    TListLoadEvent OnLoadFromPrefs;
    TListSaveEvent OnSaveToPrefs;

    // Members in list order. The list does not own them; they belong to the owner form.
    const QList<QAction*>& Actions() const { return m_actions; }
    void AddAction(QAction* action);
    void RemoveAction(QAction* action);
    QList<TCustomAbstractAction*> FamilyActions() const;

    // First family action whose InternalId equals the text exactly; null when none.
    TCustomAbstractAction* FindAction(const QString& internalId) const;

    bool LoadFromPrefs(TOrvalisPreferences* gp);
    bool SaveToPrefs(TOrvalisPreferences* gp);

    TCustomScriptHost* PascalScript() const { return m_host; }
    void SetPascalScript(TCustomScriptHost* host);
    TOrvSwitch* Switch() const { return m_switch; }
    void SetSwitch(TOrvSwitch* sw);

    TCustomImageList* Images() const { return m_images; }
    void SetImages(TCustomImageList* images);

private:
    QList<QAction*> m_actions;
    QPointer<TCustomScriptHost> m_host;
    std::function<void(TCustomScriptHost*)> m_savedCompile;
    // The switch is watched too, so a destroyed switch never leaves a dangling reference.
    QPointer<TOrvSwitch> m_switch;
    QPointer<TCustomImageList> m_images;
};

class TOrvActionList : public TCustomOrvActionList {
    Q_OBJECT
public:
    using TCustomOrvActionList::TCustomOrvActionList;
};
