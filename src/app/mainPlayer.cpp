#include "mainPlayer.h"

#include "actions/uOrvActionList.h"
#include "actions/uOrvSwitch.h"
#include "actions/uPreferences.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

Tmainform::Tmainform(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainform"));
    setWindowTitle(QStringLiteral("Cinelune"));
    resize(1157, 760);
    auto* placeholder = new QLabel(QStringLiteral("Cinelune"), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);

    al = new TOrvActionList(this);
    sw = new TOrvSwitch(this);
    sw->MainWindow = this;
    al->SetSwitch(sw);

    // Preferences load when the window is first shown and save when it is asked to close.
    gp = new TOrvalisPreferences(this);
    gp->titre = QStringLiteral("Cinelune");
    gp->version = QCoreApplication::applicationVersion() + QStringLiteral(" de Orvalis");
    gp->OnLoadPrefs = [this](TOrvalisPreferences* p) {
        // Without storage the key does not open, yet every action still gets its default.
        const bool opened = p->OpenKey(objectName());
        al->LoadFromPrefs(p);
        if (opened)
            p->CloseKey();
    };
    gp->OnSavePrefs = [this](TOrvalisPreferences* p) {
        if (p->OpenKey(objectName())) {
            al->SaveToPrefs(p);
            p->CloseKey();
        }
    };
}

Tmainform::~Tmainform() = default;

void Tmainform::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (m_activated)
        return;
    m_activated = true;
    // The command line runs once, after the show handlers loaded the preferences.
    QTimer::singleShot(0, sw, &TOrvSwitch::Activate);
}
