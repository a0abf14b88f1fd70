// Whether the window program may ask Qt for a window, judged from the environment alone.
#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "Platform.h"
#include "app/ProgramUsage.h"

namespace tarvik {
namespace {

TEST(WindowPlatform, AvailableOnlyWhereQtCanDraw)
{
    // Where the environment names no platform, one without a display server is there only where
    // the system's own windows need none.
    const bool withoutServer = !test::kDrawingNeedsADisplayServer;
    const struct {
        std::vector<std::pair<const char*, const char*>> env;
        bool available;
    } cases[] = {
        {{}, withoutServer},
        {{{"DISPLAY", ":0"}}, true},
        {{{"DISPLAY", ""}}, withoutServer},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, true},
        {{{"QT_QPA_PLATFORM", "minimal"}}, true},
        {{{"QT_QPA_PLATFORM", "xcb"}}, false},
        {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":1"}}, true},
        {{{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":1"}}, false},
        {{{"QT_QPA_PLATFORM", "wayland-egl"}, {"WAYLAND_DISPLAY", "w"}}, true},
        {{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}}, true},
        {{{"QT_QPA_PLATFORM", "xcb:nograb;wayland"}}, false},
        {{{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, true},
        {{{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ":1"}}, true},
    };
    for (const auto& c : cases) {
        const auto lookup = [&](const char* name) -> const char* {
            for (const auto& [key, value] : c.env)
                if (std::string_view(key) == name)
                    return value;
            return nullptr;
        };
        EXPECT_EQ(WindowPlatformAvailable(lookup), c.available) << ::testing::PrintToString(c.env);
    }
}

} // namespace
} // namespace tarvik
