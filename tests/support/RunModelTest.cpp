// The run model against the runs worked out by hand: both come from the
// protocol's rules, apart from each other and from the program's code.
#include "RunModel.h"
#include "RunTestDesigns.h"

#include <gtest/gtest.h>

namespace {

TEST(RunModel, GivesTheHandWorkedRuns) {
    const TempDir dir;
    const struct {
        const char* name;
        Bytes design, run;
    } cases[] = {
        {"box", runtest::BoxDesign(), runtest::BoxRun()},
        {"speed", runtest::SpeedDesign(), runtest::SpeedRun()},
        {"long", runtest::LongDesign(), runtest::LongRun()},
    };
    for (const auto& c : cases) {
        WriteWholeFile(dir.File(c.name), c.design);
        EXPECT_EQ(runtest::ModelRun(dir.File(c.name)), c.run) << c.name;
    }
}

} // namespace
