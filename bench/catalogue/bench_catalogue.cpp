// The lookup and rewrite the file box makes for every listed file, through the record
// classes and bare through the C API, on a 100 000-row catalogue.
#include "catalogue/uVideoFichiers.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

constexpr int kRows = 100000;

// Heap-allocated so the temporary folder outlives every benchmark. main deletes it only after the
// connection is closed.
QTemporaryDir* g_dir = nullptr;
// Opened once by Fill and used by both benchmarks; main closes it before the folder is removed.
TDbConnection g_conn;

// Builds a unique caption for each row number: the folder number is i / 100 padded to three
// digits, and the file number is i padded to six. For example, i = 12345 gives
// "/media/moi/Vidéos/dossier 123/clip 012345.mp4", so each folder holds 100 files.
QString CaptionOf(int i)
{
    return QStringLiteral("/media/moi/Vidéos/dossier %1/clip %2.mp4").arg(i / 100, 3, 10, QChar('0')).arg(i, 6, 10, QChar('0'));
}

// ExifTool-style lines that are the same for every row except the file name. Fill passes them
// through FillFromExif, so each row carries the fields derived from them.
QStringList SampleExif(int i)
{
    return {QStringLiteral("ExifTool Version Number         : 12.57"),
            QStringLiteral("File Name                       : clip %1.mp4").arg(i),
            QStringLiteral("File Size                       : 34 MB"),
            QStringLiteral("Create Date                     : 2021:03:05 10:20:30"),
            QStringLiteral("Duration                        : 0:01:23"),
            QStringLiteral("Image Width                     : 1920"),
            QStringLiteral("Image Height                    : 1080"),
            QStringLiteral("Compressor ID                   : avc1"),
            QStringLiteral("Video Frame Rate                : 29.97"),
            QStringLiteral("Audio Format                    : mp4a"),
            QStringLiteral("Audio Sample Rate               : 48000"),
            QStringLiteral("Encoder                         : Lavf59.27.100")};
}

// Fills the catalogue with kRows records through the record classes, so both benchmarks read and
// rewrite rows written the program's own way. If the catalogue cannot be opened, the process
// exits, because no benchmark could run.
void Fill()
{
    g_dir = new QTemporaryDir;
    QString error;
    if (!OpenCatalogue(g_conn, g_dir->filePath("bench.db3"), &error)) {
        std::fprintf(stderr, "cannot open the catalogue: %s\n", qPrintable(error));
        std::exit(1);
    }
    // Durability would hide the per-call cost under the disk's: both sides run without it.
    sqlite3_exec(g_conn.get(), "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    // One transaction around all the inserts. Otherwise each Insert would be committed on its own.
    sqlite3_exec(g_conn.get(), "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRows; ++i) {
        TVideoFichier v;
        v.Caption = CaptionOf(i);
        // ListName is the part after the last slash, and Folder keeps the slash. For example,
        // ".../dossier 123/" and "clip 012345.mp4".
        v.ListName = v.Caption.mid(v.Caption.lastIndexOf('/') + 1);
        v.Folder = v.Caption.left(v.Caption.lastIndexOf('/') + 1);
        v.Extension = QStringLiteral(".mp4");
        v.LSize = 34000000 + i;
        v.Exif = SampleExif(i);
        // Derived fields are filled before Insert so that they are stored with the row.
        v.FillFromExif();
        v.Insert();
    }
    sqlite3_exec(g_conn.get(), "COMMIT", nullptr, nullptr, nullptr);
}

void BM_RecordClasses(benchmark::State& state)
{
    // Seed 1 is also used by BM_BareCApi, so for the same iteration count both sides visit the
    // same rows in the same order.
    std::mt19937 rng(1);
    for (auto _ : state) {
        TVideoFichier v;
        v.Caption = CaptionOf(static_cast<int>(rng() % kRows));
        // Update runs only when FindByCaption found the row. Otherwise the run is marked as an
        // error.
        if (!v.FindByCaption() || !v.Update())
            state.SkipWithError("lookup or update failed");
        benchmark::DoNotOptimize(v.Numero);
    }
}

// The same four statements with nothing around them but what the C API needs.
void BM_BareCApi(benchmark::State& state)
{
    sqlite3* db = g_conn.get();
    std::mt19937 rng(1);
    // One slot per column: texts, numbers and types together hold one row, indexed by column
    // number.
    const int columns = VideoColumns().Count();
    std::vector<std::u16string> texts(static_cast<size_t>(columns));
    std::vector<double> numbers(static_cast<size_t>(columns));
    std::vector<int> types(static_cast<size_t>(columns));
    // Built once, outside the timed loop. Each iteration appends the record number to it.
    const std::u16string set = u"UPDATE VideoFichiers SET" + VideoFichiersTable().SetClause.toStdU16String() + u" WHERE numero=";
    for (auto _ : state) {
        const std::u16string caption = CaptionOf(static_cast<int>(rng() % kRows)).toStdU16String();
        sqlite3_stmt* s = nullptr;
        // The first test may use the column's own collation, for example through an index. The
        // second test then requires an exact binary match.
        sqlite3_prepare16_v2(db, u"SELECT numero FROM VideoFichiers WHERE Caption = ?1 AND Caption = ?1 COLLATE BINARY", -1, &s, nullptr);
        // The length is in bytes, two per UTF-16 unit. SQLITE_TRANSIENT makes SQLite take its own
        // copy of the text.
        sqlite3_bind_text16(s, 1, caption.data(), static_cast<int>(caption.size() * 2), SQLITE_TRANSIENT);
        // Stays 0 when no row matched, and the next three statements then use numero 0.
        int numero = 0;
        if (sqlite3_step(s) == SQLITE_ROW)
            numero = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        // The record number is pasted into the SQL text rather than bound, so each of the
        // following statements is prepared again on every iteration.
        const std::u16string where = QString::number(numero).toStdU16String();

        sqlite3_prepare16_v2(db, (u"SELECT * FROM VideoFichiers WHERE numero= " + where).c_str(), -1, &s, nullptr);
        if (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                // The storage type of each column is kept so that the update rebinds each value
                // the same way: text as UTF-16, and every other type as a double. Under
                // sqlite3_column_double a NULL reads as 0.0.
                types[static_cast<size_t>(c)] = sqlite3_column_type(s, c);
                if (types[static_cast<size_t>(c)] == SQLITE_TEXT) {
                    const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(s, c));
                    texts[static_cast<size_t>(c)].assign(p, static_cast<size_t>(sqlite3_column_bytes16(s, c) / 2));
                } else {
                    numbers[static_cast<size_t>(c)] = sqlite3_column_double(s, c);
                }
            }
        }
        sqlite3_finalize(s);

        // Datecatalogue is read again into slot 1, which is the value that parameter 1 of the
        // update receives.
        sqlite3_prepare16_v2(db, (u"SELECT Datecatalogue FROM VideoFichiers WHERE numero=" + where).c_str(), -1, &s, nullptr);
        if (sqlite3_step(s) == SQLITE_ROW)
            numbers[1] = sqlite3_column_double(s, 0);
        sqlite3_finalize(s);

        sqlite3_prepare16_v2(db, (set + where).c_str(), -1, &s, nullptr);
        // Parameter c receives column c. This writes the row back in column order and leaves
        // column 0 out.
        for (int c = 1; c < columns; ++c) {
            const auto i = static_cast<size_t>(c);
            if (types[i] == SQLITE_TEXT)
                sqlite3_bind_text16(s, c, texts[i].data(), static_cast<int>(texts[i].size() * 2), SQLITE_TRANSIENT);
            else
                sqlite3_bind_double(s, c, numbers[i]);
        }
        if (sqlite3_step(s) != SQLITE_DONE)
            state.SkipWithError("update failed");
        sqlite3_finalize(s);
    }
}

// MinTime(2.0) adds "/min_time:2.000" to each benchmark's name. main looks up results by these
// full names.
BENCHMARK(BM_RecordClasses)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_BareCApi)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Prints as the console reporter does, and also records each run's time per iteration under its
// benchmark name for the ratio in main.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            perIteration[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fill();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // If a name is missing, operator[] inserts 0, and the ratio line below is left out.
    const double classes = reporter.perIteration["BM_RecordClasses/min_time:2.000"];
    const double bare = reporter.perIteration["BM_BareCApi/min_time:2.000"];
    // For example, 30 µs against 12 µs prints 2.50 x, above the goal.
    if (classes > 0 && bare > 0)
        std::printf("FindByCaption + Update: %.2f x the bare C API (goal: at most 2)\n", classes / bare);
    // Detach is called before the connection is closed.
    VideoFichiersTable().Detach();
    CloseDatabase(g_conn);
    delete g_dir;
    return 0;
}
