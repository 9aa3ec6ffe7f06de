/*
 * Runs drags of data out of the program and puts file lists on the clipboard. Execute builds a
 * QDrag whose mime data asks the source for a format only when the target reads it, follows the
 * target's action through GiveFeedback into m_effect, and while the drag runs catches the button
 * release so QueryContinueDrag and OnDrop may still cancel it. TDropFileSourceW answers with its
 * Files as a CRLF uri list and as a gnome-copied-files list whose first line says copy or cut; the
 * clipboard path fills both formats at once through PlaceClipboardData.
 */
#include "uDropSourceW.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kGnomeCopied = QStringLiteral("x-special/gnome-copied-files");

// Mime data answered by the source when the target asks, not when the drag starts.
class TSourceMimeData : public QMimeData {
public:
    explicit TSourceMimeData(TDropSource* source) : m_source(source) {}
    // m_source is a QPointer, so once the source is destroyed the data offers no formats and
    // returns nothing.
    QStringList formats() const override { return m_source ? m_source->Formats() : QStringList(); }
    bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

protected:
    // Called by Qt when a target reads a format; an empty QVariant means no data for it.
    QVariant retrieveData(const QString& mimeType, QMetaType) const override
    {
        QByteArray data;
        if (m_source && m_source->GetData(mimeType, data))
            return data;
        return {};
    }

private:
    QPointer<TDropSource> m_source;
};

// Maps a Qt drop action to the effect bits; a combined or unknown action gives deNone.
int effectOf(Qt::DropAction a)
{
    switch (a & Qt::ActionMask) {
    case Qt::CopyAction: return deCopy;
    case Qt::MoveAction: return deMove;
    case Qt::LinkAction: return deLink;
    default: return deNone;
    }
}

// Used to mask the returned action: with Dragtypes holding only dtCopy this gives 1, so a move
// result (2) masks to 0 and Execute reports drCancel.
int allowedBits(const TDragTypes& t)
{
    return (t.contains(dtCopy) ? deCopy : 0) | (t.contains(dtMove) ? deMove : 0) | (t.contains(dtLink) ? deLink : 0);
}

Qt::DropActions allowedActions(const TDragTypes& t)
{
    Qt::DropActions a;
    if (t.contains(dtCopy)) a |= Qt::CopyAction;
    if (t.contains(dtMove)) a |= Qt::MoveAction;
    if (t.contains(dtLink)) a |= Qt::LinkAction;
    return a;
}

} // namespace

TDropSource::TDropSource(QObject* parent) : QObject(parent)
{
    // Default runner: a blocking QDrag::exec whose default action is copy when copy is allowed,
    // else none.
    DragRunner = [](TDropSource*, QDrag* drag, Qt::DropActions allowed) {
        return drag->exec(allowed, allowed.testFlag(Qt::CopyAction) ? Qt::CopyAction : Qt::IgnoreAction);
    };
}

TDropSource::~TDropSource()
{
    // Drops the filter Execute may have installed; skipped once the application object is gone.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void TDropSource::AddFormat(const QString& mimeType)
{
    // Formats past MaxFormats are ignored; duplicates are kept.
    if (m_formats.size() < MaxFormats)
        m_formats << mimeType;
}

bool TDropSource::GetData(const QString&, QByteArray&) const
{
    return false;
}

bool TDropSource::PlaceClipboardData(QMimeData*, int)
{
    return false;
}

bool TDropSource::GiveFeedback(int effect)
{
    m_effect = effect;
    // The effect is stored before the handler runs, so GetData and QueryContinueDrag see it; the
    // handler may clear useDefaultCursors.
    bool useDefaultCursors = true;
    if (OnFeedback)
        OnFeedback(this, effect, useDefaultCursors);
    return useDefaultCursors;
}

TDragContinue TDropSource::QueryContinueDrag(bool escapePressed, bool buttonDown)
{
    if (escapePressed)
        return TDragContinue::Cancel;
    if (buttonDown)
        return TDragContinue::Continue;
    // On release the stored effect picks the type, copy first: deCopy|deMove (3) gives dtCopy. No
    // effect, or a type missing from Dragtypes, cancels without asking OnDrop.
    TDragType type;
    if (m_effect & deCopy)
        type = dtCopy;
    else if (m_effect & deMove)
        type = dtMove;
    else if (m_effect & deLink)
        type = dtLink;
    else
        return TDragContinue::Cancel;
    if (!Dragtypes.contains(type))
        return TDragContinue::Cancel;
    bool continueDrop = true;
    if (OnDrop)
        OnDrop(this, type, continueDrop);
    return continueDrop ? TDragContinue::Drop : TDragContinue::Cancel;
}

TDragResult TDropSource::Execute()
{
    // Without a GUI application or a runner no drag starts and the result is drUnknown.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !DragRunner)
        return drUnknown;
    // A QPointer, because the drag may be deleted while the runner runs; deleteLater below is only
    // called when it still exists.
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(new TSourceMimeData(this));
    if (ShowImage && ImageIndex >= 0 && ImageIndex < Images.size()) {
        drag->setPixmap(Images.at(ImageIndex));
        drag->setHotSpot(QPoint(ImageHotSpotX, ImageHotSpotY));
    }
    // Reset so an effect left by an earlier drag or clipboard call cannot decide this drop.
    m_effect = deNone;
    connect(drag, &QDrag::actionChanged, this, [this](Qt::DropAction a) { GiveFeedback(effectOf(a)); });
    // The platform's drag filters the application's events once it runs; a filter
    // installed after it sees the button release first, which is where the owner
    // gets its last word (OnDrop).
    m_activeDrag = drag;
    // Zero delay runs this inside the runner's event loop, after the drag has started; the check
    // skips it when the drag already ended.
    QTimer::singleShot(0, this, [this]() {
        if (m_activeDrag)
            QCoreApplication::instance()->installEventFilter(this);
    });
    const Qt::DropActions allowed = allowedActions(Dragtypes);
    const Qt::DropAction action = DragRunner(this, drag, allowed);
    // Cleared first so the filter ignores any release arriving after the drag.
    m_activeDrag = nullptr;
    QCoreApplication::instance()->removeEventFilter(this);
    if (drag)
        drag->deleteLater();

    // The target's action is kept only if allowed, then reported copy first.
    const int effect = effectOf(action) & allowedBits(Dragtypes);
    if (effect & deCopy)
        return drDropCopy;
    if (effect & deMove)
        return drDropMove;
    if (effect & deLink)
        return drDropLink;
    return drCancel;
}

bool TDropSource::eventFilter(QObject* watched, QEvent* event)
{
    // Only during a drag: a release whose drop is refused cancels the drag and is not passed on.
    if (m_activeDrag && event->type() == QEvent::MouseButtonRelease) {
        if (QueryContinueDrag(false, false) == TDragContinue::Cancel) {
            QDrag::cancel();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool TDropSource::toClipboard(int effect)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // Owned here until setMimeData, so a refused fill frees it.
    auto data = std::make_unique<QMimeData>();
    if (!PlaceClipboardData(data.get(), effect))
        return false;
    // Stored only on success, so the effect matches what the clipboard was given.
    m_effect = effect;
    clipboard->setMimeData(data.release());
    return true;
}

bool TDropSource::CopyToClipboard()
{
    return toClipboard(deCopy);
}

bool TDropSource::CutToClipboard()
{
    return toClipboard(deMove);
}

TDropFileSourceW::TDropFileSourceW(QObject* parent) : TDropSource(parent)
{
    // Both formats are offered, so every drag carries both lists.
    AddFormat(kUriList);
    AddFormat(kGnomeCopied);
}

QByteArray TDropFileSourceW::uriLines(const char* separator) const
{
    // Each file becomes an encoded file URL; lines are joined with no trailing separator.
    QByteArrayList lines;
    for (const QString& f : Files)
        lines << QUrl::fromLocalFile(f).toEncoded();
    return lines.join(separator);
}

bool TDropFileSourceW::GetData(const QString& mimeType, QByteArray& data) const
{
    if (Files.isEmpty() || !Formats().contains(mimeType))
        return false;
    if (mimeType == kUriList) {
        // In the uri list every line ends in CRLF, the last one too.
        data = uriLines("\r\n") + "\r\n";
        return true;
    }
    if (mimeType == kGnomeCopied) {
        // Cut only for move without copy; an effect of 3 counts as copy.
        const bool cut = (CurrentEffect() & deMove) && !(CurrentEffect() & deCopy);
        data = QByteArray(cut ? "cut\n" : "copy\n") + uriLines("\n");
        return true;
    }
    return false;
}

bool TDropFileSourceW::PlaceClipboardData(QMimeData* data, int effect)
{
    if (Files.isEmpty())
        return false;
    data->setData(kUriList, uriLines("\r\n") + "\r\n");
    // Here the effect argument, not the stored effect, picks cut or copy.
    data->setData(kGnomeCopied, QByteArray(effect == deMove ? "cut\n" : "copy\n") + uriLines("\n"));
    return true;
}
