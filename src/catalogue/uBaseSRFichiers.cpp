#include "uBaseSRFichiers.h"

#include <sqlite3.h>

const TGridColumnsList& FileColumns()
{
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
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < path.lastIndexOf(u'/'))
        return QString();
    return path.mid(dot);
}

QString ExtractFilePath(const QString& path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString ChangeFileExt(const QString& path, const QString& ext)
{
    return path.left(path.size() - ExtractFileExt(path).size()) + ext;
}

bool TBaseSRFichier::BindValues(sqlite3_stmt* stmt)
{
    return TBaseCaption::BindValues(stmt) && BindText(stmt, colListName, ListName) == SQLITE_OK
           && BindText(stmt, colExtension, Extension) == SQLITE_OK && BindText(stmt, colFolder, Folder) == SQLITE_OK
           && sqlite3_bind_int(stmt, colHSize, HSize) == SQLITE_OK
           && sqlite3_bind_int(stmt, colLSize, LSize) == SQLITE_OK
           && sqlite3_bind_double(stmt, colFileCreationDate, FileCreationDate) == SQLITE_OK
           && sqlite3_bind_double(stmt, colFileModifyDate, FileModifyDate) == SQLITE_OK
           && sqlite3_bind_int(stmt, colAttribute, Attribute) == SQLITE_OK
           && sqlite3_bind_int(stmt, colListed, Listed ? 1 : 0) == SQLITE_OK;
}

bool TBaseSRFichier::ReadRow(sqlite3_stmt* stmt)
{
    if (!TBaseCaption::ReadRow(stmt))
        return false;
    ListName = ColumnText(stmt, colListName);
    Extension = ColumnText(stmt, colExtension);
    Folder = ColumnText(stmt, colFolder);
    HSize = sqlite3_column_int(stmt, colHSize);
    LSize = sqlite3_column_int(stmt, colLSize);
    FileCreationDate = sqlite3_column_double(stmt, colFileCreationDate);
    FileModifyDate = sqlite3_column_double(stmt, colFileModifyDate);
    Attribute = sqlite3_column_int(stmt, colAttribute);
    Listed = sqlite3_column_int(stmt, colListed) != 0;
    return true;
}

bool TBaseSRFichier::SameAsRow(sqlite3_stmt* stmt)
{
    return TBaseCaption::SameAsRow(stmt) && ColumnText(stmt, colListName) == ListName
           && ColumnText(stmt, colExtension) == Extension && ColumnText(stmt, colFolder) == Folder
           && sqlite3_column_int(stmt, colHSize) == HSize && sqlite3_column_int(stmt, colLSize) == LSize
           && sqlite3_column_double(stmt, colFileCreationDate) == FileCreationDate
           && sqlite3_column_double(stmt, colFileModifyDate) == FileModifyDate
           && sqlite3_column_int(stmt, colAttribute) == Attribute
           && (sqlite3_column_int(stmt, colListed) != 0) == Listed;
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
    Caption = folder + entry.name;
    const uint64_t size = static_cast<uint64_t>(entry.size);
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
    if (fsys::StatEntry(path, entry))
        FillFromSearchRec(ExtractFilePath(path), entry);
}

int64_t TBaseSRFichier::Size() const
{
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(HSize)) << 32)
                                | static_cast<uint32_t>(LSize));
}

int TintegerList::Add(int32_t value)
{
    m_items.push_back(value);
    return Count() - 1;
}

int TintegerList::IndexOf(int32_t value) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<size_t>(i)] == value)
            return i;
    return -1;
}

void TintegerList::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}
