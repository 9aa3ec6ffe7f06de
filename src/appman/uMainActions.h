#pragma once
// The main window's own action list: the folders and files it uses, the layout switch,
// the private decoders and the hardware decoding choice, the accepted extensions.
#include "actions/uOrvActionList.h"
#include "actions/uScriptAction.h"
#include "uMainActionHost.h"

class TMainActionList : public TOrvActionList {
    Q_OBJECT
public:
    // host: what the actions apply to (the main window); owner: the list's parent.
    TMainActionList(TMainActionHost* host, QObject* owner);

    TMainActionHost* Form = nullptr;

    TWidestringAction* waPrivateFolder = nullptr;
    TBooleanAction* baUsePrivateFilters = nullptr;
    TCheckAction* caVideoRight = nullptr;
    TWidestringAction* waFichierExifTool = nullptr;
    TWidestringAction* waDossierOuvrir = nullptr;
    TWidestringAction* waDossierFavori = nullptr;
    TCheckAction* caShowFullExif = nullptr;
    TIntegerAction* iaHWDecoder = nullptr;
    TBooleanAction* baEnableCuvidDxva = nullptr;
    TWidestringAction* waExtensions = nullptr;
    TWidestringAction* waOuvrir = nullptr;
    TNopeAction* naSuivant = nullptr;
    TNopeAction* naPrecedent = nullptr;
    TCheckAction* caVignettes = nullptr;

    bool Designing() const { return false; }

    // The extensions listed when nothing else is set: the common video containers.
    static QString DefaultExtensions();
    // The extensions of a text such as ".mp4; MKV, .mov": lower case, each with its dot.
    static QStringList ParseExtensions(const QString& text);
};
