#pragma once
// The audio manager: the audio output added to each graph, the volume on a 0..10000
// scale with mute, the audio status, the audio format reports and the audio decoder
// preferences. The controls that show them are bound by TAudioView (orvview).
#include "actions/uScriptAction.h"
#include "actions/uWndComponent.h"
#include "uAudioData.h"
#include "uAudioRenderer.h"
#include "uDecoders.h"

#include <functional>
#include <memory>

template <class C>
class TActionTable;
class TGrapheMan;

enum TAudioStatus { asNoAudio, asErrorAudio, asBadAudio, asMuted, asAudioOn };

using TNotifyStringEvent = std::function<void(const QString& notifystring)>;
using TNotifyAudioDataEvent = std::function<void(const TAudioData& fData)>;
using TAudioStatusEvent = std::function<void(TAudioStatus status)>;
using TVolumeEvent = std::function<void(int vol)>;

class TAudioMan : public TOrvActionComponent {
    Q_OBJECT
public:
    // output: the element the audio chain ends in (tests give a fake sink); null
    // takes the system's audio output.
    explicit TAudioMan(QObject* owner = nullptr, GstElement* output = nullptr);
    ~TAudioMan() override;

    TCheckAction* caMute = nullptr;
    TNopeAction* naNextDecoderAudio = nullptr;
    TNopeAction* naIncVolume = nullptr;
    TNopeAction* naDecVolume = nullptr;
    TIntegerAction* iaVolume = nullptr;

    static constexpr int kVolumeMax = 10000;
    static constexpr int kVolumeStep = 1000;

    int Volume() const { return m_volume; }
    bool Muted() const { return m_muted; }
    void SetVolume(int v);
    void SetMuted(bool muted);
    // Hundredths of a decibel given to the output: -10000 while muted.
    int RendererVolume() const;

    TAudioRenderer* Renderer() const { return m_renderer.get(); }
    void SetGraph(TGrapheMan* graph);
    TDecoderMan* DecoderMan() const { return m_decoders.get(); }

    void ShowStatus(TAudioStatus status);

    bool LoadDecoderPreferences(TOrvalisPreferences* prefs);
    bool SaveDecoderPreferences(TOrvalisPreferences* prefs);

    TNotifyStringEvent OnNotifyAudioFormat;
    TNotifyAudioDataEvent OnNotifyAudioData;
    TNotifyStringEvent OnNotifyAudioDecoder;
    TAudioStatusEvent OnStatus;
    TVolumeEvent OnVolume;

    void WndProc(TMessage& message) override;

signals:
    // What the bound controls show: the volume (kept while muted) and the mute state,
    // after every change of either; and each status shown.
    void VolumeShown(int volume, bool muted);
    void StatusShown(TAudioStatus status);

private:
    static const TActionTable<TAudioMan>& ActionTable();
    void ApplyVolume();
    void StepVolume(int delta);
    void NextDecoder();

    std::unique_ptr<TAudioRenderer> m_renderer;
    std::unique_ptr<TDecoderMan> m_decoders;
    int m_volume = 5000;
    bool m_muted = false;
};
