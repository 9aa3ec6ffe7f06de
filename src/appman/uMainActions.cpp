/*
 * Declares the main window's actions as one static table and builds them through it. Each row
 * gives a script name, caption, category and flags, and the hooks it fills forward the action's
 * value to the host window through Form; some rows also compute a default value. The constructor
 * runs the table through the create, init and wire steps, in that order. Two helpers convert the
 * video extension list to and from text: the default is the decoder list joined by semicolons, and
 * parsing turns user text back into lower-case, dot-prefixed entries with no duplicates.
 */
#include "uMainActions.h"

#include "actions/uActionTable.h"
#include "catalogue/uOrvFileBox.h"
#include "controls/uOrvImages.h"
#include "orvpack/uDecoders.h"
#include "platform/uFolders.h"

#include <QRegularExpression>
#include <QStandardPaths>

namespace {

const TActionTable<TMainActionList>& Table()
{
    using L = TMainActionList;
    // The table is a function-local static, built once on first use and shared by every
    // TMainActionList. Boolean rows that give true and false hooks call the host with the matching
    // value, as VideoRight does with SetVideoRight.
    static const TActionTable<L> table = {
        TActionRow{ORV_ACTION(L, waPrivateFolder), .ScriptName = "PrivateFolder", .Caption = "PrivateFolder",
                   .Category = "Orvalis", .IncludePrefs = true, .ApplyWhenLoad = true,
                   .HookApply = [](L& l, const QString& v) { l.Form->ApplyPrivateFolder(v); },
                   .HookDefault = [](L&, QString& v) {
                       const QString folder = DefaultPrivateFolder();
                       // With no private folder, this is the only default hook that returns false,
                       // and it leaves v untouched.
                       if (folder.isEmpty())
                           return false;
                       v = folder;
                       return true;
                   }},
        TActionRow{ORV_ACTION(L, baUsePrivateFilters), .ScriptName = "UsePrivateFilters",
                   .Caption = "UsePrivateFilters", .Category = "Orvalis", .IncludePrefs = true,
                   .ApplyWhenLoad = true, .DefaultValue = true,
                   .HookApply = [](L& l, const bool& v) { l.Form->ApplyUsePrivateFilters(v); }},
        TActionRow{ORV_ACTION(L, caVideoRight), .ScriptName = "VideoRight", .Caption = "VideoRight",
                   .ShortCut = "Alt+W", .Category = "Orvalis", .IncludePrefs = true, .ApplyWhenLoad = true,
                   .DefaultValue = true,
                   .HookTrueApply = [](L& l) { l.Form->SetVideoRight(true); },
                   .HookFalseApply = [](L& l) { l.Form->SetVideoRight(false); }},
        TActionRow{ORV_ACTION(L, waFichierExifTool), .ScriptName = "FichierExifTool", .Caption = "FichierExifTool",
                   .Category = "Orvalis", .IncludePrefs = true, .ApplyWhenLoad = true,
                   .HookApply = [](L& l, const QString& v) { l.Form->ApplyExifTool(v); },
                   .HookDefault = [](L&, QString& v) {
                       // findExecutable returns an empty string when exiftool is not on the search
                       // path; the hook still returns true, so an empty path can become the
                       // default.
                       v = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
                       return true;
                   }},
        TActionRow{ORV_ACTION(L, waDossierOuvrir), .ScriptName = "DossierOuvrir", .Caption = "DossierOuvrir",
                   .Category = "Dossiers", .IncludePrefs = true, .ApplyWhenLoad = true,
                   .HookApply = [](L& l, const QString& v) { l.Form->ApplyDossierOuvrir(v); },
                   .HookDefault = [](L&, QString& v) { v = folders::Documents(); return true; }},
        TActionRow{ORV_ACTION(L, waDossierFavori), .ScriptName = "DossierFavori", .Caption = "DossierFavori",
                   .Category = "Dossiers", .IncludePrefs = true, .ApplyWhenLoad = true,
                   .HookApply = [](L& l, const QString& v) { l.Form->ApplyDossierFavori(v); },
                   .HookDefault = [](L&, QString& v) {
                       v = folders::Videos();
                       // The Documents folder is used when the platform gives no Videos folder.
                       if (v.isEmpty())
                           v = folders::Documents();
                       return true;
                   }},
        TActionRow{ORV_ACTION(L, caShowFullExif), .ScriptName = "ShowFullExif", .Caption = "ShowFullExif",
                   .Category = "Orvalis", .IncludePrefs = true, .ApplyWhenLoad = true, .DefaultValue = false,
                   .HookTrueApply = [](L& l) { l.Form->ApplyShowFullExif(true); },
                   .HookFalseApply = [](L& l) { l.Form->ApplyShowFullExif(false); }},
        TActionRow{ORV_ACTION(L, iaHWDecoder), .ScriptName = "HWDecoder", .Caption = "HWDecoder",
                   .Category = "Orvalis", .IncludePrefs = true, .ApplyWhenLoad = true, .DefaultValue = 0,
                   .HookApply = [](L& l, const int32_t& v) { l.Form->ApplyHWDecoder(v); }},
        TActionRow{ORV_ACTION(L, baEnableCuvidDxva), .ScriptName = "EnableCuvidDxva", .Caption = "EnableCuvidDxva",
                   .Category = "Orvalis", .IncludePrefs = true, .ApplyWhenLoad = true, .DefaultValue = false,
                   .HookApply = [](L& l, const bool& v) { l.Form->ApplyCuvidDxva(v); }},
        TActionRow{ORV_ACTION(L, waExtensions), .ScriptName = "Extensions", .Caption = "Extensions",
                   .Category = "Orvalis", .IncludePrefs = true, .ApplyWhenLoad = true,
                   .HookApply = [](L& l, const QString& v) { l.Form->ApplyExtensions(v); },
                   .HookDefault = [](L&, QString& v) { v = TMainActionList::DefaultExtensions(); return true; }},
        // Files from outside: the command line, a drop, a second start, the desktop.
        TActionRow{ORV_ACTION(L, waOuvrir), .ScriptName = "Ouvrir", .Caption = "Ouvrir",
                   .Hint = "Lister un fichier, un dossier ou une playlist et jouer sa première vidéo",
                   .Category = "Orvalis", .IncludePrefs = false,
                   .HookApply = [](L& l, const QString& v) { l.Form->OpenFromOutside(v); }},
        TActionRow{ORV_ACTION(L, naSuivant), .ScriptName = "Suivant", .Caption = "Suivant",
                   .Hint = "Jouer le fichier suivant de la liste", .Category = "Orvalis", .IncludePrefs = false,
                   .HookApply = [](L& l) { l.Form->SelectNeighbour(1); }},
        TActionRow{ORV_ACTION(L, naPrecedent), .ScriptName = "Precedent", .Caption = "Précédent",
                   .Hint = "Jouer le fichier précédent de la liste", .Category = "Orvalis", .IncludePrefs = false,
                   .HookApply = [](L& l) { l.Form->SelectNeighbour(-1); }},
        TActionRow{ORV_ACTION(L, caVignettes), .ScriptName = "Vignettes", .Caption = "Vignettes",
                   .Hint = {"Cliquez pour afficher la liste des noms", "Cliquez pour afficher les vignettes"},
                   .ShortCut = "Alt+V", .ImageIndex = orvalisglyph::Vignettes, .Category = "Orvalis",
                   .IncludePrefs = true, .ApplyWhenLoad = true, .DefaultValue = false,
                   .HookTrueApply = [](L& l) { l.Form->ShowThumbnails(true); },
                   .HookFalseApply = [](L& l) { l.Form->ShowThumbnails(false); }},
    };
    return table;
}

} // namespace

TMainActionList::TMainActionList(TMainActionHost* host, QObject* owner) : TOrvActionList(owner), Form(host)
{
    setObjectName(QStringLiteral("al"));
    // Run is called once for each step in this fixed order, so every row is created before any row
    // is initialised, and initialised before any row is wired.
    for (TActionStep step : {TActionStep::Create, TActionStep::Init, TActionStep::Wire})
        Table().Run(*this, step);
}

QString TMainActionList::DefaultExtensions()
{
    // A decoder list holding .mp4 and .mkv, for example, would give ".mp4;.mkv", which
    // ParseExtensions reads back into the same two entries.
    return DefaultVideoExtensions().join(QLatin1Char(';'));
}

QStringList TMainActionList::ParseExtensions(const QString& text)
{
    QStringList out;
    // Any run of semicolons, commas or whitespace separates entries; skipping empty parts drops
    // the gaps left by leading, trailing or repeated separators.
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    // The loop takes each entry by value so it can be lower-cased and prefixed in place.
    for (QString e : text.split(separators, Qt::SkipEmptyParts)) {
        e = e.toLower();
        if (!e.startsWith(QLatin1Char('.')))
            e.prepend(QLatin1Char('.'));
        // Entries keep first-seen order, and a lone dot is dropped: "MP4, .mkv;mp4 ." gives .mp4
        // and .mkv, because the second mp4 duplicates the first and the final dot is one character
        // long.
        if (e.size() > 1 && !out.contains(e))
            out << e;
    }
    return out;
}
