/*
 * Converts "Name (*.x)|*.x|..." filter pairs into Qt's filter text and opens the platform file,
 * folder and Yes/No dialogs through QFileDialog and QMessageBox, with no parent window. Each
 * dialog method reports a cancel as false, judged by an empty result. ShowItemInFileManager asks
 * the freedesktop file manager over D-Bus to show a path, and opens the containing folder if that
 * call gets no reply.
 */
#include "uFileBoxDialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#ifdef QT_DBUS_LIB
#include <QDBusConnection>
#include <QDBusMessage>
#endif

// Reads the text as name/patterns pairs; an unpaired last part is dropped. Example: "Images
// (*.jpg)|*.jpg;*.png|All|*.*" gives "Images (*.jpg *.png);;All (*.* *)".
QString DialogFilterToQt(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1];
        // "Name (*.x)" already shows its patterns; Qt reads them from the parentheses.
        QStringList list = patterns.split(u';', Qt::SkipEmptyParts);
        // "*.*" means every file, as it does on Windows; Qt would want a dot in the name.
        if (list.contains(QStringLiteral("*.*")) && !list.contains(QStringLiteral("*")))
            list << QStringLiteral("*");
        QString name = parts[i];
        // Only a trailing parenthesised part is removed, so the patterns shown are always the ones
        // used; a name without one keeps its whole text.
        const qsizetype open = name.lastIndexOf(QLatin1String(" ("));
        if (open >= 0 && name.endsWith(u')'))
            name.truncate(open);
        out << name + QStringLiteral(" (") + list.join(u' ') + u')';
    }
    return out.join(QStringLiteral(";;"));
}

bool TQtFileBoxDialogs::OpenFiles(const QString& title, const QString& filter, const QString& initialDir,
                                  QStringList& files)
{
    const QString qtFilter = DialogFilterToQt(filter);
    files = QFileDialog::getOpenFileNames(nullptr, title, initialDir, qtFilter);
    // An empty list is the only sign of a cancel.
    return !files.isEmpty();
}

bool TQtFileBoxDialogs::OpenFile(const QString& title, const QString& filter, const QString& initialDir, QString& file)
{
    file = QFileDialog::getOpenFileName(nullptr, title, initialDir, DialogFilterToQt(filter));
    return !file.isEmpty();
}

bool TQtFileBoxDialogs::SaveFile(const QString& title, const QString& filter, const QString& initialDir, QString& file)
{
    file = QFileDialog::getSaveFileName(nullptr, title, initialDir, DialogFilterToQt(filter));
    return !file.isEmpty();
}

bool TQtFileBoxDialogs::ChooseFolder(const QString& title, const QString& initialDir, QString& folder)
{
    folder = QFileDialog::getExistingDirectory(nullptr, title, initialDir);
    return !folder.isEmpty();
}

bool TQtFileBoxDialogs::Confirm(const QString& text)
{
    // No is the default button; every answer other than Yes gives false.
    return QMessageBox::question(nullptr, QCoreApplication::applicationName(), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void ShowItemInFileManager(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
#ifdef QT_DBUS_LIB
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, here left empty.
    call << QStringList{url.toString()} << QString();
    // Blocks for at most 2000 ms; an error reply or a timeout falls through to the folder below.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return;
#endif
    // Opens the parent folder, e.g. "/a/b/c.txt" opens "/a/b", without selecting the file.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}
