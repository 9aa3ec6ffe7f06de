/*
 * Builds a 640 by 480 window holding one centred, word-wrapped text label, and calls OnClose after
 * Qt has handled each close event.
 */
#include "uSidePageWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

TSidePageWindow::TSidePageWindow(const QString& objectName, const QString& caption, const QString& text)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    Texte = new QLabel(text, this);
    Texte->setAlignment(Qt::AlignCenter);
    Texte->setWordWrap(true);
    layout->addWidget(Texte);
}

void TSidePageWindow::closeEvent(QCloseEvent* e)
{
    // The base handler runs first, so OnClose sees the close already processed.
    QWidget::closeEvent(e);
    if (OnClose)
        OnClose();
}
