#pragma once
// TThumbnailBloc: a block of the thumbnail grid: the file's picture, its name elided
// in the middle, its date (Sequence) and its duration (h:mm:ss). A neutral placeholder
// shows until the maker delivers the picture.
#include "uBorderBloc.h"
#include "uThumbnailMaker.h"
#include "uVideoFichiers.h"

#include <QPointer>

class QLabel;

class TThumbnailBloc : public TBorderBloc {
    Q_OBJECT
public:
    TThumbnailBloc(TThumbnailMaker* maker, QWidget* parent = nullptr);
    ~TThumbnailBloc() override;

    static constexpr int DesignWidth = 140;
    static constexpr int DesignHeight = 124;
    static constexpr int PictureSize = 128;  // the cache's normal size

    // The block class for a view, its blocks sharing one maker.
    static TBlocClass ClassFor(TThumbnailMaker* maker);

    QLabel* labPicture = nullptr;
    QLabel* labName = nullptr;
    QLabel* labInfo = nullptr;
    const TVideoFichier& Fichier() const { return m_fichier; }
    bool HasPicture() const { return m_hasPicture; }

    void SetSelected(bool selected) override;
    int GetNumero() const override { return m_fichier.Numero; }
    bool ReadFromSource(TBlocsSource* source) override;

    // "h:mm:ss" of a duration in milliseconds.
    static QString DurationText(qint64 ms);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowPicture(const QImage& image);
    void ShowPlaceholder();
    void Release();

    QPointer<TThumbnailMaker> m_maker;  // the window may drop it before its blocks
    TVideoFichier m_fichier;
    QString m_file;  // the file whose picture is wanted
    bool m_hasPicture = false;
};
