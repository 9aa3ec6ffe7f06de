// Filter records, decoder links in the preferences, private factories and folder,
// hardware values, and the decoder cycle on a real chain.
#include "test_graph_fixture.h"

#include "actions/uPreferences.h"
#include "orvpack/uDecoderBin.h"
#include "platform/uHive.h"

#include <QTemporaryDir>

using graphtest::Player;

namespace {

// Major type shared by every link below; only the subtype changes from one link to another.
const QUuid kMajor = QUuid::fromString(QLatin1String("{73646976-0000-0010-8000-00AA00389B71}"));

// Builds a GUID whose first field is n and whose other fields are fixed, so Sub(1) and Sub(9)
// differ only in that first field.
QUuid Sub(int n)
{
    return QUuid(uint(n), 0, 0x10, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71);
}

} // namespace

// FindRecord matches identifier, name and kind together: two records with the same identifier and
// name coexist when their kinds differ, and the name match is case-sensitive, as "twin" finds
// nothing.
TEST(DecoderRecords, FindRecordTellsKindsApart)
{
    const QUuid id = QUuid::createUuid();
    TFilterRec* reg = NewFilterRec(id, "Twin", fkRegistered);
    TFilterRec* priv = NewFilterRec(id, "Twin", fkPrivate);
    EXPECT_EQ(FindRecord(id, "Twin", fkRegistered), reg);
    EXPECT_EQ(FindRecord(id, "Twin", fkPrivate), priv);
    EXPECT_EQ(FindRecord(id, "Twin", fkInstance), nullptr);
    EXPECT_EQ(FindRecord(id, "twin", fkRegistered), nullptr);

    // The "none" records must exist before the checks below, so the records are initialised here.
    InitFilterRecs();
    EXPECT_EQ(NoVideoDecoderRec()->Name, QString::fromUtf8("Aucun décodeur Video"));
    EXPECT_TRUE(NoAudioDecoderRec()->Clsid.isNull());
    // Windows-only decoders have nothing to stand for them; "none" creates nothing.
    EXPECT_FALSE(GetFilter(FindRecord(clsid::DTVVideo, "Microsoft DTV-DVD Video Decoder", fkRegistered)));
    EXPECT_FALSE(GetFilter(NoVideoDecoderRec()));
    EXPECT_EQ(DefaultVideoLinks().Count(), 5);
    EXPECT_EQ(DefaultAudioLinks().Count(), 1);
}

// Choosing the system set after the private one must drop the instances the private records made.
TEST(DecoderRecords, ChoosingASetDropsTheOtherSetsInstances)
{
    const TFilterSet priv = ChooseFilterSet(true);
    for (TFilterRec* r : {priv.Source, priv.VideoDecoder, priv.AudioDecoder}) {
        EXPECT_EQ(r->Kind, fkPrivate);
        // Without plugin files the private records use the built-in elements.
        EXPECT_TRUE(GetFilter(r));
    }
    const TFilterSet sys = ChooseFilterSet(false);
    EXPECT_EQ(sys.Source->Name, "LAV Splitter Source");
    for (TFilterRec* r : {priv.Source, priv.VideoDecoder, priv.AudioDecoder})
        EXPECT_FALSE(r->Instance);
    EXPECT_TRUE(IsDecoderBin(GetFilter(sys.VideoDecoder).get()));
}

TEST(DecoderRecords, GivenInstanceIsKeptAndAddedUnderItsName)
{
    TFilterRec* rec = NewFilterRec(QUuid::createUuid(), "Given", fkInstance);
    TElementRef e = TElementRef::Adopt(gst_element_factory_make("identity", nullptr));
    SetInstance(rec, e.get());
    EXPECT_EQ(GetFilter(rec), e);
    TGrapheMan man;
    TElementRef other = TElementRef::Adopt(gst_element_factory_make("identity", nullptr));
    // Taking the name "Given" first forces the record's own element onto a duplicate name.
    ASSERT_EQ(man.Graph()->AddFilter(other.get(), "Given"), S_OK);
    EXPECT_EQ(man.Graph()->AddFilter(e.get(), "Given"), VFW_S_DUPLICATE_NAME);
    // AddRecordFilter still adds the element, renaming it "Given_1" after the duplicate-name
    // result seen just above.
    EXPECT_TRUE(AddRecordFilter(rec, &man));
    EXPECT_EQ(ElementName(e.get()), "Given_1");
    EXPECT_TRUE(RemoveRecordFilter(rec));
    EXPECT_FALSE(man.Graph()->Contains(e.get()));
}

// Three links are set: a registered record, a given instance and a private record, then the first
// is set again.
TEST(DecoderLinksPrefs, SaveSkipsGivenInstancesAndLoadSkipsBadEntries)
{
    TOrvalisPreferences prefs;
    prefs.SetMode(spRegistre);
    TFilterRec* a = NewFilterRec(QUuid::createUuid(), "Decoder A", fkRegistered);
    TFilterRec* given = NewFilterRec(QUuid::createUuid(), "Observer", fkInstance);
    TFilterRec* c = NewFilterRec(QUuid::createUuid(), "Decoder C", fkPrivate);
    TDecoderLinks links;
    links.SetLink(kMajor, Sub(1), QUuid(), a);
    links.SetLink(kMajor, Sub(2), QUuid(), given);
    links.SetLink(kMajor, Sub(3), QUuid(), c);
    links.SetLink(kMajor, Sub(1), QUuid(), a);  // same three identifiers: replaced, not added
    EXPECT_EQ(links.Count(), 3);

    ASSERT_TRUE(prefs.OpenKey("VideoDecoders"));
    EXPECT_TRUE(links.SaveToPrefs(&prefs));
    QStringList names;
    prefs.GetKeyNames(names);
    // Keys keep each link's position: the given-instance link at position 1 is skipped without
    // renumbering, leaving dc0 and dc2.
    EXPECT_EQ(names, (QStringList{"dc0", "dc2"}));
    // A broken entry among good ones.
    ASSERT_TRUE(prefs.OpenKey("dc9"));
    prefs.WriteString("majortype", ClsidText(kMajor));
    prefs.WriteString("subtype", ClsidText(Sub(9)));
    prefs.WriteString("formattype", ClsidText(QUuid()));
    prefs.WriteString("decoderguid", "not a guid");
    prefs.WriteString("name", "Broken");
    prefs.CloseKey();

    TDecoderLinks loaded;
    EXPECT_TRUE(loaded.LoadFromPrefs(&prefs));
    prefs.CloseKey();
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.Find(kMajor, Sub(1), QUuid())->Record, a);
    EXPECT_EQ(loaded.Find(kMajor, Sub(3), QUuid())->Record, c);  // "Private" finds the private record
    EXPECT_EQ(loaded.Find(kMajor, Sub(9), QUuid()), nullptr);

    // Unknown records are created from what was saved.
    TDecoderLinks more;
    more.SetLink(kMajor, Sub(4), QUuid(), NewFilterRec(QUuid::createUuid(), "Elsewhere", fkRegistered));
    ASSERT_TRUE(prefs.OpenKey("AudioDecoders"));
    more.SaveToPrefs(&prefs);
    // Loading finds the "Elsewhere" record made when the link was set, so the record count must
    // not grow.
    const int before = FilterRecCount();
    TDecoderLinks back;
    back.LoadFromPrefs(&prefs);
    EXPECT_EQ(FilterRecCount(), before);  // found, not created again
    EXPECT_EQ(back.Find(kMajor, Sub(4), QUuid())->Record->Name, "Elsewhere");
}

// Two factories for one identifier: FindFactory returns the second file, and its factory stays
// empty since neither file exists.
TEST(PrivateFilters, FactoriesFolderAndHardwareValues)
{
    // The later factory for an identifier wins.
    const QUuid id = QUuid::createUuid();
    AddFactory(id, "/nonexistent/first.so", "Decoder");
    AddFactory(id, "/nonexistent/second.so", "Decoder");
    ASSERT_TRUE(FindFactory(id));
    EXPECT_EQ(FindFactory(id)->File, "/nonexistent/second.so");
    EXPECT_TRUE(FindFactory(id)->Factory.isEmpty());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString folder = dir.path();
    // SetupPrivateFilters on an empty folder appends '/' to the path, returns a message naming the
    // missing LAV/LBV.reg, and still adds 9 records.
    const int records = FilterRecCount();
    const QString message = SetupPrivateFilters(folder);
    EXPECT_TRUE(folder.endsWith('/'));
    EXPECT_EQ(message, QString::fromUtf8("Impossible d'installer les filtres privés LAV.\r\nIl manque le fichier %1")
                           .arg(folder + "LAV/LBV.reg"));
    EXPECT_EQ(FilterRecCount(), records + 9);
    // Before the .reg file is installed the key is absent, so writing fails and reading gives 0.
    EXPECT_FALSE(WriteHWAccel(1));  // the key is never created here
    EXPECT_EQ(ReadHWAccel(), 0);

    QDir(folder).mkpath("LAV");
    QFile reg(folder + "LAV/LBV.reg");
    ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
    // This file creates the HWAccel key; after setup a written 3 reads back as 3, and
    // CleanupPrivateFilters removes Software\LBV so reading gives 0 again.
    reg.write("Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\LBV\\Video\\HWAccel]\r\n\"HWAccel\"=dword:00000000\r\n");
    reg.close();
    EXPECT_TRUE(SetupPrivateFilters(folder).isEmpty());
    EXPECT_TRUE(WriteHWAccel(3));
    EXPECT_TRUE(WriteHWAccelCuvidDxva(true));
    EXPECT_EQ(ReadHWAccel(), 3);
    CleanupPrivateFilters();
    EXPECT_FALSE(THive().KeyExists("Software\\LBV"));
    EXPECT_EQ(ReadHWAccel(), 0);
}

// A software decoder passes in every mode from 0 to 5, and a null factory passes in mode 0.
TEST(PrivateFilters, HardwareModeKeepsSoftwareDecoders)
{
    GstElementFactory* sw = gst_element_factory_find("avdec_h264");
    if (!sw)
        FAIL() << "no libav decoder";
    for (int mode = 0; mode <= 5; ++mode)
        EXPECT_TRUE(HWAccelAllows(sw, mode));
    gst_object_unref(sw);
    EXPECT_TRUE(HWAccelAllows(nullptr, 0));
}

TEST(DecoderCycle, NextDecoderCyclesAndKeepsThePictureComing)
{
    const QString clip = graphtest::VideoOnlyClip();
    if (clip.isEmpty())
        FAIL() << "ffmpeg unavailable";
    Player<TGrapheMan> p;
    ASSERT_EQ(p.Open(clip), kOpenVideoOnly);
    ASSERT_TRUE(p.man.Pause());
    TDecoderLinks user;
    TDecoderMan dm;
    dm.SetLinks(&DefaultVideoLinks(), &user, NoVideoDecoderRec());
    // Without Bind the manager has no chain to change, so NextDecoder returns false.
    EXPECT_FALSE(dm.NextDecoder());  // not bound: nothing to do

    // Binds to the open chain's manager, video notifier, renderer and current decoder, which fills
    // the candidate list.
    dm.Bind(&p.man, p.chain.VideoNotifier.get(), p.video.Renderer(), p.chain.VideoDecoder);
    ASSERT_FALSE(dm.Candidates().empty());
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        // Frames drawn before each switch; the paused picture counts as new only once this number
        // grows.
        const int before = p.video.FramesDrawn();
        ASSERT_TRUE(dm.NextDecoder()) << i;
        ASSERT_TRUE(dm.Current());
        seen << dm.Current()->Name;
        EXPECT_TRUE(p.man.StateCompleted);
        // The new decoder shows the paused picture again.
        EXPECT_TRUE(graphtest::WaitFor([&] { return p.video.FramesDrawn() > before; })) << i;
        // Each choice replaces the same link for this stream type, so the user's links hold one
        // entry after every step.
        EXPECT_EQ(user.Count(), 1);  // the choice is remembered for this stream type
    }
    // Installed decoders first, best rank first; then auto-plugging with the veto; when
    // that has nothing left to pick, the cycle starts again.
    const QString best = dm.Candidates().front()->Name;
    // With the first candidate being best: step 1 picks it, step 2 falls to decodebin, step 3
    // wraps round to best again, leaving Stage at 1.
    EXPECT_EQ(seen, (QStringList{best, "decodebin", best}));
    EXPECT_EQ(dm.Stage(), 1);
    // Playing to the end still works through the last decoder.
    int completed = 0;
    // Counts completions so the wait below, up to 10000 ms, ends once the clip plays through.
    p.man.OnGraphCompleted = [&] { ++completed; };
    p.man.Graph()->SetSyncSource(false);
    ASSERT_TRUE(p.man.Play());
    EXPECT_TRUE(graphtest::WaitFor([&] { return completed > 0; }, 10000));
}
