#include "engine/platform/sdl/gamepads.h"

#include "engine/platform/sdl/sdl_platform.h"
#include "game/controls.h"
#include "support/scoped_env.h"

#include <SDL.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vorlix {
namespace {

using testing::ScopedEnv;

// A pad made by SDL's virtual joystick driver: SDL sees it as any other game controller,
// from its plugging in to its removal.
class VirtualPad {
public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        // Every button and axis, in SDL's order: joystick button i is the pad's button i.
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = "Vorlix test pad";
        int const index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        m_joystick = SDL_JoystickOpen(index);
        EXPECT_NE(m_joystick, nullptr) << SDL_GetError();
        m_id = SDL_JoystickInstanceID(m_joystick);
        // A trigger at rest lies at the bottom of the virtual axis's range.
        axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(VirtualPad const&) = delete;
    VirtualPad& operator=(VirtualPad const&) = delete;

    void button(SDL_GameControllerButton which, bool down) {
        SDL_JoystickSetVirtualButton(m_joystick, which, down ? 1 : 0);
    }
    void axis(SDL_GameControllerAxis which, int value) {
        SDL_JoystickSetVirtualAxis(m_joystick, which, static_cast<Sint16>(value));
    }
    void unplug() {
        // SDL_Quit has already taken every pad away when the platform ended first.
        if (!m_joystick || !SDL_WasInit(SDL_INIT_JOYSTICK))
            return;
        SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
        for (int index = 0; index < SDL_NumJoysticks(); ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) == m_id)
                SDL_JoystickDetachVirtual(index);
        }
    }

private:
    SDL_Joystick* m_joystick = nullptr;
    SDL_JoystickID m_id = -1;
};

// Events as short words, "+UP" for a press and "-UP" for a release.
std::vector<std::string> words(std::vector<Event> const& events) {
    std::vector<std::string> result;
    for (auto const& event : events) {
        if (event.type != EventType::KeyPress && event.type != EventType::KeyRelease) {
            result.push_back("other");
            continue;
        }
        std::string name = SDL_GetKeyName(event.key);
        for (auto& c : name)
            c = static_cast<char>(SDL_toupper(c));
        result.push_back((event.type == EventType::KeyPress ? "+" : "-") + name);
    }
    return result;
}

void push_key(Uint32 type, SDL_Keycode code) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = code;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

class GamepadsTest : public ::testing::Test {
protected:
    // The platform with its window and the game's controls, and whatever its opening
    // queued taken.
    void start() {
        m_platform = std::make_unique<SdlPlatform>();
        m_platform->set_input_map(default_controls());
        m_platform->open_window("Vorlix", 1280, 720);
        m_platform->take_events();
    }
    SdlPlatform& platform() { return *m_platform; }

private:
    // SDL's dummy display gives no window the keyboard's focus, and SDL keeps pads from a
    // game that lacks it.
    ScopedEnv m_background{"SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1"};
    std::unique_ptr<SdlPlatform> m_platform;
};

struct PadStep {
    char const* name;
    std::function<void(VirtualPad&)> act;
    std::vector<std::string> events;
};

// Plugged in before the game starts, a pad is one more keyboard: only the game's own keys
// come out, and the buttons it does not use send nothing.
TEST_F(GamepadsTest, a_pad_plugged_in_before_the_start_plays_as_the_keys) {
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    VirtualPad pad;
    start();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    using P = VirtualPad&;
    PadStep const steps[] = {
        {"D-pad up", [](P p) { p.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true); }, {"+UP"}},
        {"D-pad up let go", [](P p) { p.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false); }, {"-UP"}},
        {"D-pad down", [](P p) { p.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true); }, {"+DOWN"}},
        {"D-pad down let go", [](P p) { p.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false); }, {"-DOWN"}},
        {"stick up", [](P p) { p.axis(SDL_CONTROLLER_AXIS_LEFTY, SDL_JOYSTICK_AXIS_MIN); }, {"+UP"}},
        {"stick straight down",
         [](P p) { p.axis(SDL_CONTROLLER_AXIS_LEFTY, SDL_JOYSTICK_AXIS_MAX); },
         {"-UP", "+DOWN"}},
        {"stick back", [](P p) { p.axis(SDL_CONTROLLER_AXIS_LEFTY, 0); }, {"-DOWN"}},
        // Sideways is the menus' Right.
        {"stick sideways", [](P p) { p.axis(SDL_CONTROLLER_AXIS_LEFTX, SDL_JOYSTICK_AXIS_MAX); }, {"+RIGHT"}},
        {"A", [](P p) { p.button(SDL_CONTROLLER_BUTTON_A, true); }, {"+SPACE"}},
        {"A let go", [](P p) { p.button(SDL_CONTROLLER_BUTTON_A, false); }, {"-SPACE"}},
        {"right trigger",
         [](P p) { p.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MAX); },
         {"+SPACE"}},
        {"right trigger let go",
         [](P p) { p.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN); },
         {"-SPACE"}},
        {"left trigger", [](P p) { p.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MAX); }, {}},
        {"Start", [](P p) { p.button(SDL_CONTROLLER_BUTTON_START, true); }, {"+ESCAPE"}},
        {"Start let go", [](P p) { p.button(SDL_CONTROLLER_BUTTON_START, false); }, {"-ESCAPE"}},
        {"B", [](P p) { p.button(SDL_CONTROLLER_BUTTON_B, true); }, {"+AC BACK"}},
        {"B let go", [](P p) { p.button(SDL_CONTROLLER_BUTTON_B, false); }, {"-AC BACK"}},
        {"X and Y",
         [](P p) {
             p.button(SDL_CONTROLLER_BUTTON_X, true);
             p.button(SDL_CONTROLLER_BUTTON_Y, true);
         },
         {"+RETURN"}},
    };
    for (auto const& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(pad);
        EXPECT_EQ(words(platform().take_events()), step.events);
    }
}

// Past the press point the stick holds; it lets go only back below the release point, so
// a stick that wavers near either point sends nothing new.
TEST_F(GamepadsTest, the_stick_has_a_dead_zone_and_does_not_chatter) {
    start();
    VirtualPad pad;
    platform().take_events();
    struct Case {
        int value;
        std::vector<std::string> events;
    };
    Case const cases[] = {
        {Gamepads::release_point, {}},          {Gamepads::press_point, {}},
        {Gamepads::press_point + 1, {"+DOWN"}}, {Gamepads::release_point + 1, {}},
        {Gamepads::press_point + 500, {}},      {Gamepads::release_point + 1, {}},
        {Gamepads::release_point, {"-DOWN"}},   {Gamepads::press_point, {}},
        {-Gamepads::press_point - 1, {"+UP"}},  {-Gamepads::release_point - 1, {}},
        {-Gamepads::release_point, {"-UP"}},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.value);
        pad.axis(SDL_CONTROLLER_AXIS_LEFTY, test.value);
        EXPECT_EQ(words(platform().take_events()), test.events);
    }
}

// The player's dead zone moves both points together, the press point still above the
// release point by the same amount.
TEST_F(GamepadsTest, the_dead_zone_is_the_players_to_set) {
    start();
    VirtualPad pad;
    platform().take_events();
    EXPECT_TRUE(platform().last_pad_type()) << "the pad plugged in names its buttons";
    int const release = 20'000;
    platform().set_stick_release_point(release);
    int const press = release + Gamepads::hysteresis;
    struct Case {
        int value;
        std::vector<std::string> events;
    };
    Case const cases[] = {
        {Gamepads::press_point + 1, {}},
        {press, {}},
        {press + 1, {"+DOWN"}},
        {release + 1, {}},
        {release, {"-DOWN"}},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.value);
        pad.axis(SDL_CONTROLLER_AXIS_LEFTY, test.value);
        EXPECT_EQ(words(platform().take_events()), test.events);
    }
    // Out of range, it is brought within, so a stick at its end still holds.
    platform().set_stick_release_point(40'000);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, SDL_JOYSTICK_AXIS_MAX);
    EXPECT_EQ(words(platform().take_events()), std::vector<std::string>{"+DOWN"});
}

// A pad's buttons are named as its maker prints them.
TEST(PadButtonNameTest, each_maker_names_its_buttons) {
    struct Case {
        SDL_GameControllerType type;
        SDL_GameControllerButton button;
        std::string name;
    };
    Case const cases[] = {
        {SDL_CONTROLLER_TYPE_XBOXONE, SDL_CONTROLLER_BUTTON_A, "A"},
        {SDL_CONTROLLER_TYPE_XBOX360, SDL_CONTROLLER_BUTTON_Y, "Y"},
        {SDL_CONTROLLER_TYPE_XBOXONE, SDL_CONTROLLER_BUTTON_START, "Menu"},
        {SDL_CONTROLLER_TYPE_PS4, SDL_CONTROLLER_BUTTON_A, "Croix"},
        {SDL_CONTROLLER_TYPE_PS5, SDL_CONTROLLER_BUTTON_B, "Rond"},
        {SDL_CONTROLLER_TYPE_PS3, SDL_CONTROLLER_BUTTON_X, "Carré"},
        {SDL_CONTROLLER_TYPE_PS4, SDL_CONTROLLER_BUTTON_Y, "Triangle"},
        {SDL_CONTROLLER_TYPE_PS5, SDL_CONTROLLER_BUTTON_START, "Options"},
        // Nintendo's A and B, X and Y lie the other way round.
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, SDL_CONTROLLER_BUTTON_A, "B"},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, SDL_CONTROLLER_BUTTON_B, "A"},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, SDL_CONTROLLER_BUTTON_X, "Y"},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, SDL_CONTROLLER_BUTTON_START, "+"},
        {SDL_CONTROLLER_TYPE_PS4, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "L1"},
        {SDL_CONTROLLER_TYPE_UNKNOWN, SDL_CONTROLLER_BUTTON_A, "A"},
        {SDL_CONTROLLER_TYPE_UNKNOWN, SDL_CONTROLLER_BUTTON_START, "Start"},
        {SDL_CONTROLLER_TYPE_UNKNOWN, SDL_CONTROLLER_BUTTON_DPAD_UP, "↑"},
        {SDL_CONTROLLER_TYPE_PS4, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "→"},
        {SDL_CONTROLLER_TYPE_UNKNOWN, SDL_CONTROLLER_BUTTON_PADDLE1, "paddle1"},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(pad_button_name(test.button, test.type), test.name);
    }
}

// The keyboard, the stick and the D-pad all hold Up: it is released by the last to let go.
TEST_F(GamepadsTest, keys_stick_and_d_pad_release_a_direction_only_together) {
    start();
    VirtualPad pad;
    platform().take_events();
    struct Step {
        char const* name;
        std::function<void(VirtualPad&)> act;
        std::vector<std::string> events;
        bool up_held;
    };
    using P = VirtualPad&;
    Step const steps[] = {
        {"the arrow", [](P) { push_key(SDL_KEYDOWN, SDLK_UP); }, {"+UP"}, true},
        {"the stick", [](P p) { p.axis(SDL_CONTROLLER_AXIS_LEFTY, SDL_JOYSTICK_AXIS_MIN); }, {}, true},
        {"the D-pad", [](P p) { p.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true); }, {}, true},
        {"the arrow let go", [](P) { push_key(SDL_KEYUP, SDLK_UP); }, {}, true},
        {"W", [](P) { push_key(SDL_KEYDOWN, SDLK_w); }, {}, true},
        {"the stick let go", [](P p) { p.axis(SDL_CONTROLLER_AXIS_LEFTY, 0); }, {}, true},
        {"W let go", [](P) { push_key(SDL_KEYUP, SDLK_w); }, {}, true},
        {"the D-pad let go", [](P p) { p.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false); }, {"-UP"}, false},
        {"Space and A",
         [](P p) {
             push_key(SDL_KEYDOWN, SDLK_SPACE);
             p.button(SDL_CONTROLLER_BUTTON_A, true);
         },
         {"+SPACE"},
         false},
        {"Space let go", [](P) { push_key(SDL_KEYUP, SDLK_SPACE); }, {}, false},
        {"A let go", [](P p) { p.button(SDL_CONTROLLER_BUTTON_A, false); }, {"-SPACE"}, false},
    };
    for (auto const& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(pad);
        EXPECT_EQ(words(platform().take_events()), step.events);
        EXPECT_EQ(platform().input().is_key_down(SDLK_UP), step.up_held);
    }
}

// Plugged in during play, a pad works at once; unplugged while held, it lets go of what it
// held, and the game goes on without it.
TEST_F(GamepadsTest, a_pad_comes_during_play_and_leaves_without_harm) {
    start();
    EXPECT_EQ(words(platform().take_events()), std::vector<std::string>{});
    auto pad = std::make_unique<VirtualPad>();
    platform().take_events();
    pad->axis(SDL_CONTROLLER_AXIS_LEFTY, SDL_JOYSTICK_AXIS_MAX);
    pad->button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(words(platform().take_events()), (std::vector<std::string>{"+DOWN", "+SPACE"}));
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    platform().take_events();

    pad.reset();
    EXPECT_EQ(words(platform().take_events()), std::vector<std::string>{"-DOWN"});
    EXPECT_FALSE(platform().input().is_key_down(SDLK_DOWN));
    EXPECT_TRUE(platform().input().is_key_down(SDLK_SPACE)) << "the keyboard still holds Space";

    // A second pad later is welcomed as the first was.
    VirtualPad again;
    platform().take_events();
    again.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_EQ(words(platform().take_events()), std::vector<std::string>{"+UP"});
}

} // namespace
} // namespace vorlix
