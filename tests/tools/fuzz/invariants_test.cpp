#include "tools/fuzz/invariants.h"

#include "game/coin_spawner.h"
#include "game/coins.h"
#include "game/fire.h"
#include "game/shopkeeper.h"
#include "support/gameplay.h"

#include <algorithm>
#include <functional>
#include <set>

namespace vorlix::fuzz {
namespace {

std::string names(std::vector<Violation> const& broken) {
    std::string text;
    for (auto const& violation : broken)
        text += "\n  " + violation.rule + ": " + violation.detail;
    return text.empty() ? " none" : text;
}

bool names_rule(std::vector<Violation> const& broken, std::string const& rule) {
    return std::any_of(broken.begin(), broken.end(),
                       [&](auto const& violation) { return violation.rule == rule; });
}

RefPtr<FireEntity> fire() {
    return game().world->get_single_entity<FireEntity>();
}
RefPtr<CoinSpawner> spawner() {
    return game().world->get_single_entity<CoinSpawner>();
}
RefPtr<ZubrikBoss> shopkeeper() {
    return game().world->get_single_entity<ZubrikBoss>();
}

// A game in play from its start, its rules checked after every frame as the fuzzer checks
// them. The draws all take their lowest value: one coin leaves in the first frame at
// (0, 258), and every wave is made of classic coins.
class InvariantsTest : public testing::GameplayFixture {
protected:
    InvariantsTest() {
        random().set_fallback([](int low, int) { return low; });
    }

    // Plays `frames` frames of a game and returns what the last one broke, once `fault` was
    // made after it. Every frame before must keep every rule.
    std::vector<Violation> broken_by(std::function<void()> const& fault, int frames = 6) {
        std::vector<Violation> found;
        each_frame([&](int frame) {
            bool const last = frame == frames - 1;
            if (last)
                fault();
            auto broken = m_invariants.check();
            if (last)
                found = std::move(broken);
            else
                EXPECT_TRUE(broken.empty()) << "frame " << frame << " broke:" << names(broken);
        });
        run(frames, [] { game_start(); });
        return found;
    }

    Invariants m_invariants;
};

// Each rule names the fault it is about in the frame the fault was made.
struct Fault {
    char const* name;
    char const* rule;
    void (*make)();
};

void PrintTo(Fault const& fault, std::ostream* out) {
    *out << fault.name;
}

class InvariantFaultTest : public InvariantsTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(InvariantFaultTest, is_named_in_the_frame_it_was_made) {
    auto const broken = broken_by(GetParam().make);
    EXPECT_TRUE(names_rule(broken, GetParam().rule)) << "broken:" << names(broken);
}

constexpr Fault faults[] = {
    {"two_fires", "at most one fire", [] { game().world->spawn_entity(make<FireEntity>(1024.0, 200.0)); }},
    {"a_fire_without_its_spawner", "one spawner with each fire",
     [] { game().world->destroy_entity(*spawner()); }},
    {"two_shopkeepers", "at most one shopkeeper",
     [] {
         spawner()->show_powerup_menu();
         spawner()->show_powerup_menu();
     }},
    {"two_shops", "at most one shop",
     [] {
         spawner()->show_powerup_menu();
         shopkeeper()->open_menu();
         shopkeeper()->open_menu();
     }},
    {"a_shopkeeper_the_spawner_does_not_wait_for", "the spawner waits exactly while the shopkeeper visits",
     [] { game().world->spawn_entity(make<ZubrikBoss>()); }},
    {"a_spawner_waiting_for_no_one", "the spawner waits exactly while the shopkeeper visits",
     [] { spawner()->paused = true; }},
    {"a_shop_without_its_shopkeeper", "a shop stays open only while its shopkeeper waits",
     [] { game().world->spawn_entity(make<PowerupMenu>(fire()->powers)); }},
    {"a_shop_left_open_by_a_leaving_shopkeeper", "a shop stays open only while its shopkeeper waits",
     [] {
         spawner()->show_powerup_menu();
         shopkeeper()->open_menu();
         shopkeeper()->phase = 3;
     }},
    {"destroyed_but_listed", "every listed entity is alive", [] { fire()->_report_destroyed(); }},
    {"listed_twice", "the world's index matches its list",
     [] { game().world->entities.push_back(game().world->entities.back()); }},
    {"negative_enemies", "enemies never below 0", [] { enemy = -1; }},
    {"enemies_never_won", "enemies never exceed the score", [] { modify_enemy(1); }},
    {"a_falling_score", "the score never falls within a game", [] { score -= 1; }},
    {"a_point_without_its_figure", "every point scored drops one enemy figure", [] { add_score(1); }},
    {"a_figure_without_its_point", "every point scored drops one enemy figure",
     [] { game().world->spawn_entity(make<EnemyEntity>()); }},
    {"a_dragon_piercing_more_than_bought", "a dragon pierces no more coins than its fire's ledger allows",
     [] { game().world->spawn_entity(make<DragonEntity>(2, 1024.0, 345.0)); }},
    {"a_dragon_piercing_nothing", "a dragon pierces no more coins than its fire's ledger allows",
     [] { game().world->spawn_entity(make<DragonEntity>(0, 1024.0, 345.0)); }},
    {"a_coin_past_the_right_edge", "nothing lingers past its edge",
     [] { game().world->get_entities<ClassicCoinEntity>().front()->position().x = 1280.5; }},
    {"a_shot_past_the_fires_line", "nothing lingers past its edge",
     [] { game().world->spawn_entity(make<WizardProjectileEntity>(1200.5, 300.0)); }},
    {"a_dragon_far_past_the_left_edge", "nothing lingers past its edge",
     [] { game().world->spawn_entity(make<DragonEntity>(1, -100.5, 300.0)); }},
    {"a_spent_life_in_a_game_going_on", "the game is over exactly when the life is spent", [] { life = 0; }},
    {"a_fire_after_the_game_over", "no fire after the game is over", [] { game_over = true; }},
    {"a_figure_on_the_game_over_screen",
     "the game-over screen holds the final score and the restart button alone",
     [] {
         modify_life(-1);
         game().world->spawn_entity(make<EnemyEntity>());
     }},
    {"a_restart_in_the_frame_of_the_loss", "every loss shows its game-over screen",
     [] {
         // What the restart button does, in the frame of the loss, with no button held.
         modify_life(-1);
         for (auto const& entity : game().world->get_entities())
             entity->destroy();
         game_over = false;
         game_start();
     }},
};

INSTANTIATE_TEST_SUITE_P(Faults, InvariantFaultTest, ::testing::ValuesIn(faults),
                         [](::testing::TestParamInfo<Fault> const& info) {
                             return std::string(info.param.name);
                         });

TEST_F(InvariantsTest, every_rule_has_a_fault_that_breaks_it) {
    std::set<std::string> covered;
    for (auto const& fault : faults)
        covered.insert(fault.rule);
    for (auto const& rule : Invariants::rules())
        EXPECT_TRUE(covered.contains(rule)) << rule;
    EXPECT_EQ(covered.size(), Invariants::rules().size()) << "a fault names a rule that does not exist";
}

// Held over the restart button as the game is lost, the left button restarts it in that
// very frame: the game's rule, not a fault. The new game is still told apart from the old.
TEST_F(InvariantsTest,
       a_restart_in_the_frame_of_the_loss_with_the_left_button_held_on_the_restart_button_is_allowed) {
    press_left(5, 640, 500);
    auto const broken = broken_by([] {
        modify_life(-1);
        for (auto const& entity : game().world->get_entities())
            entity->destroy();
        game_over = false;
        game_start();
    });
    EXPECT_TRUE(broken.empty()) << "broken:" << names(broken);
    EXPECT_TRUE(m_invariants.began_game());
    EXPECT_TRUE(m_invariants.ended_game_unseen());
}

// A real game over and restart through the restart button, with a kill and a purchase
// before: every rule holds on each screen, and the score starts again from 0 without
// counting as a fall.
TEST_F(InvariantsTest, a_game_with_a_kill_a_purchase_a_loss_and_a_restart_keeps_every_rule) {
    std::vector<std::string> broken_in;
    bool restarted = false;
    each_frame([&](int frame) {
        if (frame == 3) {
            // A kill as a dragon makes it: score and enemies, one figure per point.
            add_score(12);
            modify_enemy(12);
            for (int i = 0; i < 12; ++i)
                game().world->spawn_entity(make<EnemyEntity>());
            fire()->powers->upgrade_fire_rate();
        }
        if (frame == 6)
            modify_life(-1);
        for (auto const& violation : m_invariants.check())
            broken_in.push_back("frame " + std::to_string(frame) + ": " + violation.rule + ": " +
                                violation.detail);
        if (frame == 9)
            restarted = m_invariants.began_game() && !m_invariants.ended_game_unseen();
    });
    press_left(9, 640, 500);
    run(12, [] { game_start(); });
    EXPECT_TRUE(broken_in.empty()) << ::testing::PrintToString(broken_in);
    EXPECT_TRUE(restarted);
}

} // namespace
} // namespace vorlix::fuzz
