#pragma once
// The groups of actions that the help page shows, one tab each, and that
// `cinelune-cli actions` lists: the same components in the same order. The command
// builds the components itself, without a main window.
#include <QList>
#include <QString>
#include <memory>

class QWidget;
class TBaseCommon;
class TCustomOrvActionList;
class TMainActionList;
class TOrvAppliMan;
class TOrvFileBox;
class TTimerNavman;
class TVideoMan;
class TAudioMan;

struct THelpPage {
    QString Name;  // the tab's caption
    TCustomOrvActionList* Component = nullptr;
};

// The program's action components; any may be missing.
struct THelpComponents {
    TOrvAppliMan* am = nullptr;
    TOrvFileBox* box = nullptr;
    TTimerNavman* navman = nullptr;
    TMainActionList* al = nullptr;
    TBaseCommon* base = nullptr;
    TVideoMan* vidman = nullptr;
    TAudioMan* audman = nullptr;
};

// The application manager's and the file box's actions share the product's tab; the
// other components follow in tabs of their own.
QList<THelpPage> HelpPages(const THelpComponents& c);

// The components created as the main window creates them, with their actions and
// texts, but no window, catalogue or run log: what the documentation lists.
class TProgramActions {
public:
    TProgramActions();
    ~TProgramActions();
    QList<THelpPage> Pages() const;

private:
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<TBaseCommon> m_base;
    THelpComponents m_components;
};
