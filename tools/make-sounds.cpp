// Writes the four system sounds as 16-bit mono 44.1 kHz WAV files into the
// folder given as the only argument: sound-12.wav (a window is created: a soft
// pop), sound-8.wav (a landing: a short thud), sound-7.wav (a topple: a
// descending slide) and sound-15.wav (a window leaves the screens: a whoosh).
//
// Everything is computed from fixed formulas; the noise of the whoosh comes
// from a fixed-seed generator, so every run writes the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int sampleRate = 44100;
// Peak level: these play on every landing, so they stay well below full scale.
constexpr double peak = 0.32;
constexpr double twoPi = 2 * std::numbers::pi;

using Samples = std::vector<double>;

// A sound of `seconds` whose sample at time t is `f(t)`; the phase of
// pitch-sliding oscillators is accumulated by the callers.
Samples render(double seconds, const std::function<double(double)>& f)
{
    Samples out(std::size_t(seconds * sampleRate));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = f(double(i) / sampleRate);
    return out;
}

// Short raised-cosine fades at both ends so no sound starts or stops with a click.
void fadeEdges(Samples& s, double seconds = 0.004)
{
    const std::size_t n = std::min(s.size() / 2, std::size_t(seconds * sampleRate));
    for (std::size_t i = 0; i < n; ++i) {
        const double g = 0.5 - 0.5 * std::cos(std::numbers::pi * double(i) / double(n));
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
}

void normalise(Samples& s)
{
    double m = 0;
    for (double v : s)
        m = std::max(m, std::abs(v));
    if (m > 0)
        for (double& v : s)
            v *= peak / m;
}

// Attack, then an exponential decay with time constant `tau`.
double envelope(double t, double attack, double tau)
{
    if (t < attack)
        return t / attack;
    return std::exp(-(t - attack) / tau);
}

Samples pop()
{
    double phase = 0;
    return render(0.12, [&](double t) {
        // The pitch leaps up quickly, like a bubble breaking the surface.
        const double freq = 420 + 520 * (1 - std::exp(-t / 0.015));
        phase += twoPi * freq / sampleRate;
        const double body = std::sin(phase) + 0.25 * std::sin(2 * phase);
        return body * envelope(t, 0.003, 0.028);
    });
}

Samples thud()
{
    double phase = 0;
    return render(0.09, [&](double t) {
        const double freq = 150 - 60 * std::min(1.0, t / 0.05);
        phase += twoPi * freq / sampleRate;
        const double low = std::sin(phase) * envelope(t, 0.002, 0.022);
        // A faint tick on top so the landing is heard on small speakers too.
        const double tick = 0.35 * std::sin(twoPi * 1900 * t) * envelope(t, 0.0005, 0.003);
        return low + tick;
    });
}

Samples slide()
{
    double phase = 0;
    const double length = 0.26;
    return render(length, [&](double t) {
        const double u = t / length;
        const double freq = 880 * std::pow(300.0 / 880.0, u);
        phase += twoPi * freq / sampleRate;
        // Two soft partials: round, not buzzy.
        const double tone = std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase);
        const double env = std::min(1.0, t / 0.01) * (1 - u) * (1 - u * 0.3);
        return tone * env;
    });
}

// Deterministic white noise in [-1, 1].
class Noise {
public:
    double next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(m_state >> 11) / double(1ULL << 52) - 1.0;
    }

private:
    std::uint64_t m_state = 0x5a0b5a0b5a0b5a0bULL;
};

Samples whoosh()
{
    Noise noise;
    const double length = 0.28;
    // A two-pole resonant band-pass whose centre sweeps up and back down.
    double y1 = 0, y2 = 0;
    return render(length, [&](double t) {
        const double u = t / length;
        const double centre = 500 + 1700 * std::sin(std::numbers::pi * u);
        const double r = 0.985;
        const double theta = twoPi * centre / sampleRate;
        const double x = noise.next();
        const double y = (1 - r) * x + 2 * r * std::cos(theta) * y1 - r * r * y2;
        y2 = y1;
        y1 = y;
        const double swell = std::pow(std::sin(std::numbers::pi * u), 1.5);
        return y * swell;
    });
}

void put16(std::ofstream& f, std::uint16_t v)
{
    const char b[2] = {char(v & 0xff), char(v >> 8)};
    f.write(b, 2);
}

void put32(std::ofstream& f, std::uint32_t v)
{
    put16(f, std::uint16_t(v & 0xffff));
    put16(f, std::uint16_t(v >> 16));
}

bool writeWav(const std::filesystem::path& path, Samples s)
{
    fadeEdges(s);
    normalise(s);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f)
        return false;
    const std::uint32_t dataBytes = std::uint32_t(s.size() * 2);
    f.write("RIFF", 4);
    put32(f, 36 + dataBytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);             // format chunk size
    put16(f, 1);              // PCM
    put16(f, 1);              // mono
    put32(f, sampleRate);
    put32(f, sampleRate * 2); // bytes per second
    put16(f, 2);              // bytes per frame
    put16(f, 16);             // bits per sample
    f.write("data", 4);
    put32(f, dataBytes);
    for (double v : s)
        put16(f, std::uint16_t(std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767))));
    return bool(f);
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::pair<const char*, Samples> sounds[] = {
        {"sound-12.wav", pop()},
        {"sound-8.wav", thud()},
        {"sound-7.wav", slide()},
        {"sound-15.wav", whoosh()},
    };
    for (const auto& [name, samples] : sounds) {
        if (!writeWav(dir / name, samples)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], (dir / name).c_str());
            return 1;
        }
    }
    return 0;
}
