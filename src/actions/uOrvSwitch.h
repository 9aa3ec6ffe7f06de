#pragma once
// Command-line switches: each argument names an action by its Switch text and may
// carry a value or a sign; the named actions apply once, at the first activation.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TCustomAbstractAction;
class TCustomOrvActionList;

struct TActionEx {
    QPointer<TCustomAbstractAction> Action;
    QString Value;
    uint8_t Sign = 3;  // 0 "+", 1 "-", 2 "/", 3 no sign
};

// Ordered, owning list of queued items.
using TSuperList = std::vector<std::unique_ptr<TActionEx>>;

class TOrvSwitch : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    // Hooks the application's activation (first one only).
    explicit TOrvSwitch(QObject* owner = nullptr);
    ~TOrvSwitch() override;

    TNotifyEvent OnActivate;
    TNotifyEvent OnNoCommandLine;
    QPointer<TCustomAbstractAction> DefaultAction;
    bool Executing() const { return m_executing; }
    bool QuitRequested() const { return m_quit; }

    // The window asked to close by "/quit"; without one the application quits.
    QPointer<QWidget> MainWindow;

    // Arguments to parse (default: the program's own, without the program name).
    void SetArguments(const QStringList& args) { m_args = args; }

    // The first activation: OnActivate, then the command line, once. Every later
    // activation of the application calls OnActivate alone. Called by the
    // application's activation and by the main window once it is shown and loaded.
    void Activate();

    // Name table maintenance for action lists.
    void AddActions(TCustomOrvActionList* list);
    void RemoveActions(TCustomOrvActionList* list);
    int NameCount() const { return m_names.size(); }
    TCustomAbstractAction* Lookup(const QString& name);

    void ProcessCommandLine();
    // Whether an argument is a path rather than a switch.
    static bool IsPath(const QString& arg);

private:
    void Parse(const QString& arg);
    void ExecuteQueue();

    QList<QPair<QString, QPointer<TCustomAbstractAction>>> m_names;
    TSuperList m_queue;
    QStringList m_args;
    bool m_quit = false;
    bool m_executing = false;
    bool m_activated = false;
    bool m_skipNextActivation = false;
    int m_index = 0;
};
