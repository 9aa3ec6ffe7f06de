/*
 * Sets up the program's language and its identity for the desktop at start. One function loads
 * Qt's French translator; the other sets the name, version, icon and default locale. The two share
 * no state, so they can be called in either order.
 */
#include "uFrench.h"

#include "uAppLog.h"
#include "appman/uOrvAppliMan.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallQtFrench(QCoreApplication& app)
{
    // Owned by the application; "qt" pulls in qtbase and the other modules' files.
    auto* fr = new QTranslator(&app);
    // The file name is built from "qt", the separator and the French locale's name, and is looked
    // for in the directory Qt reports for its translations.
    if (!fr->load(QLocale(QLocale::French), QStringLiteral("qt"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qCWarning(lcApp) << "Qt's French translations are missing from"
                         << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        // The translator was never installed, so deleting it now frees it at once instead of
        // leaving it with the application until exit.
        delete fr;
        return false;
    }
    app.installTranslator(fr);
    return true;
}

void SetProgramIdentity()
{
    // Registers the compiled-in resources named app, so the icon path below resolves.
    Q_INIT_RESOURCE(app);
    QCoreApplication::setApplicationName(QStringLiteral("Cinelune"));
    QCoreApplication::setApplicationVersion(VersionNumber());
    QCoreApplication::setOrganizationName(QStringLiteral("Orvalis"));
    QGuiApplication::setDesktopFileName(QStringLiteral("cinelune"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/app/cinelune.svg")));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
}
