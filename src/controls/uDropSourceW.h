#pragma once
// Dragging lists of files out of the program and putting them on the clipboard.
// TDropSource runs the drag (QDrag) and decides on the drop; TDropFileSourceW offers
// its Files as text/uri-list, with x-special/gnome-copied-files telling copy from cut.
// Data is built when the target asks for it, so the owner may fill Files in OnDrop.
#include <QList>
#include <QMimeData>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QStringList>
#include <functional>

class QDrag;

enum TDragType { dtCopy, dtMove, dtLink };

// A set of TDragType.
struct TDragTypes {
    unsigned Bits = 1u << dtCopy;
    bool contains(TDragType t) const { return Bits & (1u << t); }
    TDragTypes& operator<<(TDragType t)
    {
        Bits |= 1u << t;
        return *this;
    }
    static TDragTypes none() { return TDragTypes{0}; }
};

// Results of Execute.
enum TDragResult { drDropCopy = 0, drDropMove = 1, drDropLink = 2, drCancel = 3, drOutMemory = 4, drUnknown = 5 };

// Drop effects as bits, as the feedback reports them.
constexpr int deNone = 0, deCopy = 1, deMove = 2, deLink = 4;

enum class TDragContinue { Continue, Drop, Cancel };

class TDropSource : public QObject {
    Q_OBJECT
public:
    using TFeedbackEvent = std::function<void(TDropSource* Sender, int Effect, bool& UseDefaultCursors)>;
    using TDropEvent = std::function<void(TDropSource* Sender, TDragType DragType, bool& ContinueDrop)>;
    // Runs a prepared drag and returns the action the target took; QDrag::exec by default.
    using TDragRunner = std::function<Qt::DropAction(TDropSource* source, QDrag* drag, Qt::DropActions allowed)>;

    static constexpr int MaxFormats = 20;

    explicit TDropSource(QObject* parent = nullptr);
    ~TDropSource() override;

    TDragTypes Dragtypes;
    TFeedbackEvent OnFeedback;
    TDropEvent OnDrop;
    QList<QPixmap> Images;
    int ImageIndex = 0;
    bool ShowImage = false;
    int ImageHotSpotX = 16, ImageHotSpotY = 16;
    TDragRunner DragRunner;

    TDragResult Execute();
    bool CopyToClipboard();
    bool CutToClipboard();

    // The drag's two questions: the target shows an effect; the user released the
    // button (or pressed Escape). Public so a runner can drive them.
    bool GiveFeedback(int effect);  // true: default cursors
    TDragContinue QueryContinueDrag(bool escapePressed, bool buttonDown);
    int CurrentEffect() const { return m_effect; }

    QStringList Formats() const { return m_formats; }
    virtual void AddFormat(const QString& mimeType);
    // Data of one offered format, built now; false when there is none (empty list,
    // format not offered).
    virtual bool GetData(const QString& mimeType, QByteArray& data) const;

protected:
    // Fills what the clipboard gets for a copy (deCopy) or cut (deMove); nothing here.
    virtual bool PlaceClipboardData(QMimeData* data, int effect);
    void SetCurrentEffect(int effect) { m_effect = effect; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool toClipboard(int effect);

    QStringList m_formats;
    int m_effect = deNone;
    QDrag* m_activeDrag = nullptr;
};

class TDropFileSourceW : public TDropSource {
    Q_OBJECT
public:
    explicit TDropFileSourceW(QObject* parent = nullptr);

    QStringList Files;
    // Names the files should take at the target; no Linux target reads them.
    QStringList MappedNames;

    bool GetData(const QString& mimeType, QByteArray& data) const override;

protected:
    bool PlaceClipboardData(QMimeData* data, int effect) override;

private:
    QByteArray uriLines(const char* separator) const;
};
