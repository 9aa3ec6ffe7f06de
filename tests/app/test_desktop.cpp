// The player as a citizen of the Linux desktop: media keys and controls over MPRIS2
// on a private session bus, the screen kept awake while playing, one window for the
// desktop, files from the command line, a drop and a second start, and the installed
// desktop entry.
#include "actions/uOrvSwitch.h"
#include "actions/uPreferences.h"
#include "actions/uScriptAction.h"
#include "app/mainPlayer.h"
#include "catalogue/uBaseCommon.h"
#include "app/uBuildThread.h"
#include "app/uVideoFrame.h"
#include "app/uDesktopPlayer.h"
#include "appman/uMainActions.h"
#include "app/uOpenFromOutside.h"
#include "appman/uOrvAppliMan.h"
#include "app/uScreenSaver.h"
#include "app/uSingleInstance.h"
#include "platform/uHive.h"
#include "catalogue/uBaseSRFichiers.h"
#include "catalogue/uBlocsFrame.h"
#include "catalogue/uOrvFileBox.h"
#include "orvpack/uDecoders.h"
#include "orvpack/uMediaPlatform.h"
#include "orvpack/uMediaRenderer.h"
#include "orvpack/uTimerNavMan.h"
#include "common/TestEvents.h"
#include "common/TestUtil.h"

#include <QDBusConnection>
#include <QDate>
#include <QDomDocument>
#include <QRegularExpression>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QSignalSpy>
#include <QDBusVariant>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Where the window notes, once painted, how the program is to be scaled.
const QString kCompatLayers = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers");

const QString kService = QStringLiteral("org.mpris.MediaPlayer2.cinelune");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

using testutil::WaitFor;

// A clip of 2 s at 25 frames a second, made once per build tree.
QString Clip(const QString& name, int seconds = 2)
{
    return testutil::MakeOnce(testutil::fixtureDir() + "/app/" + name, [&](const QString& tmp) {
        QProcess p;
        p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc=size=160x120:rate=25", "-t", QString::number(seconds), "-c:v", "libx264",
                           "-pix_fmt", "yuv420p", "-g", "5", tmp});
        return p.waitForFinished(60000) && p.exitCode() == 0;
    });
}

// A session bus of our own, gone with the test.
struct TPrivateBus {
    TPrivateBus()
    {
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!daemon.waitForStarted(10000))
            return;
        QElapsedTimer t;
        t.start();
        while (!daemon.canReadLine() && t.elapsed() < 10000)
            daemon.waitForReadyRead(100);
        address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~TPrivateBus()
    {
        for (const QString& name : names)
            QDBusConnection::disconnectFromBus(name);
        daemon.kill();
        daemon.waitForFinished(5000);
    }
    QDBusConnection Connect(const QString& name)
    {
        names << name;
        return QDBusConnection::connectToBus(address, name);
    }
    QProcess daemon;
    QString address;
    QStringList names;
};

// Calls a method without blocking the event loop that serves the window under test.
QDBusMessage Call(QDBusConnection& bus, const QString& interface, const QString& method,
                  const QVariantList& args = {}, const QString& service = kService)
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, kPath, interface, method);
    m.setArguments(args);
    QDBusPendingCall pending = bus.asyncCall(m, 10000);
    WaitFor([&] { return pending.isFinished(); });
    return pending.reply();
}

QVariant Property(QDBusConnection& bus, const QString& interface, const QString& name)
{
    const QDBusMessage reply =
        Call(bus, "org.freedesktop.DBus.Properties", "Get", {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QVariantMap Metadata(QDBusConnection& bus)
{
    const QVariant v = Property(bus, kPlayer, "Metadata");
    return qdbus_cast<QVariantMap>(v.value<QDBusArgument>());
}

// The desktop's screen saver as the test sees it.
class TFakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QList<uint> held;
    uint next = 41;
public slots:
    uint Inhibit(const QString&, const QString&)
    {
        held << ++next;
        return next;
    }
    void UnInhibit(uint cookie) { held.removeAll(cookie); }
};

// A drop of these files on the window, as a file manager makes it: enter, then drop.
void DropOn(QWidget& w, const QStringList& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPoint at(w.width() / 2, w.height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &drop);
    EXPECT_TRUE(drop.isAccepted());
}

// One run of the program: the window and the data module, with an empty list.
struct TRun {
    TRun()
    {
        // A fresh catalogue: only what the test lists is in the list.
        QFile::remove(TBaseCommon::DefaultCatalogueFile());
        form = std::make_unique<Tmainform>();
        base = std::make_unique<TBaseCommon>();
        form->SetBaseCommon(base.get());
        form->gp->AskMode = [](TSavePreferences& m) { m = spNone; return true; };
    }
    ~TRun()
    {
        form.reset();
        base.reset();
    }
    void Show(const QStringList& args = {})
    {
        form->sw->SetArguments(args);
        form->show();
        QCoreApplication::processEvents();
    }
    // Waits until the window's own build of the selected record is over and the file
    // is open, paused on its first frame.
    bool PlaySelected()
    {
        if (!form->SelectedRecord())
            return false;
        return WaitFor([&] {
            return form->BuildThread()->Builds() >= 1 && !form->BuildThread()->Building()
                   && form->VideoFrame->Message() != vmLoading && form->navman->Duration() > 0;
        });
    }
    std::unique_ptr<Tmainform> form;
    std::unique_ptr<TBaseCommon> base;
};

QString Selected(const Tmainform& w)
{
    return w.SelectedRecord() ? w.SelectedRecord()->Caption : QString();
}

// A folder whose names hold blanks and accents, with two clips.
struct TClipFolder {
    TClipFolder()
    {
        folder = dir.path() + "/Vacances d'été à Noël";
        QDir().mkpath(folder);
        first = folder + "/a clip à la mer.mp4";
        second = folder + "/b clip du soir.mp4";
        QFile::copy(Clip("desktop_a.mp4"), first);
        QFile::copy(Clip("desktop_b.mp4", 3), second);
    }
    QTemporaryDir dir;
    QString folder, first, second;
};

} // namespace

TEST(Desktop, APathArgumentIsGivenWholeToTheDefaultAction)
{
    QTemporaryDir dir;
    const QString existing = dir.path() + "/clip d'été.mp4";
    QFile(existing).open(QIODevice::WriteOnly);
    struct Case {
        QString arg;
        QString value;
    } cases[] = {
        {existing, existing},                       // an absolute path starts with the switch sign
        {"/nulle/part/clip.mp4", "/nulle/part/clip.mp4"},  // a name holding "/" is no switch
        {"relatif.mp4", "relatif.mp4"},
        {"/inconnu=z", "z"},                        // an unknown switch still gives its value
    };
    TOrvActionList list;
    auto* text = new TWidestringAction("waTexte", &list);
    text->Switch = "texte";
    TOrvSwitch sw;
    sw.AddActions(&list);
    sw.DefaultAction = text;
    for (const Case& c : cases) {
        text->SetValue("?");
        sw.SetArguments({c.arg});
        sw.ProcessCommandLine();
        EXPECT_EQ(text->Value(), c.value) << c.arg.toStdString();
    }
}

TEST(Desktop, TheCommandLineListsAndSelectsItsFile)
{
    TClipFolder clips;
    ASSERT_TRUE(QFileInfo::exists(clips.second));
    TRun run;
    run.Show({clips.second});
    Tmainform& w = *run.form;
    ASSERT_TRUE(WaitFor([&] { return Selected(w) == clips.second; })) << Selected(w).toStdString();
    EXPECT_EQ(w.SelectedPosition(), 0);
    EXPECT_EQ(w.box->Count(), 1);
}

TEST(Desktop, ADropListsFilesFoldersAndPlaylistsAndSelectsTheFirstVideo)
{
    TClipFolder clips;
    TRun run;
    run.Show();
    Tmainform& w = *run.form;
    // A playlist naming the second clip, and the folder holding both.
    const QString playlist = clips.dir.path() + "/ma liste.m3u";
    {
        QFile f(playlist);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("# deux clips\n" + clips.second + "\n").toUtf8());
    }
    QStringList recorded;
    MacroLines = &recorded;
    DropOn(w, {playlist});
    ASSERT_TRUE(WaitFor([&] { return Selected(w) == clips.second; })) << Selected(w).toStdString();
    EXPECT_EQ(w.box->Count(), 1);

    // A folder: both clips are listed, the first of the list plays.
    DropOn(w, {clips.folder});
    ASSERT_TRUE(WaitFor([&] { return Selected(w) == clips.first; })) << Selected(w).toStdString();
    EXPECT_EQ(w.box->Count(), 2);
    MacroLines = nullptr;
    // A macro being recorded holds the drops as the open action.
    ASSERT_EQ(recorded.size(), 2);
    EXPECT_TRUE(recorded[0].startsWith("    Ouvrir(")) << recorded[0].toStdString();
    EXPECT_TRUE(recorded[1].contains("Vacances d")) << recorded[1].toStdString();

    // A path that does not exist says so and changes nothing.
    w.OpenPath(clips.dir.path() + "/absent.mp4");
    EXPECT_TRUE(w.MessageText().startsWith("Introuvable : ")) << w.MessageText().toStdString();
    EXPECT_EQ(Selected(w), clips.first);
}

TEST(Desktop, MediaPlayerInterfacesDriveTheActions)
{
    TPrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    TClipFolder clips;
    TRun run;
    run.Show();
    Tmainform& w = *run.form;
    ASSERT_TRUE(w.desktop->Publish(bus.Connect("cinelune"), false));
    EXPECT_EQ(w.desktop->ServiceName(), kService);
    QDBusConnection client = bus.Connect("client");

    // The fake screen saver of the desktop.
    QDBusConnection saverBus = bus.Connect("screensaver");
    TFakeScreenSaver saver;
    ASSERT_TRUE(saverBus.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(saverBus.registerService("org.freedesktop.ScreenSaver"));

    EXPECT_EQ(Property(client, kRoot, "Identity").toString(), "Cinelune");
    EXPECT_EQ(Property(client, kRoot, "DesktopEntry").toString(), "cinelune");
    EXPECT_TRUE(Property(client, kRoot, "SupportedMimeTypes").toStringList().contains("video/mp4"));
    EXPECT_EQ(Property(client, kPlayer, "PlaybackStatus").toString(), "Stopped");

    w.OpenPath(clips.folder);
    ASSERT_TRUE(WaitFor([&] { return Selected(w) == clips.first; }));
    ASSERT_TRUE(run.PlaySelected());

    // Metadata names the file and its length.
    QVariantMap meta = Metadata(client);
    EXPECT_EQ(meta.value("xesam:url").toString(), QUrl::fromLocalFile(clips.first).toString(QUrl::FullyEncoded));
    EXPECT_EQ(meta.value("xesam:title").toString(), "a clip à la mer.mp4");
    EXPECT_NEAR(meta.value("mpris:length").toLongLong(), 2000000, 100000);
    const QString track = meta.value("mpris:trackid").value<QDBusObjectPath>().path();
    EXPECT_TRUE(track.startsWith("/fr/orvalis/Cinelune/track/")) << track.toStdString();

    // PlayPause toggles caPlay, and a macro being recorded records it.
    QStringList recorded;
    MacroLines = &recorded;
    const bool before = w.navman->caPlay->Checked();
    EXPECT_EQ(Call(client, kPlayer, "PlayPause").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(w.navman->caPlay->Checked(), !before);
    if (!w.navman->caPlay->Checked())
        Call(client, kPlayer, "PlayPause");
    ASSERT_TRUE(w.navman->caPlay->Checked());
    MacroLines = nullptr;
    ASSERT_FALSE(recorded.isEmpty());
    EXPECT_TRUE(recorded.first().contains("Play")) << recorded.first().toStdString();

    // Playing: the screen saver is held off, and given back on pause.
    EXPECT_TRUE(WaitFor([&] { return Property(client, kPlayer, "PlaybackStatus").toString() == "Playing"; }));
    ASSERT_TRUE(WaitFor([&] { return saver.held.size() == 1; }));
    // The saver's answer reaches the player on its own connection, a little later.
    EXPECT_TRUE(WaitFor([&] { return w.desktop->ScreenSaver()->Cookie() == saver.held.first(); }))
        << w.desktop->ScreenSaver()->Cookie() << " " << saver.held.first();
    Call(client, kPlayer, "Pause");
    EXPECT_FALSE(w.navman->caPlay->Checked());
    EXPECT_TRUE(WaitFor([&] { return saver.held.isEmpty(); }));
    EXPECT_EQ(Property(client, kPlayer, "PlaybackStatus").toString(), "Paused");

    // SetPosition moves the time code; a position for another track is ignored.
    Call(client, kPlayer, "SetPosition", {QVariant::fromValue(QDBusObjectPath(track)), qlonglong(1000000)});
    EXPECT_TRUE(WaitFor([&] {
        w.navman->RefreshPosition();
        return w.navman->LastTimeText() == "0:00:01:00";
    }))
        << w.navman->LastTimeText().toStdString();
    Call(client, kPlayer, "SetPosition", {QVariant::fromValue(QDBusObjectPath("/autre/piste")), qlonglong(0)});
    w.navman->RefreshPosition();
    EXPECT_EQ(w.navman->LastTimeText(), "0:00:01:00");
    EXPECT_NEAR(Property(client, kPlayer, "Position").toLongLong(), 1000000, 40000);

    // Next selects the next record of the list, Previous the one before.
    EXPECT_TRUE(Property(client, kPlayer, "CanGoNext").toBool());
    Call(client, kPlayer, "Next");
    EXPECT_EQ(w.SelectedPosition(), 1);
    EXPECT_EQ(Selected(w), clips.second);
    // The blocks view shows it: its block is the one selected.
    EXPECT_EQ(w.Bframe->Current(), 1);
    EXPECT_EQ(w.Bframe->Selection().Count(), 1);
    EXPECT_TRUE(w.Bframe->IsSelected(w.SelectedRecord()->Numero));
    EXPECT_FALSE(Property(client, kPlayer, "CanGoNext").toBool());
    Call(client, kPlayer, "Previous");
    EXPECT_EQ(Selected(w), clips.first);
}

TEST(Desktop, ASecondStartHandsItsFileToTheFirstWindow)
{
    TPrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    TClipFolder clips;
    TRun run;
    run.Show();
    Tmainform& w = *run.form;
    ASSERT_TRUE(w.desktop->Publish(bus.Connect("cinelune"), false));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(clips.folder);
    // A relative path: the second start makes it absolute for the first.
    second.start(CINELUNE_EXE, {QFileInfo(clips.second).fileName()});
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(WaitFor([&] { return Selected(w) == clips.second; })) << Selected(w).toStdString();

    // --new-window starts a window of its own, under an instance name.
    QProcess third;
    third.setProcessEnvironment(env);
    third.start(CINELUNE_EXE, {"--new-window"});
    ASSERT_TRUE(third.waitForStarted(10000));
    const QString name = kService + ".instance" + QString::number(third.processId());
    QDBusConnection client = bus.Connect("client");
    EXPECT_TRUE(WaitFor([&] {
        QDBusPendingCall pending = client.interface()->asyncCall("NameHasOwner", name);
        WaitFor([&] { return pending.isFinished(); });
        const QDBusMessage reply = pending.reply();
        return !reply.arguments().isEmpty() && reply.arguments().first().toBool();
    }, 30000));
    EXPECT_EQ(third.state(), QProcess::Running);
    third.kill();
    third.waitForFinished(5000);
}

TEST(Desktop, WithoutASessionBusTheProgramStartsAndSaysSoOnce)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.path() + "/pas-de-bus");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(CINELUNE_EXE, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    QByteArray err;
    const bool said = WaitFor([&] {
        err += p.readAllStandardError();
        return err.contains("no session bus") || p.state() == QProcess::NotRunning;
    }, 30000);
    // It keeps running: the window is up without the desktop's services. Its first
    // paint leaves a mark in its own settings file, read here as the program writes it.
    const QString hiveFile = home.path() + "/.config/Orvalis/registry.db3";
    const auto painted = [&] {
        if (!QFile::exists(hiveFile))
            return false;
        THive hive(hiveFile);
        QStringList names;
        hive.ValueNames(hive.OpenKey(kCompatLayers), names);
        return names.contains(QFileInfo(CINELUNE_EXE).canonicalFilePath())
               || names.contains(QFileInfo(CINELUNE_EXE).absoluteFilePath());
    };
    EXPECT_TRUE(WaitFor([&] { return painted() || p.state() == QProcess::NotRunning; }, 30000));
    err += p.readAllStandardError();
    EXPECT_EQ(p.state(), QProcess::Running) << err.toStdString();
    p.kill();
    p.waitForFinished(5000);
    ASSERT_TRUE(said);
    EXPECT_EQ(err.count("media keys"), 1) << err.toStdString();
}

TEST(Desktop, TheScreenSaverIsLeftAloneWhenTheDesktopHasNone)
{
    TPrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    QDBusConnection saverBus = bus.Connect("player");
    TScreenSaverInhibitor saver(saverBus);
    saver.SetInhibited(true);
    // A round trip on the same connection: an answer to the request, had one been
    // sent, is delivered before the answer to this later call.
    QDBusPendingCallWatcher later(saverBus.interface()->asyncCall("GetId"));
    QSignalSpy answered(&later, &QDBusPendingCallWatcher::finished);
    ASSERT_TRUE(testutil::WaitForSignals(answered));
    EXPECT_FALSE(saver.Inhibited());
    saver.SetInhibited(false);
    // And without any bus.
    TScreenSaverInhibitor none{QDBusConnection(QStringLiteral("nothing"))};
    none.SetInhibited(true);
    EXPECT_FALSE(none.Inhibited());
}

namespace {

// A validator's verdict on an installed file: its exit code and what it printed.
QPair<int, QString> Validate(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return {-1, program + " did not finish"};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// The keys of one group of a desktop entry, as desktops read them.
QMap<QString, QString> EntryGroup(const QString& file, const QString& group)
{
    QMap<QString, QString> keys;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool in = false;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        if (line.startsWith('[')) {
            in = line == "[" + group + "]";
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (in && eq > 0)
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    return keys;
}

} // namespace

TEST(Desktop, InstallPutsTheProgramItsEntryItsIconAndItsDescriptionInPlace)
{
    QTemporaryDir prefix;
    QProcess p;
    // Straight into the prefix, whatever the caller's environment says.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DESTDIR");
    for (const QString& key : env.keys())
        if (key.startsWith("CMAKE_"))
            env.remove(key);
    p.setProcessEnvironment(env);
    p.start("cmake", {"--install", CINELUNE_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
    ASSERT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(QFileInfo(prefix.path() + "/bin/cinelune").isExecutable()) << out.toStdString();
    EXPECT_TRUE(QFileInfo(prefix.path() + "/bin/cinelune-cli").isExecutable());
    EXPECT_TRUE(QFileInfo::exists(prefix.path() + "/share/icons/hicolor/scalable/apps/cinelune.svg"));
    for (const char* page : {"cinelune.1.gz", "cinelune-cli.1.gz"})
        EXPECT_TRUE(QFileInfo::exists(prefix.path() + "/share/man/man1/" + page)) << page;
    const QString entry = prefix.path() + "/share/applications/cinelune.desktop";
    ASSERT_TRUE(QFileInfo::exists(entry));
    const auto [entryCode, entrySays] = Validate("desktop-file-validate", {entry});
    EXPECT_EQ(entryCode, 0) << entrySays.toStdString();
    EXPECT_EQ(entrySays, "");
    const QMap<QString, QString> keys = EntryGroup(entry, "Desktop Entry");
    EXPECT_EQ(keys.value("Exec"), "cinelune %F");
    EXPECT_EQ(keys.value("Icon"), "cinelune");
    EXPECT_EQ(keys.value("Name"), "Cinelune");
    EXPECT_EQ(keys.value("Comment[fr]"), "Lire et parcourir votre collection personnelle de vidéos");
    EXPECT_EQ(keys.value("GenericName[fr]"), "Lecteur vidéo");
    EXPECT_FALSE(keys.value("Keywords[fr]").isEmpty());
    EXPECT_EQ(keys.value("Actions"), "new-window;");
    const QMap<QString, QString> newWindow = EntryGroup(entry, "Desktop Action new-window");
    EXPECT_EQ(newWindow.value("Name[fr]"), "Nouvelle fenêtre");
    EXPECT_EQ(newWindow.value("Exec"), "cinelune --new-window");

    // "Open with" offers the video types the player lists by default, folders and
    // playlists.
    Tmainform w;
    QStringList types = keys.value("MimeType").split(';', Qt::SkipEmptyParts);
    QStringList opened = w.desktop->SupportedMimeTypes() + QStringList{"inode/directory", "audio/x-mpegurl"};
    types.sort();
    opened.sort();
    EXPECT_EQ(types, opened);

    // The software centre's description: valid, naming the same types, this version.
    const QString metainfo = prefix.path() + "/share/metainfo/fr.orvalis.Cinelune.metainfo.xml";
    ASSERT_TRUE(QFileInfo::exists(metainfo));
    const auto [infoCode, infoSays] = Validate("appstreamcli", {"validate", "--no-net", "--no-color", metainfo});
    EXPECT_EQ(infoCode, 0) << infoSays.toStdString();
    EXPECT_FALSE(infoSays.contains(QRegularExpression("^[EW]:", QRegularExpression::MultilineOption)))
        << infoSays.toStdString();
    QFile info(metainfo);
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(&info));
    QStringList described;
    const QDomNodeList media = doc.elementsByTagName("mediatype");
    for (int i = 0; i < media.size(); ++i)
        described << media.at(i).toElement().text();
    described.sort();
    EXPECT_EQ(described, opened);
    EXPECT_EQ(doc.documentElement().firstChildElement("launchable").text(), "cinelune.desktop");
    const QDomElement release = doc.elementsByTagName("release").at(0).toElement();
    EXPECT_EQ(release.attribute("version"), VersionNumber());
    EXPECT_EQ(QDate::fromString(release.attribute("date"), Qt::ISODate).toString("dd/MM/yyyy"), ReleaseDate());
    QStringList summaries;
    const QDomNodeList summary = doc.elementsByTagName("summary");
    for (int i = 0; i < summary.size(); ++i)
        summaries << summary.at(i).toElement().attribute("xml:lang", "C") + "=" + summary.at(i).toElement().text();
    EXPECT_TRUE(summaries.contains("fr=" + keys.value("Comment[fr]"))) << summaries.join('|').toStdString();
    EXPECT_TRUE(summaries.contains("C=" + keys.value("Comment"))) << summaries.join('|').toStdString();
    // Each screenshot is one of docs/screenshots.
    const QDomNodeList images = doc.elementsByTagName("image");
    ASSERT_GT(images.size(), 0);
    for (int i = 0; i < images.size(); ++i) {
        const QString name = images.at(i).toElement().text().section('/', -1);
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(CINELUNE_SOURCE "/docs/screenshots/") + name)) << name.toStdString();
    }
}

#include "test_desktop.moc"
