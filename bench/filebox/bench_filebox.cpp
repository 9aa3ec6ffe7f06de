// Cold listing (every record new, read by one persistent ExifTool per core) against
// one `exiftool -r` over the same folder, and warm listing (nothing changed) against
// `find`, on 300 generated clips and on a 10 000-file tree inside a 100 000-record
// catalogue. Each listing is timed just after its reference, in pairs; the medians and
// the median ratio are printed at the end next to their goals, with the longest the main
// thread was held (a 4 ms timer arriving late) during a job.
#include "catalogue/uExif.h"
#include "catalogue/uExifPool.h"
#include "catalogue/uOrvFileBox.h"
#include "catalogue/uVideoFichiers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kClips = 300;

struct Fixture {
    QTemporaryDir tmp;
    QString clips;
    bool ok = false;
    Fixture()
    {
        clips = tmp.path() + "/clips";
        QDir().mkpath(clips);
        const QString base = tmp.path() + "/base.mp4";
        QProcess p;
        p.start("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=0.2",
                           "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-f", "mp4", base});
        p.waitForFinished(60000);
        ok = p.exitCode() == 0 && QFile::exists(base);
        // Copies of one clip are as good as 300 encodes for listing, and far quicker.
        for (int i = 0; ok && i < kClips; ++i) {
            const QString folder = QStringLiteral("%1/d%2").arg(clips).arg(i / 50);
            ok = QDir().mkpath(folder) && QFile::copy(base, QStringLiteral("%1/clip%2.mp4").arg(folder).arg(i, 3, 10, QChar('0')));
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The scale tree: 10 000 empty files in 100 folders, listed into a catalogue that
// holds 100 000 records in all, with a stub ExifTool (the -stay_open protocol, one
// date line per file): the catalogue's own cost, not the clips'. A second catalogue
// gets a real clip's whole ExifTool text for each file (some 70 lines, stored as
// UTF-16), as a user's catalogue holds: what reading and rewriting such rows costs.
constexpr int kTreeFolders = 100, kTreePerFolder = 100, kTreeFiles = kTreeFolders * kTreePerFolder;
constexpr int kCatalogueRecords = 100000;

struct TreeFixture {
    QTemporaryDir tmp;
    QString tree, db, stub, fullDb, fullStub;
    bool ok = true;
    TreeFixture()
    {
        tree = tmp.path() + "/tree";
        db = tmp.path() + "/scale.db3";
        fullDb = tmp.path() + "/scale-full.db3";
        for (int d = 0; ok && d < kTreeFolders; ++d) {
            const QString folder = QStringLiteral("%1/d%2").arg(tree).arg(d, 3, 10, QChar('0'));
            ok = QDir().mkpath(folder);
            for (int f = 0; ok && f < kTreePerFolder; ++f)
                ok = QFile(QStringLiteral("%1/clip%2.mp4").arg(folder).arg(f, 3, 10, QChar('0'))).open(QIODevice::WriteOnly);
        }
        stub = writeStub("exiftool-stub", "printf 'Create Date                     : 2021:06:15 10:20:30\\n'");
        // The text of a real clip, read once by the stub.
        const QString text = tmp.path() + "/exif.txt";
        if (fixture().ok) {
            QProcess p;
            p.setStandardOutputFile(text);
            p.start("exiftool", {"-api", "QuickTimeUTC", "-Duration#", "-All", fixture().clips + "/d0/clip000.mp4"});
            ok = ok && p.waitForFinished(60000) && p.exitCode() == 0;
        }
        fullStub = writeStub("exiftool-stub-full", "printf '%s\\n' \"$exif\"", "exif=$(cat '" + text.toUtf8() + "')\n");
        ok = ok && fill(db) && fill(fullDb);
    }

    // Speaks the -stay_open protocol, printing what print prints for every file.
    QString writeStub(const QString& name, const QByteArray& print, const QByteArray& start = QByteArray())
    {
        const QString path = tmp.path() + u'/' + name;
        QFile script(path);
        ok = ok && script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n" + start + "while IFS= read -r line; do\n  case \"$line\" in\n    -execute*) " + print
                     + "; printf '{ready%s}\\n' \"${line#-execute}\" ;;\n  esac\ndone\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    // The records of other folders, so that the catalogue holds 100 000 in all.
    static bool fill(const QString& file)
    {
        TDbConnection conn;
        const QString rows = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < %1) "
            "INSERT INTO VideoFichiers(Caption, Folder, ListName, Extension, Listed) "
            "SELECT '/elsewhere/f' || (i / 100) || '/clip' || i || '.mp4', '/elsewhere/f' || (i / 100) || '/', "
            "'clip' || i || '.mp4', '.mp4', 0 FROM n;").arg(kCatalogueRecords - kTreeFiles);
        return OpenCatalogue(conn, file) && TryExecScript(conn.get(), rows, nullptr);
    }
};

TreeFixture& tree()
{
    static TreeFixture f;
    return f;
}

qint64 g_maxGapMs = 0;

// One box lists everything, as in the program: what it keeps between jobs (its
// ExifTools) serves the next listing.
std::unique_ptr<TOrvFileBox> g_box;

// One folder job into the catalogue at db; the main thread turns its event loop as the
// application would, and the longest pause between two turns is kept.
int listFolder(const QString& db, const QString& folder = QString())
{
    TDbConnection conn;
    if (!OpenCatalogue(conn, db))
        return -1;
    int listed = 0;
    {
        TOrvFileBox& box = *g_box;
        box.SetConnection(conn.get());
        box.OnOpenTestExtension = [](const QString& e) { return e == ".mp4" || e == ".lrf"; };
        box.OnOpenFileFound = [](TBaseSRFichier*) {};  // the main window refreshes here
        bool ended = false;
        box.OnOpenEnd = [&] { ended = true; };
        box.OpenFolder(folder.isEmpty() ? fixture().clips : folder);
        // A 4 ms tick on the main thread: how late it comes is how long the thread was held.
        QElapsedTimer gap;
        gap.start();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { g_maxGapMs = std::max(g_maxGapMs, gap.restart() - 4); });
        tick.start(4);
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        tick.stop();
        box.WaitForIdle(60000);
        listed = box.ListedCount();
        box.OnOpenEnd = nullptr;
        box.SetConnection(nullptr);
    }
    return listed;
}

qint64 runTool(const QString& program, const QStringList& args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForFinished(-1);
    return t.nsecsElapsed();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Each iteration times the reference, then the listing, one just after the other: the
// speed of this kind of machine drifts by tens of percent within a minute, and a pair
// sees the same machine. Reported: the medians of both sides and of the pairs' ratios.
template <class Reference, class Listing>
void RunPairs(benchmark::State& state, Reference reference, Listing listing)
{
    std::vector<double> refMs, listMs, ratios;
    g_maxGapMs = 0;
    for (auto _ : state) {
        const double ref = reference() / 1e6;
        QElapsedTimer t;
        t.start();
        if (!listing())
            return state.SkipWithError("not every file was listed");
        const double list = t.nsecsElapsed() / 1e6;
        refMs.push_back(ref);
        listMs.push_back(list);
        ratios.push_back(list / ref);
    }
    state.counters["reference_ms"] = median(refMs);
    state.counters["listing_ms"] = median(listMs);
    state.counters["ratio"] = median(ratios);
    if (!ratios.empty())
        state.counters["first_ratio"] = ratios.front();
    state.counters["main_max_gap_ms"] = static_cast<double>(g_maxGapMs);
}

void BM_ColdListingVsExiftool(benchmark::State& state)
{
    if (!fixture().ok)
        return state.SkipWithError("no clips");
    int n = 0;
    RunPairs(
        state, [] { return runTool("exiftool", {"-r", fixture().clips}); },
        [&] { return listFolder(fixture().tmp.path() + QStringLiteral("/cold%1.db3").arg(n++)) == kClips; });
}

// What two processes can do on this machine at best: the clips' folders split between
// two `exiftool -r` run at once, against one over all of them.
void BM_ExiftoolHalvesVsWhole(benchmark::State& state)
{
    if (!fixture().ok)
        return state.SkipWithError("no clips");
    QStringList halves[2];
    const QStringList folders = QDir(fixture().clips).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (int i = 0; i < folders.size(); ++i)
        halves[i * 2 / folders.size()] << fixture().clips + u'/' + folders[i];
    RunPairs(
        state, [] { return runTool("exiftool", {"-r", fixture().clips}); },
        [&] {
            QProcess p[2];
            for (int i = 0; i < 2; ++i) {
                p[i].setStandardOutputFile(QProcess::nullDevice());
                p[i].start("exiftool", QStringList{"-r"} + halves[i]);
            }
            return p[0].waitForFinished(-1) && p[1].waitForFinished(-1);
        });
}

void BM_WarmListingVsFind(benchmark::State& state)
{
    if (!fixture().ok)
        return state.SkipWithError("no clips");
    const QString db = fixture().tmp.path() + "/warm.db3";
    listFolder(db);
    const QString calls = fixture().tmp.path() + "/warm-exiftool.log";
    // Any ExifTool start during a warm listing is a fault: count them.
    const QString counting = fixture().tmp.path() + "/exiftool-counting";
    QFile script(counting);
    script.open(QIODevice::WriteOnly);
    script.write(QStringLiteral("#!/bin/sh\necho run >> '%1'\nexec '%2' \"$@\"\n").arg(calls, DefaultExifToolPath()).toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    SetExifToolPath(counting);
    RunPairs(
        state, [] { return runTool("find", {fixture().clips, "-name", "*.mp4", "-printf", "%T@ %p\n"}); },
        [&] { return listFolder(db) == kClips; });
    SetExifToolPath(DefaultExifToolPath());
    state.counters["exiftool_started"] = QFile::exists(calls) ? 1 : 0;
}

void WarmTree(benchmark::State& state, const QString& db, const QString& stub)
{
    if (!tree().ok)
        return state.SkipWithError("no tree");
    SetExifToolPath(stub);
    if (listFolder(db, tree().tree) != kTreeFiles)  // the cold pass, not timed
        return state.SkipWithError("not every file was listed");
    RunPairs(
        state, [] { return runTool("find", {tree().tree, "-name", "*.mp4", "-printf", "%T@ %p\n"}); },
        [&] { return listFolder(db, tree().tree) == kTreeFiles; });
    SetExifToolPath(DefaultExifToolPath());
}

void BM_WarmTreeVsFind(benchmark::State& state)
{
    WarmTree(state, tree().db, tree().stub);
}

void BM_WarmTreeFullExifVsFind(benchmark::State& state)
{
    WarmTree(state, tree().fullDb, tree().fullStub);
}

BENCHMARK(BM_ColdListingVsExiftool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExiftoolHalvesVsWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_WarmListingVsFind)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(BM_WarmTreeVsFind)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);
BENCHMARK(BM_WarmTreeFullExifVsFind)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

// Keeps the counters of each benchmark for the summary.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, benchmark::UserCounters> counters;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0)
                counters[r.run_name.function_name] = r.counters;
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Another number of ExifTool processes than one per core, to compare.
    if (const int n = qEnvironmentVariableIntValue("BENCH_EXIF_PROCESSES"); n > 0)
        SetExifProcesses(n);
    g_box = std::make_unique<TOrvFileBox>();
    g_box->CreateDesignActions();
    g_box->SetTableName("VideoFichiers");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto print = [&](const char* name, const char* what, const char* goal) {
        const auto it = reporter.counters.find(name);
        if (it == reporter.counters.end())
            return;
        auto& c = it->second;
        std::printf("%s: %7.1f ms / %7.1f ms = %.2f%s\n", what, static_cast<double>(c["listing_ms"]),
                    static_cast<double>(c["reference_ms"]), static_cast<double>(c["ratio"]), goal);
    };
    const std::string cold = "cold listing / exiftool -r (" + std::to_string(kClips) + " clips, "
                             + std::to_string(ExifProcessCount(ExifProcesses())) + " ExifTool processes)";
    print("BM_ColdListingVsExiftool", cold.c_str(), " (goal <= 0.75)");
    if (const auto it = reporter.counters.find("BM_ColdListingVsExiftool"); it != reporter.counters.end())
        std::printf("  the first of them, its ExifTools starting: %.2f\n", static_cast<double>(it->second["first_ratio"]));
    print("BM_ExiftoolHalvesVsWhole", "two exiftool -r on halves at once / one", " (what two processes can do here)");
    print("BM_WarmListingVsFind", "warm listing / find (300 clips)", "");
    print("BM_WarmTreeVsFind", "warm relisting / find (10000 of 100000 records)", " (goal <= 3)");
    print("BM_WarmTreeFullExifVsFind", "the same, each record with a real clip's Exif text", "");
    // The ratios mean little on a busy machine: say how busy it was.
    QFile load("/proc/loadavg");
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average: %s", load.readAll().constData());
    g_box.reset();
    benchmark::Shutdown();
    return 0;
}
