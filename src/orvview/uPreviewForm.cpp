/*
 * A top-level window with a grey workspace background and one child panel, PanelVideoExterne,
 * which fills it with no margins and holds the picture. Alt+F4 is bound to close the window, and
 * every close calls OnClosed.
 */
#include "uPreviewForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QVBoxLayout>

TPreviewForm::TPreviewForm() : QWidget(nullptr, Qt::Window)
{
    setWindowTitle(QStringLiteral("Cinelune"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xAB, 0xAB, 0xAB));  // the application workspace
    setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PanelVideoExterne = new QWidget(this);
    PanelVideoExterne->setAutoFillBackground(true);
    layout->addWidget(PanelVideoExterne);
    // Without a window manager taking Alt+F4, the window still closes with it.
    auto* closeKey = new QAction(this);
    closeKey->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(closeKey, &QAction::triggered, this, &QWidget::close);
    addAction(closeKey);
}

QList<QKeySequence> TPreviewForm::OwnKeys()
{
    return {QKeySequence(Qt::ALT | Qt::Key_F4)};
}

void TPreviewForm::closeEvent(QCloseEvent* e)
{
    // The close is never refused. The owner learns of it only through OnClosed.
    e->accept();
    if (OnClosed)
        OnClosed();
}
