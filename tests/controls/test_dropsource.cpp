// The drag source and the clipboard, with the drag driven by a scripted target.
#include "controls/uDropSourceW.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A target that shows `effect` while hovering, then the user releases the button;
// it reads the file list only once the drop is confirmed, as real targets do.
struct ScriptedTarget {
    // effect is what the target shows while hovering, and takes is the action it returns once the
    // drop is confirmed; before, after and gnome record what it read; decision is the source's
    // answer at release.
    int effect = deCopy;
    Qt::DropAction takes = Qt::CopyAction;
    QByteArray before, after, gnome;
    TDragContinue decision = TDragContinue::Continue;

    // The lambda captures this, so the target must outlive the Execute call that runs it in place
    // of a platform drag.
    TDropSource::TDragRunner runner()
    {
        return [this](TDropSource* src, QDrag* drag, Qt::DropActions) {
            before = drag->mimeData()->data("text/uri-list");
            src->GiveFeedback(effect);
            // With the first flag false and the second true the drag must go on; the next call,
            // with both false, stands for the release and decides between drop and cancel.
            EXPECT_EQ(src->QueryContinueDrag(false, true), TDragContinue::Continue);
            decision = src->QueryContinueDrag(false, false);
            // On anything but Drop the target never reads the data and reports IgnoreAction, as a
            // target that saw no drop would.
            if (decision != TDragContinue::Drop)
                return Qt::IgnoreAction;
            after = drag->mimeData()->data("text/uri-list");
            gnome = drag->mimeData()->data("x-special/gnome-copied-files");
            return takes;
        };
    }
};

} // namespace

TEST(DropSource, FilesFilledInOnDropReachTheTarget)
{
    TDropFileSourceW src;
    ScriptedTarget target;
    src.DragRunner = target.runner();
    QList<TDragType> drops;
    // OnDrop is the first point where the files are set; cont arrives true and is left true, so
    // the drop goes ahead.
    src.OnDrop = [&](TDropSource* sender, TDragType type, bool& cont) {
        EXPECT_EQ(sender, &src);
        EXPECT_TRUE(cont);
        drops << type;
        static_cast<TDropFileSourceW*>(sender)->Files = {"/home/moi/Vidéos/été 2021.mp4", "/tmp/a#b?.mp4"};
    };
    EXPECT_EQ(src.Execute(), drDropCopy);
    EXPECT_TRUE(target.before.isEmpty());  // nothing to offer before OnDrop
    EXPECT_EQ(drops, QList<TDragType>{dtCopy});
    // Each uri-list entry is percent-encoded UTF-8 ending in CR LF, with # and ? escaped so they
    // are not read as fragment or query; the copied-files format starts with the action word,
    // separates entries with LF and has no trailing newline.
    EXPECT_EQ(target.after, QByteArray("file:///home/moi/Vid%C3%A9os/%C3%A9t%C3%A9%202021.mp4\r\n"
                                       "file:///tmp/a%23b%3F.mp4\r\n"));
    EXPECT_EQ(target.gnome, QByteArray("copy\nfile:///home/moi/Vid%C3%A9os/%C3%A9t%C3%A9%202021.mp4\n"
                                       "file:///tmp/a%23b%3F.mp4"));
    // What the target reads decodes back to the same paths.
    QMimeData check;
    check.setData("text/uri-list", target.after);
    ASSERT_EQ(check.urls().size(), 2);
    EXPECT_EQ(check.urls()[0].toLocalFile(), QString::fromUtf8("/home/moi/Vidéos/été 2021.mp4"));
    EXPECT_EQ(check.urls()[1].toLocalFile(), "/tmp/a#b?.mp4");
}

TEST(DropSource, ResultsFromEffectsAndDragTypes)
{
    // Each row gives the drag types, the effect shown, the action the target takes, whether OnDrop
    // refuses, and the expected decision and result. With default types a link effect or no effect
    // cancels at release, a refusal in OnDrop cancels, and a drop whose taken action the types do
    // not allow still ends as drCancel.
    struct Case {
        TDragTypes types;
        int effect;
        Qt::DropAction takes;
        bool refuse;
        TDragContinue decision;
        TDragResult result;
    } cases[] = {
        {TDragTypes{}, deCopy, Qt::CopyAction, false, TDragContinue::Drop, drDropCopy},
        {TDragTypes{}, deLink, Qt::LinkAction, false, TDragContinue::Cancel, drCancel},
        {TDragTypes{}, deNone, Qt::CopyAction, false, TDragContinue::Cancel, drCancel},
        {TDragTypes{} << dtMove, deMove, Qt::MoveAction, false, TDragContinue::Drop, drDropMove},
        {TDragTypes{} << dtMove, deCopy | deMove, Qt::MoveAction, false, TDragContinue::Drop, drDropMove},
        {TDragTypes::none() << dtLink, deLink, Qt::LinkAction, false, TDragContinue::Drop, drDropLink},
        {TDragTypes{}, deCopy, Qt::CopyAction, true, TDragContinue::Cancel, drCancel},
        // The target took an action the source does not allow.
        {TDragTypes{}, deCopy, Qt::MoveAction, false, TDragContinue::Drop, drCancel},
    };
    for (const Case& c : cases) {
        // The row index labels any failure.
        SCOPED_TRACE(&c - cases);
        TDropFileSourceW src;
        src.Files = {"/tmp/f.mp4"};
        src.Dragtypes = c.types;
        ScriptedTarget target;
        target.effect = c.effect;
        target.takes = c.takes;
        src.DragRunner = target.runner();
        src.OnDrop = [&](TDropSource*, TDragType, bool& cont) { cont = !c.refuse; };
        EXPECT_EQ(src.Execute(), c.result);
        EXPECT_EQ(target.decision, c.decision);
    }
}

TEST(DropSource, FeedbackEscapeAndFormats)
{
    TDropFileSourceW src;
    int seen = -1;
    // Clearing useDefault makes GiveFeedback return false; the effect is still recorded.
    src.OnFeedback = [&](TDropSource*, int effect, bool& useDefault) {
        seen = effect;
        useDefault = effect != deMove;
    };
    EXPECT_TRUE(src.GiveFeedback(deCopy));
    EXPECT_EQ(seen, deCopy);
    EXPECT_FALSE(src.GiveFeedback(deMove));
    // The move effect stays current even though its default feedback was declined, which is why
    // GetData below writes "cut".
    EXPECT_EQ(src.CurrentEffect(), deMove);
    // With both flags true the drag is cancelled.
    EXPECT_EQ(src.QueryContinueDrag(true, true), TDragContinue::Cancel);

    // A cut shows in the copied-files format.
    src.Files = {"/x/y"};
    QByteArray data;
    ASSERT_TRUE(src.GetData("x-special/gnome-copied-files", data));
    EXPECT_EQ(data, "cut\nfile:///x/y");
    EXPECT_FALSE(src.GetData("text/plain", data));

    // At most 20 formats.
    EXPECT_EQ(src.Formats(), (QStringList{"text/uri-list", "x-special/gnome-copied-files"}));
    // Two formats are built in, so of the 25 added only 18 fit under MaxFormats of 20: x-f0 to
    // x-f17.
    for (int i = 0; i < 25; ++i)
        src.AddFormat(QString("application/x-f%1").arg(i));
    EXPECT_EQ(src.Formats().size(), TDropSource::MaxFormats);
    EXPECT_EQ(src.Formats().last(), "application/x-f17");

    // The plain source offers nothing and cannot place clipboard data.
    TDropSource plain;
    // The base source has no files to offer.
    EXPECT_FALSE(plain.GetData("text/uri-list", data));
    EXPECT_FALSE(plain.CopyToClipboard());
}

TEST(DropSource, CopyAndCutToTheClipboard)
{
    QClipboard* cb = QGuiApplication::clipboard();
    cb->setText("avant");
    TDropFileSourceW src;
    // With no files nothing is placed and the previous clipboard text stays.
    EXPECT_FALSE(src.CopyToClipboard());  // nothing to put
    EXPECT_EQ(cb->text(), "avant");

    src.Files = {"/v/a.mp4", "/v/b c.mp4"};
    ASSERT_TRUE(src.CopyToClipboard());
    // A copy sets the current effect to deCopy and writes "copy"; a cut below sets deMove and
    // "cut". The space in "b c" is written as %20.
    EXPECT_EQ(src.CurrentEffect(), deCopy);
    const QMimeData* md = cb->mimeData();
    ASSERT_TRUE(md);
    EXPECT_EQ(md->urls(), (QList<QUrl>{QUrl::fromLocalFile("/v/a.mp4"), QUrl::fromLocalFile("/v/b c.mp4")}));
    EXPECT_EQ(md->data("x-special/gnome-copied-files"), "copy\nfile:///v/a.mp4\nfile:///v/b%20c.mp4");

    ASSERT_TRUE(src.CutToClipboard());
    EXPECT_EQ(src.CurrentEffect(), deMove);
    EXPECT_EQ(cb->mimeData()->data("x-special/gnome-copied-files"), "cut\nfile:///v/a.mp4\nfile:///v/b%20c.mp4");
}

TEST(DropSource, RealDragCancelledReportsCancel)
{
    // The platform's own drag with no button held: it ends at once, and a cancel
    // arriving later is harmless.
    TDropFileSourceW src;
    src.Files = {"/tmp/x.mp4"};
    // The cancel after 50 ms only covers a drag that has not ended by itself; Execute must still
    // report drCancel.
    QTimer::singleShot(50, [] { QDrag::cancel(); });
    EXPECT_EQ(src.Execute(), drCancel);
}
