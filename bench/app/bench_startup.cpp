// Start to the first painted main window, with a catalogue of 100 000 listed records,
// against a bare Qt Widgets window that opens the same SQLite file; and the closing
// of the main window with its preference save.
//
//   bench_startup [RUNS]          the comparison (each start is a fresh process)
//   bench_startup cinelune HOME   one start of the main window (child)
//   bench_startup bare DB         one start of the bare window (child)
//
// Goals: main window start at most 1.5 x the bare start; closing under 200 ms.
#include "actions/uPreferences.h"
#include "app/mainPlayer.h"
#include "catalogue/uBaseCommon.h"
#include "app/uMediaStart.h"
#include "catalogue/uBase.h"
#include "catalogue/uVideoFichiers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kRecords = 100000;

// Prints "painted" at the first paint of the watched window, then quits.
class TFirstPaint : public QObject {
public:
    std::function<void()> OnPainted;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, [this] { if (OnPainted) OnPainted(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

bool MakeCatalogue(const QString& path)
{
    TDbConnection conn;
    QString why;
    if (!OpenCatalogue(conn, path, &why)) {
        std::fprintf(stderr, "cannot make %s: %s\n", qPrintable(path), qPrintable(why));
        return false;
    }
    ExecScript(conn.get(), "BEGIN;");
    TStmt stmt = PrepareStmt(conn.get(),
                             "INSERT INTO VideoFichiers (Caption, ListName, Extension, Folder, Listed) "
                             "VALUES (?, ?, '.mp4', ?, 1)");
    for (int i = 0; i < kRecords; ++i) {
        const QString folder = QStringLiteral("/media/videos/dossier%1/").arg(i / 500);
        const QString name = QStringLiteral("Video %1.mp4").arg(i);
        BindText(stmt.get(), 1, folder + name);
        BindText(stmt.get(), 2, name);
        BindText(stmt.get(), 3, folder);
        if (!stmt || sqlite3_step(stmt.get()) != SQLITE_DONE) {
            std::fprintf(stderr, "insert failed: %s\n", sqlite3_errmsg(conn.get()));
            return false;
        }
        sqlite3_reset(stmt.get());
    }
    stmt.reset();
    ExecScript(conn.get(), "COMMIT;");
    return CloseDatabase(conn);
}

int RunCinelune(int argc, char** argv, const QString& home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
    TMediaStart media;  // as the program's main does: started once the window is painted
    QApplication app(argc, argv);
    auto form = std::make_unique<Tmainform>();
    auto base = std::make_unique<TBaseCommon>();
    form->SetBaseCommon(base.get());
    form->gp->SetProgramFolder(home + "/");
    form->sw->SetArguments({});
    form->gp->AskMode = [](TSavePreferences& m) { m = spPortable; return true; };
    form->OnFirstPainted = [&media] { media.Start(); };
    TFirstPaint watch;
    watch.OnPainted = [&] {
        std::printf("painted %s\n", qPrintable(form->CountsText()));
        std::fflush(stdout);
        QElapsedTimer t;
        t.start();
        form->close();
        form.reset();  // the ini file is written here
        std::printf("closed %.2f\n", t.nsecsElapsed() / 1e6);
        std::fflush(stdout);
        app.quit();
    };
    form->installEventFilter(&watch);
    form->show();
    const int code = app.exec();
    form.reset();
    base.reset();
    return code;
}

int RunBare(int argc, char** argv, const QString& db)
{
    QApplication app(argc, argv);
    QLabel w;
    w.resize(Tmainform::DesignWidth, Tmainform::DesignHeight);
    TDbConnection conn = OpenDatabase(db);
    int count = 0;
    if (TStmt s = PrepareStmt(conn.get(), "SELECT count(*) FROM VideoFichiers WHERE Listed = 1");
        s && sqlite3_step(s.get()) == SQLITE_ROW)
        count = sqlite3_column_int(s.get(), 0);
    w.setText(QString::number(count));
    TFirstPaint watch;
    watch.OnPainted = [&] {
        std::printf("painted %d\n", count);
        std::fflush(stdout);
        app.quit();
    };
    w.installEventFilter(&watch);
    w.show();
    return app.exec();
}

// Wall time from the process start to its "painted" line, in ms; -1 on failure.
double TimeStart(const QString& exe, const QStringList& args, double* closeMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(exe, args);
    double painted = -1;
    QByteArray out;
    while (p.state() != QProcess::NotRunning || p.bytesAvailable()) {
        p.waitForReadyRead(50);
        out += p.readAll();
        if (painted < 0 && out.contains("painted"))
            painted = t.nsecsElapsed() / 1e6;
        if (p.state() == QProcess::NotRunning && !p.bytesAvailable())
            break;
    }
    p.waitForFinished(30000);
    if (closeMs) {
        const int at = out.indexOf("closed ");
        *closeMs = at >= 0 ? out.mid(at + 7).trimmed().toDouble() : -1;
    }
    return painted;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "cinelune") == 0)
        return RunCinelune(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && qstrcmp(argv[1], "bare") == 0)
        return RunBare(argc, argv, QString::fromLocal8Bit(argv[2]));

    const int runs = argc >= 2 ? std::max(1, atoi(argv[1])) : 7;
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    const QString db = home.path() + "/.local/share/Cinelune/Cinelune.db3";
    QDir().mkpath(QFileInfo(db).absolutePath());
    std::printf("making a catalogue of %d listed records...\n", kRecords);
    if (!MakeCatalogue(db))
        return 1;
    const QString exe = QCoreApplication::applicationFilePath();
    std::vector<double> cinelune, bare, closing;
    for (int i = 0; i < runs; ++i) {
        QFile::remove(home.path() + "/Cinelune.ini");  // every start is a first start
        double closeMs = -1;
        const double c = TimeStart(exe, {"cinelune", home.path()}, &closeMs);
        const double b = TimeStart(exe, {"bare", db}, nullptr);
        if (c < 0 || b < 0) {
            std::fprintf(stderr, "a start failed\n");
            return 1;
        }
        cinelune.push_back(c);
        bare.push_back(b);
        closing.push_back(closeMs);
    }
    const double mc = Median(cinelune), mb = Median(bare), mclose = Median(closing);
    std::printf("start to first paint, median of %d: main window %.1f ms, bare window %.1f ms, ratio %.2f "
                "(goal at most 1.50)\n",
                runs, mc, mb, mc / mb);
    std::printf("closing with preference save, median: %.1f ms (goal under 200 ms)\n", mclose);
    return 0;
}
