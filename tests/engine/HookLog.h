// A component that writes down every hook it receives, with the frame it came in, so a
// test can compare what the engine did against the order written at the top of Engine.h.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Statics.h"

namespace tl_test {

// Lines read "<frame> <who>.<what>".
struct HookLog {
    std::vector<std::string> lines;

    void Add(const std::string& who, const std::string& what) {
        lines.push_back(std::to_string(eng::Engine::Current().time().frameCount) + " " + who + "." + what);
    }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    bool Has(const std::string& line) const {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }
    // The lines that mention `what` (a hook or an event name), in order.
    std::vector<std::string> Only(const std::string& what) const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.size() >= what.size() && l.compare(l.size() - what.size(), what.size(), what) == 0) out.push_back(l);
        return out;
    }
};

class Recorder : public eng::Component {
public:
    Recorder(HookLog& log, std::string who) : log_(&log), who_(std::move(who)) {}

    void Awake() override { Rec("Awake"); }
    void OnEnable() override { Rec("OnEnable"); }
    void Start() override {
        Rec("Start");
        if (onStart) onStart(*this);
    }
    void Update() override {
        if (logFrames) Rec("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override {
        if (logFrames) Rec("LateUpdate");
    }
    void OnDisable() override { Rec("OnDisable"); }
    void OnDestroy() override {
        Rec("OnDestroy");
        if (onDestroy) onDestroy(*this);
    }
    void OnTap() override { Rec("OnTap"); }

    void Rec(const std::string& what) { log_->Add(who_, what); }
    const std::string& who() const { return who_; }

    bool logFrames = true;  // Update and LateUpdate lines
    std::function<void(Recorder&)> onStart, onUpdate, onDestroy;

private:
    HookLog* log_;
    std::string who_;
};

// Routines the tests start; parameters are copied into the coroutine frame.
inline eng::Routine WaitGameThenLog(Recorder* r, double seconds, std::string what) {
    co_await eng::WaitForSeconds{seconds};
    r->Rec(what);
}
inline eng::Routine WaitRealThenLog(Recorder* r, double seconds, std::string what) {
    co_await eng::WaitForSecondsRealtime{seconds};
    r->Rec(what);
}
inline eng::Routine EveryFrame(Recorder* r, std::string what, int times = 1 << 30) {
    for (int i = 0; i < times; ++i) {
        co_await eng::NextFrame{};
        r->Rec(what);
    }
}

class EngineTest : public ::testing::Test {
protected:
    static constexpr double kDt = 1.0 / 60.0;

    Recorder* Make(const std::string& name, eng::GameObject* parent = nullptr) {
        return engine.CreateObject(name, parent)->AddComponent<Recorder>(log, name);
    }
    void Steps(int n, double dt = kDt) {
        for (int i = 0; i < n; ++i) engine.Step(dt);
    }
    std::int64_t frame() const { return engine.time().frameCount; }

    HookLog log;  // outlives the engine, whose teardown still calls hooks
    eng::Engine engine;
};

}  // namespace tl_test
