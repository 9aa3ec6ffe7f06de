#include "uJournalVfs.h"

// A VFS is written against SQLite's own C interface (its file and method tables):
// the one place outside platform/uSqlite that calls sqlite3_* directly.
#include <sqlite3.h>
#include <cstddef>
#include <cstring>
#include <mutex>

namespace {

// The system's layer writes at most 128 KiB in one call (it cuts longer writes and
// reports a full disk): stay well below.
constexpr int kBufferSize = 64 * 1024;

// The file object SQLite allocates for us: our header, then the system's file.
struct TJournalFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool gather;              // a rollback journal
    char* buffer;             // bytes not yet written, from offset start
    sqlite3_int64 start;
    int length;
};

// The system's file follows our header: it must stay aligned.
static_assert(sizeof(TJournalFile) % alignof(std::max_align_t) == 0);

sqlite3_vfs* g_system = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;

TJournalFile* Of(sqlite3_file* f)
{
    return reinterpret_cast<TJournalFile*>(f);
}

const sqlite3_io_methods* Real(TJournalFile* p)
{
    return p->real->pMethods;
}

int Flush(TJournalFile* p)
{
    if (p->length == 0)
        return SQLITE_OK;
    const int rc = Real(p)->xWrite(p->real, p->buffer, p->length, p->start);
    p->length = 0;
    return rc;
}

int Close(sqlite3_file* f)
{
    TJournalFile* p = Of(f);
    const int flushed = Flush(p);
    sqlite3_free(p->buffer);
    p->buffer = nullptr;
    const int rc = Real(p)->xClose(p->real);
    return flushed != SQLITE_OK ? flushed : rc;
}

int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset)
{
    TJournalFile* p = Of(f);
    const int rc = Flush(p);
    return rc != SQLITE_OK ? rc : Real(p)->xRead(p->real, data, amount, offset);
}

int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    TJournalFile* p = Of(f);
    if (!p->gather)
        return Real(p)->xWrite(p->real, data, amount, offset);
    // Appending to what is gathered: keep it. Anything else goes out in order.
    if (p->length > 0 && offset == p->start + p->length && p->length + amount <= kBufferSize) {
        std::memcpy(p->buffer + p->length, data, static_cast<size_t>(amount));
        p->length += amount;
        return SQLITE_OK;
    }
    const int rc = Flush(p);
    if (rc != SQLITE_OK)
        return rc;
    if (amount >= kBufferSize)
        return Real(p)->xWrite(p->real, data, amount, offset);
    if (!p->buffer) {
        p->buffer = static_cast<char*>(sqlite3_malloc(kBufferSize));
        if (!p->buffer)
            return Real(p)->xWrite(p->real, data, amount, offset);
    }
    std::memcpy(p->buffer, data, static_cast<size_t>(amount));
    p->start = offset;
    p->length = amount;
    return SQLITE_OK;
}

int Truncate(sqlite3_file* f, sqlite3_int64 size)
{
    TJournalFile* p = Of(f);
    const int rc = Flush(p);
    return rc != SQLITE_OK ? rc : Real(p)->xTruncate(p->real, size);
}

int Sync(sqlite3_file* f, int flags)
{
    TJournalFile* p = Of(f);
    const int rc = Flush(p);
    return rc != SQLITE_OK ? rc : Real(p)->xSync(p->real, flags);
}

int FileSize(sqlite3_file* f, sqlite3_int64* size)
{
    TJournalFile* p = Of(f);
    const int rc = Flush(p);
    return rc != SQLITE_OK ? rc : Real(p)->xFileSize(p->real, size);
}

int Lock(sqlite3_file* f, int level)
{
    TJournalFile* p = Of(f);
    const int rc = Flush(p);
    return rc != SQLITE_OK ? rc : Real(p)->xLock(p->real, level);
}

int Unlock(sqlite3_file* f, int level)
{
    TJournalFile* p = Of(f);
    const int rc = Flush(p);
    return rc != SQLITE_OK ? rc : Real(p)->xUnlock(p->real, level);
}

int CheckReservedLock(sqlite3_file* f, int* out)
{
    return Real(Of(f))->xCheckReservedLock(Of(f)->real, out);
}

int FileControl(sqlite3_file* f, int op, void* arg)
{
    TJournalFile* p = Of(f);
    const int rc = Flush(p);
    return rc != SQLITE_OK ? rc : Real(p)->xFileControl(p->real, op, arg);
}

int SectorSize(sqlite3_file* f)
{
    return Real(Of(f))->xSectorSize(Of(f)->real);
}

int DeviceCharacteristics(sqlite3_file* f)
{
    return Real(Of(f))->xDeviceCharacteristics(Of(f)->real);
}

// Shared memory and memory mapping belong to the database file, never gathered:
// passed on when the system's layer has them.
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out)
{
    const sqlite3_io_methods* m = Real(Of(f));
    return m->iVersion >= 2 && m->xShmMap ? m->xShmMap(Of(f)->real, page, size, extend, out) : SQLITE_IOERR;
}

int ShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    const sqlite3_io_methods* m = Real(Of(f));
    return m->iVersion >= 2 && m->xShmLock ? m->xShmLock(Of(f)->real, offset, n, flags) : SQLITE_IOERR;
}

void ShmBarrier(sqlite3_file* f)
{
    const sqlite3_io_methods* m = Real(Of(f));
    if (m->iVersion >= 2 && m->xShmBarrier)
        m->xShmBarrier(Of(f)->real);
}

int ShmUnmap(sqlite3_file* f, int deleteFlag)
{
    const sqlite3_io_methods* m = Real(Of(f));
    return m->iVersion >= 2 && m->xShmUnmap ? m->xShmUnmap(Of(f)->real, deleteFlag) : SQLITE_OK;
}

int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    const sqlite3_io_methods* m = Real(Of(f));
    if (m->iVersion >= 3 && m->xFetch)
        return m->xFetch(Of(f)->real, offset, amount, out);
    *out = nullptr;
    return SQLITE_OK;
}

int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page)
{
    const sqlite3_io_methods* m = Real(Of(f));
    return m->iVersion >= 3 && m->xUnfetch ? m->xUnfetch(Of(f)->real, offset, page) : SQLITE_OK;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    TJournalFile* p = Of(f);
    p->real = reinterpret_cast<sqlite3_file*>(p + 1);
    p->gather = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;
    p->buffer = nullptr;
    p->start = 0;
    p->length = 0;
    const int rc = g_system->xOpen(g_system, name, p->real, flags, outFlags);
    // Without the system's file there is nothing to close: SQLite then skips xClose.
    p->base.pMethods = p->real->pMethods ? &g_methods : nullptr;
    return rc;
}

// The rest of the layer is the system's own.
int Delete(sqlite3_vfs*, const char* name, int syncDir)
{
    return g_system->xDelete(g_system, name, syncDir);
}

int Access(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return g_system->xAccess(g_system, name, flags, out);
}

int FullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return g_system->xFullPathname(g_system, name, size, out);
}

void* DlOpen(sqlite3_vfs*, const char* name)
{
    return g_system->xDlOpen(g_system, name);
}

void DlError(sqlite3_vfs*, int size, char* out)
{
    g_system->xDlError(g_system, size, out);
}

void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return g_system->xDlSym(g_system, handle, symbol);
}

void DlClose(sqlite3_vfs*, void* handle)
{
    g_system->xDlClose(g_system, handle);
}

int Randomness(sqlite3_vfs*, int size, char* out)
{
    return g_system->xRandomness(g_system, size, out);
}

int Sleep(sqlite3_vfs*, int micro)
{
    return g_system->xSleep(g_system, micro);
}

int CurrentTime(sqlite3_vfs*, double* out)
{
    return g_system->xCurrentTime(g_system, out);
}

int GetLastError(sqlite3_vfs*, int size, char* out)
{
    return g_system->xGetLastError ? g_system->xGetLastError(g_system, size, out) : 0;
}

int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    if (g_system->iVersion >= 2 && g_system->xCurrentTimeInt64)
        return g_system->xCurrentTimeInt64(g_system, out);
    double days = 0;
    const int rc = g_system->xCurrentTime(g_system, &days);
    *out = static_cast<sqlite3_int64>(days * 86400000.0);
    return rc;
}

bool Register()
{
    // The program never asks SQLite how much memory it holds; without that count an
    // allocation no longer takes a process-wide lock, and a listing makes over a
    // hundred per file. Only possible before the library starts (the next call starts
    // it); refused, and harmless, when something started it earlier.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    g_system = sqlite3_vfs_find(nullptr);
    if (!g_system)
        return false;
    g_methods = sqlite3_io_methods{};
    g_methods.iVersion = 3;
    g_methods.xClose = Close;
    g_methods.xRead = Read;
    g_methods.xWrite = Write;
    g_methods.xTruncate = Truncate;
    g_methods.xSync = Sync;
    g_methods.xFileSize = FileSize;
    g_methods.xLock = Lock;
    g_methods.xUnlock = Unlock;
    g_methods.xCheckReservedLock = CheckReservedLock;
    g_methods.xFileControl = FileControl;
    g_methods.xSectorSize = SectorSize;
    g_methods.xDeviceCharacteristics = DeviceCharacteristics;
    g_methods.xShmMap = ShmMap;
    g_methods.xShmLock = ShmLock;
    g_methods.xShmBarrier = ShmBarrier;
    g_methods.xShmUnmap = ShmUnmap;
    g_methods.xFetch = Fetch;
    g_methods.xUnfetch = Unfetch;

    g_vfs = sqlite3_vfs{};
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = static_cast<int>(sizeof(TJournalFile)) + g_system->szOsFile;
    g_vfs.mxPathname = g_system->mxPathname;
    g_vfs.zName = "cinelune-journal";
    g_vfs.xOpen = Open;
    g_vfs.xDelete = Delete;
    g_vfs.xAccess = Access;
    g_vfs.xFullPathname = FullPathname;
    g_vfs.xDlOpen = DlOpen;
    g_vfs.xDlError = DlError;
    g_vfs.xDlSym = DlSym;
    g_vfs.xDlClose = DlClose;
    g_vfs.xRandomness = Randomness;
    g_vfs.xSleep = Sleep;
    g_vfs.xCurrentTime = CurrentTime;
    g_vfs.xGetLastError = GetLastError;
    g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    return sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
}

} // namespace

const char* JournalVfsName()
{
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] { registered = Register(); });
    return registered ? g_vfs.zName : nullptr;
}
