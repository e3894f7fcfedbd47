// The facts of the level being played that more than one folder reads, each with one
// writer. The level loader opens the record when its scene wakes and closes it when the
// scene goes, so outside a level scene every fact reads as "no level": a writer then
// changes nothing, as a write to the loader that is not there changed nothing before.
//
// The record is kept in the engine (one per game), so the ad pacing, the menus, the
// softlock watch and the level's components read it without reaching up to the level
// loader, and a test engine starts clean. The components of the level write their facts
// here and the loader, above them, answers an outcome with its panel.
#pragma once
#include <functional>

// How the running level stands: on, won (the last truck has left), or failed (a full
// queue, or a lot where nothing can move).
enum class LevelOutcome { Playing, Won, Failed };

class RunningLevel {
public:
    // What the loader does when the level ends one way or the other: shows its panel.
    using OutcomePanel = std::function<void(LevelOutcome)>;

    // The record of the running game's engine.
    static RunningLevel& Get();

    // The level scene's loader opens the record (`owner` is the loader, `panel` its answer
    // to an outcome) and closes it; a close by an owner that has been replaced already
    // does nothing. Opening starts every fact over.
    void Open(const void* owner, OutcomePanel panel = {});
    void Close(const void* owner);
    bool open() const { return owner_ != nullptr; }

    // A panel is up over the level (complete, failed, lives over, the reload overlay):
    // play time for the ad pacing stops, the softlock watch waits. "CheckForPopUp".
    bool popupUp() const { return popupUp_; }
    void SetPopupUp(bool up);

    // The level index being played, from 0 ("LevelPlayed"); the loader writes it once it
    // has chosen the level, 0 until then.
    int levelPlayed() const { return levelPlayed_; }
    void SetLevelPlayed(int index);

    // The tutorial level is being played ("isTutorial"): its controller says so at start.
    bool tutorial() const { return tutorial_; }
    void SetTutorial(bool on);

    // The player has just paid to keep playing ("CoinsAvailable"): the full queue that
    // failed gets its chance with the extra spots first; the next tap on a car ends it.
    bool keptPlaying() const { return keptPlaying_; }
    void SetKeptPlaying(bool on);

    // How the level stands. Setting it won or failed shows the loader's panel for it
    // (again, when it is set so twice); keeping playing sets it back to playing.
    LevelOutcome outcome() const { return outcome_; }
    void SetOutcome(LevelOutcome outcome);

private:
    const void* owner_ = nullptr;
    OutcomePanel panel_;
    bool popupUp_ = false;
    int levelPlayed_ = 0;
    bool tutorial_ = false;
    bool keptPlaying_ = false;
    LevelOutcome outcome_ = LevelOutcome::Playing;
};
