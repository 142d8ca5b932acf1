// The scene table, as the shell uses it: every scene's leave gives back the pictures its enter
// loaded, and no scene global outlives the run that made it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/scene_table.h"
#include "app/shell.h"
#include "platform/core/data_root.h"
#include "scenes_test_support.h"
#include "whole_run_support.h"

namespace {

class SceneTableTest : public DrawingSceneTest {
  protected:
    void SetUp() override {
        DrawingSceneTest::SetUp();
        setDataRoot(RINGS_RUN_DIR);
        for (const SceneRow& row : sceneTable) {
            scenes.push_back(row.make());
        }
    }
    void TearDown() override {
        setDataRoot("");
        DrawingSceneTest::TearDown();
    }
    std::vector<std::unique_ptr<Scene>> scenes;
};

// Every global of the table pointed at a scene while the run's first frame ran.
class GlobalsSeen final : public FrameObserver {
  public:
    void frameRan(uint64_t frame, const Scene*) override {
        if (frame != 0) {
            return;
        }
        for (const SceneRow& row : sceneTable) {
            allSet = allSet && row.global() != nullptr;
        }
        seen = true;
    }
    bool seen = false;
    bool allSet = true;
};

} // namespace

// Entered twice over, each scene loads pictures (the generated ones are all there) and its
// leave brings the count back to what it was before, with a few frames run in between.
TEST_F(SceneTableTest, EveryScenesLeaveReleasesWhatItsEnterLoaded) {
    for (size_t i = 0; i < scenes.size(); ++i) {
        Scene& scene = *scenes[i];
        for (int visit = 0; visit < 2; ++visit) {
            const int before = liveSurfaceCount();
            scene.enter();
            EXPECT_GT(liveSurfaceCount(), before) << "row " << i << " loaded no picture";
            for (int frame = 0; frame < 3; ++frame) {
                pollInput();
                scene.frame();
            }
            scene.leave();
            pendingScene = nullptr;
            EXPECT_EQ(liveSurfaceCount(), before) << "row " << i << ", visit " << visit;
        }
    }
}

TEST(SceneTable, NoSceneGlobalOutlivesTheRun) {
    const wholerun::RunDirectory directory("scene-globals");
    GlobalsSeen globals;
    RunRequest request;
    request.observers.push_back(&globals);
    const wholerun::RunResult result =
        wholerun::runScript(wholerun::ToStageZero + "- x3\nesc\n- x3\nesc\n", request);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_TRUE(globals.seen);
    EXPECT_TRUE(globals.allSet);
    for (size_t i = 0; i < sceneTable.size(); ++i) {
        EXPECT_EQ(sceneTable[i].global(), nullptr) << "row " << i;
    }
    EXPECT_EQ(currentScene, nullptr);
    EXPECT_EQ(pendingScene, nullptr);
}
