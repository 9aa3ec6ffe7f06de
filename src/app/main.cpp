// Cinelune, a video player for a personal collection of video files.
#include "mainPlayer.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cinelune"));
    QApplication::setApplicationVersion(QStringLiteral("Cinelune 0.1"));
    QApplication::setOrganizationName(QStringLiteral("Orvalis"));

    // Qt's own dialogs and buttons in French, like the rest of the program.
    QTranslator qtFrench;
    if (qtFrench.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtFrench);

    Tmainform w;
    w.show();
    return app.exec();
}
