/*
 * Builds the game's sounds as sample arrays and keeps a set of output channels in step with the
 * engine's audio sources. MixerOut::Open runs Synthesize once per clip and stores the results as
 * mixer chunks. SoundBridge::Update then compares the engine with its own voice table: sources
 * first, then the list of played sounds for one-shots, then the knock for a wrong move. A channel
 * has one holder at a time, and each start goes through claim to keep it so.
 */
#include "app/sdl/Sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "scenes/GameView.h"

namespace app {

namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// A tiny repeatable noise source: the same clip sounds the same on every start.
struct Noise {
    // The seed must not be zero, since xorshift would then give zero for ever.
    std::uint32_t s = 0x9e3779b9u;
    float Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s & 0xffff) / 32767.5f - 1.0f;
    }
};

float Square(float phase) { return std::fmod(phase, 1.0f) < 0.5f ? 1.0f : -1.0f; }
float Triangle(float phase) {
    float p = std::fmod(phase, 1.0f);
    return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
}

// Attack then exponential decay, t and lengths in seconds.
float Env(float t, float attack, float decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    // At t = attack the exponent is 0, so the decay takes over at exactly 1 with no step; one
    // decay length later the level is about 0.37.
    return std::exp(-(t - attack) / decay);
}

struct Synth {
    int rate;
    std::vector<float> out;
    explicit Synth(int r, float seconds) : rate(r), out(static_cast<std::size_t>(seconds * static_cast<float>(r)), 0.0f) {}
    float T(std::size_t i) const { return static_cast<float>(i) / static_cast<float>(rate); }

    // A note from `start` for `len` seconds; `wave` 0 sine, 1 square, 2 triangle.
    void Note(float start, float len, float freq, float gain, int wave, float attack = 0.005f, float decay = 0.1f, float glideTo = 0.0f) {
        std::size_t i0 = static_cast<std::size_t>(std::max(0.0f, start) * static_cast<float>(rate));
        std::size_t n = static_cast<std::size_t>(len * static_cast<float>(rate));
        float phase = 0.0f;
        for (std::size_t k = 0; k < n && i0 + k < out.size(); ++k) {
            float t = static_cast<float>(k) / static_cast<float>(rate);
            float f = glideTo > 0 ? freq + (glideTo - freq) * (t / len) : freq;
            // Phase is summed step by step rather than taken as f * t, so a glide bends the pitch
            // without jumps. Gliding from 110 to 55, f is 82.5 halfway.
            phase += f / static_cast<float>(rate);
            float v = wave == 0 ? std::sin(kTau * phase) : wave == 1 ? Square(phase) : Triangle(phase);
            // A short release so no note ends in a click.
            float release = std::min(1.0f, (len - t) / 0.01f);
            out[i0 + k] += v * gain * Env(t, attack, decay) * release;
        }
    }
    void NoiseBurst(float start, float len, float gain, float decay, float smooth) {
        Noise nz;
        std::size_t i0 = static_cast<std::size_t>(start * static_cast<float>(rate));
        std::size_t n = static_cast<std::size_t>(len * static_cast<float>(rate));
        float lp = 0.0f;
        for (std::size_t k = 0; k < n && i0 + k < out.size(); ++k) {
            float t = static_cast<float>(k) / static_cast<float>(rate);
            // A one-pole low-pass: lp moves by the fraction smooth towards each new sample, so 1
            // would pass the noise unchanged and 0.05 leaves mostly low rumble.
            lp += (nz.Next() - lp) * smooth;
            out[i0 + k] += lp * gain * Env(t, 0.002f, decay) * std::min(1.0f, (len - t) / 0.01f);
        }
    }
    std::vector<float> Done() {
        // Overlapping notes can sum past 1; the clamp keeps the range that Open relies on when it
        // scales to 16 bits. The buffer is moved out, so a Synth is spent afterwards.
        for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
        return std::move(out);
    }
};

float Midi(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

}  // namespace

// Compares the whole name, case included, and returns Blip for a name not in the table.
// Clip::Blocked is not in the table; Update plays it directly.
Clip ClipFor(const std::string& name) {
    namespace cue = scenes::cue;
    static const std::pair<const char*, Clip> kCues[] = {
        {cue::kClick, Clip::Click}, {cue::kParked, Clip::Parked},      {cue::kFailed, Clip::Failed},
        {cue::kWon, Clip::Won},     {cue::kTruck, Clip::TruckArrives}, {cue::kStart, Clip::LevelStart},
        {cue::kMusic, Clip::Music}, {cue::kWhoosh, Clip::Whoosh},
    };
    for (const auto& [cueName, clip] : kCues)
        if (name == cueName) return clip;
    return Clip::Blip;
}

const char* ClipName(Clip c) {
    switch (c) {
    case Clip::Click: return "click";
    case Clip::Parked: return "parked";
    case Clip::Failed: return "failed";
    case Clip::Won: return "won";
    case Clip::TruckArrives: return "truck";
    case Clip::LevelStart: return "start";
    case Clip::Music: return "music";
    case Clip::Whoosh: return "whoosh";
    case Clip::Blip: return "blip";
    case Clip::Blocked: return "blocked";
    }
    return "?";
}

std::vector<float> Synthesize(Clip c, int rate) {
    switch (c) {
    case Clip::Click: {
        Synth s(rate, 0.06f);
        s.Note(0, 0.05f, 1400, 0.5f, 1, 0.001f, 0.012f);
        s.NoiseBurst(0, 0.02f, 0.3f, 0.005f, 0.6f);
        return s.Done();
    }
    case Clip::Parked: {
        Synth s(rate, 0.35f);
        s.Note(0.0f, 0.14f, Midi(76), 0.45f, 0, 0.003f, 0.08f);
        s.Note(0.08f, 0.26f, Midi(83), 0.45f, 0, 0.003f, 0.1f);
        s.NoiseBurst(0, 0.04f, 0.15f, 0.01f, 0.2f);
        return s.Done();
    }
    case Clip::Failed: {
        Synth s(rate, 1.1f);
        // Starts are 0.22 s apart and lengths 0.24 s, so neighbours overlap slightly. The last
        // note runs from 0.66 to 1.10 s, the end of the buffer, and sags to 94% of its pitch.
        const int notes[] = {67, 63, 60, 55};
        for (int i = 0; i < 4; ++i)
            s.Note(0.22f * static_cast<float>(i), i == 3 ? 0.44f : 0.24f, Midi(notes[i]), 0.3f, 2, 0.01f, i == 3 ? 0.3f : 0.15f,
                   i == 3 ? Midi(notes[i]) * 0.94f : 0.0f);
        return s.Done();
    }
    case Clip::Won: {
        Synth s(rate, 1.2f);
        const int notes[] = {72, 76, 79, 84};
        for (int i = 0; i < 4; ++i) {
            float len = i == 3 ? 0.7f : 0.14f;
            s.Note(0.12f * static_cast<float>(i), len, Midi(notes[i]), 0.3f, 0, 0.004f, i == 3 ? 0.35f : 0.12f);
            s.Note(0.12f * static_cast<float>(i), len, Midi(notes[i]) * 2.0f, 0.08f, 2, 0.004f, 0.1f);
        }
        return s.Done();
    }
    case Clip::TruckArrives: {
        Synth s(rate, 0.6f);
        s.Note(0.0f, 0.3f, 110, 0.6f, 0, 0.002f, 0.08f, 55);
        s.NoiseBurst(0.0f, 0.2f, 0.35f, 0.05f, 0.08f);
        s.Note(0.22f, 0.16f, 349, 0.12f, 1, 0.01f, 0.2f);
        s.Note(0.22f, 0.16f, 440, 0.12f, 1, 0.01f, 0.2f);
        return s.Done();
    }
    case Clip::LevelStart: {
        Synth s(rate, 0.5f);
        s.Note(0.0f, 0.45f, 300, 0.4f, 0, 0.02f, 0.25f, 900);
        s.Note(0.3f, 0.18f, Midi(84), 0.2f, 0, 0.004f, 0.08f);
        return s.Done();
    }
    case Clip::Music: {
        // Four bars of a light shuffle, C Am F G, at 120 beats a minute: 8 s that loop
        // without a seam because every note ends inside its bar.
        Synth s(rate, 8.0f);
        const int roots[] = {48, 45, 41, 43};
        const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
        for (int bar = 0; bar < 4; ++bar) {
            float t0 = 2.0f * static_cast<float>(bar);
            for (int beat = 0; beat < 4; ++beat) {
                float tb = t0 + 0.5f * static_cast<float>(beat);
                s.Note(tb, 0.45f, Midi(roots[bar]), 0.22f, 2, 0.01f, 0.25f);
                // The off-beat note comes 0.25 s after the beat and takes the chord an octave up;
                // beat % 3 picks chord notes 0, 1, 2, 0. The last one ends at 7.75 + 0.2 = 7.95 s.
                s.Note(tb + 0.25f, 0.2f, Midi(chords[bar][beat % 3] + 12), 0.07f, 1, 0.005f, 0.06f);
            }
            for (int i = 0; i < 3; ++i) s.Note(t0, 1.9f, Midi(chords[bar][i]), 0.05f, 0, 0.2f, 1.2f);
        }
        return s.Done();
    }
    case Clip::Whoosh: {
        Synth s(rate, 0.35f);
        s.NoiseBurst(0.0f, 0.33f, 0.5f, 0.12f, 0.05f);
        return s.Done();
    }
    case Clip::Blocked: {
        // A dull double knock, low and short: this car cannot go.
        Synth s(rate, 0.3f);
        s.Note(0.0f, 0.09f, 150, 0.55f, 1, 0.002f, 0.06f, 110);
        s.Note(0.12f, 0.12f, 120, 0.55f, 1, 0.002f, 0.08f, 85);
        s.NoiseBurst(0.0f, 0.03f, 0.2f, 0.01f, 0.02f);
        return s.Done();
    }
    case Clip::Blip: {
        Synth s(rate, 0.1f);
        s.Note(0.0f, 0.09f, 880, 0.35f, 0, 0.003f, 0.04f);
        return s.Done();
    }
    }
    return {};
}

// ---- following the model ----

void SoundBridge::Update(eng::Engine& e) {
    const eng::AudioSystem& sys = e.audio();
    std::map<std::string, int> rose;  // sources by name whose Play was seen this frame
    for (auto& [k, v] : voices_) v.seen = false;
    auto claim = [&](int ch) {
        // The mixer handed this channel out again: whoever held it before has finished.
        if (ch < 0) return;
        for (auto& [k, v] : voices_)
            if (v.channel == ch) v.channel = -1;
        std::erase(oneShots_, ch);
    };
    for (eng::AudioSource* s : e.FindObjectsOfType<eng::AudioSource>(true)) {
        // The first sight of a source creates a voice with serial 0. The generation is part of the
        // key so that a new source in a reused slot does not inherit the old one's channel.
        Voice& v = voices_[{s->slot(), s->generation()}];
        v.seen = true;
        if (s->playSerial() != v.serial) {
            v.serial = s->playSerial();
            if (s->isPlaying()) {
                if (v.channel >= 0) out_.Halt(v.channel);
                Clip clip = ClipFor(s->clip);
                int ch = out_.Play(clip, s->loop);
                // claim must come before the assignment below: it strips ch from every holder, and
                // the channel just halted may be handed back to this same voice.
                claim(ch);
                v.channel = ch;
                // Counted even when no channel was free, so that the matching entry in the played
                // list is not taken for a one-shot.
                ++rose[s->name()];
            }
        }
        // Covers both a stopped source and a clip that ran out. The channel is let go so that a
        // later sound on it is not steered by this voice.
        if (v.channel >= 0 && (!s->isPlaying() || !out_.Busy(v.channel))) {
            out_.Halt(v.channel);
            v.channel = -1;
        }
        if (v.channel >= 0) {
            float vol = s->mute ? 0.0f : s->ignoreListenerVolume ? s->volume : s->volume * sys.listenerVolume;
            out_.SetVolume(v.channel, std::clamp(vol, 0.0f, 1.0f));
            out_.SetPaused(v.channel, sys.listenerPause && !s->ignoreListenerPause);
        }
    }
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (!it->second.seen) {
            if (it->second.channel >= 0) out_.Halt(it->second.channel);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
    // One-shots show only in the played list: entries beyond the Plays seen above.
    for (const eng::PlayedSound& p : sys.played.Since(playedSeen_)) {
        // With two entries under one name and a count of 1, the first is used up against the
        // source's own Play and the second sounds as a one-shot.
        if (auto it = rose.find(p.source); it != rose.end() && it->second > 0) {
            --it->second;
            continue;
        }
        eng::AudioSource* src = nullptr;
        if (eng::GameObject* g = e.FindIncludingInactive(p.source)) src = g->GetComponent<eng::AudioSource>();
        float vol = src ? (src->mute ? 0.0f : src->ignoreListenerVolume ? src->volume : src->volume * sys.listenerVolume)
                        : sys.listenerVolume;
        // An entry that cannot be heard now is dropped, not kept, since playedSeen_ moves past it
        // below.
        if (vol <= 0.0f || (sys.listenerPause && !(src && src->ignoreListenerPause))) continue;
        int ch = out_.Play(ClipFor(p.clip), false);
        claim(ch);
        if (ch >= 0) {
            out_.SetVolume(ch, std::clamp(vol, 0.0f, 1.0f));
            oneShots_.push_back(ch);
        }
    }
    playedSeen_ = sys.played.next();
    // A car that cannot move knocks, at the listener's volume: silent with sound off,
    // and held while the listener is paused.
    if (wrongMoves_.Take(e) > 0 && sys.listenerVolume > 0.0f && !sys.listenerPause) {
        // Take stands first in the condition, so it is called on each update even with sound off;
        // a result above 1 still makes one knock.
        int ch = out_.Play(Clip::Blocked, false);
        claim(ch);
        if (ch >= 0) {
            out_.SetVolume(ch, std::clamp(sys.listenerVolume, 0.0f, 1.0f));
            oneShots_.push_back(ch);
        }
    }
    std::erase_if(oneShots_, [&](int ch) { return !out_.Busy(ch); });
}

// Clearing the voices also forgets their serials, so if Update runs again, a source still playing
// with a nonzero serial starts its clip afresh. playedSeen_ is kept, so one-shots already handled
// stay silent.
void SoundBridge::HaltAll() {
    for (auto& [k, v] : voices_)
        if (v.channel >= 0) out_.Halt(v.channel);
    for (int ch : oneShots_) out_.Halt(ch);
    voices_.clear();
    oneShots_.clear();
}

std::size_t SoundBridge::channelsInUse() const {
    std::size_t n = oneShots_.size();
    for (const auto& [k, v] : voices_)
        if (v.channel >= 0) ++n;
    return n;
}

// ---- the mixer ----

struct MixerOut::Buffer {
    // The chunk points straight into these samples, as Mix_QuickLoad_RAW makes no copy; the vector
    // must not change once loaded and must outlive the chunk.
    std::vector<std::int16_t> pcm;
    Mix_Chunk* chunk = nullptr;
    ~Buffer() {
        if (chunk) Mix_FreeChunk(chunk);
    }
};

std::unique_ptr<MixerOut> MixerOut::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "truckload: no sound (%s); playing on silent\n", SDL_GetError());
        return nullptr;
    }
    // Only the rate may differ from what is asked; the mixer converts the rest.
    if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
        std::fprintf(stderr, "truckload: no sound (%s); playing on silent\n", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int rate = 44100, channels = 2;
    Uint16 format = AUDIO_S16SYS;
    // The device may have chosen another rate, and synthesising at that rate keeps the pitch.
    // Samples made for 44100 but played at 48000 would run about 9% fast.
    Mix_QuerySpec(&rate, &format, &channels);
    Mix_AllocateChannels(24);
    std::unique_ptr<MixerOut> m(new MixerOut());
    for (Clip c : {Clip::Click, Clip::Parked, Clip::Failed, Clip::Won, Clip::TruckArrives, Clip::LevelStart, Clip::Music,
                   Clip::Whoosh, Clip::Blip, Clip::Blocked}) {
        std::vector<float> mono = Synthesize(c, rate);
        auto b = std::make_shared<Buffer>();
        b->pcm.reserve(mono.size() * static_cast<std::size_t>(channels));
        // Each mono sample is repeated once per output channel, interleaved, and full scale 1.0
        // becomes 30000, under the 16-bit limit of 32767.
        for (float v : mono)
            for (int ch = 0; ch < channels; ++ch) b->pcm.push_back(static_cast<std::int16_t>(v * 30000.0f));
        b->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(b->pcm.data()), static_cast<Uint32>(b->pcm.size() * sizeof(std::int16_t)));
        m->chunks_[c] = b;
    }
    return m;
}

// The order matters: playback stops before the chunks it reads are freed, and the chunks go before
// the mixer is closed.
MixerOut::~MixerOut() {
    Mix_HaltChannel(-1);
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int MixerOut::Play(Clip c, bool loop) {
    auto it = chunks_.find(c);
    if (it == chunks_.end() || !it->second->chunk) return -1;
    // Channel -1 asks the mixer for a free one, and it answers -1 when all are busy. A loop count
    // of -1 repeats for ever, 0 plays once.
    return Mix_PlayChannel(-1, it->second->chunk, loop ? -1 : 0);
}

void MixerOut::Halt(int ch) {
    // SDL_mixer takes -1 to mean every channel, so without this test a voice with no channel would
    // halt all sound.
    if (ch >= 0) Mix_HaltChannel(ch);
}

void MixerOut::SetVolume(int ch, float v) {
    if (ch >= 0) Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

void MixerOut::SetPaused(int ch, bool paused) {
    if (ch < 0) return;
    if (paused && !Mix_Paused(ch)) Mix_Pause(ch);
    if (!paused && Mix_Paused(ch)) Mix_Resume(ch);
}

// SDL_mixer counts a paused channel as playing, so a paused voice keeps its channel.
bool MixerOut::Busy(int ch) const { return ch >= 0 && Mix_Playing(ch) != 0; }

}  // namespace app
