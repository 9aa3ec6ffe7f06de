/*
 * Builds the GUI sink for the zip reader's messages: each one becomes a modal warning box titled
 * with the application name, always run on the main thread.
 */
#include "ZipMessageSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

TZipMessageSink ZipMessageBoxSink()
{
    return [](const QString& text) {
        QCoreApplication* app = QCoreApplication::instance();
        // Without an application object the message is dropped.
        if (!app)
            return;
        // Captures the text by value, so a queued call still has it after the sink returns.
        auto show = [text]() {
            QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                            QApplication::activeWindow());
            box.setTextFormat(Qt::PlainText);  // archive and file names as they stand
            box.exec();
        };
        if (QThread::currentThread() == app->thread())
            show();
        else
            QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
    };
}
