#pragma once

// The game's entry and its screens: the start screen, the game screen and the game-over
// screen, and the two operations that change the screen from inside a running game.

#include "engine/core/surface.h"
#include "engine/systems/world.h"

#include <span>

namespace vorlix {

class VorlixSprite;

// True from the loss of the life until the restart button is used.
inline bool game_over = false;

// The game's entry: sets the engine up, shows the start screen and runs until the window
// is closed. What happens is told to the listeners (game/listener.h).
void launch_game();
// The entry's first half: the pictures loaded, the systems made and the start screen
// planned; game().start() runs it. Listeners that need the systems are made in between.
void set_up_game();
// The on-start function: the start screen.
void start_menu();
// Builds a new game on the game screen.
void game_start();
// Ends the game once: the game-over screen with the final score and a restart button.
void end_game();
// Puts the state that the game's modules share back to how the program starts.
void reset_game_state();

// Every picture the game shows, by asset folder and file name.
struct GamePicture {
    char const* folder;
    char const* name;
};
std::span<GamePicture const> game_pictures();
// Loads them all; a missing or broken one throws FatalError naming its path.
void load_game_pictures();
// Makes, before the start screen, what a game's first frames would otherwise make the
// first time only: the scaled pictures the entities draw, every sprite's spans for the
// window, the counters' glyphs. The first game then starts as quickly as the next.
void prepare_game_drawing();

// The start and restart buttons poll the held left button over their area in their tick.
class ScreenButtonEntity : public Entity {
    VORLIX_OBJECT(ScreenButtonEntity, Entity)
public:
    int const huge_x = 400;
    int const huge_y = 120;
    RefPtr<Surface> huge_button_sprite;

    // Edges included: the area is (huge_x + 1) × (huge_y + 1) pixels.
    bool is_pointer_on() const;

protected:
    ScreenButtonEntity(double x, double y, char const* picture);
    // Shows the button brighter while the pointer is on it; only its picture changes.
    void show_hover(bool on);

private:
    RefPtr<VorlixSprite> m_sprite;
    RefPtr<Surface> m_hover_picture;
};

class StartButtonEntity final : public ScreenButtonEntity {
    VORLIX_OBJECT(StartButtonEntity, ScreenButtonEntity)
public:
    explicit StartButtonEntity(double x = 640, double y = 360);
    void _tick() override;
};

class RestartButtonEntity final : public ScreenButtonEntity {
    VORLIX_OBJECT(RestartButtonEntity, ScreenButtonEntity)
public:
    explicit RestartButtonEntity(double x = 640, double y = 500);
    void _tick() override;
};

} // namespace vorlix
