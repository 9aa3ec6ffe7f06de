// The file box's actions and its direct operations on the current list: clearing,
// recalling, filtering, sorting, positions, the drag list and the playlist writer.
#include "test_filebox_fixture.h"

using namespace fbtest;

namespace {

// Describes one expected action. The identifier is looked up through FindAction. Caption and hint
// are compared as UTF-8 text, so accented captions match. The shortcut text goes through
// TextToShortCut, where an empty string means no key. image is -1 for an action with no picture.
struct ActionRow {
    const char* id;
    const char* caption;
    const char* script;
    const char* hint;
    const char* shortcut;
    int image;
    bool applyWhenLoad;
};

// Gives the full expected action set, in the order the box declares it. CTRL+F appears on both
// waOpenFolder and waRecallFolder, and Shift+CTRL+X on both naVider and naClearBase. ActionTable
// checks what those shared keys lead to.
const ActionRow kActions[] = {
    {"saFileNames", "FileNames", "FileNames", "", "", -1, false},
    {"baOpenlastFiles", "RéOuvrir", "OpenlastFiles", "RéOuvrir les fichiers", "", -1, true},
    {"waActiveFile", "Fichier actif", "ActiveFile", "Changer le fichier actif", "", -1, true},
    {"saOpenFiles", "Ouvrir...", "OpenFiles", "Ouvrir des fichiers", "CTRL+O", 10, false},
    {"waOpenFolder", "Dossier", "OpenFolder", "Ouvrir un dossier", "CTRL+F", 17, false},
    {"waRecallFolder", "Dossier", "RecallFolder", "Rappeler un dossier", "CTRL+F", 22, false},
    {"waOpenPlayList", "Playlist", "OpenPlayList", "Ouvrir une playlist", "CTRL+U", 12, false},
    {"naOpenPreferredFolder", "Dossier Préféré", "OpenPreferredFolder", "Ouvrir le dossier préféré", "F7", 14, false},
    {"naOpenPreferredPlayList", "Playlist préférée", "OpenPreferredPlayList", "Ouvrir la playlist préférée", "F8", 13, false},
    {"naPasteFiles", "Coller", "PasteFiles", "Coller des fichiers", "CTRL+V", 5, false},
    {"naOpenAll", "Tout", "OpenAll", "Ouvrir tous les fichiers", "Shift+CTRL+F7", -1, false},
    {"naVider", "Vider", "Vider", "Vider la Liste", "Shift+CTRL+X", 15, false},
    {"naClearSelected", "Oter", "ClearSelected", "Oter les fichiers sélectionnés, sans les détruire", "CTRL+X", -1, false},
    {"naClearBase", "Vider la Base", "ClearBase",
     "Vider toute la Base des Fichiers\r\nIl faudra les recharger depuis votre système pour pouvoir les utiliser",
     "Shift+CTRL+X", 23, false},
    {"naAbort", "Interrompre", "Abort", "Interrompre les opérations en cours", "Esc", 16, false},
    {"waSavePlayList", "Enregistrer sous...", "SavePlayList", "Enregistrer la liste des fichiers dans un fichier texte",
     "Shift+CTRL+S", 21, false},
    {"naSavePreferredPlayList", "Enregistrer", "SavePreferredPlayList", "Enregistrer la playlist", "CTRL+S", -1, false},
    {"iaParentFolder", "Dossier parent", "ParentFolder", "Ouvrir le dossier parent du fichier sélectionné", "", 7, false},
    {"waPreferredFolderName", "Dossier Préféré", "PreferredFolderName", "Changer le nom du dossier préféré", "Shift+CTRL+F", -1, false},
    {"waPreferredPlayListName", "Playlist préférée", "PreferredPlayListName", "Changer le nom de la playlist préférée",
     "Shift+CTRL+L", -1, false},
    {"waSort", "Colonnes du tri", "Sort", "Changer les colonnes du tri", "", -1, false},
    {"waFiltre", "Filtre", "Filtre", "Filtre pour lister les fichiers de la base", "", -1, true},
    {"caFiltrer", "Ne pas Filtrer", "Filtrer", "ne pas filtrer la liste des fichiers de la base", "", -1, false},
};

} // namespace

// Tests the box's operations on records inserted straight into the catalogue, so most of them need
// neither ffmpeg nor exiftool.
class FileBoxOps : public FileBoxTest {
protected:
    // A stored record without any file behind it.
    int addRecord(const QString& folder, const QString& name, bool listed)
    {
        // Builds the record with its caption as folder plus list name. For example, "/m/" and
        // "a.mp4" give "/m/a.mp4", which is the text the caption checks below expect. Listed
        // decides whether the record starts on the current list. The returned Numero is the key
        // the tests put into view.selection.
        TVideoFichier v;
        v.Folder = folder;
        v.ListName = name;
        v.Caption = folder + name;
        v.Extension = ExtractFileExt(name);
        v.Listed = listed;
        // This is EXPECT and not ASSERT because gtest's fatal assertions only compile in functions
        // returning void.
        EXPECT_TRUE(v.Insert());
        return v.Numero;
    }
};

TEST_F(FileBoxOps, ActionTable)
{
    // Checking the count first makes an extra or missing action fail, even when every row of the
    // table is found.
    ASSERT_EQ(box->Actions().size(), static_cast<qsizetype>(std::size(kActions)));
    for (const ActionRow& row : kActions) {
        // Tags any failure inside the loop with the identifier of the row being checked.
        SCOPED_TRACE(row.id);
        TCustomAbstractAction* a = box->FindAction(QString::fromLatin1(row.id));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->Caption(), QString::fromUtf8(row.caption));
        EXPECT_EQ(a->ScriptName, QString::fromLatin1(row.script));
        EXPECT_EQ(a->Hint(), QString::fromUtf8(row.hint));
        // Compares parsed key sequences, so the check is on the key combination and not on how the
        // text is spelled.
        EXPECT_EQ(a->ShortCut(), TextToShortCut(QString::fromLatin1(row.shortcut)));
        EXPECT_EQ(a->ImageIndex(), row.image);
        EXPECT_EQ(a->ApplyWhenLoad, row.applyWhenLoad);
        EXPECT_TRUE(a->IncludePrefs);
    }
    EXPECT_TRUE(box->baOpenlastFiles->DefaultValue());
    EXPECT_EQ(box->iaParentFolder->DefaultValue(), 0);
    EXPECT_FALSE(box->caFiltrer->DefaultValue());
    // Shared keys: the action listed first takes the key, the other only shows it.
    EXPECT_FALSE(box->waOpenFolder->shortcuts().isEmpty());
    EXPECT_TRUE(box->waRecallFolder->shortcuts().isEmpty());
    // Same rule for Shift+CTRL+X: naVider comes before naClearBase in the table. So naVider holds
    // the key, and naClearBase has no bound key.
    EXPECT_FALSE(box->naVider->shortcuts().isEmpty());
    EXPECT_TRUE(box->naClearBase->shortcuts().isEmpty());

    // The run-time path finds the same actions by identifier.
    TOrvFileBox loaded;
    // Hands the existing action objects to a second box. After Loaded, its named fields must point
    // at those same objects. The pointer comparisons show they were found by identifier and not
    // created anew.
    for (QAction* a : box->Actions())
        loaded.AddAction(a);
    loaded.Loaded();
    EXPECT_EQ(loaded.caFiltrer, box->caFiltrer);
    EXPECT_EQ(loaded.saFileNames, box->saFileNames);
    // Takes the shared actions off loaded before it goes out of scope. box still holds them.
    for (QAction* a : box->Actions())
        loaded.RemoveAction(a);
}

TEST_F(FileBoxOps, ClearingUnlistingAndEmptyingTheTable)
{
    const int a = addRecord("/m/", "a.mp4", true);
    const int b = addRecord("/m/", "b.mp4", true);
    addRecord("/m/", "c.mp4", true);
    // Counts OnListCountChange calls. naClearSelected and naVider make it 2. The declined
    // naClearBase adds nothing, and the confirmed one makes 3.
    int changes = 0;
    box->OnListCountChange = [&] { ++changes; };
    EXPECT_EQ(box->Count(), 3);

    // Selects b before a to show the order of selection doesn't matter. Both go, leaving only c,
    // and the selection is emptied.
    view.selection.Add(b);
    view.selection.Add(a);
    box->naClearSelected->Execute();
    EXPECT_EQ(box->CaptionsOfList(), QStringList({"/m/c.mp4"}));
    EXPECT_EQ(view.selection.Count(), 0);
    EXPECT_EQ(countRows(), 3) << "unlisted records stay in the catalogue";

    box->naVider->Execute();
    EXPECT_EQ(box->Count(), 0);
    EXPECT_EQ(changes, 2);

    // Emptying the table asks first; No changes nothing.
    dialogs.answer = false;
    // With the dialog answering No, all three records survive. The question's text is checked
    // through the recorded dialog title.
    box->naClearBase->Execute();
    EXPECT_EQ(countRows(), 3);
    EXPECT_TRUE(dialogs.titles.last().startsWith("Voulez-vous vraiment vider toute la Base des Fichiers ?\r\n"));
    dialogs.answer = true;
    box->naClearBase->Execute();
    EXPECT_EQ(countRows(), 0);
    EXPECT_EQ(changes, 3);
}

TEST_F(FileBoxOps, RecallAndListByCaption)
{
    addRecord("/films/été/", "plage.mp4", false);
    addRecord("/films/été/", "Dune.mp4", false);
    addRecord("/films/hiver/", "neige.mp4", false);
    addRecord("/autres/", "dune2.mp4", false);

    // Recalls a folder with no records. The list stays empty, and the log holds only the start and
    // end entries.
    dialogs.folder = "/jamais/";
    box->waRecallFolder->Execute();
    EXPECT_EQ(box->Count(), 0);
    EXPECT_EQ(log, QStringList({"start", "end"}));

    // Setting the action's value recalls that folder directly, whatever dialogs.folder holds.
    // Matching the two /films/été/ records needs É to compare equal to é.
    box->waRecallFolder->SetValue("/FILMS/ÉTÉ/");
    EXPECT_EQ(box->Count(), 2) << "the folder compares without case, accents included";

    // List by caption replaces the list; case is ignored.
    box->waFiltre->SetValue("DUNE");
    EXPECT_EQ(box->CaptionsOfList(), QStringList({"/films/été/Dune.mp4", "/autres/dune2.mp4"}));
    // An empty text does not mean no match. It lists all four records.
    box->waFiltre->SetValue(QString());
    EXPECT_EQ(box->Count(), 4) << "an empty text lists every record";
}

TEST_F(FileBoxOps, FilterShowsTheFilteredListWithTheTextBound)
{
    addRecord("/v/", "chat.mp4", true);
    addRecord("/v/", "chien.mp4", true);
    addRecord("/v/", "o'brien.mp4", true);
    // Filtering "ch" against the three listed records keeps chat and chien. o'brien drops out.
    box->waFiltre->SetValue("ch");
    EXPECT_EQ(box->Count(), 2);
    box->naVider->Execute();
    addRecord("/v/", "chameau.mp4", true);
    addRecord("/v/", "zèbre.mp4", true);
    // With filtering on, the view shows one row. chat and chien still match "ch" but were unlisted
    // by naVider, so only the listed chameau passes. The filtered view therefore covers only the
    // current list.
    box->caFiltrer->SetChecked(true);
    ASSERT_TRUE(view.source);
    EXPECT_EQ(view.source->Count(), 1);
    EXPECT_EQ(box->Count(), 1);
    EXPECT_EQ(box->CaptionsOfList(), QStringList({"/v/chameau.mp4"}));
    // The filtered source must also open over its full range, from 0 to -1.
    ASSERT_TRUE(view.source->Open(0, -1));
    view.source->Close();

    // A quote in the text is data, never SQL.
    box->waFiltre->SetValue("o'b");
    EXPECT_EQ(box->CaptionsOfList(), QStringList({"/v/o'brien.mp4"}));
    // Turning filtering off leaves one row, because the list now holds only o'brien.
    box->caFiltrer->SetChecked(false);
    EXPECT_EQ(view.source->Count(), 1);
}

TEST_F(FileBoxOps, SortTextIsAWhitelistOfColumns)
{
    addRecord("/s/", "b.mp4", true);
    addRecord("/s/", "a.mp4", true);
    addRecord("/t/", "c.mp4", true);
    // Before any sort text is set, records come back by caption even though b.mp4 was inserted
    // first.
    EXPECT_EQ(box->CaptionsOfList(), QStringList({"/s/a.mp4", "/s/b.mp4", "/t/c.mp4"}));
    box->waSort->SetValue("Folder DESC, ListName");
    EXPECT_EQ(box->SortText(), "Folder DESC, ListName");
    // Folder DESC puts /t/ before /s/, so the first record is /t/c.mp4.
    EXPECT_EQ(box->RecordAt(0)->Caption, "/t/c.mp4");
    const int setsBefore = view.sets;
    // Covers a statement separator, a subquery, a trailing comment, an unknown column, an empty
    // text and an expression. Each must leave the previous sort text in place.
    for (const char* bad : {"ListName; DROP TABLE VideoFichiers", "(SELECT 1)", "ListName ASC --", "Nope", "",
                            "ListName, 1=1"}) {
        box->waSort->SetValue(QString::fromLatin1(bad));
        EXPECT_EQ(box->SortText(), "Folder DESC, ListName") << bad;
    }
    // An unchanged view.sets shows that a rejected text did not rebind the view either.
    EXPECT_EQ(view.sets, setsBefore);
    EXPECT_EQ(countRows(), 3);
}

TEST_F(FileBoxOps, DragListHoldsTheSelectedCaptionsInSelectionOrder)
{
    const int a = addRecord("/d/", "a.mp4", true);
    const int b = addRecord("/d/", "b.mp4", true);
    ASSERT_TRUE(view.onDrop);
    QStringList files{"stale"};
    bool go = true;
    // With nothing selected, the drop handler still clears whatever the list held before.
    view.onDrop(files, go);
    EXPECT_TRUE(files.isEmpty());
    view.selection.Add(b);
    // -1 and 9999 name no record, so they add nothing. b and a keep the order they were selected
    // in.
    view.selection.Add(-1);
    view.selection.Add(9999);
    view.selection.Add(a);
    view.onDrop(files, go);
    EXPECT_EQ(files, QStringList({"/d/b.mp4", "/d/a.mp4"}));
    EXPECT_TRUE(go);
}

TEST_F(FileBoxOps, ParentFolderShowsTheRecordAtThePosition)
{
    addRecord("/p/", "b.mp4", true);
    addRecord("/p/", "a.mp4", true);
    QStringList shown;
    box->ShowItem = [&](const QString& p) { shown << p; };
    // In the caption order a.mp4 is at position 0 and b.mp4 at 1, so position 1 shows /p/b.mp4.
    // Position 7 is past both records and shows nothing.
    box->iaParentFolder->SetValue(1);
    box->iaParentFolder->SetValue(7);
    EXPECT_EQ(shown, QStringList({"/p/b.mp4"}));
}

TEST_F(FileBoxOps, PlayListWriterWritesTheViewOrderReadableBack)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    // Names with a space and a leading # check that the writer neither quotes nor escapes. They
    // also check that reading the list back treats such lines as file names.
    for (const char* n : {"pl/b b.mp4", "pl/a.mp4", "pl/#c.mp4"})
        ASSERT_TRUE(copyClip(path(n)));
    box->OpenFolder(path("pl"));
    waitIdle();
    const QStringList before = box->CaptionsOfList();
    ASSERT_EQ(before.size(), 3);

    dialogs.file = path("out/list.txt");
    QDir().mkpath(path("out"));
    box->waSavePlayList->Execute();
    QFile f(dialogs.file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file holds one caption per line, each ending in a newline, in the order CaptionsOfList
    // gives.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), before.join('\n') + '\n');
    EXPECT_EQ(dialogs.titles.last(), "Sauver la playlist sous...");
    EXPECT_EQ(dialogs.filters.last(), "Fichiers texte (*.txt)|*.txt");

    box->PreferredPlayList = path("out/pref.txt");
    box->naSavePreferredPlayList->Execute();
    box->naVider->Execute();
    // Saving to the preferred list, emptying the box and reopening that list must give back the
    // same captions in the same order.
    box->naOpenPreferredPlayList->Execute();
    waitIdle();
    EXPECT_EQ(box->CaptionsOfList(), before);

    // saFileNames is saved as the list, in view order.
    QStringList saved;
    // HookBeforeSave fills the list that the preferences store for saFileNames. It returns true
    // when the value is to be saved.
    ASSERT_TRUE(box->saFileNames->HookBeforeSave(saved));
    EXPECT_EQ(saved, before);
}

TEST_F(FileBoxOps, PrepareDialogsAndWhatTheyStart)
{
    box->Filter = "Vidéos (*.mp4)|*.mp4";
    dialogs.files = {};
    // An empty file list stands for a cancelled dialog. The box's own filter gets the all-files
    // pair appended.
    box->saOpenFiles->Execute();  // cancelled: nothing happens
    EXPECT_EQ(dialogs.titles.last(), "Sélectionnez les fichiers à ouvrir");
    EXPECT_EQ(dialogs.filters.last(), "Vidéos (*.mp4)|*.mp4|Tous fichiers (*.*)|*.*");
    // The log stays empty through these dialogs, so none of them started a job with the answers
    // the fixture gives.
    EXPECT_TRUE(log.isEmpty());
    box->waOpenFolder->Execute();
    EXPECT_EQ(dialogs.titles.last(), "Sélectionnez un dossier");
    box->waOpenPlayList->Execute();
    EXPECT_EQ(dialogs.titles.last(), "Sélectionnez la playlist à ouvrir");
    dialogs.file = "/x/pref.txt";
    box->waPreferredPlayListName->Execute();
    EXPECT_EQ(dialogs.titles.last(), "Choisir la playlist préférée");
    EXPECT_EQ(box->PreferredPlayList, "/x/pref.txt");
    dialogs.folder = "/x/films";
    box->waPreferredFolderName->Execute();
    EXPECT_EQ(box->PreferredFolder, "/x/films");
    EXPECT_TRUE(log.isEmpty());

    // No preferred folder: nothing is scanned (never the root of the disk).
    box->PreferredFolder.clear();
    box->naOpenPreferredFolder->Execute();
    // The wait confirms that no job is still pending before the empty log is checked.
    ASSERT_TRUE(box->WaitForIdle(5000));
    EXPECT_TRUE(log.isEmpty());
    // The initial directory is kept with a trailing slash added.
    box->SetInitialDir("/x/y");
    EXPECT_EQ(box->InitialDir(), "/x/y/");
}

TEST_F(FileBoxOps, NoConnectionMeansEmptyResultsNotFailures)
{
    // Without a connection, every query gives an empty result. ClearList and ListByCaption must
    // simply return.
    box->SetConnection(nullptr);
    EXPECT_EQ(box->Count(), 0);
    EXPECT_FALSE(box->RecordAt(0));
    EXPECT_TRUE(box->CaptionsOfList().isEmpty());
    box->ClearList();
    box->ListByCaption("x");
    EXPECT_EQ(view.source->Count(), 0);
}
