// Contract checks fire on a programmer's mistake at the engine's entry points, in the
// build the tests run in (RelWithDebInfo, which defines NDEBUG: the checks do not depend
// on it), and say what was broken. Also the result type of file and SDK input/output.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/EngineLocal.h"
#include "engine/GameObject.h"
#include "engine/Result.h"
#include "engine/Statics.h"

namespace contract_test {

namespace {

// Start runs in the first Step, after AddComponent has returned, so a test can set seconds in
// between and the wait reads that value.
struct Waiter : eng::Component {
    double seconds = 0;
    void Start() override { StartCoroutine(Wait()); }
    eng::Routine Wait() { co_await eng::WaitForSeconds{seconds}; }
};

// No test here adds one to an object, so a lookup of it comes up empty while an engine runs.
struct Absent : eng::Component {
    int field = 0;
};
eng::SceneInstance<Absent> g_absent;

// One wrong call and the words its stop must print. The text in what becomes part of the test's
// name, so it has to be unique and made of letters, digits or underscores.
struct Mistake {
    const char* what;
    std::function<void()> make;
    const char* says;  // part of the message on standard error
};

class ContractDeath : public ::testing::TestWithParam<Mistake> {};

TEST_P(ContractDeath, StopsAndSaysWhatWasBroken) {
    // The threadsafe style runs the binary afresh for each death test, so the mistake is made in a
    // process of its own and leaves no engine behind here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is searched for anywhere on standard error, so text around it does not matter.
    // It is a regular expression: a bracket or a plus sign in says would need escaping.
    EXPECT_DEATH(GetParam().make(), std::string("contract broken: ") + GetParam().says);
}

// NaN compares false with every number, so a check that only turns down values below zero would
// let it in; infinity passes such a check too.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    EntryPoints, ContractDeath,
    ::testing::Values(
        Mistake{"NegativeFrame", [] { eng::Engine().Step(-1.0 / 60); }, "a frame time is a finite number"},
        Mistake{"NaNFrame", [] { eng::Engine().Step(kNaN); }, "a frame time is a finite number"},
        Mistake{"EndlessFrame", [] { eng::Engine().Step(kInf); }, "a frame time is a finite number"},
        Mistake{"NaNTimeScale", [] { eng::Engine().setTimeScale(kNaN); }, "a time scale is a finite number"},
        Mistake{"ZeroFixedStep", [] { eng::Engine().setFixedDeltaTime(0); }, "the fixed time step"},
        Mistake{"NaNWait",
                [] {
                    eng::Engine e;
                    // Nothing stops here: the NaN is first read when Step runs Start and the
                    // routine reaches its wait.
                    eng::CreateObject("waiter")->AddComponent<Waiter>()->seconds = kNaN;
                    e.Step(1.0 / 60);
                },
                "a wait is a finite number of seconds"},
        Mistake{"DeadHandle",
                [] {
                    eng::Engine e;
                    eng::Ref<eng::GameObject> car = eng::CreateObject("Car_01");
                    eng::Destroy(car.get());
                    // Destroy only marks the object; the end of this frame takes it, and only then
                    // is the handle dead.
                    e.Step(1.0 / 60);
                    (void)car->name;
                },
                "the object behind this reference is alive"},
        Mistake{"MissingComponent",
                [] {
                    eng::Engine e;
                    g_absent->field = 1;
                },
                "the running scene has this component"},
        Mistake{"NoEngine", [] { (void)eng::Engine::Current(); }, "an engine is running"},
        Mistake{"OwnDescendant",
                [] {
                    eng::Engine e;
                    eng::GameObject* parent = eng::CreateObject("parent");
                    eng::GameObject* child = eng::CreateObject("child", parent);
                    // The child already hangs under the parent, so this would close a ring with no
                    // root above it.
                    parent->transform.SetParent(&child->transform, true);
                },
                "an object does not become its own descendant"},
        Mistake{"ValueOfAFailure", [] { (void)eng::Result<int>(eng::Fail("no such file")).value(); },
                "the value of a failed result"},
        Mistake{"FailureWithoutText", [] { eng::Result<> r = eng::Fail(""); (void)r; }, "a failure says what failed"}),
    [](const auto& info) { return std::string(info.param.what); });

// The same calls kept within their contracts go through, and a handle that may have died
// is still tested without a stop.
TEST(Contracts, CallsWithinThemRunAndHandlesAreTestedFreely) {
    eng::Engine e;
    e.Step(0.0);  // a zero frame is a frame
    e.setTimeScale(-1);
    EXPECT_EQ(e.time().timeScale, 0.0) << "a negative scale still reads as paused";
    eng::Ref<eng::GameObject> car = eng::CreateObject("Car_01");
    EXPECT_EQ(car->name, "Car_01");
    eng::Destroy(car.get());
    e.Step(1.0 / 60);
    EXPECT_FALSE(car);
    EXPECT_EQ(car.get(), nullptr);
    EXPECT_TRUE(car.stale());
    EXPECT_EQ(g_absent.get(), nullptr);
    EXPECT_FALSE(g_absent);
}

TEST(Result, CarriesTheValueOrTheErrorText) {
    // A unique_ptr cannot be copied, so this compiles only if the value is moved in and, below,
    // moved out again.
    eng::Result<std::unique_ptr<int>> good = std::make_unique<int>(7);
    ASSERT_TRUE(good);
    EXPECT_TRUE(good.error().empty());
    EXPECT_EQ(**good, 7);
    std::unique_ptr<int> taken = std::move(good).value();
    EXPECT_EQ(*taken, 7);

    // Value and error are both strings here; what Fail returns is what sends the text to the error
    // side.
    eng::Result<std::string> bad = eng::Fail("is a directory, not a file");
    EXPECT_FALSE(bad);
    EXPECT_EQ(bad.error(), "is a directory, not a file");
    EXPECT_EQ(bad.value_or("fallback"), "fallback");

    eng::Result<> done = eng::Ok();
    EXPECT_TRUE(done);
    eng::Result<> failed = eng::Fail("disk full");
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error(), "disk full");
}

}  // namespace

}  // namespace contract_test
