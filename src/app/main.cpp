// Cinelune, a video player for a personal collection of video files.
#include "mainPlayer.h"
#include "catalogue/uBaseCommon.h"
#include "uDesktopPlayer.h"
#include "uFrench.h"
#include "uMediaStart.h"
#include "appman/uOrvAppliMan.h"
#include "uSingleInstance.h"

#include "actions/uCommandLine.h"
#include "actions/uImageList.h"
#include "actions/uOrvSwitch.h"
#include "controls/uOrvImages.h"

#include <QApplication>
#include <QDBusConnection>
#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    // Our own arguments, taken before Qt sees any of them.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.contains(QLatin1String("--help"))) {
        std::fputs(CommandLineUsage().toUtf8().constData(), stdout);
        return 0;
    }
    if (args.contains(QLatin1String("--version"))) {
        std::printf("%s\n", qPrintable(VersionText()));
        return 0;
    }

    // Qt gets the program name only, so that none of its own options ("-style",
    // "-reverse", ...) takes one of our switches away.
    const bool newWindow = args.removeAll(QStringLiteral("--new-window")) > 0;
    // GStreamer starts once the window is painted; a user before then starts it.
    TMediaStart media;
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);

    // One window for the desktop: a second start gives its files to the first.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!newWindow && instance::HandOver(bus, instance::PathArguments(args)))
        return 0;
    SetProgramIdentity();
    // Qt's own dialogs and buttons in French, like the rest of the program.
    InstallQtFrench(app);

    // The shared glyph lists live as long as the main window.
    SetSharedImageList(TSharedImages::Orvalis, TdmOrvalisImages::AcquireImages()->ilOrvalis);
    SetSharedImageList(TSharedImages::OrvPack, TdmOrvPackImages::AcquireImages()->ilOrvPack);

    int code = 0;
    {
        // The main window first, then the data module; destroyed in that order too.
        auto form = std::make_unique<Tmainform>();
        auto base = std::make_unique<TBaseCommon>();
        form->SetBaseCommon(base.get());
        form->sw->SetArguments(args);
        form->desktop->Publish(bus, newWindow);
        form->OnFirstPainted = [&media] { media.Start(); };
        form->show();
        code = app.exec();
        form.reset();
        base.reset();
    }
    TdmOrvPackImages::ReleaseImages();
    TdmOrvalisImages::ReleaseImages();
    return code;
}
