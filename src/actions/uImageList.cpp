/*
 * Keeps both shared lists in static guarded pointers, so a destroyed list reads back as null; any
 * value other than Orvalis selects the OrvPack slot.
 */
#include "uImageList.h"

#include <QPointer>

namespace {
QPointer<TCustomImageList>& slot(TSharedImages which)
{
    static QPointer<TCustomImageList> orvalis, orvpack;
    return which == TSharedImages::Orvalis ? orvalis : orvpack;
}
} // namespace

TCustomImageList* SharedImageList(TSharedImages which)
{
    return slot(which);
}

void SetSharedImageList(TSharedImages which, TCustomImageList* list)
{
    slot(which) = list;
}
