#pragma once
// 16-bit PCM rate and channel conversion by linear interpolation, and the element
// that runs it. The input position left past the end of one buffer carries into the
// next, so buffer boundaries leave no trace in the output.
//
// The element has no settings: the rates and channel counts come from the caps (the
// output offered first is the input's own). What it converts is readable:
//   input-rate, input-channels, output-rate, output-channels  int, read-only
#include <glib-object.h>

#include <cstddef>
#include <cstdint>

constexpr const char* kResamplerFactory = "orvresampler";

class TLinearResampler {
public:
    // Rates > 0, channels 1 or 2; false (nothing changed) otherwise. Resets the position.
    bool Configure(int inRate, int inChannels, int outRate, int outChannels);
    void Reset();

    // Converts inFrames interleaved input frames into at most outCapacity output
    // frames; returns the frames written.
    size_t Process(const int16_t* in, size_t inFrames, int16_t* out, size_t outCapacity);
    // Output frames that inFrames input frames can produce at most.
    size_t MaxOutputFrames(size_t inFrames) const;

    int InRate() const { return m_inRate; }
    int OutRate() const { return m_outRate; }
    int InChannels() const { return m_inCh; }
    int OutChannels() const { return m_outCh; }

private:
    int m_inRate = 44100, m_inCh = 2, m_outRate = 44100, m_outCh = 2;
    int64_t m_pos = 0;      // input frame, relative to the current buffer; -1 = saved frame
    int64_t m_fracNum = 0;  // running fraction, in units of 1 / outRate
    int16_t m_saved[2] = {0, 0};
    bool m_haveSaved = false;
};

GType t_resampler_get_type();
