#include "tools/fuzz/invariants.h"

#include "engine/game.h"
#include "engine/systems/input.h"
#include "engine/systems/world.h"
#include "game/coin_spawner.h"
#include "game/coins.h"
#include "game/counters.h"
#include "game/fire.h"
#include "game/powerup_menu.h"
#include "game/shopkeeper.h"
#include "game/vorlix.h"
#include "tools/fuzz/entities.h"

#include <algorithm>

namespace vorlix::fuzz {

namespace {

using Detail = std::optional<std::string>;

// What the rules look at: the world as the frame left it, and what came before.
struct Frame {
    WorldSystem const& world;
    RefPtr<FireEntity> fire;
    // The score at the end of the frame before, in the same game (0 in a game's first).
    int last_score = 0;
    // Set when a game began in the frame that lost the one before it, with no left button
    // held on the restart button's area.
    Detail unexplained_restart;
};

// One fire per game, and none outside a game.
Detail at_most_one_fire(Frame const& frame) {
    if (auto const fires = count<FireEntity>(frame.world); fires > 1)
        return std::to_string(fires) + " fires in the world";
    return {};
}

// The spawner comes and goes with the fire: the start of a game makes both, its end
// destroys both.
Detail one_spawner_with_each_fire(Frame const& frame) {
    auto const fires = count<FireEntity>(frame.world);
    auto const spawners = count<CoinSpawner>(frame.world);
    if (spawners != fires)
        return std::to_string(spawners) + " spawners and " + std::to_string(fires) + " fires in the world";
    return {};
}

// The spawner sends one shopkeeper per pause between waves, and waits for it.
Detail at_most_one_shopkeeper(Frame const& frame) {
    if (auto const shopkeepers = count<ZubrikBoss>(frame.world); shopkeepers > 1)
        return std::to_string(shopkeepers) + " shopkeepers in the world";
    return {};
}

// The shopkeeper opens one shop per visit.
Detail at_most_one_shop(Frame const& frame) {
    if (auto const shops = count<PowerupMenu>(frame.world); shops > 1)
        return std::to_string(shops) + " shops in the world";
    return {};
}

// The spawner pauses as it sends the shopkeeper, and the shopkeeper's going resumes it.
Detail the_spawner_waits_exactly_while_the_shopkeeper_visits(Frame const& frame) {
    auto const spawner = first<CoinSpawner>(frame.world);
    if (!spawner)
        return {};
    bool const visiting = count<ZubrikBoss>(frame.world) != 0;
    if (spawner->paused && !visiting)
        return "the spawner waits at level " + std::to_string(spawner->level) +
               " with no shopkeeper in the world";
    if (!spawner->paused && visiting)
        return "the spawner goes on at level " + std::to_string(spawner->level) +
               " while a shopkeeper visits";
    return {};
}

// A shop opens on a click on the shopkeeper, who then waits at the left edge until it
// closes.
Detail a_shop_stays_open_only_while_its_shopkeeper_waits(Frame const& frame) {
    if (count<PowerupMenu>(frame.world) == 0)
        return {};
    auto const shopkeeper = first<ZubrikBoss>(frame.world);
    if (!shopkeeper)
        return "a shop is open with no shopkeeper in the world";
    if (shopkeeper->phase != 2)
        return "a shop is open while its shopkeeper is in phase " + std::to_string(shopkeeper->phase);
    return {};
}

// Destroying an entity takes it out of the world at once.
Detail every_listed_entity_is_alive(Frame const& frame) {
    for (auto const& entity : frame.world.entities)
        if (!entity->is_alive())
            return entity->to_string() + " is listed but destroyed";
    return {};
}

// The world files every entity it lists under each class it counts as, Entity included.
Detail the_worlds_index_matches_its_list(Frame const& frame) {
    auto const listed = frame.world.entities.size();
    auto const filed = count<Entity>(frame.world);
    if (filed != listed)
        return std::to_string(listed) + " entities listed, " + std::to_string(filed) + " filed";
    return {};
}

// A purchase goes through only when the enemies cover its price.
Detail enemies_never_below_0(Frame const&) {
    if (enemy < 0)
        return "enemy is " + std::to_string(enemy);
    return {};
}

// A kill raises the score and the enemies alike; a purchase lowers the enemies alone.
Detail enemies_never_exceed_the_score(Frame const&) {
    if (enemy > score)
        return std::to_string(enemy) + " enemies for a score of " + std::to_string(score);
    return {};
}

// Nothing lowers the score; only a new game sets it back to 0.
Detail the_score_never_falls_within_a_game(Frame const& frame) {
    if (score < frame.last_score)
        return "from " + std::to_string(frame.last_score) + " to " + std::to_string(score);
    return {};
}

// A kill drops as many figures as it scores, and the figures stay until the game over.
Detail every_point_scored_drops_one_enemy_figure(Frame const& frame) {
    if (!frame.fire || game_over)
        return {};
    auto const figures = count<EnemyEntity>(frame.world);
    if (figures != static_cast<std::size_t>(std::max(score, 0)))
        return std::to_string(figures) + " figures for a score of " + std::to_string(score);
    return {};
}

// A dragon carries the pierce count of the moment it was shot, the count only grows, and
// the dragon dies with its last coin.
Detail a_dragon_pierces_no_more_coins_than_its_fires_ledger_allows(Frame const& frame) {
    if (!frame.fire)
        return {};
    int const allowed = frame.fire->powers->coins_pierced;
    for (auto const& dragon : frame.world.get_entities<DragonEntity>())
        if (dragon->durability < 1 || dragon->durability > allowed)
            return dragon->to_string() + " has durability " + std::to_string(dragon->durability) +
                   " with the fire's pierce count at " + std::to_string(allowed);
    return {};
}

// A coin past the right edge, a shot past the fire's line and a dragon far past the left
// edge are destroyed in the very tick that takes them there.
Detail nothing_lingers_past_its_edge(Frame const& frame) {
    for (auto const& coin : frame.world.get_entities<ClassicCoinEntity>())
        if (coin->position().x > Game::window_width)
            return coin->to_string() + " at x " + std::to_string(coin->position().x);
    for (auto const& shot : frame.world.get_entities<WizardProjectileEntity>())
        if (shot->position().x > 1200)
            return shot->to_string() + " at x " + std::to_string(shot->position().x);
    for (auto const& dragon : frame.world.get_entities<DragonEntity>())
        if (dragon->position().x < -100)
            return dragon->to_string() + " at x " + std::to_string(dragon->position().x);
    return {};
}

// A game has a single life: losing it ends the game, and the next game gives it back.
Detail the_game_is_over_exactly_when_the_life_is_spent(Frame const&) {
    if (game_over != (life <= 0))
        return std::string(game_over ? "the game is over" : "the game goes on") + " with a life of " +
               std::to_string(life);
    return {};
}

// The game over destroys the fire with everything else.
Detail no_fire_after_the_game_is_over(Frame const& frame) {
    if (game_over && frame.fire)
        return "a fire outlived the game over";
    return {};
}

// What the game over keeps: the final score, and the restart button below it.
Detail the_game_over_screen_holds_the_final_score_and_the_restart_button_alone(Frame const& frame) {
    if (!game_over)
        return {};
    auto const& world = frame.world;
    if (world.entities.size() == 2 && count<ScoreText>(world) == 1 && count<RestartButtonEntity>(world) == 1)
        return {};
    std::string seen;
    for (auto const& entity : world.entities)
        seen += (seen.empty() ? "" : ", ") + entity->to_string();
    return "the game-over screen holds " + (seen.empty() ? std::string("nothing") : seen);
}

// A loss shows the final score before the next game begins, unless the left button was
// held over the restart button's area as the game was lost: the restart button then acts
// in the very frame of the loss.
Detail every_loss_shows_its_game_over_screen(Frame const& frame) {
    return frame.unexplained_restart;
}

struct Rule {
    char const* name;
    Detail (*check)(Frame const&);
};

constexpr Rule rules_in_order[] = {
    {"at most one fire", at_most_one_fire},
    {"one spawner with each fire", one_spawner_with_each_fire},
    {"at most one shopkeeper", at_most_one_shopkeeper},
    {"at most one shop", at_most_one_shop},
    {"the spawner waits exactly while the shopkeeper visits",
     the_spawner_waits_exactly_while_the_shopkeeper_visits},
    {"a shop stays open only while its shopkeeper waits", a_shop_stays_open_only_while_its_shopkeeper_waits},
    {"every listed entity is alive", every_listed_entity_is_alive},
    {"the world's index matches its list", the_worlds_index_matches_its_list},
    {"enemies never below 0", enemies_never_below_0},
    {"enemies never exceed the score", enemies_never_exceed_the_score},
    {"the score never falls within a game", the_score_never_falls_within_a_game},
    {"every point scored drops one enemy figure", every_point_scored_drops_one_enemy_figure},
    {"a dragon pierces no more coins than its fire's ledger allows",
     a_dragon_pierces_no_more_coins_than_its_fires_ledger_allows},
    {"nothing lingers past its edge", nothing_lingers_past_its_edge},
    {"the game is over exactly when the life is spent", the_game_is_over_exactly_when_the_life_is_spent},
    {"no fire after the game is over", no_fire_after_the_game_is_over},
    {"the game-over screen holds the final score and the restart button alone",
     the_game_over_screen_holds_the_final_score_and_the_restart_button_alone},
    {"every loss shows its game-over screen", every_loss_shows_its_game_over_screen},
};

// The restart button's area, edges included, as it stands on the game-over screen.
bool left_button_held_on_the_restart_button() {
    Vector2 const pointer = game().input->get_mouse_position();
    return game().input->is_mouse_left_click_down() && 440 <= pointer.x && pointer.x <= 840 &&
           440 <= pointer.y && pointer.y <= 560;
}

} // namespace

std::vector<Violation> Invariants::check() {
    Frame frame{*game().world, first<FireEntity>(*game().world), m_last_score, {}};
    m_began_game = false;
    m_ended_game_unseen = false;
    if (game_over)
        m_saw_game_over = true;
    if (frame.fire && frame.fire->id != m_fire_id) {
        if (m_fire_id != -1 && !m_saw_game_over) {
            m_ended_game_unseen = true;
            if (!left_button_held_on_the_restart_button())
                frame.unexplained_restart = "the game of FireEntity" + std::to_string(m_fire_id) +
                                            " was followed by FireEntity" + std::to_string(frame.fire->id) +
                                            " without a frame of game over, and no left button held on the "
                                            "restart button";
        }
        m_fire_id = frame.fire->id;
        m_saw_game_over = false;
        m_began_game = true;
        frame.last_score = 0;
    }

    std::vector<Violation> broken;
    for (auto const& rule : rules_in_order)
        if (auto detail = rule.check(frame))
            broken.push_back({rule.name, std::move(*detail)});
    m_last_score = score;
    return broken;
}

std::vector<std::string> Invariants::rules() {
    std::vector<std::string> names;
    for (auto const& rule : rules_in_order)
        names.emplace_back(rule.name);
    return names;
}

} // namespace vorlix::fuzz
