// Sound made audible. Every clip the game names is synthesised once at start-up
// (sine, square and noise with envelopes), and the audio model is followed each frame:
// a source whose playSerial rose starts its clip, a stopped source falls silent, and
// mute, volume, the listener's volume and pause and the two ignore switches set what is
// heard. The following is split from the mixer so it can be checked with no device.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scenes/GameView.h"

namespace eng {
class Engine;
}

namespace app {

enum class Clip { Click, Parked, Failed, Won, TruckArrives, LevelStart, Music, Whoosh, Blip, Blocked };

// The synthesised effect for a clip name of the game (by the words in it).
Clip ClipFor(const std::string& clipName);
const char* ClipName(Clip c);
// Mono samples in [-1, 1] at `rate` Hz. Music is one seamless loop.
std::vector<float> Synthesize(Clip c, int rate);

// Where the following sends its orders: the mixer, or a recorder in tests.
class AudioOut {
public:
    virtual ~AudioOut() = default;
    virtual int Play(Clip c, bool loop) = 0;  // a channel, or -1 when none is free
    virtual void Halt(int channel) = 0;
    virtual void SetVolume(int channel, float volume) = 0;  // 0..1
    virtual void SetPaused(int channel, bool paused) = 0;
    virtual bool Busy(int channel) const = 0;
};

class SoundBridge {
public:
    explicit SoundBridge(AudioOut& out) : out_(out) {}
    // Follows the model once; call after each Step.
    void Update(eng::Engine& e);
    // Silences everything (leaving the scene, quitting).
    void HaltAll();
    std::size_t channelsInUse() const;

private:
    struct Voice {
        std::uint64_t serial = 0;
        int channel = -1;
        bool seen = false;
    };
    AudioOut& out_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, Voice> voices_;  // by source slot, generation
    std::vector<int> oneShots_;
    std::uint64_t playedSeen_ = 0;  // sequence number of the next Play to look at
    scenes::WrongMoveWatch wrongMoves_;
};

// The SDL_mixer output: opens the device, holds the synthesised chunks.
class MixerOut : public AudioOut {
public:
    // Null (and one line on stderr) when there is no audio device; the game goes on silent.
    static std::unique_ptr<MixerOut> Open();
    ~MixerOut() override;
    int Play(Clip c, bool loop) override;
    void Halt(int channel) override;
    void SetVolume(int channel, float volume) override;
    void SetPaused(int channel, bool paused) override;
    bool Busy(int channel) const override;

private:
    MixerOut() = default;
    struct Buffer;
    std::map<Clip, std::shared_ptr<Buffer>> chunks_;
};

}  // namespace app
