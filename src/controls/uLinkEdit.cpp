/*
 * A read-only text view that renders link markup and reacts to links under the mouse. SetRichText
 * renders the markup through LinkMarkup and keeps its link list; mouse moves and releases map the
 * pointer to a character with CharFromPoint, then to a link with LinkAt, and call the matching
 * hint or click handler. Url and Mail clicks without a handler go to UrlOpener, which opens them
 * with the desktop services; Custom links need their handler.
 */
#include "uLinkEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>

TLinkEdit::TLinkEdit(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    viewport()->setMouseTracking(true);
    // Kept to restore the cursor off links when UseInternalCursor is off.
    m_defaultCursor = viewport()->cursor();
    const QFont f = QWidget::font();
    m_defaults.FontName = f.family();
    // A pixel-sized font reports a point size of -1, so 8 is used.
    m_defaults.FontSize = f.pointSize() > 0 ? f.pointSize() : 8;
    UrlOpener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

TFont TLinkEdit::Font() const
{
    TFont f;
    f.Name = m_defaults.FontName;
    f.Size = m_defaults.FontSize;
    f.Color = m_defaults.FontColor;
    return f;
}

void TLinkEdit::SetFont(const TFont& font)
{
    m_defaults.FontName = font.Name;
    m_defaults.FontSize = font.Size;
    m_defaults.FontColor = font.Color;
    QWidget::setFont(font.ToQFont());
}

void TLinkEdit::SetRichText(const QString& markup)
{
    const bool wasEnabled = isEnabled();
    // The control is disabled while the document is rebuilt and gets its earlier state back
    // afterwards.
    setEnabled(false);
    m_richText = markup;
    m_plainText = LinkMarkup::PlainText(markup);
    m_current = LinkMarkup::Render(markup, m_defaults, document());
    m_links = LinkMarkup::Links(markup);
    setEnabled(wasEnabled);
}

int TLinkEdit::CharFromPoint(const QPoint& viewportPos) const
{
    // Scroll offsets turn viewport coordinates into the document coordinates the layout uses.
    const QPointF p = QPointF(viewportPos) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QTextDocument* doc = document();
    // A fuzzy hit gives the nearest position even off the text, so the block's lines are checked
    // below for an exact hit.
    const int near = doc->documentLayout()->hitTest(p, Qt::FuzzyHit);
    if (near < 0)
        return -1;
    const QTextBlock block = doc->findBlock(near);
    const QTextLayout* layout = block.layout();
    if (!layout)
        return -1;
    // Line geometry is relative to its block's top left.
    const QPointF local = p - doc->documentLayout()->blockBoundingRect(block).topLeft();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const QRectF r = line.naturalTextRect();
        if (local.y() < line.y() || local.y() >= line.y() + line.height())
            continue;
        if (local.x() < r.left() || local.x() >= r.right())
            return -1;  // beside the text of the line
        // Clamped so the result stays on the line's last character rather than the position after
        // it.
        const int c = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
        return block.position() + std::min(c, line.textStart() + line.textLength() - 1);
    }
    return -1;
}

TLinkKind TLinkEdit::LinkAt(int position, QString& target) const
{
    if (position < 0) {
        target.clear();
        return TLinkKind::None;
    }
    return LinkMarkup::HitTest(m_links, position, target);
}

void TLinkEdit::mouseMoveEvent(QMouseEvent* e)
{
    QTextEdit::mouseMoveEvent(e);
    const QPoint pos = e->position().toPoint();
    QString target;
    const TLinkKind kind = LinkAt(CharFromPoint(pos), target);
    // A link with an empty target counts as no link.
    if (kind != TLinkKind::None && !target.isEmpty()) {
        if (UseInternalCursor)
            viewport()->setCursor(Qt::PointingHandCursor);
        // Picks the hint handler by kind; with a handler the hand cursor is set even when
        // UseInternalCursor is off.
        const TLinkHintEvent& handler =
            kind == TLinkKind::Url ? OnUrlHint : kind == TLinkKind::Mail ? OnMailHint : OnCustomLinkHint;
        if (handler) {
            viewport()->setCursor(Qt::PointingHandCursor);
            QString hint;
            handler(target, hint);
            // Set as the widget tooltip and also shown at once at the pointer.
            setToolTip(hint);
            QToolTip::showText(viewport()->mapToGlobal(pos), hint, this);
        }
    } else {
        if (UseInternalCursor)
            viewport()->setCursor(Qt::ArrowCursor);
        else
            viewport()->setCursor(m_defaultCursor);
        setToolTip(QString());
        QToolTip::hideText();
    }
}

void TLinkEdit::mouseReleaseEvent(QMouseEvent* e)
{
    QTextEdit::mouseReleaseEvent(e);
    QString target;
    const TLinkKind kind = LinkAt(CharFromPoint(e->position().toPoint()), target);
    // A release off any link, or on one with an empty target, does nothing.
    if (target.isEmpty())
        return;
    switch (kind) {
    case TLinkKind::Url:
        // A click handler replaces the default opening; without either nothing happens.
        if (OnUrlClick)
            OnUrlClick(target);
        else if (UrlOpener)
            UrlOpener(UrlForTarget(target));
        break;
    case TLinkKind::Mail:
        if (OnMailClick)
            OnMailClick(target);
        else if (UrlOpener)
            UrlOpener(MailUrlForTarget(target));
        break;
    case TLinkKind::Custom:
        if (OnCustomLinkClick)
            OnCustomLinkClick(target);
        break;
    case TLinkKind::None:
        break;
    }
}

QUrl TLinkEdit::UrlForTarget(const QString& target)
{
    // A bare host name gets a scheme added by fromUserInput.
    return QUrl::fromUserInput(target);
}

QUrl TLinkEdit::MailUrlForTarget(const QString& target)
{
    QString t = target;
    // A leading mailto: in any case is dropped and added back in lower case below.
    if (t.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        t = t.mid(7);
    const qsizetype q = t.indexOf(QLatin1Char('?'));
    // The address is percent-encoded keeping @, and each query pair separately, so = and & stay
    // structural: a b@x?subject=hi there gives mailto:a%20b@x?subject=hi%20there.
    QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(q < 0 ? t : t.left(q), "@");
    if (q >= 0) {
        QByteArrayList fields;
        for (const QString& pair : t.mid(q + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            const QString key = eq < 0 ? pair : pair.left(eq);
            // A pair without = gets an empty value: cc becomes cc=.
            const QString value = eq < 0 ? QString() : pair.mid(eq + 1);
            fields << QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        encoded += '?' + fields.join('&');
    }
    // In strict mode a malformed encoding gives an invalid URL.
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}
