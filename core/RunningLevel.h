// The facts of the level being played that more than one folder reads, each with one
// writer. The level loader opens the record when its scene wakes and closes it when the
// scene goes, so outside a level scene every fact reads as "no level": a writer then
// changes nothing, as a write to the loader that is not there changed nothing before.
//
// The record is kept in the engine (one per game), so the ad pacing, the menus and the
// softlock watch read it without reaching up to the level loader, and a test engine
// starts clean.
#pragma once

class RunningLevel {
public:
    // The record of the running game's engine.
    static RunningLevel& Get();

    // The level scene's loader opens the record (`owner` is the loader) and closes it;
    // a close by an owner that has been replaced already does nothing.
    void Open(const void* owner);
    void Close(const void* owner);
    bool open() const { return owner_ != nullptr; }

    // A panel is up over the level (complete, failed, lives over, the reload overlay):
    // play time for the ad pacing stops, the softlock watch waits. "CheckForPopUp".
    bool popupUp() const { return popupUp_; }
    void SetPopupUp(bool up);

private:
    const void* owner_ = nullptr;
    bool popupUp_ = false;
};
