#pragma once
// The media device and source model of the graph manager. On this platform only the
// "none" entries exist (no capture devices are listed); file playback does not use it.
#include "uMediaPlatform.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>

class TGrapheMan;

class TGraphChunk {
public:
    TGraphChunk(const QString& name, int number, TGraphChunk* parent, TElementRef filter);
    virtual ~TGraphChunk();
    TGraphChunk(const TGraphChunk&) = delete;
    TGraphChunk& operator=(const TGraphChunk&) = delete;

    QString Name;
    int Number = 1;
    TGraphChunk* Parent = nullptr;
    TElementRef Filter;

    // The name, followed by " #" and the number from the second of a kind on.
    QString Text() const;
    TGrapheMan* GraphMan() const { return m_man; }

    virtual void DoAttach() {}
    virtual void DoDetach() {}
    virtual int64_t GetDuration();
    // Nothing when already attached to that manager; the parent device first.
    virtual void AttachTo(TGrapheMan* man);
    virtual void Reattach(TGrapheMan* man);
    void Detach();

protected:
    QPointer<TGrapheMan> m_man;
};

class TMediaDevice : public TGraphChunk {
public:
    using TGraphChunk::TGraphChunk;
    QList<TGraphChunk*> VideoSources, AudioSources;
};

class TDVDevice : public TMediaDevice {
public:
    using TMediaDevice::TMediaDevice;
};

class TStreamDevice : public TMediaDevice {
public:
    using TMediaDevice::TMediaDevice;
};

// A source joins its manager's list of its kind while attached.
class TSourceChunk : public TGraphChunk {
public:
    using TGraphChunk::TGraphChunk;
    ~TSourceChunk() override;
    void DoAttach() override;
    void DoDetach() override;

protected:
    virtual QList<TGraphChunk*>* ListOf(TGrapheMan* man) = 0;

private:
    QList<TGraphChunk*>* m_list = nullptr;  // kept, as the kind is gone by destruction
};

class TVideoSource : public TSourceChunk {
public:
    using TSourceChunk::TSourceChunk;

protected:
    QList<TGraphChunk*>* ListOf(TGrapheMan* man) override;
};

class TAudioSource : public TSourceChunk {
public:
    using TSourceChunk::TSourceChunk;

protected:
    QList<TGraphChunk*>* ListOf(TGrapheMan* man) override;
};

class TSubtitleSource : public TSourceChunk {
public:
    using TSourceChunk::TSourceChunk;

protected:
    QList<TGraphChunk*>* ListOf(TGrapheMan* man) override;
};

// The entries made at start-up: "Aucune Vidéo", "Aucun Audio", "Pas de sous-titres",
// "Aucun DV", "Aucun Stream".
struct TNoneEntries {
    TVideoSource* Video = nullptr;
    TAudioSource* Audio = nullptr;
    TSubtitleSource* Subtitles = nullptr;
    TDVDevice* DV = nullptr;
    TStreamDevice* Stream = nullptr;
};
const TNoneEntries& NoneEntries();
