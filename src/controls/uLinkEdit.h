#pragma once
// TLinkEdit: a read-only rich text showing markup (see uLinkMarkup.h), with links
// that give hints on hover and call their handlers on click.
#include "uLinkMarkup.h"

#include <QTextEdit>
#include <QUrl>
#include <functional>

class TLinkEdit : public QTextEdit {
    Q_OBJECT
public:
    using TLinkHintEvent = std::function<void(const QString& link, QString& linkhint)>;
    using TLinkClickEvent = std::function<void(const QString& link)>;
    using TUrlOpener = std::function<bool(const QUrl& url)>;

    explicit TLinkEdit(QWidget* parent = nullptr);

    QString RichText() const { return m_richText; }
    void SetRichText(const QString& markup);

    TColor UrlColor() const { return m_defaults.UrlColor; }
    void SetUrlColor(TColor c) { m_defaults.UrlColor = c; }
    TColor MailColor() const { return m_defaults.MailColor; }
    void SetMailColor(TColor c) { m_defaults.MailColor = c; }
    TColor LinkColor() const { return m_defaults.LinkColor; }
    void SetLinkColor(TColor c) { m_defaults.LinkColor = c; }
    bool UseInternalCursor = false;

    // The control's font and alignment: what closing tags return to. Take effect at
    // the next rendering.
    TFont Font() const;
    void SetFont(const TFont& font);
    Qt::Alignment Alignment() const { return m_defaults.Alignment; }
    void SetAlignment(Qt::Alignment a) { m_defaults.Alignment = a; }

    TLinkHintEvent OnUrlHint, OnMailHint, OnCustomLinkHint;
    // Without a handler, URL and MAIL links open through UrlOpener.
    TLinkClickEvent OnUrlClick, OnMailClick, OnCustomLinkClick;
    TUrlOpener UrlOpener;  // QDesktopServices::openUrl by default

    // The displayed text with CR LF line breaks, as the markup produced it.
    QString PlainText() const { return m_plainText; }
    // Attributes left by the last tag of the last rendering.
    TMarkupAttributes CurrentAttributes() const { return m_current; }
    const QVector<TMarkupLink>& Links() const { return m_links; }

    // Displayed position of the character under a viewport point, or -1.
    int CharFromPoint(const QPoint& viewportPos) const;
    TLinkKind LinkAt(int position, QString& target) const;

    static QUrl UrlForTarget(const QString& target);
    // "mailto:" with the address and the "?field=value&..." part percent-encoded.
    static QUrl MailUrlForTarget(const QString& target);

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString m_richText;
    QString m_plainText;
    TMarkupDefaults m_defaults;
    TMarkupAttributes m_current;
    QVector<TMarkupLink> m_links;
    QCursor m_defaultCursor;
};
