/*
 * Holds the file level of a catalogue record, along with a few path helpers. FileColumns extends
 * the caption columns with nine file columns. BindValues, ReadRow and SameAsRow each go through
 * the caption level first and then these columns, stopping at the first failure or difference. The
 * fill methods take a directory entry and split its 64-bit size into two 32-bit halves, which Size
 * joins again. TintegerList is a plain ordered list of record numbers.
 */
#include "uBaseSRFichiers.h"

#include <sqlite3.h>  // result codes

const TGridColumnsList& FileColumns()
{
    // Built once, on first use; the nine Add calls follow the order of TFileColumn's nine entries.
    static const TGridColumnsList list = [] {
        TGridColumnsList l(CaptionColumns());
        l.Add(QStringLiteral("ListName"), QStringLiteral("text"));
        l.Add(QStringLiteral("Extension"), QStringLiteral("text"));
        l.Add(QStringLiteral("Folder"), QStringLiteral("text"));
        l.Add(QStringLiteral("HSize"), QStringLiteral("int"));
        l.Add(QStringLiteral("LSize"), QStringLiteral("int"));
        l.Add(QStringLiteral("FileCreationDate"), QStringLiteral("double"));
        l.Add(QStringLiteral("FileModifyDate"), QStringLiteral("double"));
        l.Add(QStringLiteral("Attribute"), QStringLiteral("int"));
        l.Add(QStringLiteral("Listed"), QStringLiteral("int"));
        return l;
    }();
    return list;
}

QString ExtractFileExt(const QString& path)
{
    // Only '/' counts as a separator: "a/b.mp4" gives ".mp4", while "d.v/file" gives an empty
    // string because its dot lies before the last '/'.
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < path.lastIndexOf(u'/'))
        return QString();
    return path.mid(dot);
}

QString ExtractFilePath(const QString& path)
{
    // With no '/', lastIndexOf is -1, so left(0) yields an empty folder; "a/b.mp4" gives "a/".
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString ChangeFileExt(const QString& path, const QString& ext)
{
    // "a/b.mp4" with ".srt" keeps left(7 - 4) = "a/b" and gives "a/b.srt"; a path without an
    // extension just gets ext appended.
    return path.left(path.size() - ExtractFileExt(path).size()) + ext;
}

bool TBaseSRFichier::BindValues(TStmt& stmt)
{
    return TBaseCaption::BindValues(stmt) && stmt.BindText(colListName, ListName) == SQLITE_OK
           && stmt.BindText(colExtension, Extension) == SQLITE_OK && stmt.BindText(colFolder, Folder) == SQLITE_OK
           && stmt.BindInt(colHSize, HSize) == SQLITE_OK
           && stmt.BindInt(colLSize, LSize) == SQLITE_OK
           && stmt.BindDouble(colFileCreationDate, FileCreationDate) == SQLITE_OK
           && stmt.BindDouble(colFileModifyDate, FileModifyDate) == SQLITE_OK
           && stmt.BindInt(colAttribute, Attribute) == SQLITE_OK
           && stmt.BindInt(colListed, Listed ? 1 : 0) == SQLITE_OK;
}

bool TBaseSRFichier::ReadRow(const TStmt& stmt)
{
    if (!TBaseCaption::ReadRow(stmt))
        return false;
    ListName = stmt.Text(colListName);
    Extension = stmt.Text(colExtension);
    Folder = stmt.Text(colFolder);
    HSize = stmt.Int(colHSize);
    LSize = stmt.Int(colLSize);
    FileCreationDate = stmt.Double(colFileCreationDate);
    FileModifyDate = stmt.Double(colFileModifyDate);
    Attribute = stmt.Int(colAttribute);
    // Any nonzero stored value reads as listed.
    Listed = stmt.Int(colListed) != 0;
    return true;
}

bool TBaseSRFichier::SameAsRow(const TStmt& stmt)
{
    // Dates are compared as doubles with ==, so only exactly equal values match.
    return TBaseCaption::SameAsRow(stmt) && stmt.Text(colListName) == ListName
           && stmt.Text(colExtension) == Extension && stmt.Text(colFolder) == Folder
           && stmt.Int(colHSize) == HSize && stmt.Int(colLSize) == LSize
           && stmt.Double(colFileCreationDate) == FileCreationDate
           && stmt.Double(colFileModifyDate) == FileModifyDate
           && stmt.Int(colAttribute) == Attribute
           && (stmt.Int(colListed) != 0) == Listed;
}

void TBaseSRFichier::Clear()
{
    TBaseCaption::Clear();
    ListName.clear();
    Extension.clear();
    Folder.clear();
    HSize = LSize = 0;
    FileCreationDate = FileModifyDate = 0;
    Attribute = 0;
    Listed = false;
}

void TBaseSRFichier::FillFromSearchRec(const QString& folder, const fsys::TFileEntry& entry)
{
    ListName = entry.name;
    Extension = ExtractFileExt(entry.name);
    Folder = folder;
    // Caption is the full path, so folder must already end with '/'.
    Caption = folder + entry.name;
    const uint64_t size = static_cast<uint64_t>(entry.size);
    // Example: 5 GiB = 0x140000000 gives HSize 1 and LSize 0x40000000. A low half at or above
    // 0x80000000 is kept as its bit pattern and so reads as negative.
    HSize = static_cast<int32_t>(size >> 32);
    LSize = static_cast<int32_t>(static_cast<uint32_t>(size & 0xFFFFFFFFu));
    Attribute = static_cast<int32_t>(entry.mode);
    FileCreationDate = entry.creation;
    FileModifyDate = entry.modify;
    Listed = true;
}

void TBaseSRFichier::FillFromPath(const QString& path)
{
    fsys::TFileEntry entry;
    // ExtractFilePath keeps the trailing '/', as Folder and Caption expect.
    if (fsys::StatEntry(path, entry))
        FillFromSearchRec(ExtractFilePath(path), entry);
}

int64_t TBaseSRFichier::Size() const
{
    // Each half goes back through uint32_t first, so a negative LSize is not sign-extended over
    // HSize: HSize 1 and LSize -1 give 0x1FFFFFFFF.
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(HSize)) << 32)
                                | static_cast<uint32_t>(LSize));
}

int TintegerList::Add(int32_t value)
{
    m_items.push_back(value);
    // Returns the index of the new item; duplicates are allowed.
    return Count() - 1;
}

int TintegerList::IndexOf(int32_t value) const
{
    // Linear search; the first match wins, and -1 means absent.
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<size_t>(i)] == value)
            return i;
    return -1;
}

void TintegerList::Delete(int index)
{
    // Out-of-range indexes are ignored.
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}
