// The data view: the summary and full Exif views of a record, the flags line of its
// sibling files, clearing, and the Exif panel's switch between the views.
#include "catalogue/uDataVue.h"
#include "catalogue/uVideoFichiers.h"
#include "controls/uLinkEdit.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TVideoFichier Record(bool scn, bool srt)
{
    TVideoFichier r;
    r.ListName = QStringLiteral("Vacances été.mp4");
    r.HasScn = scn;
    r.HasSrt = srt;
    r.Exif = QStringList{
        QStringLiteral("ExifTool Version Number         : 12.57"),
        QStringLiteral("File Name                       : Vacances été.mp4"),
        QStringLiteral("File Size                       : 2.1 MB"),
        QStringLiteral("Create Date                     : 2021:06:15 10:20:30"),
        QStringLiteral("Image Width                     : 1280"),
        QStringLiteral("Compressor ID                   : avc1"),
        QStringLiteral("Handler Vendor ID               : Apple"),
    };
    return r;
}

// The grey flags line: the text after the last record line.
QString FlagsLine(const QString& plain)
{
    const QStringList lines = plain.split(QStringLiteral("\r\n"));
    for (int i = lines.size() - 1; i >= 0; --i)
        if (!lines[i].trimmed().isEmpty() || lines[i].size() == 8)
            return lines[i];
    return QString();
}

} // namespace

TEST(DataVue, SummaryAndFullViewsOfARecord)
{
    TDataVue vue;
    vue.show();
    vue.ShowRecord(Record(true, true));
    const QString summary = vue.leLimitedExif->PlainText();
    EXPECT_TRUE(summary.contains(QStringLiteral("Vacances été.mp4")));
    EXPECT_TRUE(summary.contains(QStringLiteral("  File Size:   2.1 MB")));
    EXPECT_TRUE(summary.contains(QStringLiteral("  Image Height:   \r\n")));  // absent tag: empty value
    EXPECT_TRUE(summary.contains(QStringLiteral("  Encoder:        ---")));
    EXPECT_FALSE(summary.contains(QStringLiteral("Handler Vendor")));
    const QString full = vue.leFullExif->PlainText();
    EXPECT_TRUE(full.contains(QStringLiteral("  Handler Vendor ID:   Apple")));
    EXPECT_FALSE(full.contains(QStringLiteral("ExifTool Version")));
    EXPECT_FALSE(full.contains(QStringLiteral("File Name:")));
    EXPECT_TRUE(summary.contains(QStringLiteral("scn  srt")));
    EXPECT_TRUE(full.contains(QStringLiteral("scn  srt")));
}

TEST(DataVue, FlagsLineForEachSiblingCase)
{
    const struct {
        bool scn, srt;
        const char* flags;
    } cases[] = {{true, true, "scn  srt"}, {true, false, "scn     "}, {false, true, "     srt"}, {false, false, "        "}};
    TDataVue vue;
    for (const auto& c : cases) {
        vue.ShowRecord(Record(c.scn, c.srt));
        EXPECT_EQ(FlagsLine(vue.leLimitedExif->PlainText()), QString::fromLatin1(c.flags)) << c.scn << c.srt;
        EXPECT_EQ(FlagsLine(vue.leFullExif->PlainText()), QString::fromLatin1(c.flags)) << c.scn << c.srt;
    }
}

TEST(DataVue, RecordWithoutExifShowsTheLabels)
{
    TDataVue vue;
    TVideoFichier r;
    r.ListName = QStringLiteral("vide.mp4");
    vue.ShowRecord(r);
    const QString summary = vue.leLimitedExif->PlainText();
    for (const char* tag : {"File Size:", "Create Date:", "Duration:", "Audio Sample Rate:", "Encoder:        ---"})
        EXPECT_TRUE(summary.contains(QString::fromLatin1(tag))) << tag;
}

TEST(DataVue, ClearViewEmptiesBoth)
{
    TDataVue vue;
    vue.ShowRecord(Record(true, false));
    vue.ClearView();
    EXPECT_TRUE(vue.leLimitedExif->RichText().isEmpty());
    EXPECT_TRUE(vue.leFullExif->toPlainText().isEmpty());
}

TEST(DataVue, PanelClickAsksForTheOtherView)
{
    TDataVue vue;
    vue.resize(320, 260);
    vue.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(vue.leLimitedExif->isHidden());
    EXPECT_TRUE(vue.leFullExif->isHidden());
    EXPECT_EQ(vue.ExifPanel->toolTip(), QStringLiteral("Cliquez pour afficher l'Exif complet"));
    EXPECT_EQ(vue.ExifPanel->palette().color(QPalette::Window), QColor(0xA6, 0xCA, 0xF0));
    EXPECT_EQ(vue.ExifPanel->text(), QStringLiteral("Exif"));
    // The panel sits at the bottom right, above both views.
    EXPECT_GT(vue.ExifPanel->x(), 320 / 2);
    EXPECT_GT(vue.ExifPanel->y(), 260 / 2);

    int clicks = 0;
    vue.OnExifPanelClick = [&] { vue.SetFullExif(!vue.FullExif()), ++clicks; };
    QTest::mouseClick(vue.ExifPanel, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(vue.leLimitedExif->isHidden());
    EXPECT_FALSE(vue.leFullExif->isHidden());
    EXPECT_EQ(vue.ExifPanel->toolTip(), QStringLiteral("Cliquez pour afficher l'Exif résumé"));
    EXPECT_EQ(vue.leFullExif->palette().color(QPalette::Base), QColor(0xF0, 0xFA, 0xFF));
    QTest::mouseClick(vue.ExifPanel, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(vue.leLimitedExif->isHidden());
}
