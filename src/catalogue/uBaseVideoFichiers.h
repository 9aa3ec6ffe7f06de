#pragma once
// Video level: what ExifTool says of a video file, its sibling files and the grouping
// of the catalogue by recording date.
#include "uBaseSNFichiers.h"

class TExifRunner;

enum TVideoColumn {
    colHasVideo = 15,
    colHasAudio,
    colHasScn,
    colHasSrt,
    colWidth,
    colHeight,
    colFps,
    colDuration,
    colAspectRatioX,
    colAspectratioY,
    colAudioFrequency,
    colRotation,
    colAudioBits,
    colAudioCompression,
    colVideoCompression,
    colAudioChannels,
    colTome,
    colChapitre,
    colSequence,
    colDescription,
    colExif,
};

const TGridColumnsList& VideoColumns();

class TBaseVideoFichier : public TBaseSNFichier {
public:
    bool HasVideo = false;
    bool HasAudio = false;
    bool HasScn = false;
    bool HasSrt = false;
    int32_t Width = 0;
    int32_t Height = 0;
    double Fps = 0;
    int32_t Duration = 0;  // milliseconds
    int32_t AspectRatioX = 0;
    int32_t AspectratioY = 0;
    int32_t AudioFrequency = 0;
    int32_t Rotation = 0;
    int32_t AudioBits = 0;
    QString AudioCompression;
    QString VideoCompression;
    int32_t AudioChannels = 0;
    QString Tome;
    QString Chapitre;
    QString Sequence;
    QStringList Description;
    QStringList Exif;

    // Runs ExifTool while filling; null means a fresh process per file (RunExifTool).
    // The file box sets its persistent runner here for a whole job.
    TExifRunner* ExifRunner = nullptr;

    bool BindValues(TStmt& stmt) override;
    bool ReadRow(const TStmt& stmt) override;
    bool SameAsRow(const TStmt& stmt) override;
    void Clear() override;
    void FillFromSearchRec(const QString& folder, const fsys::TFileEntry& entry) override;

    // Sets the Exif-derived fields from Exif.
    void FillFromExif();
};

// Conversions of Exif values; each falls back silently.
int32_t ExifToInt(const QString& value);      // whole number, else 0
double ExifToFloat(const QString& value);     // ExifTool's '.' or the user's separator, else 0
// Duration in ms from "h:mm:ss", "12.34 s" (also followed by "(approx)") or a plain
// number of seconds; false (duration untouched) for other forms.
bool ExifDuration(const QString& value, int32_t& duration);
// Grouping texts from an ExifTool date ("yyyy:mm:dd hh:mm:ss"); "---" when it is no date.
void ExifDateGroup(const QString& value, QString& tome, QString& chapitre, QString& sequence);
// Lower-cases, then upper-cases the first character and each one after a blank.
QString CapitalizeWords(const QString& text);
