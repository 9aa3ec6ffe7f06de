/*
 * Test fixture for the file box, run against a real catalogue database opened in a temporary
 * folder. SetUp connects the box to the fake dialogs and the fake view, and turns its open events
 * into short strings in log, in the order they arrive. Helpers copy one shared clip, count
 * catalogue rows through SQLite, and count ExifTool starts. TearDown destroys the box before
 * closing the database, then restores the global ExifTool settings that tests may change.
 */
#pragma once
// A file box over a real catalogue file in a temporary folder, with the main window's
// extension test, a log of its events, fake dialogs and a fake blocks view.
#include "Clips.h"
#include "catalogue/uOrvFileBox.h"
#include "catalogue/uVideoFichiers.h"
#include "catalogue/uExif.h"
#include "catalogue/uExifPool.h"
#include "common/TestEvents.h"
#include "common/TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace fbtest {

// One tiny clip made once per run; tests copy it.
inline QString baseClip()
{
    // The static is initialised once, so the clip is made only on the first call. An empty path
    // means it could not be made, and haveTools reports that as missing tools.
    static const QString path = [] {
        return testutil::MakeOnce(testutil::fixtureDir() + QStringLiteral("/filebox_base.mp4"), [](const QString& tmp) {
            return clips::make(tmp, 64, 48, QStringLiteral("10"), 0.2, false, QStringLiteral("2021-06-15T10:20:30Z"));
        });
    }();
    return path;
}

inline bool haveTools()
{
    return testutil::haveProgram(QStringLiteral("exiftool")) && testutil::haveProgram(QStringLiteral("ffmpeg"))
           && !baseClip().isEmpty();
}

inline bool copyClip(const QString& to)
{
    // Creating the parent folders first lets tests copy straight into new subfolders such as
    // "v/sub/c.lrf".
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(baseClip(), to);
}

inline void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed assertion here leaves only this helper, so the calling test keeps running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class FakeDialogs : public TFileBoxDialogs {
public:
    QStringList files;
    QString file, folder;
    bool answer = false;
    QStringList titles;
    QStringList filters;
    // Records the title and filter for later checks. An empty canned list answers false, the same
    // as a cancelled dialog.
    bool OpenFiles(const QString& t, const QString& f, const QString&, QStringList& out) override
    {
        titles << t;
        filters << f;
        out = files;
        return !files.isEmpty();
    }
    bool OpenFile(const QString& t, const QString& f, const QString&, QString& out) override
    {
        titles << t;
        filters << f;
        out = file;
        return !file.isEmpty();
    }
    bool SaveFile(const QString& t, const QString& f, const QString&, QString& out) override
    {
        titles << t;
        filters << f;
        out = file;
        return !file.isEmpty();
    }
    bool ChooseFolder(const QString& t, const QString&, QString& out) override
    {
        titles << t;
        out = folder;
        return !folder.isEmpty();
    }
    // Always gives the preset answer, whatever is being asked.
    bool Confirm(const QString& t) override
    {
        titles << t;
        return answer;
    }
};

// The counters record how often the box sets a source, refreshes or clears the selection. Tests
// can call onDrop to simulate a drop.
class FakeView : public TBlocsView {
public:
    TintegerList selection;
    TBlocsSource* source = nullptr;
    int sets = 0, refreshes = 0, clears = 0;
    TDropFilesEvent onDrop;
    const TintegerList& Selection() const override { return selection; }
    void ClearSelection() override
    {
        selection.Clear();
        ++clears;
    }
    void SetSource(TBlocsSource* s) override
    {
        source = s;
        ++sets;
    }
    void Refresh() override { ++refreshes; }
    void SetOnDropFiles(TDropFilesEvent e) override { onDrop = std::move(e); }
};

class FileBoxTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    TDbConnection conn;
    std::unique_ptr<TOrvFileBox> box;
    FakeDialogs dialogs;
    FakeView view;
    QStringList log;  // events in order

    QString path(const QString& rel) const { return tmp.path() + u'/' + rel; }

    void SetUp() override
    {
        SetExifToolPath(DefaultExifToolPath());
        SetExifKeepMs(0);  // every job starts its own ExifTools: tests count the starts
        QString error;
        ASSERT_TRUE(OpenCatalogue(conn, path("db/Cinelune.db3"), &error)) << error.toStdString();
        box = std::make_unique<TOrvFileBox>();
        box->CreateDesignActions();
        box->SetDialogs(&dialogs);
        box->SetTableName(QStringLiteral("VideoFichiers"));
        box->SetConnection(conn.get());
        box->SetBlocsView(&view);
        box->OnOpenStart = [this] { log << "start"; };
        box->OnOpenEnd = [this] { log << "end"; };
        // The folder path is written relative to the temporary root with a trailing slash, so
        // "<tmp>/v/sub" becomes "folder v/sub/".
        box->OnOpenFolderFound = [this](const QString& f) { log << "folder " + QDir(tmp.path()).relativeFilePath(f) + '/'; };
        box->OnOpenFileFound = [this](TBaseSRFichier* r) { log << "file " + r->ListName; };
        box->OnOpenTestExtension = [](const QString& e) { return e == ".mp4" || e == ".lrf"; };
    }

    void TearDown() override
    {
        // The box holds the raw connection pointer, so it must be destroyed before CloseDatabase.
        box.reset();
        CloseDatabase(conn);
        SetExifToolPath(DefaultExifToolPath());
        SetExifKeepMs(kDefaultExifKeepMs);
    }

    void waitIdle() { ASSERT_TRUE(box->WaitForIdle(120000)); }

    int countRows(const QString& where = QString())
    {
        TStmt s = PrepareStmt(conn.get(), "SELECT count(*) FROM VideoFichiers" + (where.isEmpty() ? QString() : " WHERE " + where));
        // Answers -1 when preparing or stepping the query fails, so a failure never looks like
        // zero rows.
        return s && sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int(s.get(), 0) : -1;
    }

    QStringList fileEvents() const { return log.filter(QRegularExpression("^file ")); }

    // An exiftool that notes each start in a file, then runs the real one.
    QString countingExiftool(const QString& logFile)
    {
        const QString script = path("bin/exiftool-counting");
        // Each start appends one line to the log, then exec replaces the shell with the real
        // exiftool. The line count therefore equals the number of starts.
        writeFile(script, QStringLiteral("#!/bin/sh\necho run >> '%1'\nexec '%2' \"$@\"\n")
                              .arg(logFile, DefaultExifToolPath()).toUtf8());
        // Without the owner execute bit, the script could not be started as ExifTool.
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        return script;
    }
    static int lineCount(const QString& file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        // A log that was never created means nothing was started, so it counts as 0.
        return f.readAll().count('\n');
    }
};

} // namespace fbtest
