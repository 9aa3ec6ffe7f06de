#pragma once
// File level of the catalogue records: name, extension, folder, size, dates, mode and
// the listed flag of one file.
#include "uBase.h"
#include "platform/uFileSystem.h"

enum TFileColumn {
    colListName = 5,
    colExtension,
    colFolder,
    colHSize,
    colLSize,
    colFileCreationDate,
    colFileModifyDate,
    colAttribute,
    colListed,
};

// Columns of the file level (caption + nine file columns).
const TGridColumnsList& FileColumns();

// Extension of a name or path from its last dot, dot included, case kept; empty when
// there is no dot after the last '/'.
QString ExtractFileExt(const QString& path);
// Folder part of a path, up to and including the last '/'.
QString ExtractFilePath(const QString& path);
// path with its extension replaced by ext.
QString ChangeFileExt(const QString& path, const QString& ext);

class TBaseSRFichier : public TCaption {
public:
    QString ListName;
    QString Extension;
    QString Folder;  // ends with '/'
    int32_t HSize = 0;
    int32_t LSize = 0;
    TDateTime FileCreationDate = 0;
    TDateTime FileModifyDate = 0;
    int32_t Attribute = 0;  // st_mode
    bool Listed = false;

    bool BindValues(TStmt& stmt) override;
    bool ReadRow(const TStmt& stmt) override;
    bool SameAsRow(const TStmt& stmt) override;
    void Clear() override;

    virtual void FillFromSearchRec(const QString& folder, const fsys::TFileEntry& entry);
    // Fills the record from the file at path; changes nothing when it does not exist.
    virtual void FillFromPath(const QString& path);

    int64_t Size() const;
};

// List of record numbers (the selection of the blocks view).
class TintegerList {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    int32_t operator[](int i) const { return m_items[static_cast<size_t>(i)]; }
    int Add(int32_t value);
    int IndexOf(int32_t value) const;
    void Delete(int index);
    void Clear() { m_items.clear(); }

private:
    std::vector<int32_t> m_items;
};
