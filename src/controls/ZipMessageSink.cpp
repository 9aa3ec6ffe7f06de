#include "ZipMessageSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

TZipMessageSink ZipMessageBoxSink()
{
    return [](const QString& text) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        auto show = [text]() {
            QMessageBox::warning(QApplication::activeWindow(), QCoreApplication::applicationName(), text);
        };
        if (QThread::currentThread() == app->thread())
            show();
        else
            QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
    };
}
