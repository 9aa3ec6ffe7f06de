// The file box's actions, one row each.
#include "uOrvFileBox.h"

#include "actions/uActionTable.h"

#include <QFileInfo>

namespace {

// Description and pattern separated by '|', shared by the playlist open and save dialogs.
const char* const kTextFilter = "Fichiers texte (*.txt)|*.txt";
const char* const kChooseFolder = "Sélectionnez un dossier";

} // namespace

namespace {

// Asked through Confirm before ClearBase runs; its lines are separated by "\r\n".
const char* const kClearBaseQuestion =
    "Voulez-vous vraiment vider toute la Base des Fichiers ?\r\nIl faudra les recharger depuis votre système pour "
    "pouvoir les utiliser.\r\nAucun fichier ne sera cependant effacé de votre système.\r\nSeuls leurs "
    "enregistrements dans le base seront effacés.";

} // namespace

// The table is a function-local static, built once on the first call; every later call returns the
// same rows.
const TActionTable<TOrvFileBox>& TOrvFileBox::ActionTable()
{
    using B = TOrvFileBox;
    using S = const QString&;
    // Shared by the OpenFolder, RecallFolder and PreferredFolderName rows: the dialog starts in
    // m_initialDir, writes the chosen folder into v, and its result is what the hook returns.
    const auto chooseFolder = [](B& b, QString& v) {
        return b.Dialogs()->ChooseFolder(QString::fromUtf8(kChooseFolder), b.m_initialDir, v);
    };
    // Makes a hook bound to one dialog title, used by the OpenPlayList and PreferredPlayListName
    // rows; the titles passed are string literals, so the stored pointer stays valid.
    const auto openText = [](const char* title) {
        return [title](B& b, QString& v) {
            return b.Dialogs()->OpenFile(QString::fromUtf8(title), QString::fromUtf8(kTextFilter), b.m_initialDir, v);
        };
    };
    // Each row names its member with ORV_ACTION and sets only the fields it needs through
    // designated initializers; the rest keep their defaults.
    static const TActionTable<B> table = {
        TActionRow{ORV_ACTION(B, saFileNames), .ScriptName = "FileNames", .Caption = "FileNames", .Hint = "",
                   .HookApply = [](B& b, const QStringList& v) { if (!v.isEmpty()) b.OpenFiles(v); },
                   .HookBeforeSave = [](B& b, QStringList& v) { v = b.CaptionsOfList(); return true; }},
        TActionRow{ORV_ACTION(B, baOpenlastFiles), .ScriptName = "OpenlastFiles", .Caption = "RéOuvrir",
                   .Hint = "RéOuvrir les fichiers", .ApplyWhenLoad = true, .DefaultValue = true,
                   .HookApply = &B::OpenLastFiles, .HookBeforeSave = [](B& b, bool& v) {
                       // Turning reopening off before a save also empties the saved file names, so
                       // no list is kept that would not be reopened; saFileNames may be null,
                       // hence the check.
                       if (!v && b.saFileNames)
                           b.saFileNames->SetValue(QStringList());
                       // This hook returns true in every case, whether or not it emptied the list.
                       return true;
                   }},
        TActionRow{ORV_ACTION(B, waActiveFile), .ScriptName = "ActiveFile", .Caption = "Fichier actif",
                   .Hint = "Changer le fichier actif", .ApplyWhenLoad = true,
                   .HookApply = [](B& b, S v) { if (!v.isEmpty() && QFileInfo(v).isFile()) b.ListFileNow(v); },
                   .HookBeforeSave = [](B&, QString& v) { v.clear(); return true; }},
        TActionRow{ORV_ACTION(B, saOpenFiles), .ScriptName = "OpenFiles", .Caption = "Ouvrir...",
                   .Hint = "Ouvrir des fichiers", .ShortCut = "CTRL+O", .ImageIndex = 10,
                   .HookPrepare = [](B& b, QStringList& v) {
                       const QString allFiles = QStringLiteral("Tous fichiers (*.*)|*.*");
                       // Example: Filter "Vidéos (*.mp4)|*.mp4" gives "Vidéos (*.mp4)|*.mp4|Tous
                       // fichiers (*.*)|*.*"; an empty Filter gives only the all-files pair.
                       const QString filter = b.Filter.isEmpty() ? allFiles : b.Filter + u'|' + allFiles;
                       return b.Dialogs()->OpenFiles(QStringLiteral("Sélectionnez les fichiers à ouvrir"), filter,
                                                     b.m_initialDir, v);
                   },
                   .HookApply = &B::OpenFiles},
        TActionRow{ORV_ACTION(B, waOpenFolder), .ScriptName = "OpenFolder", .Caption = "Dossier",
                   .Hint = "Ouvrir un dossier", .ShortCut = "CTRL+F", .ImageIndex = 17, .HookPrepare = chooseFolder,
                   .HookApply = &B::OpenFolder},
        TActionRow{ORV_ACTION(B, waRecallFolder), .ScriptName = "RecallFolder", .Caption = "Dossier",
                   .Hint = "Rappeler un dossier", .ShortCut = "CTRL+F", .SharedShortCut = true, .ImageIndex = 22,
                   .HookPrepare = chooseFolder, .HookApply = &B::RecallFolder},
        TActionRow{ORV_ACTION(B, waOpenPlayList), .ScriptName = "OpenPlayList", .Caption = "Playlist",
                   .Hint = "Ouvrir une playlist", .ShortCut = "CTRL+U", .ImageIndex = 12,
                   .HookPrepare = openText("Sélectionnez la playlist à ouvrir"), .HookApply = &B::OpenPlayList},
        TActionRow{ORV_ACTION(B, naOpenPreferredFolder), .ScriptName = "OpenPreferredFolder",
                   .Caption = "Dossier Préféré", .Hint = "Ouvrir le dossier préféré", .ShortCut = "F7", .ImageIndex = 14,
                   .HookApply = &B::OpenPreferredFolder},
        TActionRow{ORV_ACTION(B, naOpenPreferredPlayList), .ScriptName = "OpenPreferredPlayList",
                   .Caption = "Playlist préférée", .Hint = "Ouvrir la playlist préférée", .ShortCut = "F8",
                   .ImageIndex = 13, .HookApply = &B::OpenPreferredPlayList},
        TActionRow{ORV_ACTION(B, naPasteFiles), .ScriptName = "PasteFiles", .Caption = "Coller",
                   .Hint = "Coller des fichiers", .ShortCut = "CTRL+V", .ImageIndex = 5, .HookApply = &B::PasteFiles},
        TActionRow{ORV_ACTION(B, naOpenAll), .ScriptName = "OpenAll", .Caption = "Tout",
                   .Hint = "Ouvrir tous les fichiers", .ShortCut = "Shift+CTRL+F7", .ImageIndex = -1,
                   .HookApply = &B::OpenAll},
        TActionRow{ORV_ACTION(B, naVider), .ScriptName = "Vider", .Caption = "Vider", .Hint = "Vider la Liste",
                   .ShortCut = "Shift+CTRL+X", .ImageIndex = 15, .HookApply = &B::ClearList},
        TActionRow{ORV_ACTION(B, naClearSelected), .ScriptName = "ClearSelected", .Caption = "Oter",
                   .Hint = "Oter les fichiers sélectionnés, sans les détruire", .ShortCut = "CTRL+X", .ImageIndex = -1,
                   .HookApply = &B::ClearSelected},
        TActionRow{ORV_ACTION(B, naClearBase), .ScriptName = "ClearBase", .Caption = "Vider la Base",
                   .Hint = "Vider toute la Base des Fichiers\r\nIl faudra les recharger depuis votre système pour "
                           "pouvoir les utiliser",
                   .ShortCut = "Shift+CTRL+X", .SharedShortCut = true, .ImageIndex = 23,
                   .HookPrepare = [](B& b) { return b.Dialogs()->Confirm(QString::fromUtf8(kClearBaseQuestion)); },
                   .HookApply = &B::ClearBase},
        TActionRow{ORV_ACTION(B, naAbort), .ScriptName = "Abort", .Caption = "Interrompre",
                   .Hint = "Interrompre les opérations en cours", .ShortCut = "Esc", .ImageIndex = 16,
                   .HookApply = &B::Stop},
        TActionRow{ORV_ACTION(B, waSavePlayList), .ScriptName = "SavePlayList", .Caption = "Enregistrer sous...",
                   .Hint = "Enregistrer la liste des fichiers dans un fichier texte", .ShortCut = "Shift+CTRL+S",
                   .ImageIndex = 21, .HookPrepare = [](B& b, QString& v) {
                       // The save dialog uses the same text filter as the playlist open dialogs
                       // and starts in m_initialDir.
                       return b.Dialogs()->SaveFile(QStringLiteral("Sauver la playlist sous..."),
                                                    QString::fromUtf8(kTextFilter), b.m_initialDir, v);
                   },
                   .HookApply = &B::SavePlayList},
        TActionRow{ORV_ACTION(B, naSavePreferredPlayList), .ScriptName = "SavePreferredPlayList",
                   .Caption = "Enregistrer", .Hint = "Enregistrer la playlist", .ShortCut = "CTRL+S", .ImageIndex = -1,
                   .HookApply = [](B& b) { b.SavePlayList(b.PreferredPlayList); }},
        TActionRow{ORV_ACTION(B, iaParentFolder), .ScriptName = "ParentFolder", .Caption = "Dossier parent",
                   .Hint = "Ouvrir le dossier parent du fichier sélectionné", .ImageIndex = 7, .DefaultValue = 0,
                   .HookApply = &B::ParentFolder},
        TActionRow{ORV_ACTION(B, waPreferredFolderName), .ScriptName = "PreferredFolderName",
                   .Caption = "Dossier Préféré", .Hint = "Changer le nom du dossier préféré", .ShortCut = "Shift+CTRL+F",
                   .ImageIndex = -1, .HookPrepare = chooseFolder,
                   .HookApply = [](B& b, S v) { b.PreferredFolder = v; }},
        TActionRow{ORV_ACTION(B, waPreferredPlayListName), .ScriptName = "PreferredPlayListName",
                   .Caption = "Playlist préférée", .Hint = "Changer le nom de la playlist préférée",
                   .ShortCut = "Shift+CTRL+L", .ImageIndex = -1, .HookPrepare = openText("Choisir la playlist préférée"),
                   .HookApply = [](B& b, S v) { b.PreferredPlayList = v; }},
        TActionRow{ORV_ACTION(B, waSort), .ScriptName = "Sort", .Caption = "Colonnes du tri",
                   .Hint = "Changer les colonnes du tri", .ImageIndex = -1, .DefaultValue = "ListName ASC",
                   .HookApply = &B::SetSortText},
        TActionRow{ORV_ACTION(B, waFiltre), .ScriptName = "Filtre", .Caption = "Filtre",
                   .Hint = "Filtre pour lister les fichiers de la base", .ImageIndex = -1, .ApplyWhenLoad = true,
                   .HookApply = [](B& b, S v) {
                       // Stored before BindView runs, so a rebinding sees the new filter text.
                       b.m_filterText = v;
                       // The view is rebound only while filtering is on; ListByCaption runs with
                       // the text in both cases.
                       if (b.Filtering())
                           b.BindView();
                       b.ListByCaption(v);
                   }},
        TActionRow{ORV_ACTION(B, caFiltrer), .ScriptName = "Filtrer", .Caption = {"Filtrer", "Ne pas Filtrer"},
                   .Hint = {"Filtrer la liste des fichiers de la base", "ne pas filtrer la liste des fichiers de la base"},
                   .IncludePrefs = true, .ApplyWhenLoad = false, .DefaultValue = false, .HookTrueApply = &B::BindView,
                   .HookFalseApply = &B::BindView},
    };
    return table;
}

// Applies or clears the two stored values that reopen the previous session's files.
void TOrvFileBox::OpenLastFiles(bool open)
{
    // The choice is kept in m_openLast whether the stored values are applied or cleared.
    m_openLast = open;
    if (open) {
        // The file list is applied before the active file; the active file's hook lists it only
        // when the path names an existing file, and does nothing for an empty one.
        if (saFileNames)
            saFileNames->Apply();
        if (waActiveFile)
            waActiveFile->Apply();
    } else {
        // Turning it off empties both values, as the baOpenlastFiles save hook does for the file
        // names, so nothing is reopened later.
        if (saFileNames)
            saFileNames->SetValue(QStringList());
        if (waActiveFile)
            waActiveFile->SetValue(QString());
    }
}
