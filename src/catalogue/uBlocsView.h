#pragma once
// What the file box needs of the view that shows its list: the selected record
// numbers, the source to show, a refresh, and the drag source's drop hook.
#include "uBase.h"
#include "uBaseSRFichiers.h"

#include <QStringList>
#include <functional>

// Called just before a file drag is dropped: files is the list the drop carries;
// clearing continueDrop refuses the drop.
using TDropFilesEvent = std::function<void(QStringList& files, bool& continueDrop)>;

class TBlocsView {
public:
    virtual ~TBlocsView() = default;

    // Numbers of the selected records, in the order they were selected.
    virtual const TintegerList& Selection() const = 0;
    virtual void ClearSelection() = 0;
    // Shows source (null: nothing), re-counting it and reading its first page.
    virtual void SetSource(TBlocsSource* source) = 0;
    // Re-counts and re-reads the current page of the current source.
    virtual void Refresh() = 0;
    // Takes over the drag source's drop event.
    virtual void SetOnDropFiles(TDropFilesEvent event) = 0;
};
