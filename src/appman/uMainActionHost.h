#pragma once
// What the main window's action list applies: the window implements it, so the list
// and its table live below the window and `cinelune-cli actions` can build them alone.
#include <QString>

class TMainActionHost {
public:
    virtual ~TMainActionHost() = default;

    virtual void ApplyPrivateFolder(const QString& folder) = 0;
    virtual void ApplyUsePrivateFilters(bool on) = 0;
    virtual void SetVideoRight(bool right) = 0;
    virtual void ApplyExifTool(const QString& file) = 0;
    virtual void ApplyShowFullExif(bool full) = 0;
    virtual void ApplyDossierOuvrir(const QString& folder) = 0;
    virtual void ApplyDossierFavori(const QString& folder) = 0;
    virtual void ApplyHWDecoder(int value) = 0;
    virtual void ApplyCuvidDxva(bool on) = 0;
    virtual void ApplyExtensions(const QString& text) = 0;
    // A file, a folder or a playlist from outside: listed, its first video played.
    virtual void OpenFromOutside(const QString& path) = 0;
    virtual bool SelectNeighbour(int delta) = 0;
    // The blocks view shows the thumbnail grid (true) or the list of names.
    virtual void ShowThumbnails(bool on) = 0;
};
