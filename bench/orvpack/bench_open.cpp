// Opening a file against GStreamer's own inspector: for each generated clip, the median
// wall time of `cinelune-cli probe FILE` (chain built, prerolled, formats reported)
// next to `gst-discoverer-1.0 FILE`, and their ratio. Goal: at most 1.5 on every clip.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Each clip is timed this many times per tool. With five samples, Median returns the element at
// index 5 / 2 = 2, the third smallest.
constexpr int kRuns = 5;
// A clip whose median ratio exceeds this gets "  > goal" in its row. The exit code does not depend
// on it.
constexpr double kGoal = 1.5;

// Every clip lives in this one folder under the system temp directory. mkpath also succeeds when
// the folder already exists, so every call returns the same path and clips survive between runs.
QString BenchDir()
{
    const QString dir = QDir::temp().filePath(QStringLiteral("cinelune-bench"));
    QDir().mkpath(dir);
    return dir;
}

// The result is true only when the process finishes within the timeout, ends normally and exits
// with code 0. Its stdout is discarded, while its stderr is forwarded so the tool's own error text
// reaches the console.
bool Run(const QString& program, const QStringList& args, int timeoutMs = 300000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Made once per temporary folder; an empty name when the tool cannot make it.
QString Clip(const QString& name, const QString& program, const QStringList& args)
{
    // QFileInfo::size is 0 for a missing file, so both missing and empty files are made again and
    // only a non-empty file is reused.
    const QString path = BenchDir() + QLatin1Char('/') + name;
    if (QFileInfo(path).size() > 0)
        return path;
    // replaceInStrings substitutes inside each argument, so "location=OUT" becomes "location="
    // followed by the path, and a bare "OUT" becomes the path itself.
    QStringList full = args;
    full.replaceInStrings(QStringLiteral("OUT"), path);
    return Run(program, full) ? path : QString();
}

// Quiet logging and -y (overwrite) go in front; the OUT placeholder is appended last, where ffmpeg
// takes it as the output file.
QString Ffmpeg(const QString& name, const QStringList& args)
{
    return Clip(name, QStringLiteral("ffmpeg"),
                QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args + QStringList{QStringLiteral("OUT")});
}

// Wall time of one run of the program, in seconds; negative when it does not end.
double Seconds(const QString& program, const QStringList& args)
{
    // The timer starts before the launch, so the program's process start-up is part of the
    // measured time.
    QElapsedTimer t;
    t.start();
    QProcess p;
    // Both output channels are thrown away so that console writing does not add to either tool's
    // time.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    // If the program has not ended after two minutes, -1 is returned. The QProcess destructor then
    // kills it.
    if (!p.waitForFinished(120000))
        return -1;
    return double(t.nsecsElapsed()) / 1e9;
}

// Takes the vector by value so that sorting leaves the caller's samples in their order. For
// example, {0.3, 0.1, 0.2} sorts to {0.1, 0.2, 0.3} and index 1 gives 0.2.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without the inspector no ratio can be computed, so the program exits 1 before any clip is
    // made.
    const QString discoverer = QStandardPaths::findExecutable(QStringLiteral("gst-discoverer-1.0"));
    if (discoverer.isEmpty()) {
        std::fprintf(stderr, "gst-discoverer-1.0 is not installed (gstreamer1.0-plugins-base-apps)\n");
        return 1;
    }
    // These are synthetic lavfi inputs. av joins both of them, cuts the result to 3 seconds, and
    // -shortest ends it with the shorter stream.
    const QStringList v = {"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25"};
    const QStringList a = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"};
    const QStringList av = v + a + QStringList{"-t", "3", "-shortest"};
    // AMR-WB: ffmpeg often has no encoder for it, GStreamer has one.
    const QString amr = Clip(QStringLiteral("bench_amrwb.3gp"), QStringLiteral("gst-launch-1.0"),
                             {"-q", "audiotestsrc", "num-buffers=150", "samplesperbuffer=320", "!",
                              "audio/x-raw,rate=16000,channels=1", "!", "voamrwbenc", "!", "3gppmux", "!", "filesink",
                              "location=OUT"});
    // An empty file marks a clip that could not be made; it is reported and skipped.
    struct Entry {
        const char* label;
        QString file;
    };
    // The h263 clip stream-copies the AMR-WB clip as its second input, so it is only attempted
    // when that clip exists.
    std::vector<Entry> clips = {
        {"mp4 h264+aac", Ffmpeg("bench_open.mp4", av + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"})},
        {"mov h264+pcm", Ffmpeg("bench_open.mov", av + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le"})},
        {"mkv h264+vorbis", Ffmpeg("bench_open.mkv", av + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "libvorbis"})},
        {"webm vp8+opus", Ffmpeg("bench_open.webm", av + QStringList{"-c:v", "libvpx", "-deadline", "realtime", "-c:a", "libopus"})},
        {"avi mpeg4+mp3", Ffmpeg("bench_open.avi", av + QStringList{"-c:v", "mpeg4", "-c:a", "libmp3lame"})},
        {"flv h264+aac", Ffmpeg("bench_open.flv", av + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"})},
        {"ts mpeg2+mp2", Ffmpeg("bench_open.ts", av + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"})},
        {"mpg mpeg2+mp2 (PS)", Ffmpeg("bench_open.mpg", av + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"})},
        {"dv", Ffmpeg("bench_open.dv", QStringList{"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-t", "3", "-c:v",
                                                   "dvvideo", "-pix_fmt", "yuv420p", "-f", "dv"})},
        {"mp3", Ffmpeg("bench_open.mp3", a + QStringList{"-t", "3", "-c:a", "libmp3lame"})},
        {"3gp amr-wb", amr},
        {"3gp h263+amr-wb", amr.isEmpty() ? QString()
                                          : Ffmpeg("bench_open_h263_amr.3gp",
                                                   QStringList{"-f", "lavfi", "-i", "testsrc=size=176x144:rate=15", "-i", amr,
                                                               "-t", "3", "-c:v", "h263", "-c:a", "copy", "-shortest"})},
    };

    std::printf("%-22s %12s %12s %8s\n", "clip", "cinelune s", "discoverer s", "ratio");
    // worst stays 0 when no clip completes all its runs.
    double worst = 0;
    bool allMade = true;
    for (const Entry& e : clips) {
        if (e.file.isEmpty()) {
            std::printf("%-22s (could not be made)\n", e.label);
            allMade = false;
            continue;
        }
        // In pairs, so that both sides see the machine at the same speed.
        std::vector<double> ours, theirs, ratios;
        // The loop stops at the first failed sample. A negative value means a timeout, and a zero
        // time on the discoverer side is also rejected so the division never sees zero.
        for (int i = 0; i < kRuns; ++i) {
            ours.push_back(Seconds(QStringLiteral(CINELUNE_CLI), {QStringLiteral("probe"), e.file}));
            theirs.push_back(Seconds(discoverer, {e.file}));
            if (ours.back() < 0 || theirs.back() <= 0)
                break;
            ratios.push_back(ours.back() / theirs.back());
        }
        // Any early stop leaves fewer than kRuns ratios. The clip is then left out of worst, and
        // the exit code is unaffected.
        if (ratios.size() < size_t(kRuns)) {
            std::printf("%-22s (a run did not end)\n", e.label);
            continue;
        }
        // This is the median of the per-pair ratios, not the quotient of the medians. For example,
        // ours {1,2,3} with theirs {1,4,1} gives ratios {1,0.5,3} and a median of 1, while the
        // printed medians 2 and 1 would suggest 2.
        const double ratio = Median(ratios);
        worst = std::max(worst, ratio);
        std::printf("%-22s %12.3f %12.3f %8.2f%s\n", e.label, Median(ours), Median(theirs), ratio, ratio > kGoal ? "  > goal" : "");
    }
    std::printf("worst open time / gst-discoverer-1.0: %.2f (goal <= %.1f)\n", worst, kGoal);
    // The program exits 1 only when a clip could not be made. A goal exceeded or a run that timed
    // out still exits 0.
    return allMade ? 0 : 1;
}
