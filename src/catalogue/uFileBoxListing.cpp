// One record listed into the catalogue: made from its path, then inserted, refreshed
// or left as stored (the worker's thread, or the main thread for a single file).
#include "uOrvFileBox.h"

#include "platform/uFileSystem.h"
#include "uBaseVideoFichiers.h"
#include "uCleanPath.h"
#include "uListStatements.h"

#include <sys/stat.h>

std::unique_ptr<TBaseSRFichier> TOrvFileBox::CreateRecord(const TItemFactory& newItem, const QString& path,
                                                          const struct stat* known)
{
    if (!newItem)
        return nullptr;
    std::unique_ptr<TBaseSRFichier> rec = newItem();
    if (!rec)
        return nullptr;
    if (known) {
        rec->Caption = path;
        rec->FileModifyDate = MSecsToOle(static_cast<qint64>(known->st_mtim.tv_sec) * 1000 + known->st_mtim.tv_nsec / 1000000);
        return rec;
    }
    fsys::TFileEntry entry;
    if (fsys::StatEntry(path, entry)) {
        rec->Caption = CleanAbsolutePath(path);
        rec->FileModifyDate = entry.modify;
    }
    return rec;
}

bool TOrvFileBox::ListRecord(TBaseSRFichier* rec, TExifRunner* exif, bool askBeforeLister,
                             const std::atomic_bool* abort, TListStatements* statements, bool* rowPending)
{
    if (askBeforeLister && !RaiseBeforeLister(rec))
        return false;
    sqlite3* const db = rec->Table ? rec->Table->Db() : nullptr;
    if (statements && statements->Db() != db)
        statements = nullptr;
    // With the job's statements only the row's number and date are needed to
    // decide; the whole row is read when the file changed.
    const bool light = statements && rowPending;
    if (light) {
        // The common case of a relisting, an unchanged file of a folder being
        // listed, takes one statement; anything else goes the long way below.
        const TDateTime now = NowOle();
        switch (statements->RefreshUnchanged(rec, rec->FileModifyDate, now)) {
        case TListStatements::TRefresh::Read:
            *rowPending = false;
            rec->Listed = true;
            return true;
        case TListStatements::TRefresh::Marked:  // the item holds its number and new date
            *rowPending = true;
            rec->Listed = true;
            return true;
        case TListStatements::TRefresh::None:
            break;
        }
    }
    auto* video = dynamic_cast<TBaseVideoFichier*>(rec);
    if (video)
        video->ExifRunner = exif;
    const QString path = rec->Caption;
    const TDateTime fileTime = rec->FileModifyDate;
    bool write = true;
    TDateTime stored = 0;
    bool loaded = false;
    bool wasListed = false;  // the stored Listed is exactly 1
    const bool found = light ? statements->Locate(rec, &stored, &wasListed) : rec->FindByCaption();
    if (found) {
        if (!light)
            stored = rec->DateModify;
        // The stored row tells when it was last written: re-read only a newer file.
        if (stored < fileTime) {
            if (light)
                rec->LoadByNumero();
            rec->Listed = true;
            FlushFilesFound();  // reading the file takes a while: show what came before
            rec->FillFromPath(path);
            // A fill cut short by an abort is not stored; the next listing redoes it.
            write = !(abort && *abort);
            if (write)
                rec->Update();
        } else {
            // Unchanged: rewriting the row as loaded would only change these two.
            const TDateTime now = NowOle();
            if (light) {
                statements->Touch(rec->Numero, now, wasListed);
                // The handler gets the row as stored: read here with the job's
                // statement, not on the main thread with one prepared per record.
                loaded = statements->Load(rec);
                if (!loaded) {
                    rec->Listed = true;
                    rec->DateModify = now;
                }
            } else {
                rec->Listed = true;
                rec->DateModify = now;
                TListStatements(db, rec->Table->Name).Touch(rec->Numero, rec->DateModify);
            }
        }
    } else {
        FlushFilesFound();
        rec->FillFromPath(path);
        write = !(abort && *abort);
        rec->Listed = true;
        if (write)
            rec->Insert();
    }
    if (video)
        video->ExifRunner = nullptr;
    if (rowPending)
        *rowPending = light && found && stored >= fileTime && !loaded;
    return write;
}

bool TOrvFileBox::ListFileNow(const QString& path)
{
    std::unique_ptr<TBaseSRFichier> rec = CreateRecord(m_itemFactory, CleanAbsolutePath(path));
    if (!rec || rec->Caption.isEmpty() || !ListRecord(rec.get(), nullptr, static_cast<bool>(BeforeLister)))
        return false;
    RaiseListCountChange();
    return true;
}
