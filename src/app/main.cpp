// Cinelune, a video player for a personal collection of video files.
#include "mainPlayer.h"
#include "uAppLog.h"

#include "actions/uImageList.h"
#include "controls/uOrvImages.h"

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
    else
        qCDebug(lcApp) << "no French translation of Qt in" << QLibraryInfo::path(QLibraryInfo::TranslationsPath);

    // The shared glyph lists live as long as the main window.
    SetSharedImageList(TSharedImages::Orvalis, TdmOrvalisImages::AcquireImages()->ilOrvalis);
    SetSharedImageList(TSharedImages::OrvPack, TdmOrvPackImages::AcquireImages()->ilOrvPack);

    Tmainform w;
    w.show();
    const int code = app.exec();
    TdmOrvPackImages::ReleaseImages();
    TdmOrvalisImages::ReleaseImages();
    return code;
}
