/*
 * Builds the two shared glyph lists from SVG resources and hands them out through
 * reference-counted data modules. Each list holds resource paths made from a prefix, a two-digit
 * index and a name. Icon wraps each path in an engine that renders the SVG only when a size is
 * asked for, and keeps the result in the global pixmap cache. AcquireImages creates a module when
 * none exists and otherwise raises its count. ReleaseImages lowers the count and frees the module
 * only once the count is already zero, so every acquire needs one matching release.
 */
#include "uOrvImages.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <memory>

static void initGlyphResources()
{
    // The resources live in a static library: registering them here keeps the linker
    // from dropping them.
    Q_INIT_RESOURCE(controls_images);
}

namespace {

const char* const kOrvalisGlyphs[] = {
    "options", "about", "help", "script", "quit", "paste", "saveas", "parentfolder",
    "newfile", "save", "open", "closefile", "openplaylist", "preferredplaylist",
    "preferredfolder", "vider", "abort", "openfolder", "startmacro", "stopmacro",
    "executemacro", "saveplaylist", "recallfolder", "clearbase", "vignettes",
};

const char* const kOrvPackGlyphs[] = {
    "recule_minute", "recule_seconde", "recule_frame", "avance_frame", "avance_seconde",
    "avance_minute", "avance_fin", "recule_debut", "pause", "play", "sound_off",
    "fullscreen", "fliph_off", "fliph_on", "flipv_on", "flipv_off", "sound_on",
    "overlay_off", "overlay_on", "window_closed", "window_open",
};

// These checks fail the build when a name table and its index enum differ in length, so an index
// named by an action cannot fall outside the table.
static_assert(std::size(kOrvalisGlyphs) == orvalisglyph::Count);
static_assert(std::size(kOrvPackGlyphs) == orvpackglyph::Count);

// With prefix "orvpack", i = 8 and names[8] "pause", the path is
// ":/controls/images/orvpack_08_pause.svg". The index is padded to two digits. count must not
// exceed the length of names.
QStringList resourceNames(const char* prefix, const char* const* names, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(QStringLiteral(":/controls/images/%1_%2_%3.svg")
                       .arg(QLatin1String(prefix))
                       .arg(i, 2, 10, QLatin1Char('0'))
                       .arg(QLatin1String(names[i])));
    return out;
}

QPixmap RenderGlyph(const QString& resource, int side)
{
    QSvgRenderer renderer(resource);
    // A missing or unreadable resource gives a null pixmap, which callers can test with isNull.
    if (!renderer.isValid())
        return QPixmap();
    // The image starts transparent so the area outside the glyph stays see-through. The SVG is
    // stretched to fill the whole square.
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    renderer.render(&p, QRectF(0, 0, side, side));
    p.end();
    return QPixmap::fromImage(img);
}

// Renders its glyph at the size asked, when asked: most of a list's icons are never
// shown in a session, and a start that rendered them all would wait for each.
class TGlyphEngine : public QIconEngine {
public:
    explicit TGlyphEngine(const QString& resource) : m_resource(resource) {}

    QIconEngine* clone() const override { return new TGlyphEngine(m_resource); }
    QString key() const override { return QStringLiteral("TGlyphEngine"); }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // Icons are square: a 40 x 22 request gives 22 x 22, and a zero or negative side gives an
        // invalid size.
        const int side = std::min(size.width(), size.height());
        return side > 0 ? QSize(side, side) : QSize();
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        // Reports the list's size and its double, 22 and 44; pixmap still renders any side it is
        // asked for.
        return {QSize(TOrvImageList::Width, TOrvImageList::Width),
                QSize(2 * TOrvImageList::Width, 2 * TOrvImageList::Width)};
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        if (side <= 0)
            return QPixmap();
        // The key holds resource, side and mode, so each size and look of a glyph is rendered once
        // and reused by every icon of that resource. The state is left out because the rendering
        // ignores it.
        const QString cacheKey =
            QStringLiteral("orvglyph:%1:%2:%3").arg(m_resource).arg(side).arg(int(mode));
        QPixmap pm;
        if (QPixmapCache::find(cacheKey, &pm))
            return pm;
        pm = RenderGlyph(m_resource, side);
        if (!pm.isNull() && mode != QIcon::Normal) {
            // Disabled and selected looks come from the style, as for any icon.
            QStyleOption opt;
            opt.palette = QGuiApplication::palette();
            if (QStyle* style = QApplication::style())
                pm = style->generatedIconPixmap(mode, pm, &opt);
        }
        QPixmapCache::insert(cacheKey, pm);
        return pm;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // rect is in logical pixels. On a ratio-2 screen a 22 x 22 rect is rendered at 44 x 44,
        // and setting the ratio on the pixmap makes drawPixmap fill the rect without scaling it
        // again.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pm);
    }

private:
    QString m_resource;
};

// The count holds the users beyond the first, so 0 means one holder.
std::unique_ptr<TdmOrvalisImages> g_orvalis;
int g_orvalisCount = 0;
std::unique_ptr<TdmOrvPackImages> g_orvpack;
int g_orvpackCount = 0;

} // namespace

TdmOrvalisImages* dmOrvalisImages = nullptr;
TdmOrvPackImages* dmOrvPackImages = nullptr;

// ---------------------------------------------------------------- TOrvImageList

TOrvImageList::TOrvImageList(const QStringList& resources, QObject* parent)
    : TCustomImageList(parent), m_resources(resources)
{
    initGlyphResources();
    // One empty icon per resource, filled on first request by Icon; m_icons is mutable so the
    // const Icon can fill it.
    m_icons.resize(m_resources.size());
}

QString TOrvImageList::ResourceName(int index) const
{
    return index >= 0 && index < m_resources.size() ? m_resources.at(index) : QString();
}

QPixmap TOrvImageList::Pixmap(int index, int size) const
{
    if (index < 0 || index >= m_resources.size() || size <= 0)
        return QPixmap();
    // Unlike Icon, this renders anew on every call and uses no cache.
    return RenderGlyph(m_resources.at(index), size);
}

QIcon TOrvImageList::Icon(int index) const
{
    if (index < 0 || index >= m_resources.size())
        return QIcon();
    // A reference, so the icon built here is stored and later calls return the same icon.
    QIcon& icon = m_icons[index];
    if (icon.isNull())
        icon = QIcon(new TGlyphEngine(m_resources.at(index)));  // the icon owns its engine
    return icon;
}

// ---------------------------------------------------------------- data modules

TdmOrvalisImages::TdmOrvalisImages()
    : ilOrvalis(new TOrvImageList(resourceNames("orvalis", kOrvalisGlyphs, orvalisglyph::Count), this))
{
    setObjectName(QStringLiteral("dmOrvalisImages"));
    ilOrvalis->setObjectName(QStringLiteral("ilOrvalis"));
}

TdmOrvalisImages* TdmOrvalisImages::AcquireImages()
{
    // Three acquires leave the count at 2; releases then take it to 1, then 0, and the third
    // release frees the module. The public pointer is set here and cleared only when the module is
    // freed.
    if (!g_orvalis) {
        g_orvalis.reset(new TdmOrvalisImages);
        g_orvalisCount = 0;
        dmOrvalisImages = g_orvalis.get();
    } else {
        ++g_orvalisCount;
    }
    return dmOrvalisImages;
}

void TdmOrvalisImages::ReleaseImages()
{
    if (!g_orvalis)
        return;
    if (g_orvalisCount <= 0) {
        dmOrvalisImages = nullptr;
        // The image list is a child of the module, so it is destroyed along with it.
        g_orvalis.reset();
    } else {
        --g_orvalisCount;
    }
}

int TdmOrvalisImages::RefCount()
{
    // -1 tells no module apart from a module with one holder, which reports 0.
    return g_orvalis ? g_orvalisCount : -1;
}

TdmOrvPackImages::TdmOrvPackImages()
    : ilOrvPack(new TOrvImageList(resourceNames("orvpack", kOrvPackGlyphs, orvpackglyph::Count), this))
{
    setObjectName(QStringLiteral("dmOrvPackImages"));
    ilOrvPack->setObjectName(QStringLiteral("ilOrvPack"));
}

// Follows the same counting as the general module, with its own pointer and count.
TdmOrvPackImages* TdmOrvPackImages::AcquireImages()
{
    if (!g_orvpack) {
        g_orvpack.reset(new TdmOrvPackImages);
        g_orvpackCount = 0;
        dmOrvPackImages = g_orvpack.get();
    } else {
        ++g_orvpackCount;
    }
    return dmOrvPackImages;
}

void TdmOrvPackImages::ReleaseImages()
{
    if (!g_orvpack)
        return;
    if (g_orvpackCount <= 0) {
        dmOrvPackImages = nullptr;
        g_orvpack.reset();
    } else {
        --g_orvpackCount;
    }
}

int TdmOrvPackImages::RefCount()
{
    return g_orvpack ? g_orvpackCount : -1;
}
