#include "uOrvSwitch.h"

#include "uActionsLog.h"
#include "uFailures.h"
#include "uOrvActionList.h"
#include "uScriptAction.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

TOrvSwitch::TOrvSwitch(QObject* owner) : QObject(owner)
{
    m_args = QCoreApplication::arguments().mid(1);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s != Qt::ApplicationActive)
                return;
            if (!m_activated)
                Activate();
            else if (m_skipNextActivation)
                m_skipNextActivation = false;  // the first one, once the window shows
            else if (OnActivate)
                OnActivate(this);
        });
    }
}

TOrvSwitch::~TOrvSwitch() = default;

void TOrvSwitch::Activate()
{
    if (m_activated)
        return;
    m_activated = true;
    // Run before the application became active (the main window asks once it is
    // loaded): its coming activation is still the first one.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        m_skipNextActivation = app->applicationState() != Qt::ApplicationActive;
    if (OnActivate)
        OnActivate(this);
    ProcessCommandLine();
}

void TOrvSwitch::AddActions(TCustomOrvActionList* list)
{
    for (TCustomAbstractAction* a : list->FamilyActions())
        m_names.append({a->Switch, a});
}

void TOrvSwitch::RemoveActions(TCustomOrvActionList* list)
{
    for (QAction* a : list->Actions())
        for (int i = m_names.size() - 1; i >= 0; --i)
            if (m_names.at(i).second.data() == a)
                m_names.removeAt(i);
}

TCustomAbstractAction* TOrvSwitch::Lookup(const QString& rawName)
{
    if (m_names.isEmpty())
        return nullptr;
    const QString name = rawName.toLower();
    if (name.isEmpty())
        return DefaultAction;
    if (name == QLatin1String("quit")) {
        m_quit = true;
        return nullptr;
    }
    for (const auto& [text, action] : m_names)
        if (action && text.compare(name, Qt::CaseInsensitive) == 0)
            return action;
    return DefaultAction;
}

bool TOrvSwitch::IsPath(const QString& arg)
{
    // Paths begin with the "/" of a switch here: an argument naming an existing file
    // or folder, or whose name holds a "/" (no switch name does), is given whole to
    // the default action.
    if (QFileInfo::exists(arg))
        return true;
    if (!arg.startsWith(u'/'))
        return false;
    const qsizetype p = arg.indexOf(u'=');
    return (p > 0 ? arg.mid(1, p - 1) : arg.mid(1)).contains(u'/');
}

void TOrvSwitch::Parse(const QString& arg)
{
    if (arg.isEmpty())
        return;
    uint8_t sign = 3;
    switch (IsPath(arg) ? 0 : arg.at(0).unicode()) {
    case '+': sign = 0; break;
    case '-': sign = 1; break;
    case '/': sign = 2; break;
    default: break;
    }
    QString name, value;
    if (sign == 3) {
        value = arg;
    } else {
        // 0-based: the sign sits at 0, so any "=" after it splits name and value
        // ("/=value" gives an empty name, hence the default action, with "value").
        const int p = arg.indexOf('=');
        if (p > 0) {
            name = arg.mid(1, p - 1);
            value = arg.mid(p + 1);
        } else {
            name = arg.mid(1);
        }
        name = name.toLower();
    }
    TCustomAbstractAction* action = name.isEmpty() ? DefaultAction.data() : Lookup(name);
    if (!action)
        return;
    auto item = std::make_unique<TActionEx>();
    item->Action = action;
    item->Value = value;
    item->Sign = sign;
    m_queue.push_back(std::move(item));
}

void TOrvSwitch::ProcessCommandLine()
{
    m_queue.clear();
    for (const QString& a : m_args)
        Parse(a);
    if (!m_queue.empty())
        ExecuteQueue();
    else if (OnNoCommandLine)
        OnNoCommandLine(nullptr);
    m_queue.clear();
}

void TOrvSwitch::ExecuteQueue()
{
    m_executing = true;
    try {
        // Synchronous by design: pending messages are handled before and after each item.
        for (m_index = 0; m_index < static_cast<int>(m_queue.size()); ++m_index) {
            QCoreApplication::processEvents();
            TActionEx* item = m_queue[m_index].get();
            TCustomAbstractAction* a = item->Action;
            if (!a || !a->isEnabled())
                continue;
            if (auto* check = qobject_cast<TCheckAction*>(a)) {
                switch (item->Sign) {
                case 0: check->SetChecked(true); break;
                case 1: check->SetChecked(false); break;
                case 2: check->Toggle(); break;
                default: break;
                }
            } else {
                a->ApplyText(item->Value);
            }
            QCoreApplication::processEvents();
        }
    } catch (...) {
        // An error ends the run; the quit request below still counts.
        const bool inQueue = m_index >= 0 && m_index < static_cast<int>(m_queue.size()) && m_queue[m_index]->Action;
        LogCaught(lcActions, "running the command-line switch",
                  inQueue ? m_queue[m_index]->Action->InternalId : QString());
    }
    if (m_quit) {
        if (MainWindow)
            MainWindow->close();
        else
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    }
    m_executing = false;
}
