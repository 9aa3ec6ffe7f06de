#include "uOrvImages.h"

#include <QPainter>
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
    "executemacro", "saveplaylist", "recallfolder", "clearbase",
};

const char* const kOrvPackGlyphs[] = {
    "recule_minute", "recule_seconde", "recule_frame", "avance_frame", "avance_seconde",
    "avance_minute", "avance_fin", "recule_debut", "pause", "play", "sound_off",
    "fullscreen", "fliph_off", "fliph_on", "flipv_on", "flipv_off", "sound_on",
    "overlay_off", "overlay_on", "window_closed", "window_open",
};

static_assert(std::size(kOrvalisGlyphs) == orvalisglyph::Count);
static_assert(std::size(kOrvPackGlyphs) == orvpackglyph::Count);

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
    QSvgRenderer renderer(m_resources.at(index));
    if (!renderer.isValid())
        return QPixmap();
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    renderer.render(&p, QRectF(0, 0, size, size));
    p.end();
    return QPixmap::fromImage(img);
}

QIcon TOrvImageList::Icon(int index) const
{
    if (index < 0 || index >= m_resources.size())
        return QIcon();
    QIcon& icon = m_icons[index];
    if (icon.isNull()) {
        // Rendered at the glyph size and at twice it for high-density screens.
        icon.addPixmap(Pixmap(index, Width));
        icon.addPixmap(Pixmap(index, 2 * Width));
    }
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
        g_orvalis.reset();
    } else {
        --g_orvalisCount;
    }
}

int TdmOrvalisImages::RefCount()
{
    return g_orvalis ? g_orvalisCount : -1;
}

TdmOrvPackImages::TdmOrvPackImages()
    : ilOrvPack(new TOrvImageList(resourceNames("orvpack", kOrvPackGlyphs, orvpackglyph::Count), this))
{
    setObjectName(QStringLiteral("dmOrvPackImages"));
    ilOrvPack->setObjectName(QStringLiteral("ilOrvPack"));
}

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
