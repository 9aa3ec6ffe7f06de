/*
 * Shows one catalogue entry as a grid block: a picture label above two one-line labels, one for
 * the name and one for the date and duration. ReadFromSource fills the texts from a table row.
 * When the file changes, it also asks the shared maker for a picture. A null answer leaves the
 * grey placeholder, and the maker's ThumbnailReady signal later replaces it only if the file still
 * equals m_file. Release tells the maker to forget a file whose picture never arrived, both when
 * the block switches files and when it is destroyed. resizeEvent stacks the three labels inside
 * InnerPanel.
 */
#include "uThumbnailBloc.h"

#include "uThumbnailMaker.h"
#include "platform/uGraphics.h"

#include <algorithm>

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

namespace {

// Spacing in pixels: taken twice off each text label's width when eliding, and split half above
// the picture.
constexpr int kPad = 2;
// Height of each of the two text lines.
constexpr int kLine = 16;

// Bold is used only for the selected block's name (see SetSelected); 11 pixels is a pixel size,
// not a point size.
QFont SmallFont(bool bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    f.setBold(bold);
    return f;
}

// A flat grey frame with a film strip's holes: neutral, and plainly not a picture.
QPixmap Placeholder(QSize size)
{
    QPixmap pm(size);
    pm.fill(QColor(0x60, 0x60, 0x60));
    QPainter p(&pm);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x80, 0x80, 0x80));
    // Holes 7 wide every 14 pixels, starting 6 from the left while a 6-pixel margin is left on the
    // right. For the 128×72 placeholder that gives x = 6, 20, … 118, nine holes in the top row at
    // y 4 and nine in the bottom row at y 63.
    for (int x = 6; x + 6 < size.width(); x += 14) {
        p.drawRect(x, 4, 7, 5);
        p.drawRect(x, size.height() - 9, 7, 5);
    }
    return pm;
}

} // namespace

// The labels are children of InnerPanel, so TBorderBloc's frame stays outside them.
TThumbnailBloc::TThumbnailBloc(TThumbnailMaker* maker, QWidget* parent) : TBorderBloc(parent), m_maker(maker)
{
    labPicture = new QLabel(InnerPanel);
    labPicture->setObjectName(QStringLiteral("labPicture"));
    labPicture->setAlignment(Qt::AlignCenter);
    labName = new QLabel(InnerPanel);
    labName->setObjectName(QStringLiteral("labName"));
    labName->setTextFormat(Qt::PlainText);
    labName->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    labName->setFont(SmallFont(false));
    labInfo = new QLabel(InnerPanel);
    labInfo->setObjectName(QStringLiteral("labInfo"));
    labInfo->setTextFormat(Qt::PlainText);
    labInfo->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    labInfo->setFont(SmallFont(false));
    for (QLabel* l : {labName, labInfo}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, ToQColor(clWindowText));  // readable on the block's face
        l->setPalette(pal);
    }
    // Every block of a view hears every ThumbnailReady from the shared maker, so each keeps only
    // pictures for its own m_file and ignores the size. The `this` context drops the connection
    // when the block goes.
    if (m_maker)
        connect(m_maker, &TThumbnailMaker::ThumbnailReady, this,
                [this](const QString& file, int, const QImage& image) {
                    if (file == m_file)
                        ShowPicture(image);
                });
    // The block is sized to its design size before the first placeholder is set.
    resize(DesignWidth, DesignHeight);
    ShowPlaceholder();
}

TThumbnailBloc::~TThumbnailBloc()
{
    // A queued or running job for a file this block never got a picture for is given up when the
    // block goes.
    Release();
}

TBlocClass TThumbnailBloc::ClassFor(TThumbnailMaker* maker)
{
    // The maker pointer is captured by value, so every block this class creates shares one maker;
    // typeid identifies the class.
    return {&typeid(TThumbnailBloc), [maker](QWidget* parent) -> TBloc* { return new TThumbnailBloc(maker, parent); }};
}

QString TThumbnailBloc::DurationText(qint64 ms)
{
    // Negative durations clamp to zero. Hours are neither padded nor capped: 3 725 000 ms → 3725 s
    // → "1:02:05".
    const qint64 s = std::max<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

void TThumbnailBloc::SetSelected(bool selected)
{
    TBorderBloc::SetSelected(selected);
    // The bold name is what marks the selected block.
    labName->setFont(SmallFont(selected));
}

// The job of a file no block shows any more is dropped or cancelled.
void TThumbnailBloc::Release()
{
    // Once a picture is shown, its job is finished. An empty m_file means nothing was ever
    // requested.
    if (m_maker && !m_file.isEmpty() && !m_hasPicture)
        m_maker->Forget(m_file);
}

bool TThumbnailBloc::ReadFromSource(TBlocsSource* source)
{
    // When the source is not a table source, or the row cannot be read, the record is cleared,
    // both labels become empty and false is returned.
    auto* table = dynamic_cast<TTableSource*>(source);
    const bool ok = table && m_fichier.ReadFromSource(*table);
    if (!ok)
        m_fichier.Clear();
    const QString file = ok ? m_fichier.Caption : QString();
    const QString name = ok ? m_fichier.ListName : QString();
    // Elided in the middle so both ends of the name stay visible; the tooltip keeps the full name.
    labName->setText(labName->fontMetrics().elidedText(name, Qt::ElideMiddle, labName->width() - 2 * kPad));
    labName->setToolTip(name);
    // A long date gives way to the duration: the date is shortened, the duration kept whole.
    const QString date = ok ? m_fichier.Sequence : QString();
    const QString duration = ok && m_fichier.Duration > 0 ? DurationText(m_fichier.Duration) : QString();
    const QString gap = date.isEmpty() || duration.isEmpty() ? QString() : QStringLiteral("  ");
    const QFontMetrics metrics = labInfo->fontMetrics();
    // The duration's width, with its two-space gap, is reserved first, and the date gets what is
    // left. When the duration alone is wider than the label, room is clamped to zero.
    const int room = labInfo->width() - 2 * kPad - metrics.horizontalAdvance(gap + duration);
    labInfo->setText(metrics.elidedText(date, Qt::ElideRight, std::max(0, room)) + gap + duration);
    labInfo->setToolTip(date + gap + duration);
    // The picture is asked for only when the file changes, so re-reading the same row keeps the
    // picture already shown.
    if (file != m_file) {
        // Must run before m_file and m_hasPicture are overwritten, since Release reads the old
        // file's values.
        Release();
        m_file = file;
        m_hasPicture = false;
        // Request returns an image at once only from the maker's memory cache. Otherwise it
        // returns null, queues a job and a signal follows.
        const QImage image = m_maker && !file.isEmpty() ? m_maker->Request(file, PictureSize) : QImage();
        if (image.isNull())
            ShowPlaceholder();
        else
            ShowPicture(image);
    }
    return ok;
}

void TThumbnailBloc::ShowPicture(const QImage& image)
{
    // Marks the job done, so Release will no longer ask the maker to forget this file.
    m_hasPicture = true;
    const QSize box = labPicture->size();
    // Pictures are only ever scaled down: an image already inside the label's box is shown at its
    // own size, and a larger one is fitted with its aspect kept.
    labPicture->setPixmap(QPixmap::fromImage(
        image.size().boundedTo(box) == image.size() ? image : image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TThumbnailBloc::ShowPlaceholder()
{
    // 128 × 9 / 16 = 72, so the placeholder is 128×72.
    labPicture->setPixmap(Placeholder(QSize(PictureSize, PictureSize * 9 / 16)));
}

void TThumbnailBloc::resizeEvent(QResizeEvent* event)
{
    TBorderBloc::resizeEvent(event);
    const int w = InnerPanel->width();
    const int h = InnerPanel->height();
    // Two text lines and the padding come off the inner height, clamped at zero. With an inner
    // height of 120: picture 86 high at y 1, name at y 87, info at y 103.
    const int pictureH = std::max(0, h - 2 * kLine - kPad);
    labPicture->setGeometry(0, kPad / 2, w, pictureH);
    labName->setGeometry(0, pictureH + kPad / 2, w, kLine);
    labInfo->setGeometry(0, pictureH + kPad / 2 + kLine, w, kLine);
}
