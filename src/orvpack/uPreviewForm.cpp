/*
 * Builds the top-level preview window: a gray background and one child panel filling it without
 * margins, with a callback run when the user closes it.
 */
#include "uPreviewForm.h"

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
}

void TPreviewForm::closeEvent(QCloseEvent* e)
{
    e->accept();
    // OnClosed is optional; the close is accepted either way.
    if (OnClosed)
        OnClosed();
}
