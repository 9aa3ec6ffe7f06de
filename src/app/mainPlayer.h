#pragma once
// The main window. For now it carries the foundation every later page plugs into:
// its own action list, the preferences component hooked on its show and close, and
// the command-line switch component that runs at the first activation.
#include <QMainWindow>

class TOrvActionList;
class TOrvalisPreferences;
class TOrvSwitch;

class Tmainform : public QMainWindow {
    Q_OBJECT
public:
    explicit Tmainform(QWidget* parent = nullptr);
    ~Tmainform() override;

    TOrvActionList* al = nullptr;
    TOrvalisPreferences* gp = nullptr;
    TOrvSwitch* sw = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool m_activated = false;
};
