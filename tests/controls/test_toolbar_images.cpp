// The two shared glyph lists: their size, that every glyph draws something, and the
// reference counting of their data modules.
#include "controls/uOrvImages.h"

#include <QImage>
#include <QPointer>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Pixels with some opacity: a glyph that failed to load draws none.
int paintedPixels(const QPixmap& pm)
{
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

void checkList(TOrvImageList* list, int count)
{
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), count);
    QSet<QByteArray> pictures;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(list->ResourceName(i).toStdString());
        const QPixmap pm = list->Pixmap(i);
        ASSERT_EQ(pm.size(), QSize(22, 22));
        EXPECT_GT(paintedPixels(pm), 22 * 22 / 10);
        const QImage img = pm.toImage();
        pictures.insert(QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()));
        const QIcon icon = list->Icon(i);
        EXPECT_FALSE(icon.isNull());
        EXPECT_EQ(icon.pixmap(22, 22).size(), QSize(22, 22));
    }
    EXPECT_EQ(pictures.size(), count) << "every index has a picture of its own";
    EXPECT_TRUE(list->Icon(-1).isNull());
    EXPECT_TRUE(list->Icon(count).isNull());
    EXPECT_TRUE(list->Pixmap(count).isNull());
}

} // namespace

TEST(OrvImages, GeneralListHas25DistinctGlyphs)
{
    TdmOrvalisImages* dm = TdmOrvalisImages::AcquireImages();
    ASSERT_EQ(dm, dmOrvalisImages);
    EXPECT_EQ(dm->ilOrvalis->objectName(), QStringLiteral("ilOrvalis"));
    checkList(dm->ilOrvalis, 25);
    TdmOrvalisImages::ReleaseImages();
}

TEST(OrvImages, MediaListHas21DistinctGlyphs)
{
    TdmOrvPackImages* dm = TdmOrvPackImages::AcquireImages();
    ASSERT_EQ(dm, dmOrvPackImages);
    EXPECT_EQ(dm->ilOrvPack->objectName(), QStringLiteral("ilOrvPack"));
    checkList(dm->ilOrvPack, 21);
    // The named media glyphs sit at their indexes.
    EXPECT_TRUE(dm->ilOrvPack->ResourceName(orvpackglyph::Play).endsWith(QLatin1String("_play.svg")));
    EXPECT_TRUE(dm->ilOrvPack->ResourceName(orvpackglyph::Pause).endsWith(QLatin1String("_pause.svg")));
    EXPECT_TRUE(dm->ilOrvPack->ResourceName(orvpackglyph::SoundOn).endsWith(QLatin1String("_sound_on.svg")));
    TdmOrvPackImages::ReleaseImages();
}

TEST(OrvImages, ModulesAreSharedByReferenceCount)
{
    ASSERT_EQ(dmOrvalisImages, nullptr);
    EXPECT_EQ(TdmOrvalisImages::RefCount(), -1);
    // The first user creates it with a count of 0; each further user adds one.
    TdmOrvalisImages* first = TdmOrvalisImages::AcquireImages();
    EXPECT_EQ(TdmOrvalisImages::RefCount(), 0);
    EXPECT_EQ(TdmOrvalisImages::AcquireImages(), first);
    EXPECT_EQ(TdmOrvalisImages::AcquireImages(), first);
    EXPECT_EQ(TdmOrvalisImages::RefCount(), 2);

    QPointer<TCustomImageList> list = first->ilOrvalis;
    TdmOrvalisImages::ReleaseImages();
    TdmOrvalisImages::ReleaseImages();
    EXPECT_EQ(dmOrvalisImages, first);
    EXPECT_FALSE(list.isNull());
    TdmOrvalisImages::ReleaseImages();  // the count was 0: freed
    EXPECT_EQ(dmOrvalisImages, nullptr);
    EXPECT_TRUE(list.isNull());
    TdmOrvalisImages::ReleaseImages();  // one release too many changes nothing

    // The media module counts on its own.
    TdmOrvPackImages::AcquireImages();
    EXPECT_EQ(dmOrvalisImages, nullptr);
    EXPECT_NE(dmOrvPackImages, nullptr);
    TdmOrvPackImages::ReleaseImages();
    EXPECT_EQ(dmOrvPackImages, nullptr);
}
