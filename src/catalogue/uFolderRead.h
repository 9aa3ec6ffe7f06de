#pragma once
// One folder as the listing walks it: the names a mask selects, each with its status,
// read in one go. A listing hands the reading of the next folders to
// TFolderReadAhead's thread while it writes the records of the current one; what it
// takes is exactly what reading the folder at that moment would have given, only a
// few milliseconds older.
#include <QString>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

bool HasWildcards(const QString& mask);
// '*' and '?' only, as the patterns of the open dialogs and playlists mean them;
// every other character (brackets included) stands for itself.
bool WildcardMatch(const QString& mask, const QString& name);

struct TFolderEntry {
    QString name;
    bool seen = false;        // its status was read (false: vanished since the folder was)
    struct stat st {};        // the entry itself, a link not followed
    bool resolves = false;    // a link: it names something, whose status is target
    struct stat target {};
};

struct TFolderContents {
    bool isFolder = false;  // folder exists and is a folder; nothing else is read otherwise
    struct stat folderStat {};
    // The matching entries in the folder's own order ("." and ".." left out); with a
    // mask without wildcards, the one entry of that name when it exists.
    std::vector<TFolderEntry> entries;
};

// folder ends with '/'.
TFolderContents ReadFolderContents(const QString& folder, const QString& mask);

// Folders read ahead, in the order asked, on one thread of its own (started at the
// first request). Take gives a folder read ahead, waits for one being read, and
// reads any other itself at once, so a request never delays the caller more than
// reading the folder would. The destructor drops what was never started and waits
// for the one being read.
class TFolderReadAhead {
public:
    TFolderReadAhead() = default;
    TFolderReadAhead(const TFolderReadAhead&) = delete;
    TFolderReadAhead& operator=(const TFolderReadAhead&) = delete;
    ~TFolderReadAhead();

    void Ask(const QString& folder, const QString& mask);
    TFolderContents Take(const QString& folder, const QString& mask);

private:
    void Run();
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::pair<QString, QString>> m_asked;  // folder, mask: not started
    QString m_reading;                                // key being read, empty when none
    std::map<QString, TFolderContents> m_read;        // by key, not taken yet
    bool m_stop = false;
    std::thread m_thread;
};
