// The scheduler dialogue at the edge of the clock: minute 59 is the last one.
#include <gtest/gtest.h>

#include "_H/StdDateTime.h"
#include "agent/ioSetupInfo.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/ui/WindowTestHelpers.h"
#include "ui/SchedulerCore.h"

namespace {

TEST(SchedulerBoundaries, MinuteSixtyStartsOnTheHour) {
    FakeWindowServices services;
    services.clock = LocalTime(2024, 6, 1, 8, 0);
    struct Case {
        const char* minute;
        int hour, taken;
    } cases[] = {{"59", 10, 59}, {"60", 10, 0}, {"61", 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minute);
        SchedulerDialogState state;
        state.startDate = SchedulerDate{2024, 6, 2};
        state.hour = "10";
        state.minute = c.minute;
        state.interval = "30";
        SchedulerCore::AddSearchFile(state, "/s/a.sea");
        state.okay = 1;
        ScheduledExecutionInfo schedule;
        ASSERT_EQ(SchedulerCore::GetSchedule(state, schedule), 1);
        EXPECT_EQ(schedule.StartTime(), LocalTime(2024, 6, 2, c.hour, c.taken));
    }
}

}  // namespace
