#pragma once
// The two shared glyph lists (22 x 22) to which action image indexes refer: the
// general one of the application, the file box and the script page, and the media
// one of the playback components. Each lives in a data module that is created on
// first use and shared by reference count.
#include "actions/uImageList.h"

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QStringList>

// Glyphs drawn from our own SVG resources, rendered once per size.
class TOrvImageList : public TCustomImageList {
    Q_OBJECT
public:
    TOrvImageList(const QStringList& resources, QObject* parent);

    static constexpr int Width = 22;
    static constexpr int Height = 22;

    int Count() const override { return static_cast<int>(m_resources.size()); }
    QIcon Icon(int index) const override;
    // The glyph at `size` pixels square; a null pixmap when out of range.
    QPixmap Pixmap(int index, int size = Width) const;
    QString ResourceName(int index) const;

private:
    QStringList m_resources;
    mutable QList<QIcon> m_icons;
};

class TdmOrvalisImages : public QObject {
    Q_OBJECT
public:
    TOrvImageList* ilOrvalis;

    // Creates the module on first use (count 0), otherwise counts one more user.
    static TdmOrvalisImages* AcquireImages();
    // Frees the module when the count is 0 or less, otherwise counts one user less.
    static void ReleaseImages();
    static int RefCount();

private:
    TdmOrvalisImages();
};

class TdmOrvPackImages : public QObject {
    Q_OBJECT
public:
    TOrvImageList* ilOrvPack;

    static TdmOrvPackImages* AcquireImages();
    static void ReleaseImages();
    static int RefCount();

private:
    TdmOrvPackImages();
};

// The shared instances; null while nobody holds them.
extern TdmOrvalisImages* dmOrvalisImages;
extern TdmOrvPackImages* dmOrvPackImages;

// Indexes of the media glyphs that actions name.
namespace orvpackglyph {
enum : int {
    ReculeMinute = 0, ReculeSeconde = 1, ReculeFrame = 2, AvanceFrame = 3, AvanceSeconde = 4,
    AvanceMinute = 5, AvanceFin = 6, ReculeDebut = 7, Pause = 8, Play = 9, SoundOff = 10,
    FullScreen = 11, FlipHorizontalOff = 12, FlipHorizontalOn = 13, FlipVerticalOn = 14,
    FlipVerticalOff = 15, SoundOn = 16, OverlayOff = 17, OverlayOn = 18, WindowClosed = 19,
    WindowOpen = 20, Count = 21
};
}

// Indexes of the general glyphs that actions name.
namespace orvalisglyph {
enum : int {
    Options = 0, About = 1, Help = 2, Script = 3, Quit = 4, Paste = 5, SaveAs = 6,
    ParentFolder = 7, NewFile = 8, Save = 9, Open = 10, CloseFile = 11, OpenPlayList = 12,
    PreferredPlayList = 13, PreferredFolder = 14, Vider = 15, Abort = 16, OpenFolder = 17,
    StartMacro = 18, StopMacro = 19, ExecuteMacro = 20, SavePlayList = 21, RecallFolder = 22,
    ClearBase = 23, Vignettes = 24, Count = 25
};
}
