// Paging through a 100 000-record list in the blocks view, as the main window shows
// it (one column of 300 x 20 blocks over the file box's source): Page Down held, then
// End, then Home. Each page is timed from the key to the end of its painting, on the
// main thread; the median and the 99th percentile of wall and thread CPU time are
// printed (goal: under 8 ms).
// The same run first pages with every page read by OFFSET (the way before far pages
// were read from the end or through the map of record numbers), for comparison.
//
//   bench_blocs [records] [pages]     defaults: 100000 records, 1000 pages held down
#include "catalogue/uBlocsFrame.h"
#include "catalogue/uOrvFileBox.h"
#include "catalogue/uSRFichierBloc.h"
#include "catalogue/uVideoFichiers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <vector>

namespace {

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// Milliseconds of CPU used by this thread: on a loaded machine the wall time of a page
// mostly tells how long the thread waited for a core.
double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Times {
    std::vector<double> wall, cpu;
    void Append(const Times& other)
    {
        wall.insert(wall.end(), other.wall.begin(), other.wall.end());
        cpu.insert(cpu.end(), other.cpu.begin(), other.cpu.end());
    }
};

// One key press (a repeat when held) and the page painted, wall and CPU milliseconds.
void Page(TBlocsFrame& frame, int key, bool repeat, Times* times = nullptr)
{
    QElapsedTimer t;
    const double cpu0 = ThreadCpuMs();
    t.start();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    QCoreApplication::sendEvent(frame.sb, &press);
    frame.repaint();
    if (times) {
        times->wall.push_back(double(t.nsecsElapsed()) / 1e6);
        times->cpu.push_back(ThreadCpuMs() - cpu0);
    }
}

void Report(const char* what, const Times& t)
{
    std::printf("%-26s pages %5zu  wall median %7.3f p99 %7.3f max %7.3f ms | cpu median %6.3f p99 %6.3f max %7.3f ms\n",
                what, t.wall.size(), Percentile(t.wall, 0.5), Percentile(t.wall, 0.99),
                t.wall.empty() ? 0.0 : *std::max_element(t.wall.begin(), t.wall.end()), Percentile(t.cpu, 0.5),
                Percentile(t.cpu, 0.99), t.cpu.empty() ? 0.0 : *std::max_element(t.cpu.begin(), t.cpu.end()));
}

} // namespace

int main(int argc, char** argv)
{
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const int pages = argc > 2 ? std::max(1, atoi(argv[2])) : 1000;

    QTemporaryDir tmp;
    TDbConnection conn;
    QString error;
    if (!OpenCatalogue(conn, tmp.path() + "/Cinelune.db3", &error)) {
        std::fprintf(stderr, "cannot open the catalogue: %s\n", qPrintable(error));
        return 1;
    }
    // Names in a shuffled order, so the sort has work to do.
    const QString fill = QStringLiteral(
                             "WITH RECURSIVE k(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM k WHERE x + 1 < %1) "
                             "INSERT INTO VideoFichiers (Caption, ListName, Folder, Extension, Listed) "
                             "SELECT '/videos/' || n, n, '/videos/', '.mp4', 1 FROM "
                             "(SELECT printf('clip %08d.mp4', (x * 7919) % %1) AS n FROM k)")
                             .arg(records);
    if (!TryExecScript(conn.get(), fill, &error)) {
        std::fprintf(stderr, "cannot fill the catalogue: %s\n", qPrintable(error));
        return 1;
    }

    for (const bool offsetOnly : {true, false}) {
        TFileBoxSource source;
        if (offsetOnly)
            source.NearRows = std::numeric_limits<int>::max();
        source.SetQuery(conn.get(), QStringLiteral("VideoFichiers"), QStringLiteral("ListName ASC"),
                        QStringLiteral("Listed=1"));
        TBlocsFrame frame;
        frame.resize(320, 420);  // the main window's list at its design size
        frame.SetBlockClass<TSRFichierBloc>(300, 20);
        frame.SetSource(&source);
        frame.show();
        QCoreApplication::processEvents();
        std::printf("\n%s: %d records, %d blocks a page\n",
                    offsetOnly ? "every page by OFFSET (before)" : "far pages from the end or mapped (now)", frame.Total(),
                    frame.Capacity());

        Times down, end, home, up;
        Page(frame, Qt::Key_PageDown, false);
        for (int i = 0; i < pages; ++i)
            Page(frame, Qt::Key_PageDown, true, &down);
        Page(frame, Qt::Key_End, false, &end);
        Page(frame, Qt::Key_Home, false, &home);
        // Page Up held from the end of the list backwards: the far pages.
        Page(frame, Qt::Key_End, false);
        for (int i = 0; i < pages; ++i)
            Page(frame, Qt::Key_PageUp, true, &up);

        Report("Page Down held", down);
        Report("Page Up held from the end", up);
        Report("End", end);
        Report("Home", home);
        Times all = down;
        all.Append(up);
        all.Append(end);
        all.Append(home);
        Report("all pages", all);
        std::printf("map of record numbers: %zu bytes\n", source.MapSize() * sizeof(int32_t));
        std::printf("goal: each page under 8 ms (wall p99 %s, cpu p99 %s)\n",
                    Percentile(all.wall, 0.99) < 8.0 ? "met" : "NOT met", Percentile(all.cpu, 0.99) < 8.0 ? "met" : "NOT met");
        frame.SetSource(nullptr);
    }
    CloseDatabase(conn);
    return 0;
}
