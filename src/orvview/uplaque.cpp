/*
 * Builds the full-screen plate and sends its ways out to optional callbacks: a bare Escape calls
 * OnEscape, a mouse release on the hint panel calls OnPanelQuitClick, and a close request (the
 * Alt+F4 action included) hides the plate and then calls OnClosed. Any unset callback is skipped.
 * The hint panel starts hidden at (8, 8), sized to its text.
 */
#include "uplaque.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>

Tplaque::Tplaque() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    PanelQuit = new QLabel(QStringLiteral("Alt+Entrée pour quitter le mode Plein Ecran"), this);
    PanelQuit->setAutoFillBackground(true);
    QPalette hint = PanelQuit->palette();
    hint.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));  // the info background
    hint.setColor(QPalette::WindowText, Qt::black);
    PanelQuit->setPalette(hint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(17);
    PanelQuit->setFont(f);
    PanelQuit->setAlignment(Qt::AlignCenter);
    PanelQuit->setContentsMargins(12, 6, 12, 6);
    PanelQuit->adjustSize();
    PanelQuit->move(8, 8);
    PanelQuit->hide();
    // A QLabel has no click signal, so the plate filters the panel's events to catch the release
    // itself.
    PanelQuit->installEventFilter(this);
    // Without a window manager taking Alt+F4, the plate still closes with it.
    auto* closeKey = new QAction(this);
    closeKey->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(closeKey, &QAction::triggered, this, &QWidget::close);
    addAction(closeKey);
}

QList<QKeySequence> Tplaque::OwnKeys()
{
    return {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_F4)};
}

void Tplaque::closeEvent(QCloseEvent* e)
{
    // Closing the plate only hides it; full screen ends with it, or the picture would
    // stay on a hidden plate.
    e->ignore();
    hide();
    if (OnClosed)
        OnClosed();
}

void Tplaque::keyPressEvent(QKeyEvent* e)
{
    // Escape with any modifier is not taken here and goes to the base handler like other keys.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && OnEscape) {
        OnEscape();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool Tplaque::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PanelQuit && event->type() == QEvent::MouseButtonRelease && OnPanelQuitClick)
        OnPanelQuitClick();
    // The event is passed on, not consumed, so the label still gets its mouse release.
    return QWidget::eventFilter(watched, event);
}
