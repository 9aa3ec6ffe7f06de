#pragma once
// The image list an action list shows its actions' images from. The shared glyph
// lists of the controls library implement it.
#include <QIcon>
#include <QObject>

class TCustomImageList : public QObject {
    Q_OBJECT
public:
    explicit TCustomImageList(QObject* parent = nullptr) : QObject(parent) {}
    virtual int Count() const = 0;
    virtual QIcon Icon(int index) const = 0;  // null icon when out of range
};

// The two shared glyph lists are made by the controls library, which the managers below
// it cannot include; the application hands them over here at start-up.
enum class TSharedImages { Orvalis, OrvPack };
TCustomImageList* SharedImageList(TSharedImages which);  // null until handed over
void SetSharedImageList(TSharedImages which, TCustomImageList* list);
