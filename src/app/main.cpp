// Cinelune, a video player for a personal collection of video files.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cinelune"));
    QApplication::setOrganizationName(QStringLiteral("Orvalis"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Cinelune"));
    w.resize(1157, 760);
    w.show();
    return app.exec();
}
