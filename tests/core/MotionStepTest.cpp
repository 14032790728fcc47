#include "CoreFixture.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

namespace {

using platform::makeRect;

class MotionStep : public CoreFixture {
protected:
    // Sounds played since the last call.
    std::vector<int> takeSounds()
    {
        std::vector<int> s = backend().playedSounds;
        backend().playedSounds.clear();
        return s;
    }
};

struct StepRow {
    int step;
    float y;
    float velocity;
    bool landed;
};

// A new window 300 units above its ground, no parent, no sideways speed.
const std::vector<StepRow> fallFrom300 = {
    {1, 300, 1000, false},  {2, 280, 2000, false},  {3, 240, 3000, false},  {4, 180, 4000, false},
    {5, 100, 5000, false},  {6, 0, 6000, false},    {7, 0, -2000, true},    {8, 40, -1000, false},
    {9, 60, 0, false},      {10, 60, 1000, false},  {11, 40, 2000, false},  {12, 0, 3000, false},
    {13, 0, -500, true},    {14, 10, 500, false},   {15, 0, 1500, false},   {16, 0, 250, true},
    {17, 0, 1000, true},
};

TEST_F(MotionStep, FallsBouncesAndRestsStepByStepWithLandingSounds)
{
    ZubWindow* w = addWindow(makeRect(500, 300, 200, 150));
    useSound(true);
    takeSounds();

    for (const StepRow& row : fallFrom300) {
        SCOPED_TRACE("step " + std::to_string(row.step));
        w->moving();
        EXPECT_EQ(w->frame().origin.y, row.y);
        EXPECT_EQ(w->velocity(), row.velocity);
        EXPECT_EQ(w->frame().origin.x, 500);
        EXPECT_EQ(takeSounds(), row.landed ? std::vector<int>{8} : std::vector<int>{});
        EXPECT_EQ(w->isMoving(), row.step != 17);
    }
    // At rest it stands straight: the plain transform of its frame.
    platform::AffineTransform t = transformOf(*w);
    EXPECT_EQ(t, platform::AffineTransform::makeTranslation(-500, -(900 - 150)));
}

TEST_F(MotionStep, EachBounceAddsATiltOfTheReboundTimesTheDrawAboutTheCentre)
{
    // A fixed draw: the same seed gives the bounces the numbers read here.
    constexpr unsigned seed = 7;
    std::srand(seed);
    std::vector<double> draws;
    for (int i = 0; i < 3; ++i)
        draws.push_back(double(float(std::rand()) / 2147483648.0f));
    std::srand(seed);

    ZubWindow* w = addWindow(makeRect(500, 300, 200, 150));
    // Bounces at steps 7, 13 and 16 with rebounds -3000, -1500 and -750.
    const std::pair<int, double> bounces[] = {{7, -3000}, {13, -1500}, {16, -750}};
    double sum = 0;
    int step = 0;
    for (std::size_t i = 0; i < std::size(bounces); ++i) {
        while (step < bounces[i].first) {
            w->moving();
            ++step;
        }
        sum += bounces[i].second * 0.0001 * (draws[i] - 0.5);
        SCOPED_TRACE("bounce at step " + std::to_string(step));
        platform::AffineTransform t = transformOf(*w);
        // The tilts add up; a positive angle turns clockwise, b < 0 in server space.
        EXPECT_NEAR(t.b, -std::sin(sum), 1e-6);
        EXPECT_NEAR(t.a, std::cos(sum), 1e-6);
        // The image turns, the frame stays; the centre is the pivot, so its
        // server point still maps to the window's centre.
        EXPECT_EQ(w->frame().origin.x, 500);
        platform::Point centre = t.apply({600, 900 - w->frame().origin.y - 75});
        EXPECT_NEAR(centre.x, 100, 1e-3);
        EXPECT_NEAR(centre.y, 75, 1e-3);
    }
    ASSERT_GT(std::abs(sum), 0.01) << "a draw near one half would hide the factor";
}

TEST_F(MotionStep, WithSoundOffNothingPlays)
{
    useSound(false);
    ZubWindow* falling = addWindow(makeRect(500, 300, 200, 150));
    for (int step = 1; step <= 17; ++step)
        falling->moving();
    EXPECT_FALSE(falling->isMoving());

    // Flying off the screen ends with a sound of its own, off too.
    ZubWindow* flying = addWindow(makeRect(1300, 0, 200, 40));
    flying->setHorizontalVelocity(9000);
    flying->setMoving(true);
    for (int step = 0; step < 10 && flying->isMoving(); ++step)
        flying->moving();
    EXPECT_TRUE(flying->deleteMe());
    EXPECT_TRUE(backend().playedSounds.empty());
}

TEST_F(MotionStep, ARestingWindowSetFallingAgainBouncesOnceThenRests)
{
    ZubWindow* w = addWindow(makeRect(500, 300, 200, 150));
    for (int step = 1; step <= 17; ++step)
        w->moving();
    ASSERT_FALSE(w->isMoving());
    ASSERT_EQ(w->velocity(), 1000);
    useSound(true);
    takeSounds();

    w->setMoving(true);
    w->moving();
    // Rebound -500 lies on the bound, which is exclusive: a bounce.
    EXPECT_TRUE(w->isMoving());
    EXPECT_EQ(w->velocity(), 500);
    EXPECT_EQ(w->frame().origin.y, 0);
    w->moving();
    EXPECT_FALSE(w->isMoving());
    EXPECT_EQ(w->velocity(), 1000);
    EXPECT_EQ(w->frame().origin.y, 0);
    EXPECT_EQ(takeSounds(), (std::vector<int>{8, 8}));
}

TEST_F(MotionStep, AWindowWhoseGroundRisesAboveItLandsOnIt)
{
    struct Row {
        const char* name;
        float velocity;
        bool bounces;
    };
    const Row rows[] = {
        {"slowly up", -999, false},
        {"slowly down", 999, false},
        {"fast up", -1000, true},
        {"fast down", 1000, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Ground at 40 through a 40-high parent far to the left, centred below.
        ZubWindow* below = addWindow(makeRect(0, 0, 200, 40));
        ZubWindow* w = addWindow(makeRect(0, 10, 200, 40));
        w->setParent(below);
        w->setVelocity(row.velocity);
        w->setMoving(true);
        w->moving();
        EXPECT_EQ(w->frame().origin.y, 40);
        EXPECT_EQ(w->isMoving(), row.bounces);
        EXPECT_EQ(w->parent(), below);
        w->setParent(nullptr);
    }
}

TEST_F(MotionStep, TopplesOffItsParentOnlyWhenWhollyToOneSideOfItsCentre)
{
    struct Row {
        const char* name;
        float x;
        int tilt;  // sign of the topple, 0: stays on its parent, straight
    };
    // The parent spans 0..200, centre 100; the window is 200 wide.
    const Row rows[] = {
        {"left edge just right of the centre", 100.5f, +1},
        {"left edge on the centre", 100, 0},
        {"right edge on the centre", -100, 0},
        {"right edge just left of the centre", -100.5f, -1},
        {"spans the centre, overhanging far left", -99, 0},
        {"spans the centre, overhanging far right", 99, 0},
        {"centred", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ZubWindow* below = addWindow(makeRect(0, 0, 200, 40));
        ZubWindow* w = addWindow(makeRect(row.x, 41, 200, 40));
        stack({below, w});
        useSound(true);
        backend().playedSounds.clear();

        // Slow enough to come to rest at once on the parent's top.
        w->setVelocity(100);
        w->setMoving(true);
        w->moving();

        platform::AffineTransform t = transformOf(*w);
        EXPECT_EQ(w->frame().origin.y, 40);
        EXPECT_EQ(w->frame().origin.x, row.x);
        if (row.tilt == 0) {
            EXPECT_FALSE(w->isMoving());
            EXPECT_EQ(w->parent(), below);
            EXPECT_EQ(t.b, 0.0f);
            EXPECT_EQ(backend().playedSounds, std::vector<int>{8});
        } else {
            // A clockwise turn on screen (right side down) has b < 0 in server space.
            EXPECT_TRUE(w->isMoving());
            EXPECT_EQ(w->parent(), nullptr);
            EXPECT_EQ(below->child(), nullptr);
            EXPECT_NEAR(t.b, -row.tilt * std::sin(0.5f), 1e-6);
            EXPECT_NEAR(t.a, std::cos(0.5f), 1e-6);
            EXPECT_EQ(backend().playedSounds, (std::vector<int>{8, 7}));
            // The pivot is the bottom centre, which stays where it is on screen.
            platform::Point bottomCentre = t.apply({row.x + 100, 900 - 40});
            EXPECT_NEAR(bottomCentre.x, 100, 1e-3);
            EXPECT_NEAR(bottomCentre.y, 40, 1e-3);
        }
        w->setParent(nullptr);
        below->setChild(nullptr);
    }
}

TEST_F(MotionStep, AToppledWindowFallsToTheGroundBesideItsOldSupport)
{
    ZubWindow* below = addWindow(makeRect(0, 0, 200, 40));
    ZubWindow* w = addWindow(makeRect(150, 41, 200, 40));
    stack({below, w});
    w->setVelocity(100);
    controller.fall(w);
    backend().runUntilIdle();
    EXPECT_EQ(w->parent(), nullptr);
    EXPECT_FALSE(w->isMoving());
    EXPECT_EQ(w->frame().origin, (platform::Point{150, 0}));
    EXPECT_EQ(transformOf(*w), platform::AffineTransform::makeTranslation(-150, -(900 - 40)));
}

// While its family is worked out, a toppling window stands 5 below the top it
// tipped off: of two stacks beside, topped 2 and 2.5 below that top, it
// joins only the lower one.
TEST_F(MotionStep, AToppleLowersTheWindowFiveUnitsForTheFamilyUpdate)
{
    ZubWindow* below = addWindow(makeRect(0, 0, 200, 40));
    ZubWindow* twoBelow = addWindow(makeRect(300, 0, 200, 38));
    ZubWindow* twoAndAHalfBelow = addWindow(makeRect(300, 0, 200, 37.5f));
    ZubWindow* w = addWindow(makeRect(150, 41, 200, 40));
    stack({below, w});
    w->setVelocity(100);
    w->setMoving(true);
    w->moving();
    EXPECT_EQ(w->parent(), twoAndAHalfBelow);
    EXPECT_EQ(twoBelow->child(), nullptr);
    // Back at the resting height for the fall that follows.
    EXPECT_EQ(w->frame().origin.y, 40);
}

TEST_F(MotionStep, AFlyingWindowBouncesAlongUntilItLeavesEveryScreen)
{
    ZubWindow* w = addWindow(makeRect(1000, 0, 200, 40));
    useSound(true);
    backend().playedSounds.clear();
    w->setHorizontalVelocity(9000);
    w->setVelocity(1000);
    w->setMoving(true);

    int steps = 0;
    while (w->isMoving() && steps < 100) {
        w->moving();
        ++steps;
    }
    // 180 units a step: 1180, 1360 still touch the 1440-wide screen, 1540 does not.
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(w->frame().origin.x, 1540);
    EXPECT_TRUE(w->deleteMe());
    EXPECT_EQ(w->horizontalVelocity(), 0);
    EXPECT_FALSE(w->isMoving());
    // Every landing bounces while it flies, however slow.
    std::vector<int> expected{8, 8, 8, 15};
    EXPECT_EQ(backend().playedSounds, expected);
}

}
