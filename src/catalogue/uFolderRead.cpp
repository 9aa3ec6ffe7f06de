/*
 * Reads one folder's entries that a mask selects, each with its own status and, for a link, its
 * target's. TFolderReadAhead runs the same read on a worker thread, keyed by folder followed by
 * mask. Ask queues a key in m_asked. Run takes keys from the front, marks the current one in
 * m_reading, reads with the lock released, and stores the result in m_read. Take waits while its
 * key is being read, then either claims the stored result or removes a queued request and reads
 * the folder itself.
 */
#include "uFolderRead.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <unistd.h>

namespace {

struct TDirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// Also closes the handle when open failed and gave -1 as the descriptor; readStatus then looks
// each entry up by full path.
struct TFdCloser {
    int fd;
    ~TFdCloser()
    {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

bool HasWildcards(const QString& mask)
{
    return mask.contains(u'*') || mask.contains(u'?');
}

// Matches greedily and backtracks only to the last '*'. For mask "a*c" and name "abc": 'a'
// matches; '*' sets starM=1 and starN=1; 'c' fails against 'b', so the star takes 'b' (n=2); 'c'
// matches, and m reaches 3, the mask's length. Characters are compared case-sensitively.
bool WildcardMatch(const QString& mask, const QString& name)
{
    if (mask == QLatin1String("*.*") || mask == QLatin1String("*"))
        return true;
    qsizetype m = 0, n = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == u'*') {
            starM = m++;
            starN = n;
        } else if (starM >= 0) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match nothing, so "abc*" matches "abc".
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

TFolderContents ReadFolderContents(const QString& folder, const QString& mask)
{
    TFolderContents contents;
    const QByteArray native = QFile::encodeName(folder);
    // stat follows links, so a link to a folder is read as a folder.
    if (stat(native.constData(), &contents.folderStat) != 0 || !S_ISDIR(contents.folderStat.st_mode))
        return contents;
    // An entry's own status and, for a link, its target's: through the folder's handle
    // when there is one (one step of path lookup instead of the whole path).
    const auto readStatus = [&native](TFolderEntry& e, int folderFd) {
        const QByteArray name = QFile::encodeName(e.name);
        // The full-path fallback joins folder and name directly, which relies on folder ending in
        // '/'.
        e.seen = (folderFd >= 0 ? fstatat(folderFd, name.constData(), &e.st, AT_SYMLINK_NOFOLLOW)
                                : lstat((native + name).constData(), &e.st))
                 == 0;
        if (e.seen && S_ISLNK(e.st.st_mode))
            e.resolves = (folderFd >= 0 ? fstatat(folderFd, name.constData(), &e.target, 0)
                                        : stat((native + name).constData(), &e.target))
                         == 0;
    };
    // isFolder is set even when the named entry is missing; entries is then empty.
    if (!HasWildcards(mask)) {
        // One name: the entry when it exists, its status read once.
        TFolderEntry e;
        e.name = mask;
        readStatus(e, -1);
        contents.isFolder = true;
        if (e.seen)
            contents.entries.push_back(std::move(e));
        return contents;
    }
    std::vector<QString> names;
    {
        // Every name is gathered and the directory closed before any status is read.
        std::unique_ptr<DIR, TDirCloser> dir(opendir(native.constData()));
        if (!dir)
            return contents;  // no permission, vanished: nothing to see here
        while (const dirent* e = readdir(dir.get())) {
            const QString name = QFile::decodeName(e->d_name);
            if (name == QLatin1String(".") || name == QLatin1String(".."))
                continue;
            if (WildcardMatch(mask, name))
                names.push_back(name);
        }
    }
    contents.isFolder = true;
    const TFdCloser handle{open(native.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    contents.entries.reserve(names.size());
    for (QString& name : names) {
        TFolderEntry& e = contents.entries.emplace_back();
        e.name = std::move(name);
        readStatus(e, handle.fd);
    }
    return contents;
}

TFolderReadAhead::~TFolderReadAhead()
{
    {
        // Clearing the queue under the lock means Run wakes to m_stop and returns; a read already
        // under way finishes before the join.
        std::lock_guard lock(m_lock);
        m_stop = true;
        m_asked.clear();
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TFolderReadAhead::Ask(const QString& folder, const QString& mask)
{
    const QString key = folder + mask;
    {
        std::lock_guard lock(m_lock);
        // A key that is being read, already read, or queued is not asked again.
        if (m_stop || key == m_reading || m_read.count(key))
            return;
        for (const auto& [f, m] : m_asked)
            if (f + m == key)
                return;
        if (!m_thread.joinable())
            m_thread = std::thread(&TFolderReadAhead::Run, this);
        m_asked.emplace_back(folder, mask);
    }
    m_changed.notify_all();
}

TFolderContents TFolderReadAhead::Take(const QString& folder, const QString& mask)
{
    const QString key = folder + mask;
    {
        std::unique_lock lock(m_lock);
        // Run notifies after storing a result, so this wait ends only with the result in m_read.
        m_changed.wait(lock, [&] { return m_reading != key; });
        if (const auto it = m_read.find(key); it != m_read.end()) {
            TFolderContents contents = std::move(it->second);
            m_read.erase(it);
            return contents;
        }
        // Asked but not started: the caller reads it now rather than wait its turn.
        for (auto it = m_asked.begin(); it != m_asked.end(); ++it)
            if (it->first + it->second == key) {
                m_asked.erase(it);
                break;
            }
    }
    return ReadFolderContents(folder, mask);
}

void TFolderReadAhead::Run()
{
    pthread_setname_np(pthread_self(), "TFolderRead");
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_asked.empty(); });
        if (m_stop)
            return;
        const auto [folder, mask] = std::move(m_asked.front());
        m_asked.pop_front();
        // Set before the lock is released, so a Take for this key waits instead of reading the
        // folder a second time.
        m_reading = folder + mask;
        lock.unlock();
        TFolderContents contents = ReadFolderContents(folder, mask);
        lock.lock();
        m_read.insert_or_assign(m_reading, std::move(contents));
        m_reading.clear();
        m_changed.notify_all();
    }
}
