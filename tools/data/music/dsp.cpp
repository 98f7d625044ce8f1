// Oscillators, filter, envelopes and noise for the soundtrack's instruments.
#include "tools/data/music/dsp.h"
#include "tools/data/music/math.h"

#include "tools/data/music/mix.h"

#include <algorithm>
#include <cassert>
#include <cmath>

double NoteFrequency(double note) {
    // Note 69 gives 440 Hz, and each 12 notes double it, so note 81 gives 880 Hz and note 57 gives
    // 220 Hz.
    return 440.0 * PortableExp2((note - 69.0) / 12.0);
}

// The band-limited step's correction near a jump at phase 0: t is the phase,
// dt the phase step of one sample.
static double PolyBlep(double t, double dt) {
    // Just after the wrap the correction runs from -1 at t = 0 up to 0 at t = dt.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    // Just before the wrap it runs from 0 up to 1 at t = 1; together the two halves smooth the
    // saw's fall from +1 to -1.
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Moves the phase on by one sample; returns the phase step.
static double AdvancePhase(Oscillator& oscillator, double hz) {
    double step = hz / MusicRate;
    oscillator.phase += step;
    // The floor keeps the phase in 0…1 even when one step exceeds a whole cycle or hz is negative.
    oscillator.phase -= std::floor(oscillator.phase);
    return step;
}

float NextSaw(Oscillator& oscillator, double hz) {
    double step = AdvancePhase(oscillator, hz);
    double t = oscillator.phase;
    return static_cast<float>(2.0 * t - 1.0 - PolyBlep(t, step));
}

float NextSquare(Oscillator& oscillator, double hz) {
    double step = AdvancePhase(oscillator, hz);
    double t = oscillator.phase;
    double value = t < 0.5 ? 1.0 : -1.0;
    // Shifting by half a cycle lets PolyBlep treat the falling edge at 0.5 as a jump at 0; it is
    // subtracted because that edge goes down.
    double shifted = t + 0.5;
    shifted -= std::floor(shifted);
    value += PolyBlep(t, step) - PolyBlep(shifted, step);
    return static_cast<float>(value);
}

float NextSine(Oscillator& oscillator, double hz) {
    AdvancePhase(oscillator, hz);
    return static_cast<float>(PortableSin(2.0 * Pi * oscillator.phase));
}

void SetFilter(Filter& filter, double cutoffHz, float resonance) {
    // The clamp keeps the tan argument below 0.45π, so g stays finite and positive.
    double cutoff = std::clamp(cutoffHz, 10.0, 0.45 * MusicRate);
    double g = PortableTan(Pi * cutoff / MusicRate);
    // Resonance 0 gives damping k = 2 and resonance 1 gives k = 0.1, the sharpest peak this
    // allows.
    double k = 2.0 - 1.9 * std::clamp(resonance, 0.0f, 1.0f);
    double a1 = 1.0 / (1.0 + g * (g + k));
    filter.a1 = static_cast<float>(a1);
    filter.a2 = static_cast<float>(g * a1);
    filter.a3 = static_cast<float>(g * g * a1);
    filter.k = static_cast<float>(k);
}

FilterOutput RunFilter(Filter& filter, float input) {
    float v3 = input - filter.state2;
    float v1 = filter.a1 * filter.state1 + filter.a2 * v3;
    float v2 = filter.state2 + filter.a2 * filter.state1 + filter.a3 * v3;
    filter.state1 = 2.0f * v1 - filter.state1;
    filter.state2 = 2.0f * v2 - filter.state2;
    // v2 is the low-pass output, v1 the band-pass and input − k·v1 − v2 the high-pass.
    return {v2, v1, input - filter.k * v1 - v2};
}

// The level of a note still held t seconds after its start.
static double HeldLevel(const Envelope& envelope, double t) {
    if (t < envelope.attack) {
        double x = t / envelope.attack;
        // The attack rises along a smoothstep, flat at both ends, from 0 to 1.
        return x * x * (3.0 - 2.0 * x);
    }
    // A decay of 0 makes x huge, so the level drops straight to sustain once the attack ends.
    double x = envelope.decay > 0.0f ? (t - envelope.attack) / envelope.decay : 1e9;
    return envelope.sustain + (1.0 - envelope.sustain) * PortableExp(-x);
}

float EnvelopeLevel(const Envelope& envelope, double t, double gate) {
    assert(envelope.attack > 0.0f && envelope.release > 0.0f);
    if (t < 0.0) {
        return 0.0f;
    }
    if (t < gate) {
        return static_cast<float>(HeldLevel(envelope, t));
    }
    // The release falls quadratically from the level held at the gate; with a 0.2 s release, 0.1 s
    // after the gate the level is a quarter of that value.
    double x = (t - gate) / envelope.release;
    if (x >= 1.0) {
        return 0.0f;
    }
    return static_cast<float>(HeldLevel(envelope, gate) * (1.0 - x) * (1.0 - x));
}

float NextNoise(Noise& noise) {
    assert(noise.state != 0);
    uint32_t x = noise.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    noise.state = x;
    // Dividing by 2³¹ and subtracting 1 maps the 32-bit state onto -1 up to just under 1.
    return static_cast<float>(static_cast<double>(x) / 2147483648.0 - 1.0);
}
