#pragma once
// The audio output: audioconvert ! audioresample ! volume ! output, as one sink bin the
// graph joins like any renderer. The volume is set in hundredths of a decibel on the
// 0..10000 scale of the audio manager.
#include "uGrapheMan.h"
#include "uMediaRenderer.h"

#include <atomic>

// The 0..10000 scale to hundredths of a decibel: round(ln(v + 1) * 1085.73) - 10000,
// v clamped first; 0 gives -10000, 10000 gives 0.
int VolumeToHundredthsDb(int v);
// Hundredths of a decibel to the volume element's linear gain; -10000 and below is
// silence (0), as the scale's bottom means.
double HundredthsDbToGain(int hundredthsDb);

class TAudioRenderer : public TMediaRenderer {
public:
    // output: the element the chain ends in (tests give a fake sink); null takes the
    // system's audio output (autoaudiosink).
    explicit TAudioRenderer(const QString& rendererName, GstElement* output = nullptr);
    ~TAudioRenderer() override;

    // The volume on the 0..10000 scale (clamped), applied to the volume element.
    void SetVolume(int v);
    int VolumeDb() const { return m_db.load(); }  // hundredths of a decibel
    double Gain() const;
    GstElement* VolumeElement() const
    {
        Renderer();
        return m_volume;
    }
    // Buffers that reached the output since the renderer was last attached.
    int FramesDrawn() const override { return m_buffers.load(); }
    void SetGraph(TGrapheMan* graph) override;

protected:
    void MakeSink() override;

private:
    static GstPadProbeReturn CountBuffer(GstPad*, GstPadProbeInfo* info, gpointer self);
    static void OnOutputChild(GstBin*, GstElement* child, gpointer);

    GstElement* m_volume = nullptr;  // owned by the bin
    TElementRef m_output;            // until the bin takes it
    gulong m_probe = 0;
    std::atomic<int> m_db{0};
    std::atomic<int> m_buffers{0};
};
