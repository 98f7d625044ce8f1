// Tonal instruments of the soundtrack, built from the blocks in music_dsp.
#include "tools/data/music/synth.h"
#include "tools/data/music/math.h"

#include <algorithm>
#include <cassert>
#include <cmath>

// Coefficients of moving filters are refreshed this often (samples): tan()
// per sample would cost more than the sound gains.
static constexpr int FilterUpdate = 16;

// A seed for the random start phases of one voice of one note, never 0.
static uint32_t VoiceSeed(double note, int voice) {
    // Rounding note × 100 keeps notes a hundredth of a semitone apart on different seeds; e.g.
    // note 60 becomes 6000 before the multiply, which wraps modulo 2^32.
    uint32_t seed = static_cast<uint32_t>(std::lround(note * 100.0)) * 2654435761u;
    // The +1 lets voice 0 still change the seed. Each renderer uses its own voice indices (pad
    // 0–4, pluck 7, lead 11 and up), so their phases differ for the same note.
    seed ^= static_cast<uint32_t>(voice + 1) * 40503u;
    return seed == 0 ? 1u : seed;
}

static double RandomPhase(Noise& noise) {
    // Shifts and halves the noise value, so a value in -1…1 becomes a phase in 0…1.
    return 0.5 * (NextNoise(noise) + 1.0f);
}

StereoTrack RenderPad(const std::vector<int>& notes, double gate, float cutoffHz) {
    assert(!notes.empty());
    constexpr int Voices = 5;
    constexpr float DetuneCents = 16.0f;
    const Envelope amplitude = {0.35f, 1.6f, 0.7f, 0.9f};
    // The frames cover the gate plus the release tail, so the envelope reaches its end inside the
    // track.
    size_t frames = SecondsToFrames(gate + amplitude.release);
    StereoTrack sound = NewStereoTrack(frames);

    struct PadVoice {
        Oscillator oscillator;
        double hz;
        float left, right;
    };
    std::vector<PadVoice> voices;
    for (size_t n = 0; n < notes.size(); ++n) {
        for (int v = 0; v < Voices; ++v) {
            Noise noise = {VoiceSeed(notes[n], v)};
            // For v = 0…4 this gives -1, -0.5, 0, 0.5, 1.
            float spread = (static_cast<float>(v) - 2.0f) / 2.0f; // -1 … 1
            // Cents: the even spread, plus a seeded wobble of twice the noise value. The same note
            // therefore always renders the same; e.g. v = 4 sits about 16 cents sharp.
            double detune = spread * DetuneCents + 2.0 * NextNoise(noise);
            // Alternate notes mirror the spread so that no side gets all the highs.
            float pan = 0.85f * spread * (n % 2 == 0 ? 1.0f : -1.0f);
            PadVoice voice;
            voice.oscillator.phase = RandomPhase(noise);
            voice.hz = NoteFrequency(notes[n] + detune / 100.0);
            // Equal-power pan: left² + right² = 1. Pan 0 gives 0.707 on each side; pan 0.85 gives
            // left ≈ 0.27 and right ≈ 0.96.
            voice.left = std::sqrt(0.5f * (1.0f - pan));
            voice.right = std::sqrt(0.5f * (1.0f + pan));
            voices.push_back(voice);
        }
    }
    // Uncorrelated voices add in power, so the level divides by √count; e.g. two notes make 10
    // voices and a scale of 0.9 / 3.16 ≈ 0.285.
    float scale = 0.9f / std::sqrt(static_cast<float>(voices.size()));
    Filter filterLeft, filterRight;
    for (size_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / MusicRate;
        if (i % FilterUpdate == 0) {
            // The filter breathes slowly, opposite ways on the two sides.
            double breath = 0.2 * PortableSin(2.0 * Pi * 0.23 * t);
            // With a 0.23 Hz breath of ±20 %, a 1000 Hz cutoff swings between 800 and 1200 Hz on
            // the left while the right goes the other way.
            SetFilter(filterLeft, cutoffHz * (1.0 + breath), 0.15f);
            SetFilter(filterRight, cutoffHz * (1.0 - breath), 0.15f);
        }
        float left = 0.0f, right = 0.0f;
        for (PadVoice& voice : voices) {
            float value = NextSaw(voice.oscillator, voice.hz);
            left += voice.left * value;
            right += voice.right * value;
        }
        float level = scale * EnvelopeLevel(amplitude, t, gate);
        sound.left[i] = level * RunFilter(filterLeft, left).low;
        sound.right[i] = level * RunFilter(filterRight, right).low;
    }
    return sound;
}

StereoTrack RenderPluck(double note, float cutoffHz, float decaySeconds) {
    const Envelope amplitude = {0.002f, decaySeconds, 0.0f, 0.05f};
    // Sustain is 0, so the note has died well before the gate ends. Decay 0.4 s gives a gate of
    // 1.2 s plus 0.05 s of release.
    double gate = 3.0 * decaySeconds;
    size_t frames = SecondsToFrames(gate + amplitude.release);
    StereoTrack sound = NewStereoTrack(frames);
    Noise noise = {VoiceSeed(note, 7)};
    Oscillator saw{RandomPhase(noise)}, square{RandomPhase(noise)};
    // The square sits 0.08 semitone above the saw, so the two beat slowly against each other.
    double sawHz = NoteFrequency(note), squareHz = NoteFrequency(note + 0.08);
    Filter filter;
    for (size_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / MusicRate;
        if (i % FilterUpdate == 0) {
            // The cutoff falls from 180 + cutoffHz toward 180 Hz with a time constant of 0.45 ×
            // decay. E.g. decay 0.4 and cutoffHz 2000 give about 180 + 2000·e⁻¹ ≈ 916 Hz at t =
            // 0.18 s.
            SetFilter(filter, 180.0 + cutoffHz * PortableExp(-t / (0.45 * decaySeconds)), 0.35f);
        }
        float value = 0.6f * NextSaw(saw, sawHz) + 0.4f * NextSquare(square, squareHz);
        float out = 1.3f * EnvelopeLevel(amplitude, t, gate) * RunFilter(filter, value).low;
        sound.left[i] = out;
        sound.right[i] = out;
    }
    return sound;
}

StereoTrack RenderBass(double note, double gate, float cutoffHz) {
    const Envelope amplitude = {0.004f, 0.3f, 0.8f, 0.05f};
    size_t frames = SecondsToFrames(gate + amplitude.release);
    StereoTrack sound = NewStereoTrack(frames);
    Oscillator sine, saw;
    double hz = NoteFrequency(note);
    Filter filter;
    // tanh(1.6) ≈ 0.92, so norm ≈ 1.085 and a mixed sum of 1 comes out of the saturation as
    // exactly 1.
    const float drive = 1.6f, norm = 1.0f / PortableTanh(1.6f);
    for (size_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / MusicRate;
        if (i % FilterUpdate == 0) {
            // The saw's cutoff drops fast: with cutoffHz 1000 it is 90 + 368 ≈ 458 Hz at t = 0.12
            // s and nears 90 Hz after half a second.
            SetFilter(filter, 90.0 + cutoffHz * PortableExp(-t / 0.12), 0.3f);
        }
        float body = NextSine(sine, hz);
        float edge = RunFilter(filter, NextSaw(saw, hz)).low;
        // A sine body plus the filtered saw edge, driven into tanh: large sums are softly clipped
        // while small ones stay nearly linear.
        float value = norm * PortableTanh(drive * (0.75f * body + 0.45f * edge));
        float out = 0.6f * EnvelopeLevel(amplitude, t, gate) * value;
        sound.left[i] = out;
        sound.right[i] = out;
    }
    return sound;
}

StereoTrack RenderLead(double note, double gate, const LeadSound& sound) {
    assert(sound.voices >= 1 && sound.voices <= 9);
    size_t frames = SecondsToFrames(gate + sound.amplitude.release);
    StereoTrack out = NewStereoTrack(frames);
    struct LeadVoice {
        Oscillator oscillator;
        double hz;
        float left, right;
    };
    std::vector<LeadVoice> voices(static_cast<size_t>(sound.voices));
    for (int v = 0; v < sound.voices; ++v) {
        Noise noise = {VoiceSeed(note, v + 11)};
        // Spreads the voices evenly over -1…1; e.g. 3 voices give -1, 0, 1. A single voice is set
        // to 0 so there is no division by zero.
        float spread = sound.voices == 1 ? 0.0f : 2.0f * v / (sound.voices - 1.0f) - 1.0f;
        // Odd voices flip sign, so sides interleave. With 5 voices and width w the pans are -w,
        // +0.5w, 0, -0.5w, +w.
        float pan = sound.width * spread * (v % 2 == 0 ? 1.0f : -1.0f);
        LeadVoice& voice = voices[static_cast<size_t>(v)];
        voice.oscillator.phase = RandomPhase(noise);
        voice.hz = NoteFrequency(note + spread * sound.detuneCents / 100.0);
        voice.left = std::sqrt(0.5f * (1.0f - pan));
        voice.right = std::sqrt(0.5f * (1.0f + pan));
    }
    Oscillator square;
    // The square doubles the note an octave below.
    double squareHz = NoteFrequency(note - 12.0);
    // E.g. 4 voices give 1.4 / 2 = 0.7.
    float scale = 1.4f / std::sqrt(static_cast<float>(sound.voices));
    Filter filterLeft, filterRight;
    for (size_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / MusicRate;
        if (i % FilterUpdate == 0) {
            // The cutoff starts at cutoffHz + sweepHz and decays toward cutoffHz with time
            // constant sweepSeconds.
            double cutoff = sound.cutoffHz + sound.sweepHz * PortableExp(-t / sound.sweepSeconds);
            SetFilter(filterLeft, cutoff, sound.resonance);
            SetFilter(filterRight, cutoff, sound.resonance);
        }
        // Vibrato fades in from 0.25 s to 0.6 s into the note, at 5.5 Hz.
        double depth = sound.vibratoCents * std::clamp((t - 0.25) / 0.35, 0.0, 1.0);
        // Cents become a frequency factor: a 20-cent peak gives 2^(20/1200) ≈ 1.0116. The same
        // bend is applied to every saw and to the square, so they stay in tune together.
        double bend = PortableExp2(depth * PortableSin(2.0 * Pi * 5.5 * t) / 1200.0);
        float left = 0.0f, right = 0.0f;
        for (LeadVoice& voice : voices) {
            float value = NextSaw(voice.oscillator, voice.hz * bend);
            left += voice.left * value;
            right += voice.right * value;
        }
        // Only the saws are scaled by voice count, so squareLevel sets the square's level whatever
        // the number of voices.
        left *= scale;
        right *= scale;
        // At level 0 the square oscillator is not advanced at all.
        if (sound.squareLevel > 0.0f) {
            float body = sound.squareLevel * 0.9f * NextSquare(square, squareHz * bend);
            left += body;
            right += body;
        }
        float level = EnvelopeLevel(sound.amplitude, t, gate);
        out.left[i] = level * RunFilter(filterLeft, left).low;
        out.right[i] = level * RunFilter(filterRight, right).low;
    }
    return out;
}
