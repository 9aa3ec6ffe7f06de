#pragma once
// A separate page window (help, script) whose closing unchecks the action that opened
// it. The pages' contents come later; the window already carries what the application
// manager keeps on the script page (its folder and whether the script is kept).
#include <QWidget>
#include <functional>

class QLabel;

class TSidePageWindow : public QWidget {
    Q_OBJECT
public:
    TSidePageWindow(const QString& objectName, const QString& caption, const QString& text);

    std::function<void()> OnClose;
    QLabel* Texte = nullptr;

    // Kept for the script page.
    QString ScriptFolder;
    bool ConserverScript = false;

protected:
    void closeEvent(QCloseEvent* e) override;
};
