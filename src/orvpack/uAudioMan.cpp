/*
 * Runs the audio side of the player: it keeps the volume on a 0..10000 scale and a mute flag,
 * pushes the audible level to its TAudioRenderer, and tells the bound controls and callbacks after
 * each change. The action table ties mute, the volume steps, the valued volume and the decoder
 * cycle to these methods, and mute and volume are applied when preferences load. WndProc takes the
 * WM_ORV_AUDIOFORMAT messages that carry a TAudioData record and passes either the description
 * text or the whole record to the matching callback. Decoder choice is handed to TDecoderMan,
 * whose user links are stored under an "AudioDecoders" preference key.
 */
#include "uAudioMan.h"

#include "actions/uActionTable.h"
#include "actions/uImageList.h"
#include "actions/uPreferences.h"
#include "platform/uMessageIds.h"

#include <algorithm>

TAudioMan::TAudioMan(QObject* owner, GstElement* output) : TOrvActionComponent(owner)
{
    ActionTable().AttachTo(*this);
    // Its elements are made when a file first needs them.
    m_renderer = std::make_unique<TAudioRenderer>(QStringLiteral("Orv Audio Renderer"), output);
    SetImages(SharedImageList(TSharedImages::OrvPack));
    InitFilterRecs();
    m_decoders = std::make_unique<TDecoderMan>();
    // The user links passed here are the ones LoadDecoderPreferences and SaveDecoderPreferences
    // read and write.
    m_decoders->SetLinks(&DefaultAudioLinks(), &UserAudioLinks(), NoAudioDecoderRec());
    // The renderer's constructor set 10000, so this pushes the starting 5000 (-752 hundredths of a
    // dB) to it and announces it, putting the controls in step from the start.
    ApplyVolume();
}

TAudioMan::~TAudioMan() = default;

const TActionTable<TAudioMan>& TAudioMan::ActionTable()
{
    using M = TAudioMan;
    // Built once and shared by every instance. The mute row has two captions, hints and images,
    // one per state. The volume row's HookBeforeSave copies m_volume into the saved value, so a
    // level set by calling SetVolume directly, which never touches iaVolume, is still the one
    // stored.
    static const TActionTable<M> table = {
        TActionRow{ORV_ACTION(M, caMute), .ScriptName = "Mute", .Caption = {"Remettre le son", "Couper le Son"},
                   .Hint = {"Cliquez pour remettre le Son", "Cliquez pour couper le Son"}, .ShortCut = "Ctrl+M",
                   .ImageIndex = {10, 16}, .ApplyWhenLoad = true, .DefaultValue = false,
                   .HookTrueApply = [](M& m) { m.SetMuted(true); },
                   .HookFalseApply = [](M& m) { m.SetMuted(false); }},
        TActionRow{ORV_ACTION(M, naNextDecoderAudio), .ScriptName = "NextDecoderAudio",
                   .Caption = "Décodeur Audio suivant", .Hint = "Cliquez pour passer au décodeur Audio suivant",
                   .ShortCut = "Ctrl+F9", .HookApply = &M::NextDecoder},
        TActionRow{ORV_ACTION(M, naIncVolume), .ScriptName = "IncVolume", .Caption = "Augmenter le Volume",
                   .Hint = "Cliquez pour Augmenter le Volume de 1000/10000", .ShortCut = "Num +",
                   .HookApply = [](M& m) { m.StepVolume(kVolumeStep); }},
        TActionRow{ORV_ACTION(M, naDecVolume), .ScriptName = "DecVolume", .Caption = "Diminuer le Volume",
                   .Hint = "Cliquez pour Diminuer le Volume de 1000/10000", .ShortCut = "Num -",
                   .HookApply = [](M& m) { m.StepVolume(-kVolumeStep); }},
        TActionRow{ORV_ACTION(M, iaVolume), .ScriptName = "Volume", .Caption = "Volume", .ApplyWhenLoad = true,
                   .DefaultValue = 5000, .HookApply = [](M& m, const int32_t& v) { m.SetVolume(v); },
                   .HookBeforeSave = [](M& m, int32_t& v) { v = m.m_volume; return true; }},
    };
    return table;
}

void TAudioMan::SetVolume(int v)
{
    // Out-of-range input is clamped rather than refused: 10500 is stored as 10000, and -300 is
    // stored as 0.
    m_volume = std::clamp(v, 0, kVolumeMax);
    ApplyVolume();
}

void TAudioMan::SetMuted(bool muted)
{
    m_muted = muted;
    ApplyVolume();
}

int TAudioMan::RendererVolume() const
{
    // While muted the scale's 0 is converted, giving -10000, but m_volume keeps the level for
    // unmuting; at 5000 unmuted the result is -752.
    return VolumeToHundredthsDb(m_muted ? 0 : m_volume);
}

void TAudioMan::ApplyVolume()
{
    // The renderer gets 0 while muted so that no sound comes out, yet the signal and callback get
    // the kept volume, so a slider does not jump to zero on mute.
    if (m_renderer)
        m_renderer->SetVolume(m_muted ? 0 : m_volume);
    emit VolumeShown(m_volume, m_muted);
    if (OnVolume)
        OnVolume(m_volume);
}

void TAudioMan::StepVolume(int delta)
{
    // SetVolume clamps first, so iaVolume receives the clamped value: a step up from 9500 ends at
    // 10000, not at 10500.
    SetVolume(m_volume + delta);
    // Through the valued action, so a macro being recorded gets the new volume.
    if (iaVolume)
        iaVolume->SetValue(m_volume);
}

void TAudioMan::NextDecoder()
{
    m_decoders->NextDecoder();
    if (!OnNotifyAudioDecoder)
        return;
    // After switching, the callback gets the name of the decoder now current, or an empty string
    // when there is none.
    const TFilterRec* current = m_decoders->Current();
    OnNotifyAudioDecoder(current ? current->Name : QString());
}

void TAudioMan::SetGraph(TGrapheMan* graph)
{
    // Renderer() is what builds the sink bin when it is first needed (Gain and VolumeElement call
    // it before reading the volume element); when it gives no element, the audio chain could not
    // be made, so the error status is shown and no graph is set.
    if (!m_renderer || !m_renderer->Renderer()) {
        ShowStatus(asErrorAudio);
        return;
    }
    m_renderer->SetGraph(graph);
}

void TAudioMan::ShowStatus(TAudioStatus status)
{
    // Every status goes both to the signal for the bound controls and to the optional callback.
    emit StatusShown(status);
    if (OnStatus)
        OnStatus(status);
}

bool TAudioMan::LoadDecoderPreferences(TOrvalisPreferences* prefs)
{
    if (!prefs)
        return false;
    // The manager's own action values load first, then the user links from the subkey; a failure
    // in either makes the result false, but a missing subkey leaves it unchanged.
    bool ok = LoadFromPrefs(prefs);
    if (prefs->OpenKey(QStringLiteral("AudioDecoders"))) {
        ok &= UserAudioLinks().LoadFromPrefs(prefs);
        prefs->CloseKey();
    }
    return ok;
}

bool TAudioMan::SaveDecoderPreferences(TOrvalisPreferences* prefs)
{
    if (!prefs)
        return false;
    // Mirrors the load: action values, then the user links under the same subkey, with the same
    // rule for the result.
    bool ok = SaveToPrefs(prefs);
    if (prefs->OpenKey(QStringLiteral("AudioDecoders"))) {
        ok &= UserAudioLinks().SaveToPrefs(prefs);
        prefs->CloseKey();
    }
    return ok;
}

void TAudioMan::WndProc(TMessage& message)
{
    // Any other message goes to the base component untouched.
    if (message.Msg != WM_ORV_AUDIOFORMAT) {
        TOrvActionComponent::WndProc(message);
        return;
    }
    const TAudioData* record = message.RecordAs<TAudioData>();
    // A message that carries no TAudioData record is dropped without a callback.
    if (!record)
        return;
    const TAudioData data = *record;
    // The notifier posts each description twice with the same record; the kAudioFormatFirst copy
    // feeds the text callback and the kAudioFormatSecond copy the record callback, and any other
    // WParam is ignored.
    if (message.WParam == kAudioFormatFirst) {
        if (OnNotifyAudioFormat)
            OnNotifyAudioFormat(data.Description);
    } else if (message.WParam == kAudioFormatSecond) {
        if (OnNotifyAudioData)
            OnNotifyAudioData(data);
    }
}
